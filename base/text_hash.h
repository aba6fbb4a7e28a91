#pragma once
// The project's hash for containers keyed by text: transparent, so a container
// keyed by std::string is searched with a std::string_view without building a
// string for each lookup (use it with std::equal_to<> as the key equality).
// Its order is not std::hash's: no container keyed with it is walked where
// the order could reach an output, and one that must be walked in a fixed
// order wants a sorted container, not this hash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestrova {

// Readers look up every cell's text, mostly short: a few loads that cover
// every byte (overlapping where the length is not a multiple of eight), each
// folded in by one wide multiplication, cost a fraction of the library's
// byte-wise string hash.
struct TextHash {
  using is_transparent = void;
  static std::uint64_t mix(std::uint64_t a, std::uint64_t b) noexcept {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(a ^ 0x9E3779B97F4A7C15u) * (b ^ 0xD6E8FEB86659FD93u);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  static std::uint64_t load8(const char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static std::uint64_t load4(const char* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  std::size_t operator()(std::string_view s) const noexcept {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = n;
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) h = mix(h, load8(p + i));
      return static_cast<std::size_t>(mix(h, load8(p + n - 8)));
    }
    if (n >= 4) return static_cast<std::size_t>(mix(h, load4(p) << 32 | load4(p + n - 4)));
    if (n == 0) return static_cast<std::size_t>(mix(h, 0));
    const auto byte = [p](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
    };
    return static_cast<std::size_t>(mix(h, byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1)));
  }
};

// Whether the n bytes at a and at b are the same. The open tables of texts
// end nearly every lookup in a text found, and most texts are short (names,
// times, dates): compared as two overlapping words at most, without a call.
inline bool same_text_bytes(const char* a, const char* b, std::size_t n) {
  const auto words_equal = [&]<typename Word>(Word) {
    Word x1, y1, x2, y2;
    std::memcpy(&x1, a, sizeof(Word));
    std::memcpy(&y1, b, sizeof(Word));
    std::memcpy(&x2, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&y2, b + n - sizeof(Word), sizeof(Word));
    return x1 == y1 && x2 == y2;
  };
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return words_equal(std::uint64_t{});
  if (n >= 4) return words_equal(std::uint32_t{});
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace kestrova
