/*
 * Takes names apart on '/' as plain text, without touching the file system. It finds the last
 * meaningful component of a name, then splits a component into extension and stem at its last full
 * stop.
 */
#include "base/file_name.h"

namespace kestrova {

std::optional<std::string_view> last_path_component(std::string_view name) {
  std::optional<std::string_view> last;
  std::size_t begin = 0;
  // Runs while begin equals the size, so a trailing '/' yields a final empty part, which is
  // skipped; "a/.." keeps ".." last and gives none.
  while (begin <= name.size()) {
    std::size_t end = name.find('/', begin);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(begin, end - begin);
    if (!part.empty() && part != ".") last = part;
    begin = end + 1;
  }
  if (last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> component_extension(std::string_view component) {
  const std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return component.substr(dot + 1);
}

std::string_view component_stem(std::string_view component) {
  if (!component_extension(component)) return component;
  return component.substr(0, component.rfind('.'));
}

}  // namespace kestrova
