#pragma once
// Text services shared by every stage: the comparison form of a text, its
// words, and trimming. The input is UTF-8 and is never changed. Calls that
// return std::string give an owned copy; the trim calls return a view into
// their argument, valid as long as the text it was taken from.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace kestrova {

// White space collapsed to single spaces and trimmed; everything else as written.
std::string collapse_spaces(std::string_view text);
// Canonical decomposition with every combining mark dropped; nothing else changes.
std::string strip_accents(std::string_view text);
// Which ends of a text a trim call trims.
enum class TextEnds : std::uint8_t { Front, Back, Both };
// The one trimmer the others are made of: the text without the characters for
// which drop(c) holds at the chosen ends, c a code point as next_code_point
// reads it (a byte that starts no well-formed sequence is one U+FFFD). At the
// back, continuation bytes whose sequence is cut are never trimmed.
template <typename Drop>
std::string_view trim_if(std::string_view text, Drop drop, TextEnds ends = TextEnds::Both);
// The text without leading and trailing white space (the White_Space property).
std::string_view trim_white_space(std::string_view text);
// Whether the text is empty or nothing but white space.
bool is_blank_text(std::string_view text);
// The text without white space and the given ASCII characters at the chosen
// ends ("-:" trims "- Oak St:" to "Oak St"). A character outside ASCII in
// `ascii` is never trimmed.
std::string_view trim_chars(std::string_view text, std::string_view ascii,
                            TextEnds ends = TextEnds::Both);
// The text without the given ASCII characters at the chosen ends, and nothing
// else: white space stays unless `ascii` names it (":." trims "Notes.:" to
// "Notes", and "Notes :" to "Notes "). A character outside ASCII in `ascii` is
// never trimmed.
std::string_view trim_ascii(std::string_view text, std::string_view ascii,
                            TextEnds ends = TextEnds::Both);
// The comparison form: collapse_spaces, then strip_accents, then lower case.
std::string fold_text(std::string_view text);
// The words of the comparison form: runs of letters and digits; apostrophes
// (U+0027, U+2019) are skipped inside a word.
std::vector<std::string> text_words(std::string_view text);
// The words of a text that is already in its comparison form: text_words
// without folding again.
std::vector<std::string> folded_words(std::string_view folded);
// Whether a text may hold a digit as a pattern's "\d" sees it: an ASCII digit,
// or any byte above ASCII (\d is Unicode-aware). False means no pattern that
// needs a digit can match.
bool may_hold_digit(std::string_view text);

template <typename Drop>
std::string_view trim_if(std::string_view text, Drop drop, TextEnds ends) {
  std::size_t begin = 0;
  if (ends != TextEnds::Back) {
    while (begin < text.size()) {
      std::size_t next = begin;
      if (!drop(next_code_point(text, next))) break;
      begin = next;
    }
  }
  std::size_t end = text.size();
  if (ends != TextEnds::Front) {
    while (end > begin) {
      // Step back to the start of the last character.
      std::size_t start = end - 1;
      while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      std::size_t next = start;
      if (!drop(next_code_point(text, next)) || next != end) break;
      end = start;
    }
  }
  return text.substr(begin, end - begin);
}

}  // namespace kestrova
