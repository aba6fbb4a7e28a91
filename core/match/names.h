#pragma once
// The small tools person matching is built from: the key written names are
// gathered under, Jaro-Winkler similarity, the comparison of two word lists,
// the nickname map and the initial test. All pure and safe from any thread; the
// nickname map is built once on first use and read-only afterwards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// A text prepared once for many similarity tests: its scalar values and how
// many of them fall into each of a few buckets.
class SimilarityText {
 public:
  explicit SimilarityText(std::string_view text);
  std::u32string_view scalars() const { return scalars_; }

 private:
  friend bool similar_at_least(const SimilarityText&, const SimilarityText&, double);
  friend bool similar_either_way(const SimilarityText&, const SimilarityText&, double);

 public:
  static constexpr std::size_t kBuckets = 32;

 private:
  std::u32string scalars_;
  alignas(64) std::array<std::uint16_t, kBuckets> counts_{};
  bool counted_ = true;  // false for a text too long for the counts
};
// Whether jaro_winkler of the two texts is at least the threshold. Most unlike
// pairs are turned down from their bucket counts and common prefix alone,
// which bound the value from above; the rest are computed in full.
bool similar_at_least(const SimilarityText& a, const SimilarityText& b, double threshold);
// Whether jaro_winkler of the two texts, one way round or the other (Jaro is
// not symmetric), is at least the threshold; the bound is worked out once.
bool similar_either_way(const SimilarityText& a, const SimilarityText& b, double threshold);

// How two word lists compare.
enum class WordsCompare : std::uint8_t {
  Same = 0,       // the same words in the same places
  Initial = 1,    // one side has no words, or is one letter that begins the other's first word
  Close = 2,      // one list begins the other, or every word is equal or nearly so (>= 0.9)
  Different = 3,  // anything else
};
// Names nearer than this are one word misspelt ("smith" / "smithe").
inline constexpr double kNearlySameWord = 0.9;
// Words are compared byte for byte; "nearly" uses jaro_winkler (at least
// kNearlySameWord).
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
// The same test with both words' nickname_variants already looked up.
bool nickname_related(std::string_view x, std::span<const std::string_view> x_variants,
                      std::string_view y, std::span<const std::string_view> y_variants);
// Given that the two words are nickname_related, whether the relation names
// one name for sure: a nickname and a full name, or two nicknames, where all
// the nicknames stand for is one name, however spelt ("steve": stephen or
// steven; "phil": philip or phillip). "sam" (samuel or samantha) and
// "samantha" are related, but not surely the same name; nor are "kate"
// (katherine or kathleen) and "katherine".
bool nickname_sure(std::string_view x, std::span<const std::string_view> x_variants,
                   std::string_view y, std::span<const std::string_view> y_variants);
// Whether a one-byte word can stand for a name's first word (directly or
// through a nickname's full names), given that the first word is a known first
// name or the name has further words.
bool initial_fits(std::string_view initial, std::string_view first, bool has_more_words);
// The same test with what is known of `first` already: its nickname_variants
// and whether it is a known first name.
bool initial_fits(std::string_view initial, std::string_view first,
                  std::span<const std::string_view> first_variants, bool first_is_first_name,
                  bool has_more_words);

// Whether two ascending ranges have an element in common.
template <class A, class B>
bool share_an_element(const A& a, const B& b) {
  auto i = std::begin(a);
  auto j = std::begin(b);
  while (i != std::end(a) && j != std::end(b)) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

// How a written form ranks as the form shown for a name: more characters
// first, then more characters above U+007F, then one with no character lost.
// A U+FFFD stands for a character that could not be read, no letter of a name
// or address: it is not counted, and "Elm Rd" is shown before "Elm Rd\uFFFD".
// Equal ranks keep the earlier form.
struct FormRank {
  std::size_t chars = 0;
  std::size_t non_ascii = 0;
  bool intact = true;  // no U+FFFD
  auto operator<=>(const FormRank&) const = default;
};
FormRank form_rank(std::string_view text);

}  // namespace kestrova
