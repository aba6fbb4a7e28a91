#include "base/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "base/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova {

namespace {

// What copying a text found: a byte to escape (the copy is then unused), or
// none, and then whether any byte has its high bit (whose UTF-8 is still to
// check).
enum class Copied { Escaped, Ascii, HighBytes };

#if defined(__SSE2__)

// All ones in each of the sixteen bytes that is a control character, a quote
// or a backslash.
__m128i escaped_mask(__m128i bytes) {
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control);
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  return _mm_or_si128(control, _mm_or_si128(quote, backslash));
}

// A bit for each of the sixteen bytes that is a control character, a quote or
// a backslash.
unsigned escaped_bytes(__m128i bytes) {
  return static_cast<unsigned>(_mm_movemask_epi8(escaped_mask(bytes)));
}

// Copies the text to `to` and says whether it holds a control character, a
// quote or a backslash, else whether any byte has its high bit. Sixteen bytes
// at a time, each block checked as it is copied; a text of 16 bytes or more
// copies its last sixteen again for the rest, a shorter one is read as two
// overlapping halves (or, under four bytes, as its first, middle and last
// byte) put into one block. What was copied of a text to escape is left
// unused. No call: text() has it inline on its quick path.
[[gnu::always_inline]] inline Copied copy_unescaped(std::string_view text, char* to) {
  const char* from = text.data();
  const std::size_t n = text.size();
  __m128i high = _mm_setzero_si128();
  if (n >= 16) {
    // The blocks' marks are gathered and looked at once, at the end: a text
    // to escape is rare, and its copy is then only longer than it needed to be.
    __m128i escaped = _mm_setzero_si128();
    const auto copy_block = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
      high = _mm_or_si128(high, block);
      escaped = _mm_or_si128(escaped, escaped_mask(block));
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) copy_block(i);
    if (i < n) copy_block(n - 16);
    if (_mm_movemask_epi8(escaped) != 0) return Copied::Escaped;
  } else if (n >= 8) {
    std::uint64_t first, last;
    std::memcpy(&first, from, 8);
    std::memcpy(&last, from + n - 8, 8);
    std::memcpy(to, &first, 8);
    std::memcpy(to + n - 8, &last, 8);
    high = _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
    if (escaped_bytes(high) != 0) return Copied::Escaped;
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, from, 4);
    std::memcpy(&last, from + n - 4, 4);
    std::memcpy(to, &first, 4);
    std::memcpy(to + n - 4, &last, 4);
    // The upper eight bytes are zero, which would read as control characters.
    high = _mm_set_epi32(0, 0, static_cast<int>(last), static_cast<int>(first));
    if ((escaped_bytes(high) & 0xFFu) != 0) return Copied::Escaped;
  } else if (n > 0) {
    const char a = from[0];
    const char b = from[n / 2];
    const char c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
    high = _mm_setr_epi8(a, b, c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if ((escaped_bytes(high) & 0x7u) != 0) return Copied::Escaped;
  }
  return _mm_movemask_epi8(high) == 0 ? Copied::Ascii : Copied::HighBytes;
}

// Copies the text to `to` and says whether it is plain: well-formed UTF-8
// without a control character, a quote or a backslash, which is what the
// library writes as it stands with ensure_ascii off. The UTF-8 is checked
// only when a byte has its high bit, first by the quick block test (question
// texts hold four curly quotes).
bool copy_plain(std::string_view text, char* to) {
  const Copied copied = copy_unescaped(text, to);
  return copied == Copied::Ascii ||
         (copied == Copied::HighBytes && (common_utf8_blocks(text) || is_valid_utf8(text)));
}

#else

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

// Whether any byte of the word is zero (exact as a yes or no, not as to which).
constexpr std::uint64_t any_zero(std::uint64_t w) {
  return (w - kOnes) & ~w & kHigh;
}

// Whether any byte of the word is a control character, a quote or a backslash.
constexpr std::uint64_t any_escaped(std::uint64_t w) {
  return ((w - kOnes * 0x20) & ~w & kHigh) | any_zero(w ^ (kOnes * '"')) |
         any_zero(w ^ (kOnes * '\\'));
}

// As above, eight bytes at a time where there is no SSE2.
[[gnu::always_inline]] inline Copied copy_unescaped(std::string_view text, char* to) {
  const std::size_t n = text.size();
  std::uint64_t high = 0;
  if (n >= 8) {
    std::size_t i = 0;
    const auto copy_word = [&](std::size_t at) {
      std::uint64_t w;
      std::memcpy(&w, text.data() + at, 8);
      std::memcpy(to + at, &w, 8);
      high |= w;
      return any_escaped(w) == 0;
    };
    for (; i + 8 <= n; i += 8) {
      if (!copy_word(i)) return Copied::Escaped;
    }
    if (i < n && !copy_word(n - 8)) return Copied::Escaped;
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const auto u = static_cast<unsigned char>(text[i]);
      if (u < 0x20 || u == '"' || u == '\\') return Copied::Escaped;
      to[i] = text[i];
      high |= u;
    }
  }
  return (high & kHigh) == 0 ? Copied::Ascii : Copied::HighBytes;
}

bool copy_plain(std::string_view text, char* to) {
  const Copied copied = copy_unescaped(text, to);
  return copied == Copied::Ascii || (copied == Copied::HighBytes && is_valid_utf8(text));
}

#endif

// Escapes and the replacement of bad bytes stay the library's own. Kept out
// of JsonWriter::text, so that the plain texts' path does not carry the
// library's frame.
[[gnu::noinline]] std::string library_text(std::string_view value) {
  return nlohmann::ordered_json(std::string(value))
      .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void JsonWriter::grow(std::size_t bytes) {
  // The new room is written before it is read: no need to clear it first.
  out_.resize_and_overwrite(std::max({size_ + bytes, 2 * out_.size(), std::size_t{256}}),
                            [](char*, std::size_t size) { return size; });
}

void JsonWriter::text(std::string_view value) {
  // Most values come after their key or are members of an indented array,
  // are all ASCII and fit the room there is: they are written with no call
  // on the way, and so with no registers to save for one.
  const std::size_t room = out_.size() - size_;
  char* p = out_.data() + size_;
  if (after_key_) {
    if (room < value.size() + 2) return any_text(value);
  } else {
    const std::size_t spaces = depth_ * static_cast<std::size_t>(indent_);
    if (indent_ < 0 || depth_ == 0 || spaces > kSpaces.size() ||
        room < 2 + kSpaces.size() + value.size() + 2)
      return any_text(value);
    p = line(p, spaces, !first_);
  }
  if (copy_unescaped(value, p + 1) != Copied::Ascii) return any_text(value);
  after_key_ = false;
  first_ = false;
  *p = '"';
  p[value.size() + 1] = '"';
  size_ = static_cast<std::size_t>(p + value.size() + 2 - out_.data());
}

void JsonWriter::any_text(std::string_view value) {
  member();
  // Written in place; size_ moves past it only once it is known to be plain.
  char* p = room(value.size() + 2);
  if (copy_plain(value, p + 1)) {
    *p = '"';
    p[value.size() + 1] = '"';
    size_ += value.size() + 2;
  } else {
    put(library_text(value));
  }
}

void JsonWriter::number(std::uint64_t value) {
  member();
  char* p = room(20);  // the digits of the largest 64-bit number
  size_ = static_cast<std::size_t>(std::to_chars(p, p + 20, value).ptr - out_.data());
}

void JsonWriter::raw_repeated(std::string_view json, std::size_t count) {
  if (count == 0) return;
  raw(json);
  if (indent_ >= 0) {
    for (std::size_t i = 1; i < count; ++i) raw(json);
    return;
  }
  if (count == 1) return;
  // In a compact writer each further member is the comma and the text: one
  // is written, then what is written is copied after itself until all are.
  const std::size_t each = json.size() + 1;
  const std::size_t total = each * (count - 1);
  char* const start = room(total);
  *start = ',';
  std::memcpy(start + 1, json.data(), json.size());
  for (std::size_t done = each; done < total;) {
    const std::size_t n = std::min(done, total - done);
    std::memcpy(start + done, start, n);
    done += n;
  }
  size_ += total;
}

void JsonWriter::texts(const std::vector<std::string>& values) {
  open_array();
  for (const std::string& value : values) text(value);
  close_array();
}

}  // namespace kestrova
