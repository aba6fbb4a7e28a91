#pragma once
// A memo of work done on texts: the value computed for each distinct text,
// kept for the life of the memo. Readers of a sheet meet the same names, jobs
// and times on row after row; each is worked out once. The memo stops growing
// at a fixed number of texts, so input of all-different texts costs time, not
// memory. Not thread-safe: one memo belongs to one computation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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

template <typename Value>
class TextMemo {
 public:
  // Texts kept at most; far more than the distinct texts of a real schedule.
  static constexpr std::size_t kLimit = 1 << 14;

  // The value for the text, computed by compute(text) on first use. The
  // reference is valid until the next call of get.
  template <typename Compute>
  const Value& get(std::string_view text, Compute compute) {
    if (const auto it = values_.find(text); it != values_.end()) return it->second;
    if (values_.size() >= kLimit) return spill_ = compute(text);
    return values_.emplace(std::string(text), compute(text)).first->second;
  }

  std::size_t size() const { return values_.size(); }

 private:
  std::unordered_map<std::string, Value, TextHash, std::equal_to<>> values_;
  Value spill_{};
};

}  // namespace kestrova
