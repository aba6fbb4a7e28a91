#pragma once
// Reading times of day and time ranges from written text. The calls are pure
// and keep nothing; a range found in a text gives its byte span in that text,
// so it stays meaningful only together with the text it came from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/regex.h"

namespace kestrova {

// Times are minutes since midnight, 0..1439.
using Minutes = std::uint16_t;
// A start and an end time; the end may be earlier than the start (over midnight).
using TimePair = std::pair<Minutes, Minutes>;

// An am/pm mark written after an hour.
enum class AmPm : std::uint8_t { None, Am, Pm };

// A time range found inside a text, with the byte span it was read from.
struct TimeRange {
  Minutes start = 0;
  Minutes end = 0;
  Span span;  // [start, end) in the searched text; trailing spaces excluded
  bool operator==(const TimeRange&) const = default;
};

// Writes a time in 12-hour form at p and returns the end: "7a", "3:30p", "12a"
// (midnight), "12:15p". Room for 8 characters is needed.
char* write_clock_12h(char* p, Minutes minutes);
// Writes a start and an end so, joined by an en dash ("7a–3:30p"), at p and
// returns the end; room for kClockRange12hRoom characters is needed.
inline constexpr std::size_t kClockRange12hRoom = 8 + 3 + 8;
char* write_clock_range_12h(char* p, Minutes start, Minutes end);
// The same as a text.
std::string clock_range_12h(Minutes start, Minutes end);

// The first time range inside a text ('7-3', '9am-5pm', '8 to 4:30', '0700-1530').
std::optional<TimeRange> find_time_range(std::string_view text);
// Whether a text may hold a time range: an hour, a separator and another hour
// in that order, as the range patterns need them. False means
// find_time_range finds nothing; true says nothing.
bool may_hold_time_range(std::string_view text);
// find_time_range without the may_hold_time_range shortcut: the pattern search
// alone, which the tests hold the shortcut to.
std::optional<TimeRange> find_time_range_by_pattern(std::string_view text);
// The whole text (trimmed) is one time range.
std::optional<TimePair> time_range_only(std::string_view text);
// A single time ('7', '3pm', '7:30 AM'); bare hours 1 to 4 are afternoon.
std::optional<Minutes> parse_time(std::string_view text);
// Whether a text is written the way a clock time is: with a colon, or with an
// am/pm letter at its end ("7:00", "7a", "3pm"), where a bare number ("7")
// may as well be a count. Says nothing of whether it reads as a time.
bool written_as_clock_time(std::string_view text);
// The whole text (trimmed) is one time of day written as a clock time: what
// parse_time reads, written_as_clock_time.
bool is_clock_time(std::string_view text);
// A start cell and an end cell, read like a written range.
std::optional<TimePair> time_range_from_pair(std::string_view start, std::string_view end);
// The whole text (trimmed) is one range whose two ends are written alike and
// without an am/pm mark ('8:00-8:00', '8-8'). time_range_only reads it as
// twelve hours; where a range stands alone in a time column it may as well be
// a start and an end left at one value.
bool ends_written_alike(std::string_view text);
// A start cell and an end cell that give one time, written without an am/pm
// mark ('8:00' and '8:00'), as ends_written_alike.
bool pair_written_alike(std::string_view start, std::string_view end);
// Decides morning or afternoon for hours written without a mark.
std::optional<TimePair> resolve_am_pm(std::uint32_t start_hour, std::uint32_t start_minutes,
                                      AmPm start_mark, std::uint32_t end_hour,
                                      std::uint32_t end_minutes, AmPm end_mark);

}  // namespace kestrova
