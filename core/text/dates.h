#pragma once
// Reading dates, weekdays and week headings from written text, and resolving a
// run of header dates against a reference day. The calls are pure, keep nothing
// of their input and return plain values.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/date.h"

namespace kestrova {

// 0 Monday .. 6 Sunday.
using Weekday = std::uint8_t;

// Two numbers joined by "/", "." or "-"; which one is the month is left open.
struct NumericPair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::optional<std::int32_t> year;
  std::optional<Weekday> weekday;  // set only when a weekday word was written beside it
  bool operator==(const NumericPair&) const = default;
};

// A month word with a day number, an ISO date, or a spreadsheet date cell.
struct MonthDay {
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::optional<std::int32_t> year;
  std::optional<Weekday> weekday;
  bool operator==(const MonthDay&) const = default;
};

// A weekday word alone.
struct WeekdayOnly {
  Weekday weekday = 0;
  bool operator==(const WeekdayOnly&) const = default;
};

// A one- or two-letter day code alone (see day_code).
struct DayCode {
  std::uint8_t code = 0;
  bool operator==(const DayCode&) const = default;
};

// A spreadsheet day serial, counted from 1899-12-30.
struct Serial {
  std::int64_t days = 0;
  bool operator==(const Serial&) const = default;
};

// A weekday word with a day of the month and no month ("Mon 12", "Lun 12th"):
// the month is one in which that day falls on that weekday.
struct WeekdayDay {
  Weekday weekday = 0;
  std::uint32_t day = 0;
  bool operator==(const WeekdayDay&) const = default;
};

// A date as written: the order of day and month, and the year, may still be open.
using ParsedDate = std::variant<NumericPair, MonthDay, WeekdayOnly, DayCode, Serial, WeekdayDay>;

// The date one cell's text expresses, if any. Folds the text itself.
std::optional<ParsedDate> parse_date(std::string_view text);
// The weekday-with-day reading of a text whose first word is a weekday as
// well as a month ('Mar 13': martes 13, which parse_date reads as 13 March);
// none for any other text. A reader takes it where the dates beside the text
// are weekdays with days ('Lun 12', 'Mar 13', 'Mie 14').
std::optional<WeekdayDay> weekday_day_reading(std::string_view text);
// The four date patterns over a folded, trimmed text: only NumericPair or
// MonthDay, never with a weekday.
std::optional<ParsedDate> parse_date_pattern(std::string_view folded);
// Whether one of the four patterns may match: false says none does (no regex
// run), true says nothing.
bool may_match_date_pattern(std::string_view folded);
// parse_date_pattern without the may_match_date_pattern shortcut: the regexes
// alone, kept to test the shortcut against.
std::optional<ParsedDate> parse_date_pattern_by_regex(std::string_view folded);
// A written year: four characters in 1990..2100, or two characters as 20xx.
std::optional<std::int32_t> parse_year(std::string_view text);
// An English or Spanish weekday word (folded text), after trailing ":", "," and ".".
std::optional<Weekday> weekday_word(std::string_view folded);
// The day codes: 0 "m", 1 "t" (Tuesday or Thursday), 2 "w", 3 "h"/"r"/"th",
// 4 "f", 5 "s" (Saturday or Sunday), 6 "sa", 7 "u"/"su"; trailing "." removed.
std::optional<std::uint8_t> day_code(std::string_view folded);
// The calendar date of a parsed date; a date without a year takes the year
// nearest the reference, a weekday with a day of the month the nearest month
// in which that day is that weekday. Weekdays and day codes give none.
std::optional<Date> to_date(const ParsedDate& date, bool day_first, Date reference);
// Month and day in the year before, of, or after the reference, whichever is
// closest to it (the earlier year on a tie).
std::optional<Date> nearest_year(std::uint32_t month, std::uint32_t day, Date reference);
// Whether a text reads as a date, so that it is not taken for a person or a
// job. Short and Spanish weekday forms ('Mar', 'Dom') do not count.
bool looks_like_date(std::string_view text);

// One calendar date per header of a run, with the order of day and month, the
// years and the weekdays of day codes decided for the run as a whole; none when
// the run cannot be read as one run of dates.
std::optional<std::vector<Date>> resolve_header_dates(std::span<const ParsedDate> run,
                                                      std::optional<Date> week_start,
                                                      Date reference, bool day_first_hint);
// The run's dates in the given order, with headers without a year moved to the
// next year where the neighbouring dates have turned the year.
std::optional<std::vector<Date>> fix_year_wrap(std::span<const ParsedDate> run, Date reference,
                                               bool day_first);
// A weekday word alone or a day code: a date with no day of the month.
bool is_weekday_kind(const ParsedDate& date);
// The weekday of every header of a run of weekday words and day codes.
std::optional<std::vector<Weekday>> resolve_weekday_run(std::span<const ParsedDate> run);
// The order of dates whose every number is 12 or less, from how far apart they
// lie in each order (latest minus earliest): day first when the month-first
// dates span 32 days or more and the day-first ones less than 15.
bool closer_day_first(std::int64_t month_first_span, std::optional<std::int64_t> day_first_span);
// The dates of a run of weekdays: the first within the seven days that begin
// on week_start, each later one the next date after the one before that falls
// on its weekday, so the dates always increase ('Sun', 'Mon' from a Monday:
// that week's Sunday, then the Monday after it). A date beyond the calendar's
// range is a programming error (InternalError).
std::vector<Date> dates_from_weekdays(std::span<const Weekday> weekdays, Date week_start);
// The days a run of weekdays spans from its first to its last, as
// dates_from_weekdays places it.
std::int64_t weekday_run_days(std::span<const Weekday> weekdays);

// A week heading's date as written, and whether the heading names the week's
// last day ("W/E 10/16", "Week ending 10/16") rather than its first or any day
// in it ("Week of 10/12").
struct WeekOf {
  Date date;
  bool ending = false;
  bool operator==(const WeekOf&) const = default;
};
// The date of a "week of" heading ('Week of 10/12', 'W/E 10/16', 'Week ending
// 10/16', 'Week of 10/12-10/16', 'Semana del 12 de octubre'), if any.
std::optional<WeekOf> read_week_heading(std::string_view heading, Date reference);
// Whether a folded text may be a week heading: false says read_week_heading
// reads nothing from it (no regex run), true says nothing.
bool may_be_week_heading(std::string_view folded);
// read_week_heading without the may_be_week_heading shortcut, kept to test
// the shortcut against.
std::optional<WeekOf> read_week_heading_by_pattern(std::string_view heading, Date reference);
// The date alone of read_week_heading.
std::optional<Date> week_of_date(std::string_view heading, Date reference);
// read_week_heading where the sheet writes its numeric dates day first (or
// not): the order is taken from the heading's own numbers when they prove it
// ('12/10-16/10', '13/10'), from day_first otherwise.
std::optional<WeekOf> read_week_heading(std::string_view heading, Date reference, bool day_first);

// A title or heading line that names its week's dates without "week of": a
// range ('Oct 12-16', 'Schedule Oct 12-16', 'October 12-16, 2026', 'Mon 10/12 -
// Fri 10/16', '10/12 thru 10/16', '12 al 16 de octubre') or one date with its
// month and day ('Crew schedule Oct 12', 'October 12, 2026'). A range of bare
// numbers ('Crew 12-16') or a number that is no date ('Job 2231') names none.
// The week is the one the first date falls in; numeric dates take their order
// as read_week_heading does.
std::optional<WeekOf> read_dated_title(std::string_view text, Date reference, bool day_first);
// The first and last days of a range written alone in a cell ('10/12-10/16',
// '3/1 - 3/5', '10/12 thru 10/16', 'Oct 12-16'), the last after the first
// within nine weeks; numeric dates that read either way take day_first.
// None for any other text.
std::optional<std::pair<Date, Date>> read_date_range(std::string_view text, Date reference,
                                                     bool day_first);
// A month of a year.
struct YearMonth {
  std::int32_t year = 0;
  std::uint32_t month = 0;  // 1..12
  bool operator==(const YearMonth&) const = default;
};
// The month a title names by its month word and year, without a day ('March
// 2027', 'Marzo de 2027', 'Crew schedule - March 2027'); none for a title with
// any other number ('Oct 12-16', 'March 2027 rev 2') or without its year.
std::optional<YearMonth> read_month_title(std::string_view text);
// The day of that month a weekday with its day of the month stands for; none
// when the month has no such day or it falls on another weekday.
std::optional<Date> weekday_day_in(const WeekdayDay& day, YearMonth month);
// The order of day and month a heading's own numbers prove, as read_week_heading
// or read_dated_title read it: true for day first ('Week of 12/10-16/10',
// 'Semana del 13/10'), false for month first ('10/12 thru 10/16'), none when
// its numbers fit either order or it holds none.
std::optional<bool> heading_day_order(std::string_view heading, Date reference);
// Whether a text is only the label of a week heading whose date stands in the
// next cell ('Week of:', 'Week Ending', 'W/E', 'Semana del'): none when it is
// not, else whether it names the week's last day.
std::optional<bool> week_label(std::string_view text);

}  // namespace kestrova
