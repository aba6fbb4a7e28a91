#include "page/config.h"

namespace kestrova {

WindowSpec main_window_spec(const std::filesystem::path& scratch) {
  WindowSpec spec;
  spec.data_folder = scratch / "webview";
  return spec;
}

std::string page_uri(std::string_view page) {
  std::string uri(kPageOrigin);
  uri += '/';
  uri += page;
  return uri;
}

bool is_page_uri(std::string_view uri) {
  // The origin must end right after the host: "kestrova://app.evil/" or
  // "kestrova://app@evil/" are other origins.
  return uri.starts_with(kPageOrigin) && uri.size() > kPageOrigin.size() &&
         uri[kPageOrigin.size()] == '/';
}

}  // namespace kestrova
