// The candidate indexes of the person and the site pass find every pair the
// rules join: their pair lists equal those of comparing every two names, on
// random sets written the ways a schedule mixes them (typos, nicknames,
// initials, surnames alone, reordered names, generations, firms; house and job
// numbers, street words spelt out or not, the shop) and on small sets aimed at
// each rule. The Jaro-Winkler index under them finds what scoring every two
// texts finds, at every threshold.
#include "core/match/match_pairs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/match/alike_texts.h"
#include "core/match/names.h"

namespace kestrova {
namespace {

void expect_same_pairs(const std::vector<std::string>& names, const KeptApart& kept_apart = {},
                       const GridDays* grid_days = nullptr) {
  const PairLists indexed = *person_pairs(names, kept_apart, nullptr, grid_days);
  const PairLists every = person_pairs_every_pair(names, kept_apart, grid_days);
  EXPECT_EQ(indexed.sure, every.sure);
  EXPECT_EQ(indexed.unsure, every.unsure);
  EXPECT_EQ(indexed.fits, every.fits);
  EXPECT_EQ(indexed.middle_initial, every.middle_initial);
  EXPECT_EQ(indexed.apart, every.apart);
}

// Few first names and surnames, so that names collide often; nicknames and
// full names of one person, near spellings, one-letter words.
const std::vector<std::string> kFirst = {
    "tom",  "thomas", "tommy",  "thom", "bob",     "robert", "rob",  "bert", "albert", "al",
    "jon",  "john",   "johnny", "jhon", "jack",    "ann",    "anne", "anna", "chris",  "christina",
    "jose", "pepe",   "josé",   "mike", "michael", "mick",   "t",    "j",    "r",      "a"};
const std::vector<std::string> kLast = {
    "reyes", "reyez",   "reye",      "smith",    "smyth",      "smithe",  "lee",   "li",
    "ng",    "park",    "parks",     "baker",    "bakker",     "o'neil",  "oneil", "diaz",
    "díaz",  "ramirez", "mc donald", "mcdonald", "de la cruz", "delacruz"};

std::string typo(std::string word, std::mt19937& rng) {
  if (word.size() < 3) return word;
  const std::size_t at = 1 + rng() % (word.size() - 2);
  switch (rng() % 3) {
    case 0:
      std::swap(word[at], word[at + 1]);
      break;
    case 1:
      word.erase(at, 1);
      break;
    default:
      word.insert(at, 1, word[at]);
  }
  return word;
}

std::string random_name(std::mt19937& rng) {
  std::string first = kFirst[rng() % kFirst.size()];
  std::string last = kLast[rng() % kLast.size()];
  if (rng() % 6 == 0) first = typo(first, rng);
  if (rng() % 6 == 0) last = typo(last, rng);
  switch (rng() % 12) {
    case 0:
      return first;  // a first name alone
    case 1:
      return last;  // a surname alone
    case 2:
      return first.substr(0, 1) + ". " + last;  // an initial
    case 3:
      return first + " " + last.substr(0, 1);  // a surname initial
    case 4:
      return last + ", " + first;  // surname first
    case 5:
      return first + " " + last + (rng() % 2 ? " jr" : " sr");
    case 6:
      return first + " " + kLast[rng() % kLast.size()] + " " + last;  // a middle name
    case 7:
      return last + " roofing llc";
    case 8:
      return first + " " + static_cast<char>('a' + rng() % 3) + ". " + last;  // a middle initial
    case 9:
      return std::string(1, static_cast<char>('a' + rng() % 3)) + ". " + first + " " + last;
    case 10:
      return first + " \"" + kFirst[rng() % kFirst.size()] + "\" " + last;  // the name known by
    default:
      return first + " " + last;
  }
}

TEST(PersonPairs, IndexFindsWhatEveryPairFindsOnRandomNames) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<std::string> names;
    for (int i = 0; i < 250; ++i) names.push_back(random_name(rng));
    expect_same_pairs(names);
    // As the rows of a people grid, each on a few of five days.
    GridDays days(names.size());
    for (std::vector<std::int32_t>& d : days) {
      for (std::int32_t day = 0; day < 5; ++day) {
        if (rng() % 3 == 0) d.push_back(day);
      }
    }
    expect_same_pairs(names, {}, &days);
  }
}

TEST(PersonPairs, IndexFindsWhatEveryPairFindsOnLargeGroups) {
  // One first name shared by many (the index then splits the group by the
  // second word), and many one-letter first names.
  std::mt19937 rng(99);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    const std::string last = typo(kLast[rng() % kLast.size()], rng);
    names.push_back((i % 3 == 0 ? "j " : i % 3 == 1 ? "john " : "jack ") + last);
    if (i % 10 == 0) names.push_back("john paul " + last);  // a middle name
    if (i % 10 == 1) names.push_back("j john " + last);     // a first initial before
  }
  names.push_back("john");
  names.push_back("j");
  names.push_back("reyes");
  expect_same_pairs(names);
}

TEST(PersonPairs, IndexFindsWhatEveryPairFindsForEachRule) {
  const struct {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"one spelling twice", {"Tom Reyes", "tom reyes", "Reyes, Tom"}},
      {"nickname and full name", {"Tom Reyes", "Thomas Reyes", "Tommy Reyes"}},
      {"two nicknames of one name", {"Bob Lee", "Rob Lee", "Bert Lee"}},
      {"an initial through a nickname", {"R Lee", "Bob Lee", "A Lee", "Bert Lee"}},
      {"a surname initial", {"Tom R", "Tom Reyes", "Thom R", "Tomas Reyes"}},
      {"near surnames", {"Tom Reyes", "Tom Reyez", "Tom Ryes"}},
      {"near first names, one surname", {"Jhon Reyes", "John Reyes", "Jon Reyes"}},
      {"a first name alone", {"Tom", "Tom Reyes", "Thom", "Tomas Lee"}},
      {"a surname alone", {"Reyes", "Tom Reyes", "Ana Maria Reyes", "Reyez"}},
      {"middle names", {"Tom A Reyes", "Tom Reyes", "Tom A B Reyes"}},
      {"middle initials", {"Tom A Reyes", "Tom Reyes", "Bob Reyes", "Robert B Reyes Lee"}},
      {"first initials", {"J Tom Reyes", "Tom Reyes", "J Tom", "T Reyes"}},
      {"initials alone", {"TR", "Tom Reyes", "Ted Ross", "T.R.", "Tom A Reyes", "TAR"}},
      {"surnames split otherwise", {"Ann Mc Donald", "Ann McDonald", "Ann Mc", "Annmc Donald"}},
      {"names known by", {"Robert \"Bob\" Lee", "Bob Lee", "Bobby (Robert) Lee", "Robert Lee"}},
      {"one letter apart", {"Tom Reyes", "Tom Reyez", "Tom Reye", "Tom Reyess", "Tom Ryes"}},
      {"generations", {"Tom Reyes Jr", "Tom Reyes Sr", "Tom Reyes"}},
      {"no words", {"?", "!", "Tom"}},
      {"accents", {"José Díaz", "Jose Diaz", "Pepe Díaz"}},
      {"placeholders", {"Helper 1", "Helper 2", "Helper"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_pairs(c.names);
  }
}

TEST(PersonPairs, KeptApartPairsAreLeftOutOfBoth) {
  const std::vector<std::string> names = {"Tom Reyes", "Thomas Reyes", "T Reyes", "Reyes"};
  const KeptApart kept_apart = {id_pair_code(0, 1), id_pair_code(2, 3)};
  expect_same_pairs(names, kept_apart);
  const PairLists pairs = *person_pairs(names, kept_apart);
  for (const SurePair& p : pairs.sure) EXPECT_FALSE(p.i == 0 && p.j == 1);
}

// Three letters from a number: "aaa", "baa", ... at most 26 * 26 * 26.
std::string letters_of(std::size_t n) {
  std::string out(3, 'a');
  for (std::size_t i = 0; i < 3; ++i, n /= 26) out[i] = static_cast<char>('a' + n % 26);
  return out;
}

// Thousands of names all alike are too many pairs to compare: the pass gives
// up at its limit, whichever key (alike surnames, one shared surname) or
// stage (the alike index, the candidates) meets it. A crew written the usual
// ways stays far below it.
TEST(PersonPairs, GivesUpPastTheMostCandidates) {
  std::vector<std::string> alike_surnames, shared_surname;
  for (std::size_t n = 0; n < 400; ++n) {
    alike_surnames.push_back("Tom Morales" + letters_of(n));
    shared_surname.push_back("Tom Morales " + letters_of(n) + "x");
  }
  for (const auto* names : {&alike_surnames, &shared_surname}) {
    EXPECT_FALSE(person_pairs(*names, {}, nullptr, nullptr, 5'000));
    EXPECT_TRUE(person_pairs(*names, {}, nullptr, nullptr, 200'000));
  }
  std::mt19937 rng(5);
  std::vector<std::string> crew;
  for (int i = 0; i < 400; ++i) crew.push_back(random_name(rng));
  const auto pairs = person_pairs(crew, {}, nullptr, nullptr, 5'000);
  ASSERT_TRUE(pairs);
  EXPECT_EQ(pairs->unsure, person_pairs_every_pair(crew, {}).unsure);
}

void expect_same_site_pairs(const std::vector<std::string>& names) {
  const PairLists indexed = *site_pairs(names);
  const PairLists every = site_pairs_every_pair(names);
  EXPECT_EQ(indexed.sure, every.sure);
  EXPECT_EQ(indexed.unsure, every.unsure);
}

std::string random_site(std::mt19937& rng) {
  const std::vector<std::string> streets = {"Oak",      "Oaks",      "Elm",    "Main",
                                            "Maine",    "Johnson",   "Jonson", "Lake View",
                                            "Lakeview", "Cedar Hill"};
  const std::vector<std::string> kinds = {"St", "Street", "Ave", "Avenue", "Rd", "Dr", ""};
  const std::vector<std::string> jobs = {"remodel", "kitchen", "roof", "deck", "Reyes kitchen"};
  const std::string street = typo(streets[rng() % streets.size()], rng);
  const std::string house = std::to_string(100 + rng() % 6);
  const std::string kind = kinds[rng() % kinds.size()];
  switch (rng() % 10) {
    case 0:
      return street + " " + kind;
    case 6:
      return "Job " + std::to_string(1040 + rng() % 12);  // a job number alone
    case 7:
      return "Job " + std::to_string(1040 + rng() % 12) + " " + street + " " + kind;
    case 1:
      return house + " " + street + " " + kind + " job " + std::to_string(40 + rng() % 4);
    case 2:
      return jobs[rng() % jobs.size()] + " #" + std::to_string(40 + rng() % 4);
    case 3:
      return rng() % 2 ? "Shop" : "the yard";
    case 4:
      return house;
    case 5:  // a lot, or a phase of it
      return "Lot " + std::to_string(12 + rng() % 2) +
             (rng() % 2 ? " Phase " + std::to_string(1 + rng() % 2) : "");
    default:
      return house + " " + street + " " + kind;
  }
}

// Jobs too: thousands of addresses all alike are more pairs than the pass
// compares; a job list written the usual ways stays far below.
TEST(SitePairs, GivesUpPastTheMostCandidates) {
  std::vector<std::string> alike;
  for (std::size_t n = 0; n < 400; ++n) alike.push_back("Moralesview" + letters_of(n) + " Rd");
  EXPECT_FALSE(site_pairs(alike, 5'000));
  EXPECT_TRUE(site_pairs(alike, 200'000));
  std::mt19937 rng(5);
  std::vector<std::string> jobs;
  for (int i = 0; i < 400; ++i) jobs.push_back(random_site(rng));
  const auto pairs = site_pairs(jobs, 5'000);
  ASSERT_TRUE(pairs);
  EXPECT_EQ(pairs->unsure, site_pairs_every_pair(jobs).unsure);
  // Numbered jobs ("Job 10412"), every two alike as texts, are two jobs each:
  // thousands of them stay far below the limit.
  std::vector<std::string> numbered;
  for (int n = 0; n < 3000; ++n) numbered.push_back("Job " + std::to_string(10000 + n));
  numbered.push_back("Job 10017 Oak St");
  numbered.push_back("Jb 10017");
  const auto numbered_pairs = site_pairs(numbered, 5'000);
  ASSERT_TRUE(numbered_pairs);
  EXPECT_EQ(numbered_pairs->sure, site_pairs_every_pair(numbered).sure);
  EXPECT_EQ(numbered_pairs->unsure, site_pairs_every_pair(numbered).unsure);
}

TEST(SitePairs, IndexFindsWhatEveryPairFindsOnRandomSites) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back(random_site(rng));
    expect_same_site_pairs(names);
  }
}

TEST(SitePairs, IndexFindsWhatEveryPairFindsForEachRule) {
  const struct {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"one address, two spellings", {"12 Oak St", "12 Oak Street", "12 oak st."}},
      {"a job number added", {"Oak remodel", "Oak remodel job 4411", "Oak remodel job 4412"}},
      {"other houses on one street", {"12 Oak St", "14 Oak St", "Oak St"}},
      {"a distinctive word in common", {"Reyes kitchen", "Reyes deck", "Lee kitchen"}},
      {"near keys", {"Johnson St", "Jonson St", "Johnsen Street"}},
      {"the shop and a street", {"Shop", "the shop", "Shop St"}},
      {"numbers only", {"12", "14", "12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_same_site_pairs(c.names);
  }
}

// Texts that share many characters in many orders and lengths: words of a
// small alphabet, the name lists with typos, accents, repeats, empty texts and
// long texts.
std::vector<std::string> random_texts(std::mt19937& rng, std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    switch (rng() % 8) {
      case 0: {
        std::string word;
        const std::size_t length = rng() % 9;
        for (std::size_t k = 0; k < length; ++k) word += "abcde"[rng() % 5];
        texts.push_back(word);
        break;
      }
      case 1:
        texts.push_back(typo(kFirst[rng() % kFirst.size()], rng));
        break;
      case 2:
        texts.push_back(typo(kLast[rng() % kLast.size()], rng));
        break;
      case 3:
        texts.push_back(kFirst[rng() % kFirst.size()] + " " + kLast[rng() % kLast.size()]);
        break;
      case 4:
        texts.push_back(texts.empty() ? "" : texts[rng() % texts.size()]);
        break;
      case 5: {
        // Past the index's table of short lengths, and now and then past the
        // bound's too.
        const std::size_t length = rng() % 3 == 0 ? 70 : 40;
        std::string long_text = kLast[rng() % kLast.size()];
        while (long_text.size() < length) long_text += " " + typo(kLast[rng() % kLast.size()], rng);
        texts.push_back(long_text);
        break;
      }
      case 6:
        texts.push_back(rng() % 4 == 0 ? "" : kFirst[rng() % kFirst.size()]);
        break;
      default:
        texts.push_back(random_name(rng));
    }
  }
  return texts;
}

constexpr double kThresholds[] = {0.0,         0.3,        0.6,  0.7,  0.8,
                                  0.85 - 1e-6, 0.9 - 1e-6, 0.92, 0.97, 1.0};

// Both ways of finding alike texts (the matching tests above take the one
// chosen by size).
constexpr AlikeSearch kSearches[] = {AlikeSearch::Indexed, AlikeSearch::Bounded};

TEST(AlikeTexts, IndexAndBoundFindWhatEveryPairFinds) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<std::string> owned = random_texts(rng, 200);
    const std::vector<std::string_view> texts(owned.begin(), owned.end());
    for (const double threshold : kThresholds) {
      const auto every_pair = alike_texts_every_pair(texts, threshold);
      for (const AlikeSearch search : kSearches) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " at " << threshold << " by "
                                        << static_cast<int>(search));
        EXPECT_EQ(alike_texts(texts, threshold, search), every_pair);
      }
    }
  }
}

TEST(AlikePairs, IndexAndBoundFindWhatEveryPairFindsWithSomeTextsAsked) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<std::string> owned = random_texts(rng, 200);
    std::vector<SimilarityText> prepared;
    for (const std::string& t : owned) prepared.emplace_back(t);
    std::vector<const SimilarityText*> texts;
    for (const SimilarityText& t : prepared) texts.push_back(&t);
    // None asked, a few, about half, all (a few still make more pairs than
    // are simply scored without the index).
    for (const unsigned one_in : {0u, 5u, 2u, 1u}) {
      std::vector<bool> asked(texts.size(), false);
      for (std::size_t i = 0; i < asked.size(); ++i) asked[i] = one_in != 0 && rng() % one_in == 0;
      for (const double threshold : kThresholds) {
        const auto every_pair = alike_pairs_every_pair(texts, asked, threshold);
        for (const AlikeSearch search : kSearches) {
          SCOPED_TRACE(testing::Message() << "seed " << seed << ", one in " << one_in << " at "
                                          << threshold << " by " << static_cast<int>(search));
          const auto found = alike_pairs(texts, asked, threshold, search);
          EXPECT_EQ(found, every_pair);
          if (one_in == 0) {
            EXPECT_TRUE(found.empty());
          }
        }
      }
    }
  }
}

// A list of texts all alike has more pairs to score than a caller allows:
// both ways give up on it, and find the same pairs as without a limit when it
// is wide enough.
TEST(AlikePairs, GiveUpPastTheMostCandidates) {
  std::vector<SimilarityText> prepared;
  for (std::size_t n = 0; n < 300; ++n) prepared.emplace_back("morales" + letters_of(n));
  std::vector<const SimilarityText*> texts;
  for (const SimilarityText& t : prepared) texts.push_back(&t);
  const std::vector<bool> asked(texts.size(), true);
  for (const AlikeSearch search : kSearches) {
    SCOPED_TRACE(static_cast<int>(search));
    EXPECT_FALSE(alike_pairs_within(texts, asked, 0.9, 10'000, search));
    const auto within = alike_pairs_within(texts, asked, 0.9, 100'000, search);
    ASSERT_TRUE(within);
    EXPECT_EQ(*within, alike_pairs(texts, asked, 0.9, search));
  }
}

// Words of two letters and up to six characters: nearly every text shares
// its first characters with many others, and texts shorter than a prefix sit
// next to those that have it.
TEST(AlikePairs, IndexAndBoundFindWhatEveryPairFindsAmongCrowdedPrefixes) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> owned;
    for (int i = 0; i < 300; ++i) {
      std::string word;
      const std::size_t length = rng() % 7;
      for (std::size_t k = 0; k < length; ++k) word += "ab"[rng() % 2];
      owned.push_back(word);
    }
    std::vector<SimilarityText> prepared;
    for (const std::string& t : owned) prepared.emplace_back(t);
    std::vector<const SimilarityText*> texts;
    for (const SimilarityText& t : prepared) texts.push_back(&t);
    for (const unsigned one_in : {3u, 1u}) {
      std::vector<bool> asked(texts.size(), false);
      for (std::size_t i = 0; i < asked.size(); ++i) asked[i] = rng() % one_in == 0;
      for (const double threshold : kThresholds) {
        const auto every_pair = alike_pairs_every_pair(texts, asked, threshold);
        for (const AlikeSearch search : kSearches) {
          SCOPED_TRACE(testing::Message() << "seed " << seed << ", one in " << one_in << " at "
                                          << threshold << " by " << static_cast<int>(search));
          EXPECT_EQ(alike_pairs(texts, asked, threshold, search), every_pair);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrova
