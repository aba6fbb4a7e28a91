/*
 * Tests the calendar layout reader at three levels: day_number on single cells, partial_week_row
 * on short week rows, and read_calendar on whole month grids built from text rows after
 * find_crews. Each test walks a table of described cases, and every expectation prints the case's
 * description when it fails. Readings are compared as lists of ISO dates, so most cases check
 * which days get assignments rather than what the assignments say.
 */
#include "layout_calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "grid.h"
#include "layout_sheet.h"
#include "lexicon.h"
#include "read.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;
using std::nullopt;
using testing::ymd;

// A fixed today keeps the cases that take a year from the date nearest today, or that have no
// title, independent of the clock.
const Date kToday = ymd(2026, 10, 10);
const Answers kNoAnswers;
const NoModel kNoModel;

// The sheet is named so that a case can supply its month through the sheet name alone.
Grid grid_of(const Texts& rows, std::string name = "Sheet1") {
  Sheet sheet = testing::sheet_of(rows);
  sheet.name = std::move(name);
  return build_grid(sheet, 0);
}

std::string iso(Date d) {
  return d.format("%Y-%m-%d");
}

// One assignment as a line: "2026-05-01 Lena @ Oak St", "2026-05-02 Omar: Off",
// "2026-05-07 open: Oak St", with its time, part of day and note when present.
std::string show(const Assignment& a) {
  // Checks run in a fixed order: an unstaffed assignment shows only its job, one with a status
  // shows the person and the off-kind label, and any other shows person @ job; an absent person or
  // job prints as ?.
  std::string out = iso(a.date) + " ";
  if (a.unstaffed) {
    out += "open: " + a.job.value_or("?");
  } else if (a.status) {
    out += a.person.value_or("?") + ": " + std::string(off_kind_label(*a.status));
  } else {
    out += a.person.value_or("?") + " @ " + a.job.value_or("?");
  }
  // The time appears only when both start and end are present; part of day and note follow in that
  // order.
  if (a.start && a.end) out += " " + testing::show_time({*a.start, *a.end});
  if (a.part_of_day) out += " " + testing::part_name(*a.part_of_day);
  if (a.note) out += " [" + *a.note + "]";
  return out;
}

Lines shown(const std::vector<Assignment>& assignments) {
  Lines out;
  for (const Assignment& a : assignments) out.push_back(show(a));
  return out;
}

Lines dates_of(const std::vector<Assignment>& assignments) {
  Lines out;
  for (const Assignment& a : assignments) out.push_back(iso(a.date));
  return out;
}

// Every date from first to last, as ISO texts.
Lines days(Date first, Date last) {
  Lines out;
  // Inclusive of last and empty when first is after last; each add_days result is taken with *, so
  // the day after last must exist.
  for (Date d = first; d <= last; d = *d.add_days(1)) out.push_back(iso(d));
  return out;
}

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A week row whose day cells carry a box line of their own, so that every day
// that gets a date gives one assignment on it.
std::vector<std::string> week(const std::vector<std::string>& numbers) {
  std::vector<std::string> row;
  // An empty number stays an empty cell with no box line, so blank slots in a short row produce no
  // assignment.
  for (const std::string& n : numbers) row.push_back(n.empty() ? "" : n + "\nLena @ Oak St");
  return row;
}

const std::vector<std::string> kSunFirst = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::vector<std::string> kMonFirst = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Runs the crew finding with no answers and NoModel before read_calendar, so each case goes the
// whole way from grid to reading.
std::optional<SheetReading> calendar_of(const Grid& grid, Date today = kToday) {
  const SheetContext ctx = find_crews(grid, today, kNoAnswers, kNoModel);
  return read_calendar(ctx);
}

// Expects a day only for a whole number from 1 to 31: a text cell's first line may carry white
// space, one plus sign and leading zeros but no fraction, ordinal or other text, a Number cell
// must be finite and whole, and an empty cell gives none.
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
    // The text is no number, so the Number-cell cases can only pass if the day is taken from the
    // number field.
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
    // A one-cell grid built by hand with one-entry row and column maps, so each case cell reaches
    // day_number without going through build_grid.
    Grid grid;
    grid.row_map = {0};
    grid.col_map = {0};
    grid.cells = {{c.cell}};
    EXPECT_EQ(day_number(grid, 0, 0), c.day) << c.what;
  }
  // Row 3, column 7 lie outside a one-cell grid, which is expected to give no day rather than
  // fail.
  EXPECT_EQ(day_number(grid_of({{"5"}}), 3, 7), nullopt) << "beyond the grid";
}

// Expects day numbers for one or two consecutive ascending days with only blank or white-space
// cells beside them, column 0 included; three days, a gap, a descending pair, any other text, or
// no day at all gives none.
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
      {"two days at the end", {"", "29", "30"}, DayNumbers{29, 30, nullopt, nullopt, nullopt, nullopt, nullopt}},
      {"two days that do not follow", {"", "29", "", "31"}, nullopt},
      {"two days in the wrong order", {"", "2", "1"}, nullopt},
      {"three days", {"", "1", "2", "3"}, nullopt},
      {"a box line beside the day", {"", "31", "Lena @ Oak St"}, nullopt},
      {"a note outside the week", {"bring ladders", "31"}, nullopt},
      {"blank white space beside it", {"", "31", "  "}, DayNumbers{31, nullopt, nullopt, nullopt, nullopt, nullopt, nullopt}},
      {"no day at all", {"", "Lena @ Oak St"}, nullopt},
  };
  for (const Case& c : cases) {
    // A header row keeps the eight columns in the grid.
    const Grid grid = grid_of({{"Notes", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}, c.row});
    std::vector<WeekColumn> columns;
    // Week column i is grid column i + 1 with weekday i, so index 0 of each case row is the
    // outside column and 1 to 7 the week.
    for (std::size_t i = 0; i < 7; ++i) columns.push_back({i + 1, static_cast<Weekday>(i)});
    // Row 1 is the case row, just under the header.
    EXPECT_EQ(partial_week_row(grid, columns, 1), c.days) << c.what;
  }
}

// Each case is read as one calendar; dates lists one ISO date per expected assignment in reading
// order, and unread is the count the reading is expected to report.
TEST(ReadCalendar, DatesOfTheDays) {
  struct Case {
    const char* what;
    Texts rows;
    Lines dates;
    std::uint64_t unread = 0;
    // Defaults to kToday; the sheet-name case and the first two dated cases set their own so that
    // year-less titles and dates land in the expected year.
    Date today = kToday;
    // Only matters where the title rows name no month and the sheet's name supplies it.
    std::string sheet = "Sheet1";
  };
  // Worked cases: with kToday 2026-10-10, a bare March gives March 2027, five months ahead, not
  // March 2026, seven back; the untitled Monday-first week with 1 under Wednesday matches July
  // 2026, whose 1st is a Wednesday; February 2026 begins on a Sunday, so a 1 under Monday clashes
  // with its title, yet its dates are still read and six cells are expected unread; 3/2 with today
  // 2026-03-01 is read month first, while 16/2 can only be day first.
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
       {{"March 2026"}, {"Crew", "May 2026"}, kSunFirst, week({"3", "4", "5"}), week({"10", "11", "12"})},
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
       {kMonFirst, week({"", "", "1", "2", "3", "4", "5"}), week({"6", "7", "8", "9", "10", "11", "12"})},
       days(ymd(2026, 7, 1), ymd(2026, 7, 12))},
      {"a title whose month does not fit the weekdays",
       {{"February 2026"}, kMonFirst, week({"1", "2", "3"}), week({"8", "9", "10"})},
       days(ymd(2026, 2, 1), ymd(2026, 2, 3)) + days(ymd(2026, 2, 8), ymd(2026, 2, 10)),
       6},
      {"a week that runs into the next month",
       {{"March 2026"}, kMonFirst, week({"23", "24", "25", "26", "27", "28", "29"}), week({"30", "31", "1"})},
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
  };
  // Every case must yield one single-block CalendarMonth reading; the dates compare in order and
  // with repeats, so an extra or missing assignment fails the case.
  for (const Case& c : cases) {
    const auto reading = calendar_of(grid_of(c.rows, c.sheet), c.today);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(dates_of(reading->assignments), c.dates) << c.what;
    EXPECT_EQ(reading->unread, c.unread) << c.what;
    EXPECT_EQ(reading->layout, LayoutKind::CalendarMonth) << c.what;
    EXPECT_EQ(reading->arrangement, BlockArrangement::Single) << c.what;
  }
}

// Each case is expected to give no calendar reading at all: no header, too few weekday names, a
// date among them, names out of order, a single week row, a gap inside a week, mixed dates and day
// numbers, or days no month allows.
TEST(ReadCalendar, NotACalendar) {
  struct Case {
    const char* what;
    Texts rows;
    Date today = kToday;
  };
  // In the last case 1 falls under Monday and 2 under Wednesday, which no month has, since
  // consecutive days sit on consecutive weekdays.
  const std::vector<Case> cases = {
      {"no header", {{"Crew plan"}, {"1", "2", "3"}, {"8", "9", "10"}}},
      {"four weekday names",
       {{"May 2026"}, {"Mon", "Tue", "Wed", "Thu"}, {"4", "5", "6", "7"}, {"11", "12", "13", "14"}}},
      {"five weekday names and a date",
       {{"May 2026"},
        {"Mon", "Tue", "Wed", "Thu", "Fri", "3/4"},
        {"4", "5", "6", "7", "8"},
        {"11", "12", "13", "14", "15"}}},
      {"weekday names out of order",
       {{"May 2026"}, {"Mon", "Wed", "Tue", "Thu", "Fri"}, {"4", "5", "6"}, {"11", "12", "13"}}},
      {"one week row", {{"May 2026"}, kSunFirst, week({"3", "4", "5", "6", "7", "8", "9"})}},
      {"a row with a gap is no week",
       {{"May 2026"}, kSunFirst, {"3", "4", "5", "6", "7", "8", "9"}, {"10", "11", "", "13"}}},
      {"one row of dates and one of day numbers",
       {{"May 2026"}, kMonFirst, {"5/4", "5/5", "5/6"}, {"11", "12", "13"}}},
      {"no title, and no month has its 1st on a Monday and its 2nd on a Wednesday",
       {kMonFirst, {"1", "", "2", "3"}, {"8", "9", "10"}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(calendar_of(grid_of(c.rows), c.today)) << c.what;
}

}  // namespace
}  // namespace kestrova
