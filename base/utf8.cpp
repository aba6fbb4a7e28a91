#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace kestrova {

namespace {

// The length of the UTF-8 sequence that starts at s[i] (a byte of 0x80 or
// more), and whether it is whole and well-formed. When it is not, the length
// is that of its maximal invalid subsequence (the lead and the continuation
// bytes that could still follow it; at least one byte), which becomes one
// U+FFFD.
std::size_t sequence_at(std::string_view s, std::size_t i, bool& whole) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t needed = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    needed = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    if (b == 0xE0) lower = 0xA0;
    if (b == 0xED) upper = 0x9F;
    needed = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    if (b == 0xF0) lower = 0x90;
    if (b == 0xF4) upper = 0x8F;
    needed = 3;
  }
  std::size_t k = 1;
  for (; k <= needed && i + k < s.size(); ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (c < lower || c > upper) break;
    lower = 0x80;
    upper = 0xBF;
  }
  whole = needed != 0 && k == needed + 1;
  return k;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  // Runs of well-formed text are copied whole; ASCII is skipped eight bytes at
  // a time.
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t from = 0;
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      if ((w & kHigh) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    bool whole = false;
    const std::size_t length = sequence_at(bytes, i, whole);
    if (!whole) {
      out.append(bytes.data() + from, i - from);
      append_utf8(out, 0xFFFD);
      from = i + length;
    }
    i += length;
  }
  out.append(bytes.data() + from, n - from);
  return out;
}

}  // namespace kestrova
