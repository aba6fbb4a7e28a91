/*
 * Tests for choosing a reading: layout_score and person_confidence give each sheet reading a
 * score, rank_layouts keeps the best reading of one sheet and may add a PickLayout question, and
 * rank_sheets picks a sheet from the workbook and may add a PickSheet question. The helpers build
 * readings with known scores, so each ranking case can be worked out by hand from the score
 * formula. Questions are answered through Answers items, which both rankers read, and the latest
 * answer to a question wins.
 */
#include "core/layout/layout_choice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/layout/grid.h"
#include "core/text/classify.h"
#include "test_values.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::string>;
using testing::ymd;

// Every open slot falls on this day; people() spaces its assignments one day apart from it.
const Date kDay = ymd(2026, 10, 12);

std::string sentence(LayoutKind kind) {
  return std::string(layout_sentence(kind));
}

// A reading of n open slots: no person, so the score is n / (n + 2) times
// read / (read + unread).
SheetReading slots(LayoutKind layout, std::size_t n, std::uint64_t read, std::uint64_t unread) {
  // Each slot has its own job name, is unstaffed and has no person, so person_confidence is 0. No
  // dates are added, so the reading's date set stays empty.
  SheetReading r;
  r.layout = layout;
  for (std::size_t i = 0; i < n; ++i) {
    Assignment a;
    a.job = "Job " + std::to_string(i);
    a.unstaffed = true;
    a.date = kDay;
    r.assignments.push_back(a);
  }
  r.read = read;
  r.unread = unread;
  return r;
}

// A reading with one work assignment per person text, every cell read.
SheetReading people(LayoutKind layout, const Texts& persons) {
  SheetReading r;
  r.layout = layout;
  for (std::size_t i = 0; i < persons.size(); ++i) {
    Assignment a;
    a.person = persons[i];
    a.job = "Oak St";
    // add_days returns an optional here and is dereferenced unchecked. The offsets are small, so
    // each person gets a distinct date and dates ends up with one entry per row.
    a.date = *kDay.add_days(static_cast<std::int64_t>(i));
    r.assignments.push_back(a);
    r.dates.insert(a.date);
  }
  // Unread stays 0, so the read ratio is 1 and only the count and confidence terms shape the
  // score.
  r.read = persons.size();
  return r;
}

// Four distinct names. Both kSmall and kLarge repeat them, so every crew reading below has the
// same confidence.
const Texts kCrew = {"Ann Lee", "Dan Lee", "Rosa Vidal", "Omar Quinn"};

// One answer to the given question. The question has to match the one the ranker asks for the pick
// to count.
Answers pick(const Question& question, std::string text) {
  Answers answers;
  answers.items.push_back({question, AnswerPick{std::move(text)}});
  return answers;
}

// The scores the ranking cases rely on: these exact float values.
TEST(LayoutScore, CountsReadRatioAndConfidence) {
  // A default reading has no assignments and scores exactly 0, not NaN, although read + unread is
  // 0.
  EXPECT_EQ(layout_score(SheetReading{}), 0.0f);
  EXPECT_EQ(layout_score(slots(LayoutKind::JobByDay, 2, 5, 0)), 0.5f);
  EXPECT_EQ(layout_score(slots(LayoutKind::JobByDay, 3, 1, 0)), 0.6f);
  // 48 / 50 * 31 / 48 gives 0.96 * 0.6458 = 0.62. 0.62 has no exact float form, so these cases use
  // FLOAT_EQ, while 0.5 and 0.6 are checked exactly.
  EXPECT_FLOAT_EQ(layout_score(slots(LayoutKind::JobByDay, 48, 31, 17)), 0.62f);
  EXPECT_FLOAT_EQ(layout_score(slots(LayoutKind::JobByDay, 48, 26, 22)), 0.52f);
  // Nothing met, nothing read: the ratio is 0.
  EXPECT_EQ(layout_score(slots(LayoutKind::JobByDay, 4, 0, 0)), 0.0f);

  // With people the count term is weighted by 0.5 + half the confidence.
  const SheetReading crew = people(LayoutKind::PersonByDay, {"Ann Lee", "Oak St"});
  const float confidence = person_confidence(crew);
  // Two people give a count term of 2 / (2 + 2) = 0.5. The exact equality pins the order of the
  // float operations as well as the formula.
  EXPECT_EQ(layout_score(crew), (0.5f * confidence + 0.5f) * (2.0f / 4.0f));
}

TEST(PersonConfidence, MeanOverDistinctPeopleInByteOrder) {
  EXPECT_EQ(person_confidence(slots(LayoutKind::JobByDay, 3, 3, 0)), 0.0f);
  // "Oak St" appears twice but counts once. The mean sums "Ann Lee" before "Oak St", which is byte
  // order, and exact equality depends on that order.
  const SheetReading r = people(LayoutKind::PersonByDay, {"Oak St", "Ann Lee", "Oak St"});
  EXPECT_EQ(person_confidence(r), (person_score("Ann Lee") + person_score("Oak St")) / 2.0f);
  // Four person-like names score at least 0.6. PlausibleSheet relies on this bound.
  EXPECT_GE(person_confidence(people(LayoutKind::PersonByDay, kCrew)), 0.6f);
}

// The distinct names are gathered in a table that grows as they come; many
// names, each on several rows, and a reading without a person on some rows,
// give the mean over the ordered set of names, to the last bit.
TEST(PersonConfidence, ManyNamesGiveTheMeanOverTheOrderedSet) {
  const std::vector<std::string> firsts = {"Ann", "Tom", "Rosa", "Omar", "Lee", "Kim", "Pat"};
  const std::vector<std::string> lasts = {"Vidal", "Quinn", "Oak St", "Lee", "Ng", "Diaz"};
  std::vector<std::string> names;
  // The first name repeats every 7 rows, the last name every 42 rows and the number every 700
  // rows. The names therefore repeat every 2100 rows, so 3000 rows hold 2100 distinct names and
  // 900 repeats.
  for (int n = 0; n < 3000; ++n) {
    names.push_back(firsts[n % firsts.size()] + " " + lasts[(n / 7) % lasts.size()] + " " +
                    std::to_string(n % 700));
  }
  SheetReading r = people(LayoutKind::LongList, names);
  // An assignment with no person must not add an empty name to the set, or the divisor would grow
  // by one.
  r.assignments.push_back(Assignment{});  // an open slot: no person
  std::set<std::string> ordered(names.begin(), names.end());
  float sum = 0.0f;
  for (const std::string& name : ordered) sum += person_score(name);
  // Enough names to grow the table several times, and repeats among them.
  EXPECT_GT(ordered.size(), 500u);
  EXPECT_LT(ordered.size(), names.size());
  // The expected value sums in std::set order with float addition, so any other summation order
  // could differ in the last bit.
  EXPECT_EQ(person_confidence(r), sum / static_cast<float>(ordered.size()));
}

TEST(RankLayouts, NothingToRank) {
  EXPECT_EQ(rank_layouts({}, Answers{}, std::nullopt), std::nullopt);
  // Both readings score 0 and have no jobs, so neither is kept. The second has a read ratio but no
  // slots, so its count term is 0.
  EXPECT_EQ(
      rank_layouts({SheetReading{}, slots(LayoutKind::LongList, 0, 4, 1)}, Answers{}, std::nullopt),
      std::nullopt);

  // A job grid whose cells are all empty keeps its jobs and scores 0; it is
  // kept when it is the only reading left.
  SheetReading empty_grid;
  empty_grid.layout = LayoutKind::JobByDay;
  empty_grid.jobs = {"Oak St"};
  // The empty default reading is still dropped. The grid survives only because it carries a job.
  const auto kept = rank_layouts({SheetReading{}, empty_grid}, Answers{}, std::nullopt);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->jobs, Texts{"Oak St"});
  EXPECT_EQ(kept->layout_options, Texts{sentence(LayoutKind::JobByDay)});
}

// Equal scores keep reader order: calendar, grid as read, grid transposed, list.
TEST(RankLayouts, TiesFavourTheEarlierReader) {
  // All four score 3 / 5 = 0.6. Input order is the reader order, so the calendar wins on the tie.
  const auto kept =
      rank_layouts({slots(LayoutKind::CalendarMonth, 3, 1, 0), slots(LayoutKind::JobByDay, 3, 1, 0),
                    slots(LayoutKind::DayByJob, 3, 1, 0), slots(LayoutKind::LongList, 3, 1, 0)},
                   Answers{}, std::nullopt);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->layout, LayoutKind::CalendarMonth);
  // Options list one sentence per distinct layout, in score order and then input order.
  EXPECT_EQ(kept->layout_options,
            (Texts{sentence(LayoutKind::CalendarMonth), sentence(LayoutKind::JobByDay),
                   sentence(LayoutKind::DayByJob), sentence(LayoutKind::LongList)}));
  // Equal scores of different families are close enough to ask.
  EXPECT_EQ(kept->questions,
            (std::vector<Question>{
                PickLayout{{sentence(LayoutKind::CalendarMonth), sentence(LayoutKind::JobByDay)},
                           sentence(LayoutKind::CalendarMonth)}}));

  // The higher score wins whatever the reader order; a later equal score of
  // the same layout adds no second option.
  const auto second =
      rank_layouts({slots(LayoutKind::JobByDay, 3, 1, 1), slots(LayoutKind::JobByDay, 3, 1, 0),
                    slots(LayoutKind::LongList, 48, 32, 16)},
                   Answers{}, std::nullopt);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->layout, LayoutKind::LongList);
  EXPECT_EQ(second->layout_options,
            (Texts{sentence(LayoutKind::LongList), sentence(LayoutKind::JobByDay)}));
  EXPECT_TRUE(second->questions.empty());
}

TEST(RankLayouts, AsksOnlyBetweenCloseReadingsOfDifferentFamilies) {
  // The PersonByDay and DayByPerson grids form one family, and so do the JobByDay and DayByJob
  // grids. A 0.02 gap asks only across families. A second reading of exactly 0.5 (2 / 4 * 1) asks
  // nothing, and neither does a 0.04 gap.
  const struct {
    const char* what;
    SheetReading top;
    SheetReading second;
    bool asks;
  } cases[] = {
      {"0.62 vs 0.60, both people grids", slots(LayoutKind::PersonByDay, 48, 31, 17),
       slots(LayoutKind::DayByPerson, 3, 1, 0), false},
      {"0.62 vs 0.60, both job grids", slots(LayoutKind::JobByDay, 48, 31, 17),
       slots(LayoutKind::DayByJob, 3, 1, 0), false},
      {"0.62 vs 0.60, people grid and list", slots(LayoutKind::PersonByDay, 48, 31, 17),
       slots(LayoutKind::LongList, 3, 1, 0), true},
      {"0.62 vs 0.60, people grid and job grid", slots(LayoutKind::PersonByDay, 48, 31, 17),
       slots(LayoutKind::JobByDay, 3, 1, 0), true},
      {"0.52 vs exactly 0.5", slots(LayoutKind::LongList, 48, 26, 22),
       slots(LayoutKind::PersonByDay, 2, 1, 0), false},
      {"0.64 vs 0.60: a gap of 0.04", slots(LayoutKind::PersonByDay, 48, 32, 16),
       slots(LayoutKind::LongList, 3, 1, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string top = sentence(c.top.layout);
    const std::string second = sentence(c.second.layout);
    // The lower-scoring reading comes first: the order of the readers does not matter.
    const auto kept = rank_layouts({c.second, c.top}, Answers{}, std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->layout, c.top.layout);
    EXPECT_EQ(kept->layout_options, (Texts{top, second}));
    std::vector<Question> expected;
    // The question's default is always the top layout.
    if (c.asks) expected.push_back(PickLayout{{top, second}, top});
    EXPECT_EQ(kept->questions, expected);
  }
}

TEST(RankLayouts, TheQuestionIsListedOnce) {
  SheetReading top = slots(LayoutKind::PersonByDay, 48, 31, 17);
  const std::string a = sentence(LayoutKind::PersonByDay);
  const std::string b = sentence(LayoutKind::LongList);
  // The reader already asked the same PickLayout. The result must keep the reader's questions in
  // their order and not add the question a second time.
  top.questions = {FillDown{"Name", 0}, PickLayout{{a, b}, a}};
  const auto kept =
      rank_layouts({top, slots(LayoutKind::LongList, 3, 1, 0)}, Answers{}, std::nullopt);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->questions, top.questions);
}

TEST(RankLayouts, APickIsHonouredAndSuppressesTheQuestion) {
  // Scores are 0.62, 0.6 and 1 / 3. Only the first two are close enough to be asked about.
  const std::vector<SheetReading> candidates = {slots(LayoutKind::PersonByDay, 48, 31, 17),
                                                slots(LayoutKind::LongList, 3, 1, 0),
                                                slots(LayoutKind::DayByPerson, 1, 1, 0)};
  const Texts all = {sentence(LayoutKind::PersonByDay), sentence(LayoutKind::LongList),
                     sentence(LayoutKind::DayByPerson)};
  const Question asked = PickLayout{{all[0], all[1]}, all[0]};

  // A matching pick overrides the score. It removes the question but keeps every option in score
  // order.
  const auto picked = rank_layouts(candidates, pick(asked, all[1]), std::nullopt);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->layout, LayoutKind::LongList);
  EXPECT_TRUE(picked->questions.empty());
  EXPECT_EQ(picked->layout_options, all);

  // A pick no reading has any more, or a yes, keeps the best and asks again.
  Answers yes;
  yes.items.push_back({asked, AnswerYes{}});
  // "a month calendar" matches no candidate's sentence here, and AnswerYes carries no pick, so
  // both fall back to the top score.
  for (const Answers& answers : {pick(asked, "a month calendar"), yes}) {
    const auto kept = rank_layouts(candidates, answers, std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->layout, LayoutKind::PersonByDay);
    EXPECT_EQ(kept->questions, std::vector<Question>{asked});
  }

  // The latest answer counts.
  Answers changed = pick(asked, all[1]);
  changed.items.push_back({asked, AnswerPick{all[2]}});
  const auto latest = rank_layouts(candidates, changed, std::nullopt);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->layout, LayoutKind::DayByPerson);
}

TEST(RankLayouts, CrewReadingsAreCrewBasedAfterTheQuestion) {
  SheetReading crews = slots(LayoutKind::PersonByDay, 48, 31, 17);
  crews.crew_used = true;
  // crew_used turns the kept layout into CrewBased. The options and the question still use the
  // readers' own layout sentences.
  const auto kept =
      rank_layouts({crews, slots(LayoutKind::LongList, 3, 1, 0)}, Answers{}, std::nullopt);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->layout, LayoutKind::CrewBased);
  const Texts own = {sentence(LayoutKind::PersonByDay), sentence(LayoutKind::LongList)};
  EXPECT_EQ(kept->layout_options, own);
  EXPECT_EQ(kept->questions, (std::vector<Question>{PickLayout{own, own[0]}}));
}

TEST(RankLayouts, TheRosterGoesToTheKeptReadingWithANote) {
  const struct {
    Texts roster;
    const char* note;
  } cases[] = {
      {{"Ann", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal", "Ida", "Jo", "Kai", "Lu"},
       "Using the roster block (12 names) as the full crew list."},
      {{"Ann"}, "Using the roster block (1 names) as the full crew list."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    SheetReading list = slots(LayoutKind::LongList, 48, 31, 17);
    list.notes = {"reader note"};
    const auto kept =
        rank_layouts({slots(LayoutKind::JobByDay, 3, 1, 0), list}, Answers{}, c.roster);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->layout, LayoutKind::LongList);
    EXPECT_EQ(kept->notes, (Texts{"reader note", c.note}));
    EXPECT_EQ(kept->roster, c.roster);
  }
  // With no roster, nothing is added and the roster field stays unset.
  const auto without =
      rank_layouts({slots(LayoutKind::LongList, 3, 1, 0)}, Answers{}, std::nullopt);
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->notes.empty());
  EXPECT_EQ(without->roster, std::nullopt);
}

// ---------------------------------------------------------------------------
// Sheets

Workbook workbook_of(const Texts& names) {
  // Sheets carry only a name. The single workbook note lets the tests see where workbook notes
  // land in the output.
  Workbook w;
  for (const std::string& name : names) w.sheets.push_back(Sheet{.name = name});
  w.notes = {"workbook note"};
  return w;
}

TEST(SheetNames, ScheduleWordsAsWholeWords) {
  const struct {
    const char* name;
    bool says;
  } cases[] = {
      {"Crew", true},       {"Week 2", true},      {"WEEK 3", true},
      {"week2", false},     {"crew_week", true},   {"Horario de obra", true},
      {"Calendário", true}, {"Semana-12", true},   {"Dispatch board", true},
      {"Schedules", false}, {"Crew's plan", true}, {"Sheet1", false},
      {"", false},          {"Crewman", false},    {"  crew  ", true},
  };
  // Names are folded and split into words, and a word counts only when it matches whole. "week2"
  // and "Crewman" fail, while underscores, hyphens, apostrophes and spaces act as separators.
  for (const auto& c : cases) EXPECT_EQ(sheet_name_says_schedule(c.name), c.says) << c.name;
}

TEST(InventorySheets, TwoDifferentInventoryWordsInOneTopRow) {
  const struct {
    const char* what;
    std::vector<Texts> rows;
    bool inventory;
  } cases[] = {
      {"price list header", {{"Item", "Qty", "Unit Price:"}, {"Nails", "3", "4.50"}}, true},
      {"words folded and trimmed", {{"  PART NO. ", "Cantidad:"}}, true},
      {"order numbers", {{"Order No#", "Vendor"}}, true},
      {"one word twice", {{"Item", "Notes", "Item"}}, false},
      {"words on different rows", {{"Item", "Notes"}, {"Qty", "Notes"}}, false},
      {"part of a cell", {{"Item cost", "Qty left"}}, false},
      {"below the sixth row", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"Item", "Qty"}}, false},
      {"a schedule", {{"Name", "Mon 10/12", "Tue 10/13"}, {"Ann Lee", "Oak St", "Oak St"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An inventory needs two different words from its list, each filling a whole cell after case
    // folding and trimming of spaces and trailing punctuation. Both must be in the same row within
    // the top six rows.
    EXPECT_EQ(is_inventory_sheet(build_grid(testing::sheet_of(c.rows), 0)), c.inventory);
  }
}

TEST(PlausibleSheet, ScoreCountAndPeople) {
  // The fields are sheet index, reading and inventory flag. Four people give (0.5c + 0.5) * 4 / 6,
  // which is at least 0.8 * 0.667 = 0.53 since c is at least 0.6. The inventory flag alone rejects
  // the same reading.
  EXPECT_TRUE(plausible_sheet({0, people(LayoutKind::PersonByDay, kCrew), false}));
  EXPECT_FALSE(plausible_sheet({0, people(LayoutKind::PersonByDay, kCrew), true}));
  // Two people cap the count term at 2 / 4, so the score can be at most 0.5.
  EXPECT_FALSE(
      plausible_sheet({0, people(LayoutKind::PersonByDay, {"Ann Lee", "Dan Lee"}), false}));
  // No person at all: confidence 0.
  EXPECT_FALSE(plausible_sheet({0, slots(LayoutKind::JobByDay, 48, 48, 0), false}));
  // People that look like places.
  EXPECT_FALSE(plausible_sheet(
      {0, people(LayoutKind::PersonByDay, {"Oak St", "Elm Ave", "Main St Lot 4"}), false}));
  // Half the cells unread: the score falls under 0.5.
  SheetReading half = people(LayoutKind::PersonByDay, kCrew);
  // Read 4 and unread 4 halve the ratio, so the score drops to at most about 0.33.
  half.unread = half.read;
  EXPECT_FALSE(plausible_sheet({0, half, false}));
}

TEST(RankSheets, NoCandidateGivesTheEmptyReadingWithTheWorkbookNotes) {
  Reading expected;
  expected.notes = {"workbook note"};
  // With no candidate, the result is a default Reading plus the workbook notes, and no sheet is
  // named.
  EXPECT_EQ(rank_sheets(workbook_of({"Sheet1"}), {}, Answers{}), expected);
}

TEST(RankSheets, AssemblesTheReadingOfTheChosenSheet) {
  SheetReading r = people(LayoutKind::PersonByDay, {"Ann Lee", "Dan Lee", "Ann Lee"});
  r.dates.insert(*kDay.add_days(-3));
  r.jobs = {"Oak St"};
  r.job_status_days = {{"Elm St", kDay}};
  r.questions = {FillDown{"Name", 2}};
  r.notes = {"reader note"};
  r.columns = {{"Name", "Person", 0}};
  r.layout_options = {sentence(LayoutKind::PersonByDay)};
  r.roster = Texts{"Ann Lee"};
  r.arrangement = BlockArrangement::Stacked;
  r.crew_used = true;

  // The candidate's index, 1, selects the sheet name "Plan". The reading's own layout is kept
  // although crew_used is set, so rank_sheets does not switch to CrewBased.
  const Reading out = rank_sheets(workbook_of({"Notes", "Plan"}), {{1, r, false}}, Answers{});
  EXPECT_EQ(out.sheet, "Plan");
  EXPECT_EQ(out.columns, r.columns);
  EXPECT_EQ(out.assignments, r.assignments);
  // The date set becomes a sorted vector: the inserted day three days earlier, then the three
  // consecutive people days.
  EXPECT_EQ(out.dates,
            (std::vector<Date>{*kDay.add_days(-3), kDay, *kDay.add_days(1), *kDay.add_days(2)}));
  EXPECT_EQ(out.jobs, r.jobs);
  EXPECT_EQ(out.job_status_days, r.job_status_days);
  EXPECT_EQ(out.questions, r.questions);
  // Workbook notes come before reader notes.
  EXPECT_EQ(out.notes, (Texts{"workbook note", "reader note"}));
  EXPECT_EQ(out.layout_options, r.layout_options);
  EXPECT_EQ(out.roster, r.roster);
  EXPECT_EQ(out.arrangement, BlockArrangement::Stacked);
  EXPECT_EQ(out.layout, LayoutKind::PersonByDay);
}

// Sheets: 0 "Notes" (no reading), 1 "Sheet1", 2 "Week 1", 3 "Crew plan",
// 4 "Week 2", 5 "Prices". Scores: the more people, the higher.
const Texts kSheets = {"Notes", "Sheet1", "Week 1", "Crew plan", "Week 2", "Prices"};
// Cycling kCrew keeps four distinct people at any size, so only the count term changes. kSmall
// scores (0.5c + 0.5) * 6 / 8 and kLarge scores (0.5c + 0.5) * 8 / 10.
SheetReading crew_of(std::size_t n) {
  Texts persons;
  for (std::size_t i = 0; i < n; ++i) persons.push_back(kCrew[i % kCrew.size()]);
  return people(LayoutKind::PersonByDay, persons);
}
const SheetReading kSmall = crew_of(6);
const SheetReading kLarge = crew_of(8);

TEST(RankSheets, ChoosingAndAsking) {
  const Texts all = kSheets;
  const struct {
    const char* what;
    std::vector<SheetCandidate> candidates;
    Answers answers;
    const char* chosen;
    bool asks;
  } cases[] = {
      {"one sheet", {{1, kLarge, false}}, {}, "Sheet1", false},
      {"one plausible sheet among implausible ones",
       {{1, kLarge, false}, {4, people(LayoutKind::PersonByDay, {"Ann Lee"}), false}},
       {},
       "Sheet1",
       false},
      {"the one named sheet wins although the other scores higher",
       {{1, kLarge, false}, {3, kSmall, false}},
       {},
       "Crew plan",
       false},
      {"two week sheets ask, the higher score chosen",
       {{2, kSmall, false}, {4, kLarge, false}},
       {},
       "Week 2",
       true},
      {"two unnamed plausible sheets ask",
       {{1, kSmall, false}, {5, kLarge, false}},
       {},
       "Prices",
       true},
      {"equal scores: the earlier sheet",
       {{4, kLarge, false}, {2, kLarge, false}},
       {},
       "Week 1",
       true},
      {"an inventory list comes last whatever its score",
       {{5, kLarge, true}, {1, slots(LayoutKind::JobByDay, 3, 1, 0), false}},
       {},
       "Sheet1",
       false},
      {"a pick is honoured and the question stays",
       {{2, kSmall, false}, {4, kLarge, false}},
       pick(PickSheet{all, "Week 2"}, "Week 1"),
       "Week 1",
       true},
      {"a pick compared folded",
       {{2, kSmall, false}, {4, kLarge, false}},
       pick(PickSheet{all, "Week 2"}, "  WEEK   1 "),
       "Week 1",
       true},
      {"a pick of a sheet without a reading falls back to the best",
       {{2, kSmall, false}, {4, kLarge, false}},
       pick(PickSheet{all, "Week 2"}, "Notes"),
       "Week 2",
       true},
      {"a pick of an inventory sheet that gave a reading",
       {{5, kLarge, true}, {1, kSmall, false}},
       pick(PickSheet{all, "Sheet1"}, "prices"),
       "Prices",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading out = rank_sheets(workbook_of(kSheets), c.candidates, c.answers);
    EXPECT_EQ(out.sheet, c.chosen);
    std::vector<Question> expected;
    // The options are every workbook sheet name in order, including sheets without a reading. The
    // default is the sheet actually chosen, even when that came from a pick.
    if (c.asks) expected.push_back(PickSheet{all, c.chosen});
    EXPECT_EQ(out.questions, expected);
  }
}

// The sheet question leads the reader's questions.
TEST(RankSheets, TheSheetQuestionComesFirst) {
  SheetReading r = kLarge;
  r.questions = {FillDown{"Name", 0}};
  // Week 1 and Week 2 are both schedule-named, so the PickSheet question is raised and goes before
  // the reader's FillDown.
  const Reading out =
      rank_sheets(workbook_of(kSheets), {{2, kSmall, false}, {4, r, false}}, Answers{});
  EXPECT_EQ(out.questions,
            (std::vector<Question>{PickSheet{kSheets, "Week 2"}, FillDown{"Name", 0}}));
}

}  // namespace
}  // namespace kestrova
