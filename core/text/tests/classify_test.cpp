/*
 * Tests for the text classifier. They check person_score and site_score against fixed tables of
 * texts and their exact float results, and person_kind together with its name strings. They check
 * the job-number and street-address patterns on edge cases. A seeded random run confirms that
 * text_scores and text_scores_of_folded give the same pair as the two single scores. A small CSV
 * reader loads the example-week fixture, whose name column must score as people and whose day
 * cells must score as jobs.
 */
#include "core/text/classify.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "test_files.h"

namespace kestrova {
namespace {

// One input text and the exact score expected for it, shared by the person and site tables.
struct ScoreCase {
  const char* text;
  float score;
};

// Scores are compared exactly: callers hold thresholds against these constants.
TEST(PersonScore, Cases) {
  // The boundary pairs fix limits. A folded text of 41 bytes scores 0.0 where one of 40 bytes
  // still scores 0.4, and five words fall to 0.05. Accented capitals with a double space fold to
  // the same 0.95 as plain "Maria Lopez".
  for (const ScoreCase& c : std::vector<ScoreCase>{
           {"Maria Lopez", 0.95f},
           {"MAR\u00cdA  L\u00d3PEZ", 0.95f},
           {"Maria", 0.85f},
           {"J. Smith", 0.85f},
           {"J Robertson", 0.85f},  // an initial and a word longer than two bytes
           {"J R Smith", 0.7f},
           {"Q Xy", 0.4f},  // an initial and a short non-surname: on to the later steps
           {"Q Ng", 0.85f},
           {"Zyx Smith", 0.7f},
           {"Smith", 0.45f},
           {"Zyx Qwv", 0.4f},
           {"Zyx, Qwv", 0.1f},
           {"O'Zyx-Qwv", 0.4f},
           {"Zyx\tQwv", 0.1f},       // as written, only U+0020 counts as a name character
           {"\u00c9zyx Qwv", 0.4f},  // accented letters are letters
           {"Zyx_Qwv", 0.1f},
           {"Helper 2", 0.8f},
           {"Lead Carpenter", 0.8f},
           {"Crew 2", 0.6f},
           {"framing crew", 0.6f},
           {"ABC Supply", 0.7f},
           {"Kitchen Remodel Co", 0.7f},
           {"O\u2019Brien & Sons, LLC", 0.7f},
           {"Smith R&D Inc", 0.7f},
           {"Off", 0.0f},
           {"PTO", 0.0f},
           {"TBD", 0.0f},
           {"needs 2 guys", 0.0f},
           {"half day", 0.0f},
           {"shop", 0.0f},
           {"The Yard", 0.0f},
           {"travel day", 0.0f},
           {"", 0.0f},
           {"   ", 0.0f},
           {"Abcdefghij Abcdefghij Abcdefghij Abcdefgh", 0.0f},  // 41 bytes folded
           {"Abcdefghij Abcdefghij Abcdefghij Abcdefg", 0.4f},   // 40 bytes folded
           {"Ann Bea Cal Dee Eve", 0.05f},                       // five words
           {"--", 0.0f},                                         // a day-off dash
           {"...", 0.05f},                                       // no words
           {"Unit 4", 0.05f},
           {"123 Main", 0.05f},
           {"\u0663\u0664 Zyx", 0.05f},  // no ASCII digit, but a house number to the pattern
           {"Zyx j\u0663\u0664", 0.05f},
           {"Maria Plaza", 0.1f},  // a job word that is no name comes before the first name
           {"Main St", 0.1f},
           {"Smith Kitchen", 0.1f},
           {"Maria Park", 0.95f},  // "park" is a surname, so the job-word step passes
           {"James", 0.85f},
       }) {
    // The text is printed in quotes so that a failing empty or all-space case can be seen in the
    // output.
    EXPECT_EQ(person_score(c.text), c.score) << '"' << c.text << '"';
  }
}

// The same kinds of text, ranked as places: addresses, the yard, the shop and travel score 0.95,
// job numbers 0.9, and street or job words 0.85. Role and crew labels drop to 0.05, and company
// names drop to 0.3.
TEST(SiteScore, Cases) {
  for (const ScoreCase& c : std::vector<ScoreCase>{
           {"123 Main St", 0.95f},
           {"1420 Johnson St / Smith remodel", 0.95f},
           {"the yard", 0.95f},
           {"Shop", 0.95f},
           {"driving to site", 0.95f},
           {"12b oak", 0.95f},
           {"Job #4512", 0.9f},
           {"J-2041", 0.9f},
           {"#7", 0.9f},
           {"24-118", 0.9f},
           {"smith wo 88", 0.9f},
           {"Main St", 0.85f},
           {"Kitchen Remodel", 0.85f},
           {"Lot 7", 0.85f},
           {"Phase 2b", 0.85f},
           {"Oak Ridge Apts", 0.85f},
           {"Pool Service", 0.85f},
           {"Smith's", 0.7f},
           {"Smith\u2019s", 0.7f},
           {"The Joneses'", 0.7f},
           {"Helper 2", 0.05f},
           {"Crew B", 0.05f},
           {"Acme Inc", 0.3f},
           {"O\u2019Brien & Sons, LLC", 0.3f},
           {"\u0663\u0664 Zyx", 0.95f},  // Arabic-Indic digits are digits to the patterns
           {"#\u0663\u0664", 0.9f},
           {"Bldg3", 0.5f},
           {"Zyx 7", 0.5f},
           {"Maria", 0.1f},
           {"Maria Lopez", 0.15f},
           {"James Zyx", 0.15f},  // a first name that is also a surname, then more words
           {"Smith", 0.45f},
           {"James", 0.3f},
           {"Zyx", 0.4f},
           {"Zyx Smith", 0.4f},
           {"Off", 0.0f},
           {"am", 0.0f},
           {"need a guy", 0.0f},
           {"", 0.0f},
           {"&&", 0.0f},
       }) {
    // Exact comparison again, so any change to a site step's constant shows up here.
    EXPECT_EQ(site_score(c.text), c.score) << '"' << c.text << '"';
  }
}

// static_cast<float>(0.95) converts the double literal once, so it is the same float as 0.95f; the
// cast form restates table values for both scores.
TEST(Scores, ResultsAreTheExactFloatConstants) {
  // The nearest 32-bit value of each decimal, not a value rounded through double math.
  EXPECT_EQ(person_score("Maria Lopez"), static_cast<float>(0.95));
  EXPECT_EQ(site_score("Lot 7"), static_cast<float>(0.85));
  EXPECT_EQ(person_score("J R Smith"), static_cast<float>(0.7));
  EXPECT_EQ(site_score("James"), static_cast<float>(0.3));
}

// Inputs no word list expects: one letter repeated, bytes that are not valid UTF-8, and an
// embedded NUL, each of which must still give a score in range.
TEST(Scores, HostileInputNeverFails) {
  // 1 << 20 is 1,048,576 bytes. That is far past the 40-byte person limit, so the person score is
  // 0.0. The site score is 0.4, the same as the lone unknown word "Zyx", so site_score has no such
  // length cut.
  const std::string huge(1 << 20, 'a');
  EXPECT_EQ(person_score(huge), 0.0f);
  EXPECT_EQ(site_score(huge), 0.4f);
  // The literal is split so that the "a" after \xfe starts a new literal; otherwise it would be
  // read as part of the hex escape.
  const std::string invalid_utf8 =
      "Mar\xff\xfe"
      "a L\xc3";
  EXPECT_GE(person_score(invalid_utf8), 0.0f);
  EXPECT_GE(site_score(invalid_utf8), 0.0f);
  // Invalid bytes still fall through to the default kind.
  EXPECT_EQ(person_kind(invalid_utf8), PersonKind::Employee);
  // The length argument keeps the NUL and "Lopez"; the const char* constructor would stop at the
  // NUL.
  const std::string with_nul("Maria\0Lopez", 11);
  EXPECT_LE(person_score(with_nul), 1.0f);
}

// text_scores works both scores out of one fold and one split, each part asked
// once for the two; it must give
// person_score and site_score exactly. Random texts of names, surnames, job,
// street, role, crew, company, day-off and part-of-day words, digits, job
// numbers, initials, possessives, punctuation and spaces of all kinds reach
// every step of both.
TEST(Scores, BothAtOnceEqualEachAlone) {
  // Some pieces are already phrases ("Helper 2", "needs 2 guys", "wo 88"), so they match whatever
  // gap is drawn around them.
  const std::vector<std::string> pieces = {"Maria",
                                           "Lopez",
                                           "James",
                                           "Smith",
                                           "Park",
                                           "J.",
                                           "J",
                                           "Q",
                                           "Ng",
                                           "Zyx",
                                           "Qwv",
                                           "Helper 2",
                                           "Lead",
                                           "Carpenter",
                                           "Crew",
                                           "B",
                                           "framing",
                                           "crew",
                                           "ABC",
                                           "Supply",
                                           "Inc",
                                           "Co",
                                           "LLC",
                                           "& Sons",
                                           "Off",
                                           "PTO",
                                           "TBD",
                                           "AM",
                                           "pm",
                                           "half day",
                                           "shop",
                                           "The Yard",
                                           "travel",
                                           "driving",
                                           "to site",
                                           "123",
                                           "12b",
                                           "oak",
                                           "Main",
                                           "St",
                                           "Ave",
                                           "Kitchen",
                                           "Remodel",
                                           "Lot",
                                           "7",
                                           "Phase",
                                           "2b",
                                           "Apts",
                                           "Plaza",
                                           "Job",
                                           "#4512",
                                           "J-2041",
                                           "#7",
                                           "24-118",
                                           "wo 88",
                                           "\u0663\u0664",
                                           "'s",
                                           "\u2019s",
                                           "s'",
                                           "O'",
                                           "-",
                                           ".",
                                           ",",
                                           "/",
                                           "_",
                                           "\t",
                                           "\u00c9",
                                           "\u00a0",
                                           "Bldg3",
                                           "Joneses",
                                           "needs 2 guys",
                                           "Abcdefghij"};
  // A single space appears twice, so it is drawn 2 times in 7. The empty gap glues pieces into one
  // word, such as "Maria7" or "J.Smith".
  const std::vector<std::string> gaps = {"", " ", " ", "  ", "\t", "-", ", "};
  // The fixed seed makes the 40,000 texts the same on every run, so a failing text can be
  // reproduced.
  std::mt19937 random(36);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<std::size_t> gap(0, gaps.size() - 1);
  // Zero pieces gives the empty text, so that case is drawn too.
  std::uniform_int_distribution<int> length(0, 6);
  std::set<float> people_seen, sites_seen;
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    // Each piece is followed by its gap, so texts may end in a space, tab, dash or comma.
    for (int n = length(random); n > 0; --n) text += pieces[piece(random)] + gaps[gap(random)];
    const TextScores both = text_scores(text);
    // ASSERT stops the loop at the first mismatch, so one divergence does not print thousands of
    // failures.
    ASSERT_EQ(both.person, person_score(text)) << '"' << text << '"';
    ASSERT_EQ(both.site, site_score(text)) << '"' << text << '"';
    // Given the fold, the same two scores.
    const TextScores given_fold = text_scores_of_folded(text, fold_text(text));
    ASSERT_EQ(given_fold.person, both.person) << '"' << text << '"';
    ASSERT_EQ(given_fold.site, both.site) << '"' << text << '"';
    people_seen.insert(both.person);
    sites_seen.insert(both.site);
  }
  // The texts reach most of the steps of each score.
  EXPECT_GE(people_seen.size(), 10u);
  EXPECT_GE(sites_seen.size(), 10u);
}

// Role labels and "NEW GUY" are placeholders, while "Acme Inc" and "Smith Plumbing" are
// subcontractors. The plural "Helpers" and the empty text both stay Employee, the default.
TEST(PersonKind, Cases) {
  struct Case {
    const char* name;
    PersonKind kind;
  };
  for (const Case& c : std::vector<Case>{
           {"Helper 2", PersonKind::Placeholder},
           {"Lead Carpenter", PersonKind::Placeholder},
           {"NEW  GUY", PersonKind::Placeholder},
           {"Acme Inc", PersonKind::Subcontractor},
           {"Smith Plumbing", PersonKind::Subcontractor},
           {"Maria Lopez", PersonKind::Employee},
           {"Helpers", PersonKind::Employee},
           {"", PersonKind::Employee},
       }) {
    EXPECT_EQ(person_kind(c.name), c.kind) << c.name;
    // From the folded form and its words, as a caller that has them asks.
    const std::string folded = fold_text(c.name);
    // The folded entry point, given folded_words of the fold, must agree with person_kind on the
    // raw name.
    EXPECT_EQ(person_kind_of_folded(folded, folded_words(folded)), c.kind) << c.name;
  }
  // The names are the lower-case words shown for each kind.
  EXPECT_EQ(person_kind_name(PersonKind::Employee), "employee");
  EXPECT_EQ(person_kind_name(PersonKind::Placeholder), "placeholder");
  EXPECT_EQ(person_kind_name(PersonKind::Subcontractor), "subcontractor");
}

// By these cases, "12-34x" fails where "12-34" matches, and "j5" and "ajob 45" are not job
// numbers. A street address needs a space after its number: "123456b elm" passes, seven digits
// fail, and so do "123 4th st" and "123main".
TEST(Patterns, JobNumberAndStreetAddress) {
  struct Case {
    const char* text;
    bool job_number;
    bool street_address;
  };
  for (const Case& c : std::vector<Case>{
           {"job #4512", true, false},
           {"j-2041", true, false},
           {"no. 55", true, false},
           {"smith po 1234", true, false},
           {"#7", true, false},
           {"12-34", true, false},
           {"12-34x", false, false},
           {"j5", false, false},
           {"ajob 45", false, false},
           {"123 main st", false, true},
           {"123456b elm", false, true},
           {"1234567 elm", false, false},
           {"123 4th st", false, false},
           {"123main", false, false},
       }) {
    EXPECT_EQ(kJobNumberPattern.is_match(c.text), c.job_number) << c.text;
    EXPECT_EQ(kStreetAddressPattern.is_match(c.text), c.street_address) << c.text;
  }
}

// Splits each line at every comma with no quote handling, so a fixture cell must not contain a
// comma. Binary mode leaves the bytes as stored, and a trailing \r from CRLF line ends is removed
// by hand.
std::vector<std::vector<std::string>> read_simple_csv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    // getline on "a,b," yields only "a" and "b", so the empty last cell is added back. Middle
    // empty cells such as in "a,,b" already come through, and an empty line gives a row with no
    // cells.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

// The example week as a real spreadsheet program saved it: the first column
// reads as people, the day cells read as jobs.
TEST(Scores, ExampleWeekTellsPeopleFromJobs) {
  // Nine rows: one header and eight people, each row a name plus five day cells.
  const auto rows = read_simple_csv(testing::fixture_path("example-week.utf8.csv"));
  ASSERT_EQ(rows.size(), 9u);
  // Starts at 1 to skip the header row.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 6u) << r;
    const std::string& name = rows[r][0];
    // "Helper 1" is the fixture's placeholder row and scores 0.8, as "Helper 2" does in the table.
    if (name == "Helper 1") {
      EXPECT_EQ(person_kind(name), PersonKind::Placeholder);
      EXPECT_EQ(person_score(name), 0.8f);
    } else {
      // Every other name must read as a person by a margin: person at least 0.85 and site at most
      // 0.45.
      EXPECT_EQ(person_kind(name), PersonKind::Employee) << name;
      EXPECT_GE(person_score(name), 0.85f) << name;
      EXPECT_LE(site_score(name), 0.45f) << name;
    }
    for (std::size_t c = 1; c < rows[r].size(); ++c) {
      const std::string& cell = rows[r][c];
      // Empty day cells are skipped. A PTO cell must score 0.0 as both a person and a site.
      if (cell.empty()) continue;
      if (cell == "PTO") {
        EXPECT_EQ(person_score(cell), 0.0f);
        EXPECT_EQ(site_score(cell), 0.0f);
        continue;
      }
      // Every other day cell must read as a job: site at least 0.85 and person at most 0.1.
      EXPECT_GE(site_score(cell), 0.85f) << cell;
      EXPECT_LE(person_score(cell), 0.1f) << cell;
    }
  }
}

}  // namespace
}  // namespace kestrova
