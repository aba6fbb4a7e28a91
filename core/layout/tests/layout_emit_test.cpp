/*
 * Checks the emit step that turns one read cell into assignments on a SheetReading: merging notes,
 * looking up crews, mapping grid cells back to sheet coordinates, push_work, push_absence and
 * push_cell, the span of dates, and filling blank labels down a column. Each test builds a fresh
 * SheetReading, calls one emit function, then compares the assignments rendered as text by shown()
 * with the read, unread, crew_used and questions fields. The tests share one date, one cell
 * reference and one two-person crew map, so every emitted assignment can be checked against the
 * same date and cell.
 */
#include "core/layout/layout_emit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/layout/grid.h"
#include "layout_values.h"
#include "test_values.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::string>;

using testing::ymd;

// Every assignment these tests emit must carry this date and kCell unchanged, and shown() checks
// both for each one.
const Date kDate = ymd(2026, 10, 12);
const CellRef kCell{3, 4, 1};

using testing::hhmm;
using testing::part_name;

using testing::show_assignment;

// Renders each assignment with show_assignment and checks that its date and cell passed through
// untouched. The rendered text is streamed on failure, so a bad date or cell names the assignment
// it belongs to.
Texts shown(const SheetReading& reading) {
  Texts out;
  for (const Assignment& a : reading.assignments) {
    out.push_back(show_assignment(a));
    EXPECT_EQ(a.date, kDate) << out.back();
    EXPECT_EQ(a.cell, kCell) << out.back();
  }
  return out;
}

// Each call builds a new map holding one crew, "Crew A", of Ann and Bo, so a cell that names the
// crew expands into two assignments.
CrewMap crews_a() {
  CrewMap crews;
  register_crew("Crew A", Texts{"Ann", "Bo"}, crews);
  return crews;
}

TEST(MergeNotes, JoinsTwoDifferentNotes) {
  using Note = std::optional<std::string>;
  // Equal notes collapse into one. Different notes are joined with "; " in argument order, and a
  // missing side yields the other side.
  EXPECT_EQ(merge_notes(Note("late"), Note("late")), Note("late"));
  EXPECT_EQ(merge_notes(Note("late"), Note("bring ladder")), Note("late; bring ladder"));
  EXPECT_EQ(merge_notes(std::nullopt, Note("bring ladder")), Note("bring ladder"));
  EXPECT_EQ(merge_notes(Note("late"), std::nullopt), Note("late"));
  EXPECT_EQ(merge_notes(std::nullopt, std::nullopt), std::nullopt);
}

TEST(FindCrew, LooksUpTheFoldedText) {
  const CrewMap crews = crews_a();
  // The lookup folds case, trims the ends and collapses runs of spaces, so "  CREW   a " finds
  // "Crew A". An unknown crew gives nullptr.
  ASSERT_NE(find_crew(crews, "  CREW   a "), nullptr);
  EXPECT_EQ(*find_crew(crews, "Crew A"), (Texts{"Ann", "Bo"}));
  EXPECT_EQ(find_crew(crews, "Crew B"), nullptr);
}

// Sheet coordinates, whichever way the reader turned the grid.
TEST(CellRefs, SheetCoordinatesAlsoWhenTransposed) {
  Sheet sheet;
  const Cell blank = Cell::empty();
  // Rows 0 and 2 and columns 0 and 2 to 4 hold nothing. So grid row 1 maps back to sheet row 3,
  // grid column 1 to sheet column 5, and the 2 given to build_grid is the sheet index in each
  // CellRef.
  sheet.rows = {{},
                {blank, Cell::from_text("Name"), blank, blank, blank, Cell::from_text("Mon")},
                {},
                {blank, Cell::from_text("Ann"), blank, blank, blank, Cell::from_text("Oak")}};
  const Grid grid = build_grid(sheet, 2);
  const Grid turned = transpose(grid);
  // "Oak" sits at grid (1,1) as read and at (1,1) after the swap, and both resolve to sheet row 3,
  // column 5, sheet 2. The "Mon" and "Ann" pairs show that transposing swaps the grid indices
  // while the sheet reference stays the same.
  EXPECT_EQ(cell_ref(grid, 1, 1), (CellRef{3, 5, 2}));  // "Oak"
  EXPECT_EQ(cell_ref(turned, 1, 1), (CellRef{3, 5, 2}));
  EXPECT_EQ(cell_ref(grid, 0, 1), (CellRef{1, 5, 2}));  // "Mon"
  EXPECT_EQ(cell_ref(turned, 1, 0), (CellRef{1, 5, 2}));
  EXPECT_EQ(cell_ref(grid, 1, 0), (CellRef{3, 1, 2}));  // "Ann"
  EXPECT_EQ(cell_ref(turned, 0, 1), (CellRef{3, 1, 2}));
}

TEST(PushWork, RefusesDatesNumbersAndClockTimesAndExpandsCrews) {
  // Fields: unread is how many unread cells one push_work call adds, and crew_used tells whether
  // the crew list expanded the person.
  struct Case {
    const char* person;
    const char* job;
    Texts assignments;
    std::uint64_t unread;
    bool crew_used;
  };
  // A person's text that is a weekday name, a date or a plain number refuses the pair, and so does
  // a job that is a number or a clock time alone. A refusal emits nothing and adds exactly one to
  // unread. Accepted texts come out with their spaces folded, as "Rosa  Vidal " becomes "Rosa
  // Vidal".
  for (const Case& c : std::vector<Case>{
           {"Rosa  Vidal ", " Oak   St", {"Rosa Vidal @ Oak St"}, 0, false},
           {"Tuesday", "Oak St", {}, 1, false},
           {"Tue", "Oak St", {}, 1, false},
           {"3/4", "Oak St", {}, 1, false},
           {" 12 ", "Oak St", {}, 1, false},
           {"Rosa Vidal", "1234", {}, 1, false},
           {"Rosa Vidal", "2.5", {}, 1, false},
           {"Rosa Vidal", "#1234", {"Rosa Vidal @ #1234"}, 0, false},
           {"Rosa Vidal", "12b", {"Rosa Vidal @ 12b"}, 0, false},
           // A clock time alone is when, not where; with a place it is a job.
           {"Rosa Vidal", "07:00", {}, 1, false},
           {"Rosa Vidal", " 3pm ", {}, 1, false},
           {"7:30 AM", "Oak St", {}, 1, false},
           {"Rosa Vidal", "Oak St 7:00", {"Rosa Vidal @ Oak St 7:00"}, 0, false},
           // A first name, not a number.
           {"Nan", "Oak St", {"Nan @ Oak St"}, 0, false},
           {"NaN", "Oak St", {"NaN @ Oak St"}, 0, false},
           // A weekday's name that is a first name too is the person; the
           // other weekday names (above, "Martes" here) stay days.
           {"Domingo", "Oak St", {"Domingo @ Oak St"}, 0, false},
           {"Martes", "Oak St", {}, 1, false},
           {"Rosa Vidal", "Inf", {"Rosa Vidal @ Inf"}, 0, false},
           {"crew  a", "Oak St", {"Ann @ Oak St", "Bo @ Oak St"}, 0, true},
           {"Crew A", " Oak \t St", {"Ann @ Oak St", "Bo @ Oak St"}, 0, true},
           // Nothing emitted: the schedule did not use its crew list.
           {"Crew A", "10/12", {}, 1, false},
       }) {
    SheetReading reading;
    // The entry's text is the person itself; the defaults are empty and kCell is the cell every
    // assignment must keep.
    push_work(reading, crews_a(), c.person, c.job, kDate, CellEntry{c.person, {}, {}, {}, {}, {}},
              {}, kCell);
    EXPECT_EQ(shown(reading), c.assignments) << c.person << " @ " << c.job;
    EXPECT_EQ(reading.unread, c.unread) << c.person << " @ " << c.job;
    // push_work never counts the cell as read, even when it emits; push_cell below is where read
    // goes up.
    EXPECT_EQ(reading.read, 0u) << "the caller counts the cell";
    EXPECT_EQ(reading.crew_used, c.crew_used) << c.person << " @ " << c.job;

    // The remembered tests give the same reading, the first time and again.
    RefusedNames refusals;
    for (int round = 0; round < 2; ++round) {
      SheetReading remembered;
      push_work(remembered, crews_a(), c.person, c.job, kDate,
                CellEntry{c.person, {}, {}, {}, {}, {}}, {}, kCell, &refusals);
      EXPECT_EQ(remembered, reading) << c.person << " @ " << c.job << " round " << round;
    }

    // So do the remembered facts handed over by a reader that kept them.
    SheetReading handed;
    // facts() returns what the cache learned about each text. The push_work overload that takes
    // these Facts must give the same reading as running the tests afresh.
    const RefusedNames::Facts person = refusals.facts(c.person);
    const RefusedNames::Facts job = refusals.facts(c.job);
    push_work(handed, crews_a(), c.person, person, job, kDate,
              CellEntry{c.person, {}, {}, {}, {}, {}}, {}, kCell);
    EXPECT_EQ(handed, reading) << c.person << " @ " << c.job << " handed over";
  }
}

TEST(PushWork, EntryValuesWinOverTheDefaults) {
  // The times are minutes after midnight: 480 is 08:00 and 960 is 16:00, as the expected texts
  // show.
  const CellDefaults defaults{"bring ladder", TimePair{480, 960}, PartOfDay::Morning};
  struct Case {
    const char* what;
    CellEntry entry;
    const char* expected;
  };
  // The entry's own time and part of day replace the defaults. The entry's note goes first and the
  // default note is merged after it, so "late" plus "bring ladder" gives "late; bring ladder".
  // When the two notes are equal they collapse into one.
  for (const Case& c : std::vector<Case>{
           {"own time, own note first",
            {"Ann", "late", TimePair{420, 930}, std::nullopt, std::nullopt, std::nullopt},
            "Ann @ Oak note=late; bring ladder 07:00-15:30 part=Morning"},
           {"the defaults",
            {"Ann", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            "Ann @ Oak note=bring ladder 08:00-16:00 part=Morning"},
           {"own part of day",
            {"Ann", "bring ladder", std::nullopt, PartOfDay::Afternoon, std::nullopt, std::nullopt},
            "Ann @ Oak note=bring ladder 08:00-16:00 part=Afternoon"},
       }) {
    SheetReading reading;
    // An empty crew map is passed, because "Ann" needs no expansion.
    push_work(reading, {}, c.entry.text, "Oak", kDate, c.entry, defaults, kCell);
    EXPECT_EQ(shown(reading), Texts{c.expected}) << c.what;
  }
}

TEST(PushAbsence, DayOffEntriesChangeNoCounter) {
  SheetReading reading;
  // push_absence writes only into the assignments vector it is handed, so the reading's counters
  // cannot change. A crew still expands into one day-off entry per member, each carrying the note.
  push_absence(reading.assignments, crews_a(), "Crew A", kDate, OffKind::Vacation, std::nullopt,
               std::string("back Friday"), kCell);
  push_absence(reading.assignments, crews_a(), " Rosa  Vidal", kDate, OffKind::Sick,
               PartOfDay::Afternoon, std::nullopt, kCell);
  EXPECT_EQ(shown(reading),
            (Texts{"Ann note=back Friday off=Vacation", "Bo note=back Friday off=Vacation",
                   "Rosa Vidal part=Afternoon off=Sick"}));
  // The sum being zero checks that read and unread both stayed at zero.
  EXPECT_EQ(reading.read + reading.unread, 0u);
  EXPECT_FALSE(reading.crew_used);
}

// Whole cells as parse_cell reads them, in a row for the job "Oak St".
TEST(PushCell, CellsOfAJobRow) {
  // job_day marks the cases whose cell records a status for the job on kDate in job_status_days
  // instead of emitting work.
  struct Case {
    const char* cell;
    CellDefaults defaults;
    Texts assignments;
    std::uint64_t read, unread;
    bool job_day = false;
    bool crew_used = false;
  };
  const CellDefaults none;
  // 360 to 840 minutes gives 06:00 to 14:00; a cell's own "7-3" replaces this with 07:00 to 15:00.
  const CellDefaults day_column{"gate code 4411", TimePair{360, 840}, std::nullopt};
  // A cell naming anyone or a status counts read once, however many assignments it gives. A
  // day-off word with nobody named counts unread only, and an empty cell counts neither. A refused
  // name such as "1234" counts both, so read and unread are each 1.
  for (const Case& c : std::vector<Case>{
           {"Rosa Vidal", none, {"Rosa Vidal @ Oak St"}, 1, 0},
           {"Rosa Vidal - Off", none, {"Rosa Vidal off=Off"}, 1, 0},
           {"Rosa Vidal, Omar Quinn\nOff PM",
            none,
            {"Rosa Vidal part=Afternoon off=Off", "Omar Quinn part=Afternoon off=Off"},
            1,
            0},
           // A day-off word with nobody named.
           {"Off", none, {}, 0, 1},
           {"Off AM", none, {}, 0, 1},
           {"Done", none, {}, 1, 0, true},
           {"TBD", none, {"open @ Oak St unstaffed"}, 1, 0},
           {"Rosa Vidal, TBD", none, {"Rosa Vidal @ Oak St", "open @ Oak St unstaffed"}, 1, 0},
           // Refused names still make the cell read.
           {"1234", none, {}, 1, 1},
           {"Tue", none, {}, 1, 1},
           {"Nan", none, {"Nan @ Oak St"}, 1, 0},
           {"Crew A", none, {"Ann @ Oak St", "Bo @ Oak St"}, 1, 0, false, true},
           {"Crew A - Off", none, {"Ann off=Off", "Bo off=Off"}, 1, 0},
           {"", none, {}, 0, 0},
           {"Rosa Vidal",
            day_column,
            {"Rosa Vidal @ Oak St note=gate code 4411 06:00-14:00"},
            1,
            0},
           {"Rosa Vidal\n7-3",
            day_column,
            {"Rosa Vidal @ Oak St note=gate code 4411 07:00-15:00"},
            1,
            0},
           {"Rosa Vidal (late)",
            day_column,
            {"Rosa Vidal @ Oak St note=late; gate code 4411 06:00-14:00"},
            1,
            0},
       }) {
    SheetReading reading;
    // The job " Oak  St " is folded to "Oak St" in every emitted assignment and in
    // job_status_days.
    push_cell(reading, crews_a(), " Oak  St ", kDate, parse_cell(c.cell, false), c.defaults, kCell);
    EXPECT_EQ(shown(reading), c.assignments) << c.cell;
    EXPECT_EQ(reading.read, c.read) << c.cell;
    EXPECT_EQ(reading.unread, c.unread) << c.cell;
    EXPECT_EQ(reading.crew_used, c.crew_used) << c.cell;
    if (c.job_day) {
      // "Done" records the pair of the folded job and the date rather than an assignment.
      EXPECT_EQ(reading.job_status_days, (std::vector<JobDay>{{"Oak St", kDate}})) << c.cell;
    } else {
      EXPECT_TRUE(reading.job_status_days.empty()) << c.cell;
    }
  }
}

TEST(DaysSpanned, EveryDayFromTheFirstToTheLastDate) {
  // Builds an assignment with only its date set, since days_spanned looks at nothing else here.
  const auto on = [](Date d) {
    Assignment a;
    a.date = d;
    return a;
  };
  // An empty list gives an empty set.
  EXPECT_TRUE(days_spanned({}).empty());
  EXPECT_EQ(days_spanned(std::vector{on(kDate), on(kDate)}), std::set<Date>{kDate});
  // Out of order, across a year end; the days between come in although no
  // assignment falls on them.
  const std::set<Date> days =
      days_spanned(std::vector{on(ymd(2027, 1, 2)), on(ymd(2026, 12, 30)), on(ymd(2026, 12, 31))});
  EXPECT_EQ(days, (std::set<Date>{ymd(2026, 12, 30), ymd(2026, 12, 31), ymd(2027, 1, 1),
                                  ymd(2027, 1, 2)}));
  // Up to the span limit every day comes in; one day further only the named ones.
  const Date first = ymd(2020, 1, 1);
  // Up to the limit the days come in inclusive, so first plus kDateSpanLimit days gives
  // kDateSpanLimit + 1 dates. One day more and only the dates actually named remain, with the
  // duplicate first date counted once.
  const Date at_limit = *first.add_days(kDateSpanLimit);
  const Date past_limit = *first.add_days(kDateSpanLimit + 1);
  EXPECT_EQ(days_spanned(std::vector{on(first), on(at_limit)}).size(),
            static_cast<std::size_t>(kDateSpanLimit + 1));
  EXPECT_EQ(days_spanned(std::vector{on(past_limit), on(first), on(first)}),
            (std::set<Date>{first, past_limit}));
}

TEST(FillDown, Sequences) {
  // "" is a blank cell; has_data per cell.
  struct Case {
    // Fields: asked tells whether the FillDown question for column "Crew", block 7 must be listed
    // after the call.
    const char* what;
    std::vector<std::pair<std::string, bool>> cells;
    std::optional<Answer> answer;
    Texts filled;
    bool asked;
  };
  const std::vector<std::pair<std::string, bool>> one_run = {
      {"Ann", true}, {"", true}, {"", true}, {"Bo", true}};
  // The expected lists show that an answer of no leaves the blanks blank, while yes and no answer
  // both fill them. A question that was asked stays listed even when the answers already hold a
  // reply.
  for (const Case& c : std::vector<Case>{
           {"one run", one_run, std::nullopt, {"Ann", "Ann", "Ann", "Bo"}, true},
           {"two runs fill without asking",
            {{"Ann", true}, {"", true}, {"Bo", true}, {"", true}},
            std::nullopt,
            {"Ann", "Ann", "Bo", "Bo"},
            false},
           {"answered no", one_run, AnswerNo{}, {"Ann", "", "", "Bo"}, true},
           {"answered yes", one_run, AnswerYes{}, {"Ann", "Ann", "Ann", "Bo"}, true},
           {"a single cell", {{"", true}}, std::nullopt, {""}, false},
           {"blanks before the first label",
            {{"", true}, {"", true}, {"Ann", true}},
            std::nullopt,
            {"", "", "Ann"},
            false},
           {"nothing above the blank",
            {{"", true}, {"Ann", true}},
            std::nullopt,
            {"", "Ann"},
            false},
           {"a blank without data breaks the run",
            {{"Ann", true}, {"", false}, {"", true}},
            std::nullopt,
            {"Ann", "", ""},
            false},
           {"a blank without data inside a run",
            {{"Ann", true}, {"", true}, {"", false}, {"", true}},
            std::nullopt,
            {"Ann", "Ann", "", "Ann"},
            true},
       }) {
    std::vector<FillCell> cells;
    for (std::size_t i = 0; i < c.cells.size(); ++i)
      cells.push_back({c.cells[i].first, i, c.cells[i].second});
    Answers answers;
    // The answer is keyed by the same column label and block number that fill_down is called with
    // below, so only a matching call finds it.
    if (c.answer) answers.items.push_back({FillDown{"Crew", 7}, *c.answer});
    SheetReading reading;
    fill_down(cells, "Crew", 7, reading, answers);
    Texts texts;
    for (const FillCell& cell : cells) texts.push_back(cell.text);
    EXPECT_EQ(texts, c.filled) << c.what;
    const std::vector<Question> asked = {FillDown{"Crew", 7}};
    EXPECT_EQ(reading.questions, c.asked ? asked : std::vector<Question>{}) << c.what;

    // Views of texts the caller keeps are filled the same way.
    std::vector<FillView> views;
    for (std::size_t i = 0; i < c.cells.size(); ++i)
      views.push_back({c.cells[i].first, i, c.cells[i].second});
    SheetReading view_reading;
    fill_down(views, "Crew", 7, view_reading, answers);
    Texts view_texts;
    for (const FillView& cell : views) view_texts.emplace_back(cell.text);
    EXPECT_EQ(view_texts, c.filled) << c.what;
    EXPECT_EQ(view_reading.questions, reading.questions) << c.what;
  }
}

TEST(FillDown, OneQuestionPerColumnAndBlock) {
  const auto cells = [] {
    return std::vector<FillCell>{{"Ann", 0, true}, {"", 1, true}, {"Bo", 2, true}};
  };
  Answers answers;
  // This answer belongs to block 7, so the calls for block 9 find none and fill the blank with
  // "Ann".
  answers.items.push_back({FillDown{"Crew", 7}, AnswerNo{}});  // another block's answer
  SheetReading reading;
  // Two calls on the same block and reading list its question only once.
  for (int i = 0; i < 2; ++i) {
    auto list = cells();
    fill_down(list, "Crew", 9, reading, answers);
    EXPECT_EQ(list[1].text, "Ann");
  }
  auto other = cells();
  fill_down(other, "Crew", 7, reading, answers);
  EXPECT_EQ(other[1].text, "");
  // Questions are listed in the order they were first asked, block 9 before block 7, and block 7's
  // stays listed even though it was answered.
  EXPECT_EQ(reading.questions, (std::vector<Question>{FillDown{"Crew", 9}, FillDown{"Crew", 7}}));
}

}  // namespace
}  // namespace kestrova
