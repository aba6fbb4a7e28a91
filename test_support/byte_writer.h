#pragma once
// Little-endian byte writing for the tests that build binary workbooks.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kestrova::testing {

// The low n bytes of v, least significant first.
inline std::vector<std::uint8_t> le(std::uint64_t v, int n) {
  std::vector<std::uint8_t> b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}
inline std::vector<std::uint8_t> u16(std::uint16_t v) {
  return le(v, 2);
}
inline std::vector<std::uint8_t> u32(std::uint32_t v) {
  return le(v, 4);
}
inline std::vector<std::uint8_t> f64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return le(bits, 8);
}

// The parts one after another.
inline std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// UTF-16LE code units, with no length before them.
inline std::vector<std::uint8_t> wide(std::u16string_view s) {
  std::vector<std::uint8_t> b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

}  // namespace kestrova::testing
