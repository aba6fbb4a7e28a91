#pragma once
// Texts joined into one with a separator between each two: {"a", "b"} with
// ", " gives "a, b"; no texts give "". Pure; allocates the result only.
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

inline std::string join(std::span<const std::string> texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

// Copies the text to p and returns the end of the copy: the step of building a
// text of known size from its pieces in one allocation.
inline char* put_text(char* p, std::string_view text) {
  if (!text.empty()) std::memcpy(p, text.data(), text.size());  // an empty view may hold no data
  return p + text.size();
}

}  // namespace kestrova
