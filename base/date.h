#pragma once
// Calendar dates: a Date is a plain value (a day count, four bytes), freely
// copied and shared between threads. The calls are pure; texts they return are
// owned copies, and the name tables' views are static (valid for the life of
// the program).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A calendar date without a time zone (proleptic Gregorian), years -262144 to
// 262143. Arithmetic that would leave that range gives no date instead of
// overflowing.
class Date {
 public:
  static constexpr int kMinYear = -262144;
  static constexpr int kMaxYear = 262143;

  Date() = default;  // 1970-01-01

  // The date, or none when it does not exist (2026-02-30) or is out of range.
  static std::optional<Date> from_ymd(int64_t year, int64_t month, int64_t day);
  // Days counted from 1970-01-01; none outside the range.
  static std::optional<Date> from_days(int64_t days);
  // "YYYY-MM-DD" with an optional sign on the year, as written by format("%Y-%m-%d").
  static std::optional<Date> parse_iso(std::string_view text);

  int year() const;
  unsigned month() const;  // 1..12
  unsigned day() const;    // 1..31
  // 0 is Monday, 6 is Sunday.
  unsigned weekday() const;
  int64_t days() const { return days_; }

  std::optional<Date> add_days(int64_t n) const;
  // The number of days in the month, or 0 for a month outside 1..12.
  static unsigned days_in_month(int64_t year, unsigned month);
  static bool is_leap_year(int64_t year);

  // English formatting. Supports %Y %y %m %-m %d %-d %e %b %B %a %A %j %%.
  std::string format(std::string_view pattern) const;

  auto operator<=>(const Date&) const = default;

 private:
  explicit Date(int64_t days) : days_(static_cast<int32_t>(days)) {}
  // Days from 1970-01-01; the supported years span about 191 million days, so
  // 32 bits hold them and a cell stays small.
  int32_t days_ = 0;
};

// b − a in days.
inline int64_t days_between(Date a, Date b) {
  return b.days() - a.days();
}

// Weekday names, Monday first.
std::string_view weekday_name(unsigned weekday);
std::string_view weekday_short_name(unsigned weekday);
std::string_view month_name(unsigned month);  // 1..12
std::string_view month_short_name(unsigned month);

// "YYYY-MM-DD", as format("%Y-%m-%d") writes it and Date::parse_iso reads it.
std::string iso(Date date);
// The short weekday and the month and day, "Sat 10/10", as format("%a %-m/%-d")
// writes it: how messages, notes and a week's columns name a date.
std::string date_label(Date date);

// "HH:MM" for minutes past midnight, two digits each ("07:05"). Always five
// characters: hours past 99 keep their last two digits.
void append_clock_text(std::string& out, unsigned minutes);
std::string clock_text(unsigned minutes);

}  // namespace kestrova
