/*
 * Pins the day rules with tables of cases: how an entry's hours or part of the day become a minute
 * range, when two entries of one date overlap, when a night shift reaches the next date's morning,
 * when work clashes with time off, and which job texts name the company's own places. Each test
 * walks its table under SCOPED_TRACE, so a failure names its case by text.
 */
#include "core/check/day_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrova {
namespace {

// Minutes from midnight; at(15, 30) is 930, the end of the day shift in the first table.
constexpr Minutes at(int hour, int minute = 0) {
  return static_cast<Minutes>(hour * 60 + minute);
}

// Nothing written: no range, yet it counts as covering the whole day.
constexpr EntryHours kWholeDay{};
// Hours with no part of the day; an end at or before the start is read as a time on the next date.
constexpr EntryHours hours(Minutes start, Minutes end) {
  return {start, end, std::nullopt};
}
// A part of the day with no hours, so the part alone decides the range.
constexpr EntryHours part(PartOfDay p) {
  return {std::nullopt, std::nullopt, p};
}
constexpr EntryHours kMorning = part(PartOfDay::Morning);
constexpr EntryHours kAfternoon = part(PartOfDay::Afternoon);
constexpr EntryHours kHalfDay = part(PartOfDay::HalfDay);
// A start at 07:00 with no end: it gives no range, and among these cases it overlaps only the
// whole day.
constexpr EntryHours kStartOnly{at(7), std::nullopt, std::nullopt};

TEST(DayRules, ItemRangeGivesTheMinutesAnEntryCovers) {
  struct Case {
    const char* what;
    EntryHours item;
    std::optional<MinuteRange> range;
    bool whole_day;
  };
  // An end not after the start adds a day: 22:00 to 06:00 gives 1320 to 1800, and 07:00 to 07:00
  // gives 420 to 1860. The morning is 0 to 720 and the afternoon 720 to 1440.
  const Case cases[] = {
      {"a day shift", hours(at(7), at(15, 30)), MinuteRange{420, 930}, false},
      {"a night shift runs past midnight", hours(at(22), at(6)), MinuteRange{1320, 1800}, false},
      {"an end equal to the start is 24 hours", hours(at(7), at(7)), MinuteRange{420, 1860}, false},
      {"a shift ending at midnight", hours(at(16), at(0)), MinuteRange{960, 1440}, false},
      {"hours win over a part of the day",
       {at(13), at(17), PartOfDay::Morning},
       MinuteRange{780, 1020},
       false},
      {"the morning", kMorning, MinuteRange{0, 720}, false},
      {"the afternoon", kAfternoon, MinuteRange{720, 1440}, false},
      {"a half day names no half", kHalfDay, std::nullopt, false},
      {"a start without an end", kStartOnly, std::nullopt, false},
      {"nothing written is the whole day", kWholeDay, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto range = item_range(c.item);
    ASSERT_EQ(range.has_value(), c.range.has_value());
    if (range) {
      EXPECT_EQ(range->from, c.range->from);
      EXPECT_EQ(range->to, c.range->to);
    }
    // Only the empty entry counts as the whole day; a half day or a lone start gives no range, yet
    // is not the whole day either.
    EXPECT_EQ(covers_whole_day(c.item), c.whole_day);
  }
}

TEST(DayRules, ItemsOverlapWhenEachStartsBeforeTheOtherEnds) {
  struct Case {
    const char* what;
    EntryHours a;
    EntryHours b;
    bool overlap;
  };
  // Ranges that touch at one minute do not overlap. The whole day overlaps every entry, even one
  // without a range, while two other entries without a range never do here.
  const Case cases[] = {
      {"the whole day meets a shift", kWholeDay, hours(at(7), at(9)), true},
      {"the whole day meets a half day", kWholeDay, kHalfDay, true},
      {"the whole day meets a start without an end", kWholeDay, kStartOnly, true},
      {"two whole days", kWholeDay, kWholeDay, true},
      {"shifts that cross", hours(at(7), at(12)), hours(at(11), at(17)), true},
      {"one shift inside another", hours(at(7), at(17)), hours(at(10), at(11)), true},
      {"shifts that only touch", hours(at(7), at(12)), hours(at(12), at(17)), false},
      {"a night shift and a late evening", hours(at(22), at(6)), hours(at(23), at(23, 30)), true},
      {"a night shift and the same date's morning", hours(at(22), at(6)), hours(at(5), at(9)),
       false},
      {"a 24-hour shift and the evening", hours(at(7), at(7)), hours(at(20), at(21)), true},
      {"the morning and the afternoon touch at noon", kMorning, kAfternoon, false},
      {"the morning and a shift across noon", kMorning, hours(at(11), at(13)), true},
      {"the afternoon and an early shift", kAfternoon, hours(at(6), at(10)), false},
      {"a half day and a shift", kHalfDay, hours(at(7), at(15)), false},
      {"two half days", kHalfDay, kHalfDay, false},
      {"a start without an end and a shift over it", kStartOnly, hours(at(6), at(9)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(items_overlap(c.a, c.b), c.overlap);
    // Each pair is tried both ways round, so the result cannot hang on which entry comes first.
    EXPECT_EQ(items_overlap(c.b, c.a), c.overlap) << "the other way round";
  }
}

TEST(DayRules, ANightMeetsTheNextMorningUntilItEnds) {
  struct Case {
    const char* what;
    EntryHours night;
    EntryHours morning;
    // Minutes past the next midnight: 19:00 to 07:00 spans 1140 to 1860, and 1860 minus 1440 is
    // 420. A shift ending exactly at 1440 reaches no morning.
    std::optional<int> end;  // next_morning_end of the night
    bool meets;
  };
  const Case cases[] = {
      {"a night to 7 and a start at 6", hours(at(19), at(7)), hours(at(6), at(14)), 420, true},
      {"a night to 6 and a start at 7", hours(at(19), at(6)), hours(at(7), at(15)), 360, false},
      {"a night to 7 and a start at 7 only touch", hours(at(19), at(7)), hours(at(7), at(15)), 420,
       false},
      {"a night and the next morning", hours(at(22), at(2)), kMorning, 120, true},
      {"a night and the next afternoon", hours(at(22), at(6)), kAfternoon, 360, false},
      {"a night and a day of no hours", hours(at(22), at(6)), kWholeDay, 360, false},
      {"a night and a half day", hours(at(22), at(6)), kHalfDay, 360, false},
      {"a night and a start without an end", hours(at(22), at(6)), kStartOnly, 360, false},
      {"a 24-hour shift reaches the next morning", hours(at(8), at(8)), hours(at(7), at(9)), 480,
       true},
      {"a shift ending at midnight reaches no morning", hours(at(16), at(0)), hours(at(0), at(1)),
       std::nullopt, false},
      {"a day shift reaches no morning", hours(at(7), at(15)), hours(at(0), at(1)), std::nullopt,
       false},
      {"the whole day reaches no morning", kWholeDay, hours(at(0), at(1)), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(next_morning_end(c.night), c.end);
    // The morning entry meets the night only when its own range starts before that end, so the
    // whole day, a half day and a lone start never meet it.
    EXPECT_EQ(night_meets(c.night, c.morning), c.meets);
  }
}

TEST(DayRules, WorkClashesWithTheHalfOfTheDayThatIsOff) {
  struct Case {
    const char* what;
    EntryHours work;
    std::optional<PartOfDay> off;
    bool clash;
  };
  // No part given means the whole day is off, and every work entry clashes. A half day off names
  // no half, so it clashes with neither case here. Otherwise work clashes when its range overlaps
  // the half that is off: 20:00 to 02:00 spans 1200 to 1560 and misses the morning's 0 to 720,
  // while 22:00 to 06:00 spans 1320 to 1800 and meets the afternoon's 720 to 1440.
  const Case cases[] = {
      {"the whole day off and an evening shift", hours(at(18), at(20)), std::nullopt, true},
      {"the whole day off and a half day", kHalfDay, std::nullopt, true},
      {"a half day off names no half", hours(at(7), at(15)), PartOfDay::HalfDay, false},
      {"a half day off and the whole day", kWholeDay, PartOfDay::HalfDay, false},
      {"the morning off, work after noon", hours(at(13), at(17)), PartOfDay::Morning, false},
      {"the morning off, work from noon", hours(at(12), at(16)), PartOfDay::Morning, false},
      {"the morning off, work across noon", hours(at(11), at(13)), PartOfDay::Morning, true},
      {"the morning off, a night shift from the evening", hours(at(20), at(2)), PartOfDay::Morning,
       false},
      {"the morning off, the afternoon", kAfternoon, PartOfDay::Morning, false},
      {"the morning off, the morning", kMorning, PartOfDay::Morning, true},
      {"the morning off, the whole day", kWholeDay, PartOfDay::Morning, true},
      {"the morning off, a start without an end", kStartOnly, PartOfDay::Morning, true},
      {"the afternoon off, work until noon", hours(at(7), at(12)), PartOfDay::Afternoon, false},
      {"the afternoon off, work past noon", hours(at(7), at(12, 30)), PartOfDay::Afternoon, true},
      {"the afternoon off, the morning", kMorning, PartOfDay::Afternoon, false},
      {"the afternoon off, the afternoon", kAfternoon, PartOfDay::Afternoon, true},
      {"the afternoon off, a night shift", hours(at(22), at(6)), PartOfDay::Afternoon, true},
      {"the afternoon off, a half day", kHalfDay, PartOfDay::Afternoon, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clashes_with_off(c.work, c.off), c.clash);
  }
}

TEST(DayRules, ShopYardAndTravelArePlacesOfTheCompanysOwn) {
  struct Case {
    const char* what;
    const char* job;
    bool internal;
  };
  // Case and runs of spaces do not matter. Travel counts when it leads the text but not when it
  // only appears inside it, as Workshop Lane and Oak Ridge travel show.
  const Case cases[] = {
      {"the shop", "Shop", true},
      {"the yard, as a foreman writes it", "  The   YARD ", true},
      {"an office in Spanish", "Oficina", true},
      {"travel to a job", "Travel to Oak Ridge", true},
      {"a day of driving", "driving", true},
      {"a job", "Main St", false},
      {"a job named after a shop", "Workshop Lane", false},
      {"a job whose name holds travel", "Oak Ridge travel", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_internal_place(c.job), c.internal);
  }
}

}  // namespace
}  // namespace kestrova
