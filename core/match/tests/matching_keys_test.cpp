// Person keys, similarity, nicknames, site keys and records, and the lookups
// through which the check sees a written name or job as grouped.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/match/matching.h"
#include "core/match/names.h"
#include "core/match/sites.h"

namespace kestrova {
namespace {

using Words = std::vector<std::string>;

// Each row is raw text and the key person_key must give. Together the rows show that case is
// folded, accented capitals included. Outer spaces are trimmed and inner runs collapse to one.
// Dots, dashes, asterisks and commas go from word edges while an inner apostrophe stays. Text made
// only of such marks becomes the empty key.
TEST(PersonKey, Cases) {
  struct Case {
    const char* in;
    const char* key;
  };
  for (const Case& c : std::vector<Case>{
           {"  Ann  Lee. ", "ann lee"},
           {"- Ann", " ann"},  // only the dash goes; the space it uncovers stays
           {"\u00C9LISE", "\u00E9lise"},
           {"Bob Smith.", "bob smith"},
           {"bob smith", "bob smith"},
           {"*Rick K*,", "rick k"},
           {"Mart\u00EDn Ch\u00E1vez", "mart\u00EDn ch\u00E1vez"},
           {"O'Neil-", "o'neil"},
           {".,-*", ""},
           {"", ""},
       }) {
    // Streaming the input makes a failing row name itself, since the loop gives every row the same
    // source line.
    EXPECT_EQ(person_key(c.in), c.key) << c.in;
  }
}

// Expected values are rounded to four places. Take "jhon" and "john": the window is 4/2-1=1 and
// all four letters match. h and o appear in crossed order, so t=1 and jaro=(3/4+1+1)/3=0.9167. The
// shared prefix "j" adds 0.0833*0.1, which gives 0.925. With "John", J and j differ, so three
// matches and no prefix give 0.8333.
TEST(JaroWinkler, Cases) {
  struct Case {
    const char* a;
    const char* b;
    double expected;
  };
  for (const Case& c : std::vector<Case>{
           {"", "", 1.0},
           {"", "x", 0.0},
           {"x", "", 0.0},
           {"ab", "ba", 0.0},  // window 0: only equal positions match
           {"martha", "marhta", 0.9611},
           {"dwayne", "duane", 0.84},
           {"jhon", "john", 0.925},
           {"smyth", "smith", 0.8933},
           {"j", "john", 0.775},
           {"jo", "john", 0.8667},
           {"smith", "smithe", 0.9667},
           {"ann", "anne", 0.9417},
           {"John", "john", 0.8333},  // case counts
           {"same", "same", 1.0},
           {"abc", "xyz", 0.0},
           // By scalar values, not bytes: one accented letter is one character.
           {"jos\u00E9", "jose", 0.8833},
       }) {
    // The 5e-5 tolerance is half the last place of the four-place expectations. Each pair is
    // checked both ways round because the value must not depend on argument order.
    EXPECT_NEAR(jaro_winkler(c.a, c.b), c.expected, 5e-5) << c.a << " / " << c.b;
    EXPECT_NEAR(jaro_winkler(c.b, c.a), c.expected, 5e-5) << c.b << " / " << c.a;
  }
}

// The textbook Jaro-Winkler, a character at a time, in the same arithmetic.
double plain_jaro_winkler(std::u32string_view a, std::u32string_view b) {
  // Two empty texts are equal (1.0) while one empty text matches nothing (0.0). Both are settled
  // before the window arithmetic below, which needs a non-zero length.
  if (a.empty() || b.empty()) return a.empty() && b.empty() ? 1.0 : 0.0;
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // The window is max(n,m)/2-1, and the guard keeps it at 0 when the longer text has one
  // character. Without the guard the unsigned subtraction would wrap around.
  const std::size_t window = std::max(n, m) / 2 > 0 ? std::max(n, m) / 2 - 1 : 0;
  // in_a and in_b mark which characters have been claimed as matches, so no character of b is
  // matched twice.
  std::vector<bool> in_a(n), in_b(m);
  std::size_t c = 0;
  for (std::size_t j = 0; j < n; ++j) {
    // The scan starts at j-window, clamped to 0, and stops before j+window+1 or m, whichever is
    // smaller. The first unclaimed equal character wins.
    for (std::size_t k = j > window ? j - window : 0; k < std::min(j + window + 1, m); ++k) {
      if (!in_b[k] && a[j] == b[k]) {
        in_a[j] = in_b[k] = true;
        ++c;
        break;
      }
    }
  }
  // With no matches the result is 0, which also keeps the divisions by c below from dividing by
  // zero.
  if (c == 0) return 0.0;
  std::size_t crossed = 0;
  // This pass walks the matched characters of a and b in their own orders and pairs them off one
  // by one. Each pair that differs is half a transposition.
  for (std::size_t j = 0, k = 0; j < n; ++j) {
    if (!in_a[j]) continue;
    while (!in_b[k]) ++k;
    // k cannot run past b, because b has exactly as many claimed characters as a.
    if (a[j] != b[k++]) ++crossed;
  }
  const double cd = static_cast<double>(c);
  const double t = static_cast<double>(crossed) / 2.0;
  // The jaro value is the mean of the three ratios. The grouping is kept as written because the
  // random test compares doubles exactly, where another order of additions could change the last
  // bit.
  const double jaro =
      ((cd - t) / cd + (cd / static_cast<double>(m) + cd / static_cast<double>(n))) / 3.0;
  std::size_t prefix = 0;
  while (prefix < std::min({std::size_t{4}, n, m}) && a[prefix] == b[prefix]) ++prefix;
  // This is the Winkler boost: each prefix character closes a tenth of the remaining gap to 1.
  return jaro + (1.0 - jaro) * (static_cast<double>(prefix) * 0.1);
}

// Texts of up to 70 characters, past the 64 a machine word holds, of few
// letters (many matches, out of order) with accented ones among them.
TEST(JaroWinkler, SameValueAsTheTextbookLoop) {
  // A fixed seed makes every run draw the same 4000 pairs, so a failure reported by its index can
  // be reproduced.
  std::mt19937 rng(7);
  constexpr char32_t kLetters[] = {U'a', U'b', U'c', U'e', U'\u00E9', U'\u4E2D', U'x'};
  const auto random_text = [&] {
    // Lengths are drawn from 0 to 70, so empty texts and texts longer than 64 characters both
    // occur.
    std::u32string text(rng() % 71, U' ');
    // The alphabet is the first 2 to 7 letters of kLetters (2 plus 0..5), so small alphabets give
    // many repeated characters.
    const std::size_t letters = 2 + rng() % (std::size(kLetters) - 1);
    for (char32_t& ch : text) ch = kLetters[rng() % letters];
    return text;
  };
  for (int i = 0; i < 4000; ++i) {
    const std::u32string a = random_text();
    std::u32string b = random_text();
    // Often one a little changed from the other.
    if (i % 2 == 0 && !a.empty()) {
      b = a;
      std::swap(b[rng() % b.size()], b[rng() % b.size()]);
      // b.size() is not zero here, because a is non-empty and the swap keeps the length.
      if (rng() % 2 == 0) b.erase(rng() % b.size(), 1);
    }
    // The comparison is exact equality, not a tolerance, and it stops at the first differing pair,
    // reporting its round number.
    ASSERT_EQ(jaro_winkler(a, b), plain_jaro_winkler(a, b)) << i;
    ASSERT_EQ(jaro_winkler(b, a), plain_jaro_winkler(b, a)) << i;
  }
}

// Every ordered pair of the texts is tried, each text against itself included. The thresholds
// include the pair's own value, so similar_at_least must accept at equality exactly as value >=
// threshold does.
TEST(SimilarAtLeast, AgreesWithTheFullValue) {
  // The quick bound may only turn down what the full computation turns down,
  // also at a threshold equal to the value itself.
  const std::vector<std::string> texts = {"",
                                          "a",
                                          "j",
                                          "john",
                                          "jhon",
                                          "jon",
                                          "johnny",
                                          "smith",
                                          "smyth",
                                          "smithe",
                                          "martha",
                                          "marhta",
                                          "tom reyes",
                                          "thomas reyes",
                                          "reyes tom",
                                          "12 main st",
                                          "12 main st job 44",
                                          "14 main st",
                                          "walgreen remodel",
                                          "walgreens remodel",
                                          "jos\u00E9",
                                          "jose",
                                          "abc",
                                          "cba",
                                          "zzzz",
                                          "\u00E9l\u00E8ve",
                                          "eleve"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const double value = jaro_winkler(a, b);
      for (const double threshold : {0.0, 0.5, 0.85, 0.9, 0.92, 1.0, value}) {
        EXPECT_EQ(similar_at_least(SimilarityText(a), SimilarityText(b), threshold),
                  value >= threshold)
            << a << " / " << b << " at " << threshold;
      }
    }
  }
}

TEST(CompareWords, Cases) {
  struct Case {
    Words a;
    Words b;
    WordsCompare expected;
  };
  using enum WordsCompare;
  for (const Case& c : std::vector<Case>{
           {{}, {}, Same},
           {{}, {"lee"}, Initial},
           {{"lee"}, {}, Initial},
           {{"j"}, {"john", "smith"}, Initial},
           {{"s"}, {"smith"}, Initial},
           {{"smith"}, {"s"}, Initial},
           {{"jo"}, {"john"}, Different},  // 0.8667 is below 0.9
           {{"smith"}, {"smith", "jr"}, Close},
           {{"smith"}, {"smithe"}, Close},
           {{"smyth"}, {"smith"}, Different},
           {{"ann", "lee"}, {"anne", "lee"}, Close},
           {{"lee", "ann"}, {"ann", "lee"}, Different},
           {{"ann", "lee"}, {"ann", "lee"}, Same},
           {{"k"}, {"keller"}, Initial},
           {{"k"}, {"lee"}, Different},
           {{"ann", "lee"}, {"ann"}, Close},
           {{"a", "b"}, {"a"}, Initial},  // a single initial on either side
       }) {
    EXPECT_EQ(compare_words(c.a, c.b), c.expected)
        << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b);
  }
}

// The size and the rows at the front, at index 124 and at the back pin the table's length and
// order. Reordering or adding rows makes this test fail.
TEST(Nicknames, TableAndVariants) {
  const auto table = nickname_table();
  ASSERT_EQ(table.size(), 142u);
  EXPECT_EQ(table.front().nickname, "mike");
  EXPECT_EQ(table[124].nickname, "pepe");  // the Spanish rows follow the English ones
  EXPECT_EQ(table.back().nickname, "rafa");

  // The returned span is copied into a vector so that it can be compared with Words. The expected
  // lists are alphabetical, so the order of variants is checked too.
  auto variants = [](std::string_view word) {
    const auto span = nickname_variants(word);
    return std::vector<std::string>(span.begin(), span.end());
  };
  EXPECT_EQ(variants("chris"),
            (Words{"christian", "christina", "christine", "christopher", "cristian"}));
  EXPECT_EQ(variants("rick"), Words{"richard"});
  EXPECT_EQ(variants("al"), (Words{"alan", "albert", "alfred"}));
  EXPECT_EQ(variants("chema"), Words{"jose maria"});
  // Women's names have their common short forms too.
  EXPECT_EQ(variants("kate"), (Words{"catherine", "katherine", "kathleen", "kathryn"}));
  EXPECT_EQ(variants("jeff"), (Words{"geoffrey", "jeffrey"}));
  EXPECT_EQ(variants("geoff"), (Words{"geoffrey", "jeffrey"}));
  EXPECT_EQ(variants("ted"), (Words{"edward", "theodore"}));
  EXPECT_EQ(variants("liz"), Words{"elizabeth"});
  EXPECT_EQ(variants("peggy"), Words{"margaret"});
  EXPECT_EQ(variants("sam"), (Words{"samantha", "samuel"}));
  // Lookup is by nickname only, so a full name has no variants. The match is exact, so a
  // capitalised word or the empty word finds nothing.
  EXPECT_TRUE(variants("william").empty());  // a full name is no key
  EXPECT_TRUE(variants("Rick").empty());     // callers pass folded words
  EXPECT_TRUE(variants("").empty());
}

// Two words are related when they share a full name, in either order. A nickname is related to
// itself, but an equal pair that is not a nickname (john/john) is not. A full name made of two
// words counts whole, so "chema" does not reach "jose".
TEST(Nicknames, Related) {
  struct Case {
    const char* x;
    const char* y;
    bool related;
  };
  for (const Case& c : std::vector<Case>{
           {"rick", "richard", true},
           {"richard", "rick", true},
           {"bob", "rob", true},   // both robert
           {"bert", "al", true},   // albert
           {"jack", "jon", true},  // john
           {"bill", "william", true},
           {"tom", "thomas", true},
           {"tom", "tom", true},      // a nickname shares its own full names
           {"chema", "jose", false},  // its full name is "jose maria"
           {"pepe", "chepe", true},
           {"john", "john", false},  // equal words that are no nickname
           {"william", "richard", false},
           {"rick", "bob", false},
       }) {
    EXPECT_EQ(nickname_related(c.x, c.y), c.related) << c.x << " / " << c.y;
  }
}

// A relation through the map is sure only when it names one name, in one
// spelling or several.
TEST(Nicknames, Sure) {
  struct Case {
    const char* what;
    const char* x;
    const char* y;
    bool sure;
  };
  // Each row pairs a description, printed on failure, with two words and whether the relation is
  // sure.
  for (const Case& c : std::vector<Case>{
           {"a nickname of one name and that name", "liz", "elizabeth", true},
           {"the same, either way round", "jennifer", "jen", true},
           {"two nicknames of the one name", "peggy", "maggie", true},
           {"two nicknames of one name in two spellings", "debbie", "deb", true},
           {"a nickname of one name in two spellings", "steve", "stephen", true},
           {"the other spelling", "steven", "steve", true},
           {"a spelling with a K of a name with a C", "cathy", "katherine", true},
           {"a nickname of a man's and a woman's name", "sam", "samantha", false},
           {"the other way round", "samuel", "sam", false},
           {"two names, one of them spelt three ways", "kate", "katherine", false},
           {"two nicknames of the same two names", "kate", "katie", false},
           {"a nickname of one name and one of two", "cathy", "kate", false},
           {"two nicknames that share one of their names", "bert", "al", false},
           {"a short form of one name spelt two ways", "geoff", "jeffrey", true},
           {"a short form of two names", "ted", "edward", false},
       }) {
    // Every row is first checked to be related, so nickname_sure is tested only on pairs that
    // nickname_related already accepts.
    EXPECT_TRUE(nickname_related(c.x, c.y)) << c.what;
    // nickname_sure receives each word together with its variant list from nickname_variants.
    EXPECT_EQ(nickname_sure(c.x, nickname_variants(c.x), c.y, nickname_variants(c.y)), c.sure)
        << c.what;
  }
}

// An initial fits only when it is one byte and the first word is at least two bytes. It fits when
// it starts the first word or a full name of it (w through william for bill), but only if that
// word is a known first name or more words follow it.
TEST(InitialFits, Cases) {
  struct Case {
    const char* initial;
    const char* first;
    bool has_more;
    bool fits;
  };
  for (const Case& c : std::vector<Case>{
           {"w", "bill", false, true},  // through william; bill is a known first name
           {"w", "bill", true, true},
           {"j", "john", false, true},
           {"t", "tom", true, true},
           {"t", "thomas", false, true},
           {"b", "william", true, false},  // william has no nickname entry
           {"jo", "john", true, false},    // not one byte
           {"j", "j", true, false},        // first word shorter than two bytes
           {"k", "keller", false, false},  // not a known first name, nothing after it
           {"k", "keller", true, true},
           {"r", "rick", false, true},
           {"", "john", true, false},
       }) {
    EXPECT_EQ(initial_fits(c.initial, c.first, c.has_more), c.fits)
        << c.initial << " / " << c.first << " / " << c.has_more;
  }
}

// The cases rank forms by their counts of characters and of non-ASCII characters. A longer form
// wins (8 over 9 characters), and at equal length the accented form ranks higher. A replacement
// character counts for nothing and sets the readable flag to false.
TEST(FormRank, CountsCharactersAndNonAscii) {
  EXPECT_EQ(form_rank(""), (FormRank{0, 0}));
  EXPECT_EQ(form_rank("Zoe Park"), (FormRank{8, 0}));
  EXPECT_EQ(form_rank("Zo\u00EB Park"), (FormRank{8, 1}));
  EXPECT_LT(form_rank("Zoe Park"), form_rank("Zo\u00EB Park"));
  EXPECT_LT(form_rank("Zo\u00EB Park"), form_rank("Zoe Parks"));
  // A character that could not be read counts for nothing, and ranks a form
  // below the same form read whole.
  EXPECT_EQ(form_rank("Elm Rd\uFFFD"), (FormRank{6, 0, false}));
  EXPECT_LT(form_rank("Elm Rd\uFFFD"), form_rank("Elm Rd"));
  EXPECT_LT(form_rank("Elm Rd\uFFFD"), form_rank("\u00C9lm Rd"));
  // Length decides before readability: seven characters with an unreadable one still outrank six
  // read whole.
  EXPECT_LT(form_rank("Elm Rd"), form_rank("Elm Rd\uFFFDx"));
}

// address_key lowercases and strips accents ("Juárez" becomes "juarez"), unlike person_key, which
// keeps them. It drops a leading "The", dots, commas, slashes, dashes and apostrophes. Street
// words are shortened, spelled ordinals become numbered ones, and words already short stay as they
// are.
TEST(AddressKey, Cases) {
  struct Case {
    const char* in;
    const char* key;
  };
  for (const Case& c : std::vector<Case>{
           {"12 Main Street", "12 main st"},
           {"12 main st.", "12 main st"},
           {"The Shop", "shop"},
           {"shop", "shop"},
           {"SHOP", "shop"},
           {"East Main Street", "e main st"},
           {"E Main St", "e main st"},
           {"Avenida Ju\u00E1rez 40", "avenida juarez 40"},
           {"1420 Johnson St", "1420 johnson st"},
           {"1420 Johnson Street", "1420 johnson st"},
           {"5 Mount Pleasant Av, Building 2, Apartment 4", "5 mt pleasant ave bldg 2 apt 4"},
           {"North Loop Pike Way Calle Camino", "n loop pike way calle camino"},
           {"St. Ave. Blvd", "st ave blvd"},  // short forms stay
           {"Smith's remodel", "smiths remodel"},
           // Ordinals spelled out are the numbered streets' ordinals.
           {"12 First St", "12 1st st"},
           {"55 Second Avenue", "55 2nd ave"},
           {"Twelfth Street", "12th st"},
           {"--- / ---", ""},
           {"", ""},
       }) {
    EXPECT_EQ(address_key(c.in), c.key) << c.in;
  }
}

TEST(AbbreviateStreetWord, Table) {
  struct Case {
    const char* word;
    const char* becomes;
  };
  // Full street words map to their short forms, short forms map to themselves, and "av" becomes
  // "ave". Unlisted words come back unchanged, and because lookup is case-sensitive, "Street" is
  // unlisted.
  for (const Case& c : std::vector<Case>{
           {"street", "st"},     {"avenue", "ave"},     {"av", "ave"},
           {"road", "rd"},       {"boulevard", "blvd"}, {"drive", "dr"},
           {"lane", "ln"},       {"court", "ct"},       {"place", "pl"},
           {"highway", "hwy"},   {"parkway", "pkwy"},   {"circle", "cir"},
           {"terrace", "ter"},   {"trail", "trl"},      {"square", "sq"},
           {"suite", "ste"},     {"north", "n"},        {"south", "s"},
           {"east", "e"},        {"west", "w"},         {"mount", "mt"},
           {"building", "bldg"}, {"apartment", "apt"},  {"apartments", "apts"},
           {"st", "st"},         {"way", "way"},        {"calle", "calle"},
           {"Street", "Street"},
       }) {
    EXPECT_EQ(abbreviate_street_word(c.word), std::optional<std::string_view>(c.becomes)) << c.word;
  }
  // "the" is the one word here that yields no value at all, rather than itself.
  EXPECT_EQ(abbreviate_street_word("the"), std::nullopt);
}

// The rows show that a leading number becomes the house number only when other words follow. A
// number after "#", "job", "J-", "lot", "building", "phase" or "unit" becomes the job number, and
// the last one wins. A phone number's digits, joined, take the job number unless a job number was
// already given. The marker words "job", "unit" and "lot" are handled differently in words. Places
// such as shop, yard and travel day set place.
TEST(SiteRecord, Cases) {
  using Opt = std::optional<std::string>;
  struct Case {
    const char* text;
    Opt house;
    Opt job;
    Words words;
    bool place;
  };
  for (const Case& c : std::vector<Case>{
           {"12 Main St", "12", {}, {"main", "st"}, false},
           {"#12 Smith", {}, "12", {"smith"}, false},
           {"  #12 Smith", {}, "12", {"smith"}, false},
           {"Smith Kitchen job 4411", {}, "4411", {"smith", "kitchen"}, false},
           {"4411", {}, "4411", {}, false},  // a single word is never a house number
           {"Lot 27B Oak Ridge", {}, "27b", {"lot", "oak", "ridge"}, false},
           {"Building 5", {}, "5", {"bldg"}, false},
           {"Phase 2", {}, "2", {"phase"}, false},
           {"Job 12 unit 4B", {}, "4b", {"unit"}, false},  // the last job number wins
           {"J-2041 Kitchen", {}, "2041", {"kitchen"}, false},
           {"Smith job", {}, {}, {"smith", "job"}, false},  // "job" without a number is a word
           {"Abc123def456 Tower", {}, {}, {"abc123def456", "tower"}, false},  // too long
           {"12 Main St job 44", "12", "44", {"main", "st"}, false},
           {"The Shop", {}, {}, {"shop"}, true},
           {"yard", {}, {}, {"yard"}, true},
           {"Travel day", {}, {}, {"travel", "day"}, true},
           {"?!", {}, {}, {}, false},
           // A numbered street's word is a street word, not a job number.
           {"100 2nd Ave", "100", {}, {"2nd", "ave"}, false},
           {"21st Street 4411", {}, "4411", {"21st", "st"}, false},
           {"100 3rd Ave job 7", "100", "7", {"3rd", "ave"}, false},
           {"2nd", {}, {}, {"2nd"}, false},
           {"2ndx Tower", {}, "2ndx", {"tower"}, false},  // no ordinal: a job number
           // A telephone number is the site's number, never a house number.
           {"555-0101", {}, "5550101", {}, false},
           {"(614) 555-0101", {}, "6145550101", {}, false},
           {"614.555.0101 Oak St", {}, "6145550101", {"oak", "st"}, false},
           {"Oak St job 44 555-0101", {}, "44", {"oak", "st"}, false},  // its own number first
           {"555-01012", "555", "01012", {}, false},  // too many digits: no phone number
       }) {
    const SiteRecord r = site_record(c.text);
    // Every record's key is the same address_key of the whole text, whatever the other fields
    // hold.
    EXPECT_EQ(r.key, address_key(c.text)) << c.text;
    EXPECT_EQ(r.house_number, c.house) << c.text;
    EXPECT_EQ(r.job_number, c.job) << c.text;
    EXPECT_EQ(r.words, c.words) << c.text;
    EXPECT_EQ(r.place, c.place) << c.text;
  }
}

// Only distinctive words are kept. Street types, job-marker words such as "lot" and "bldg", common
// words and words of two letters are dropped. Duplicates collapse because the result is a set.
TEST(SiteWords, KeepsOnlyDistinctiveWords) {
  using Set = std::set<std::string>;
  EXPECT_EQ(site_words(Words{"main", "st"}), Set{"main"});
  EXPECT_EQ(site_words(Words{"smith", "kitchen"}), Set{"smith"});
  EXPECT_EQ(site_words(Words{"lot", "oak", "elm", "oak"}), (Set{"elm", "oak"}));
  EXPECT_EQ(site_words(Words{"bldg"}), Set{});
  EXPECT_EQ(site_words(Words{"the", "and", "ab", "elm"}), Set{"elm"});
  // Oak St and Elm St share no distinctive word through "st".
  EXPECT_EQ(site_words(site_record("Oak St").words), Set{"oak"});
}

// match_reason_name gives the enumerator's own spelling, while match_reason_label gives the text
// shown to a user.
TEST(MatchReason, LabelsAndNames) {
  struct Case {
    MatchReason reason;
    const char* name;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{
           {MatchReason::Spelling, "Spelling", "same name, different spelling"},
           {MatchReason::Nickname, "Nickname", "nickname"},
           {MatchReason::OnlyMatch, "OnlyMatch", "the only name it fits"},
           {MatchReason::Address, "Address", "same address, different abbreviation"},
           {MatchReason::JobNumber, "JobNumber", "same job with its job number"},
           {MatchReason::Model, "Model", "smart matching"},
           {MatchReason::Answered, "Answered", "you said so"},
           {MatchReason::MiddleInitial, "MiddleInitial", "middle initial"},
       }) {
    EXPECT_EQ(match_reason_name(c.reason), c.name);
    EXPECT_EQ(match_reason_label(c.reason), c.label);
  }
}

// With no maps filled, canonical_person falls back to person_key and canonical_site to
// address_key. display_name then returns the key itself.
TEST(Lookups, UnknownNamesFormGroupsOfTheirOwn) {
  const MatchResult empty;
  EXPECT_EQ(canonical_person(empty, "Bob Smith."), "bob smith");
  EXPECT_EQ(canonical_person(empty, "bob  smith"), "bob smith");
  EXPECT_EQ(canonical_site(empty, "12 Main Street"), "12 main st");
  EXPECT_EQ(canonical_site(empty, "12 main st."), "12 main st");
  EXPECT_EQ(display_name(empty.person_names, "bob smith"), "bob smith");
}

TEST(Lookups, FollowTheMaps) {
  MatchResult r;
  r.person_keys = {{"rick k", "richard keller"}, {"richard keller", "richard keller"}};
  r.person_names = {{"richard keller", "Richard Keller"}, {"blank", ""}};
  // One site key is built from the address key, a \x01 byte and the collapsed text. site_texts
  // sends that collapsed text to this key, so the text stays apart from plain "12 main st".
  r.site_keys = {{"12 main st", "12 main st"},
                 {"12 main st\x01"
                  "12 main st.",
                  "12 main st\x01"
                  "12 main st."}};
  r.site_texts = {{"12 main st.",
                   "12 main st\x01"
                   "12 main st."}};
  r.site_names = {{"12 main st", "12 Main Street"}};

  // The text is folded and collapsed to "rick k" first, then person_keys maps it to its group's
  // key.
  EXPECT_EQ(canonical_person(r, " Rick  K "), "richard keller");
  EXPECT_EQ(display_name(r.person_names, canonical_person(r, "rick k")), "Richard Keller");
  // An entry that exists is returned even when empty. Falling back to the key happens only when
  // there is no entry.
  EXPECT_EQ(display_name(r.person_names, "blank"), "");  // an empty entry is returned as is
  // A text kept apart is looked up by its collapsed form, then through site_keys.
  EXPECT_EQ(canonical_site(r, "12  main st."),
            "12 main st\x01"
            "12 main st.");
  // "12 Main Street" has no site_texts entry, so its address_key "12 main st" is looked up in
  // site_keys.
  EXPECT_EQ(canonical_site(r, "12 Main Street"), "12 main st");
  // The override is found by the collapsed text exactly (case counts).
  EXPECT_EQ(canonical_site(r, "12 Main St."), "12 main st");
}

// Each row stores a form and then offers another. The one kept is the higher form_rank, with
// whitespace collapsed. On a full tie, as with "Ann Lee" and "ann lee", the stored form stays.
TEST(NoteWrittenForm, KeepsTheFormToShow) {
  struct Case {
    const char* stored;
    const char* offered;
    const char* kept;
  };
  for (const Case& c : std::vector<Case>{
           {"Zoe Park", "Zo\u00EB Park", "Zo\u00EB Park"},
           {"Zo\u00EB Park", "Zoe Park", "Zo\u00EB Park"},
           {"Ann", "Ann  Lee", "Ann Lee"},
           {"Ann Lee", "ann lee", "Ann Lee"},  // a full tie keeps the first
           {"Richard Keller", "Rick K", "Richard Keller"},
       }) {
    // Each row gets a fresh map so that forms from earlier rows cannot win.
    TextMap forms;
    note_written_form(forms, "k", c.stored);
    note_written_form(forms, "k", c.offered);
    EXPECT_EQ(forms.at("k"), c.kept) << c.stored << " + " << c.offered;
  }
  TextMap forms;
  // Tabs and runs of spaces collapse, and outer whitespace is trimmed before the form is stored.
  note_written_form(forms, "k", "  Ann \t Lee ");
  EXPECT_EQ(forms.at("k"), "Ann Lee");
  // set_text replaces the entry regardless of rank: the five-character "other" displaces the
  // seven-character "Ann Lee".
  set_text(forms, "k", "other");
  EXPECT_EQ(forms.at("k"), "other");
}

}  // namespace
}  // namespace kestrova
