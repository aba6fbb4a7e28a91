#pragma once
// The failure of a result a test expects to fail, as an optional: none when it
// succeeded. Compared with the expected error (EXPECT_EQ(failure_of(r), why)),
// a success shows as "(nullopt)" instead of reading a missing error.
#include <expected>
#include <optional>

namespace kestrova::testing {

template <typename T, typename E>
std::optional<E> failure_of(const std::expected<T, E>& result) {
  if (result) return std::nullopt;
  return result.error();
}

}  // namespace kestrova::testing
