#include "core/layout/layout_dates.h"

#include <algorithm>
#include <variant>

namespace kestrova {

DateKind date_kind(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date))
    return p->year ? DateKind::PairWithYear : DateKind::PairWithoutYear;
  if (std::holds_alternative<MonthDay>(date)) return DateKind::MonthDay;
  if (std::holds_alternative<WeekdayOnly>(date)) return DateKind::WeekdayOnly;
  if (std::holds_alternative<DayCode>(date)) return DateKind::DayCode;
  if (std::holds_alternative<WeekdayDay>(date)) return DateKind::WeekdayDay;
  return DateKind::Serial;
}

std::optional<Weekday> written_weekday(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date)) return p->weekday;
  if (const auto* d = std::get_if<MonthDay>(&date)) return d->weekday;
  return std::nullopt;
}

void DayOrder::add(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date)) {
    any_ = true;
    first_above_12_ = first_above_12_ || p->first > 12;
    second_above_12_ = second_above_12_ || p->second > 12;
  }
}

Date week_start_of(Date date) {
  return date.add_days(-static_cast<std::int64_t>(date.weekday())).value_or(date);
}

Date default_week_start(Date today) {
  const Date monday = week_start_of(today);
  if (today.weekday() < 5) return monday;
  return monday.add_days(7).value_or(monday);
}

Date weekday_run_start(std::span<const Weekday> run, const std::optional<WeekOf>& heading,
                       Date today) {
  if (run.empty()) return heading ? heading->date : default_week_start(today);
  if (heading) {
    if (!heading->ending && heading->date.weekday() == run.front()) return heading->date;
    if (heading->ending && heading->date.weekday() == run.back()) {
      if (const auto start = heading->date.add_days(-weekday_run_days(run))) return *start;
    }
    // "Week of Sun 10/11" over a work week that leaves the weekend out means
    // the week that follows: snapping back to the Monday before would date
    // every day before the heading's own.
    const Weekday named = heading->date.weekday();
    if (!heading->ending && named >= 5 && std::find(run.begin(), run.end(), named) == run.end()) {
      const std::int64_t ahead = (std::int64_t{run.front()} + 7 - named) % 7;
      if (const auto start = heading->date.add_days(ahead)) return *start;
    }
  }
  const Date monday = heading ? week_start_of(heading->date) : default_week_start(today);
  // Positions of the run's days counted from the Monday when its first day
  // falls in the Monday's week; the other placement is a week earlier.
  std::int64_t position = run.front();
  std::size_t in_week = 0;
  std::size_t in_week_earlier = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (i > 0) position += weekday_run_days(run.subspan(i - 1, 2));
    if (position <= 6) ++in_week;
    if (position >= 7 && position <= 13) ++in_week_earlier;
  }
  if (in_week_earlier > in_week) {
    if (const auto start = monday.add_days(std::int64_t{run.front()} - 7)) return *start;
  }
  return monday;
}

}  // namespace kestrova
