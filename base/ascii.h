#pragma once
// ASCII letter case, byte by byte: 'A' to 'Z' become 'a' to 'z', and every
// other byte, those of UTF-8 sequences included, stays as it is; no locale is
// consulted. For names that formats compare regardless of ASCII case (package
// part names, number-format codes, file extensions), for letters tested in
// either case, and for the all-ASCII fast paths of the Unicode lower-casing.
// Text a person wrote is lower-cased whole by to_lower (base/unicode.h).
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace kestrova
