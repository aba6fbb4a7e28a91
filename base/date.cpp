/*
 * Keeps a date as a count of days from 1970-01-01 and converts between that count and year, month
 * and day in 400-year eras of 146097 days. from_ymd checks the range and the month length before
 * counting, and from_days and add_days check the count itself. Each calendar field is recomputed
 * from the count on every call. format writes through an unchecked cursor into a buffer sized from
 * the pattern beforehand.
 */
#include "base/date.h"

#include <array>
#include <charconv>
#include <cstring>

namespace kestrova {

namespace {

// Days from 1970-01-01 to the given civil date (H. Hinnant's algorithm), for any
// year within the supported range.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Counting the year from March puts February last, so a leap day ends the counted year; January
  // and February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Floor division for negative years: year -1 gives era (-1 - 399) / 400 = -1, where plain
  // division would truncate to 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: March 1 gives (0 + 2) / 5 = 0, and January 1 gives (153 * 10 + 2)
  // / 5 = 306, after March to December's 306 days.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is days_from_civil's count for 1970-01-01 before this shift (era 4, day of era 135080),
  // so the epoch comes out as 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t y;
  unsigned m;
  unsigned d;
};

Civil civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Removes one day per leap day passed (minus one every 1460 days, plus one back every 36524,
  // minus one at 146096, the era's last day) before dividing by 365, giving a year of era from 0
  // to 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 are January and February, which fall in the next
  // calendar year; hence the +1 on the year below.
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {y + (m <= 2 ? 1 : 0), m, d};
}

const int64_t kMinDays = days_from_civil(Date::kMinYear, 1, 1);
const int64_t kMaxDays = days_from_civil(Date::kMaxYear, 12, 31);

constexpr std::array<std::string_view, 7> kWeekdays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Writes into a buffer the caller made large enough: no check per character.
struct Cursor {
  char* p;
  void put(char c) { *p++ = c; }
  void put(std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  }
  // The sign, the zeros that pad the digits to width (at most four), the digits.
  void number(int64_t v, int width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, v < 0 ? -v : v).ptr;
    if (v < 0) put('-');
    // The sign is written before the padding zeros, so -5 at width 4 gives "-0005"; the width
    // counts digits only.
    for (auto len = static_cast<int>(end - digits); len < width; ++len) put('0');
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
};

}  // namespace

bool Date::is_leap_year(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned Date::days_in_month(int64_t year, unsigned month) {
  static constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

std::optional<Date> Date::from_ymd(int64_t year, int64_t month, int64_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > days_in_month(year, static_cast<unsigned>(month))) return std::nullopt;
  return Date(days_from_civil(year, month, day));
}

std::optional<Date> Date::from_days(int64_t days) {
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  return Date(days);
}

std::optional<Date> Date::add_days(int64_t n) const {
  // The bounds are compared as differences, so days_ + n is never formed when it could overflow.
  if (n > kMaxDays - days_ || n < kMinDays - days_) return std::nullopt;
  return Date(days_ + n);
}

int Date::year() const {
  return static_cast<int>(civil_from_days(days_).y);
}
unsigned Date::month() const {
  return civil_from_days(days_).m;
}
unsigned Date::day() const {
  return civil_from_days(days_).d;
}

unsigned Date::weekday() const {
  // 1970-01-01 was a Thursday (3 with Monday as 0).
  const int64_t w = (days_ % 7 + 7 + 3) % 7;
  return static_cast<unsigned>(w);
}

std::optional<Date> Date::parse_iso(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  auto number = [&](std::size_t min_digits, std::size_t max_digits) -> std::optional<int64_t> {
    const std::size_t begin = i;
    int64_t v = 0;
    // Stops after max_digits, so in "1234567-01-01" the seventh digit stays unread and then fails
    // the '-' test.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - begin < max_digits) {
      v = v * 10 + (s[i] - '0');
      ++i;
    }
    if (i - begin < min_digits) return std::nullopt;
    return v;
  };
  auto year = number(4, 6);
  if (!year || i >= s.size() || s[i++] != '-') return std::nullopt;
  auto month = number(2, 2);
  if (!month || i >= s.size() || s[i++] != '-') return std::nullopt;
  auto day = number(2, 2);
  if (!day || i != s.size()) return std::nullopt;
  return from_ymd(negative ? -*year : *year, *month, *day);
}

std::string Date::format(std::string_view pattern) const {
  // No directive writes more than five characters per character of its own
  // ("%B" is at most "September"), so five per pattern character hold the
  // text: a short pattern's on the stack, a long one's in the result.
  const std::size_t most = 5 * pattern.size();
  char small[128];
  std::string large;
  // Uses the 128-byte stack buffer when five bytes per pattern character fit in it; otherwise the
  // string is sized to that bound and written in place.
  char* const begin = most <= sizeof small ? small : (large.resize(most), large.data());
  Cursor out{begin};
  const Civil c = civil_from_days(days_);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out.put(pattern[i]);
      continue;
    }
    char f = pattern[++i];
    bool no_pad = false;
    // '-' drops the next directive's padding; a pattern ending in "%-" takes '-' as an unknown
    // directive and writes "%-".
    if (f == '-' && i + 1 < pattern.size()) {
      no_pad = true;
      f = pattern[++i];
    }
    switch (f) {
      case 'Y':
        // Years beyond four digits carry '+', so parse_iso can read them back; negative years get
        // '-' from number.
        if (c.y > 9999) out.put('+');
        out.number(c.y, 4);
        break;
      case 'y':
        // Keeps the two digits non-negative for years before zero: -1 gives 99.
        out.number(((c.y % 100) + 100) % 100, no_pad ? 1 : 2);
        break;
      case 'm':
        out.number(c.m, no_pad ? 1 : 2);
        break;
      case 'd':
        out.number(c.d, no_pad ? 1 : 2);
        break;
      case 'e':
        if (!no_pad && c.d < 10) out.put(' ');
        out.number(c.d, 1);
        break;
      case 'j': {
        const int64_t first = days_from_civil(c.y, 1, 1);
        out.number(days_ - first + 1, no_pad ? 1 : 3);
        break;
      }
      case 'b':
        out.put(month_short_name(c.m));
        break;
      case 'B':
        out.put(month_name(c.m));
        break;
      case 'a':
        out.put(weekday_short_name(weekday()));
        break;
      case 'A':
        out.put(weekday_name(weekday()));
        break;
      case '%':
        out.put('%');
        break;
      default:
        out.put('%');
        if (no_pad) out.put('-');
        out.put(f);
    }
  }
  const auto size = static_cast<std::size_t>(out.p - begin);
  if (begin == small) return std::string(small, size);
  large.resize(size);
  return large;
}

std::string_view weekday_name(unsigned w) {
  return kWeekdays[w % 7];
}
std::string_view weekday_short_name(unsigned w) {
  return kWeekdays[w % 7].substr(0, 3);
}
std::string_view month_name(unsigned m) {
  // (m + 11) % 12 maps 1..12 to 0..11, and 0 wraps to December instead of indexing out of bounds.
  return kMonths[(m + 11) % 12];
}
std::string_view month_short_name(unsigned m) {
  return kMonths[(m + 11) % 12].substr(0, 3);
}

std::string date_label(Date date) {
  return date.format("%a %-m/%-d");
}

std::string iso(Date date) {
  // The years of every real schedule have four digits and no sign: written
  // digit by digit, the rest as format writes them.
  const Civil c = civil_from_days(date.days());
  // Years outside 0..9999 need a sign or more digits, so they take format's path.
  if (c.y < 0 || c.y > 9999) return date.format("%Y-%m-%d");
  const auto y = static_cast<unsigned>(c.y);
  const char text[10] = {static_cast<char>('0' + y / 1000),
                         static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),
                         static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + c.m / 10),
                         static_cast<char>('0' + c.m % 10),
                         '-',
                         static_cast<char>('0' + c.d / 10),
                         static_cast<char>('0' + c.d % 10)};
  return std::string(text, 10);
}

void append_clock_text(std::string& out, unsigned minutes) {
  // Hours wrap at 100 to keep two digits: 6000 minutes writes "00:00".
  const unsigned h = (minutes / 60) % 100, m = minutes % 60;
  const char text[5] = {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
                        static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
  out.append(text, 5);
}

std::string clock_text(unsigned minutes) {
  std::string out;
  append_clock_text(out, minutes);
  return out;
}

}  // namespace kestrova
