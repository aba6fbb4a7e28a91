#include "base/utf8.h"

namespace kestrova {

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t needed = 0;
  std::size_t seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  char32_t cp = 0;
  auto replacement = [&] { append_utf8(out, 0xFFFD); };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (b <= 0x7F) {
        out.push_back(static_cast<char>(b));
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        replacement();
      }
      continue;
    }
    if (b < lower || b > upper) {
      // The maximal invalid subsequence ends before this byte, which starts afresh.
      needed = seen = 0;
      cp = 0;
      lower = 0x80;
      upper = 0xBF;
      replacement();
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      append_utf8(out, cp);
      needed = seen = 0;
      cp = 0;
    }
  }
  if (needed != 0) replacement();
  return out;
}

}  // namespace kestrova
