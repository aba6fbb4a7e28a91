#pragma once
// Text services shared by every stage: the comparison form of a text, its
// words, and trimming. The input is UTF-8 and is never changed. Calls that
// return std::string give an owned copy; the trim calls return a view into
// their argument, valid as long as the text it was taken from.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// White space collapsed to single spaces and trimmed; everything else as written.
std::string collapse_spaces(std::string_view text);
// Canonical decomposition with every combining mark dropped; nothing else changes.
std::string strip_accents(std::string_view text);
// The text without leading and trailing white space (the White_Space property).
std::string_view trim_white_space(std::string_view text);
// Which ends of a text trim_chars trims.
enum class TextEnds : std::uint8_t { Front, Back, Both };
// The text without white space and the given ASCII characters at the chosen
// ends ("-:" trims "- Oak St:" to "Oak St"). A character outside ASCII in
// `ascii` is never trimmed.
std::string_view trim_chars(std::string_view text, std::string_view ascii,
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

}  // namespace kestrova
