#pragma once
// The dates of grid cells and the weeks they fall in, as the layout readers
// speak of them. The readers number the shapes of a written date 0 to 6; the
// date parser gives a ParsedDate of five shapes. This file is the one place
// where the two meet, together with the readers' rules for a week's start.
//
// Header runs: resolve_header_dates (dates.h) takes (run, week_start,
// reference, day_first_hint). What the readers call a run's "reference date"
// (the week a run of bare weekdays is placed in: a week heading's week, else
// the default week) is its week_start; the settings' today is its reference,
// from which years that are not written are chosen.
#include <cstdint>
#include <optional>
#include <span>

#include "base/date.h"
#include "core/text/dates.h"

namespace kestrova {

// The readers' numbering of a written date's shape. Code 3 (a full numeric date
// with its year) has no shape of its own here: such dates, and dates stored as
// spreadsheet dates, are MonthDay with a year, and every reader treats codes 2
// and 3 alike.
enum class DateKind : std::uint8_t {
  PairWithoutYear = 0,  // NumericPair without a year ("10/12")
  PairWithYear = 1,     // NumericPair with a year ("10/12/2026")
  MonthDay = 2,         // a month word, an ISO date or a spreadsheet date
  WeekdayOnly = 4,      // a weekday word alone ("Tue")
  DayCode = 5,          // a one- or two-letter day code ("T", "Th")
  Serial = 6,           // a spreadsheet day count from 1899-12-30
  WeekdayDay = 7,       // a weekday with a day of the month ("Mon 12"); read as a date
};

DateKind date_kind(const ParsedDate& date);

// The weekday word written beside a date ("Mon 10/12", "Tuesday March 10");
// none for a date without one and for the kinds that carry none.
std::optional<Weekday> written_weekday(const ParsedDate& date);

// Whether a set of numeric dates is written day first: some numeric pair has a
// first number above 12 and none a second number above 12. Every parsed date of
// the set is added; other shapes count for nothing.
class DayOrder {
 public:
  void add(const ParsedDate& date);
  bool day_first() const { return first_above_12_ && !second_above_12_; }
  // No number above 12 on either side: the numbers leave the order open.
  bool open() const { return !first_above_12_ && !second_above_12_; }
  // Some numeric pair was added.
  bool any() const { return any_; }

 private:
  bool first_above_12_ = false;
  bool second_above_12_ = false;
  bool any_ = false;
};

// The week start for a week heading's date: the Monday of the week that holds
// it. Headings give a date as written ("Week of 10/12", "W/E 10/16" for a week
// ending on Friday), and weeks run Monday to Sunday; every reader that takes
// its week from a heading goes through this. At the calendar's very start,
// where that Monday does not exist, the date itself.
Date week_start_of(Date date);

// The week a reader places bare weekdays in when no heading gives one: the
// Monday of today's week, or the next Monday when today is a Saturday or a
// Sunday. At the calendar's ends, the nearest Monday that exists (or today).
Date default_week_start(Date today);

// Where a run of weekdays (in the order resolve_weekday_run reads them) begins:
// the date its first weekday falls on, from which dates_from_weekdays places
// the rest. A heading pins the run when it names the run's first weekday (a
// "week of" heading: "Week of 10/11" over Sun to Sat) or, for a "week ending"
// heading, its last. A "week of" heading dated on a Saturday or Sunday the run
// leaves out starts the run at its first weekday after that date ("Week of Sun
// 10/11" over Mon to Fri is 10/12 to 10/16). Otherwise the run lies around a
// Monday (the Monday of the heading's week, else default_week_start): in that
// Monday's week, or, for a run that crosses a Sunday into the next week,
// starting in the week before when more of its days then fall in the Monday's
// week (Sun to Sat and Sat to Fri weeks keep their Monday to Friday in it). At
// the calendar's ends, the Monday's own placement.
Date weekday_run_start(std::span<const Weekday> run, const std::optional<WeekOf>& heading,
                       Date today);

}  // namespace kestrova
