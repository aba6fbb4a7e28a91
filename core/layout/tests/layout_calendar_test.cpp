/*
 * Checks how calendar-shaped sheets are read: single day-number cells, short week rows, the lines
 * of one day's box, whole month and dated calendars, and workbooks from xlsx and ods fixtures.
 * Each case builds a Grid from text rows through testing::sheet_of and build_grid, runs find_crews
 * with a fixed today and the shared empty answers and model, then hands the context to
 * read_calendar or read_day_box. Readings are turned into text lines by show, shown and dates_of,
 * so expected results are plain strings. Table cases carry a label that is streamed into each
 * failure message to name the failing case.
 */
#include "core/layout/layout_calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/layout/cells.h"
#include "core/layout/grid.h"
#include "core/layout/layout_sheet.h"
#include "core/read/read_source.h"
#include "core/text/lexicon.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;
using std::nullopt;
using testing::ymd;

// A fixed today makes year-less month words give the same result on every run. With 2026-10-10,
// "March" resolves to March 2027, five months ahead, rather than March 2026, seven months back.
const Date kToday = ymd(2026, 10, 10);
// Default-constructed answers and model, passed to find_crews by every helper below.
const Answers kNoAnswers;
const NoModel kNoModel;

// The name is set before build_grid because a sheet's name can decide the month, as in the case
// whose sheet is called "May". The 0 given to build_grid turns up as the third field of cell
// references; CellsAreSheetPositions passes 3 and gets 3 back.
Grid grid_of(const Texts& rows, std::string name = "Sheet1") {
  Sheet sheet = testing::sheet_of(rows);
  sheet.name = std::move(name);
  return build_grid(std::move(sheet), 0);
}

// One assignment as a line: "2026-05-01 Lena @ Oak St", "2026-05-02 Omar: Off",
// "2026-05-07 open: Oak St", with its time, part of day and note when present.
std::string show(const Assignment& a) {
  // Branches run unstaffed first, then a day-off status, then person at job. So an unstaffed entry
  // never prints a person, and a missing person or job prints as "?".
  std::string out = iso(a.date) + " ";
  if (a.unstaffed) {
    out += "open: " + a.job.value_or("?");
  } else if (a.status) {
    out += a.person.value_or("?") + ": " + std::string(off_kind_label(*a.status));
  } else {
    out += a.person.value_or("?") + " @ " + a.job.value_or("?");
  }
  // A time is printed only when both ends are set, through testing::show_time, e.g. "
  // 07:00-15:30".
  if (a.start && a.end) out += " " + testing::show_time({*a.start, *a.end});
  if (a.part_of_day) out += " " + testing::part_name(*a.part_of_day);
  if (a.note) out += " [" + *a.note + "]";
  return out;
}

// Keeps the order of the reading, so an expected list must follow the order read_calendar emits,
// not date order. AClosedDayIsADayOffForEveryone lists the 29th before the 25th's day-offs.
Lines shown(const std::vector<Assignment>& assignments) {
  Lines out;
  for (const Assignment& a : assignments) out.push_back(show(a));
  return out;
}

// One ISO date per assignment, with duplicates kept, so a day with two entries appears twice.
Lines dates_of(const std::vector<Assignment>& assignments) {
  Lines out;
  for (const Assignment& a : assignments) out.push_back(iso(a.date));
  return out;
}

// Every date from first to last, as ISO texts.
Lines days(Date first, Date last) {
  // Both ends are included, and a first date after the last gives an empty list.
  Lines out;
  for (Date d = first; d <= last; d = *d.add_days(1)) out.push_back(iso(d));
  return out;
}

// Joins runs of expected dates that skip days, such as a week with blank day cells.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A week row whose day cells carry a box line of their own, so that every day
// that gets a date gives one assignment on it.
std::vector<std::string> week(const std::vector<std::string>& numbers) {
  std::vector<std::string> row;
  // An empty number stays an empty cell, so a blank slot in a short row has no box line and gives
  // no assignment.
  for (const std::string& n : numbers) row.push_back(n.empty() ? "" : n + "\nLena @ Oak St");
  return row;
}

// The same seven weekday headers starting on Sunday or on Monday, so a given grid column stands
// for a different weekday in each.
const std::vector<std::string> kSunFirst = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::vector<std::string> kMonFirst = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// today can be moved for cases whose month search depends on it. A nullopt result means the sheet
// was not taken as a calendar, which is what every NotACalendar case expects.
std::optional<SheetReading> calendar_of(const Grid& grid, Date today = kToday) {
  const SheetContext ctx = find_crews(grid, today, kNoAnswers, kNoModel);
  return read_calendar(ctx);
}

// Accepted day numbers are 1 to 31, taken from the first line of a text cell or from a
// whole-valued number cell. Signs other than a single plus, fractions, ordinals and text too long
// for any integer give nullopt, and so do NaN, infinity and huge values.
TEST(DayNumber, Cells) {
  struct Case {
    const char* what;
    Cell cell;
    std::optional<unsigned> day;
  };
  const auto number = [](double v) {
    Cell c;
    c.kind = CellKind::Number;
    c.number = v;
    // The text "n" is no number. So a number cell's case shows that the day comes from its number
    // and not its text.
    c.text = "n";
    return c;
  };
  const std::vector<Case> cases = {
      {"a plain day", Cell::from_text("7"), 7},
      {"a leading zero", Cell::from_text("07"), 7},
      {"a plus sign", Cell::from_text("+7"), 7},
      {"white space around it", Cell::from_text(" 12 "), 12},
      {"the first line only", Cell::from_text("12\nLena @ Oak St"), 12},
      {"the last day", Cell::from_text("31"), 31},
      {"many leading zeros", Cell::from_text("000000000000000000000012"), 12},
      {"above 31", Cell::from_text("32"), nullopt},
      {"zero", Cell::from_text("0"), nullopt},
      {"negative", Cell::from_text("-3"), nullopt},
      {"an ordinal", Cell::from_text("3rd"), nullopt},
      {"a fraction", Cell::from_text("3.0"), nullopt},
      {"a sign alone", Cell::from_text("+"), nullopt},
      {"two signs", Cell::from_text("++3"), nullopt},
      {"too long for any integer", Cell::from_text("184467440737095516170000000001"), nullopt},
      {"a first line that is no number", Cell::from_text("Lena\n12"), nullopt},
      {"empty", Cell::empty(), nullopt},
      {"a whole number cell", number(5), 5},
      {"a number cell with a fraction", number(5.5), nullopt},
      {"a number cell of 0", number(0), nullopt},
      {"a number cell of 32", number(32), nullopt},
      {"a negative number cell", number(-1), nullopt},
      {"a huge number cell", number(1e300), nullopt},
      {"not a number", number(std::nan("")), nullopt},
      {"infinity", number(std::numeric_limits<double>::infinity()), nullopt},
  };
  for (const Case& c : cases) {
    // A one-cell grid whose row_map and col_map are both {0}, so grid position (0,0) is the case's
    // cell.
    Grid grid;
    grid.row_map = {0};
    grid.col_map = {0};
    grid.cells = {{c.cell}};
    EXPECT_EQ(day_number(grid, 0, 0), c.day) << c.what;
  }
  // Row 3, column 7 lies outside a one-cell grid and gives nullopt.
  EXPECT_EQ(day_number(grid_of({{"5"}}), 3, 7), nullopt) << "beyond the grid";
}

// The rows accepted here hold one or two consecutive, rising day numbers at an edge of the week,
// with every other cell blank or white space, including the column outside the week. The result
// has seven slots, each a day or nullopt. Three days, a gap, a falling pair, a box line or an
// outside note all give nullopt.
TEST(PartialWeekRow, Rows) {
  struct Case {
    const char* what;
    std::vector<std::string> row;  // grid column 0 is outside the week, 1..7 inside
    std::optional<DayNumbers> days;
  };
  const std::vector<Case> cases = {
      {"two days at the start of a month",
       {"", "", "", "", "", "", "1", "2"},
       DayNumbers{nullopt, nullopt, nullopt, nullopt, nullopt, 1, 2}},
      {"one day at the end of a month",
       {"", "31", "", "", "", "", "", ""},
       DayNumbers{31, nullopt, nullopt, nullopt, nullopt, nullopt, nullopt}},
      {"two days at the end",
       {"", "29", "30"},
       DayNumbers{29, 30, nullopt, nullopt, nullopt, nullopt, nullopt}},
      {"two days that do not follow", {"", "29", "", "31"}, nullopt},
      {"two days in the wrong order", {"", "2", "1"}, nullopt},
      {"three days", {"", "1", "2", "3"}, nullopt},
      {"a box line beside the day", {"", "31", "Lena @ Oak St"}, nullopt},
      {"a note outside the week", {"bring ladders", "31"}, nullopt},
      {"blank white space beside it",
       {"", "31", "  "},
       DayNumbers{31, nullopt, nullopt, nullopt, nullopt, nullopt, nullopt}},
      {"no day at all", {"", "Lena @ Oak St"}, nullopt},
  };
  for (const Case& c : cases) {
    // A header row keeps the eight columns in the grid.
    const Grid grid = grid_of({{"Notes", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}, c.row});
    std::vector<WeekColumn> columns;
    // Grid columns 1 to 7 take weekdays 0 to 6, which leaves column 0, headed "Notes", outside the
    // week.
    for (std::size_t i = 0; i < 7; ++i) columns.push_back({i + 1, static_cast<Weekday>(i)});
    // Row 1 is c.row, right under the header row.
    EXPECT_EQ(partial_week_row(grid, columns, 1), c.days) << c.what;
  }
}

// week() gives every dated day exactly one assignment, so the expected dates are just the days the
// calendar placed. Fields left unset mean no unread lines, the shared today and the sheet name
// "Sheet1".
TEST(ReadCalendar, DatesOfTheDays) {
  struct Case {
    const char* what;
    Texts rows;
    Lines dates;
    std::uint64_t unread = 0;
    Date today = kToday;
    std::string sheet = "Sheet1";
  };
  // Worked weekday fits. May 1 2026 is a Friday, so under kSunFirst it sits in the sixth slot.
  // July 1 2026 is a Wednesday, which matches the untitled row whose 1 sits in the third kMonFirst
  // column. February 1 2026 is a Sunday, so under kMonFirst the title does not fit: the six days
  // 1-3 and 8-10 are still dated, with an unread count of 6. "3/2" read month first is Monday
  // 2026-03-02, while "16/2" can only be day first, Monday 2026-02-16. "5/10" under "Lun" is
  // Monday 2026-10-05, while read month first it would be a Sunday.
  const std::vector<Case> cases = {
      {"short rows at both ends of May",
       {{"May 2026"},
        kSunFirst,
        week({"", "", "", "", "", "1", "2"}),
        week({"3", "4", "5", "6", "7", "8", "9"}),
        week({"10", "11", "12", "13", "14", "15", "16"}),
        week({"17", "18", "19", "20", "21", "22", "23"}),
        week({"24", "25", "26", "27", "28", "29", "30"}),
        week({"31"})},
       days(ymd(2026, 5, 1), ymd(2026, 5, 31))},
      {"a first row of four days is an ordinary week",
       {{"July 2026"},
        kMonFirst,
        week({"", "", "1", "2", "3", "4", ""}),
        week({"6", "7", "8", "9", "10", "11", "12"})},
       days(ymd(2026, 7, 1), ymd(2026, 7, 4)) + days(ymd(2026, 7, 6), ymd(2026, 7, 12))},
      {"the days of the month before in the first row",
       {{"April 2026"},
        kSunFirst,
        week({"29", "30", "31", "1", "2", "3", "4"}),
        week({"5", "6", "7", "8", "9", "10", "11"})},
       days(ymd(2026, 3, 29), ymd(2026, 4, 11))},
      {"the days of the month after in the last row",
       {{"April 2026"},
        kMonFirst,
        week({"20", "21", "22", "23", "24", "25", "26"}),
        week({"27", "28", "29", "30", "1", "2", "3"})},
       days(ymd(2026, 4, 20), ymd(2026, 5, 3))},
      {"across a year end",
       {{"December 2026"},
        kMonFirst,
        week({"21", "22", "23", "24", "25", "26", "27"}),
        week({"28", "29", "30", "31", "1", "2", "3"})},
       days(ymd(2026, 12, 21), ymd(2027, 1, 3))},
      {"a month word among other words",
       {{"Crew plan May 2026"}, kSunFirst, week({"3", "4", "5"}), week({"10", "11", "12"})},
       days(ymd(2026, 5, 3), ymd(2026, 5, 5)) + days(ymd(2026, 5, 10), ymd(2026, 5, 12))},
      {"the title row nearest the header decides",
       {{"March 2026"},
        {"Crew", "May 2026"},
        kSunFirst,
        week({"3", "4", "5"}),
        week({"10", "11", "12"})},
       days(ymd(2026, 5, 3), ymd(2026, 5, 5)) + days(ymd(2026, 5, 10), ymd(2026, 5, 12))},
      {"a month without a year is the one nearest today",
       {{"March"}, kMonFirst, week({"1", "2", "3"}), week({"8", "9", "10"})},
       days(ymd(2027, 3, 1), ymd(2027, 3, 3)) + days(ymd(2027, 3, 8), ymd(2027, 3, 10))},
      {"the sheet's name names the month",
       {{"Crew plan"}, kSunFirst, week({"3", "4", "5"}), week({"10", "11", "12"})},
       days(ymd(2026, 5, 3), ymd(2026, 5, 5)) + days(ymd(2026, 5, 10), ymd(2026, 5, 12)),
       0,
       ymd(2026, 4, 1),
       "May"},
      {"an untitled month from the first week's weekdays",
       {kMonFirst, week({"", "", "1", "2", "3", "4", "5"}),
        week({"6", "7", "8", "9", "10", "11", "12"})},
       days(ymd(2026, 7, 1), ymd(2026, 7, 12))},
      {"a title whose month does not fit the weekdays",
       {{"February 2026"}, kMonFirst, week({"1", "2", "3"}), week({"8", "9", "10"})},
       days(ymd(2026, 2, 1), ymd(2026, 2, 3)) + days(ymd(2026, 2, 8), ymd(2026, 2, 10)),
       6},
      {"a week that runs into the next month",
       {{"March 2026"},
        kMonFirst,
        week({"23", "24", "25", "26", "27", "28", "29"}),
        week({"30", "31", "1"})},
       days(ymd(2026, 3, 23), ymd(2026, 4, 1))},
      {"a trailing row of two days",
       {{"June 2026"},
        kMonFirst,
        week({"15", "16", "17", "18", "19", "20", "21"}),
        week({"22", "23", "24", "25", "26", "27", "28"}),
        week({"29", "30"})},
       days(ymd(2026, 6, 15), ymd(2026, 6, 30))},
      {"a short row with a note is passed over for the one below it",
       {{"June 2026"},
        kMonFirst,
        week({"15", "16", "17", "18", "19", "20", "21"}),
        week({"22", "23", "24", "25", "26", "27", "28"}),
        {"29", "30", "", "", "", "", "", "bring ladders"},
        week({"29", "30"})},
       days(ymd(2026, 6, 15), ymd(2026, 6, 30)),
       2},
      {"a first short row that does not continue the days ends the search",
       {{"June 2026"},
        kMonFirst,
        week({"15", "16", "17", "18", "19", "20", "21"}),
        week({"22", "23", "24", "25", "26", "27", "28"}),
        {"5"},
        week({"29", "30"})},
       days(ymd(2026, 6, 15), ymd(2026, 6, 22)) + Lines{"2026-06-22", "2026-06-23", "2026-06-23"} +
           days(ymd(2026, 6, 24), ymd(2026, 6, 28)),
       3},
      {"a leading row that does not lead into the first week",
       {{"May 2026"},
        kSunFirst,
        week({"", "", "", "", "", "1"}),
        week({"3", "4", "5", "6", "7", "8", "9"}),
        week({"10", "11", "12", "13", "14", "15", "16"})},
       days(ymd(2026, 5, 3), ymd(2026, 5, 16))},
      {"a first week right under the header",
       {{"May 2026"}, kSunFirst, week({"3", "4", "5"}), week({"10", "11", "12"})},
       days(ymd(2026, 5, 3), ymd(2026, 5, 5)) + days(ymd(2026, 5, 10), ymd(2026, 5, 12))},
      {"full dates make a dated calendar",
       {{"Mon", "Tue", "Wed", "Thu", "Fri"},
        {"3/2", "3/3", "3/4", "3/5", "3/6"},
        {"Lena @ Oak St", "", "", "", "Lena @ Oak St"},
        {"3/9", "3/10", "3/11", "3/12", "3/13"},
        {"", "Lena @ Oak St"}},
       {"2026-03-02", "2026-03-06", "2026-03-10"},
       0,
       ymd(2026, 3, 1)},
      {"a row of dates with a first number above 12 is day first",
       {{"Mon", "Tue", "Wed", "Thu", "Fri"},
        {"16/2", "17/2", "18/2", "19/2", "20/2"},
        {"Lena @ Oak St"},
        {"23/2", "24/2", "25/2", "26/2", "27/2"},
        {"", "", "", "", "Lena @ Oak St"}},
       {"2026-02-16", "2026-02-27"},
       0,
       ymd(2026, 3, 1)},
      {"a dated calendar needs no title and ignores the one there",
       {{"July 2026"},
        {"Mon", "Tue", "Wed", "Thu", "Fri"},
        {"3/2/2026", "3/3/2026", "3/4/2026"},
        {"Lena @ Oak St"},
        {"3/9/2026", "3/10/2026", "3/11/2026"},
        {"Lena @ Oak St"}},
       {"2026-03-02", "2026-03-09"}},
      // One week is a calendar where its days are known for sure: by a title
      // whose month puts them on their weekdays, or by their dates.
      {"one week row under a title that puts its days on their weekdays",
       {{"May 2026"}, kSunFirst, week({"3", "4", "5", "6", "7", "8", "9"})},
       days(ymd(2026, 5, 3), ymd(2026, 5, 9))},
      {"one week row crossing into the titled month",
       {{"May 2026"}, kSunFirst, week({"26", "27", "28", "29", "30", "1", "2"})},
       days(ymd(2026, 4, 26), ymd(2026, 5, 2))},
      {"one row of dates on their weekdays",
       {{"Mon", "Tue", "Wed", "Thu", "Fri"},
        {"11/2", "11/3", "11/4", "11/5", "11/6"},
        {"Lena @ Oak St", "", "", "", "Lena @ Oak St"}},
       {"2026-11-02", "2026-11-06"}},
      {"a header of dated weekdays over one row of boxes",
       {{"Mon 11/2", "Tue 11/3", "Wed 11/4", "Thu 11/5", "Fri 11/6"},
        {"Lena - Oak St\nOmar - Elm Ave", "Lena - Oak St", "", "", "Omar - Elm Ave"}},
       {"2026-11-02", "2026-11-02", "2026-11-03", "2026-11-06"}},
      {"a header of dated days without weekday words, day first",
       {{"Crew board"},
        {"16/11", "17/11", "18/11", "19/11", "20/11"},
        {"Lena - Oak St", "", "", "", "Omar - Elm Ave"}},
       {"2026-11-16", "2026-11-20"}},
      {"a row of small numbers under Spanish headings is day first",
       {{"Lun", "Mar", "Mie", "Jue", "Vie"},
        {"5/10", "6/10", "7/10", "8/10", "9/10"},
        {"Lena - Oak St", "", "", "", "Lena - Oak St"}},
       {"2026-10-05", "2026-10-09"}},
      {"a header of dated weekdays over more weeks of dates",
       {{"Mon 11/2", "Tue 11/3", "Wed 11/4", "Thu 11/5", "Fri 11/6"},
        {"Lena - Oak St"},
        {"11/9", "11/10", "11/11", "11/12", "11/13"},
        {"", "Lena - Oak St"}},
       {"2026-11-02", "2026-11-10"}},
  };
  // ASSERT_TRUE stops this test at the first case that is not read as a calendar, because the
  // checks after it dereference reading.
  for (const Case& c : cases) {
    const auto reading = calendar_of(grid_of(c.rows, c.sheet), c.today);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(dates_of(reading->assignments), c.dates) << c.what;
    EXPECT_EQ(reading->unread, c.unread) << c.what;
    // Every case here is read as a single month-calendar block.
    EXPECT_EQ(reading->layout, LayoutKind::CalendarMonth) << c.what;
    EXPECT_EQ(reading->arrangement, BlockArrangement::Single) << c.what;
  }
}

// Each row set must give no calendar. The causes are a missing or too-short header, out-of-order
// weekdays, a header with a date among its names, a lone week with nothing to fix its days, a row
// with a gap, and dated headers that do not sit on their weekdays, have four or eight days, skip a
// day or stand beside a name column.
TEST(ReadCalendar, NotACalendar) {
  struct Case {
    const char* what;
    Texts rows;
  };
  // Worked checks. November 1 2026 is a Sunday, so "Mon 11/3" falls on a Tuesday. June 3 2026 is a
  // Wednesday, so it does not sit under "Sun". May 3 2026 is a Sunday, which is why the same lone
  // week under "May 2026" is read in DatesOfTheDays.
  const std::vector<Case> cases = {
      {"no header", {{"Crew plan"}, {"1", "2", "3"}, {"8", "9", "10"}}},
      {"four weekday names",
       {{"May 2026"},
        {"Mon", "Tue", "Wed", "Thu"},
        {"4", "5", "6", "7"},
        {"11", "12", "13", "14"}}},
      {"five weekday names and a date",
       {{"May 2026"},
        {"Mon", "Tue", "Wed", "Thu", "Fri", "3/4"},
        {"4", "5", "6", "7", "8"},
        {"11", "12", "13", "14", "15"}}},
      {"weekday names out of order",
       {{"May 2026"}, {"Mon", "Wed", "Tue", "Thu", "Fri"}, {"4", "5", "6"}, {"11", "12", "13"}}},
      {"one week row without a title", {kSunFirst, week({"3", "4", "5", "6", "7", "8", "9"})}},
      {"one week row whose days the titled month puts on other weekdays",
       {{"June 2026"}, kSunFirst, week({"3", "4", "5", "6", "7", "8", "9"})}},
      {"a row with a gap is no week",
       {kSunFirst, {"3", "4", "5", "6", "7", "8", "9"}, {"10", "11", "", "13"}}},
      {"one row of dates and one of day numbers, neither on its weekdays",
       {{"May 2026"}, kMonFirst, {"5/5", "5/6", "5/7"}, {"12", "13", "14"}}},
      {"a header of dated weekdays whose words are not their dates' weekdays",
       {{"Mon 11/3", "Tue 11/4", "Wed 11/5", "Thu 11/6", "Fri 11/7"}, {"Lena - Oak St"}}},
      {"a header of four dated days",
       {{"Mon 11/2", "Tue 11/3", "Wed 11/4", "Thu 11/5"}, {"Lena - Oak St"}}},
      {"a header of dated weekdays beside a name column",
       {{"Name", "Mon 11/2", "Tue 11/3", "Wed 11/4", "Thu 11/5", "Fri 11/6"},
        {"Lena", "Lena - Oak St"}}},
      {"a header of eight dated days",
       {{"11/2", "11/3", "11/4", "11/5", "11/6", "11/7", "11/8", "11/9"}, {"Lena - Oak St"}}},
      {"a header of dates that skip a day",
       {{"11/2", "11/3", "11/5", "11/6", "11/7"}, {"Lena - Oak St"}}},
      {"no title, and no month has its 1st on a Monday and its 2nd on a Wednesday",
       {kMonFirst, {"1", "", "2", "3"}, {"8", "9", "10"}}},
  };
  // EXPECT_FALSE reports every failing case without stopping the loop.
  for (const Case& c : cases) EXPECT_FALSE(calendar_of(grid_of(c.rows))) << c.what;
}

// A box read on its own: row 0 of a one-column grid is the day cell of Tuesday
// 2026-05-12, the rows below it are the box.
struct Box {
  // The reading that read_day_box adds to, starting default-constructed.
  SheetReading reading;
  // The reading's assignments in show form, in the order they were read.
  Lines lines;
};

// Builds the grid and crew context, then reads one box over all grid rows, with the day cell at
// column 0 and the date 2026-05-12. Weekday 1 is Tuesday, the weekday of that date; passing
// another weekday makes the date and the column disagree. last_week decides whether the box may
// stop at a blank row or a lone footer line.
Box read_box(const Texts& rows, bool last_week, Weekday weekday = 1) {
  const Grid grid = grid_of(rows);
  const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
  Box box;
  // {0, weekday} is grid column 0 with its weekday. The rows run from 0 to the grid's row count.
  read_day_box(box.reading, ctx, 0, grid.row_map.size(), last_week, {0, weekday}, ymd(2026, 5, 12));
  box.lines = shown(box.reading.assignments);
  return box;
}

// Each line sits under the day cell "12". read and unread count lines: one line can add to both,
// as "Lena @ 1234" does while giving no assignment, and blank lines add to neither, so the
// two-line case reads 2. The separators "at", en dash, arrow, "=" and runs of spaces all come out
// as " @ ". Times move after the job as 07:00-15:30, and a parenthesis becomes the note.
TEST(ReadDayBox, Lines) {
  struct Case {
    const char* line;
    Lines assignments;
    std::uint64_t read;
    std::uint64_t unread;
  };
  // The prefix show gives every entry dated 2026-05-12.
  const std::string d = "2026-05-12 ";
  const std::vector<Case> cases = {
      {"Lena @ 12 Oak St", {d + "Lena @ 12 Oak St"}, 1, 0},
      {"Lena at Oak St", {d + "Lena @ Oak St"}, 1, 0},
      {"12 Oak St - Lena, Omar", {d + "Lena @ 12 Oak St", d + "Omar @ 12 Oak St"}, 1, 0},
      {"Lena \u2013 Oak St", {d + "Lena @ Oak St"}, 1, 0},
      {"Lena \u2192 Oak St", {d + "Lena @ Oak St"}, 1, 0},
      {"Lena = Oak St", {d + "Lena @ Oak St"}, 1, 0},
      {"Lena   @   Oak St", {d + "Lena @ Oak St"}, 1, 0},
      {"Lena 7:00-15:30 @ Oak St", {d + "Lena @ Oak St 07:00-15:30"}, 1, 0},
      {"Lena @ Oak St (bring ladders)", {d + "Lena @ Oak St [bring ladders]"}, 1, 0},
      {"Lena @ 1234", {}, 1, 1},
      {"Lena: off", {d + "Lena: Off"}, 1, 0},
      {"PTO - Omar", {d + "Omar: PTO"}, 1, 0},
      {"Lena, Omar: sick", {d + "Lena: Sick", d + "Omar: Sick"}, 1, 0},
      {"Oak St - tbd", {d + "open: Oak St"}, 1, 0},
      {"needs 2 - Oak St", {d + "open: Oak St"}, 1, 0},
      {": tbd", {}, 0, 1},
      {"Lena sick", {d + "Lena: Sick"}, 1, 0},
      {"Lena Vidal off", {d + "Lena Vidal: Off"}, 1, 0},
      {"Lena", {}, 0, 1},
      {"Lena Vidal", {}, 0, 1},
      // Day-off phrases after a name, with or without a separator.
      {"Lena out sick", {d + "Lena: Sick"}, 1, 0},
      {"Lena - out sick", {d + "Lena: Sick"}, 1, 0},
      {"Lena on vacation", {d + "Lena: Vacation"}, 1, 0},
      {"Lena (PTO)", {d + "Lena: PTO"}, 1, 0},
      {"Lena Vidal (out sick)", {d + "Lena Vidal: Sick"}, 1, 0},
      {"Lena dr appt", {d + "Lena: Out"}, 1, 0},
      {"Lena & Omar out sick", {d + "Lena: Sick", d + "Omar: Sick"}, 1, 0},
      {"Lena: on leave", {d + "Lena: Out"}, 1, 0},
      // A name with its own day off beside a job is off, not at the job.
      {"Lena (PTO) @ Oak St", {d + "Lena: PTO"}, 1, 0},
      {"Lena out sick, Omar @ Oak St", {d + "Lena: Sick", d + "Omar @ Oak St"}, 1, 0},
      {"Holiday - Lena", {d + "Lena: Holiday"}, 1, 0},
      {"Thanksgiving - Lena, Omar", {d + "Lena: Holiday", d + "Omar: Holiday"}, 1, 0},
      // A job that is closed is no statement about the day.
      {"Oak St - closed", {}, 0, 1},
      {"Lena @ Oak St\n\n  \nOmar @ Smith remodel",
       {d + "Lena @ Oak St", d + "Omar @ Smith remodel"},
       2,
       0},
  };
  for (const Case& c : cases) {
    // Every line is read as a box of a week that is not the last.
    const Box box = read_box({{"12"}, {c.line}}, false);
    EXPECT_EQ(box.lines, c.assignments) << c.line;
    EXPECT_EQ(box.reading.read, c.read) << c.line;
    EXPECT_EQ(box.reading.unread, c.unread) << c.line;
  }
}

// These lines give no assignment but one note, headed with the weekday and month/day of 2026-05-12
// and quoting the line. Lines saying a place is closed add that they were read as a day off for
// everyone; a holiday's name alone does not. Each counts as one read line.
TEST(ReadDayBox, HolidayAndClosedLinesAreTheDaysNote) {
  struct Case {
    const char* line;
    const char* note;
  };
  const std::vector<Case> cases = {
      {"CHRISTMAS - OFFICE CLOSED",
       "Tue 5/12: \u201cCHRISTMAS - OFFICE CLOSED\u201d; read as a day off for everyone."},
      {"HOLIDAY - SHOP CLOSED",
       "Tue 5/12: \u201cHOLIDAY - SHOP CLOSED\u201d; read as a day off for everyone."},
      {"Office closed", "Tue 5/12: \u201cOffice closed\u201d; read as a day off for everyone."},
      {"CLOSED", "Tue 5/12: \u201cCLOSED\u201d; read as a day off for everyone."},
      {"Closed for Thanksgiving",
       "Tue 5/12: \u201cClosed for Thanksgiving\u201d; read as a day off for everyone."},
      {"Company picnic - shop closed",
       "Tue 5/12: \u201cCompany picnic - shop closed\u201d; read as a day off for everyone."},
      {"Memorial Day", "Tue 5/12: \u201cMemorial Day\u201d."},
      {"New Year's Day", "Tue 5/12: \u201cNew Year's Day\u201d."},
  };
  for (const Case& c : cases) {
    const Box box = read_box({{"12"}, {c.line}}, false);
    EXPECT_EQ(box.lines, Lines{}) << c.line;
    EXPECT_EQ(box.reading.notes, Lines{c.note}) << c.line;
    EXPECT_EQ(box.reading.read, 1u) << c.line;
    EXPECT_EQ(box.reading.unread, 0u) << c.line;
  }
}

// Dec 22 2026 is a Tuesday, so "22" sits in the third column of kSunFirst. The closed days become
// a day-off entry for each of the two people the calendar names, placed after all the boxes' own
// entries. The holiday word gives "Holiday", the plain "Office closed" gives "Off", and the quoted
// line becomes each entry's note.
TEST(ReadCalendar, AClosedDayIsADayOffForEveryone) {
  const Grid grid =
      grid_of({{"December 2026"},
               kSunFirst,
               {"", "", "22", "23", "24", "25", "26"},
               {"", "", "Lena @ Oak St", "", "Omar: off", "CHRISTMAS - OFFICE CLOSED"},
               {"", "", "Omar @ Elm St", "", "", "Lena @ Oak St"},
               {"27", "28", "29", "30", "31"},
               {"", "Office closed", "Lena @ Oak St"}});
  const auto reading = calendar_of(grid);
  ASSERT_TRUE(reading);
  // Omar's own day off on the 24th is not repeated; Lena booked on the 25th is
  // off all the same, so the check can say so.
  EXPECT_EQ(
      shown(reading->assignments),
      (Lines{"2026-12-22 Lena @ Oak St", "2026-12-22 Omar @ Elm St", "2026-12-24 Omar: Off",
             "2026-12-25 Lena @ Oak St", "2026-12-29 Lena @ Oak St",
             "2026-12-25 Lena: Holiday [CHRISTMAS - OFFICE CLOSED]",
             "2026-12-25 Omar: Holiday [CHRISTMAS - OFFICE CLOSED]",
             "2026-12-28 Lena: Off [Office closed]", "2026-12-28 Omar: Off [Office closed]"}));
  EXPECT_EQ(
      reading->notes,
      (Lines{"Fri 12/25: \u201cCHRISTMAS - OFFICE CLOSED\u201d; read as a day off for everyone.",
             "Mon 12/28: \u201cOffice closed\u201d; read as a day off for everyone."}));
}

// On a day that already has a booking, a closure that names no holiday is only noted. One that
// names a holiday still gives each person a holiday entry and the note of a day off for everyone.
TEST(ReadCalendar, AClosureThatNamesNoHolidayOnAWorkedDayClosesNothing) {
  struct Case {
    const char* what;
    const char* line;  // written in Tuesday's box, under "Lena @ Oak St"
    Lines days_off;    // the closure's day-off entries
    const char* note;
  };
  const std::vector<Case> cases = {
      {"a yard closed while the crews work",
       "Yard closed",
       {},
       "Tue 12/22: \u201cYard closed\u201d."},
      {"a store closed while the crews work",
       "Store closed",
       {},
       "Tue 12/22: \u201cStore closed\u201d."},
      {"the office closed while the crews work",
       "Office closed - Lena on call",
       {},
       "Tue 12/22: \u201cOffice closed - Lena on call\u201d."},
      {"a lone closed beside work", "CLOSED", {}, "Tue 12/22: \u201cCLOSED\u201d."},
      {"a holiday closure still closes the day, so the booking can be questioned",
       "CHRISTMAS - OFFICE CLOSED",
       {"2026-12-22 Omar: Holiday [CHRISTMAS - OFFICE CLOSED]",
        "2026-12-22 Lena: Holiday [CHRISTMAS - OFFICE CLOSED]"},
       "Tue 12/22: \u201cCHRISTMAS - OFFICE CLOSED\u201d; read as a day off for everyone."},
  };
  for (const Case& c : cases) {
    const Grid grid = grid_of({{"December 2026"},
                               kSunFirst,
                               {"20", "21", "22", "23", "24", "25", "26"},
                               {"", "Omar @ Elm St", "Lena @ Oak St"},
                               {"", "", c.line},
                               {"27", "28", "29", "30", "31"},
                               {"", "Omar @ Elm St"}});
    const auto reading = calendar_of(grid);
    ASSERT_TRUE(reading) << c.what;
    // Entries from the boxes come first, in box order, and the closure's day-off entries follow
    // them.
    Lines expected = {"2026-12-21 Omar @ Elm St", "2026-12-22 Lena @ Oak St",
                      "2026-12-28 Omar @ Elm St"};
    expected.insert(expected.end(), c.days_off.begin(), c.days_off.end());
    EXPECT_EQ(shown(reading->assignments), expected) << c.what;
    EXPECT_EQ(reading->notes, Lines{c.note}) << c.what;
  }
}

// A line holding only a whole name that the calendar books on Monday is left unread, not taken as
// that surname's holiday. The same name with a day-off word, or a first name alone before a
// holiday, still gives a day off. "Easter" beside a leave word is a person, but beside "Holiday"
// it names the day and gives no entry.
TEST(ReadCalendar, ANameThatEndsInADayOffWordIsNoDayOff) {
  struct Case {
    const char* what;
    const char* line;  // Tuesday's box; Monday's box books "Jose Navidad", "Mark Easter", "Lena"
    Lines tuesday;
    std::uint64_t unread;
  };
  const std::vector<Case> cases = {
      {"a surname that is a holiday, alone on its line", "Jose Navidad", {}, 1},
      {"another such surname", "Mark Easter", {}, 1},
      {"a name and a day-off phrase", "Lena out sick", {"2026-12-22 Lena: Sick"}, 0},
      {"the whole name and a day-off word",
       "Jose Navidad off",
       {"2026-12-22 Jose Navidad: Off"},
       0},
      {"a first name alone before a holiday is still that day off",
       "Omar Christmas",
       {"2026-12-22 Omar: Holiday"},
       0},
      {"a holiday's name that is a first name too, at a job",
       "Easter @ Elm St 7a-3p",
       {"2026-12-22 Easter @ Elm St 07:00-15:00"},
       0},
      {"the guard: that name after a person is the holiday",
       "Lena - Easter",
       {"2026-12-22 Lena: Holiday"},
       0},
      // A holiday is not sick nor on leave: beside such a word the name is
      // the person's, on either side.
      {"that name before a leave of one's own", "Easter - Sick", {"2026-12-22 Easter: Sick"}, 0},
      {"that name after a leave of one's own", "PTO - Easter", {"2026-12-22 Easter: PTO"}, 0},
      {"the guard: that name and the holiday is the day", "Easter - Holiday", {}, 0},
  };
  for (const Case& c : cases) {
    const Grid grid = grid_of({{"December 2026"},
                               kSunFirst,
                               {"20", "21", "22", "23", "24", "25", "26"},
                               {"", "Jose Navidad @ Oak St", c.line},
                               {"", "Mark Easter @ Elm St"},
                               {"", "Lena @ Elm St"},
                               {"27", "28", "29", "30", "31"},
                               {"", "Omar @ Elm St"}});
    const auto reading = calendar_of(grid);
    ASSERT_TRUE(reading) << c.what;
    // The expected list is Monday's three bookings, then Tuesday's entries for the case, then the
    // booking on the 28th.
    Lines expected = {"2026-12-21 Jose Navidad @ Oak St", "2026-12-21 Mark Easter @ Elm St",
                      "2026-12-21 Lena @ Elm St"};
    expected.insert(expected.end(), c.tuesday.begin(), c.tuesday.end());
    expected.push_back("2026-12-28 Omar @ Elm St");
    EXPECT_EQ(shown(reading->assignments), expected) << c.what;
    EXPECT_EQ(reading->unread, c.unread) << c.what;
  }
}

// A holiday's name that is a first name too, beside a plain day-off word, is
// the person off where the calendar books that name at a job on another day
// ("Easter @ Elm St"); where it never does, or where the line speaks of the
// day itself, it stays the holiday.
TEST(ReadCalendar, AHolidaysNameTheCalendarBooksIsThePersonOff) {
  struct Case {
    const char* what;
    const char* monday;  // Monday's box, beside "Lena @ Oak St"
    const char* line;    // Tuesday's box, beside "Lena @ Oak St"
    Lines tuesday;       // Tuesday's entries after Lena's, undated
    Lines notes;
  };
  const std::vector<Case> cases = {
      {"the name before an off word", "Easter @ Elm St", "Easter - Off", {"Easter: Off"}, {}},
      {"the name after an off word", "Easter @ Elm St", "Off - Easter", {"Easter: Off"}, {}},
      {"the name and an off word, no separator",
       "Easter @ Elm St",
       "Easter off",
       {"Easter: Off"},
       {}},
      {"booked with hours at the shop", "Easter @ Shop 7a-8a", "Easter - Off", {"Easter: Off"}, {}},
      {"the guard: never booked, the holiday", "Omar @ Elm St", "Easter - Off", {}, {}},
      {"the guard: a closure beside it closes the day for everyone",
       "Easter @ Elm St",
       "Closed - Easter",
       {"Lena: Holiday [Closed - Easter]", "Easter: Holiday [Closed - Easter]"},
       {"Tue 12/22: \u201cClosed - Easter\u201d; read as a day off for everyone."}},
      {"the guard: the holiday's longer name stays the holiday",
       "Easter @ Elm St",
       "Easter Monday - Closed",
       {"Lena: Holiday [Easter Monday - Closed]", "Easter: Holiday [Easter Monday - Closed]"},
       {"Tue 12/22: \u201cEaster Monday - Closed\u201d; read as a day off for everyone."}},
      {"the guard: the name and the holiday is the day",
       "Easter @ Elm St",
       "Easter - Holiday",
       {},
       {"Tue 12/22: \u201cEaster - Holiday\u201d."}},
  };
  for (const Case& c : cases) {
    const Grid grid = grid_of({{"December 2026"},
                               kSunFirst,
                               {"20", "21", "22", "23", "24", "25", "26"},
                               {"", "Lena @ Oak St", "Lena @ Oak St"},
                               {"", c.monday, c.line}});
    // The calendar is read against its own cells, as a workbook's sheet is.
    CellParses parses;
    // ctx keeps only the address of parses, so parses is declared in the same loop body and
    // outlives the read_calendar call that uses it.
    parses.set_schedule(grid);
    SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
    ctx.parses = &parses;
    const auto reading = read_calendar(ctx);
    ASSERT_TRUE(reading) << c.what;
    Lines tuesday;
    for (const std::string& entry : shown(reading->assignments)) {
      // substr(11) drops the 10-character date and its space, leaving text such as "Easter: Off".
      if (entry.starts_with("2026-12-22 ")) tuesday.push_back(entry.substr(11));
    }
    // The booking in the row above always leads Tuesday's entries.
    EXPECT_EQ(tuesday, Lines{"Lena @ Oak St"} + c.tuesday) << c.what;
    EXPECT_EQ(reading->notes, c.notes) << c.what;
  }
}

// Monday's four lines set whether this calendar writes people first or jobs first. Each Tuesday
// line must come out with person and job on the sides that fit, and every case reads with no
// unread lines.
TEST(ReadCalendar, ALineReadsItsSidesAsTheCalendarWritesThem) {
  // Monday's box writes people first, or jobs first.
  const Lines people_first = {"Earl Place Jr. @ 12 Oak St", "Tabitha Pierre @ Hillside Church",
                              "Lena @ Shop 7a-8a", "Omar @ Elm St"};
  const Lines jobs_first = {"12 Oak St: Earl Place Jr.", "Hillside Church: Tabitha Pierre",
                            "Elm St: Lena", "Park Place: Omar"};
  struct Case {
    const char* what;
    const Lines* monday;
    const char* line;  // Tuesday's box
    Lines tuesday;
  };
  const std::vector<Case> cases = {
      {"a surname that is a place word, at a job the calendar names",
       &people_first,
       "Earl Place Jr. @ Hillside Church",
       {"2026-12-22 Earl Place Jr. @ Hillside Church"}},
      {"the same person at the shop, with hours",
       &people_first,
       "Earl Place Jr. @ Shop 7a-8a",
       {"2026-12-22 Earl Place Jr. @ Shop 07:00-08:00"}},
      {"a person the calendar names nowhere else, at a job it does",
       &people_first,
       "Kim Court @ Hillside Church",
       {"2026-12-22 Kim Court @ Hillside Church"}},
      {"neither side named elsewhere, the two ways round near alike",
       &people_first,
       "Drew Way @ Fairview Hollow",
       {"2026-12-22 Drew Way @ Fairview Hollow"}},
      {"a street surname beside a street address",
       &people_first,
       "Bo Park @ 12 Elm St",
       {"2026-12-22 Bo Park @ 12 Elm St"}},
      {"a street surname and a day off",
       &people_first,
       "Ann Hill - PTO",
       {"2026-12-22 Ann Hill: PTO"}},
      {"the jobs side first in a calendar of jobs first",
       &jobs_first,
       "Hillside Church: Earl Place Jr.",
       {"2026-12-22 Earl Place Jr. @ Hillside Church"}},
      // Guards: a line whose own way round the calendar bears out keeps it.
      {"an address first in a calendar of people first",
       &people_first,
       "12 Elm Lane - Lena",
       {"2026-12-22 Lena @ 12 Elm Lane"}},
      {"a job the calendar names, first, before a name it does not",
       &people_first,
       "Hillside Church - Zoe",
       {"2026-12-22 Zoe @ Hillside Church"}},
      {"a place with no first name, first",
       &people_first,
       "Park Place - Omar",
       {"2026-12-22 Omar @ Park Place"}},
      {"a person first in a calendar of jobs first",
       &jobs_first,
       "Lena @ Oak St",
       {"2026-12-22 Lena @ Oak St"}},
  };
  for (const Case& c : cases) {
    Texts rows = {{"December 2026"}, kSunFirst, {"20", "21", "22", "23", "24", "25", "26"}};
    for (std::size_t i = 0; i < c.monday->size(); ++i)
      rows.push_back({"", (*c.monday)[i], i == 0 ? c.line : ""});
    rows.push_back({"27", "28", "29", "30", "31"});
    // The second week books Monday's first line again on the 28th. Only entries dated 2026-12-22
    // are compared.
    rows.push_back({"", (*c.monday)[0]});
    const auto reading = calendar_of(grid_of(rows));
    ASSERT_TRUE(reading) << c.what;
    const Lines all = shown(reading->assignments);
    Lines tuesday;
    for (const std::string& line : all) {
      if (line.starts_with("2026-12-22")) tuesday.push_back(line);
    }
    EXPECT_EQ(tuesday, c.tuesday) << c.what;
    EXPECT_EQ(reading->unread, 0u) << c.what;
  }
}

TEST(ReadDayBox, SplitsAtTheFirstSeparatorInTheirOrder) {
  // ": " comes before " - " in the separators' order, wherever each stands.
  // The people side "Lena - Oak St" then reads as Lena with a note.
  const Box box = read_box({{"12"}, {"Lena - Oak St: Lot 4"}}, false);
  // The split at ": " leaves the people side "... - Oak St", read as one person with the note "Oak
  // St", and "Lot 4" as the job.
  EXPECT_EQ(box.lines, Lines{"2026-05-12 Lena @ Lot 4 [Oak St]"});
}

TEST(ReadDayBox, WhichCellsBelongToTheBox) {
  struct Case {
    const char* what;
    Texts rows;
    bool last_week;
    Lines assignments;
    std::uint64_t unread = 0;
  };
  const std::string d = "2026-05-12 ";
  // A blank sheet row separates the two bookings, followed by a lone "Page 2" line. Outside the
  // last week the box reads on past both and counts "Page 2" as its one unread line.
  const Texts after_a_blank_row = {
      {"12"}, {"Lena @ Oak St"}, {""}, {"Page 2"}, {"Omar @ Smith remodel"}};
  const std::vector<Case> cases = {
      {"the day cell's second line", {{"12\nLena @ Oak St"}}, false, {d + "Lena @ Oak St"}},
      {"a crew list in the box is passed over",
       {{"12\nLena @ Oak St"}, {"Crew 2: Rosa Vidal, Omar Quinn"}, {"Crew 2 @ Oak St"}},
       false,
       {d + "Lena @ Oak St", d + "Rosa Vidal @ Oak St", d + "Omar Quinn @ Oak St"}},
      {"any week but the last reads past blank rows and footers",
       after_a_blank_row,
       false,
       {d + "Lena @ Oak St", d + "Omar @ Smith remodel"},
       1},
      {"the last week ends at a blank sheet row", after_a_blank_row, true, {d + "Lena @ Oak St"}},
      {"the last week ends at a lone footer line",
       {{"12"}, {"Lena @ Oak St"}, {"Page 2"}, {"Omar @ Smith remodel"}},
       true,
       {d + "Lena @ Oak St"}},
      {"a footer line whose people side names nobody ends it too",
       {{"12"}, {"*** end of plan - see office ***"}, {"Omar @ Smith remodel"}},
       true,
       {}},
      {"a long line that names people is read",
       {{"12"}, {"Lena Vidal, Omar Quinn @ the Oak Street remodel job with the upstairs bathroom"}},
       true,
       {d + "Lena Vidal @ the Oak Street remodel job with the upstairs bathroom",
        d + "Omar Quinn @ the Oak Street remodel job with the upstairs bathroom"}},
      {"a footer line beside another cell is read as a line",
       {{"12", ""}, {"Page 2", "x"}, {"Omar @ Smith remodel"}},
       true,
       {d + "Omar @ Smith remodel"},
       1},
  };
  for (const Case& c : cases) {
    // last_week alone decides whether the box stops early; the weekday stays Tuesday.
    const Box box = read_box(c.rows, c.last_week);
    EXPECT_EQ(box.lines, c.assignments) << c.what;
    EXPECT_EQ(box.reading.unread, c.unread) << c.what;
  }
}

TEST(ReadDayBox, CrewNamesAndWeekdays) {
  // The crew line lets "Crew 2 @ Oak St" expand to both members, as in the box-cells case, and
  // marks the reading as having used a crew.
  const Box crew =
      read_box({{"12"}, {"Crew 2: Rosa Vidal, Omar Quinn"}, {"Crew 2 @ Oak St"}}, false);
  EXPECT_TRUE(crew.reading.crew_used);
  // A day whose date falls on another weekday than its column's is read all the
  // same, and counted once as unread.
  const Box monday = read_box({{"12"}, {"Lena @ Oak St"}}, false, 0);
  // Weekday 0 with the Tuesday date still dates the entry 2026-05-12, with read 1 and unread 1.
  EXPECT_EQ(monday.lines, Lines{"2026-05-12 Lena @ Oak St"});
  EXPECT_EQ(monday.reading.read, 1u);
  EXPECT_EQ(monday.reading.unread, 1u);
}

TEST(ReadDayBox, CellsAreSheetPositions) {
  // A blank first column and blank rows: the references are the sheet's own.
  Sheet sheet = testing::sheet_of(
      {{"", ""}, {"", "12\nLena @ Oak St"}, {"", ""}, {"", "Omar @ Smith remodel"}});
  // The 3 passed here comes back as the third field of each CellRef.
  const Grid grid = build_grid(sheet, 3);
  const SheetContext ctx = find_crews(grid, kToday, kNoAnswers, kNoModel);
  SheetReading reading;
  // Grid column 0 is the sheet's column 1, because the blank first column is not in the grid. The
  // references, rows 1 and 3 of column 1, are the sheet's own positions.
  read_day_box(reading, ctx, 0, grid.row_map.size(), false, {0, 1}, ymd(2026, 5, 12));
  ASSERT_EQ(reading.assignments.size(), 2u);
  EXPECT_EQ(reading.assignments[0].cell, (CellRef{1, 1, 3}));
  EXPECT_EQ(reading.assignments[1].cell, (CellRef{3, 1, 3}));
}

TEST(ReadCalendar, ColumnsAndDates) {
  // A blank first column: the column indexes are the sheet's, not the grid's.
  const Grid grid = grid_of({{"", "May 2026"},
                             {"", "Sun", "Mon", "Tue", " Wed ", "Thu", "Fri", "Sat"},
                             {"", "3", "4", "5", "6", "7", "8", "9"},
                             {"", "Lena @ Oak St", "", "", "", "", "", "Omar: off"},
                             {"", "10", "11", "12", "13", "14", "15", "16"}});
  const auto reading = calendar_of(grid);
  ASSERT_TRUE(reading);
  // Each column carries the trimmed header text in both text fields (" Wed " becomes "Wed") and
  // the sheet column index, 1 to 7, shifted by the blank first column.
  const std::vector<Column> columns = {{"Sun", "Sun", 1}, {"Mon", "Mon", 2}, {"Tue", "Tue", 3},
                                       {"Wed", "Wed", 4}, {"Thu", "Thu", 5}, {"Fri", "Fri", 6},
                                       {"Sat", "Sat", 7}};
  EXPECT_EQ(reading->columns, columns);
  EXPECT_EQ(shown(reading->assignments),
            (Lines{"2026-05-03 Lena @ Oak St", "2026-05-09 Omar: Off"}));
  Lines dates;
  // dates runs from the first to the last assignment date with every day between, here 2026-05-03
  // to 2026-05-09, seven dates. The week of the 10th has no entries and adds none.
  for (Date date : reading->dates) dates.push_back(iso(date));
  EXPECT_EQ(dates, days(ymd(2026, 5, 3), ymd(2026, 5, 9)));
  // Two box lines were read, one for each assignment.
  EXPECT_EQ(reading->read, 2u);
  EXPECT_TRUE(reading->jobs.empty());
  EXPECT_TRUE(reading->questions.empty());
  EXPECT_TRUE(reading->notes.empty());
  EXPECT_FALSE(reading->roster);

  // A calendar whose boxes are empty is still a calendar, without dates.
  const auto empty =
      calendar_of(grid_of({{"May 2026"}, kSunFirst, {"3", "4", "5"}, {"10", "11", "12"}}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->assignments.empty());
  EXPECT_TRUE(empty->dates.empty());
}

// Dates at the calendar's ends: a month search around a today at the last
// representable year, and years that leave the calendar's range, give no date
// and never overflow.
TEST(ReadCalendar, FarYears) {
  // The last day of Date::kMaxYear is used as today. Whatever month the untitled search picks, no
  // assignment may pass that day.
  const Date last_day = *Date::from_ymd(Date::kMaxYear, 12, 31);
  const auto untitled = calendar_of(grid_of({kMonFirst, week({"", "", "1", "2", "3", "4", "5"}),
                                             week({"6", "7", "8", "9", "10", "11", "12"})}),
                                    last_day);
  ASSERT_TRUE(untitled);
  for (const Assignment& a : untitled->assignments) EXPECT_LE(a.date, last_day);

  // The first day of Date::kMinYear is used as today. Every assignment read, including those from
  // the first row's days of the month before, must be on or after it.
  const Date first_day = *Date::from_ymd(Date::kMinYear, 1, 1);
  const auto early = calendar_of(grid_of({{"March"},
                                          kMonFirst,
                                          week({"29", "30", "31", "1", "2", "3", "4"}),
                                          week({"5", "6", "7"})}),
                                 first_day);
  ASSERT_TRUE(early);
  for (const Assignment& a : early->assignments) EXPECT_GE(a.date, first_day);

  // December 9999 runs into the following January. The 5 in the last row is January 5 of year
  // 10000, which iso prints with a plus sign.
  const auto late = calendar_of(grid_of({{"December 9999"},
                                         kMonFirst,
                                         week({"27", "28", "29", "30", "31", "1", "2"}),
                                         week({"3", "4", "5"})}));
  ASSERT_TRUE(late);
  EXPECT_EQ(dates_of(late->assignments).back(), "+10000-01-05");
}

// A dated calendar whose date cells lie thousands of years apart (a stray
// 1900 beside 9999) gets only the dates it has assignments on, not every day
// between them; one a few weeks long gets every day.
TEST(ReadCalendar, DateSpanIsBounded) {
  // Five date cells, Monday to Friday from the given Monday, each with its ISO text.
  const auto dated_week = [](Date monday) {
    Row row;
    for (int i = 0; i < 5; ++i) {
      Cell cell;
      cell.kind = CellKind::Date;
      cell.date = *monday.add_days(i);
      cell.text = iso(cell.date);
      row.push_back(cell);
    }
    return row;
  };
  // The first week books a person under its Monday. The second week books one under its Tuesday,
  // because the empty first cell shifts the line one column.
  const auto calendar = [&](Date first_monday, Date second_monday) {
    Sheet sheet = testing::sheet_of({{"Mon", "Tue", "Wed", "Thu", "Fri"}});
    sheet.rows.push_back(dated_week(first_monday));
    sheet.rows.push_back({Cell::from_text("Lena @ Oak St")});
    sheet.rows.push_back(dated_week(second_monday));
    sheet.rows.push_back({Cell::empty(), Cell::from_text("Omar @ Oak St")});
    return calendar_of(build_grid(sheet, 0));
  };

  // With a first week at 1900-01-01 and a second at 9999-12-20, dates holds only the two
  // assignment dates, not the millions of days between them.
  const auto far = calendar(ymd(1900, 1, 1), ymd(9999, 12, 20));
  ASSERT_TRUE(far);
  EXPECT_EQ(dates_of(far->assignments), (Lines{"1900-01-01", "9999-12-21"}));
  EXPECT_EQ(far->dates, (std::set<Date>{ymd(1900, 1, 1), ymd(9999, 12, 21)}));

  // 2026-03-02 to 2026-03-24 is 23 days counted inclusively, and every one is listed.
  const auto near = calendar(ymd(2026, 3, 2), ymd(2026, 3, 23));
  ASSERT_TRUE(near);
  EXPECT_EQ(near->dates.size(), 23u);
  EXPECT_EQ(*near->dates.begin(), ymd(2026, 3, 2));
  EXPECT_EQ(*near->dates.rbegin(), ymd(2026, 3, 24));
}

// Calendars made with a spreadsheet program and saved as xlsx and ods: day
// numbers are number cells, the dated calendar's days are date cells. One sheet
// per month: May 2026 with short rows of days at both ends, December 2029 with
// a short first row and a last row that runs into January, and a dated
// calendar across the same year end.
TEST(ReadCalendar, WorkbooksFromASpreadsheetProgram) {
  // One expected list per sheet, in sheet order. Each span is that sheet's first and last
  // assignment date.
  const std::vector<Lines> expected = {
      {"2026-05-01 Lena @ Oak St", "2026-05-02 Omar Quinn: Off", "2026-05-04 Lena @ Oak St",
       "2026-05-05 Lena @ Oak St", "2026-05-05 Omar Quinn @ Smith remodel", "2026-05-06 Lena: Sick",
       "2026-05-07 open: Oak St", "2026-05-11 Omar Quinn @ Smith remodel",
       "2026-05-22 Lena @ Oak St", "2026-05-25 Lena @ Oak St",
       // The last box ends at the blank row under it.
       "2026-05-31 Omar Quinn @ Smith remodel"},
      {"2029-12-01 Lena @ Oak St", "2029-12-03 Omar Quinn @ Smith remodel", "2029-12-28 Lena: PTO",
       "2029-12-31 Lena @ Oak St", "2030-01-01 Omar Quinn: Holiday", "2030-01-02 Lena @ Oak St"},
      {"2029-12-24 Lena @ Oak St", "2029-12-28 Omar Quinn @ Smith remodel",
       "2030-01-02 Lena @ Oak St"},
  };
  const std::vector<std::pair<Date, Date>> spans = {{ymd(2026, 5, 1), ymd(2026, 5, 31)},
                                                    {ymd(2029, 12, 1), ymd(2030, 1, 2)},
                                                    {ymd(2029, 12, 24), ymd(2030, 1, 2)}};
  // Both files hold the same three sheets and must give the same readings.
  for (const char* name : {"month-calendars.gnumeric.xlsx", "month-calendars.gnumeric.ods"}) {
    const ReadResult book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    ASSERT_TRUE(book) << name;
    ASSERT_EQ(book->sheets.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The sheet's index is given to build_grid and ends up as the third field of the references.
      const Grid grid = build_grid(book->sheets[i], static_cast<std::uint16_t>(i));
      const auto reading = calendar_of(grid);
      ASSERT_TRUE(reading) << name << " sheet " << i;
      EXPECT_EQ(shown(reading->assignments), expected[i]) << name << " sheet " << i;
      EXPECT_EQ(reading->unread, 0u) << name << " sheet " << i;
      ASSERT_FALSE(reading->dates.empty());
      EXPECT_EQ(*reading->dates.begin(), spans[i].first) << name << " sheet " << i;
      EXPECT_EQ(*reading->dates.rbegin(), spans[i].second) << name << " sheet " << i;
      // days_between plus one is the inclusive day count, e.g. 31 for May 1 to May 31, so a
      // matching size means dates has no gaps.
      EXPECT_EQ(reading->dates.size(),
                static_cast<std::size_t>(days_between(spans[i].first, spans[i].second) + 1));
    }
  }
}

}  // namespace
}  // namespace kestrova
