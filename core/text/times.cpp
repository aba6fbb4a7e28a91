#include "core/text/times.h"

#include <charconv>
#include <string>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// Verbose mode: the line breaks and indentation are not part of the pattern.
// A lone "a" after the start hour is tried as the am mark first and, when no
// separator follows it, as the Spanish separator ('7 a 3').
const Regex& general_range_pattern() {
  static const Regex re(
      "(?ix)\n"
      R"(        (?P<h1>\d{1,2})(?::(?P<m1>\d{2}))?\s*(?P<ap1>a\.?m\.?|p\.?m\.?|a|p)?)"
      "\n"
      R"(        \s*(?:-|–|—|to|till|til|until|a|hasta|thru)\s*)"
      "\n"
      R"(        (?P<h2>\d{1,2})(?::(?P<m2>\d{2}))?\s*(?P<ap2>a\.?m\.?|p\.?m\.?|a|p)?)",
      "regex");
  return re;
}

// No flags: "to" is lower case only here.
const Regex& military_range_pattern() {
  static const Regex re(
      R"((?P<h1>[0-2]\d)(?P<m1>[0-5]\d)\s*(?:-|–|—|to)\s*(?P<h2>[0-2]\d)(?P<m2>[0-5]\d))", "regex");
  return re;
}

const Regex& single_time_pattern() {
  static const Regex re(
      R"((?ix)^(?P<h>\d{1,2})(?::(?P<m>\d{2}))?\s*(?P<ap>a\.?m\.?|p\.?m\.?|a|p)?$)", "regex");
  return re;
}

// A group of ASCII digits as a number. The pattern's \d also admits other
// decimal digits; those do not read as a number.
std::optional<std::uint32_t> read_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// An absent group, or one that does not read as a number, counts as 0.
std::uint32_t number_or_zero(const Captures& c, std::string_view name) {
  const auto text = c.get(name);
  if (!text) return 0;
  return read_number(*text).value_or(0);
}

AmPm read_mark(const Captures& c, std::string_view name) {
  const auto text = c.get(name);
  if (!text || text->empty()) return AmPm::None;
  return ((*text)[0] == 'p' || (*text)[0] == 'P') ? AmPm::Pm : AmPm::Am;
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The guards keep a range from being read inside four-digit times, dates,
// numbers and words.
bool guard_before_ok(std::string_view text, std::size_t start) {
  if (start == 0) return true;
  const char c = text[start - 1];
  return !(is_ascii_alnum(c) || c == '#' || c == '-' || c == '.' || c == '/');
}

bool guard_after_ok(std::string_view text, std::size_t end) {
  if (end >= text.size()) return true;
  const char c = text[end];
  return !(is_ascii_alnum(c) || c == '/');
}

std::optional<std::uint32_t> marked_hour(std::uint32_t hour, AmPm mark) {
  if (mark == AmPm::Pm) {
    if (hour < 12) return hour + 12;
    if (hour == 12) return 12;
    return std::nullopt;
  }
  if (hour == 12) return 0;
  if (hour < 12) return hour;
  return std::nullopt;
}

}  // namespace

std::optional<TimePair> resolve_am_pm(std::uint32_t h1, std::uint32_t m1, AmPm mark1,
                                      std::uint32_t h2, std::uint32_t m2, AmPm mark2) {
  if (m1 > 59 || m2 > 59 || h1 > 24 || h2 > 24) return std::nullopt;

  std::uint32_t start_hour = 0;
  bool afternoon_start = false;  // a bare 1 to 4 taken for the afternoon
  if (mark1 != AmPm::None) {
    const auto h = marked_hour(h1, mark1);
    if (!h) return std::nullopt;
    start_hour = *h;
  } else if (h1 <= 12 && mark2 == AmPm::Pm) {
    // '1-5pm' starts at 13:00, '9-5pm' at 09:00, '11-12pm' at 11:00.
    if (h1 == 12) {
      start_hour = 12;
    } else {
      start_hour = (h1 <= h2 && h2 != 12) ? h1 + 12 : h1;
    }
  } else if (h1 <= 12 && mark2 == AmPm::Am) {
    start_hour = h1 == 12 ? 0 : h1;
  } else {
    // A bare '1' to '4' is afternoon.
    if (h1 >= 1 && h1 <= 4) {
      start_hour = h1 + 12;
      afternoon_start = true;
    } else if (h1 == 24) {
      start_hour = 0;
    } else {
      start_hour = h1;
    }
  }
  const std::uint32_t start = start_hour * 60 + m1;

  std::uint32_t end = 0;
  if (mark2 != AmPm::None) {
    const auto h = marked_hour(h2, mark2);
    if (!h) return std::nullopt;
    end = *h * 60 + m2;
  } else if (h2 >= 1 && h2 <= 12) {
    const std::uint32_t as_written = h2 * 60 + m2;
    const std::uint32_t afternoon = (h2 == 12 ? 12 : h2 + 12) * 60 + m2;
    if (as_written > start) {
      end = as_written;
    } else if (afternoon > start) {
      end = afternoon;
    } else if (afternoon_start && as_written > h1 * 60 + m1) {
      // An afternoon start would end the next day: "4:00-12:30" is an early
      // morning's day's work, as "4-8" stays an afternoon's.
      end = as_written;
      return TimePair{static_cast<Minutes>(h1 * 60 + m1), static_cast<Minutes>(end)};
    } else {
      end = as_written;
    }
  } else {
    end = (h2 == 24 ? 0 : h2) * 60 + m2;
  }

  if (start == end) return std::nullopt;
  return TimePair{static_cast<Minutes>(start), static_cast<Minutes>(end)};
}

namespace {

bool is_pattern_space(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// A byte above ASCII may be a digit, a space or a dash to the patterns
// (they read Unicode), so it counts as each of them.
bool digit_or_wide(unsigned char c) {
  return (c >= '0' && c <= '9') || c >= 0x80;
}

// What may stand between an hour and the separator: minutes, spaces and an
// am/pm mark.
bool between_hour_and_separator(unsigned char c) {
  switch (ascii_lower(c)) {
    case 'a':
    case 'm':
    case 'p':
      return true;
    default:
      return digit_or_wide(c) || c == ':' || c == '.' || is_pattern_space(c);
  }
}

// The first byte of a separator: "-", a dash above ASCII, "to", "till",
// "til", "until", "a", "hasta", "thru".
bool separator_start(unsigned char c) {
  switch (ascii_lower(c)) {
    case 't':
    case 'u':
    case 'a':
    case 'h':
      return true;
    default:
      return c == '-' || c >= 0x80;
  }
}

// What may follow a separator's first byte before the second hour: the rest
// of a separator word and spaces.
bool after_separator_start(unsigned char c) {
  switch (ascii_lower(c)) {
    case 't':
    case 'o':
    case 'i':
    case 'l':
    case 'u':
    case 'n':
    case 'a':
    case 's':
    case 'h':
    case 'r':
      return true;
    default:
      return c == '-' || c >= 0x80 || is_pattern_space(c);
  }
}

}  // namespace

bool may_hold_time_range(std::string_view text) {
  // Both patterns read an hour, then (after minutes, spaces or a mark) a
  // separator, then (after the rest of the separator and spaces) an hour.
  // One pass: whether the current run of hour-to-separator bytes holds a
  // digit, and for a separator start whether the bytes after it reach a
  // digit. A forward look that ended at `stop` answers for every later start
  // before it, so each byte is looked at a bounded number of times.
  bool digit_in_run = false;
  std::size_t stop = 0;
  bool stop_is_digit = false;
  for (std::size_t j = 0; j < text.size(); ++j) {
    const auto c = static_cast<unsigned char>(text[j]);
    if (digit_in_run && separator_start(c)) {
      if (j + 1 > stop) {
        stop = j + 1;
        while (stop < text.size()) {
          const auto d = static_cast<unsigned char>(text[stop]);
          if (digit_or_wide(d) || !after_separator_start(d)) break;
          ++stop;
        }
        stop_is_digit = stop < text.size() && digit_or_wide(static_cast<unsigned char>(text[stop]));
      }
      if (stop_is_digit) return true;
    }
    if (!between_hour_and_separator(c)) {
      digit_in_run = false;
    } else if (digit_or_wide(c)) {
      digit_in_run = true;
    }
  }
  return false;
}

std::optional<TimeRange> find_time_range(std::string_view text) {
  // Most cell texts (names, places) cannot hold a range; they skip the search.
  if (!may_hold_time_range(text)) return std::nullopt;
  return find_time_range_by_pattern(text);
}

std::optional<TimeRange> find_time_range_by_pattern(std::string_view text) {
  // Text that is not UTF-8 never matches; checking it once lets the searches
  // below skip the check on every call.
  if (!is_valid_utf8(text)) return std::nullopt;
  const Regex& general = general_range_pattern();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = general.captures_at(text, pos, true);
    if (!c) break;
    const Span whole = c->span();
    // The pattern cannot match empty text, so the search always moves on.
    pos = whole.end;
    std::size_t end = whole.end;
    while (end > whole.start && text[end - 1] == ' ') --end;
    if (!guard_before_ok(text, whole.start) || !guard_after_ok(text, end)) continue;
    const auto times =
        resolve_am_pm(number_or_zero(*c, "h1"), number_or_zero(*c, "m1"), read_mark(*c, "ap1"),
                      number_or_zero(*c, "h2"), number_or_zero(*c, "m2"), read_mark(*c, "ap2"));
    if (times) return TimeRange{times->first, times->second, Span{whole.start, end}};
  }

  const Regex& military = military_range_pattern();
  pos = 0;
  while (pos < text.size()) {
    const auto c = military.captures_at(text, pos, true);
    if (!c) break;
    const Span whole = c->span();
    pos = whole.end;
    if (!guard_before_ok(text, whole.start) || !guard_after_ok(text, whole.end)) continue;
    const std::uint32_t h1 = number_or_zero(*c, "h1");
    const std::uint32_t m1 = number_or_zero(*c, "m1");
    const std::uint32_t h2 = number_or_zero(*c, "h2");
    const std::uint32_t m2 = number_or_zero(*c, "m2");
    // An impossible 24-hour time ends the search: later matches are not tried.
    if (h1 > 24 || h2 > 24 || m1 > 59 || m2 > 59) return std::nullopt;
    const std::uint32_t start = (h1 == 24 ? 0 : h1) * 60 + m1;
    const std::uint32_t end = (h2 == 24 ? 0 : h2) * 60 + m2;
    if (start == end) continue;
    return TimeRange{static_cast<Minutes>(start), static_cast<Minutes>(end), whole};
  }
  return std::nullopt;
}

std::optional<TimePair> time_range_only(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  const auto range = find_time_range(trimmed);
  if (!range) return std::nullopt;
  std::string rest(trimmed.substr(0, range->span.start));
  rest.append(trimmed.substr(range->span.end));
  if (!trim_white_space(rest).empty()) return std::nullopt;
  return TimePair{range->start, range->end};
}

bool written_as_clock_time(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.find(':') != std::string_view::npos) return true;
  if (t.empty()) return false;
  const char last = t.back();
  return last == 'a' || last == 'A' || last == 'm' || last == 'M' || last == 'p' || last == 'P';
}

bool is_clock_time(std::string_view text) {
  return parse_time(text).has_value() && written_as_clock_time(text);
}

std::optional<Minutes> parse_time(std::string_view text) {
  const auto c = single_time_pattern().captures(trim_white_space(text));
  if (!c) return std::nullopt;
  const auto hour = read_number(c->text("h"));
  if (!hour) return std::nullopt;
  const std::uint32_t minutes = number_or_zero(*c, "m");
  const AmPm mark = read_mark(*c, "ap");
  if (*hour > 24) return std::nullopt;
  if (mark != AmPm::None) {
    if (minutes > 59) return std::nullopt;
    const auto h = marked_hour(*hour, mark);
    if (!h) return std::nullopt;
    return static_cast<Minutes>(*h * 60 + minutes);
  }
  if (minutes >= 60) return std::nullopt;
  std::uint32_t h = *hour;
  if (h >= 1 && h <= 4) {
    h += 12;
  } else if (h == 24) {
    h = 0;
  }
  return static_cast<Minutes>(h * 60 + minutes);
}

std::optional<TimePair> time_range_from_pair(std::string_view start, std::string_view end) {
  const Regex& single = single_time_pattern();
  const auto a = single.captures(trim_white_space(start));
  if (!a) return std::nullopt;
  const auto b = single.captures(trim_white_space(end));
  if (!b) return std::nullopt;
  return resolve_am_pm(number_or_zero(*a, "h"), number_or_zero(*a, "m"), read_mark(*a, "ap"),
                       number_or_zero(*b, "h"), number_or_zero(*b, "m"), read_mark(*b, "ap"));
}

namespace {

// Two ends written with the same hour and minutes and no mark.
bool alike(const Captures& c, std::string_view h1, std::string_view m1, std::string_view ap1,
           std::string_view h2, std::string_view m2, std::string_view ap2) {
  const auto hour1 = read_number(c.text(h1));
  const auto hour2 = read_number(c.text(h2));
  return hour1 && hour1 == hour2 && number_or_zero(c, m1) == number_or_zero(c, m2) &&
         read_mark(c, ap1) == AmPm::None && read_mark(c, ap2) == AmPm::None;
}

}  // namespace

bool ends_written_alike(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || !is_valid_utf8(trimmed)) return false;
  const auto c = general_range_pattern().captures_at(trimmed, 0, true);
  if (!c || c->span().start != 0) return false;
  std::size_t end = c->span().end;
  while (end > 0 && trimmed[end - 1] == ' ') --end;
  if (end != trimmed.size()) return false;
  return alike(*c, "h1", "m1", "ap1", "h2", "m2", "ap2");
}

bool pair_written_alike(std::string_view start, std::string_view end) {
  const Regex& single = single_time_pattern();
  const auto a = single.captures(trim_white_space(start));
  const auto b = single.captures(trim_white_space(end));
  if (!a || !b) return false;
  const auto hour_a = read_number(a->text("h"));
  return hour_a && hour_a == read_number(b->text("h")) &&
         number_or_zero(*a, "m") == number_or_zero(*b, "m") && read_mark(*a, "ap") == AmPm::None &&
         read_mark(*b, "ap") == AmPm::None;
}

char* write_clock_12h(char* p, Minutes minutes) {
  const unsigned h = minutes / 60, m = minutes % 60;
  const unsigned shown = h == 0 || h == 12 ? 12 : (h > 12 ? h - 12 : h);
  p = std::to_chars(p, p + 4, shown).ptr;  // at most 1080
  if (m != 0) {
    *p++ = ':';
    *p++ = static_cast<char>('0' + m / 10);
    *p++ = static_cast<char>('0' + m % 10);
  }
  *p++ = h < 12 ? 'a' : 'p';
  return p;
}

char* write_clock_range_12h(char* p, Minutes start, Minutes end) {
  p = write_clock_12h(p, start);
  for (const char c : std::string_view("\u2013")) *p++ = c;
  return write_clock_12h(p, end);
}

std::string clock_range_12h(Minutes start, Minutes end) {
  char text[kClockRange12hRoom];
  return std::string(text, write_clock_range_12h(text, start, end));
}

}  // namespace kestrova
