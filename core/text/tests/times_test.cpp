#include "core/text/times.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "random_texts.h"

namespace kestrova {
namespace {

std::string hhmm(Minutes m) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u:%02u", m / 60u, m % 60u);
  return buf;
}

// "07:00-15:00", or "none".
std::string show(const std::optional<TimePair>& p) {
  if (!p) return "none";
  return hhmm(p->first) + "-" + hhmm(p->second);
}

std::string show(const std::optional<TimeRange>& r) {
  if (!r) return "none";
  return hhmm(r->start) + "-" + hhmm(r->end);
}

struct RangeCase {
  const char* text;
  const char* expected;
};

TEST(FindTimeRange, ReadsLooseForms) {
  const RangeCase cases[] = {
      // Bare hours: the end goes to the afternoon when it must come after the start.
      {"7-3", "07:00-15:00"},
      {"7:30-11", "07:30-11:00"},
      {"6-2", "06:00-14:00"},
      {"10-10", "10:00-22:00"},
      {"1-4", "13:00-16:00"},
      {"4:00-8:00", "16:00-20:00"},
      {"3-11", "15:00-23:00"},
      // An afternoon start that would end the next day is the early morning's.
      {"4:00-12:30", "04:00-12:30"},
      {"4-12", "04:00-12:00"},
      {"4:30-1", "16:30-01:00"},
      {"9-12", "09:00-12:00"},
      {"22-6", "22:00-06:00"},
      {"0-4", "00:00-04:00"},
      {"13-24", "13:00-00:00"},
      // One mark decides the other hour.
      {"9-5pm", "09:00-17:00"},
      {"1-5pm", "13:00-17:00"},
      {"11-12pm", "11:00-12:00"},
      {"12-3pm", "12:00-15:00"},
      {"12-3am", "00:00-03:00"},
      {"3-3pm", "none"},
      {"9am-5", "09:00-17:00"},
      {"9pm-5", "21:00-05:00"},
      {"12am-12pm", "00:00-12:00"},
      {"13am-5", "none"},
      {"9-13pm", "none"},
      {"9am-5pm", "09:00-17:00"},
      {"9 A.M. - 5 P.M.", "09:00-17:00"},
      {"7a-3p", "07:00-15:00"},
      // Separators, Spanish included, in any case.
      {"7 a 3", "07:00-15:00"},
      {"8 hasta 5", "08:00-17:00"},
      {"8 to 4:30", "08:00-16:30"},
      {"8 TO 4", "08:00-16:00"},
      {"8 till 4", "08:00-16:00"},
      {"8 til 4", "08:00-16:00"},
      {"8 until 4", "08:00-16:00"},
      {"8 thru 4", "08:00-16:00"},
      {"8\u20134", "08:00-16:00"},
      {"8 \u2014 4", "08:00-16:00"},
      // Impossible values.
      {"7:60-3", "none"},
      {"25-3", "none"},
      {"7-25", "none"},
      {"10-10am", "none"},
      // 24-hour ranges.
      {"0700-1530", "07:00-15:30"},
      {"2300-0700", "23:00-07:00"},
      {"2400-0800", "00:00-08:00"},
      {"0700 to 1530", "07:00-15:30"},
      {"2500-0800", "none"},
      {"0800-0800", "none"},
      // Guards: no range inside dates, numbers, words or job numbers.
      {"3/4-5", "none"},
      {"#7-3", "none"},
      {"7-3x", "none"},
      {"x7-3", "none"},
      {"1.5-3", "none"},
      {"7-3/4", "none"},
      {"", "none"},
      {"Ray", "none"},
      {"\xff 7-3", "none"},  // not UTF-8: nothing matches
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(find_time_range(c.text)), c.expected) << c.text;
  }
}

// The shortcut must never turn away a text the patterns read: random texts
// built from hours, minutes, marks, separators (ASCII and Unicode dashes,
// words), digits outside ASCII, brackets and letters give the same answer
// with and without it.
TEST(FindTimeRange, ShortcutAgreesWithThePatternsOnRandomTexts) {
  static constexpr std::array<std::string_view, 37> pieces = {
      "0",      "1",      "2",     "3",     "7",    "9",    "12",  "-", ":",      " ",
      " ",      ".",      "a",     "m",     "p",    "A",    "P",   "M", "to",     "TO",
      "till",   "til",    "until", "hasta", "thru", "x",    "/",   "#", "\u2013", "\u2014",
      "\u0663", "\u00e9", "\t",    "(",     "7-3",  "9:30", "0700"};
  testing::RandomTexts texts(pieces, 12);
  int found = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string text = texts.next();
    const auto by_pattern = find_time_range_by_pattern(text);
    ASSERT_EQ(find_time_range(text), by_pattern) << text;
    if (by_pattern) ++found;
  }
  // The texts exercise both answers.
  EXPECT_GT(found, 2000);
}

TEST(FindTimeRange, SpanCoversTheMatchWithoutTrailingSpaces) {
  struct SpanCase {
    const char* text;
    std::size_t start;
    std::size_t end;
  };
  const SpanCase cases[] = {
      {"0700-1530", 0, 9},         {"7-3 x", 0, 3},  {"Smith 7-3", 6, 9},
      {"Ray 7am-3pm, Tom", 4, 11}, {"7-3   ", 0, 3}, {"(7-3)", 1, 4},
  };
  for (const auto& c : cases) {
    const auto r = find_time_range(c.text);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->span, (Span{c.start, c.end})) << c.text;
  }
}

TEST(FindTimeRange, TakesFirstUsableMatch) {
  // The refused '25-3' is skipped whole; the next match is looked at.
  EXPECT_EQ(show(find_time_range("25-3 and 7-3")), "07:00-15:00");
  // A guarded general match gives way to a later general match.
  EXPECT_EQ(show(find_time_range("#5-6 7-3")), "07:00-15:00");
  // A general-pattern range wins over an earlier 24-hour one.
  EXPECT_EQ(show(find_time_range("0600-1400 or 7-3")), "07:00-15:00");
  // An impossible 24-hour match ends the search even when a good one follows.
  EXPECT_EQ(show(find_time_range("2500-0800 0700-1500")), "none");
  // An equal start and end only skips that match.
  EXPECT_EQ(show(find_time_range("0800-0800 0700-1500")), "07:00-15:00");
  const auto r = find_time_range("0800-0800 0700-1500");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->span, (Span{10, 19}));
}

TEST(ResolveAmPm, DecidesMorningOrAfternoon) {
  struct Case {
    std::uint32_t h1, m1;
    AmPm a1;
    std::uint32_t h2, m2;
    AmPm a2;
    const char* expected;
  };
  const Case cases[] = {
      {7, 0, AmPm::None, 3, 0, AmPm::None, "07:00-15:00"},
      {4, 0, AmPm::None, 8, 0, AmPm::None, "16:00-20:00"},
      {5, 0, AmPm::None, 8, 0, AmPm::None, "05:00-08:00"},
      {24, 0, AmPm::None, 8, 0, AmPm::None, "00:00-08:00"},
      {12, 0, AmPm::None, 5, 0, AmPm::Pm, "12:00-17:00"},
      {12, 0, AmPm::None, 5, 0, AmPm::Am, "00:00-05:00"},
      {14, 0, AmPm::None, 5, 0, AmPm::Pm, "14:00-17:00"},
      {11, 30, AmPm::Pm, 2, 0, AmPm::None, "23:30-02:00"},
      {8, 0, AmPm::Am, 12, 0, AmPm::None, "08:00-12:00"},
      {3, 0, AmPm::None, 3, 0, AmPm::None, "15:00-03:00"},
      {0, 0, AmPm::None, 0, 0, AmPm::None, "none"},
      {8, 60, AmPm::None, 4, 0, AmPm::None, "none"},
      {8, 0, AmPm::None, 4, 60, AmPm::None, "none"},
      {25, 0, AmPm::None, 4, 0, AmPm::None, "none"},
      {8, 0, AmPm::None, 25, 0, AmPm::None, "none"},
      {13, 0, AmPm::Pm, 4, 0, AmPm::None, "none"},
      {8, 0, AmPm::None, 13, 0, AmPm::Am, "none"},
      {4000000000u, 0, AmPm::None, 4, 0, AmPm::None, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(resolve_am_pm(c.h1, c.m1, c.a1, c.h2, c.m2, c.a2)), c.expected)
        << c.h1 << ":" << c.m1 << " " << c.h2 << ":" << c.m2;
  }
}

TEST(TimeRangeOnly, WholeTextMustBeTheRange) {
  const RangeCase cases[] = {
      {" 7-3 ", "07:00-15:00"},
      {"\t9am - 5pm\n", "09:00-17:00"},
      {"0700-1530", "07:00-15:30"},
      {"Smith 7-3", "none"},
      {"7-3 Smith", "none"},
      {"7-3 x", "none"},
      {"", "none"},
      {"7", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(time_range_only(c.text)), c.expected) << c.text;
  }
}

TEST(ParseTime, ReadsOneTime) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"7", "07:00"},
      {"3", "15:00"},
      {"12", "12:00"},
      {"24", "00:00"},
      {"0", "00:00"},
      {"3pm", "15:00"},
      {"12am", "00:00"},
      {"12pm", "12:00"},
      {"13", "13:00"},
      {"13pm", "none"},
      {"25", "none"},
      {"7:75", "none"},
      {" 7:30 AM ", "07:30"},
      {"7:30p.m.", "19:30"},
      {"11 a", "11:00"},
      {"4:59", "16:59"},
      {"noon", "none"},
      {"", "none"},
      {"7:5", "none"},
      {"7-3", "none"},
      {"123", "none"},
      // An hour in other decimal digits does not read as a number.
      {"\u0667", "none"},
  };
  for (const auto& c : cases) {
    const auto t = parse_time(c.text);
    EXPECT_EQ(t ? hhmm(*t) : std::string("none"), c.expected) << c.text;
  }
}

TEST(TimeRangeFromPair, ReadsLikeAWrittenRange) {
  struct Case {
    const char* start;
    const char* end;
    const char* expected;
  };
  const Case cases[] = {
      {"9", "5", "09:00-17:00"},   {"1", "4", "13:00-16:00"},
      {"9pm", "5", "21:00-05:00"}, {" 7:30 ", "3:30 PM", "07:30-15:30"},
      {"9", "noon", "none"},       {"", "5", "none"},
      {"8", "8", "08:00-20:00"},   {"25", "5", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(time_range_from_pair(c.start, c.end)), c.expected) << c.start << " / " << c.end;
  }
}

// Ranges read as twelve hours only because both ends are written alike.
TEST(EndsWrittenAlike, BothEndsTheSameWithoutAMark) {
  for (const auto& [text, alike] : std::vector<std::pair<const char*, bool>>{
           {"8:00-8:00", true},
           {" 8-8 ", true},
           {"08:00 - 8:00", true},
           {"10 to 10", true},
           {"8:00-8:30", false},
           {"8am-8pm", false},
           {"8-8pm", false},
           {"0800-0800", false},
           {"Oak St 8-8", false},
           {"8-8 Oak St", false},
           {"", false},
       }) {
    EXPECT_EQ(ends_written_alike(text), alike) << text;
  }
  for (const auto& [start, end, alike] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"8:00", "8:00", true},
           {"8", " 8:00 ", true},
           {"8:00", "4:00", false},
           {"8am", "8pm", false},
           {"8:00", "later", false},
       }) {
    EXPECT_EQ(pair_written_alike(start, end), alike) << start << " / " << end;
  }
}

}  // namespace
}  // namespace kestrova
