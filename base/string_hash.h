#pragma once
// Hashing for containers keyed by std::string that are searched with a
// std::string_view, without building a string for each lookup: use
// StringHash with std::equal_to<> as the container's hash and key equality.
#include <cstddef>
#include <functional>
#include <string_view>

namespace kestrova {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

}  // namespace kestrova
