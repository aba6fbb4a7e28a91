#include "core/text/dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/text/text.h"
#include "random_texts.h"
#include "test_values.h"

namespace kestrova {

// Readable failure messages for parsed dates.
void PrintTo(const ParsedDate& d, std::ostream* os) {
  const auto opt = [](const auto& o) { return o ? std::to_string(*o) : std::string("-"); };
  if (const auto* p = std::get_if<NumericPair>(&d)) {
    *os << "NumericPair(" << p->first << "," << p->second << ",y=" << opt(p->year)
        << ",wd=" << opt(p->weekday) << ")";
  } else if (const auto* m = std::get_if<MonthDay>(&d)) {
    *os << "MonthDay(" << m->month << "," << m->day << ",y=" << opt(m->year)
        << ",wd=" << opt(m->weekday) << ")";
  } else if (const auto* w = std::get_if<WeekdayOnly>(&d)) {
    *os << "WeekdayOnly(" << int(w->weekday) << ")";
  } else if (const auto* c = std::get_if<DayCode>(&d)) {
    *os << "DayCode(" << int(c->code) << ")";
  } else {
    *os << "Serial(" << std::get<Serial>(d).days << ")";
  }
}
void PrintTo(const Date& d, std::ostream* os) {
  *os << d.format("%Y-%m-%d");
}

namespace {

using std::nullopt;
using OptDate = std::optional<ParsedDate>;
using Y = std::optional<std::int32_t>;
using W = std::optional<Weekday>;

ParsedDate np(std::uint32_t a, std::uint32_t b, Y year = nullopt, W wd = nullopt) {
  return NumericPair{a, b, year, wd};
}
ParsedDate md(std::uint32_t m, std::uint32_t d, Y year = nullopt, W wd = nullopt) {
  return MonthDay{m, d, year, wd};
}
ParsedDate wo(Weekday w) {
  return WeekdayOnly{w};
}
ParsedDate dc(std::uint8_t c) {
  return DayCode{c};
}

using testing::ymd;
const Date kRef = ymd(2026, 10, 10);

std::vector<ParsedDate> parse_run(const std::vector<std::string>& texts) {
  std::vector<ParsedDate> run;
  for (const auto& t : texts) {
    const auto d = parse_date(t);
    EXPECT_TRUE(d.has_value()) << "header does not parse: " << t;
    if (d) run.push_back(*d);
  }
  return run;
}

std::vector<Date> iso_dates(const std::vector<std::string>& texts) {
  std::vector<Date> out;
  for (const auto& t : texts) out.push_back(*Date::parse_iso(t));
  return out;
}

TEST(ParseDate, Cases) {
  struct Case {
    std::string in;
    OptDate out;
  };
  const std::vector<Case> cases = {
      // Weekday words around a date.
      {"Mon 10/12", np(10, 12, nullopt, 0)},
      {"10/12 Mon", np(10, 12, nullopt, 0)},
      {"Monday, March 3", md(3, 3, nullopt, 0)},
      {"Tue Mar 3", md(3, 3, nullopt, 1)},
      {"lunes 12 de octubre", md(10, 12, nullopt, 0)},
      {"Mon. 10/12", np(10, 12, nullopt, 0)},
      {"10/12, Mon", np(10, 12, nullopt, 0)},
      // Day codes only in front, and without a weekday recorded.
      {"T 10/12", np(10, 12)},
      {"10/12 T", nullopt},
      // Weekday words and day codes alone.
      {"T", dc(1)},
      {"Th", dc(3)},
      {"R", dc(3)},
      {"U", dc(7)},
      {"S", dc(5)},
      {"s.", dc(5)},
      {"Tu", wo(1)},
      {"Sa", wo(5)},
      {"Su", wo(6)},
      {"thur.", wo(3)},
      {"Miércoles", wo(2)},
      {"SÁBADO:", wo(5)},
      {"  *Fri*  ", wo(4)},
      // A month word before the Spanish Tuesday "mar".
      {"Mar 3", md(3, 3)},
      {"Mar", wo(1)},
      // Trimming: white space, "*" and ":" only.
      {"*12/25*", np(12, 25)},
      {"12/25:", np(12, 25)},
      {"\u00A012/25\u3000", np(12, 25)},
      {"10.12.", nullopt},
      {"10 / 12", np(10, 12)},
      // Numeric pairs and the dash rule.
      {"3-4", nullopt},
      {"3-15", np(3, 15)},
      {"10-4", np(10, 4)},
      {"9-12", nullopt},
      {"9-13", np(9, 13)},
      {"10-12", np(10, 12)},
      {"12-25", np(12, 25)},
      {"10-40", nullopt},
      {"12-0", nullopt},
      {"3-4-2026", np(3, 4, 2026)},
      {"13/13", nullopt},
      {"25/12", np(25, 12)},
      {"25-12", nullopt},
      {"0/5", nullopt},
      {"5/32", nullopt},
      {"10.12.2026", np(10, 12, 2026)},
      // Years.
      {"12/25/85", np(12, 25, 2085)},
      {"12/25/1985", nullopt},
      {"12/25/2101", nullopt},
      {"Dec 25 1985", md(12, 25)},
      {"Dec 25, 2026", md(12, 25, 2026)},
      {"Oct 12th, 2026", md(10, 12, 2026)},
      {"Sept. 9", md(9, 9)},
      {"12-Oct", md(10, 12)},
      {"12 oct 26", md(10, 12, 2026)},
      {"12 de octubre de 2026", md(10, 12, 2026)},
      {"3rd March", md(3, 3)},
      // A weekday with a day of the month and no month: a day header.
      {"mon 12", WeekdayDay{0, 12}},
      {"Monday 12", WeekdayDay{0, 12}},
      {"Lun 12", WeekdayDay{0, 12}},
      {"Mon 12th", WeekdayDay{0, 12}},
      {"Sat. 3rd", WeekdayDay{5, 3}},
      {"Mon 32", nullopt},
      {"Mon 12x", nullopt},
      {"T 12", nullopt},  // day codes stay too short to carry a day
      {"Oct 32", nullopt},
      {"Oct 0", nullopt},
      {"Rosa 12", nullopt},
      // ISO dates.
      {"2026-02-30", nullopt},
      {"2026-10-12", md(10, 12, 2026)},
      {"2026-10-12t08:00", md(10, 12, 2026)},
      {"2026-10-12 08:00", md(10, 12, 2026)},
      {"1850-01-02", md(1, 2, 1850)},
      // Digits of other scripts match \d but are not read as numbers.
      {"\u0661\u0660/\u0661\u0662", nullopt},
      {"Oct \u0661\u0662", nullopt},
      // Not dates.
      {"", nullopt},
      {"   ", nullopt},
      {"**::", nullopt},
      {"Rosa", nullopt},
      {"1420 Johnson St", nullopt},
      {"45123", nullopt},
      {"\xFF\xFE", nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_date(c.in), c.out) << "'" << c.in << "'";
  }
}

TEST(ParseDate, LengthLimitCountsTrimmedBytes) {
  const std::string forty = "2026-10-12t" + std::string(29, 'x');
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_EQ(parse_date(forty), md(10, 12, 2026));
  EXPECT_EQ(parse_date("  **" + forty + "::  "), md(10, 12, 2026));
  EXPECT_EQ(parse_date(forty + "x"), nullopt);
}

TEST(ParseDatePattern, FirstMatchingPatternDecides) {
  // An ISO shape with an impossible date is refused outright.
  EXPECT_EQ(parse_date_pattern("2026-13-01"), nullopt);
  // A refused numeric year refuses the date; a refused word-date year is dropped.
  EXPECT_EQ(parse_date_pattern("1/2/1985"), nullopt);
  EXPECT_EQ(parse_date_pattern("jan 2 1985"), md(1, 2));
  EXPECT_EQ(parse_date_pattern("2 jan 85"), md(1, 2, 2085));
  // Never a weekday, even when one is written.
  EXPECT_EQ(parse_date_pattern("mon 10/12"), nullopt);
  EXPECT_EQ(parse_date_pattern("10/12"), np(10, 12));
}

TEST(ParseYear, Cases) {
  const std::vector<std::pair<std::string, Y>> cases = {
      {"2026", 2026}, {"1990", 1990},  {"2100", 2100},    {"1989", nullopt}, {"2101", nullopt},
      {"26", 2026},   {"99", 2099},    {"00", 2000},      {"202", nullopt},  {"20261", nullopt},
      {"", nullopt},  {"ab", nullopt}, {"2o26", nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(parse_year(in), out) << "'" << in << "'";
}

TEST(WeekdayWord, Cases) {
  const std::vector<std::pair<std::string, W>> cases = {
      {"mon", 0},     {"mon.:,", 0},    {"monday", 0},     {"lu", 0},         {"tues", 1},
      {"ma", 1},      {"weds", 2},      {"mie", 2},        {"thu", 3},        {"jue", 3},
      {"fr", 4},      {"vie", 4},       {"sab", 5},        {"domingo", 6},    {"th", nullopt},
      {"t", nullopt}, {"Mon", nullopt}, {"mon ", nullopt}, {".mon", nullopt}, {"", nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(weekday_word(in), out) << "'" << in << "'";
}

TEST(DayCode, Cases) {
  using C = std::optional<std::uint8_t>;
  const std::vector<std::pair<std::string, C>> cases = {
      {"m", 0},        {"t", 1},       {"t..", 1},    {"w", 2},       {"h", 3},        {"r", 3},
      {"th", 3},       {"f", 4},       {"s", 5},      {"sa", 6},      {"u", 7},        {"su", 7},
      {"tu", nullopt}, {"x", nullopt}, {"", nullopt}, {"M", nullopt}, {"t:", nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(day_code(in), out) << "'" << in << "'";
}

TEST(ToDate, Cases) {
  struct Case {
    ParsedDate in;
    bool day_first;
    Date reference;
    std::optional<Date> out;
  };
  const std::vector<Case> cases = {
      // Nearest year to the reference.
      {np(1, 3), false, kRef, ymd(2027, 1, 3)},
      {np(12, 20), false, kRef, ymd(2026, 12, 20)},
      {np(4, 10), false, kRef, ymd(2027, 4, 10)},
      {np(4, 11), false, kRef, ymd(2026, 4, 11)},
      {np(2, 29), false, kRef, nullopt},
      {np(2, 29), false, ymd(2027, 6, 1), ymd(2028, 2, 29)},
      // Order of the pair.
      {np(3, 4), true, kRef, ymd(2027, 4, 3)},
      {np(13, 1), false, kRef, nullopt},
      {np(13, 1), true, kRef, ymd(2027, 1, 13)},
      // A written year is taken as it is.
      {np(2, 29, 2028), false, kRef, ymd(2028, 2, 29)},
      {np(2, 29, 2026), false, kRef, nullopt},
      {np(4, 31, 2026), false, kRef, nullopt},
      {md(12, 25), false, kRef, ymd(2026, 12, 25)},
      {md(12, 25), true, kRef, ymd(2026, 12, 25)},
      {md(12, 25, 1850), false, kRef, ymd(1850, 12, 25)},
      // Serials.
      {Serial{0}, false, kRef, nullopt},
      {Serial{-5}, false, kRef, nullopt},
      {Serial{1}, false, kRef, ymd(1899, 12, 31)},
      {Serial{46307}, false, kRef, ymd(2026, 10, 12)},
      {Serial{2958465}, false, kRef, ymd(9999, 12, 31)},
      {Serial{2958466}, false, kRef, nullopt},
      // Weekdays have no date of their own.
      {wo(0), false, kRef, nullopt},
      {dc(1), false, kRef, nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_date(c.in, c.day_first, c.reference), c.out)
        << ::testing::PrintToString(c.in) << " day_first=" << c.day_first;
  }
}

TEST(NearestYear, TiesAndCalendarEnds) {
  // 183 days from both 2027-03-01 and 2028-03-01: the earlier year wins.
  EXPECT_EQ(nearest_year(3, 1, ymd(2027, 8, 31)), ymd(2027, 3, 1));
  EXPECT_EQ(nearest_year(13, 1, kRef), nullopt);
  EXPECT_EQ(nearest_year(1, 32, kRef), nullopt);
  EXPECT_EQ(nearest_year(0, 5, kRef), nullopt);
  EXPECT_EQ(nearest_year(5, 0, kRef), nullopt);
  // The year after the last year of the calendar is no candidate.
  const Date last = ymd(Date::kMaxYear, 12, 31);
  EXPECT_EQ(nearest_year(1, 1, last), ymd(Date::kMaxYear, 1, 1));
  const Date first = ymd(Date::kMinYear, 1, 1);
  EXPECT_EQ(nearest_year(12, 31, first), ymd(Date::kMinYear, 12, 31));
  EXPECT_EQ(nearest_year(1, 1, first), first);
}

TEST(LooksLikeDate, Cases) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Monday", true},
      {"mon", true},
      {"Mon.", true},
      {"*sábado*", true},
      {"Mar", false},
      {"Dom", false},
      {"mo", false},
      {"Lun", false},
      {"T", true},
      {"S", true},
      {"12/25", true},
      {"Oct 12", true},
      {"Rosa", false},
      {"", false},
      {"Dec 25 1985", true},
      // Without a day number only a weekday word or a day code is a date.
      {"Tuesday October", false},
      {"Oak St remodel", false},
      {"Tue 10/13", true},
      {"Martes 13 de octubre", true},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(looks_like_date(in), out) << "'" << in << "'";
}

TEST(ResolveHeaderDates, DateRuns) {
  struct Case {
    std::vector<std::string> headers;
    Date reference;
    bool hint;
    std::optional<std::vector<std::string>> out;
  };
  using V = std::vector<std::string>;
  const std::vector<Case> cases = {
      {{"10/12", "10/13", "10/14"}, kRef, false, V{"2026-10-12", "2026-10-13", "2026-10-14"}},
      {{"13/10", "14/10"}, kRef, false, V{"2026-10-13", "2026-10-14"}},
      // Month first would put them a month apart; day first two days apart.
      {{"3/10", "4/10", "5/10"}, kRef, false, V{"2026-10-03", "2026-10-04", "2026-10-05"}},
      // Both readings are spread out: month first stays.
      {{"1/1", "2/2", "3/3"}, kRef, false, V{"2027-01-01", "2027-02-02", "2027-03-03"}},
      {{"1/10", "2/10"}, kRef, false, V{"2027-01-10", "2027-02-10"}},
      {{"1/10", "2/10"}, kRef, true, V{"2026-10-01", "2026-10-02"}},
      // The hint gives way to a second number above 12.
      {{"10/12", "10/13"}, kRef, true, V{"2026-10-12", "2026-10-13"}},
      {{"Mon 10/12", "Tue 10/13"}, kRef, false, V{"2026-10-12", "2026-10-13"}},
      // A turn of the year inside the run.
      {{"12/28", "12/29", "12/30", "12/31", "1/1"},
       ymd(2026, 7, 2),
       false,
       V{"2026-12-28", "2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01"}},
      {{"Dec 30", "Dec 31", "Jan 1", "Jan 2"},
       kRef,
       false,
       V{"2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02"}},
      // Every header of a run before a dated one follows it into its year.
      {{"Dec 28", "Dec 29", "Dec 30", "Dec 31", "1/1/2027"},
       ymd(2026, 6, 20),
       false,
       V{"2026-12-28", "2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01"}},
      {{"2026-10-12", "Oct 13"}, kRef, false, V{"2026-10-12", "2026-10-13"}},
      // One header that is no date spoils the run.
      {{"10/12", "2/29"}, kRef, false, nullopt},
      {{"10/12", "Mon"}, kRef, false, nullopt},
      {{"T", "10/12"}, kRef, false, nullopt},
  };
  for (const Case& c : cases) {
    const auto run = parse_run(c.headers);
    std::optional<std::vector<Date>> want;
    if (c.out) want = iso_dates(*c.out);
    EXPECT_EQ(resolve_header_dates(run, nullopt, c.reference, c.hint), want)
        << ::testing::PrintToString(c.headers);
  }
  EXPECT_EQ(resolve_header_dates({}, kRef, kRef, false), nullopt);
}

TEST(ResolveHeaderDates, SerialsAndWeekdayRuns) {
  const std::vector<ParsedDate> serials = {Serial{46307}, Serial{46308}};
  EXPECT_EQ(resolve_header_dates(serials, nullopt, kRef, false),
            iso_dates({"2026-10-12", "2026-10-13"}));

  const auto weekdays = parse_run({"Sat", "Sun", "Mon"});
  EXPECT_EQ(resolve_header_dates(weekdays, nullopt, kRef, false), nullopt);
  // A run that crosses Sunday goes on into the next week: its dates increase.
  EXPECT_EQ(resolve_header_dates(weekdays, ymd(2026, 10, 5), kRef, false),
            iso_dates({"2026-10-10", "2026-10-11", "2026-10-12"}));
  EXPECT_EQ(resolve_header_dates(parse_run({"T", "T"}), ymd(2026, 10, 5), kRef, false), nullopt);
  // A week that would run past the end of the calendar has no dates.
  EXPECT_EQ(resolve_header_dates(weekdays, ymd(Date::kMaxYear, 12, 29), kRef, false), nullopt);
}

TEST(FixYearWrap, RepeatsUntilSettled) {
  // The dated header pulls its whole yearless run into its year, not just its neighbour.
  EXPECT_EQ(fix_year_wrap(parse_run({"Dec 28", "Dec 29", "Dec 30", "Dec 31", "1/1/2027"}),
                          ymd(2026, 6, 20), false),
            iso_dates({"2026-12-28", "2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01"}));
  // A move carried from right to left along the run, then on to the right again.
  EXPECT_EQ(
      fix_year_wrap(parse_run({"Dec 30", "Dec 31", "1/1/2027", "Jan 2"}), ymd(2026, 6, 20), false),
      iso_dates({"2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02"}));
  // A dated header years ahead pulls its neighbour as many years as it takes.
  const std::vector<ParsedDate> far = {md(12, 30), Serial{47119}};  // 2029-01-01
  EXPECT_EQ(fix_year_wrap(far, ymd(2026, 6, 20), false), iso_dates({"2028-12-30", "2029-01-01"}));
  // Dated headers never move.
  EXPECT_EQ(fix_year_wrap(parse_run({"12/31/2026", "1/1/2026"}), kRef, false),
            iso_dates({"2026-12-31", "2026-01-01"}));
  // 29 February has no next year to move to.
  EXPECT_EQ(
      fix_year_wrap(std::vector<ParsedDate>{md(2, 29), md(3, 1, 2029)}, ymd(2028, 1, 1), false),
      iso_dates({"2028-02-29", "2029-03-01"}));
  EXPECT_EQ(fix_year_wrap(parse_run({"10/12", "2/30"}), kRef, false), nullopt);
}

TEST(FixYearWrap, EndsOfTheCalendar) {
  // Near the last year the next year does not exist: nothing moves, nothing overflows.
  const Date late = ymd(Date::kMaxYear, 10, 1);
  EXPECT_EQ(fix_year_wrap(std::vector<ParsedDate>{md(12, 31), md(1, 1)}, late, false),
            (std::vector<Date>{ymd(Date::kMaxYear, 12, 31), ymd(Date::kMaxYear, 1, 1)}));
  // From the first year a serial date is a long way off; the jump is taken in one go.
  const Date early = ymd(Date::kMinYear, 1, 1);
  const auto pulled =
      fix_year_wrap(std::vector<ParsedDate>{md(12, 30), Serial{2958465}}, early, false);
  EXPECT_EQ(pulled, (std::vector<Date>{ymd(9999, 12, 30), ymd(9999, 12, 31)}));
}

TEST(ResolveWeekdayRun, Cases) {
  using V = std::vector<Weekday>;
  const std::vector<std::pair<std::vector<std::string>, std::optional<V>>> cases = {
      {{"M", "T", "W", "T", "F"}, V{0, 1, 2, 3, 4}},
      {{"T", "F"}, V{3, 4}},
      {{"S", "S"}, V{5, 6}},
      {{"S"}, V{6}},
      {{"S", "M"}, V{6, 0}},
      {{"T"}, V{1}},
      {{"T", "T"}, nullopt},
      {{"Mon", "Wed", "Fri"}, V{0, 2, 4}},
      {{"Fri", "Mon"}, nullopt},
      {{"Sat", "Sun", "Mon"}, V{5, 6, 0}},
      {{"Mon", "T", "Thu"}, V{0, 1, 3}},
      {{"Mon", "W"}, nullopt},
      {{"Th", "F", "Sa", "Su"}, V{3, 4, 5, 6}},
      {{"lunes", "martes", "miércoles"}, V{0, 1, 2}},
  };
  for (const auto& [headers, out] : cases) {
    EXPECT_EQ(resolve_weekday_run(parse_run(headers)), out) << ::testing::PrintToString(headers);
  }
  EXPECT_EQ(resolve_weekday_run({}), nullopt);
  EXPECT_EQ(resolve_weekday_run(std::vector<ParsedDate>{np(10, 12), wo(1)}), nullopt);
  EXPECT_EQ(resolve_weekday_run(std::vector<ParsedDate>{wo(0), np(10, 12)}), nullopt);
}

TEST(DatesFromWeekdays, PlacesWithinTheWeek) {
  // From the first weekday on, each date comes after the one before.
  EXPECT_EQ(dates_from_weekdays(std::vector<Weekday>{5, 6, 0}, ymd(2026, 10, 5)),
            iso_dates({"2026-10-10", "2026-10-11", "2026-10-12"}));
  EXPECT_EQ(dates_from_weekdays(std::vector<Weekday>{6, 0, 1, 2, 3, 4, 5}, ymd(2026, 10, 11)),
            iso_dates({"2026-10-11", "2026-10-12", "2026-10-13", "2026-10-14", "2026-10-15",
                       "2026-10-16", "2026-10-17"}));
  EXPECT_EQ(dates_from_weekdays(std::vector<Weekday>{0, 2, 4, 0}, ymd(2026, 10, 5)),
            iso_dates({"2026-10-05", "2026-10-07", "2026-10-09", "2026-10-12"}));
  EXPECT_EQ(weekday_run_days(std::vector<Weekday>{6, 0, 1, 2, 3, 4, 5}), 6);
  EXPECT_EQ(weekday_run_days(std::vector<Weekday>{4, 0}), 3);
  EXPECT_EQ(weekday_run_days({}), 0);
  EXPECT_EQ(dates_from_weekdays(std::vector<Weekday>{0, 1}, ymd(2026, 10, 7)),
            iso_dates({"2026-10-12", "2026-10-13"}));
  EXPECT_TRUE(dates_from_weekdays({}, kRef).empty());
  // Past the end of the calendar is a programming error, reported, never undefined.
  EXPECT_THROW(dates_from_weekdays(std::vector<Weekday>{6}, ymd(Date::kMaxYear, 12, 31)),
               InternalError);
}

TEST(WeekOfDate, Cases) {
  const std::vector<std::pair<std::string, std::optional<Date>>> cases = {
      {"Week of 10/12", ymd(2026, 10, 12)},
      {"week of 13/10", ymd(2026, 10, 13)},
      {"W/E 10/16", ymd(2026, 10, 16)},
      {"WE 10/16", ymd(2026, 10, 16)},
      {"Semana del 12 de octubre", ymd(2026, 10, 12)},
      {"Week of Oct 12 - Oct 16", ymd(2026, 10, 12)},
      {"Week of 10/12 \u2013 10/16", ymd(2026, 10, 12)},
      {"Week of 10/12 to 10/16", ymd(2026, 10, 12)},
      {"Crew schedule, week starting: Oct 12, 2026.", ymd(2026, 10, 12)},
      {"Wk 10/12", ymd(2026, 10, 12)},
      // Headings that name the whole week give its first date.
      {"Week of 10/12-10/16", ymd(2026, 10, 12)},
      {"Wk of 10/12-10/16", ymd(2026, 10, 12)},
      {"Week of Oct 12-16", ymd(2026, 10, 12)},
      {"Week of 10/12 thru 10/16", ymd(2026, 10, 12)},
      {"Week beginning 10/12", ymd(2026, 10, 12)},
      {"Week ending 10/16", ymd(2026, 10, 16)},
      {"Wk ending: Fri 10/16", ymd(2026, 10, 16)},
      {"Week of 2/30", nullopt},
      {"Week of Monday", nullopt},
      {"Wednesday 10/14", nullopt},
      {"Schedule", nullopt},
      {"", nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(week_of_date(in, kRef), out) << "'" << in << "'";
}

// A heading names the week's first day or any day in it, or, written "W/E" or
// "week ending", its last day.
TEST(WeekOfDate, EndingHeadings) {
  for (const auto& [in, ending] : std::vector<std::pair<std::string, bool>>{
           {"Week of 10/16", false},
           {"Week beginning 10/16", false},
           {"Wk of 10/16", false},
           {"W/E 10/16", true},
           {"WE 10/16", true},
           {"w/e: 10/16", true},
           {"Week ending 10/16", true},
           {"Week Ending Fri 10/16", true},
           {"Wk ending 10/16", true},
           {"Week ends 10/16", true},
           {"W.E. 10/16", true},
           {"w.e 10/16", true},
           {"Wk. Ending 10/16", true},
           {"Week-Ending 10/16", true},
           {"Period ending 10/16", true},
           {"Pay period ending: 10/16", true},
           {"Wk End 10/16", true},
           {"Week ending Friday 10/16", true},
           {"P/E 10/16", true},
           {"Ending 10/16", true},
           {"Crew schedule - W.E. 10/16/2026", true},
           {"W/E10/16", true},
       }) {
    EXPECT_EQ(read_week_heading(in, kRef), (WeekOf{ymd(2026, 10, 16), ending})) << in;
  }
  // Words that hold an opening's letters name no week.
  for (const char* in :
       {"Weekend crew 10/17", "Job ending 10/17", "Pending 10/17", "Attend 10/17"}) {
    EXPECT_EQ(read_week_heading(in, kRef), nullopt) << in;
  }
}

// A week named by its number is the ISO week (Monday first, week 1 holding 4
// January) of the year the heading writes, else of the year nearest today.
TEST(WeekOfDate, WeekNumbers) {
  struct Case {
    const char* what;
    const char* heading;
    Date reference;
    std::optional<Date> monday;
  };
  for (const Case& c : std::vector<Case>{
           {"this year's week", "Week 42", kRef, ymd(2026, 10, 12)},
           {"short and numbered", "Wk #42", kRef, ymd(2026, 10, 12)},
           {"Spanish", "Semana 42", kRef, ymd(2026, 10, 12)},
           {"with words around it", "Crew schedule - Week 42", kRef, ymd(2026, 10, 12)},
           {"the year after it", "Week 42, 2027", kRef, ymd(2027, 10, 18)},
           {"the year before it", "2025 Week 42", kRef, ymd(2025, 10, 13)},
           {"week 1 in late December", "Week 1", ymd(2026, 12, 23), ymd(2027, 1, 4)},
           {"week 52 in early January", "Week 52", ymd(2027, 1, 6), ymd(2026, 12, 21)},
           {"a year with 53 weeks", "Week 53, 2026", kRef, ymd(2026, 12, 28)},
           {"a year without", "Week 53, 2027", kRef, nullopt},
           {"no week 0", "Week 0", kRef, nullopt},
           {"a count of weeks", "Week 2 of 4", kRef, nullopt},
           {"a word that holds 'week'", "Weekend 42", kRef, nullopt},
       }) {
    EXPECT_EQ(week_of_date(c.heading, c.reference), c.monday) << c.what;
  }
}

// A heading that names a range settles the order of day and month by the
// range's other end ('16/10' can only be day first); a date alone takes the
// sheet's order, month first when the sheet says nothing.
TEST(WeekOfDate, RangesSettleTheOrderOfDayAndMonth) {
  struct Case {
    const char* what;
    const char* heading;
    bool sheet_day_first;
    std::optional<Date> date;
  };
  for (const Case& c : std::vector<Case>{
           {"a range whose end is day first", "Week of 12/10-16/10", false, ymd(2026, 10, 12)},
           {"a Spanish range", "Semana del 12/10 al 16/10", false, ymd(2026, 10, 12)},
           {"a range of full dates", "Semana: 12/10/2026 - 16/10/2026", false, ymd(2026, 10, 12)},
           {"a month-first range on a day-first sheet", "Week of 10/12 - 10/16", true,
            ymd(2026, 10, 12)},
           {"a range only one order keeps within weeks", "Week of 5/10 - 9/10", false,
            ymd(2026, 10, 5)},
           {"one date on a day-first sheet", "Semana del 12/10/2026", true, ymd(2026, 10, 12)},
           {"one date where the sheet says nothing", "Semana del 12/10/2026", false,
            ymd(2026, 12, 10)},
           {"a day above 12 first whatever the sheet", "Week of 13/10", false, ymd(2026, 10, 13)},
           {"a second number above 12 whatever the sheet", "Week of 10/13", true,
            ymd(2026, 10, 13)},
       }) {
    const auto week = read_week_heading(c.heading, kRef, c.sheet_day_first);
    EXPECT_EQ(week ? std::optional(week->date) : nullopt, c.date) << c.what;
  }
  for (const auto& [heading, order] : std::vector<std::pair<std::string, std::optional<bool>>>{
           {"Week of 12/10-16/10", true},
           {"Semana del 13/10", true},
           {"10/12 thru 10/16", false},
           {"Week of 10/13", false},
           {"Semana del 12/10/2026", nullopt},
           {"Oct 12-16", nullopt},
           {"Crew schedule", nullopt},
       }) {
    EXPECT_EQ(heading_day_order(heading, kRef), order) << heading;
  }
}

// Title and heading lines that name their dates without "week of": the week
// is the one the first date falls in. Numbers that are no dates name none.
TEST(DatedTitle, Cases) {
  const std::vector<std::pair<std::string, std::optional<Date>>> cases = {
      {"Oct 12-16", ymd(2026, 10, 12)},
      {"Schedule Oct 12-16", ymd(2026, 10, 12)},
      {"October 12-16, 2026", ymd(2026, 10, 12)},
      {"Oct. 12 - 16", ymd(2026, 10, 12)},
      {"Mon 10/12 - Fri 10/16", ymd(2026, 10, 12)},
      {"10/12 thru 10/16", ymd(2026, 10, 12)},
      {"10/12 \u2013 10/16", ymd(2026, 10, 12)},
      {"Oct 12 to Oct 16 crew plan", ymd(2026, 10, 12)},
      {"Oct 26 - Nov 1", ymd(2026, 10, 26)},
      {"Dec 28 - Jan 1, 2027", ymd(2026, 12, 28)},
      {"12-16 Oct", ymd(2026, 10, 12)},
      {"Horario 12 al 16 de octubre", ymd(2026, 10, 12)},
      {"12/10 - 16/10", ymd(2026, 10, 12)},
      // One date with its month and day.
      {"Crew schedule October 12, 2026", ymd(2026, 10, 12)},
      {"Oct 14", ymd(2026, 10, 14)},
      {"Schedule for 10/14/2026", ymd(2026, 10, 14)},
      // A number before a month written first is something's number.
      {"Crew 2 - Oct 12", ymd(2026, 10, 12)},
      // No dates: a range of bare numbers, numbers that are no dates, a month
      // without its day, a version number, a range back in time.
      {"Crew 12-16", nullopt},
      {"Job 2231", nullopt},
      {"October 2026", nullopt},
      {"Schedule v1.2", nullopt},
      {"Rev 3.1", nullopt},
      {"Oct 16 - 12", nullopt},
      {"Mon - Fri", nullopt},
      {"", nullopt},
  };
  for (const auto& [in, out] : cases) {
    const auto week = read_dated_title(in, kRef, false);
    EXPECT_EQ(week ? std::optional(week->date) : nullopt, out) << "'" << in << "'";
    if (week) {
      EXPECT_FALSE(week->ending) << in;
    }
  }
}

// A title names a month with its year and no other number; a weekday with
// its day falls in it only on that weekday.
TEST(MonthTitle, Cases) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::optional<YearMonth>>>{
           {"March 2027", YearMonth{2027, 3}},
           {"Marzo de 2027", YearMonth{2027, 3}},
           {"Crew schedule - March 2027", YearMonth{2027, 3}},
           {"Oct. 2026", YearMonth{2026, 10}},
           {"March", nullopt},
           {"Oct 12 2026", nullopt},
           {"March 2027 rev 2", nullopt},
           {"Crew 2027", nullopt},
           {"", nullopt},
       }) {
    EXPECT_EQ(read_month_title(in), out) << "'" << in << "'";
  }
  EXPECT_EQ(weekday_day_in(WeekdayDay{0, 1}, YearMonth{2027, 3}), ymd(2027, 3, 1));
  EXPECT_EQ(weekday_day_in(WeekdayDay{1, 1}, YearMonth{2027, 3}), nullopt);
  EXPECT_EQ(weekday_day_in(WeekdayDay{0, 31}, YearMonth{2027, 2}), nullopt);
}

// A range of dates alone in a cell, and texts that are none.
TEST(DateRange, Cases) {
  using Range = std::pair<Date, Date>;
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::optional<Range>>>{
           {"10/12-10/16", Range{ymd(2026, 10, 12), ymd(2026, 10, 16)}},
           {"3/1 - 3/5", Range{ymd(2027, 3, 1), ymd(2027, 3, 5)}},
           {"10/12 thru 10/16", Range{ymd(2026, 10, 12), ymd(2026, 10, 16)}},
           {"Oct 12-16", Range{ymd(2026, 10, 12), ymd(2026, 10, 16)}},
           {"12/28 - 1/2", Range{ymd(2026, 12, 28), ymd(2027, 1, 2)}},
           {"7-15", nullopt},
           {"10/12", nullopt},
           {"Oak St 10/12-10/16", nullopt},
           {"10/16-10/12", nullopt},
       }) {
    EXPECT_EQ(read_date_range(in, kRef, false), out) << "'" << in << "'";
  }
}

TEST(WeekLabel, Cases) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::optional<bool>>>{
           {"Week of:", false},
           {"Week of", false},
           {"For the week of:", false},
           {"Week Ending", true},
           {"Week ending:", true},
           {"W/E", true},
           {"w/e:", true},
           {"Wk ending", true},
           {"W.E.", true},
           {"WE", true},
           {"Wk. Ending:", true},
           {"Week-Ending", true},
           {"Period ending", true},
           {"Wk End", true},
           {"Week ending Saturday", true},
           {"Semana del", false},
           {"Semana:", false},
           {"Week", false},
           {"Week of 10/12", nullopt},
           {"Weekend", nullopt},
           {"We", nullopt},
           {"Week ending Saturday 10/17", nullopt},
           {"Job ending", nullopt},
           {"Wednesday", nullopt},
           {"Name", nullopt},
       }) {
    EXPECT_EQ(week_label(in), out) << "'" << in << "'";
  }
}

// "Mar" is March and martes: the weekday reading is there to take where the
// neighbouring dates are weekdays with days.
TEST(WeekdayDayReading, Cases) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::optional<WeekdayDay>>>{
           {"Mar 13", WeekdayDay{1, 13}},
           {"mar. 13", WeekdayDay{1, 13}},
           {"Mar 3rd", WeekdayDay{1, 3}},
           {"Lun 12", nullopt},
           {"March 13", nullopt},
           {"Mar 3/10", nullopt},
           {"Mar", nullopt},
           {"Mar 32", nullopt},
       }) {
    EXPECT_EQ(weekday_day_reading(in), out) << in;
  }
  EXPECT_EQ(parse_date("Mar 13"), (std::optional<ParsedDate>(MonthDay{3, 13, nullopt, nullopt})));
}

// The shortcuts in front of the date and week-heading patterns must never
// turn away a text the patterns read: random texts of digits (ASCII and
// others), separators, month and weekday words, suffixes, week openings,
// Unicode spaces and stray bytes get what the patterns alone give.
TEST(DateShortcuts, AgreeWithThePatternsOnRandomTexts) {
  static constexpr std::array<std::string_view, 38> pieces = {
      "1",        "2",    "9",  "10",  "2026", "12", "/",      "-",   ".",
      " ",        "  ",   ",",  "oct", "Oct",  "de", "st",     "th",  "t",
      "mon",      "week", "Wk", "of",  "W/E",  "we", "semana", "del", "ending",
      "starting", "٣",    "５", " ",   "–",    "ÿ",  "octubre"};
  testing::RandomTexts texts(pieces, 6);
  int dates = 0;
  int headings = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::string text = texts.next();
    const std::string folded = fold_text(text);
    const auto date = parse_date_pattern_by_regex(folded);
    ASSERT_EQ(parse_date_pattern(folded), date) << text;
    // Also unfolded, as a caller may pass it.
    ASSERT_EQ(parse_date_pattern(text), parse_date_pattern_by_regex(text)) << text;
    const auto week = read_week_heading_by_pattern(text, kRef);
    ASSERT_EQ(read_week_heading(text, kRef), week) << text;
    if (date) ++dates;
    if (week) ++headings;
  }
  // The texts exercise both patterns' matches.
  EXPECT_GT(dates, 100);
  EXPECT_GT(headings, 100);
}

TEST(ResolveHeaderDates, DayHeadersWithoutTheirMonth) {
  struct Case {
    const char* what;
    std::vector<std::string> run;
    std::optional<Date> week_start;
    std::optional<std::vector<Date>> out;
  };
  for (const Case& c : std::vector<Case>{
           {"the month in which the 12th is a Monday, nearest the week",
            {"Mon 12", "Tue 13", "Wed 14", "Thu 15", "Fri 16"},
            ymd(2026, 10, 5),
            iso_dates({"2026-10-12", "2026-10-13", "2026-10-14", "2026-10-15", "2026-10-16"})},
           {"Spanish words and ordinals",
            {"Lun 12", "Martes 13th", "Miércoles 14"},
            ymd(2026, 10, 12),
            iso_dates({"2026-10-12", "2026-10-13", "2026-10-14"})},
           {"across the end of a month",
            {"Fri 30", "Sat 31", "Sun 1", "Mon 2"},
            ymd(2026, 10, 26),
            iso_dates({"2026-10-30", "2026-10-31", "2026-11-01", "2026-11-02"})},
           {"without a week, the reference",
            {"Mon 12", "Tue 13"},
            nullopt,
            iso_dates({"2026-10-12", "2026-10-13"})},
           {"a day that cannot follow", {"Mon 12", "Wed 20"}, ymd(2026, 10, 5), nullopt},
       }) {
    EXPECT_EQ(resolve_header_dates(parse_run(c.run), c.week_start, kRef, false), c.out) << c.what;
  }
}

}  // namespace
}  // namespace kestrova
