#pragma once
#include <string>
#include <string_view>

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

}  // namespace kestrova
