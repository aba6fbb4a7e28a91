#pragma once
// UTF-8 decoding and encoding, and UTF-16 to UTF-8. Header-only and pure: a
// call reads its input only while it runs and returns an owned string or
// appends to the caller's. Malformed input never fails: each call says how it
// becomes U+FFFD, so a reader may pass any bytes.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova {

// Decodes the scalar value at s[i] and advances i past it. A byte that does not
// start a well-formed sequence decodes as U+FFFD and advances by one byte.
inline char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]) & 0x3Fu; };
  if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
    char32_t c = ((b0 & 0x1Fu) << 6) | at(1);
    i += 2;
    return c;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
    char32_t c = ((b0 & 0x0Fu) << 12) | (at(1) << 6) | at(2);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      i += 3;
      return c;
    }
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    char32_t c = ((b0 & 0x07u) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      i += 4;
      return c;
    }
  }
  ++i;
  return 0xFFFD;
}

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-16 code units as UTF-8, the units given by unit(i) for i below count. A
// lone or unpaired surrogate becomes U+FFFD (the WHATWG decoders' rule).
template <typename Unit>
void append_utf16(std::string& out, std::size_t count, Unit&& unit) {
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
      const char32_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    append_utf8(out, c >= 0xD800 && c <= 0xDFFF ? char32_t{0xFFFD} : c);
  }
}

inline std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  append_utf16(out, s.size(), [&](std::size_t i) { return char32_t{s[i]}; });
  return out;
}

// UTF-16 bytes (little- or big-endian) as UTF-8, as the WHATWG UTF-16LE and
// UTF-16BE decoders give them: an odd last byte becomes U+FFFD.
inline std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  append_utf16(out, bytes.size() / 2, [&](std::size_t i) {
    return big_endian ? char32_t(b[2 * i] << 8 | b[2 * i + 1])
                      : char32_t(b[2 * i + 1] << 8 | b[2 * i]);
  });
  // A lead surrogate left open by the odd byte gives one U+FFFD for both.
  const std::size_t units = bytes.size() / 2;
  const bool open_lead = units > 0 && (big_endian ? b[2 * units - 2] : b[2 * units - 1]) >= 0xD8 &&
                         (big_endian ? b[2 * units - 2] : b[2 * units - 1]) <= 0xDB;
  if (bytes.size() % 2 == 1 && !open_lead) append_utf8(out, 0xFFFD);
  return out;
}

// Where the first byte of 0x80 or more is, from s[from] on; s.size() when
// there is none. Plain ASCII, the most of most texts, is passed over sixteen
// or eight bytes at a time.
inline std::size_t next_non_ascii(std::string_view s, std::size_t from) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (high != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if ((word & 0x8080808080808080u) != 0) break;  // the byte itself is found one at a time
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes that lies between lower and upper.
inline unsigned bytes_between(__m128i bytes, char lower, char upper) {
  const __m128i clamped =
      _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(lower)), _mm_set1_epi8(upper));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(clamped, bytes)));
}

// One block of the quick test below: the sixteen bytes at some place, of
// which the first `shift` lanes were seen already (the last block of a text is
// its last sixteen bytes), `high` their lanes of 0x80 or more after the shift,
// and `carry` the continuation bytes the blocks before call for at its start
// (updated for the next block). False when the test cannot tell.
inline bool common_utf8_block(__m128i bytes, unsigned shift, unsigned high, unsigned& carry) {
  const unsigned continuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(
                                    bytes, _mm_set1_epi8(static_cast<char>(0xC0))))) >>
                                shift;
  const unsigned two =
      bytes_between(bytes, static_cast<char>(0xC2), static_cast<char>(0xDF)) >> shift;
  const unsigned ed = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xED)))));
  const unsigned three =
      (bytes_between(bytes, static_cast<char>(0xE1), static_cast<char>(0xEF)) & ~ed) >> shift;
  const unsigned called = ((two | three) << 1) | (three << 2) | carry;
  const unsigned lanes = 0xFFFFu >> shift;
  carry = called >> (16 - shift);
  return (called & lanes) == continuation && (two | three | continuation) == high;
}

// True when a quick test, sixteen bytes at a time, shows the text to be
// well-formed UTF-8: each byte of 0x80 or more is a continuation byte or the
// lead of a two-byte sequence (C2-DF) or of a three-byte sequence whose second
// byte may be any continuation byte (E1-EC, EE, EF: curly quotes, dashes and
// most letters), and the continuation bytes are exactly the ones those leads
// call for. False says only that the test cannot tell (other leads, or bad
// bytes); texts under sixteen bytes are not tested. It pays where such
// sequences are many (the JSON of questions with curly quotes), not in texts
// with now and then an accent, which is_valid_utf8 passes over faster.
inline bool common_utf8_blocks(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n < 16) return false;
  unsigned carry = 0;
  for (std::size_t i = 0; i < n; i += 16) {
    const std::size_t at = i + 16 <= n ? i : n - 16;
    const unsigned shift = static_cast<unsigned>(i - at);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) >> shift;
    if ((high | carry) != 0 && !common_utf8_block(bytes, shift, high, carry)) return false;
  }
  return carry == 0;
}
#endif

// True when every byte belongs to a well-formed UTF-8 sequence (the
// sequences next_code_point decodes without a replacement). Each sequence is
// checked against the table of well-formed sequences: its lead byte gives its
// length and the range of its second byte; the other bytes are continuation
// bytes.
inline bool is_valid_utf8(std::string_view s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = next_non_ascii(s, 0); i < n; i = next_non_ascii(s, i)) {
    const unsigned lead = b[i];
    if (lead < 0xC2 || lead > 0xF4) return false;
    if (lead < 0xE0) {
      if (n - i < 2 || (b[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
      continue;
    }
    const std::size_t length = lead < 0xF0 ? 3 : 4;
    if (n - i < length) return false;
    // No overlong form (E0, F0), no surrogate (ED), nothing past U+10FFFF (F4).
    const unsigned lower = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned upper = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (b[i + 1] < lower || b[i + 1] > upper || (b[i + 2] & 0xC0) != 0x80) return false;
    if (length == 4 && (b[i + 3] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The bytes as UTF-8, each maximal invalid subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The byte length of the first n characters of UTF-8 text s (all of s when
// shorter): a cut there never splits a character.
inline std::size_t utf8_prefix_bytes(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t chars = 0; chars < n && i < s.size(); ++chars) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace kestrova
