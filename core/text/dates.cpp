#include "core/text/dates.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "base/error.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/text/keyed_words.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// Longest folded, trimmed text that is still tried as a date.
constexpr std::size_t kMaxDateTextBytes = 40;
// A yearless neighbour this many days before a date has crossed the turn of the year.
constexpr std::int64_t kYearWrapDays = 301;
// Day serials run from 1899-12-31 (1) to 9999-12-31.
constexpr std::int64_t kMaxSerial = 2958465;
// Dates whose numbers are all 12 or less stay month first when they span less
// than this many days; else they are day first when that order spans less
// than kCloseDayFirstDays.
constexpr std::int64_t kCloseMonthFirstDays = 32;
constexpr std::int64_t kCloseDayFirstDays = 15;
// A day header without its month is looked for this many days after the one
// before it: the longest span a header run may have.
constexpr std::int64_t kWeekdayDayReach = 62;
// A title that names a month is short: "Crew schedule - March 2027".
constexpr std::size_t kMaxMonthTitleBytes = 48;
// The most weeks an ISO year has.
constexpr std::uint32_t kMaxIsoWeek = 53;

// English and Spanish weekday words, folded.
// clang-format off
constexpr KeyedWord<Weekday> kWeekdayWords[] = {
    {"mo", 0}, {"mon", 0}, {"monday", 0}, {"lu", 0}, {"lun", 0}, {"lunes", 0},
    {"tu", 1}, {"tue", 1}, {"tues", 1}, {"tuesday", 1}, {"ma", 1}, {"mar", 1}, {"martes", 1},
    {"we", 2}, {"wed", 2}, {"weds", 2}, {"wednesday", 2}, {"mi", 2}, {"mie", 2}, {"mier", 2},
    {"miercoles", 2},
    {"thu", 3}, {"thur", 3}, {"thurs", 3}, {"thursday", 3}, {"ju", 3}, {"jue", 3}, {"jueves", 3},
    {"fr", 4}, {"fri", 4}, {"friday", 4}, {"vi", 4}, {"vie", 4}, {"viernes", 4},
    {"sa", 5}, {"sat", 5}, {"saturday", 5}, {"sab", 5}, {"sabado", 5},
    {"su", 6}, {"sun", 6}, {"sunday", 6}, {"do", 6}, {"dom", 6}, {"domingo", 6},
};
// clang-format on

constexpr KeyedWord<std::uint8_t> kDayCodes[] = {
    {"m", 0}, {"t", 1}, {"w", 2},  {"h", 3}, {"r", 3},  {"th", 3},
    {"f", 4}, {"s", 5}, {"sa", 6}, {"u", 7}, {"su", 7},
};

// The weekday words that are unlikely to be anything but a weekday; the
// two-letter and Spanish short forms are also names ('Mar', 'Dom').
constexpr std::string_view kPlainWeekdayWords[] = {
    "mon",      "tue",     "wed",      "thu",     "fri",    "sat",     "sun",
    "tues",     "weds",    "thur",     "thurs",   "monday", "tuesday", "wednesday",
    "thursday", "friday",  "saturday", "sunday",  "lunes",  "martes",  "miercoles",
    "jueves",   "viernes", "sabado",   "domingo",
};

// A decimal number written in ASCII digits, or none.
std::optional<std::uint32_t> read_number(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty())
    return std::nullopt;
  return value;
}

std::optional<ParsedDate> iso_date(const Captures& m) {
  const auto year = read_number(*m.get(1));
  const auto month = read_number(*m.get(2));
  const auto day = read_number(*m.get(3));
  if (!year || !month || !day || !Date::from_ymd(*year, *month, *day)) return std::nullopt;
  return MonthDay{*month, *day, static_cast<std::int32_t>(*year), std::nullopt};
}

std::optional<ParsedDate> numeric_date(const Captures& m) {
  const auto first = read_number(*m.get(1));
  const auto second = read_number(*m.get(3));
  if (!first || !second) return std::nullopt;
  std::optional<std::int32_t> year;
  if (const auto year_text = m.get(4)) {
    year = parse_year(*year_text);
    if (!year) return std::nullopt;
  }
  // "3-4" is more often a range or a code than a date; "3-15" and "10-4" are dates.
  if (*m.get(2) == "-" && !year &&
      (*first > 12 || *second == 0 || *second > 31 || (*first <= 9 && *second <= 12))) {
    return std::nullopt;
  }
  if (*first == 0 || *first > 31 || *second == 0 || *second > 31) return std::nullopt;
  if (*first > 12 && *second > 12) return std::nullopt;
  return NumericPair{*first, *second, year, std::nullopt};
}

std::optional<ParsedDate> month_word_date(std::string_view word, std::string_view day_text,
                                          std::optional<std::string_view> year_text) {
  const auto month = month_number(word);
  const auto day = read_number(day_text);
  if (!month || !day || *day < 1 || *day > 31) return std::nullopt;
  // A year the rule refuses is dropped; the month and day still stand.
  std::optional<std::int32_t> year;
  if (year_text) year = parse_year(*year_text);
  return MonthDay{static_cast<std::uint32_t>(*month), *day, year, std::nullopt};
}

template <typename T>
void set_weekday(ParsedDate& date, Weekday weekday) {
  if (auto* d = std::get_if<T>(&date)) d->weekday = weekday;
}

std::optional<std::int32_t> year_of(const ParsedDate& date) {
  if (const auto* p = std::get_if<NumericPair>(&date)) return p->year;
  if (const auto* d = std::get_if<MonthDay>(&date)) return d->year;
  return std::nullopt;
}

// A weekday with a day of the month is pinned by its weekday: it never moves a year.
bool has_year(const ParsedDate& date) {
  return std::holds_alternative<Serial>(date) || std::holds_alternative<WeekdayDay>(date) ||
         year_of(date).has_value();
}

// A day of the month alone after a weekday word: "12", "12th", "1st".
std::optional<std::uint32_t> day_of_month(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 2) return std::nullopt;
  const std::string_view suffix = text.substr(digits);
  if (!suffix.empty() && suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th")
    return std::nullopt;
  const auto day = read_number(text.substr(0, digits));
  if (!day || *day < 1 || *day > 31) return std::nullopt;
  return day;
}

// How far a weekday with a day of the month is looked for around the
// reference: every pairing of a day and a weekday comes round within 14 months.
constexpr int kWeekdayDayMonths = 14;

// The date nearest the reference whose day of the month is day and whose
// weekday is weekday (the earlier on a tie).
std::optional<Date> nearest_weekday_day(const WeekdayDay& date, Date reference) {
  std::optional<Date> best;
  std::int64_t best_distance = 0;
  const std::int64_t month0 = std::int64_t{reference.year()} * 12 + reference.month() - 1;
  for (std::int64_t m = month0 - kWeekdayDayMonths; m <= month0 + kWeekdayDayMonths; ++m) {
    const std::int64_t year = m >= 0 ? m / 12 : -((-m + 11) / 12);
    const auto candidate = Date::from_ymd(year, m - year * 12 + 1, date.day);
    if (!candidate || candidate->weekday() != date.weekday) continue;
    const std::int64_t distance = std::llabs(days_between(reference, *candidate));
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

// The first date after a date whose day of the month and weekday are those
// of a weekday with a day, within a header's span; none past it.
std::optional<Date> next_weekday_day(const WeekdayDay& date, Date after, std::int64_t within) {
  for (std::int64_t k = 1; k <= within; ++k) {
    const auto d = after.add_days(k);
    if (!d) return std::nullopt;
    if (d->day() == date.day && d->weekday() == date.weekday) return d;
  }
  return std::nullopt;
}

// The weekdays a day code stands for.
std::vector<Weekday> code_weekdays(std::uint8_t code) {
  switch (code) {
    case 0:
      return {0};
    case 1:
      return {1, 3};
    case 2:
      return {2};
    case 3:
      return {3};
    case 4:
      return {4};
    case 5:
      return {5, 6};
    case 6:
      return {5};
    case 7:
      return {6};
    default:
      return {};
  }
}

bool code_stands_for(std::uint8_t code, Weekday weekday) {
  const auto days = code_weekdays(code);
  return std::find(days.begin(), days.end(), weekday) != days.end();
}

// Moves a date without a year forward a whole year at a time while it lies at
// least kYearWrapDays before target. 29 February cannot move (the next year has
// none), nor can a date at the end of the calendar. Returns whether it moved.
bool move_before(Date& date, Date target) {
  if (date.month() == 2 && date.day() == 29) return false;
  bool moved = false;
  while (days_between(date, target) >= kYearWrapDays) {
    // Jumping k years keeps at least kYearWrapDays to go, so it equals k single moves.
    const std::int64_t k =
        std::max<std::int64_t>(1, (days_between(date, target) - kYearWrapDays) / 366);
    auto next = Date::from_ymd(date.year() + k, date.month(), date.day());
    if (!next && k > 1)
      next = Date::from_ymd(std::int64_t{date.year()} + 1, date.month(), date.day());
    if (!next) break;
    date = *next;
    moved = true;
  }
  return moved;
}

std::int64_t span_days(const std::vector<Date>& dates) {
  const auto [lo, hi] = std::minmax_element(dates.begin(), dates.end());
  return days_between(*lo, *hi);
}

}  // namespace

bool is_weekday_kind(const ParsedDate& date) {
  return std::holds_alternative<WeekdayOnly>(date) || std::holds_alternative<DayCode>(date);
}

std::optional<std::int32_t> parse_year(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  const auto magnitude = read_number(digits);
  if (!magnitude || *magnitude > 2147483647u) return std::nullopt;
  const std::int64_t value = negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude};
  if (text.size() == 4) {
    if (value >= 1990 && value <= 2100) return static_cast<std::int32_t>(value);
    return std::nullopt;
  }
  if (text.size() == 2) return static_cast<std::int32_t>(2000 + value);
  return std::nullopt;
}

std::optional<Weekday> weekday_word(std::string_view folded) {
  static constexpr std::size_t kLongest = longest_word(kWeekdayWords);
  return look_up_word(trim_ascii(folded, ":,.", TextEnds::Back), kWeekdayWords, kLongest);
}

std::optional<std::uint8_t> day_code(std::string_view folded) {
  static constexpr std::size_t kLongest = longest_word(kDayCodes);
  return look_up_word(trim_ascii(folded, ".", TextEnds::Back), kDayCodes, kLongest);
}

bool may_match_date_pattern(std::string_view folded) {
  // Each pattern opens with a digit or a small letter; \d reads Unicode, so a
  // byte above ASCII may start a digit.
  std::size_t digits = 0;
  while (digits < folded.size() && folded[digits] >= '0' && folded[digits] <= '9') ++digits;
  if (digits == 0) {
    if (folded.empty()) return false;
    const auto b = static_cast<unsigned char>(folded.front());
    return b >= 0x80 || (b >= 'a' && b <= 'z');
  }
  // One or two digits open every pattern; three or more only the ISO form's
  // year, which is four digits and a dash.
  if (digits <= 2) return true;
  if (digits == 3) return folded.size() > 3 && static_cast<unsigned char>(folded[3]) >= 0x80;
  return digits == 4 && folded.size() > 4 && folded[4] == '-';
}

std::optional<ParsedDate> parse_date_pattern(std::string_view folded) {
  if (!may_match_date_pattern(folded)) return std::nullopt;
  return parse_date_pattern_by_regex(folded);
}

std::optional<ParsedDate> parse_date_pattern_by_regex(std::string_view folded) {
  static const Regex iso(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[t ].*)?$)", "regex");
  static const Regex numeric(R"(^(\d{1,2})\s*([/.\-])\s*(\d{1,2})(?:\s*[/.\-]\s*(\d{4}|\d{2}))?$)",
                             "regex");
  static const Regex month_first(
      R"(^([a-z]{3,10})\.?\s*(\d{1,2})(?:st|nd|rd|th)?(?:\s*,?\s*(\d{4}))?$)", "regex");
  static const Regex day_first(
      R"(^(\d{1,2})(?:st|nd|rd|th)?(?:\s*[\- ]\s*|\s+de\s+)([a-z]{3,10})\.?(?:\s*(?:[\- ,]|\s+de\s+)\s*(\d{4}|\d{2}))?$)",
      "regex");
  // The first pattern that matches decides, even when its values are refused.
  if (const auto m = iso.captures(folded)) return iso_date(*m);
  if (const auto m = numeric.captures(folded)) return numeric_date(*m);
  if (const auto m = month_first.captures(folded))
    return month_word_date(*m->get(1), *m->get(2), m->get(3));
  if (const auto m = day_first.captures(folded))
    return month_word_date(*m->get(2), *m->get(1), m->get(3));
  return std::nullopt;
}

std::optional<ParsedDate> parse_date(std::string_view text) {
  const std::string folded = fold_text(text);
  const std::string_view trimmed = trim_chars(folded, "*:");
  if (trimmed.empty() || trimmed.size() > kMaxDateTextBytes) return std::nullopt;

  if (const auto w = weekday_word(trimmed)) return WeekdayOnly{*w};
  if (const auto code = day_code(trimmed)) return DayCode{*code};
  // Every other form holds a day number: without a digit the text is no date.
  if (!may_hold_digit(trimmed)) return std::nullopt;
  if (auto date = parse_date_pattern(trimmed)) return date;

  // Tokens at " ", "," and "-", as byte spans of the trimmed text.
  struct Token {
    std::size_t start;
    std::size_t end;
  };
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < trimmed.size();) {
    if (trimmed[i] == ' ' || trimmed[i] == ',' || trimmed[i] == '-') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < trimmed.size() && trimmed[i] != ' ' && trimmed[i] != ',' && trimmed[i] != '-') ++i;
    tokens.push_back({start, i});
  }
  if (tokens.size() < 2) return std::nullopt;

  const auto token_text = [&](const Token& t) { return trimmed.substr(t.start, t.end - t.start); };
  const std::string_view after_first =
      trim_chars(trimmed.substr(tokens.front().end), ",-.", TextEnds::Front);

  if (const auto w = weekday_word(token_text(tokens.front()))) {
    if (auto date = parse_date_pattern(after_first)) {
      set_weekday<NumericPair>(*date, *w);
      set_weekday<MonthDay>(*date, *w);
      return date;
    }
    // "Mon 12", "Monday 12th", "Lun 12": a day header without its month.
    if (const auto day = day_of_month(after_first)) return WeekdayDay{*w, *day};
  }
  if (day_code(token_text(tokens.front()))) {
    if (auto date = parse_date_pattern(after_first)) return date;
  }
  if (const auto w = weekday_word(token_text(tokens.back()))) {
    const std::string_view before =
        trim_chars(trimmed.substr(0, tokens.back().start), ",-", TextEnds::Back);
    if (auto date = parse_date_pattern(before)) {
      set_weekday<NumericPair>(*date, *w);
      set_weekday<MonthDay>(*date, *w);
      return date;
    }
  }
  return std::nullopt;
}

std::optional<WeekdayDay> weekday_day_reading(std::string_view text) {
  const std::string folded = fold_text(text);
  const std::string_view trimmed = trim_chars(folded, "*:");
  const std::size_t space = trimmed.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view word = trimmed.substr(0, space);
  const auto weekday = weekday_word(word);
  if (!weekday || !month_number(word)) return std::nullopt;
  const auto day = day_of_month(trim_chars(trimmed.substr(space), ",-."));
  if (!day) return std::nullopt;
  return WeekdayDay{*weekday, *day};
}

std::optional<Date> nearest_year(std::uint32_t month, std::uint32_t day, Date reference) {
  if (month > 12 || day > 31) return std::nullopt;
  std::optional<Date> best;
  std::int64_t best_distance = 0;
  for (std::int64_t year = std::int64_t{reference.year()} - 1;
       year <= std::int64_t{reference.year()} + 1; ++year) {
    const auto candidate = Date::from_ymd(year, month, day);
    if (!candidate) continue;
    const std::int64_t distance = std::llabs(days_between(reference, *candidate));
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<Date> to_date(const ParsedDate& date, bool day_first, Date reference) {
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::optional<std::int32_t> year;
  if (const auto* p = std::get_if<NumericPair>(&date)) {
    month = day_first ? p->second : p->first;
    day = day_first ? p->first : p->second;
    year = p->year;
  } else if (const auto* d = std::get_if<MonthDay>(&date)) {
    month = d->month;
    day = d->day;
    year = d->year;
  } else if (const auto* s = std::get_if<Serial>(&date)) {
    if (s->days < 1 || s->days > kMaxSerial) return std::nullopt;
    return Date::from_ymd(1899, 12, 30)->add_days(s->days);
  } else if (const auto* w = std::get_if<WeekdayDay>(&date)) {
    return nearest_weekday_day(*w, reference);
  } else {
    return std::nullopt;
  }
  if (year) return Date::from_ymd(*year, month, day);
  return nearest_year(month, day, reference);
}

bool looks_like_date(std::string_view text) {
  const auto date = parse_date(text);
  if (!date) return false;
  if (!std::holds_alternative<WeekdayOnly>(*date)) return true;
  const std::string folded = fold_text(text);
  const std::string_view word = trim_chars(folded, "*.:");
  return std::find(std::begin(kPlainWeekdayWords), std::end(kPlainWeekdayWords), word) !=
         std::end(kPlainWeekdayWords);
}

std::optional<std::vector<Date>> fix_year_wrap(std::span<const ParsedDate> run, Date reference,
                                               bool day_first) {
  std::vector<Date> dates;
  dates.reserve(run.size());
  for (const ParsedDate& header : run) {
    const auto date = to_date(header, day_first, reference);
    if (!date) return std::nullopt;
    dates.push_back(*date);
  }
  std::vector<bool> movable(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) movable[i] = !has_year(run[i]);

  // Dates only move forward and each move is forced by a neighbour, so the
  // walks reach the same dates in any order; they repeat until nothing moves,
  // so a turn of the year reaches every header of the run, not just the
  // neighbour of the one that crossed it. Alternating directions carries a move
  // along the run in one walk either way.
  const auto settle_pair = [&](std::size_t i) {
    bool moved = false;
    if (movable[i + 1] && move_before(dates[i + 1], dates[i])) moved = true;
    if (movable[i] && move_before(dates[i], dates[i + 1])) moved = true;
    return moved;
  };
  for (bool moved = run.size() > 1, forward = true; moved; forward = !forward) {
    moved = false;
    for (std::size_t k = 0; k + 1 < run.size(); ++k) {
      if (settle_pair(forward ? k : run.size() - 2 - k)) moved = true;
    }
  }
  return dates;
}

std::optional<std::vector<Weekday>> resolve_weekday_run(std::span<const ParsedDate> run) {
  if (run.empty()) return std::nullopt;
  std::vector<Weekday> candidates;
  if (const auto* w = std::get_if<WeekdayOnly>(&run.front())) {
    candidates = {w->weekday};
  } else if (const auto* c = std::get_if<DayCode>(&run.front())) {
    candidates = code_weekdays(c->code);
  } else {
    return std::nullopt;
  }
  // Monday first, then Sunday, then the rest in order of the week.
  std::sort(candidates.begin(), candidates.end(), [](Weekday a, Weekday b) {
    const auto rank = [](Weekday d) { return d == 0 ? 0 : d == 6 ? 1 : d + 1; };
    return rank(a) < rank(b);
  });

  for (const Weekday first : candidates) {
    std::vector<Weekday> days{first};
    bool ok = true;
    for (std::size_t i = 1; ok && i < run.size(); ++i) {
      const Weekday previous = days.back();
      const auto next = static_cast<Weekday>((previous + 1) % 7);
      if (const auto* c = std::get_if<DayCode>(&run[i])) {
        ok = code_stands_for(c->code, next);
        if (ok) days.push_back(next);
      } else if (const auto* w = std::get_if<WeekdayOnly>(&run[i])) {
        // Weekday words may skip days ('Mon', 'Wed', 'Fri') but not go back.
        ok = w->weekday == next || w->weekday > previous;
        if (ok) days.push_back(w->weekday);
      } else {
        ok = false;
      }
    }
    if (ok) return days;
  }
  return std::nullopt;
}

namespace {

// Days forward from one weekday to the next one that is the other: 1 to 7.
std::int64_t days_to_next(Weekday from, Weekday to) {
  const int gap = ((static_cast<int>(to) - static_cast<int>(from)) % 7 + 7) % 7;
  return gap == 0 ? 7 : gap;
}

}  // namespace

std::int64_t weekday_run_days(std::span<const Weekday> weekdays) {
  std::int64_t days = 0;
  for (std::size_t i = 1; i < weekdays.size(); ++i)
    days += days_to_next(weekdays[i - 1], weekdays[i]);
  return days;
}

std::vector<Date> dates_from_weekdays(std::span<const Weekday> weekdays, Date week_start) {
  std::vector<Date> dates;
  dates.reserve(weekdays.size());
  for (std::size_t i = 0; i < weekdays.size(); ++i) {
    // The first weekday within the week; each later one after the one before,
    // so a run that crosses the end of the week goes on into the next.
    const std::optional<Date> date =
        i == 0 ? week_start.add_days(days_to_next(week_start.weekday(), weekdays[0]) % 7)
               : dates.back().add_days(days_to_next(weekdays[i - 1], weekdays[i]));
    if (!date) throw InternalError("date out of range");
    dates.push_back(*date);
  }
  return dates;
}

std::optional<std::vector<Date>> resolve_header_dates(std::span<const ParsedDate> run,
                                                      std::optional<Date> week_start,
                                                      Date reference, bool day_first_hint) {
  if (run.empty()) return std::nullopt;

  if (std::any_of(run.begin(), run.end(), is_weekday_kind)) {
    if (!std::all_of(run.begin(), run.end(), is_weekday_kind)) return std::nullopt;
    const auto weekdays = resolve_weekday_run(run);
    // A run that would go past the end of the calendar has no dates.
    if (!weekdays || !week_start || !week_start->add_days(6 + weekday_run_days(*weekdays)))
      return std::nullopt;
    return dates_from_weekdays(*weekdays, *week_start);
  }

  // Day headers without their month ("Mon 12", "Tue 13"): the first is placed
  // nearest the week the run belongs to, each later one after the one before.
  if (std::all_of(run.begin(), run.end(),
                  [](const ParsedDate& d) { return std::holds_alternative<WeekdayDay>(d); })) {
    std::vector<Date> dates;
    dates.reserve(run.size());
    for (const ParsedDate& header : run) {
      const WeekdayDay& day = std::get<WeekdayDay>(header);
      const auto date = dates.empty() ? nearest_weekday_day(day, week_start.value_or(reference))
                                      : next_weekday_day(day, dates.back(), kWeekdayDayReach);
      if (!date) return std::nullopt;
      dates.push_back(*date);
    }
    return dates;
  }

  bool first_above_12 = false;
  bool second_above_12 = false;
  for (const ParsedDate& header : run) {
    if (const auto* p = std::get_if<NumericPair>(&header)) {
      first_above_12 = first_above_12 || p->first > 12;
      second_above_12 = second_above_12 || p->second > 12;
    }
  }
  const bool day_first =
      (first_above_12 && !second_above_12) || (day_first_hint && !second_above_12);

  auto dates = fix_year_wrap(run, reference, day_first);
  if (!dates) return std::nullopt;
  if (day_first || second_above_12) return dates;

  // Every number is 12 or less: prefer the order whose dates lie close together.
  if (span_days(*dates) < kCloseMonthFirstDays) return dates;
  auto alternative = fix_year_wrap(run, reference, true);
  if (closer_day_first(span_days(*dates),
                       alternative ? std::optional(span_days(*alternative)) : std::nullopt))
    return alternative;
  return dates;
}

bool closer_day_first(std::int64_t month_first_span, std::optional<std::int64_t> day_first_span) {
  return month_first_span >= kCloseMonthFirstDays && day_first_span &&
         *day_first_span < kCloseDayFirstDays;
}

namespace {

// The dates a heading names span at most this many days from the first to
// the last: nine weeks, as a header run.
constexpr std::int64_t kMaxHeadingSpanDays = 62;
// A date in a heading is written in at most this many words ('lunes 12 de
// octubre de 2026').
constexpr std::size_t kMaxDateWords = 6;

// The words that join the two ends of a range of dates.
bool is_range_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {"-",     "thru", "through", "to",   "till",
                                                "until", "al",   "a",       "hasta"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// The words of a folded heading, cut at white space. En and em dashes stand
// alone as "-"; a word joined by "-" that is no date of its own ("12-16",
// "10/12-10/16") is cut into its parts with "-" between them, while "12-oct"
// and "10-12-2026" stay whole. Punctuation at a word's ends is dropped.
std::vector<std::string> heading_words(std::string_view folded) {
  std::string spaced;
  spaced.reserve(folded.size() + 8);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const std::string_view rest = folded.substr(i);
    if (rest.starts_with("\u2013") || rest.starts_with("\u2014")) {
      spaced.append(" - ");
      i += 2;
    } else {
      spaced.push_back(folded[i]);
    }
  }
  std::vector<std::string> words;
  const auto add = [&](std::string_view word) {
    word = trim_ascii(word, ",.;:()[]\"'", TextEnds::Both);
    if (!word.empty()) words.emplace_back(word);
  };
  std::size_t begin = 0;
  while (begin < spaced.size()) {
    std::size_t end = spaced.find(' ', begin);
    if (end == std::string::npos) end = spaced.size();
    const std::string_view word =
        trim_ascii(std::string_view(spaced).substr(begin, end - begin), ",;:()[]\"'");
    begin = end + 1;
    if (word.empty()) continue;
    const std::size_t dash = word.find('-');
    const auto whole = dash == std::string_view::npos || word == "-" ? std::optional<ParsedDate>()
                                                                     : parse_date_pattern(word);
    const bool keep = dash == std::string_view::npos || word == "-" ||
                      (whole && (std::holds_alternative<MonthDay>(*whole) || year_of(*whole)));
    if (keep) {
      if (word == "-") {
        words.emplace_back("-");
      } else {
        add(word);
      }
      continue;
    }
    std::size_t from = 0;
    for (std::size_t at = word.find('-'); at != std::string_view::npos; at = word.find('-', from)) {
      add(word.substr(from, at - from));
      words.emplace_back("-");
      from = at + 1;
    }
    add(word.substr(from));
  }
  return words;
}

// A heading's span of dates as written: its first date, its last when it
// names a range, and a year written after both ('October 12-16, 2026').
struct HeadingSpan {
  ParsedDate first;
  std::optional<ParsedDate> last;
  std::optional<std::int32_t> year;
  std::size_t end = 0;  // the word after the span
};

// A date written in the words from `at` on, in as many words as read as one
// date (the most that do): a numeric date or a month with its day, never a
// weekday alone. "1.2" without a year is a number, not a date.
std::optional<std::pair<ParsedDate, std::size_t>> date_in_words(
    const std::vector<std::string>& words, std::size_t at) {
  std::size_t limit = at;
  while (limit < words.size() && limit - at < kMaxDateWords && !is_range_word(words[limit]))
    ++limit;
  for (std::size_t end = limit; end > at; --end) {
    std::string text = words[at];
    for (std::size_t k = at + 1; k < end; ++k) text.append(" ").append(words[k]);
    if (text.size() > kMaxDateTextBytes || !may_hold_digit(text)) continue;
    const auto date = parse_date(text);
    if (!date) continue;
    if (const auto* pair = std::get_if<NumericPair>(&*date)) {
      if (!pair->year && text.find('.') != std::string::npos) continue;
    } else if (!std::holds_alternative<MonthDay>(*date)) {
      continue;
    }
    return std::pair(*date, end);
  }
  return std::nullopt;
}

// A day of the month alone ("16", "16th") standing for a date whose month the
// other end of a range gives.
std::optional<std::uint32_t> bare_day(const std::vector<std::string>& words, std::size_t at) {
  if (at >= words.size()) return std::nullopt;
  return day_of_month(words[at]);
}

std::optional<std::int32_t> year_word(const std::vector<std::string>& words, std::size_t at) {
  if (at >= words.size() || words[at].size() != 4) return std::nullopt;
  return parse_year(words[at]);
}

ParsedDate with_day(const MonthDay& date, std::uint32_t day) {
  MonthDay d = date;
  d.day = day;
  d.weekday.reset();
  return d;
}

// The span of dates written from word `at` on: a range of two dates, a date
// and a bare day on the side of its month ('Oct 12-16', '12 al 16 de
// octubre'), or, when `single`, one date. A bare number before a month word
// written first ('2 - Oct 12') is no range: it is something's number.
std::optional<HeadingSpan> span_at(const std::vector<std::string>& words, std::size_t at,
                                   bool single) {
  HeadingSpan span;
  if (const auto first = date_in_words(words, at)) {
    span.first = first->first;
    std::size_t next = first->second;
    if (next + 1 < words.size() && is_range_word(words[next])) {
      if (const auto last = date_in_words(words, next + 1)) {
        span.last = last->first;
        span.end = last->second;
      } else if (const auto day = bare_day(words, next + 1);
                 day && std::holds_alternative<MonthDay>(span.first)) {
        span.last = with_day(std::get<MonthDay>(span.first), *day);
        span.end = next + 2;
      }
    }
    if (!span.last) {
      if (!single) return std::nullopt;
      span.end = next;
    }
  } else if (const auto day = bare_day(words, at);
             day && at + 2 < words.size() && is_range_word(words[at + 1])) {
    const auto last = date_in_words(words, at + 2);
    const auto* month_day = last ? std::get_if<MonthDay>(&last->first) : nullptr;
    if (month_day == nullptr || !day_of_month(words[at + 2])) return std::nullopt;
    span.first = with_day(*month_day, *day);
    span.last = last->first;
    span.end = last->second;
  } else {
    return std::nullopt;
  }
  span.year = year_word(words, span.end);
  return span;
}

ParsedDate in_year(ParsedDate date, std::int32_t year) {
  if (auto* p = std::get_if<NumericPair>(&date)) p->year = year;
  if (auto* d = std::get_if<MonthDay>(&date)) d->year = year;
  return date;
}

// The first date of a span with its numbers in one order: none when a date
// does not exist, or the last date is not within kMaxHeadingSpanDays on or
// after the first. An end without a year takes the other end's, moved a year
// where the range turns the year.
std::optional<std::pair<Date, Date>> span_ends(const HeadingSpan& span, bool day_first,
                                               Date reference);

std::optional<Date> span_start(const HeadingSpan& span, bool day_first, Date reference) {
  if (!span.last) {
    ParsedDate first = span.first;
    if (span.year && !year_of(first)) first = in_year(first, *span.year);
    return to_date(first, day_first, reference);
  }
  const auto ends = span_ends(span, day_first, reference);
  if (!ends) return std::nullopt;
  return ends->first;
}

// The first and last dates of a range with its numbers in one order (see
// span_start).
std::optional<std::pair<Date, Date>> span_ends(const HeadingSpan& span, bool day_first,
                                               Date reference) {
  ParsedDate first = span.first;
  if (span.year && !year_of(first)) first = in_year(first, *span.year);
  ParsedDate last = *span.last;
  if (span.year && !year_of(last)) last = in_year(last, *span.year);
  std::optional<Date> a;
  std::optional<Date> b;
  if (year_of(first)) {
    a = to_date(first, day_first, reference);
    if (!a) return std::nullopt;
    b = to_date(year_of(last) ? last : in_year(last, a->year()), day_first, reference);
    if (b && *b < *a && !year_of(last))
      b = to_date(in_year(last, a->year() + 1), day_first, reference);
  } else if (year_of(last)) {
    b = to_date(last, day_first, reference);
    if (!b) return std::nullopt;
    a = to_date(in_year(first, b->year()), day_first, reference);
    if (a && *a > *b) a = to_date(in_year(first, b->year() - 1), day_first, reference);
  } else {
    a = to_date(first, day_first, reference);
    if (!a) return std::nullopt;
    b = to_date(in_year(last, a->year()), day_first, reference);
    if (b && *b < *a) b = to_date(in_year(last, a->year() + 1), day_first, reference);
  }
  if (!a || !b || *b < *a || days_between(*a, *b) > kMaxHeadingSpanDays) return std::nullopt;
  return std::pair(*a, *b);
}

// A span read: its first date, and the order of day and month its own
// numbers prove (none when both orders read or it has no numeric date).
struct SpanReading {
  Date first;
  std::optional<bool> day_first;
};

std::optional<SpanReading> read_span(const HeadingSpan& span, Date reference, bool day_first) {
  const bool numeric = std::holds_alternative<NumericPair>(span.first) ||
                       (span.last && std::holds_alternative<NumericPair>(*span.last));
  if (!numeric) {
    const auto first = span_start(span, false, reference);
    if (!first) return std::nullopt;
    return SpanReading{*first, std::nullopt};
  }
  const auto month_first = span_start(span, false, reference);
  const auto day_first_start = span_start(span, true, reference);
  if (month_first && day_first_start)
    return SpanReading{day_first ? *day_first_start : *month_first, std::nullopt};
  if (month_first) return SpanReading{*month_first, false};
  if (day_first_start) return SpanReading{*day_first_start, true};
  return std::nullopt;
}

// The group of the week-of pattern, trimmed, and whether the opening names
// the week's end ("W/E", "Week ending"); none when the pattern does not match.
struct WeekGroup {
  std::string_view group;
  bool ending = false;
};

// The openings that name a week by its last day, in their written forms:
// "W/E", "W.E.", "W-E", "P/E", "Week ending", "Week-Ending", "Wk. Ending", "Wk
// End", "Week ends", "Period ending", "Pay period ending", and "Ending" at the
// start of a heading ("Job ending 10/16" is no week heading). None of
// them runs into the letters of a longer word ("Weekend", "Wednesday"); the
// bare "WE" is only an opening before a date, as it is also Wednesday.
constexpr std::string_view kEndingOpening =
    R"((?:(?:pay\s*)?period|week|wk)(?:\.\s*|[\s\-]+)(?:ending|ends|end)|w[/.\-]e\.?|p[/.]e\.?|^ending)";
// The weekday the week ends on, written after the opening ("Week ending
// Saturday"): it names no date of its own.
constexpr std::string_view kEndingWeekday =
    R"((?:\s*[,:\-]?\s*(?:saturday|sunday|friday|sat|sun|fri|sabado|domingo|viernes)\.?)?)";

// The text after an opening that names the week's last day, anywhere in a
// folded heading; none when it has no such opening.
std::optional<std::string_view> after_ending_opening(const std::string& folded) {
  static const Regex ending(std::string(R"((?<![a-z0-9])(?:)") + std::string(kEndingOpening) +
                            R"()(?![a-z0-9])\s*[:\-]?\s*(.+)$)");
  const auto m = ending.captures(folded);
  if (!m) return std::nullopt;
  return trim_white_space(*m->get(1));
}

std::optional<WeekGroup> week_group(const std::string& folded) {
  if (const auto rest = after_ending_opening(folded)) return WeekGroup{*rest, true};
  static const Regex week_of(
      R"((?:week\s*(?:of|starting|beginning|begins|start(?:ing)?)?|wk\s*(?:of)?|w/?e|semana\s*(?:del?)?|for the week of|starting|beginning)\s*[:\-]?\s*(.+)$)",
      "regex");
  const auto m = week_of.captures(folded);
  if (!m) return std::nullopt;
  const std::string_view group = trim_white_space(m->get(1).value_or(""));
  // "WE 10/16" and "W/E10/16" are "week ending" too.
  const std::size_t start = m->span().start;
  const std::string_view opening =
      trim_ascii(trim_white_space(std::string_view(folded).substr(
                     start, static_cast<std::size_t>(m->get(1)->data() - folded.data()) - start)),
                 ":- ", TextEnds::Back);
  return WeekGroup{group, opening == "we" || opening == "w/e"};
}

// The Monday of ISO week `week` of `year` (weeks start on Monday; week 1
// holds 4 January), or none when that year has no such week.
std::optional<Date> iso_week_monday(std::int64_t year, std::uint32_t week) {
  const auto jan4 = Date::from_ymd(year, 1, 4);
  if (!jan4 || week < 1 || week > kMaxIsoWeek) return std::nullopt;
  const auto monday =
      jan4->add_days(-static_cast<std::int64_t>(jan4->weekday()) + (std::int64_t{week} - 1) * 7);
  // Week 53 exists only where its Thursday still lies in the year.
  const auto thursday = monday ? monday->add_days(3) : std::nullopt;
  if (!thursday || thursday->year() != year) return std::nullopt;
  return monday;
}

// The Monday a week-number heading names ("Week 42", "Wk #42", "Semana 42",
// "Week 42, 2026", "2026 - Week 42", "Crew schedule week 42"): the ISO week
// of the year written in the heading, else of the year nearest the reference
// (the earlier on a tie). "Week 2 of 4" counts weeks of a job and names none.
std::optional<Date> week_number_monday(const std::string& folded, Date reference) {
  static const Regex numbered(
      R"((?<![a-z0-9])(?:week|wk|semana)\.?\s*(?:#|no\.?)?\s*(\d{1,2})(?![0-9/.:\-]\d)(?!\s*(?:of|de)\b))",
      "regex");
  static const Regex written_year(R"((?<![0-9/.\-])((?:19|20)\d\d)(?![0-9/.\-]\d))", "regex");
  const auto m = numbered.captures(folded);
  if (!m) return std::nullopt;
  const auto week = read_number(*m->get(1));
  if (!week) return std::nullopt;
  // The rest of the heading holds no other number than a year ("Crew
  // schedule - Week 42"); beside a date the date names the week.
  std::string rest = folded.substr(0, m->span().start) + " " + folded.substr(m->span().end);
  std::optional<std::int32_t> year;
  if (const auto y = written_year.captures(rest)) {
    year = parse_year(*y->get(1));
    rest.erase(y->span(1)->start, 4);
  }
  if (may_hold_digit(rest)) return std::nullopt;
  if (year) return iso_week_monday(*year, *week);
  std::optional<Date> best;
  std::int64_t best_distance = 0;
  for (std::int64_t y = std::int64_t{reference.year()} - 1; y <= reference.year() + 1; ++y) {
    const auto monday = iso_week_monday(y, *week);
    if (!monday) continue;
    const std::int64_t distance = std::llabs(days_between(reference, *monday));
    if (!best || distance < best_distance) {
      best = monday;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<WeekOf> read_folded_week_heading(const std::string& folded, Date reference,
                                               bool day_first_hint) {
  const auto week = week_group(folded);
  if (!week) return std::nullopt;
  if (!week->ending) {
    if (const auto monday = week_number_monday(folded, reference)) return WeekOf{*monday, false};
  }
  const std::string_view group = week->group;
  // The dates right after the opening, a range among them ('12/10-16/10',
  // 'Oct 12 - Oct 16'): a range's other end may settle the order of day and
  // month.
  if (const auto span = span_at(heading_words(group), 0, true)) {
    if (const auto read = read_span(*span, reference, day_first_hint))
      return WeekOf{read->first, week->ending};
  }

  const auto cut_at = [&](std::string_view mark) {
    const std::size_t at = group.find(mark);
    return at == std::string_view::npos ? group : group.substr(0, at);
  };
  std::string_view first_word = group;
  for (const std::string_view mark :
       {std::string_view(" "), std::string_view("\u2013"), std::string_view("\u2014")}) {
    const std::string_view cut = cut_at(mark);
    if (cut.size() < first_word.size()) first_word = cut;
  }
  // A heading may name the whole week: its first date is the one to read
  // ("10/12-10/16", "10/12 thru 10/16", "Oct 12-16").
  for (const std::string_view candidate : {group, first_word, cut_at(" - "), cut_at(" to "),
                                           cut_at("-"), cut_at(" thru "), cut_at(" through ")}) {
    const auto date = parse_date(trim_ascii(candidate, ":,.", TextEnds::Back));
    if (!date || is_weekday_kind(*date)) continue;
    const auto* pair = std::get_if<NumericPair>(&*date);
    const bool day_first = pair && pair->second <= 12 && (pair->first >= 13 || day_first_hint);
    const auto day = to_date(*date, day_first, reference);
    if (!day) return std::nullopt;
    return WeekOf{*day, week->ending};
  }
  return std::nullopt;
}

// The first span of dates a title names, with words around it.
std::optional<SpanReading> read_title_span(std::string_view text, Date reference, bool day_first) {
  const std::string folded = fold_text(text);
  if (!may_hold_digit(folded)) return std::nullopt;
  const std::vector<std::string> words = heading_words(folded);
  for (std::size_t at = 0; at < words.size(); ++at) {
    const auto span = span_at(words, at, true);
    if (!span) continue;
    if (const auto read = read_span(*span, reference, day_first)) return read;
    at = span->end - 1;
  }
  return std::nullopt;
}

}  // namespace

bool may_be_week_heading(std::string_view folded) {
  // Every opening the heading patterns know holds one of "we", "wk", "w/e",
  // "w.e", "w-e", "semana", "starting", "beginning", "end", "p/e" or "p.e".
  for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
    const std::string_view rest = folded.substr(i);
    const auto third_is_e = [&] {
      return (rest[1] == '/' || rest[1] == '.' || rest[1] == '-') && rest.size() > 2 &&
             rest[2] == 'e';
    };
    switch (rest[0]) {
      case 'w':
        if (rest[1] == 'e' || rest[1] == 'k' || third_is_e()) return true;
        break;
      case 's':
        if (rest.starts_with("semana") || rest.starts_with("starting")) return true;
        break;
      case 'b':
        if (rest.starts_with("beginning")) return true;
        break;
      case 'e':
        if (rest.starts_with("end")) return true;
        break;
      case 'p':
        if (rest[1] != '-' && third_is_e()) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

std::optional<WeekOf> read_week_heading(std::string_view heading, Date reference) {
  return read_week_heading(heading, reference, false);
}

std::optional<WeekOf> read_week_heading(std::string_view heading, Date reference, bool day_first) {
  const std::string folded = fold_text(heading);
  if (!may_be_week_heading(folded)) return std::nullopt;
  return read_folded_week_heading(folded, reference, day_first);
}

std::optional<WeekOf> read_week_heading_by_pattern(std::string_view heading, Date reference) {
  return read_folded_week_heading(fold_text(heading), reference, false);
}

std::optional<Date> week_of_date(std::string_view heading, Date reference) {
  const auto week = read_week_heading(heading, reference);
  if (!week) return std::nullopt;
  return week->date;
}

std::optional<WeekOf> read_dated_title(std::string_view text, Date reference, bool day_first) {
  const auto read = read_title_span(text, reference, day_first);
  if (!read) return std::nullopt;
  return WeekOf{read->first, false};
}

std::optional<std::pair<Date, Date>> read_date_range(std::string_view text, Date reference,
                                                     bool day_first) {
  const std::string folded = fold_text(text);
  const std::string_view trimmed = trim_white_space(folded);
  if (trimmed.empty() || trimmed.size() > kMaxDateTextBytes || !may_hold_digit(trimmed))
    return std::nullopt;
  const std::vector<std::string> words = heading_words(trimmed);
  const auto span = span_at(words, 0, false);
  if (!span || !span->last || span->end + (span->year ? 1 : 0) != words.size()) return std::nullopt;
  const bool numeric = std::holds_alternative<NumericPair>(span->first) ||
                       std::holds_alternative<NumericPair>(*span->last);
  const auto month_first = span_ends(*span, false, reference);
  if (!numeric) return month_first;
  const auto day_first_ends = span_ends(*span, true, reference);
  if (month_first && day_first_ends) return day_first ? day_first_ends : month_first;
  return month_first ? month_first : day_first_ends;
}

std::optional<YearMonth> read_month_title(std::string_view text) {
  const std::string folded = fold_text(text);
  if (folded.size() > kMaxMonthTitleBytes || !may_hold_digit(folded)) return std::nullopt;
  const std::vector<std::string> words = heading_words(folded);
  std::optional<int> month;
  std::optional<std::int32_t> year;
  for (const std::string& word : words) {
    if (may_hold_digit(word)) {
      if (year || word.size() != 4) return std::nullopt;
      year = parse_year(word);
      if (!year) return std::nullopt;
    } else if (!month) {
      month = month_number(word);
    }
  }
  if (!month || !year) return std::nullopt;
  return YearMonth{*year, static_cast<std::uint32_t>(*month)};
}

std::optional<Date> weekday_day_in(const WeekdayDay& day, YearMonth month) {
  const auto date = Date::from_ymd(month.year, month.month, day.day);
  if (!date || date->weekday() != day.weekday) return std::nullopt;
  return date;
}

std::optional<bool> heading_day_order(std::string_view heading, Date reference) {
  const std::string folded = fold_text(heading);
  if (may_be_week_heading(folded)) {
    if (const auto week = week_group(folded)) {
      if (const auto span = span_at(heading_words(week->group), 0, true)) {
        if (const auto read = read_span(*span, reference, false)) return read->day_first;
      }
    }
  }
  if (const auto read = read_title_span(heading, reference, false)) return read->day_first;
  return std::nullopt;
}

std::optional<bool> week_label(std::string_view text) {
  static const Regex label(
      std::string(
          R"(^(?:(?:for the )?week\s*(?:of|starting|beginning|begins|start(?:ing)?)?|wk\s*(?:of)?|)"
          R"(semana(?:\s*del?)?|(?:)") +
      std::string(kEndingOpening) + R"()(?![a-z0-9])()" + std::string(kEndingWeekday) + "))$");
  const std::string folded = fold_text(text);
  const std::string_view key = trim_white_space(trim_ascii(folded, ":-. ", TextEnds::Back));
  // "WE" in capitals is "week ending"; "We" is as likely Wednesday.
  if (key == "we")
    return trim_white_space(trim_ascii(text, ":-. ", TextEnds::Back)) == "WE" ? std::optional(true)
                                                                              : std::nullopt;
  const auto m = label.captures(key);
  if (!m) return std::nullopt;
  return m->get(1).has_value();
}

}  // namespace kestrova
