#include "core/layout/freetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_of.h"
#include "fake_matcher.h"
#include "layout_values.h"
#include "test_values.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::string>;
using Entries = std::vector<FreeTextEntry>;
using testing::ymd;

const Date kSaturday = ymd(2026, 10, 10);

// "person @ job 07:00-15:30 Mon 10/12 row 3": a work assignment of a line.
std::string show(const Assignment& a) {
  EXPECT_EQ(a.cell.col, 0u);
  EXPECT_EQ(a.cell.sheet, 0u);
  EXPECT_FALSE(a.unstaffed || a.note || a.status || a.part_of_day);
  return testing::show_assignment(a) + " " + a.date.format("%a %-m/%-d") + " row " +
         std::to_string(a.cell.row);
}

Texts shown(const Reading& r) {
  Texts out;
  for (const Assignment& a : r.assignments) out.push_back(show(a));
  return out;
}

Reading paste_as_table() {
  Reading r;
  r.questions = {PasteAsTable{}};
  return r;
}

TEST(FreeTextSegments, CutBeforeAWeekdayAfterAFullStopOrSemicolon) {
  const struct {
    const char* line;
    Texts segments;
  } cases[] = {
      {"Ann at 12 Oak St. Tue Bo at Elm", {"Ann at 12 Oak St", "Tue Bo at Elm"}},
      {"Ann at Oak; Wednesday: Bo at Elm", {"Ann at Oak", "Wednesday: Bo at Elm"}},
      {"Ann at Oak.  MONDAY   Bo", {"Ann at Oak", "MONDAY Bo"}},
      {"Ann lunes; martes Bo", {"Ann lunes", "martes Bo"}},
      {"Rick starts 7 a.m. sharp at Oak", {"Rick starts 7 a.m. sharp at Oak"}},
      {"Ann at Oak.Mon Bo", {"Ann at Oak.Mon Bo"}},
      {"Ann at Oak. 5 Mon", {"Ann at Oak. 5 Mon"}},
      {"Ann at Oak; Monica too", {"Ann at Oak; Monica too"}},
      {"Ann at Oak. Tue2 Bo", {"Ann at Oak", "Tue2 Bo"}},
      {". Mon Ann at Oak;  Fri", {"Mon Ann at Oak", "Fri"}},
      {"  \t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(free_text_segments(c.line), c.segments) << c.line;
}

TEST(SettleReading, WhatANonEmptyOrEmptyReadingBecomes) {
  Reading found;
  found.jobs = {"Oak St"};
  found.notes = {"reader note"};
  const SourceInput file = SourceFile{"week.csv", {}};
  const SourceInput text = SourceText{"Ann at Oak on Monday"};
  EXPECT_EQ(settle_reading(found, file, kSaturday, NoModel{}), found);
  EXPECT_EQ(settle_reading(found, text, kSaturday, NoModel{}), found);

  // Nothing read: a file is no schedule, for the sheet choice's reason.
  const std::expected<Reading, std::string> nothing = std::unexpected("every sheet is blank");
  const ReadFailure no_schedule(ReadError::NotASchedule, "every sheet is blank");
  EXPECT_EQ(testing::failure_of(settle_reading(nothing, file, kSaturday, NoModel{})), no_schedule);
  // Without a model, a text asks for the cells.
  EXPECT_EQ(settle_reading(nothing, text, kSaturday, NoModel{}), paste_as_table());

  // With a model the text is read line by line; a file still is no schedule.
  testing::FakeMatcher model;
  model.free_text["Ann at Oak on Monday"] = {{"Ann", "mon", "Oak", std::nullopt}};
  EXPECT_EQ(testing::failure_of(settle_reading(nothing, file, kSaturday, model)), no_schedule);
  const auto read = settle_reading(nothing, text, kSaturday, model);
  ASSERT_TRUE(read);
  EXPECT_EQ(shown(*read), Texts{"Ann @ Oak Mon 10/12 row 0"});
}

TEST(FreeText, ReadsRepliesIntoWorkAssignments) {
  testing::FakeMatcher model;
  model.free_text["Ann and Bo at 12 Oak St monday and thursday 7-3:30"] = {
      {"Ann", "monday", "12 Oak St", "7-3:30"},
      {"Bo", "monday", "12  Oak St", "7-3:30"},
      {"Ann", "thursday", "12 Oak St", "7-3:30"},
      {"Bo", "someday", "12 Oak St", std::nullopt},  // no weekday: dropped
      {"Bo", "Thursday", "12 Oak St", "all day"},    // weekday words are lower case
  };
  model.free_text["Cy at Elm"] = {{"Cy", "wed", "Elm", "all day"}};
  model.free_text["Nothing here"] = {};

  const Reading r = read_free_text_lines(
      "Ann and Bo at 12 Oak St monday and thursday 7-3:30\r\n\r\nNothing here\nCy at Elm\n",
      kSaturday, model);
  EXPECT_EQ(shown(r),
            (Texts{"Ann @ 12 Oak St 07:00-15:30 Mon 10/12 row 0",
                   "Bo @ 12 Oak St 07:00-15:30 Mon 10/12 row 0",
                   "Ann @ 12 Oak St 07:00-15:30 Thu 10/15 row 0", "Cy @ Elm Wed 10/14 row 3"}));
  EXPECT_EQ(r.sheet, kPastedSheetName);
  EXPECT_EQ(r.dates, (std::vector<Date>{ymd(2026, 10, 12), ymd(2026, 10, 13), ymd(2026, 10, 14),
                                        ymd(2026, 10, 15)}));
  // A reply without entries counts as read: no note.
  EXPECT_TRUE(r.notes.empty());
  EXPECT_TRUE(r.questions.empty());
  EXPECT_TRUE(r.columns.empty() && r.jobs.empty() && r.layout_options.empty());
  EXPECT_EQ(r.layout, std::nullopt);
  EXPECT_EQ(r.arrangement, std::nullopt);
  EXPECT_EQ(r.roster, std::nullopt);

  // The matcher is told the people and sites it named before, each once, as replied.
  ASSERT_EQ(model.free_text_asked.size(), 3u);
  EXPECT_EQ(model.free_text_asked[0].people, Texts{});
  EXPECT_EQ(model.free_text_asked[2].line, "Cy at Elm");
  EXPECT_EQ(model.free_text_asked[2].people, (Texts{"Ann", "Bo"}));
  EXPECT_EQ(model.free_text_asked[2].sites, (Texts{"12 Oak St", "12  Oak St"}));
}

TEST(FreeText, UnreadSegmentsAreCountedInOneNote) {
  const struct {
    const char* text;
    const char* note;
  } cases[] = {
      {"Ann at Oak monday\nno reply here\nBo at Elm tuesday",
       "1 pasted line couldn't be read as a schedule and was skipped."},
      {"Ann at Oak monday\nno reply. Tue no reply either\nBo at Elm tuesday",
       "2 pasted lines couldn't be read as a schedule and were skipped."},
      // A reply naming a site the segment does not hold is refused whole.
      {"Ann at Oak monday\nBo at Elm tuesday; Wed Cy at Pine",
       "1 pasted line couldn't be read as a schedule and was skipped."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::FakeMatcher model;
    model.free_text["Ann at Oak monday"] = {{"ANN", "monday", "oak", std::nullopt}};
    model.free_text["Bo at Elm tuesday"] = {{"Bo", "tuesday", "Elm", std::nullopt}};
    model.free_text["Wed Cy at Pine"] = {{"Cy", "wed", "Pine", std::nullopt},
                                         {"Cy", "thu", "Oak", std::nullopt}};
    const Reading r = read_free_text_lines(c.text, kSaturday, model);
    ASSERT_FALSE(r.assignments.empty());
    EXPECT_EQ(r.notes, Texts{c.note});
  }
}

TEST(FreeText, NothingReadAsksForATable) {
  testing::FakeMatcher model;
  model.free_text["Ann at Oak"] = {{"Ann", "mon", "Elm", std::nullopt}};
  model.free_text["Bo"] = {{"Bo", "someday", "Bo", std::nullopt}};
  EXPECT_EQ(read_free_text_lines("Ann at Oak\nBo\nno reply", kSaturday, model), paste_as_table());
  // Empty persons or sites are never in the segment.
  model.free_text["Cy at Pine"] = {{"", "mon", "Pine", std::nullopt}};
  EXPECT_EQ(read_free_text_lines("Cy at Pine", kSaturday, model), paste_as_table());
}

// A week heading line sets the week to the Monday of the week it names and is
// not sent to the matcher; without one the week is today's, or the next from
// Saturday on.
TEST(FreeText, TheWeekComesFromAHeadingOrToday) {
  const struct {
    const char* what;
    std::string text;
    Date today;
    Date monday;
  } cases[] = {
      {"week of a Monday", "Week of 10/19\nAnn at Oak mon", kSaturday, ymd(2026, 10, 19)},
      {"week ending on Friday", "Ann at Oak mon\nW/E 10/23", kSaturday, ymd(2026, 10, 19)},
      {"week of a Wednesday", "Week of 10/21\nAnn at Oak mon", kSaturday, ymd(2026, 10, 19)},
      {"the first heading counts", "W/E 10/23\nWeek of 11/2\nAnn at Oak mon", kSaturday,
       ymd(2026, 10, 19)},
      {"no heading, today Saturday", "Ann at Oak mon", kSaturday, ymd(2026, 10, 12)},
      {"no heading, today Sunday", "Ann at Oak mon", ymd(2026, 10, 11), ymd(2026, 10, 12)},
      {"no heading, today Friday", "Ann at Oak mon", ymd(2026, 10, 16), ymd(2026, 10, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeMatcher model;
    model.free_text["Ann at Oak mon"] = {{"Ann", "mon", "Oak", std::nullopt}};
    const Reading r = read_free_text_lines(c.text, c.today, model);
    ASSERT_EQ(r.assignments.size(), 1u);
    EXPECT_EQ(r.assignments[0].date, c.monday);
    EXPECT_TRUE(r.notes.empty());
    ASSERT_EQ(model.free_text_asked.size(), 1u);
  }
}

// At the very end of the calendar no week is left to place a weekday in.
TEST(FreeText, TheCalendarsLastDaysPlaceNothing) {
  testing::FakeMatcher model;
  model.free_text["Ann at Oak mon"] = {{"Ann", "mon", "Oak", std::nullopt}};
  const Date last = *Date::from_ymd(Date::kMaxYear, 12, 31);
  EXPECT_EQ(read_free_text_lines("Ann at Oak mon", last, model), paste_as_table());
}

}  // namespace
}  // namespace kestrova
