/*
 * Tests the layout kinds and the date helpers the layout readers rely on. Each layout kind's
 * sentence, family, debug text and numeric code are checked against one table, and a value outside
 * the enum is checked to give empty answers. The date tests follow how a header cell becomes a
 * date. A parsed or spreadsheet date gets a kind and maybe a written weekday, a week start is
 * chosen from today or a heading, and a run of header cells is resolved against that start.
 * Weekdays are numbered from Monday as 0.
 */
#include "core/layout/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/layout/grid.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_sheet.h"
#include "core/text/dates.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::ymd;

// Round-trips every layout kind through its sentence and checks that the kinds are numbered in
// table order, so a new kind must be added here in enum order.
TEST(LayoutKinds, SentencesFamiliesAndNames) {
  struct Case {
    LayoutKind kind;
    const char* sentence;
    LayoutFamily family;
    const char* debug;
  };
  const std::vector<Case> cases = {
      {LayoutKind::LongList, "one row per assignment", LayoutFamily::List, "Some(LongList)"},
      {LayoutKind::PersonByDay, "people down the side, days across the top",
       LayoutFamily::PeopleGrid, "Some(PersonByDay)"},
      {LayoutKind::DayByPerson, "days down the side, people across the top",
       LayoutFamily::PeopleGrid, "Some(DayByPerson)"},
      {LayoutKind::JobByDay, "jobs down the side, days across the top", LayoutFamily::JobGrid,
       "Some(JobByDay)"},
      {LayoutKind::DayByJob, "days down the side, jobs across the top", LayoutFamily::JobGrid,
       "Some(DayByJob)"},
      {LayoutKind::CrewBased, "crews with a crew list", LayoutFamily::Crews, "Some(CrewBased)"},
      {LayoutKind::CalendarMonth, "a month calendar", LayoutFamily::Calendar,
       "Some(CalendarMonth)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_sentence(c.kind), c.sentence) << c.debug;
    EXPECT_EQ(layout_family(c.kind), c.family) << c.debug;
    EXPECT_EQ(debug_form(std::optional<LayoutKind>(c.kind)), c.debug);
    // c is a reference into the vector, so this pointer difference is the row's index; the kinds
    // therefore run 0 to 6 in the order listed.
    EXPECT_EQ(static_cast<int>(c.kind), &c - cases.data()) << "codes follow the table";
    // layout_of_sentence must invert layout_sentence for every kind.
    EXPECT_EQ(layout_of_sentence(c.sentence), c.kind) << c.debug;
  }
  EXPECT_EQ(debug_form(std::optional<LayoutKind>()), "None");
  // Only a whole sentence, written exactly, is a layout's.
  EXPECT_EQ(layout_of_sentence("One row per assignment"), std::nullopt);
  // No trimming or case folding is done, so a trailing space alone makes the sentence unknown.
  EXPECT_EQ(layout_of_sentence("one row per assignment "), std::nullopt);
  EXPECT_EQ(layout_of_sentence(""), std::nullopt);
  // A value that is no layout has no texts and no family.
  const auto no_layout = static_cast<LayoutKind>(7);
  EXPECT_EQ(layout_sentence(no_layout), "");
  EXPECT_EQ(layout_kind_name(no_layout), "");
  // The family is optional, and an unknown kind gives no family rather than a default one.
  EXPECT_EQ(layout_family(no_layout), std::nullopt);
}

TEST(LayoutKinds, ArrangementsAndTheEmptyReading) {
  EXPECT_EQ(debug_form(std::optional(BlockArrangement::Single)), "Some(Single)");
  EXPECT_EQ(debug_form(std::optional(BlockArrangement::Stacked)), "Some(Stacked)");
  EXPECT_EQ(debug_form(std::optional(BlockArrangement::SideBySide)), "Some(SideBySide)");
  EXPECT_EQ(debug_form(std::optional<BlockArrangement>()), "None");
  // The arrangements are numbered from Single as 0, so SideBySide is 2.
  EXPECT_EQ(static_cast<int>(BlockArrangement::SideBySide), 2);

  // A default Reading must carry no sheet, assignments, dates or questions.
  const Reading empty;
  EXPECT_TRUE(empty.sheet.empty());
  EXPECT_TRUE(empty.assignments.empty() && empty.dates.empty() && empty.questions.empty());
  // Roster, arrangement and layout all test false, meaning none is set until a reader fills it.
  EXPECT_FALSE(empty.roster || empty.arrangement || empty.layout);
}

// The readers' numbered date kinds against the parser's shapes.
TEST(LayoutDates, KindsOfWrittenDates) {
  struct Case {
    const char* text;
    DateKind kind;
    std::optional<Weekday> weekday;
  };
  for (const Case& c : std::vector<Case>{
           {"10/12", DateKind::PairWithoutYear, std::nullopt},
           {"Mon 10/12", DateKind::PairWithoutYear, 0},
           {"10/12/2026", DateKind::PairWithYear, std::nullopt},
           {"Fri 10/16/2026", DateKind::PairWithYear, 4},
           {"Oct 12", DateKind::MonthDay, std::nullopt},
           {"Tuesday March 10", DateKind::MonthDay, 1},
           {"2026-10-12", DateKind::MonthDay, std::nullopt},
           {"Tue", DateKind::WeekdayOnly, std::nullopt},
           {"T", DateKind::DayCode, std::nullopt},
           {"Th", DateKind::DayCode, std::nullopt},
       }) {
    // Every listed text must parse; the date kind comes from the parsed shape, not from the text.
    const auto parsed = parse_date(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(date_kind(*parsed), c.kind) << c.text;
    // As the cases show, a bare weekday or day code reports no written weekday, and "Mon 10/12"
    // reports 0 because Monday is 0.
    EXPECT_EQ(written_weekday(*parsed), c.weekday) << c.text;
    // is_weekday_kind is true exactly for the two kinds that carry no day of the month.
    EXPECT_EQ(is_weekday_kind(*parsed),
              c.kind == DateKind::WeekdayOnly || c.kind == DateKind::DayCode)
        << c.text;
  }
}

// Grid cells add the two shapes that only spreadsheets give: a number in the
// serial range is a Serial (kind 6), a date cell a MonthDay with its year.
TEST(LayoutDates, KindsOfSpreadsheetCells) {
  Sheet sheet;
  Cell serial;
  serial.kind = CellKind::Number;
  // A plain number cell is used, and only its range makes the grid read it as a Serial date.
  serial.number = 46307;
  serial.text = "46307";
  Cell date;
  date.kind = CellKind::Date;
  // A true date cell keeps its year, yet its kind is still MonthDay.
  date.date = ymd(2026, 10, 12);
  date.text = "10/12/26";
  sheet.rows = {{serial, date}};
  const Grid grid = build_grid(sheet, 0);
  ASSERT_TRUE(grid_date(grid, 0, 0) && grid_date(grid, 0, 1));
  EXPECT_EQ(date_kind(*grid_date(grid, 0, 0)), DateKind::Serial);
  EXPECT_EQ(date_kind(*grid_date(grid, 0, 1)), DateKind::MonthDay);
  // A serial number carries no written weekday.
  EXPECT_EQ(written_weekday(*grid_date(grid, 0, 0)), std::nullopt);
}

// week_start_of always goes back to the Monday on or before the date. default_week_start does the
// same on weekdays but moves ahead to the next Monday on Saturday and Sunday, so 10/17 gives
// 10/19.
TEST(LayoutDates, WeekStarts) {
  struct Case {
    Date date;
    Date heading_week;  // week_start_of
    Date default_week;  // default_week_start
  };
  for (const Case& c : std::vector<Case>{
           {ymd(2026, 10, 12), ymd(2026, 10, 12), ymd(2026, 10, 12)},  // Monday
           {ymd(2026, 10, 16), ymd(2026, 10, 12), ymd(2026, 10, 12)},  // Friday
           {ymd(2026, 10, 17), ymd(2026, 10, 12), ymd(2026, 10, 19)},  // Saturday looks ahead
           {ymd(2026, 10, 18), ymd(2026, 10, 12), ymd(2026, 10, 19)},  // Sunday looks ahead
           {ymd(2027, 1, 1), ymd(2026, 12, 28), ymd(2026, 12, 28)},    // across the new year
       }) {
    // The date is formatted into the failure message so a failing row can be told apart.
    EXPECT_EQ(week_start_of(c.date), c.heading_week) << c.date.format("%Y-%m-%d");
    EXPECT_EQ(default_week_start(c.date), c.default_week) << c.date.format("%Y-%m-%d");
  }
  // At the calendar's ends no Monday may be missing; the date stands in.
  const Date first = *Date::from_ymd(Date::kMinYear, 1, 1);
  const Date last = *Date::from_ymd(Date::kMaxYear, 12, 31);
  // The Monday before the first date may lie out of range, so the result may be the date itself,
  // never a later one.
  EXPECT_LE(week_start_of(first), first);
  // weekday() counts Monday as 0, so the last date's week start is a real Monday.
  EXPECT_EQ(week_start_of(last).weekday(), 0u);
  // The next Monday after the last date cannot exist, so the default must not pass the date.
  EXPECT_LE(default_week_start(last), last);
}

// Where a run of weekdays starts: a heading that names its first day (or, a
// week-ending heading, its last) pins it; a week-of heading on a weekend day
// the run leaves out starts it after that day; otherwise its Monday places it,
// a week earlier when more of the run then falls in the Monday's week.
TEST(LayoutDates, WeekdayRunStart) {
  using Run = std::vector<Weekday>;
  const Run sun_to_sat = {6, 0, 1, 2, 3, 4, 5};
  const Run mon_to_fri = {0, 1, 2, 3, 4};
  // 10/7 is a Wednesday, so its Monday is 10/5 and a Mon to Fri run with no heading starts there.
  const Date wednesday = ymd(2026, 10, 7);
  struct Case {
    const char* what;
    Run run;
    std::optional<WeekOf> heading;
    Date today;
    Date start;
  };
  // Worked cases: W/E 10/16, a Friday over Mon to Fri, counts back four days to 10/12. A week-of
  // Sunday 10/11 over Wed to Fri starts at the run's first day after it, 10/14. A week-ending
  // Saturday 10/17 over Sun to Sat is the run's last day, so it starts six days earlier on 10/11.
  for (const Case& c : std::vector<Case>{
           {"Mon to Fri, no heading", mon_to_fri, std::nullopt, wednesday, ymd(2026, 10, 5)},
           {"Sun to Sat, no heading", sun_to_sat, std::nullopt, wednesday, ymd(2026, 10, 4)},
           {"Sun to Sat on a Saturday", sun_to_sat, std::nullopt, ymd(2026, 10, 10),
            ymd(2026, 10, 11)},
           {"Sat to Fri", {5, 6, 0, 1, 2, 3, 4}, std::nullopt, wednesday, ymd(2026, 10, 3)},
           {"Sat and Sun alone", {5, 6}, std::nullopt, wednesday, ymd(2026, 10, 5)},
           {"Fri to Mon", {4, 5, 6, 0}, std::nullopt, wednesday, ymd(2026, 10, 5)},
           {"a Sunday heading on the first day", sun_to_sat, WeekOf{ymd(2026, 10, 11), false},
            wednesday, ymd(2026, 10, 11)},
           {"a Saturday week-ending heading on the last day", sun_to_sat,
            WeekOf{ymd(2026, 10, 17), true}, wednesday, ymd(2026, 10, 11)},
           {"a Sunday week-ending heading over Sun to Sat: the week before", sun_to_sat,
            WeekOf{ymd(2026, 10, 11), true}, wednesday, ymd(2026, 10, 4)},
           {"W/E Friday over Mon to Fri", mon_to_fri, WeekOf{ymd(2026, 10, 16), true}, wednesday,
            ymd(2026, 10, 12)},
           {"a Wednesday heading over Mon to Fri", mon_to_fri, WeekOf{ymd(2026, 10, 14), false},
            wednesday, ymd(2026, 10, 12)},
           {"a Sunday heading over Mon to Fri: the week that follows", mon_to_fri,
            WeekOf{ymd(2026, 10, 11), false}, wednesday, ymd(2026, 10, 12)},
           {"a Saturday heading over Mon to Fri: the week that follows", mon_to_fri,
            WeekOf{ymd(2026, 10, 10), false}, wednesday, ymd(2026, 10, 12)},
           {"a Sunday heading over Mon to Sat",
            {0, 1, 2, 3, 4, 5},
            WeekOf{ymd(2026, 10, 11), false},
            wednesday,
            ymd(2026, 10, 12)},
           {"a Saturday heading over Sun to Thu",
            {6, 0, 1, 2, 3},
            WeekOf{ymd(2026, 10, 10), false},
            wednesday,
            ymd(2026, 10, 11)},
           {"a Sunday heading over Wed to Fri: its first day after the heading",
            {2, 3, 4},
            WeekOf{ymd(2026, 10, 11), false},
            wednesday,
            ymd(2026, 10, 14)},
           {"a Saturday heading over Sun to Sat, the week's last day", sun_to_sat,
            WeekOf{ymd(2026, 10, 10), false}, wednesday, ymd(2026, 10, 4)},
           {"a Sunday heading over Mon to Sun, the week's last day",
            {0, 1, 2, 3, 4, 5, 6},
            WeekOf{ymd(2026, 10, 11), false},
            wednesday,
            ymd(2026, 10, 5)},
           {"a Monday heading over Tue to Sat keeps its Monday",
            {1, 2, 3, 4, 5},
            WeekOf{ymd(2026, 10, 12), false},
            wednesday,
            ymd(2026, 10, 12)},
           {"W/E Saturday over Mon to Fri snaps back", mon_to_fri, WeekOf{ymd(2026, 10, 17), true},
            wednesday, ymd(2026, 10, 12)},
           {"W/E Sunday over Mon to Fri snaps back", mon_to_fri, WeekOf{ymd(2026, 10, 18), true},
            wednesday, ymd(2026, 10, 12)},
       }) {
    EXPECT_EQ(weekday_run_start(c.run, c.heading, c.today), c.start) << c.what;
  }
}

// A run's reference date is resolve_header_dates' week start; today only
// picks the years that are not written.
TEST(LayoutDates, HeaderRunReferenceIsTheWeekStart) {
  // Today is 12/20/2026, so "W/E 1/8" with no year is read as a coming date in 2027.
  const Date today = ymd(2026, 12, 20);
  const std::vector<WeekHeading> headings = {{0, 0, *week_of_date("W/E 1/8", today)}};
  const auto reference = week_heading_date(headings, 2, 0, 5);
  // The reference is Monday 2027-01-04, the week start of the week ending Friday 1/8, not the
  // heading's own date.
  ASSERT_EQ(reference, ymd(2027, 1, 4));

  std::vector<ParsedDate> weekdays;
  for (const char* t : {"Mon", "Tue", "Wed", "Thu", "Fri"}) weekdays.push_back(*parse_date(t));
  // Bare weekdays take consecutive dates from the reference, Mon to Fri giving 1/4 to 1/8.
  EXPECT_EQ(resolve_header_dates(weekdays, reference, today, false),
            (std::vector<Date>{ymd(2027, 1, 4), ymd(2027, 1, 5), ymd(2027, 1, 6), ymd(2027, 1, 7),
                               ymd(2027, 1, 8)}));
  // Without a reference, bare weekdays cannot be placed, and the whole run is refused rather than
  // half dated.
  EXPECT_EQ(resolve_header_dates(weekdays, std::nullopt, today, false), std::nullopt);

  const std::vector<ParsedDate> dates = {*parse_date("12/30"), *parse_date("1/2")};
  // Unwritten years are chosen so that 12/30 falls in 2026 and 1/2 in 2027, keeping the run in
  // order across the new year.
  EXPECT_EQ(resolve_header_dates(dates, reference, today, false),
            (std::vector<Date>{ymd(2026, 12, 30), ymd(2027, 1, 2)}));
}

}  // namespace
}  // namespace kestrova
