/*
 * Sorts a parsed date into a DateKind by which variant alternative it holds, and pulls out any
 * weekday written with it. DayOrder gathers evidence from numeric pairs across calls, and the week
 * helpers step a date back to the day whose weekday() is zero.
 */
#include "layout_dates.h"

#include <variant>

namespace kestrova {

DateKind date_kind(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date))
    return p->year ? DateKind::PairWithYear : DateKind::PairWithoutYear;
  if (std::holds_alternative<MonthDay>(date)) return DateKind::MonthDay;
  if (std::holds_alternative<WeekdayOnly>(date)) return DateKind::WeekdayOnly;
  if (std::holds_alternative<DayCode>(date)) return DateKind::DayCode;
  // Any alternative not tested above falls through to Serial.
  return DateKind::Serial;
}

std::optional<Weekday> written_weekday(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date)) return p->weekday;
  if (const auto* d = std::get_if<MonthDay>(&date)) return d->weekday;
  return std::nullopt;
}

void DayOrder::add(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date)) {
    // Sticky flags: once one pair's part exceeds 12, later pairs cannot clear it.
    first_above_12_ = first_above_12_ || p->first > 12;
    second_above_12_ = second_above_12_ || p->second > 12;
  }
}

Date week_start_of(Date date) {
  // If the shift cannot be made, the date itself is returned.
  return date.add_days(-static_cast<std::int64_t>(date.weekday())).value_or(date);
}

Date default_week_start(Date today) {
  const Date monday = week_start_of(today);
  // Weekday values 5 and 6 roll forward to the following week's start, seven days on.
  if (today.weekday() < 5) return monday;
  return monday.add_days(7).value_or(monday);
}

}  // namespace kestrova
