#pragma once
// When two working entries of one person's day overlap, when work clashes
// with a day off, and which jobs are places of the company's own. The find
// step applies them through its sweep and its numbered tables; the tests'
// plain form applies them pair by pair. Pure; defined here because the find
// step asks them of every entry.
#include <optional>
#include <string>
#include <string_view>

#include "core/text/lexicon.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

// Whether a job text names the shop, the yard, travel or the like: a place of
// the company's own rather than a job.
inline bool is_internal_place(std::string_view text) {
  const std::string folded = fold_text(text);
  return is_shop(folded) || is_travel(folded);
}

// The hours of one working entry as the schedule gives them: a start and an
// end, a part of the day, or neither (the whole day).
struct EntryHours {
  std::optional<Minutes> start;
  std::optional<Minutes> end;
  std::optional<PartOfDay> part;
};

// The minutes an entry covers: [from, to) for the overlap test, [from, to] for
// the day-off window. An end at or before the start runs past midnight (an end
// equal to the start covers 24 hours); spans are never taken modulo a day, so a
// night shift does not reach the same date's morning: what runs past midnight
// is the next date's morning (night_meets).
struct MinuteRange {
  int from = 0;
  int to = 0;
};

inline constexpr int kMinutesPerDay = 1440;
inline constexpr int kNoon = 720;

// A start and an end give their span (before any part of the day); the
// morning is [0, 720), the afternoon [720, 1440). None for a half day, a start
// without an end, or the whole day.
inline std::optional<MinuteRange> item_range(const EntryHours& item) {
  if (item.start && item.end) {
    const int from = *item.start;
    int to = *item.end;
    if (to <= from) to += kMinutesPerDay;
    return MinuteRange{from, to};
  }
  if (item.part == PartOfDay::Morning) return MinuteRange{0, kNoon};
  if (item.part == PartOfDay::Afternoon) return MinuteRange{kNoon, kMinutesPerDay};
  return std::nullopt;  // a half day, or a start without an end
}

// An entry with neither a start nor a part of day stands for the whole day.
inline bool covers_whole_day(const EntryHours& item) {
  return !item.start && !item.part;
}

// Whether two entries of one day overlap: an entry of the whole day overlaps
// every other; two ranges overlap when each starts before the other ends (two
// that only touch do not); an entry with neither a range nor the whole day (a
// half day, a start without an end) overlaps only an entry of the whole day.
inline bool items_overlap(const EntryHours& a, const EntryHours& b) {
  if (covers_whole_day(a) || covers_whole_day(b)) return true;
  const auto ra = item_range(a);
  const auto rb = item_range(b);
  return ra && rb && ra->from < rb->to && rb->from < ra->to;
}

// The minutes of the next date's morning that the entry runs into, [0, end):
// none unless its span runs past midnight.
inline std::optional<int> next_morning_end(const EntryHours& item) {
  const auto range = item_range(item);
  if (!range || range->to <= kMinutesPerDay) return std::nullopt;
  return range->to - kMinutesPerDay;
}

// Whether a night entry of the date before meets an entry of the date: the
// entry has a span (hours, or a part of the day) that starts before the night
// ends. An entry of the whole day names no hours to meet, so a night before it
// is no clash; nor is a night before a day off, which it is no work on.
inline bool night_meets(const EntryHours& night, const EntryHours& item) {
  const auto end = next_morning_end(night);
  const auto range = item_range(item);
  return end && range && range->from < *end;
}

// Whether work during the entry clashes with a day off in one part of the day:
// the minutes still free are [720, 2880] when the morning is off and [0, 720]
// when the afternoon is; an entry without a range always clashes.
inline bool clashes_with_part_off(const EntryHours& item, PartOfDay off_part) {
  const auto range = item_range(item);
  if (!range) return true;
  const MinuteRange window = off_part == PartOfDay::Morning ? MinuteRange{kNoon, 2 * kMinutesPerDay}
                                                            : MinuteRange{0, kNoon};
  return range->from < window.from || range->to > window.to;
}

// Whether work during the entry clashes with a day off of that part of the day
// (none: the whole day, which every entry clashes with). A half day off names
// no half, so no entry clashes with it.
inline bool clashes_with_off(const EntryHours& item, std::optional<PartOfDay> off_part) {
  if (!off_part) return true;
  if (*off_part == PartOfDay::HalfDay) return false;
  return clashes_with_part_off(item, *off_part);
}

}  // namespace kestrova
