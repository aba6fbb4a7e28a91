#pragma once
// Little-endian integers and floats read from bytes. The caller has checked
// that the bytes are there; nothing here checks a bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kestrova {

inline std::uint16_t load_le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t load_le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::uint64_t load_le64(std::span<const std::uint8_t> b, std::size_t at) {
  return load_le32(b, at) | (static_cast<std::uint64_t>(load_le32(b, at + 4)) << 32);
}

// The low `width` bytes (1 to 8) at `at`, least significant first.
inline std::uint64_t load_le(std::span<const std::uint8_t> b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int k = width - 1; k >= 0; --k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
  return v;
}

inline double load_le_double(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint64_t bits = load_le64(b, at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace kestrova
