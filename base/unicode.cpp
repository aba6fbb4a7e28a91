/*
 * Implements the Unicode helpers over ICU. The property checks ask ICU directly, while the NFD
 * normalizer and the root-locale case map are each built once, on first use, in a function-local
 * static that every later call shares. to_lower either lowers ASCII text itself or passes the
 * whole text to ICU's case map. to_lower_mapped cuts the text at ASCII white space and lowers each
 * piece through append_lowered_piece, which records the source offset of each output byte; if ICU
 * fails on any piece, the result falls back to the text unchanged.
 */
#include "base/unicode.h"

#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <memory>

#include "base/ascii.h"
#include "base/error.h"
#include "base/utf8.h"

namespace kestrova {

bool is_white_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_mark(char32_t c) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & U_GC_M_MASK) != 0;
}

bool is_numeric_char(char32_t c) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}

namespace {

const UNormalizer2* nfd() {
  // A function-local static is initialised once, even with several threads; if the lambda throws,
  // nothing is stored and the next call tries again.
  static const UNormalizer2* instance = [] {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFDInstance(&err);
    if (U_FAILURE(err) || n == nullptr) throw InternalError("unicode decomposition data");
    return n;
  }();
  return instance;
}

struct CaseMapDeleter {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

const UCaseMap* root_case_map() {
  // The unique_ptr closes the case map when the program exits.
  static const std::unique_ptr<UCaseMap, CaseMapDeleter> instance = [] {
    UErrorCode err = U_ZERO_ERROR;
    // "" is the root locale: no Turkish or Lithuanian tailoring.
    UCaseMap* m = ucasemap_open("", 0, &err);
    if (U_FAILURE(err) || m == nullptr) throw InternalError("unicode case data");
    return std::unique_ptr<UCaseMap, CaseMapDeleter>(m);
  }();
  return instance.get();
}

}  // namespace

void append_decomposed_without_marks(std::string& out, char32_t c) {
  UChar buf[32];
  UErrorCode err = U_ZERO_ERROR;
  // A negative n means c has no decomposition mapping, so c itself is kept unless it is a mark.
  const int32_t n = unorm2_getDecomposition(nfd(), static_cast<UChar32>(c), buf, 32, &err);
  if (n < 0 || U_FAILURE(err)) {
    if (!is_mark(c)) append_utf8(out, c);
    return;
  }
  int32_t i = 0;
  while (i < n) {
    UChar32 d;
    // U16_NEXT joins a surrogate pair into one code point before the mark test.
    U16_NEXT(buf, i, n, d);
    if (!is_mark(static_cast<char32_t>(d))) append_utf8(out, static_cast<char32_t>(d));
  }
}

std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (unsigned char b : text) {
    if (b >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return ascii_lower(text);
  std::string out;
  // Lower-casing can lengthen a text (U+0130 becomes two characters).
  out.resize(text.size() * 3 + 8);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucasemap_utf8ToLower(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                                   text.data(), static_cast<int32_t>(text.size()), &err);
  // On overflow, n is the exact length needed, so the second call is given a buffer of that size.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(n));
    err = U_ZERO_ERROR;
    n = ucasemap_utf8ToLower(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                             text.data(), static_cast<int32_t>(text.size()), &err);
  }
  // On any other failure, the text is returned as it came in.
  if (U_FAILURE(err)) return std::string(text);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

namespace {

// Appends the lowered piece, which starts at source offset base, and its
// offsets. False when the case mapping failed.
bool append_lowered_piece(LoweredText& out, std::string_view piece, std::size_t base) {
  bool ascii = true;
  for (unsigned char b : piece) ascii = ascii && b < 0x80;
  const std::size_t at = out.text.size();
  if (ascii) {
    out.text.resize(at + piece.size());
    out.source.resize(at + piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
      out.text[at + i] = ascii_lower(piece[i]);
      out.source[at + i] = base + i;
    }
    return true;
  }
  icu::Edits edits;
  UErrorCode err = U_ZERO_ERROR;
  // The same mapping as to_lower: root locale, no options.
  auto lower = [&](std::size_t capacity) {
    out.text.resize(at + capacity);
    return icu::CaseMap::utf8ToLower("", 0, piece.data(), static_cast<int32_t>(piece.size()),
                                     out.text.data() + at, static_cast<int32_t>(capacity), &edits,
                                     err);
  };
  int32_t n = lower(piece.size() * 3 + 8);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    err = U_ZERO_ERROR;
    // Clears the edits left by the failed first attempt, so the offsets come only from the retry.
    edits.reset();
    n = lower(static_cast<std::size_t>(n));
  }
  if (U_FAILURE(err)) return false;
  out.text.resize(at + static_cast<std::size_t>(n));
  // New offsets start as none, and only the first byte of each changed span is given a source. So
  // "İ" at base b gives b for the "i", none for both bytes of U+0307, and the offset after them is
  // filled by whatever comes next.
  out.source.resize(out.text.size(), std::nullopt);
  auto it = edits.getFineIterator();
  while (it.next(err)) {
    const auto src = base + static_cast<std::size_t>(it.sourceIndex());
    const auto dst = at + static_cast<std::size_t>(it.destinationIndex());
    if (it.hasChange()) {
      out.source[dst] = src;
    } else {
      // An unchanged span maps byte for byte.
      for (int32_t k = 0; k < it.oldLength(); ++k) out.source[dst + k] = src + k;
    }
  }
  return true;
}

bool is_ascii_space(char b) {
  // Matches space, tab, LF, VT, FF and CR.
  return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

}  // namespace

LoweredText to_lower_mapped(std::string_view text) {
  LoweredText out;
  to_lower_mapped(text, out);
  return out;
}

void to_lower_mapped(std::string_view text, LoweredText& out) {
  out.text.clear();
  out.source.clear();
  out.text.reserve(text.size());
  // Holds one more entry than the text has bytes, for the offset just past the end.
  out.source.reserve(text.size() + 1);
  // Lower-casing depends on context only through the final sigma, whose
  // context never reaches across white space: the pieces between ASCII white
  // space are lowered one by one, and most of them are ASCII.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = begin;
    while (end < text.size() && !is_ascii_space(text[end])) ++end;
    // A leading white-space byte gives an empty first piece, which appends nothing.
    if (!append_lowered_piece(out, text.substr(begin, end - begin), begin)) {
      out.text.assign(text);
      out.source.resize(text.size() + 1);
      // The offsets map one to one, from 0 to text.size() inclusive.
      for (std::size_t i = 0; i <= text.size(); ++i) out.source[i] = i;
      return;
    }
    for (; end < text.size() && is_ascii_space(text[end]); ++end) {
      // A white-space byte is kept as it is and maps to its own offset.
      out.source.push_back(end);
      out.text.push_back(text[end]);
    }
    begin = end;
  }
  // Closes the map: the end of the output stands for the end of the source.
  out.source.push_back(text.size());
}

}  // namespace kestrova
