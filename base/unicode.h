#pragma once
// Unicode character properties, decomposition and lower-casing (ICU
// underneath). Pure functions of their arguments and safe on any thread; texts
// are UTF-8 in, owned UTF-8 out (or appended to the caller's string), and the
// input is only read during the call. ICU's data missing from the build is a
// programming error: InternalError on first use.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Character properties from the Unicode Character Database (through ICU).
bool is_white_space(char32_t c);   // the White_Space property
bool is_alphabetic(char32_t c);    // the Alphabetic property
bool is_mark(char32_t c);          // General Category Mn, Mc or Me
bool is_numeric_char(char32_t c);  // General Category Nd, Nl or No
inline bool is_word_char(char32_t c) {
  return is_alphabetic(c) || is_numeric_char(c);
}

// Appends the full canonical decomposition (NFD) of c, without the marks it
// contains, to out. Callers that drop marks need no canonical reordering.
void append_decomposed_without_marks(std::string& out, char32_t c);

// The default full lower-case mapping, with the final-sigma context rule.
std::string to_lower(std::string_view text);

// to_lower's text together with the way back to the source. source has one
// entry per byte offset of text, 0 to text.size(): the source offset that
// offset stands for, or none inside the output of one source character whose
// mapping changed it ("İ" becomes "i" and U+0307: the offset between the two
// has no source offset). A span of text whose two ends both have a source
// offset is the lowered form of that source span.
struct LoweredText {
  std::string text;
  std::vector<std::optional<std::size_t>> source;
};
LoweredText to_lower_mapped(std::string_view text);
// The same into out, reusing its storage.
void to_lower_mapped(std::string_view text, LoweredText& out);

}  // namespace kestrova
