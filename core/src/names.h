#pragma once
// The small tools person matching is built from: the key written names are
// gathered under, Jaro-Winkler similarity, the comparison of two word lists,
// the nickname map and the initial test. All pure and safe from any thread; the
// nickname map is built once on first use and read-only afterwards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// White space collapsed, ',', '-', '.' and '*' trimmed at both ends (white
// space they uncover stays), then the full Unicode lower case; accents kept.
std::string person_key(std::string_view text);

// Jaro-Winkler similarity by Unicode scalar values, case-sensitive, 0 to 1.
// Two empty texts give 1; an empty and a non-empty text give 0. The prefix
// bonus (up to four characters, 0.1 each) is added whatever the Jaro value.
double jaro_winkler(std::string_view a, std::string_view b);
double jaro_winkler(std::u32string_view a, std::u32string_view b);
// The scalar values of a UTF-8 text (an ill-formed byte becomes U+FFFD).
std::u32string to_scalars(std::string_view text);

// How two word lists compare.
enum class WordsCompare : std::uint8_t {
  Same = 0,       // the same words in the same places
  Initial = 1,    // one side has no words, or is one letter that begins the other's first word
  Close = 2,      // one list begins the other, or every word is equal or nearly so (>= 0.9)
  Different = 3,  // anything else
};
// Words are compared byte for byte; "nearly" uses jaro_winkler.
WordsCompare compare_words(std::span<const std::string> a, std::span<const std::string> b);

// One row of the nickname table: a folded nickname and the one to five full
// first names it can stand for, in table order (unused places are empty).
struct NicknameRow {
  std::string_view nickname;
  std::array<std::string_view, 5> full_names;
};
// The nickname table, English rows first, then Spanish, unaccented.
std::span<const NicknameRow> nickname_table();

// The full names the word is a nickname of, in ascending byte order; empty
// when the word is no nickname. The map goes one way: a full name has none.
std::span<const std::string_view> nickname_variants(std::string_view word);
// Whether two first words can be one name through the map: one is a nickname
// of the other, or both are nicknames of a common full name.
bool nickname_related(std::string_view x, std::string_view y);
// Whether a one-byte word can stand for a name's first word (directly or
// through a nickname's full names), given that the first word is a known first
// name or the name has further words.
bool initial_fits(std::string_view initial, std::string_view first, bool has_more_words);

// How a written form ranks as the form shown for a name: more characters
// first, then more characters above U+007F. Equal ranks keep the earlier form.
struct FormRank {
  std::size_t chars = 0;
  std::size_t non_ascii = 0;
  auto operator<=>(const FormRank&) const = default;
};
FormRank form_rank(std::string_view text);

}  // namespace kestrova
