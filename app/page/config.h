#pragma once
// The page's fixed configuration: the origin it is served from, its content
// policy, and the main window's properties.
#include <filesystem>
#include <string>
#include <string_view>

#include "product.h"

namespace kestrova {

// The page is served from our own scheme; nothing else may load.
inline constexpr std::string_view kPageScheme = "kestrova";
inline constexpr std::string_view kPageOrigin = "kestrova://app";

// Sent as a response header with every file of the page. Commands travel
// through the web view's script-message channel, not a network request, so
// "connect-src" admits nothing beyond the IPC scheme and our own origin.
inline constexpr std::string_view kContentPolicy =
    "default-src 'self'; connect-src ipc: kestrova://app; img-src 'self' data:; "
    "style-src 'self'";

// Window "main".
struct WindowSpec {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = std::string(kProductName);
  int width = 1280;  // inner size, logical pixels
  int height = 800;
  int min_width = 960;
  int min_height = 640;
  // The web view's data and cache; removed with the scratch folder at exit.
  std::filesystem::path data_folder;
};

// The main window of a process whose scratch folder is `scratch`.
WindowSpec main_window_spec(const std::filesystem::path& scratch);

// The address of a page file, e.g. "kestrova://app/index.html".
std::string page_uri(std::string_view page);

// True for an address of our own page origin: only such loads and navigations
// are allowed, which also keeps every other origin from sending commands.
bool is_page_uri(std::string_view uri);

}  // namespace kestrova
