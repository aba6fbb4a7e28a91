/*
 * Checks the crew search over a laid-out grid, and its helpers, with table-driven cases. Each case
 * builds a Grid from rows of text, runs find_crews with a fixed today, empty answers and no model,
 * and compares fields of the returned SheetContext with expected values: crews, roster, used
 * cells, week headings and day order. Crews and used cells are turned into ordered values by
 * crews_of and used_of, so comparisons do not depend on the order the search stores them in.
 * Further tests cover register_crew, crew_label, adjacent_run, the title, footer and surname-first
 * header checks, and week_heading_date. One test checks that handing find_crews shared text
 * numbers and one memo for both orientations yields the same contexts as plain calls.
 */
#include "core/layout/layout_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/layout/grid.h"
#include "core/layout/layout_dates.h"
#include "core/read/read_source.h"
#include "core/text/text.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {

// Readable failure output for the records compared below.
void PrintTo(const Date& d, std::ostream* os) {
  *os << d.format("%Y-%m-%d");
}
// Row first, then column, in the same order as the {row, col} initialisers of the expected
// position lists.
void PrintTo(const GridPos& p, std::ostream* os) {
  *os << "(" << p.row << ", " << p.col << ")";
}
// Position first, then the heading's date in year-month-day form, so a wrong cell and a wrong date
// are told apart in failure output.
void PrintTo(const WeekHeading& h, std::ostream* os) {
  *os << "(" << h.row << ", " << h.col << ") " << h.date.format("%Y-%m-%d");
}
// The crew's name, then each member in brackets, so leading or trailing spaces and empty members
// stay visible in a failure.
void PrintTo(const CrewList& crew, std::ostream* os) {
  *os << crew.name << ":";
  for (const std::string& m : crew.members) *os << " [" << m << "]";
}

namespace {

using Texts = std::vector<std::vector<std::string>>;
using Positions = std::vector<GridPos>;
// Crews as key -> (name, members), ordered for comparison.
using Crews = std::map<std::string, CrewList>;

using std::nullopt;
using testing::ymd;

// Every date below written without a year is expected in this year. The same value goes to
// is_title_line and week_of_date, so no result depends on the clock.
const Date kToday = ymd(2026, 10, 10);
// Empty answers and NoModel go to every find_crews call, so each case is decided by the grid and
// these fixed inputs alone.
const Answers kNoAnswers;
const NoModel kNoModel;

// Blank rows and columns vanish from the grid, as they do for a real file.
Grid grid_of(const Texts& rows) {
  // testing::sheet_of turns the rows into a sheet. The AdjacentRun test shows that the dropped
  // blank columns still part their neighbours afterwards.
  return build_grid(testing::sheet_of(rows), 0);
}

// Copies into a std::map keyed by the folded crew name ("crew 2" for "Crew 2"), so EXPECT_EQ
// compares crews as sets of keys and prints them sorted.
Crews crews_of(const CrewMap& crews) {
  return {crews.begin(), crews.end()};
}

// Sorted by row, then column: (1, 0) and (0, 2) come out as (0, 2), (1, 0), the order every
// expected list below is written in.
Positions used_of(const SheetContext& ctx) {
  Positions out(ctx.used_cells.begin(), ctx.used_cells.end());
  std::sort(out.begin(), out.end(), [](const GridPos& a, const GridPos& b) {
    return std::pair(a.row, a.col) < std::pair(b.row, b.col);
  });
  return out;
}

// A header of days over rows of names and jobs holds no crew label, roster heading or week
// heading, so every collection stays empty and neither flag is set.
TEST(FindCrews, PlainScheduleHasNothingOfTheSheet) {
  const Grid grid = grid_of({{"Name", "Mon", "Tue"},
                             {"Rosa Vidal", "Oak St remodel", "Smith remodel"},
                             {"Omar Quinn", "Smith remodel", "Off"}});
  const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
  EXPECT_TRUE(ctx.week_headings.empty());
  EXPECT_TRUE(ctx.crews.empty());
  EXPECT_TRUE(ctx.used_cells.empty());
  EXPECT_FALSE(ctx.roster);
  EXPECT_FALSE(ctx.day_first);
  // Address equality shows the context refers to the caller's grid rather than holding a copy, so
  // the grid must outlive the context.
  EXPECT_EQ(&ctx.grid, &grid);
  EXPECT_EQ(ctx.today, kToday);
}

// Turned, only a crew text, a roster heading, or a name header with two
// columns on its left can lead the search to a cell: a header in the grid's
// first two rows has fewer.
TEST(FindCrews, WhetherTheTurnedSearchMayUseCells) {
  // A date, name and job list whose headers sit on the grid's first row unless rows are put above
  // it.
  const Texts list = {{"Date", "Name", "Job"},
                      {"10/5/2026", "Rosa Vidal", "Oak St"},
                      {"10/6/2026", "Omar Quinn", "Elm St"}};
  // Puts the given rows above the list and, when row is not empty, appends it as a last row.
  const auto with = [&](const Texts& above, std::vector<std::string> row) {
    Texts rows = above;
    rows.insert(rows.end(), list.begin(), list.end());
    if (!row.empty()) rows.push_back(std::move(row));
    return rows;
  };
  // Two title lines push the "Name" header to grid row 2, and turned that row becomes column 2,
  // with columns 0 and 1 on its left. One title line leaves it in row 1, with only one column on
  // its left once turned, so the search may not use cells.
  const struct {
    const char* what;
    Texts rows;
    bool may;
  } cases[] = {
      {"a list", with({}, {}), false},
      {"a list under its title", with({{"Week of 10/5"}}, {}), false},
      {"a list under two lines", with({{"Week of 10/5"}, {"Oak St crew"}}, {}), true},
      {"a roster heading", with({}, {"Staff", "", ""}), true},
      {"a crew label", with({}, {"10/7/2026", "Crew A", "Oak St"}), true},
      {"a crew in one cell", with({}, {"Crew 2: Rosa Vidal, Omar Quinn", "", ""}), true},
  };
  // Each case needs a fresh grid, because find_crews keeps a reference to the grid it reads.
  for (const auto& c : cases) {
    const Grid grid = grid_of(c.rows);
    EXPECT_EQ(find_crews(grid, kToday, kNoAnswers, kNoModel).turned_may_use_cells, c.may) << c.what;
  }
}

// Each case lists the crews expected, keyed by folded label, and every cell the search should mark
// as used, including cells it consumed without yielding a crew.
TEST(FindCrews, CrewForms) {
  struct Case {
    const char* what;
    Texts rows;
    Crews crews;
    Positions used;
  };
  // Shared expectations: the label keeps the spelling of the first cell it came from, while the
  // key is folded.
  const CrewList crew2{"Crew 2", {"Rosa Vidal", "Omar Quinn"}};
  const CrewList crew1{"Crew 1", {"Rosa Vidal", "Omar Quinn"}};
  // The forms covered: a label with members in one cell after a colon, dash, equals sign or
  // brackets. A label followed by name cells along its row. A row of labels over columns of names,
  // which end at a blank, a job, a date or another label. Surname-first members, whose pairing is
  // settled by how the rest of the sheet writes names. Street-word surnames, accepted only where
  // the sheet also writes them as people. A lone name beside a label counts only under a "Crews"
  // header at most three rows up. "Crew 2: TBD" marks its cell used but gives no crew.
  const std::vector<Case> cases = {
      {"label and members in one cell",
       {{"Crew 2: Rosa Vidal, Omar Quinn"}},
       {{"crew 2", crew2}},
       {{0, 0}}},
      {"nothing after the colon", {{"Crew 2:"}}, {}, {}},
      {"a colon label with names beside it",
       {{"Crew 2:", "Rosa Vidal", "Omar Quinn"}},
       {{"crew 2", crew2}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"a dash after the label, capitals",
       {{"CREW 2 -", "Rosa Vidal", "Omar Quinn"}},
       {{"crew 2", {"CREW 2", {"Rosa Vidal", "Omar Quinn"}}}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"a team label with a colon and one cell of names",
       {{"Team 2:", "Rosa Vidal, Omar Quinn"}},
       {{"team 2", {"Team 2", {"Rosa Vidal", "Omar Quinn"}}}},
       {{0, 0}, {0, 1}}},
      {"a row of colon labels over columns of names",
       {{"Crew 1:", "Crew 2:"}, {"Rosa Vidal", "Omar Quinn"}, {"Ann Lee", "Bo Diaz"}},
       {{"crew 1", {"Crew 1", {"Rosa Vidal", "Ann Lee"}}},
        {"crew 2", {"Crew 2", {"Omar Quinn", "Bo Diaz"}}}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"a colon or dash alone is no crew name", {{"Crew:", "Rosa Vidal", "Omar Quinn"}}, {}, {}},
      {"a member that is no person", {{"Crew 2: Oak St remodel"}}, {}, {}},
      {"after a colon, most members people: a surname like a street among them",
       {{"Blue team: Rosa Vidal, Omar Quinn, Melanie Street"}},
       {{"blue team", {"Blue team", {"Rosa Vidal", "Omar Quinn", "Melanie Street"}}}},
       {{0, 0}}},
      {"after a colon, half the members no people", {{"Crew 2: Rosa Vidal, Oak St"}}, {}, {}},
      {"a street surname the sheet writes beside other people",
       {{"Crew B: Layla Lane, Juan Bacon"}, {"Oak St", "Layla Lane\nDrew Nye"}},
       {{"crew b", {"Crew B", {"Layla Lane", "Juan Bacon"}}}},
       {{0, 0}}},
      {"a street surname the sheet writes with hours",
       {{"Crew 2: Rosa Vidal, Kisha Street"}, {"Oak St", "Kisha Street 7a-3p"}},
       {{"crew 2", {"Crew 2", {"Rosa Vidal", "Kisha Street"}}}},
       {{0, 0}}},
      {"a street surname on a row of days off",
       {{"Crew 2: Rosa Vidal, Kisha Street"}, {"Off", "Kisha Street"}},
       {{"crew 2", {"Crew 2", {"Rosa Vidal", "Kisha Street"}}}},
       {{0, 0}}},
      {"a street surname the sheet writes only as a job",
       {{"Crew 2: Rosa Vidal, Kisha Street"}, {"Kisha Street", "Omar Quinn"}},
       {},
       {}},
      {"a street address beside people elsewhere",
       {{"Crew 2: Rosa Vidal, 12 Elm Lane"}, {"Oak St", "12 Elm Lane\nOmar Quinn"}},
       {},
       {}},
      {"without a colon every member a person",
       {{"Crew 2 - Rosa Vidal, Omar Quinn, Melanie Street"}},
       {},
       {}},
      {"no entries after the colon: used, no crew", {{"Crew 2: TBD"}}, {}, {{0, 0}}},
      {"the first list under a name wins",
       {{"Crew A: Rosa Vidal"}, {"crew a: Omar Quinn"}},
       {{"crew a", {"Crew A", {"Rosa Vidal"}}}},
       {{0, 0}, {1, 0}}},
      {"one name beside a label is not enough", {{"Crew 1", "Rosa Vidal"}}, {}, {}},
      {"one name beside a label under a crew header",
       {{"Crews", ""}, {"Crew 1", "Rosa Vidal"}},
       {{"crew 1", {"Crew 1", {"Rosa Vidal"}}}},
       {{1, 0}, {1, 1}}},
      {"a crew header three rows up still counts",
       {{"Crews", "", ""}, {"", "x", "y"}, {"", "x", "y"}, {"Crew 1", "Rosa Vidal", ""}},
       {{"crew 1", {"Crew 1", {"Rosa Vidal"}}}},
       {{3, 0}, {3, 1}}},
      {"a crew header four rows up does not",
       {{"Crews", "", ""},
        {"", "x", "y"},
        {"", "x", "y"},
        {"", "x", "y"},
        {"Crew 1", "Rosa Vidal", ""}},
       {},
       {}},
      {"one cell of names with a comma",
       {{"Crew 1", "Rosa Vidal, Omar Quinn"}},
       {{"crew 1", crew1}},
       {{0, 0}, {0, 1}}},
      {"two names beside a label",
       {{"Crew 1", "Rosa Vidal", "Omar Quinn"}},
       {{"crew 1", crew1}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"two names that fold alike", {{"Crew 1", "Rosa Vidal", "rosa vidal"}}, {}, {}},
      {"a label that is not first in its row",
       {{"Dan Lee", "Crew 1", "Rosa Vidal", "Omar Quinn"}},
       {},
       {}},
      {"a date beside the label", {{"Crew 1", "Rosa Vidal", "10/12"}}, {}, {}},
      {"a day-off word beside the label", {{"Crew 1", "Rosa Vidal", "Omar Quinn - Off"}}, {}, {}},
      {"a row of labels over columns of names",
       {{"Crew 1", "Crew 2", "Extras"},
        {"Rosa Vidal", "Omar Quinn", "Dan Lee"},
        {"Lena Park", "Tina Ortiz", "Luis Ortega"}},
       {{"crew 1", {"Crew 1", {"Rosa Vidal", "Lena Park"}}},
        {"crew 2", {"Crew 2", {"Omar Quinn", "Tina Ortiz"}}}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"one label beside an extras column",
       {{"Crew 1", "Extras"}, {"Rosa Vidal", "Dan Lee"}},
       {},
       {}},
      {"what ends a column of names",
       {{"Crew 1", "Crew 2", "Crew 3", "Crew 4"},
        {"Rosa Vidal", "Omar Quinn", "Tina Ortiz", "Marco"},
        {"", "Oak St remodel", "10/12", "Crew 5"},
        {"Dan Lee", "Lena Park", "Luis Ortega", "Ann"}},
       {{"crew 1", {"Crew 1", {"Rosa Vidal"}}},
        {"crew 2", {"Crew 2", {"Omar Quinn"}}},
        {"crew 3", {"Crew 3", {"Tina Ortiz"}}},
        {"crew 4", {"Crew 4", {"Marco"}}}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"a crew called after its lead, in one cell",
       {{"Mike's crew: Rosa Vidal, Omar Quinn"}},
       {{"mike's crew", {"Mike's crew", {"Rosa Vidal", "Omar Quinn"}}}},
       {{0, 0}}},
      {"a crew called after its lead, names beside it",
       {{"Mike's Crew", "Rosa Vidal", "Omar Quinn"}},
       {{"mike's crew", {"Mike's Crew", {"Rosa Vidal", "Omar Quinn"}}}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"members in brackets after the label",
       {{"Crew 2 (Rosa Vidal, Omar Quinn)"}},
       {{"crew 2", crew2}},
       {{0, 0}}},
      {"a dash between label and members",
       {{"Crew 2 - Rosa Vidal, Omar Quinn"}},
       {{"crew 2", crew2}},
       {{0, 0}}},
      {"an equals sign between label and members",
       {{"Crew 2 = Rosa Vidal & Omar Quinn"}},
       {{"crew 2", crew2}},
       {{0, 0}}},
      {"a team after its lead with a dash",
       {{"Jones' team - Rosa Vidal, Omar Quinn"}},
       {{"jones' team", {"Jones' team", {"Rosa Vidal", "Omar Quinn"}}}},
       {{0, 0}}},
      // What follows a dash or stands in brackets says what the crew does.
      {"a crew off after a dash", {{"Crew 2 - off"}}, {}, {}},
      {"a crew's hours in brackets", {{"Crew 2 (7-3)"}}, {}, {}},
      {"a crew at a job after a dash", {{"Crew 2 - Oak St remodel"}}, {}, {}},
      {"one name after a dash is a remark", {{"Crew 2 - Rosa Vidal"}}, {}, {}},
      {"a possessive that is no crew", {{"Mike's truck: Rosa Vidal, Omar Quinn"}}, {}, {}},
      // Members joined as the sheet's other names, read against them: the
      // jobs below write every "X, Y" surname first.
      {"surname-first members joined by commas, in a schedule that writes surname first",
       {{"Framing crew: Lafferty, Keisha, Becker, Damian"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Templeton, Maurice\nBrowne, Weston"},
        {"Elm St", "Connor, Cary"}},
       {{"framing crew", {"Framing crew", {"Lafferty, Keisha", "Becker, Damian"}}}},
       {{0, 0}}},
      {"the same after a dash, the pairs parted by semicolons",
       {{"Blue team - Holloway, Barney; Alley, Nelson"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Templeton, Maurice / Browne, Weston"}},
       {{"blue team", {"Blue team", {"Holloway, Barney", "Alley, Nelson"}}}},
       {{0, 0}}},
      {"the same beside the label, parted by slashes",
       {{"Crew A:", "Holloway, Barney / Alley, Nelson"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Templeton, Maurice / Browne, Weston"}},
       {{"crew a", {"Crew A", {"Holloway, Barney", "Alley, Nelson"}}}},
       {{0, 0}, {0, 1}}},
      {"the same one a line under the label",
       {{"Crew A:\nHolloway, Barney\nAlley, Nelson"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Templeton, Maurice / Browne, Weston"}},
       {{"crew a", {"Crew A", {"Holloway, Barney", "Alley, Nelson"}}}},
       {{0, 0}}},
      {"the guard: first names in a schedule that writes first names",
       {{"Crew A: Mark, Steve, Joe, Ben"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Mark"},
        {"Elm St", "Joe"}},
       {{"crew a", {"Crew A", {"Mark", "Steve", "Joe", "Ben"}}}},
       {{0, 0}}},
      {"the guard: full names stay two",
       {{"Crew 1: Ann Lee, Bo Diaz"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Templeton, Maurice / Browne, Weston"}},
       {{"crew 1", {"Crew 1", {"Ann Lee", "Bo Diaz"}}}},
       {{0, 0}}},
      // A surname that is a street word, written surname first: the sheet
      // writes the pair as a person beside others.
      {"a street surname written surname first, beside a suffixed surname",
       {{"Crew 2: Millard Jr., Josephine, Street, Kisha"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Sargent, Dottie 8a-3:30p\nStreet, Kisha"},
        {"Elm St", "Millard Jr., Josephine\nBland, Grant"}},
       {{"crew 2", {"Crew 2", {"Millard Jr., Josephine", "Street, Kisha"}}}},
       {{0, 0}}},
      {"the same with a dash and a surname that is a first name too",
       {{"Crew B - Chavez, Damon, Lane, Tom"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Lane, Tom 7a-3p"},
        {"Elm St", "Chavez, Damon\nBland, Grant"}},
       {{"crew b", {"Crew B", {"Chavez, Damon", "Lane, Tom"}}}},
       {{0, 0}}},
      {"the same beside the label, a line each",
       {{"Team B", "Pike, Harper\nGayle, Kent"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Pike, Harper 7a-3p\nConnor, Cary"},
        {"Elm St", "Gayle, Kent\nBland, Grant"}},
       {{"team b", {"Team B", {"Pike, Harper", "Gayle, Kent"}}}},
       {{0, 0}, {0, 1}}},
      {"members a line each, suffixes without a full stop",
       {{"Crew 2:\nMillard Jr, Josephine\nNolan III, Ray\nStreet, Kisha"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Sargent, Dottie 8a-3:30p\nStreet, Kisha"},
        {"Elm St", "Millard Jr, Josephine\nNolan III, Ray"}},
       {{"crew 2", {"Crew 2", {"Millard Jr, Josephine", "Nolan III, Ray", "Street, Kisha"}}}},
       {{0, 0}}},
      {"a senior's surname and a street surname parted by semicolons",
       {{"Crew 2 - Millard Sr., Josephine; Street, Kisha"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Sargent, Dottie 8a-3:30p\nStreet, Kisha"}},
       {{"crew 2", {"Crew 2", {"Millard Sr., Josephine", "Street, Kisha"}}}},
       {{0, 0}}},
      {"a street surname written surname first only as a job",
       {{"Crew 2: Irwin, Ines, Street, Kisha"},
        {"Job", "Mon 3/8"},
        {"Street, Kisha", "Irwin, Ines\nBland, Grant"}},
       {},
       {}},
      {"the guard: a surname-first schedule keeps its pairs",
       {{"Blue team: Holloway, Barney, Alley, Nelson"},
        {"Job", "Mon 3/8"},
        {"Oak St", "Templeton, Maurice / Browne, Weston"},
        {"Elm St", "Holloway, Barney"}},
       {{"blue team", {"Blue team", {"Holloway, Barney", "Alley, Nelson"}}}},
       {{0, 0}}},
      // A holiday's own name kept a name among the members is one of them.
      {"a holiday's name that is a first name, among the members",
       {{"Crew A: Sofia, Easter"}, {"Job", "Mon 3/8"}, {"Oak St", "Easter 7a-3p"}},
       {{"crew a", {"Crew A", {"Sofia", "Easter"}}}},
       {{0, 0}}},
      {"the guard: a holiday's name alone after a dash says what the crew does",
       {{"Crew A - Easter"}},
       {},
       {}},
      {"a blank row ends the columns of names",
       {{"Crew 1", "Crew 2"}, {"Rosa Vidal", "Omar Quinn"}, {"", ""}, {"Dan Lee", "Lena Park"}},
       {{"crew 1", {"Crew 1", {"Rosa Vidal"}}}, {"crew 2", {"Crew 2", {"Omar Quinn"}}}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
  };
  // Both crews and used cells are checked, because a cell can be used without a crew (the TBD
  // case) and a crew's cells must all be marked.
  for (const Case& c : cases) {
    const Grid grid = grid_of(c.rows);
    const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
    EXPECT_EQ(crews_of(ctx.crews), c.crews) << c.what;
    EXPECT_EQ(used_of(ctx), c.used) << c.what;
  }
}

// Each case gives the roster names expected, or nullopt where no roster is found, and the cells
// marked as used by it.
TEST(FindCrews, RosterBlock) {
  struct Case {
    const char* what;
    Texts rows;
    // Optional, so that "no roster" differs from a roster with no names.
    std::optional<std::vector<std::string>> roster;
    Positions used;
  };
  const std::vector<std::string> two = {"Rosa Vidal", "Omar Quinn"};
  // A heading with a colon takes the names under it until a day-off word, a non-name or a blank
  // row. A "Name" header counts only in a side table with two or more names: with the blank column
  // dropped, "Name" lands in grid column 2, hence the expected used cells (0, 2), (1, 2), (2, 2).
  // A "Staff" title among several headers yields the roster but marks nothing, leaving those cells
  // to the table. A whole-crew title beside a day's entry is read as the crew's row, not a roster.
  const std::vector<Case> cases = {
      {"a heading over one name",
       {{"Staff:", ""}, {"Rosa Vidal", "Lead"}},
       {{"Rosa Vidal"}},
       {{0, 0}, {1, 0}, {1, 1}}},
      {"a heading over a cell of two names",
       {{"Staff:", ""}, {"Rosa Vidal, Omar Quinn", ""}, {"", "Dan Lee"}},
       two,
       {{0, 0}, {1, 0}, {1, 1}}},
      {"the names end at a day-off word, a roster title or a non-name",
       {{"Staff:"}, {"Rosa Vidal"}, {"Off"}, {"Dan Lee"}},
       {{"Rosa Vidal"}},
       {{0, 0}, {1, 0}}},
      {"a heading with nothing under it", {{"Staff:"}, {"Oak St remodel"}}, std::nullopt, {}},
      // The grid drops the blank row; the table under it is no part of the list.
      {"a blank row ends the names",
       {{"Staff:", ""},
        {"Rosa Vidal", ""},
        {"Omar Quinn", ""},
        {"", ""},
        {"Who", "Mon 10/12"},
        {"Dan Lee", "Oak St"}},
       two,
       {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"a blank row under the heading: no names",
       {{"Staff:"}, {""}, {"Rosa Vidal"}},
       std::nullopt,
       {}},
      {"a name header in a side table",
       {{"Date", "Job", "", "Name"},
        {"10/12", "Oak St remodel", "", "Rosa Vidal"},
        {"10/13", "Smith remodel", "", "Omar Quinn"}},
       two,
       {{0, 2}, {1, 2}, {2, 2}}},
      {"a side table over a single name",
       {{"Date", "Job", "", "Name"}, {"10/12", "Oak St remodel", "", "Rosa Vidal"}},
       std::nullopt,
       {}},
      {"a name header that is no side table",
       {{"Name", "Job"}, {"Rosa Vidal", "Oak St remodel"}, {"Omar Quinn", "Smith remodel"}},
       std::nullopt,
       {}},
      {"a roster title in a header row of several headers: nothing marked",
       {{"Staff", "Job"}, {"Rosa Vidal", "Oak St remodel"}, {"Omar Quinn", "Smith remodel"}},
       two,
       {}},
      {"a roster title in a header row with no other header",
       {{"Staff", "Week"}, {"Rosa Vidal", "Oak St remodel"}, {"Omar Quinn", "Smith remodel"}},
       two,
       {{0, 0}, {1, 0}, {2, 0}}},
      {"a whole-crew title beside a day's entry is the crew's row, no roster",
       {{"All Employees", "Holiday"}, {"Rosa Vidal", "Oak St remodel"}, {"Omar Quinn", ""}},
       std::nullopt,
       {}},
      {"a whole-crew title alone over names titles them",
       {{"All Employees:", ""}, {"Rosa Vidal", ""}, {"Omar Quinn", ""}},
       two,
       {{0, 0}, {1, 0}, {2, 0}}},
      {"a blank row ends a roster column",
       {{"Staff", "Week"},
        {"Rosa Vidal", "Oak St remodel"},
        {"Omar Quinn", "Smith remodel"},
        {"", ""},
        {"Dan Lee", "Oak St remodel"}},
       two,
       {{0, 0}, {1, 0}, {2, 0}}},
  };
  // Roster and used cells are compared apart, since a roster can be found with no cells marked.
  for (const Case& c : cases) {
    const Grid grid = grid_of(c.rows);
    const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
    EXPECT_EQ(ctx.roster, c.roster) << c.what;
    EXPECT_EQ(used_of(ctx), c.used) << c.what;
  }
}

// An empty line of a text ends a roster column as a blank row of a workbook
// does, though it makes no row of the grid; a text without one runs on.
TEST(FindCrews, EmptyLineOfTextEndsARosterColumn) {
  // Reads the text through read_source as a CSV file, so an empty line meets the text reader
  // instead of sheet_of. Both inputs yield four grid rows, so only the search's memory of the
  // empty line tells them apart.
  const auto used_in = [](const std::string& text) {
    const auto book = read_source(SourceFile{"crew.csv", Bytes(text.begin(), text.end())});
    EXPECT_TRUE(book);
    const Grid grid = build_grid(book->sheets[0], 0);
    // The empty line makes no grid row: the header, two names and the extra row give four in both
    // inputs.
    EXPECT_EQ(row_count(grid), 4u);
    return used_of(find_crews(grid, kToday, kNoAnswers, kNoModel));
  };
  const std::string roster = "Staff,Week\nRosa Vidal,Oak St remodel\nOmar Quinn,Smith remodel\n";
  // With the empty line, the roster column stops after row 2, and row 3 is left to the rest of the
  // search.
  EXPECT_EQ(used_in(roster + "\nDan Lee,Oak St remodel\n"), (Positions{{0, 0}, {1, 0}, {2, 0}}));
  // Without it, the column runs on and takes row 3 too.
  EXPECT_EQ(used_in(roster + "Dan Lee,Oak St remodel\n"),
            (Positions{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(FindCrews, DayOrderAndWeekHeadings) {
  struct Case {
    const char* what;
    Texts rows;
    bool day_first;
  };
  // A first number above 12 cannot be a month, so "13/05" sets day_first. One pair whose second
  // number is above 12, such as "05/13", clears it wherever it stands, before or after the
  // day-first pairs. Pairs with both numbers 12 or less, and dates written with month words, leave
  // it clear.
  for (const Case& c : std::vector<Case>{
           {"days above 12 first", {{"13/05", "14/05"}}, true},
           {"one date with a month above 12 second", {{"13/05", "14/05"}, {"05/13", ""}}, false},
           {"every number 12 or less", {{"05/06"}}, false},
           {"no numeric dates", {{"Oct 13", "Tue"}}, false},
           {"a month above 12 second before days above 12 first",
            {{"05/13"}, {"13/05"}, {"14/05"}},
            false},
           {"a month above 12 second in the last row",
            {{"13/05"}, {"14/05"}, {"", "05/13"}},
            false},
       }) {
    const Grid grid = grid_of(c.rows);
    EXPECT_EQ(find_crews(grid, kToday, kNoAnswers, kNoModel).day_first, c.day_first) << c.what;
  }

  // A spreadsheet date cell is no numeric pair, however it is displayed.
  Sheet sheet;
  // A typed date cell whose displayed text would read day first by the rule above; the expected
  // false shows only text cells count as numeric pairs.
  Cell date;
  date.kind = CellKind::Date;
  date.date = ymd(2026, 5, 13);
  date.text = "13/05/2026";
  sheet.rows = {{date}};
  const Grid dated = build_grid(sheet, 0);
  EXPECT_FALSE(find_crews(dated, kToday, kNoAnswers, kNoModel).day_first);

  // 13 characters plus 67 spaces make 80 bytes, the longest cell still read as a heading here.
  const std::string padded = "Week of 10/12" + std::string(67, ' ');  // 80 bytes
  // The 81-byte cell at (1, 0) gives no heading, while the 80-byte cell beside it does. "Wk 9"
  // names no date, and "WE 5/4" is a week-ending label.
  const Grid grid = grid_of(
      {{"Wk 9", "WE 5/4", "x"}, {padded + " ", padded, "Week of 10/19"}});  // 81 and 80 bytes
  const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
  // The fourth field, set only for the "WE" cell, marks a heading that names the end of its week;
  // the W/E cases in the next test set it too.
  EXPECT_EQ(ctx.week_headings, (std::vector<WeekHeading>{{0, 1, ymd(2026, 5, 4), true},
                                                         {1, 1, ymd(2026, 10, 12)},
                                                         {1, 2, ymd(2026, 10, 19)}}));
}

// A week heading without "week of": a title line that names a range or a
// date (alone on its row, or one of two cells above the table), or a label
// with its date in the next cell. A line in the table, a footer and a number
// that is no date are none.
TEST(FindCrews, WeekHeadingsWithoutWeekOf) {
  // The table every case is set under, so a heading is always judged above a table.
  const Texts table = {{"Name", "Mon", "Tue"}, {"Ann Lee", "Oak St", "Elm St"}};
  struct Case {
    const char* what;
    Texts above;
    std::vector<WeekHeading> headings;
  };
  // Taken as headings: a range, or a date with its month, on a title line alone or beside one
  // other cell above the table. A "Week of" or week-ending label with its date in the next cell. A
  // heading's date is the start of its range. Not taken: a label whose next cell holds no date,
  // bare number ranges, job numbers, and footer lines such as a printed date.
  for (const Case& c : std::vector<Case>{
           {"a range alone on its row", {{"Oct 12-16"}}, {{0, 0, ymd(2026, 10, 12)}}},
           {"under a title without a date",
            {{"ACME crew schedule"}, {"Mon 10/12 - Fri 10/16"}},
            {{1, 0, ymd(2026, 10, 12)}}},
           {"beside a name above the table",
            {{"ACME Builders", "", "October 12-16, 2026"}},
            {{0, 2, ymd(2026, 10, 12)}}},
           {"one date with its month", {{"Crew schedule Oct 14"}}, {{0, 0, ymd(2026, 10, 14)}}},
           {"a label and its date", {{"Week of:", "10/12/2026"}}, {{0, 0, ymd(2026, 10, 12)}}},
           {"a week-ending label and its date",
            {{"Week Ending", "10/16/2026"}},
            {{0, 0, ymd(2026, 10, 16), true}}},
           {"W/E and a date without a year", {{"W/E", "10/16"}}, {{0, 0, ymd(2026, 10, 16), true}}},
           {"a label without a date", {{"Week of:", "TBD"}}, {}},
           {"a range of bare numbers", {{"Crew 12-16"}}, {}},
           {"a number that is no date", {{"Job 2231"}}, {}},
           {"a footer line", {{"Printed 10/9/2026"}}, {}},
       }) {
    // The case's rows go above the table, so a heading's row index counts from the first of them.
    Texts rows = c.above;
    rows.insert(rows.end(), table.begin(), table.end());
    const Grid grid = grid_of(rows);
    EXPECT_EQ(find_crews(grid, kToday, kNoAnswers, kNoModel).week_headings, c.headings) << c.what;
  }

  // A date in a row of the table is no heading, however it reads.
  const Grid in_table = grid_of({{"Name", "Mon", "Tue"}, {"Ann Lee", "Oct 12-16", "Elm St"}});
  // Inside the table the same range text yields no heading.
  EXPECT_TRUE(find_crews(in_table, kToday, kNoAnswers, kNoModel).week_headings.empty());

  // A spreadsheet date cell beside the label gives its date as it is.
  Sheet sheet =
      testing::sheet_of({{"Week of:"}, {"Name", "Mon", "Tue"}, {"Ann Lee", "Oak", "Elm"}});
  // The stored date and the displayed text disagree on which number is the month; the expected
  // heading takes the stored date without reading the text.
  Cell date;
  date.kind = CellKind::Date;
  date.date = ymd(2026, 12, 10);
  date.text = "10/12/2026";
  sheet.rows[0].push_back(date);
  const Grid dated = build_grid(sheet, 0);
  EXPECT_EQ(find_crews(dated, kToday, kNoAnswers, kNoModel).week_headings,
            (std::vector<WeekHeading>{{0, 0, ymd(2026, 12, 10)}}));
}

// Where the cells' numbers leave the order of day and month open, a heading's
// range settles it, and then the sheet's words: Spanish headings write the day
// first, English ones or a mix leave the month first.
TEST(FindCrews, DayOrderFromHeadingsAndWords) {
  // Each case names the expected day order and, where one heading is expected, its date.
  struct Case {
    const char* what;
    Texts rows;
    bool day_first;
    std::optional<Date> heading;
  };
  // In "12/10-16/10" the first numbers run from 12 to 16, and 16 cannot be a month, so the day
  // comes first and the heading dates to the 12th. With numbers that settle nothing, Spanish
  // header words set day first, while English or mixed headers leave it clear. A second number
  // above 12 in a cell outweighs the words, and words alone do nothing without a numeric date.
  for (const Case& c : std::vector<Case>{
           {"a heading's range",
            {{"Week of 12/10-16/10"}, {"Name", "Mon", "Tue"}, {"Ann Lee", "Oak", "Elm"}},
            true,
            ymd(2026, 10, 12)},
           {"a title's range",
            {{"12/10 - 16/10"}, {"Name", "Mon", "Tue"}, {"Ann Lee", "Oak", "Elm"}},
            true,
            ymd(2026, 10, 12)},
           {"Spanish headings under a heading of one date",
            {{"Semana del 12/10/2026"}, {"Nombre", "Lun", "Mar"}, {"Ana Ruiz", "Oak", "Elm"}},
            true,
            ymd(2026, 10, 12)},
           {"Spanish list headings",
            {{"Fecha", "Nombre", "Obra"}, {"12/10/2026", "Ana Ruiz", "Oak St"}},
            true,
            nullopt},
           {"English list headings",
            {{"Date", "Name", "Job"}, {"12/10/2026", "Ann Lee", "Oak St"}},
            false,
            nullopt},
           {"headings in both languages",
            {{"Fecha", "Name", "Obra"}, {"12/10/2026", "Ann Lee", "Oak St"}},
            false,
            nullopt},
           {"a date above 12 second outweighs Spanish words",
            {{"Fecha", "Nombre", "Obra"}, {"10/13/2026", "Ana Ruiz", "Oak St"}},
            false,
            nullopt},
           {"Spanish words and no numeric date",
            {{"Fecha", "Nombre", "Obra"}, {"Oct 12", "Ana Ruiz", "Oak St"}},
            false,
            nullopt},
       }) {
    const Grid grid = grid_of(c.rows);
    const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
    EXPECT_EQ(ctx.day_first, c.day_first) << c.what;
    // The heading is checked only where the case names one. ASSERT stops the case before indexing
    // into an empty list.
    if (c.heading) {
      ASSERT_EQ(ctx.week_headings.size(), 1u) << c.what;
      EXPECT_EQ(ctx.week_headings[0].date, *c.heading) << c.what;
    }
  }
}

// The example week from real spreadsheet programs holds no crew, roster or
// heading, in either orientation.
TEST(FindCrews, ExampleWeekFile) {
  // The same example week saved by two spreadsheet programs in two formats; each must read and
  // hold a sheet before the search runs.
  for (const char* name : {"example-week.libreoffice.xlsx", "example-week.gnumeric.ods"}) {
    const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    ASSERT_TRUE(book && !book->sheets.empty()) << name;
    const Grid grid = build_grid(book->sheets.front(), 0);
    // Checked turned as well, so neither orientation finds crews, rosters or headings in an
    // ordinary week.
    const Grid turned = transpose(grid);
    for (const Grid* g : {&grid, &turned}) {
      const SheetContext ctx = find_crews(*g, kToday, kNoAnswers, kNoModel);
      EXPECT_TRUE(ctx.crews.empty()) << name;
      EXPECT_TRUE(ctx.used_cells.empty()) << name;
      EXPECT_FALSE(ctx.roster) << name;
      EXPECT_TRUE(ctx.week_headings.empty()) << name;
      EXPECT_FALSE(ctx.day_first) << name;
    }
  }
}

// Rows shorter than the grid and missing date rows read as blank and undated.
TEST(FindCrews, ShortRowsReadAsEmpty) {
  // Built by hand so that rows hold fewer cells than col_map has columns (row 1 one cell, row 2
  // none) and dates covers only one row. The search and adjacent_run must read the missing cells
  // as blank and undated.
  Grid grid;
  grid.row_map = {0, 1, 2};
  grid.col_map = {0, 1};
  grid.cells = {
      {Cell::from_text("Crew 1"), Cell::from_text("Crew 2")}, {Cell::from_text("Rosa Vidal")}, {}};
  grid.dates = {{std::nullopt, std::nullopt}};
  grid.filled_counts = {2, 1};
  const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
  // "Crew 2" has no name under it, so only "Crew 1" yields a crew, and cell (0, 1) stays unused.
  EXPECT_EQ(crews_of(ctx.crews), (Crews{{"crew 1", {"Crew 1", {"Rosa Vidal"}}}}));
  EXPECT_EQ(used_of(ctx), (Positions{{0, 0}, {1, 0}}));
  EXPECT_FALSE(ctx.roster);
  // The missing cell at row 1, column 1 is blank, so its run is itself alone, while the two filled
  // cells of row 0 run together.
  EXPECT_EQ(adjacent_run(grid, 1, 1), (std::vector<std::size_t>{1}));
  EXPECT_EQ(adjacent_run(grid, 0, 1), (std::vector<std::size_t>{0, 1}));
}

// The layout choice gives the crew search the grid's text numbers and one
// memo for both orientations; the contexts are those of the search alone,
// whichever orientation fills the memo first.
TEST(FindCrews, SharedNumbersAndMemoChangeNothing) {
  // Sheets chosen to reach crews in a cell, label columns, a dash label over dated cells, both
  // roster forms, and a week-ending heading with a day-first date.
  const std::vector<Texts> sheets = {
      {{"Crew 2: Rosa Vidal, Omar Quinn", "Week of 10/12"}, {"Rosa Vidal", "Oak St"}},
      {{"Crew 1", "Crew 2"}, {"Rosa Vidal", "Omar Quinn"}, {"Dan Lee", "Lena Park"}},
      {{"CREW 2 -", "Rosa Vidal", "Omar Quinn"}, {"Mon 10/12", "Tue 10/13", "Wed 10/14"}},
      {{"Staff", "Week"}, {"Rosa Vidal", "Oak St remodel"}, {"Omar Quinn", "Smith remodel"}},
      {{"Staff:"}, {"Rosa Vidal"}, {"Omar Quinn"}, {"W/E 10/16", "13/10/2026", "Oak St"}},
  };
  // Compares every field the search fills; the grid and today come from the caller and are left
  // out.
  const auto expect_same = [](const SheetContext& got, const SheetContext& want, const char* what,
                              std::size_t sheet) {
    EXPECT_EQ(got.week_headings, want.week_headings) << what << " " << sheet;
    EXPECT_EQ(got.roster, want.roster) << what << " " << sheet;
    EXPECT_EQ(crews_of(got.crews), crews_of(want.crews)) << what << " " << sheet;
    EXPECT_EQ(used_of(got), used_of(want)) << what << " " << sheet;
    EXPECT_EQ(got.day_first, want.day_first) << what << " " << sheet;
  };
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const Grid grid = grid_of(sheets[i]);
    const Grid turned = transpose(grid);
    // Text numbers are computed once on the grid as read and mapped onto the turned grid, instead
    // of being counted again.
    const TextNumbers numbers = number_texts(grid);
    const TextNumbers turned_numbers = transpose_numbers(numbers, turned);
    // Sized by the count of distinct numbered texts, so both orientations index one table.
    CrewSearchMemo memo(numbers.count());
    // The turned grid runs first and fills the memo, and the grid as read then reuses those
    // entries. Comparing each with a plain call shows that the memo's contents do not depend on
    // which orientation filled them.
    const SheetContext turned_shared =
        find_crews(turned, kToday, kNoAnswers, kNoModel, &turned_numbers, &memo);
    const SheetContext shared = find_crews(grid, kToday, kNoAnswers, kNoModel, &numbers, &memo);
    expect_same(shared, find_crews(grid, kToday, kNoAnswers, kNoModel), "as read", i);
    expect_same(turned_shared, find_crews(turned, kToday, kNoAnswers, kNoModel), "turned", i);
  }
}

// Label and members are trimmed and their inner runs of spaces collapsed, and blank members are
// dropped. The key is the folded label. The second "crew b" adds nothing, because the first list
// wins. "Crew C", left with no members, registers no crew.
TEST(RegisterCrew, CollapsesAndKeepsTheFirst) {
  CrewMap crews;
  register_crew("  Crew   B ", std::vector<std::string>{" Rosa  Vidal ", "  ", "Omar Quinn"},
                crews);
  register_crew("crew b", std::vector<std::string>{"Dan Lee"}, crews);
  register_crew("Crew C", std::vector<std::string>{" ", ""}, crews);
  EXPECT_EQ(crews_of(crews), (Crews{{"crew b", {"Crew B", {"Rosa Vidal", "Omar Quinn"}}}}));
}

// Only trailing colons, dashes and equals signs go, together with the spaces, including no-break
// spaces, among and around them. Marks at the start or inside stay, and text of marks alone
// becomes empty.
TEST(CrewLabel, DropsTheClosingColonsAndDashes) {
  const struct {
    const char* what;
    std::string_view text;
    std::string_view label;
  } cases[] = {
      {"colon", "Crew A:", "Crew A"},
      {"spaced hyphen", "Crew A -", "Crew A"},
      {"en dash", "Team 2 \u2013", "Team 2"},
      {"em dash", "Team 2\u2014", "Team 2"},
      {"a run of them with spaces between", " Crew B :- \u2013 ", "Crew B"},
      {"no-break spaces", "Crew\u00A0F\u00A0:\u00A0", "Crew\u00A0F"},
      {"nothing to drop", "Crew D", "Crew D"},
      {"a leading dash stays", "- Crew E", "- Crew E"},
      {"a dash inside stays", "Crew A-2", "Crew A-2"},
      {"only marks", ": -", ""},
      {"an equals sign", "Crew A =", "Crew A"},
      {"a cut sequence at the end stays", "Crew G \xE2\x80", "Crew G \xE2\x80"},
  };
  // The text and the label are string_views, so each case compares bytes, including the no-break
  // spaces and the trailing cut sequence.
  for (const auto& c : cases) EXPECT_EQ(crew_label(c.text), c.label) << c.what;
}

TEST(AdjacentRun, FollowsTheSheetAsRead) {
  // Sheet columns 0, 1 and 3: the blank column 2 vanishes from the grid but
  // still parts its neighbours.
  const Grid grid = grid_of({{"a", "b", "", "c"}, {"d", "", "", "e"}});
  using Run = std::vector<std::size_t>;
  // Grid columns 0, 1 and 2 stand for sheet columns 0, 1 and 3. "a" and "b" are neighbours in the
  // sheet, but "c" sits past the blank sheet column 2, so it runs alone.
  EXPECT_EQ(adjacent_run(grid, 0, 0), (Run{0, 1}));
  EXPECT_EQ(adjacent_run(grid, 0, 1), (Run{0, 1}));
  EXPECT_EQ(adjacent_run(grid, 0, 2), (Run{2}));
  // In row 1 the sheet's column 1 is blank, so "d" runs alone.
  EXPECT_EQ(adjacent_run(grid, 1, 0), (Run{0}));
  EXPECT_EQ(adjacent_run(grid, 1, 1), (Run{1}));  // blank: itself alone
  // Out-of-range positions yield the given column alone instead of failing.
  EXPECT_EQ(adjacent_run(grid, 9, 0), (Run{0}));  // outside the grid
  EXPECT_EQ(adjacent_run(grid, 0, 9), (Run{9}));

  // Transposed, a run follows one sheet column down its rows.
  const Grid turned = transpose(grid_of({{"a", "x"}, {"b", ""}, {"", ""}, {"c", "y"}}));
  EXPECT_EQ(adjacent_run(turned, 0, 0), (Run{0, 1}));
  EXPECT_EQ(adjacent_run(turned, 0, 2), (Run{2}));
}

TEST(LineTests, TitleLines) {
  struct Case {
    const char* text;
    bool title;
  };
  // A week or schedule title, or a month with a year, counts as a title. A bare month, a day range
  // without a year, a span of two dates and a person's name do not, and neither does the empty
  // string.
  for (const Case& c : std::vector<Case>{
           {"Week of 3/9", true},
           {"Weekly Schedule", true},
           {"Horario semanal", true},
           {"Week 12", true},
           {"Semana 3", true},
           {"Weekend crew", false},
           {"March 2026", true},
           {"June 2026", true},
           {"Oct 5 2026", true},
           {"Oct 5 - 11", false},
           {"June", false},
           {"June 1 to June 5 2026", false},
           {"Rosa Vidal", false},
           {"", false},
       }) {
    EXPECT_EQ(is_title_line(c.text, kToday), c.title) << c.text;
  }
}

TEST(LineTests, FooterLines) {
  struct Case {
    std::string text;
    bool footer;
  };
  // Signatures, page marks with a number, notes with text, bullet lines, approvals and update
  // lines are footers, and so is any line of ten or more words or over 70 characters. The 70 and
  // 71 character cases pin that limit, and "Page remodel" shows that a job named like a page word
  // is no footer.
  for (const Case& c : std::vector<Case>{
           {"Signature: ____________", true},
           {"Signed off by Rosa Vidal", true},
           {"Page 2 of 3", true},
           {"Page2", false},
           {"Page: 2", true},
           {"Page remodel", false},  // a job named after a Page
           {"* all crews bring ladders", true},
           {"Notes: bring ladders", true},
           {"Notes", false},
           {"Approved", true},
           {"Last updated Monday", true},
           {"bring the long ladders and the tarps to the Oak job", true},  // ten words
           {"bring the ladders and the tarps to Oak", false},              // eight words
           {std::string(70, 'x'), false},
           {std::string(71, 'x'), true},
           {"Rosa Vidal", false},
       }) {
    EXPECT_EQ(is_footer_line(c.text), c.footer) << c.text;
  }
}

TEST(LineTests, HeadersThatListSurnameFirst) {
  struct Case {
    const char* what;
    const char* header;
    bool surname_first;
  };
  // A comma must part two halves that name the surname first and the given name second, in English
  // or Spanish, alone or in brackets. Reversed halves, one half, or a comma between other words do
  // not count.
  for (const Case& c : std::vector<Case>{
           {"the halves alone", "Last, First", true},
           {"in brackets after a word", "Name (Last, First)", true},
           {"two-word halves", "Last name, first name", true},
           {"Spanish", "Apellido, Nombre", true},
           {"first name first", "First, Last", false},
           {"one half only", "Last name", false},
           {"no comma", "Name (last first)", false},
           {"a comma between other words", "Crew, team", false},
       }) {
    // The header is folded first, so the check sees the same form as the search's own folded
    // texts.
    EXPECT_EQ(header_lists_surname_first(fold_text(c.header)), c.surname_first) << c.what;
  }
}

// Arguments are the headings, the block's row, and the block's first and end columns. The headings
// are placed so that each rule in the case names can be picked out on its own.
TEST(WeekHeadingDate, PicksTheHeadingThatGovernsABlock) {
  const WeekHeading upper{2, 3, ymd(2026, 10, 12)};
  const WeekHeading left{8, 0, ymd(2026, 10, 19)};
  const WeekHeading far{1, 12, ymd(2026, 10, 26)};
  struct Case {
    const char* what;
    std::vector<WeekHeading> headings;
    std::size_t row, first, end;
    std::optional<Date> week;
  };
  // With several headings on one row, the later column wins. A list row, with a span reaching to
  // column 99, takes the last heading at or above its row. No headings give nullopt.
  for (const Case& c : std::vector<Case>{
           {"the window wins over a nearer row", {upper, left}, 10, 4, 10, upper.date},
           {"else the nearest heading left of the end", {left}, 10, 4, 10, left.date},
           {"else the nearest heading at all", {far}, 10, 4, 10, far.date},
           {"a block above every heading takes the first", {upper, left}, 1, 4, 10, upper.date},
           {"no headings", {}, 10, 0, 10, std::nullopt},
           {"the latest in the window on one row",
            {{2, 3, ymd(2026, 10, 5)}, {2, 5, ymd(2026, 10, 12)}},
            10,
            4,
            10,
            ymd(2026, 10, 12)},
           {"the greatest column left of the end on one row",
            {{8, 1, ymd(2026, 10, 12)}, {8, 0, ymd(2026, 10, 5)}},
            10,
            4,
            10,
            ymd(2026, 10, 12)},
           {"a list row takes the last heading at or above it", {upper, left}, 8, 0, 99, left.date},
       }) {
    EXPECT_EQ(week_heading_date(c.headings, c.row, c.first, c.end), c.week) << c.what;
  }
}

// A heading gives a date as written; the week it governs starts on the Monday
// of that date's week.
TEST(WeekHeadingDate, WeekStartsOnTheMondayOfTheHeadingsWeek) {
  // The texts name days 12, 16, 18 and 14 of one month. Every one maps back to the Monday the
  // 12th, so a week-ending Sunday closes its week instead of starting the next.
  for (const char* text : {"Week of 10/12", "W/E 10/16", "W/E Sun 10/18", "Wk of 10/14"}) {
    const auto date = week_of_date(text, kToday);
    ASSERT_TRUE(date) << text;
    const std::vector<WeekHeading> headings = {{0, 0, *date}};
    // Row 3 with columns 0 to 6 lies below the single heading at (0, 0), so that heading governs
    // the block whatever the date it gives.
    EXPECT_EQ(week_heading_date(headings, 3, 0, 6), ymd(2026, 10, 12)) << text;
  }
}

}  // namespace
}  // namespace kestrova
