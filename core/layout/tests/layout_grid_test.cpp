#include "core/layout/layout_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/layout/grid.h"
#include "core/read/read_source.h"
#include "core/text/text.h"
#include "fake_matcher.h"
#include "fixture_cases.h"
#include "layout_values.h"
#include "test_files.h"
#include "test_values.h"
#include "zip_packages.h"

namespace kestrova {

// Readable failure output.
void PrintTo(const Date& d, std::ostream* os) {
  *os << d.format("%Y-%m-%d");
}

namespace {

using Texts = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;

using testing::hhmm;
using testing::part_name;
using testing::ymd;

const Date kWednesday = ymd(2026, 10, 7);
const Date kSaturday = ymd(2026, 10, 10);
const NoModel kNoModel;

// A sheet's grid and its context, kept together: the context refers to both
// the grid and the answers.
struct Sheet {
  Grid grid;
  Answers answers;
  SheetContext ctx;

  Sheet(Grid g, Date today, Answers a)
      : grid(std::move(g)),
        answers(std::move(a)),
        ctx(find_crews(grid, today, answers, kNoModel)) {}
};

std::unique_ptr<Sheet> sheet(const Texts& rows, Date today = kWednesday, Answers answers = {}) {
  return std::make_unique<Sheet>(build_grid(testing::sheet_of(rows), 0), today, std::move(answers));
}

// The transposed grid of the same rows, as the layout choice reads it.
std::unique_ptr<Sheet> turned(const Texts& rows, Date today = kWednesday) {
  return std::make_unique<Sheet>(transpose(build_grid(testing::sheet_of(rows), 0)), today,
                                 Answers{});
}

// "10-05 Ann @ Smith Rd ...": the date, then the assignment as show_assignment gives it.
std::string show(const Assignment& a) {
  return a.date.format("%m-%d") + " " + testing::show_assignment(a);
}

Lines shown(const SheetReading& reading) {
  Lines out;
  for (const Assignment& a : reading.assignments) out.push_back(show(a));
  return out;
}

// Each block's dates, one line per block.
Lines block_dates(std::span<const HeaderBlock> blocks) {
  Lines out;
  for (const HeaderBlock& b : blocks) {
    std::string line;
    for (const Date d : b.dates) line += (line.empty() ? "" : " ") + d.format("%m-%d");
    out.push_back(line);
  }
  return out;
}

// The header blocks as read_grid places them.
std::vector<HeaderBlock> placed_blocks(const SheetContext& ctx) {
  std::vector<HeaderBlock> blocks = find_header_blocks(ctx);
  place_weekday_blocks(blocks);
  return blocks;
}

Answers answer_no(Question question) {
  return Answers{{AnswerItem{std::move(question), AnswerNo{}}}};
}

// The only reading, or the chosen one of two.
SheetReading first_reading(const SheetContext& ctx, Orientation orientation = Orientation::AsRead) {
  std::vector<SheetReading> readings = read_grid(ctx, orientation);
  EXPECT_FALSE(readings.empty());
  return readings.empty() ? SheetReading{} : std::move(readings.front());
}

const Texts kWeekdays = {{"Name", "Mon", "Tue", "Wed", "Thu", "Fri"},
                         {"Ann Lee", "Smith Rd", "Elm St", "Oak Ave", "Smith Rd", "Elm St"}};

// ---------------------------------------------------------------------------
// Header runs and blocks.

TEST(HeaderBlocks, RunsAndTheirDates) {
  struct Case {
    const char* what;
    Texts rows;
    Date today;
    Lines blocks;
  };
  const Texts under_week_of = {{"Week of 10/12"}, kWeekdays[0], kWeekdays[1]};
  const Texts under_week_ending = {{"W/E 10/16"}, kWeekdays[0], kWeekdays[1]};
  const Texts under_sunday_end = {{"W/E 10/18"}, kWeekdays[0], kWeekdays[1]};
  const std::vector<Case> cases = {
      {"weekdays in today's week", kWeekdays, kWednesday, {"10-05 10-06 10-07 10-08 10-09"}},
      {"weekdays on a Saturday: the next week",
       kWeekdays,
       kSaturday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"under a week-of heading, whatever today is",
       under_week_of,
       ymd(2026, 9, 2),
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"under a week-ending heading: the Monday of that week",
       under_week_ending,
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"a week ending on Sunday", under_sunday_end, kWednesday, {"10-12 10-13 10-14 10-15 10-16"}},
      {"two day codes are no header", {{"Name", "M", "T"}, {"Ann Lee", "a", "b"}}, kWednesday, {}},
      {"five day codes are",
       {{"Name", "M", "T", "W", "Th", "F"}, {"Ann Lee", "a", "b", "c", "d", "e"}},
       kWednesday,
       {"10-05 10-06 10-07 10-08 10-09"}},
      {"a day code read the other way once the run goes on: T is Thursday before F",
       {{"Name", "T", "F", "S"}, {"Ann Lee", "a", "b", "c"}},
       kWednesday,
       {"10-08 10-09 10-10"}},
      {"a text cell splits the run",
       {{"Name", "Mon 10/5", "Tue 10/6", "Total", "Wed 10/7", "Thu 10/8"}},
       kWednesday,
       {"10-05 10-06", "10-07 10-08"}},
      {"a blank cell does not",
       {{"Name", "Mon 10/5", "", "Tue 10/6"}, {"Ann Lee", "a", "b", "c"}},
       kWednesday,
       {"10-05 10-06"}},
      {"a span of 62 days", {{"Name", "10/1", "12/2"}}, kWednesday, {"10-01 12-02"}},
      {"a span of 63 days is refused", {{"Name", "10/1", "12/3"}}, kWednesday, {}},
      {"the first of every month is refused",
       {{"Name", "Jan 1", "Feb 1", "Mar 1", "Apr 1"}},
       kWednesday,
       {}},
      {"dates that go backwards are refused", {{"Name", "10/6", "10/5"}}, kWednesday, {}},
      {"weekdays out of order are two runs of one",
       {{"Name", "Wed", "Mon"}, {"Ann Lee", "a", "b"}},
       kWednesday,
       {}},
      {"two weekday blocks stacked: the second is the next week",
       {kWeekdays[0], kWeekdays[1], kWeekdays[0], kWeekdays[1]},
       kWednesday,
       {"10-05 10-06 10-07 10-08 10-09", "10-12 10-13 10-14 10-15 10-16"}},
      {"a weekday block under a later dated block moves past it",
       {{"Name", "Mon 10/12", "Tue 10/13"}, {"Ann Lee", "a", "b"}, kWeekdays[0], kWeekdays[1]},
       kWednesday,
       {"10-12 10-13", "10-19 10-20 10-21 10-22 10-23"}},
      {"weekdays then dates on one row are two runs",
       {{"Name", "Mon", "Tue", "Wed 10/14", "Thu 10/15"}},
       kWednesday,
       {"10-05 10-06", "10-14 10-15"}},
      {"serial numbers run only with serial numbers",
       {{"Name", "46300", "46301", "10/7", "10/8"}},
       kWednesday,
       {"10-05 10-06", "10-07 10-08"}},
      {"a run from column 0", {{"Mon 10/5", "Tue 10/6"}, {"a", "b"}}, kWednesday, {"10-05 10-06"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows, c.today);
    EXPECT_EQ(block_dates(placed_blocks(s->ctx)), c.blocks) << c.what;
  }
}

// A run of weekdays is placed so that its dates increase from its first
// weekday; a heading keeps its own date when it names that weekday (or, ending
// the week, the run's last); a week-of heading on a weekend day the run leaves
// out places it after that day; otherwise its Monday places the run.
TEST(HeaderBlocks, WeeksThatDoNotStartOnMonday) {
  struct Case {
    const char* what;
    Texts rows;
    Date today;
    Lines blocks;
  };
  const Lines sun_to_sat = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const auto with_name = [](Lines days) {
    days.insert(days.begin(), "Name");
    return days;
  };
  const Lines mon_to_fri = {"Mon", "Tue", "Wed", "Thu", "Fri"};
  const Lines body = {"Ann Lee", "a", "b", "c", "d", "e", "f", "g"};
  const auto under = [&](std::string heading, Lines days) {
    return Texts{{std::move(heading)}, with_name(std::move(days)), body};
  };
  const std::vector<Case> cases = {
      {"Sun to Sat without a heading: the week holding today",
       {with_name(sun_to_sat), body},
       kWednesday,
       {"10-04 10-05 10-06 10-07 10-08 10-09 10-10"}},
      {"Sun to Sat on a Saturday: the week ahead",
       {with_name(sun_to_sat), body},
       kSaturday,
       {"10-11 10-12 10-13 10-14 10-15 10-16 10-17"}},
      {"Sun to Sat under a Sunday week-of heading keeps its date",
       under("Week of 10/11", sun_to_sat),
       kWednesday,
       {"10-11 10-12 10-13 10-14 10-15 10-16 10-17"}},
      {"Sun to Sat under the week's Monday",
       under("Week of 10/12", sun_to_sat),
       kWednesday,
       {"10-11 10-12 10-13 10-14 10-15 10-16 10-17"}},
      {"Sun to Sat under a Saturday week-ending heading",
       under("Week ending 10/17", sun_to_sat),
       kWednesday,
       {"10-11 10-12 10-13 10-14 10-15 10-16 10-17"}},
      {"Sat to Fri: Monday to Friday stay in the heading's week",
       under("W/E 10/16", {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}),
       kWednesday,
       {"10-10 10-11 10-12 10-13 10-14 10-15 10-16"}},
      {"a Sun to Thu crew",
       under("Week of 10/11", {"Sun", "Mon", "Tue", "Wed", "Thu"}),
       kWednesday,
       {"10-11 10-12 10-13 10-14 10-15"}},
      {"W/E Friday over Mon to Fri snaps to its Monday",
       under("W/E 10/16", {"Mon", "Tue", "Wed", "Thu", "Fri"}),
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"a Sunday week-of heading over Mon to Fri: the work week that follows",
       under("Week of 10/11", mon_to_fri),
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"a Saturday week-beginning heading over Mon to Fri",
       under("Week beginning Sat 10/10", mon_to_fri),
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"a Wednesday week-of heading over Mon to Fri snaps back to its Monday",
       under("Week of Wed 10/14", mon_to_fri),
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"W/E Saturday over Mon to Fri snaps back",
       under("W/E Sat 10/17", mon_to_fri),
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"week ending Sunday over Mon to Fri snaps back",
       under("Week ending Sun 10/18", mon_to_fri),
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"a Sunday heading over a Mon to Sun week stays its last day",
       under("Week of 10/11", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}),
       kWednesday,
       {"10-05 10-06 10-07 10-08 10-09 10-10 10-11"}},
      {"day codes S M T W T F S",
       {with_name({"S", "M", "T", "W", "T", "F", "S"}), body},
       kWednesday,
       {"10-04 10-05 10-06 10-07 10-08 10-09 10-10"}},
      {"a weekend crew Fri to Mon runs into the next week",
       {with_name({"Fri", "Sat", "Sun", "Mon"}), body},
       kWednesday,
       {"10-09 10-10 10-11 10-12"}},
      {"Sat and Sun alone stay at the end of the week",
       {with_name({"Sat", "Sun"}), body},
       kWednesday,
       {"10-10 10-11"}},
      {"two Sun to Sat weeks side by side in one run",
       {with_name({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed",
                   "Thu", "Fri", "Sat"}),
        body},
       kWednesday,
       {"10-04 10-05 10-06 10-07 10-08 10-09 10-10 10-11 10-12 10-13 10-14 10-15 10-16 10-17"}},
      {"two Sun to Sat blocks stacked: the second is the next week",
       {with_name(sun_to_sat), body, with_name(sun_to_sat), body},
       kWednesday,
       {"10-04 10-05 10-06 10-07 10-08 10-09 10-10", "10-11 10-12 10-13 10-14 10-15 10-16 10-17"}},
      {"day headers without their month",
       {{"Name", "Mon 12", "Tue 13", "Wed 14", "Thu 15", "Fri 16"}, {"Ann Lee", "a", "b", "c"}},
       kWednesday,
       {"10-12 10-13 10-14 10-15 10-16"}},
      {"day headers in Spanish, with ordinals",
       {{"Nombre", "Lunes 12", "Martes 13th", "Miércoles 14"}, {"Ann Lee", "a", "b", "c"}},
       kWednesday,
       {"10-12 10-13 10-14"}},
      {"day headers over a week-of heading range",
       {{"Week of 10/12-10/16"}, {"Name", "Mon", "Tue"}, {"Ann Lee", "a", "b"}},
       ymd(2026, 9, 2),
       {"10-12 10-13"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows, c.today);
    EXPECT_EQ(block_dates(placed_blocks(s->ctx)), c.blocks) << c.what;
  }
  // The transposed form reads the same.
  Texts down = {{"Name", "Ann Lee"}};
  for (const std::string& day : sun_to_sat) down.push_back({day, "Oak St"});
  const auto t = turned(down);
  EXPECT_EQ(block_dates(placed_blocks(t->ctx)),
            (Lines{"10-04 10-05 10-06 10-07 10-08 10-09 10-10"}));
}

TEST(HeaderBlocks, RecordsColumnsRowAndBothDateLists) {
  const auto s = sheet({{"Crew schedule"}, {"Name", "Mon", "", "Tue"}, {"Ann Lee", "a", "b", "c"}});
  const std::vector<HeaderBlock> blocks = placed_blocks(s->ctx);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].columns, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(blocks[0].parsed, (std::vector<ParsedDate>{WeekdayOnly{0}, WeekdayOnly{1}}));
  EXPECT_EQ(blocks[0].dates, (std::vector<Date>{ymd(2026, 10, 5), ymd(2026, 10, 6)}));
  EXPECT_EQ(blocks[0].resolved, blocks[0].dates);
  EXPECT_EQ(blocks[0].date_row, 1u);
}

TEST(HeaderBlocks, UsedCellEndsTheRun) {
  auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7", "Thu 10/8"}});
  s->ctx.used_cells.insert({0, 2});
  EXPECT_EQ(block_dates(placed_blocks(s->ctx)), (Lines{"10-07 10-08"}));
}

TEST(HeaderBlocks, LongRunsAndRowsWithoutTwoDatesGiveWhatEveryRunGives) {
  // Nine weeks of dates make a header; a day more does not. A weekday run
  // right after an overlong run of dates still starts where that run ends.
  const auto days = [](std::size_t count, std::size_t first_day) {
    std::vector<std::string> row = {"Name"};
    for (std::size_t d = 0; d < count; ++d) {
      const auto day = static_cast<std::int64_t>(first_day + d);
      row.push_back(ymd(2026, 9, 1).add_days(day).value().format("%-m/%-d"));
    }
    return row;
  };
  std::vector<std::string> then_weekdays = days(70, 0);
  then_weekdays.insert(then_weekdays.end(), {"Mon", "Tue", "Ann", "3/1", "3/2"});
  struct Case {
    const char* what;
    std::vector<std::string> row;
    std::size_t blocks;
  };
  const std::vector<Case> cases = {
      {"63 dates", days(63, 0), 1},
      {"64 dates", days(64, 0), 0},
      {"200 dates", days(200, 0), 0},
      {"70 dates, two weekdays, a name, two dates", then_weekdays, 2},
  };
  for (const Case& c : cases) {
    const auto s = sheet({c.row, std::vector<std::string>(c.row.size(), "Oak St")});
    const auto t = turned({c.row, std::vector<std::string>(c.row.size(), "Oak St")});
    EXPECT_EQ(find_header_blocks(s->ctx).size(), c.blocks) << c.what;
    EXPECT_EQ(find_header_blocks(s->ctx), detail::find_header_blocks_every_run(s->ctx)) << c.what;
    EXPECT_EQ(find_header_blocks(t->ctx), detail::find_header_blocks_every_run(t->ctx)) << c.what;
  }

  // Random rows of runs of one kind: dates in order (some long), dates out of
  // order, serial numbers, weekdays, day letters, names and blanks.
  std::mt19937 random(36);
  const std::vector<std::string> weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const std::vector<std::string> letters = {"M", "T", "W", "T", "F", "S", "S"};
  std::size_t with_blocks = 0;
  for (int n = 0; n < 300; ++n) {
    Texts rows(1 + random() % 4);
    for (std::vector<std::string>& row : rows) {
      const std::size_t width = random() % 160;
      std::size_t kind = random() % 7;
      for (std::size_t c = 0; c < width; ++c) {
        if (random() % 40 == 0) kind = random() % 7;
        const std::size_t day = c + random() % 2 * 200;
        switch (kind) {
          case 0:
            row.push_back(
                ymd(2026, 9, 1).add_days(static_cast<std::int64_t>(c)).value().format("%-m/%-d"));
            break;
          case 1:
            row.push_back(
                ymd(2026, 9, 1).add_days(static_cast<std::int64_t>(day)).value().format("%-m/%-d"));
            break;
          case 2:
            row.push_back(std::to_string(46300 + c));
            break;
          case 3:
            row.push_back(weekdays[(c + random() % 8 / 7) % 7]);
            break;
          case 4:
            row.push_back(letters[c % 7]);
            break;
          case 5:
            row.push_back(random() % 2 == 0 ? "Ann Lee" : "");
            break;
          default:
            row.push_back("");
        }
      }
    }
    const auto s = sheet(rows);
    const auto t = turned(rows);
    const std::vector<HeaderBlock> blocks = find_header_blocks(s->ctx);
    with_blocks += blocks.empty() ? 0 : 1;
    ASSERT_EQ(blocks, detail::find_header_blocks_every_run(s->ctx)) << "sheet " << n;
    ASSERT_EQ(find_header_blocks(t->ctx), detail::find_header_blocks_every_run(t->ctx))
        << "sheet " << n;
  }
  EXPECT_GT(with_blocks, 30u);
}

// The layout choice leaves the grid turned unmade where the crew search of it
// could use no cell and no column holds a short run of dates: then the
// search uses none and finds no header. Over random sheets of columns of
// dates in order, out of order and in long runs, serial numbers, weekdays,
// names and blanks, with a crew label, a roster heading or a name header here
// and there, and over every sheet of every fixture.
TEST(HeaderBlocks, TurnedGridLeftUnmadeHasNone) {
  std::size_t left = 0;
  std::size_t made = 0;
  const auto expect_none_when_left = [&](const Grid& grid, const std::string& what) {
    const Sheet as_read(grid, kWednesday, {});
    if (as_read.ctx.turned_may_use_cells || turned_grid_may_head(grid)) {
      ++made;
      return;
    }
    ++left;
    const Sheet turned_sheet(transpose(grid), kWednesday, {});
    EXPECT_TRUE(turned_sheet.ctx.used_cells.empty()) << what;
    EXPECT_TRUE(find_header_blocks(turned_sheet.ctx).empty()) << what;
    EXPECT_TRUE(detail::find_header_blocks_every_run(turned_sheet.ctx).empty()) << what;
    EXPECT_TRUE(read_grid(turned_sheet.ctx, Orientation::Transposed).empty()) << what;
  };

  std::mt19937 random(11);
  const std::vector<std::string> weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const std::vector<std::string> others = {"Crew A", "Staff", "Name", "Job", "Oak St", "off"};
  for (int n = 0; n < 400; ++n) {
    // Half the sheets are longer than a header can be.
    const std::size_t height = random() % 2 == 0 ? 64 + random() % 200 : 1 + random() % 64;
    Texts columns(1 + random() % 5);
    for (std::vector<std::string>& column : columns) {
      std::size_t kind = random() % 7;
      for (std::size_t r = 0; r < height; ++r) {
        if (random() % 150 == 0) kind = random() % 7;
        const auto day = static_cast<std::int64_t>(kind == 1 ? random() % 60 : r);
        switch (kind) {
          case 0:
          case 1:
            column.push_back(ymd(2026, 9, 1).add_days(day).value().format("%-m/%-d/%Y"));
            break;
          case 2:
            column.push_back(std::to_string(46300 + r));
            break;
          case 3:
            column.push_back(weekdays[r % 7]);
            break;
          case 4:
            column.push_back(random() % 2 == 0 ? "Ann Lee" : "Bo Park");
            break;
          case 5:
            column.push_back(random() % 3 == 0 ? others[random() % others.size()] : "");
            break;
          default:
            column.push_back("");
        }
      }
    }
    Texts rows(height);
    for (std::size_t r = 0; r < height; ++r) {
      for (const std::vector<std::string>& column : columns) rows[r].push_back(column[r]);
    }
    expect_none_when_left(build_grid(testing::sheet_of(rows), 0), "sheet " + std::to_string(n));
  }
  EXPECT_GT(left, 20u) << made;
  EXPECT_GT(made, 40u) << left;

  const std::size_t random_left = left;
  const std::filesystem::path fixtures = std::filesystem::path(KESTROVA_TEST_DATA) / "fixtures";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtures)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), fixtures).string();
    const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    if (!book) continue;
    for (std::size_t i = 0; i < book->sheets.size(); ++i) {
      expect_none_when_left(build_grid(book->sheets[i], static_cast<std::uint16_t>(i)),
                            name + " sheet " + std::to_string(i));
    }
  }
  EXPECT_GT(left, random_left) << "some fixture's turned grid is left unmade";
}

TEST(HeaderBlocks, SideBySideCut) {
  // A blank-headed column that repeats the names of the label column starts a
  // second block on the same row.
  const auto rows = [](const char* bo, const char* cy) {
    return Texts{{"Name", "Mon 10/5", "Tue 10/6", "", "Mon 10/12", "Tue 10/13"},
                 {"Ann Lee", "a", "b", "Ann Lee", "c", "d"},
                 {"Bo Park", "a", "b", bo, "c", "d"},
                 {"Cy Moss", "a", "b", cy, "c", "d"}};
  };
  const auto repeated = sheet(rows("Bo", "Cy Moss"));  // first words match too
  const std::vector<HeaderBlock> blocks = placed_blocks(repeated->ctx);
  EXPECT_EQ(block_dates(blocks), (Lines{"10-05 10-06", "10-12 10-13"}));
  const std::vector<GridBlock> grids = build_grids(repeated->ctx, blocks);
  ASSERT_EQ(grids.size(), 2u);
  EXPECT_EQ(grids[0].name_column, 0u);
  EXPECT_EQ(grids[1].name_column, 3u);

  // Two of three rows match: below 60 %, so one block of four dates.
  const auto mixed = sheet(rows("Dan Ross", "Cy Moss"));
  const auto one = sheet(rows("Dan Ross", "Eve Shaw"));
  EXPECT_EQ(block_dates(placed_blocks(one->ctx)), (Lines{"10-05 10-06 10-12 10-13"}));
  EXPECT_EQ(block_dates(placed_blocks(mixed->ctx)), (Lines{"10-05 10-06", "10-12 10-13"}));
}

TEST(HeaderBlocks, DatesNearTheEndOfTheCalendarDoNotOverflow) {
  // Two weekday blocks whose second would move past the last date there is.
  const Date last_monday = ymd(Date::kMaxYear, 12, 31).add_days(-6).value();
  std::vector<HeaderBlock> blocks(2);
  for (HeaderBlock& b : blocks) {
    b.columns = {1, 2};
    b.parsed = {WeekdayOnly{0}, WeekdayOnly{1}};
    b.dates = {last_monday, last_monday.add_days(1).value()};
    b.resolved = b.dates;
  }
  blocks[1].date_row = 3;
  place_weekday_blocks(blocks);
  EXPECT_EQ(blocks[1].dates, blocks[0].dates);

  // Weekday headers in a week that runs past the calendar are no header; a
  // weekday answer that would reach before its start is not applied.
  const auto late = sheet(kWeekdays, ymd(Date::kMaxYear, 12, 30));
  EXPECT_TRUE(read_grid(late->ctx, Orientation::AsRead).empty());
  const Date first = ymd(Date::kMinYear, 1, 1);
  const auto early = sheet({{"Name", "Fri " + first.format("%-m/%-d/%Y"), ""}}, first);
  EXPECT_NO_THROW(read_grid(early->ctx, Orientation::AsRead));
}

// ---------------------------------------------------------------------------
// Weekday words that disagree with their dates.

TEST(WeekdayMismatch, QuestionsAndAnswers) {
  const auto rows = [](const char* first) {
    return Texts{{"Name", first, "Wednesday 10/7", "Thursday 10/8"},
                 {"Ann Lee", "Smith Rd", "Elm St", "Oak Ave"}};
  };
  const Question monday = WeekdayMismatch{"Monday 10/6", ymd(2026, 10, 6)};
  const Question friday = WeekdayMismatch{"Friday 10/6", ymd(2026, 10, 6)};
  struct Case {
    const char* what;
    const char* first;
    Answers answers;
    Lines blocks;
  };
  const std::vector<Case> cases = {
      {"no answer: as resolved", "Monday 10/6", {}, {"10-06 10-07 10-08"}},
      {"the date is wrong: that Monday", "Monday 10/6", answer_no(monday), {"10-05 10-07 10-08"}},
      {"the date is right",
       "Monday 10/6",
       Answers{{AnswerItem{monday, AnswerYes{}}}},
       {"10-06 10-07 10-08"}},
      {"a later answer counts",
       "Monday 10/6",
       Answers{{AnswerItem{monday, AnswerNo{}}, AnswerItem{monday, AnswerYes{}}}},
       {"10-06 10-07 10-08"}},
      {"an answer that would make the dates go backwards is not applied",
       "Friday 10/6",
       answer_no(friday),
       {"10-06 10-07 10-08"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(rows(c.first), kWednesday, c.answers);
    const std::vector<HeaderBlock> blocks = placed_blocks(s->ctx);
    EXPECT_EQ(block_dates(blocks), c.blocks) << c.what;
    ASSERT_EQ(blocks.size(), 1u) << c.what;
    EXPECT_EQ(iso(blocks[0].resolved.front()), "2026-10-06") << c.what;

    // The question stays listed, answered or not, with the date as resolved.
    const SheetReading reading = first_reading(s->ctx);
    const Question asked = WeekdayMismatch{c.first, ymd(2026, 10, 6)};
    EXPECT_EQ(reading.questions, std::vector<Question>{asked}) << c.what;
    EXPECT_EQ(iso(reading.assignments.front().date),
              c.blocks[0].substr(0, 5) == "10-05" ? "2026-10-05" : "2026-10-06")
        << c.what;
  }
}

TEST(WeekdayMismatch, OneQuestionForTwoBlocksWithTheSameHeader) {
  const auto s = sheet({{"Name", "Fri 10/6", "Wed 10/7"},
                        {"Ann Lee", "Smith Rd", "Elm St"},
                        {"Name", "Fri 10/6", "Wed 10/7"},
                        {"Bo Park", "Smith Rd", "Elm St"}});
  const SheetReading reading = first_reading(s->ctx);
  const Question fri = WeekdayMismatch{"Fri 10/6", ymd(2026, 10, 6)};
  EXPECT_EQ(reading.questions, std::vector<Question>{fri});
}

// ---------------------------------------------------------------------------
// Block grids: bounds, sub-headers, name columns, day columns.

TEST(BuildGrids, ColumnStepAndTheLastDay) {
  const auto rows = [](const char* after_last) {
    return Texts{{"Name", "Crew", "Mon 10/5", "", "Tue 10/6", "", "Wed 10/7", "", "Thu 10/8", "",
                  "Fri 10/9", after_last},
                 {"Ann Lee", "Crew 1", "Smith Rd", "7-3", "Elm St", "7-3", "Oak Ave", "7-3",
                  "Smith Rd", "7-3", "Elm St", "7-3"}};
  };
  const auto open = sheet(rows(""));
  std::vector<GridBlock> grids = build_grids(open->ctx, placed_blocks(open->ctx));
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].days.back().columns,
            (std::vector<DayColumn>{{10, DayColumnKind::Entry}, {11, DayColumnKind::Time}}));
  EXPECT_EQ(grids[0].days.front().columns,
            (std::vector<DayColumn>{{2, DayColumnKind::Entry}, {3, DayColumnKind::Time}}));
  EXPECT_EQ(grids[0].days.front().date, ymd(2026, 10, 5));

  // A filled header cell right after the last date column ends the last day.
  const auto closed = sheet(rows("Notes"));
  grids = build_grids(closed->ctx, placed_blocks(closed->ctx));
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].days.back().columns, (std::vector<DayColumn>{{10, DayColumnKind::Entry}}));
}

TEST(BuildGrids, SubHeaderRow) {
  const auto ampm = sheet({{"Name", "Mon 10/5", "", "Tue 10/6", ""},
                           {"", "AM", "PM", "A.M.", "Tarde"},
                           {"Ann Lee", "Smith Rd", "Elm St", "Oak Ave", "Smith Rd"}});
  std::vector<GridBlock> grids = build_grids(ampm->ctx, placed_blocks(ampm->ctx));
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].first_row, 2u);
  EXPECT_EQ(grids[0].days[1].columns,
            (std::vector<DayColumn>{{3, DayColumnKind::Morning}, {4, DayColumnKind::Afternoon}}));

  // One word of the table beside a name is no sub-header row.
  const auto mixed = sheet({{"Name", "Mon 10/5", "", "Tue 10/6", ""},
                            {"Ann Lee", "AM", "Bo Park", "", ""},
                            {"Cy Moss", "Smith Rd", "Elm St", "Oak Ave", "Smith Rd"}});
  grids = build_grids(mixed->ctx, placed_blocks(mixed->ctx));
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].first_row, 1u);
}

TEST(BuildGrids, TimeColumnsByShare) {
  // The second column of the day holds 10 texts, `ranges` of them time ranges.
  const auto rows = [](int ranges) {
    Texts t = {{"Name", "Mon 10/5", "", "Tue 10/6"}};
    for (int i = 0; i < 10; ++i) {
      t.push_back({"Person " + std::to_string(i), "7-3", i < ranges ? "7-3" : "Smith Rd", "x"});
    }
    return t;
  };
  for (const auto& [ranges, kind] : std::vector<std::pair<int, DayColumnKind>>{
           {6, DayColumnKind::Time}, {5, DayColumnKind::Entry}}) {
    const auto s = sheet(rows(ranges));
    const std::vector<GridBlock> grids = build_grids(s->ctx, placed_blocks(s->ctx));
    ASSERT_EQ(grids.size(), 1u);
    // The day's first column holds only times and is still the entry column.
    EXPECT_EQ(grids[0].days[0].columns,
              (std::vector<DayColumn>{{1, DayColumnKind::Entry}, {2, kind}}))
        << ranges;
  }
}

TEST(BuildGrids, DayColumnWords) {
  struct Case {
    const char* word;
    std::optional<DayColumnKind> kind;
  };
  for (const Case& c : std::vector<Case>{{"am", DayColumnKind::Morning},
                                         {"manana", DayColumnKind::Morning},
                                         {"p.m.", DayColumnKind::Afternoon},
                                         {"jobsite", DayColumnKind::Entry},
                                         {"horario", DayColumnKind::Time},
                                         {"in", DayColumnKind::Start},
                                         {"salida", DayColumnKind::End},
                                         {"notas", DayColumnKind::Note},
                                         {"time:", std::nullopt},
                                         {"Time", std::nullopt},
                                         {"", std::nullopt}}) {
    EXPECT_EQ(day_column_kind(c.word), c.kind) << c.word;
  }
}

TEST(BuildGrids, NameColumn) {
  // Of two label columns the one whose texts score higher together.
  const auto two = sheet({{"Crew", "Name", "Mon 10/5", "Tue 10/6"},
                          {"Crew 1", "Ann Lee", "Smith Rd", "Elm St"},
                          {"Crew 1", "Bo Park", "Smith Rd", "Elm St"},
                          {"Crew 2", "Cy Moss", "Oak Ave", "Elm St"}});
  EXPECT_EQ(build_grids(two->ctx, placed_blocks(two->ctx)).at(0).name_column, 1u);

  // A column that holds only a totals row is no candidate.
  const auto totals = sheet({{"", "Mon 10/5", "Tue 10/6"}, {"Total", "3", "4"}});
  EXPECT_EQ(build_grids(totals->ctx, placed_blocks(totals->ctx)).at(0).name_column, std::nullopt);

  // Weekdays followed directly by dates: the second block has no column of its
  // own and takes the first block's.
  const auto borrowed = sheet({{"Name", "Mon", "Tue", "Wed 10/14", "Thu 10/15"},
                               {"Ann Lee", "Smith Rd", "Elm St", "Oak Ave", "Elm St"}});
  const std::vector<GridBlock> grids = build_grids(borrowed->ctx, placed_blocks(borrowed->ctx));
  ASSERT_EQ(grids.size(), 2u);
  EXPECT_EQ(grids[1].name_column, 0u);
}

TEST(BuildGrids, BodyEndsAtTheNextHeaderInItsColumns) {
  const auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6", "Name", "Mon 10/12", "Tue 10/13"},
                        {"Ann Lee", "a", "b", "Ann Lee", "c", "d"},
                        {"Bo Park", "a", "b", "Bo Park", "c", "d"},
                        {"Name", "Mon 10/19", "Tue 10/20", "", "", ""},
                        {"Ann Lee", "a", "b", "", "", ""}});
  const std::vector<GridBlock> grids = build_grids(s->ctx, placed_blocks(s->ctx));
  ASSERT_EQ(grids.size(), 3u);
  EXPECT_EQ(grids[0].end_row, 3u);  // the block below stands in its columns
  EXPECT_EQ(grids[1].end_row, 5u);  // not in these
  EXPECT_EQ(grids[1].name_column, 3u);
  EXPECT_EQ(grids[2].first_row, 4u);
  EXPECT_EQ(grids[2].end_row, 5u);
}

TEST(BuildGrids, LabelsThatAreHeadings) {
  struct Case {
    const char* what;
    Lines labels;
    bool headings;
  };
  for (const Case& c : std::vector<Case>{
           {"all headings", {"Name", "Date", "Job", "Time"}, true},
           {"half of them", {"Name", "Ann Lee"}, true},
           {"fewer than half", {"Name", "Ann Lee", "Bo Park"}, false},
           {"crew labels are no headings", {"Crew 1", "Crew 2", "Name"}, false},
           {"a short name that is an hours word", {"Reg", "Ann Lee"}, false},
           {"initials that are an hours word", {"OT", "Ann Lee"}, false},
           {"a job-number word", {"PO", "Ann Lee"}, false},
           {"a first name that is a heading word", {"Guy", "Ann Lee"}, false},
           {"short heading words among other headings", {"Name", "Reg", "OT", "Ann Lee"}, true},
           {"a job-number heading of more than letters", {"Job #", "Ann Lee"}, true},
       }) {
    Texts rows = {{"", "Mon 10/5", "Tue 10/6"}};
    for (const std::string& l : c.labels) rows.push_back({l, "Smith Rd", "Elm St"});
    const auto s = sheet(rows);
    const std::vector<GridBlock> grids = build_grids(s->ctx, placed_blocks(s->ctx));
    EXPECT_EQ(names_look_like_headers(s->ctx, grids), c.headings) << c.what;
    EXPECT_EQ(read_grid(s->ctx, Orientation::AsRead).empty(), c.headings) << c.what;
  }
}

TEST(BuildGrids, LabelOffKind) {
  struct Case {
    const char* label;
    std::optional<OffKind> kind;
  };
  for (const Case& c : std::vector<Case>{{"Vacation", OffKind::Vacation},
                                         {"Vacation / PTO", OffKind::Vacation},
                                         {"Off, holiday", OffKind::Off},
                                         {"PTO & sick", OffKind::PTO},
                                         {"Smith Rd", std::nullopt},
                                         {"Smith Rd / Off", std::nullopt},
                                         // A holiday's own name is a job down the
                                         // side ("Easter" for Easter Rd); the word
                                         // "holiday" still heads people off.
                                         {"Easter", std::nullopt},
                                         {"Christmas", std::nullopt},
                                         {"Thanksgiving / Off", std::nullopt},
                                         {"Holiday", OffKind::Holiday},
                                         {"Paid holiday", OffKind::Holiday},
                                         {"Out sick", OffKind::Sick}}) {
    EXPECT_EQ(label_off_kind(c.label), c.kind) << c.label;
  }
}

// ---------------------------------------------------------------------------
// People or jobs.

TEST(PeopleOrJobs, Scores) {
  const auto people = sheet({{"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7"},
                             {"Ann Lee", "Smith Rd", "1420 Johnson St", "OFF"},
                             {"Bo Park", "Oak Ave remodel", "OFF", "Smith Rd"}});
  std::vector<GridBlock> grids = build_grids(people->ctx, placed_blocks(people->ctx));
  PeopleOrJobs scores = choose_people_or_jobs(people->ctx, grids);
  EXPECT_GT(scores.people, scores.jobs);

  const auto jobs = sheet({{"Job", "Mon 10/5", "Tue 10/6", "Wed 10/7"},
                           {"1420 Johnson St", "Ann Lee, Bo Park", "Ann Lee", "Cy Moss"},
                           {"Oak Ave remodel", "Cy Moss", "Bo Park, Cy Moss", "Ann Lee"},
                           {"Vacation", "Dan Ross", "", ""}});
  grids = build_grids(jobs->ctx, placed_blocks(jobs->ctx));
  scores = choose_people_or_jobs(jobs->ctx, grids);
  EXPECT_LT(scores.people, scores.jobs);

  // A row labelled with a day-off word adds 0.3 for jobs, even without cells.
  Texts rows = {{"Job", "Mon 10/5", "Tue 10/6"},
                {"1420 Johnson St", "Ann Lee, Bo Park", "Ann Lee"},
                {"Oak Ave remodel", "Cy Moss", "Bo Park, Cy Moss"}};
  const auto plain = sheet(rows);
  const float before =
      choose_people_or_jobs(plain->ctx, build_grids(plain->ctx, placed_blocks(plain->ctx))).jobs;
  rows.push_back({"Vacation", "", ""});
  const auto off = sheet(rows);
  const float after =
      choose_people_or_jobs(off->ctx, build_grids(off->ctx, placed_blocks(off->ctx))).jobs;
  EXPECT_FLOAT_EQ(after - before, 0.3f);
}

TEST(PeopleOrJobs, ChosenReadingAndTheSecondOne) {
  // A clear people grid gives one reading.
  const auto clear = sheet({{"Name", "Mon 10/5", "Tue 10/6"},
                            {"Ann Lee", "1420 Johnson St", "Oak Ave remodel"},
                            {"Bo Park", "Smith Rd", "OFF"}});
  std::vector<SheetReading> readings = read_grid(clear->ctx, Orientation::AsRead);
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_EQ(readings[0].layout, LayoutKind::PersonByDay);

  // Labels and cells that read alike either way: both readings, chosen first.
  const auto close = sheet({{"", "Mon 10/5", "Tue 10/6"},
                            {"Ann Lee", "Bo Park", "Ann Lee"},
                            {"Bo Park", "Ann Lee", "Bo Park"}});
  const std::vector<GridBlock> grids = build_grids(close->ctx, placed_blocks(close->ctx));
  const PeopleOrJobs scores = choose_people_or_jobs(close->ctx, grids);
  ASSERT_LT(std::abs(scores.people - scores.jobs), kPeopleOrJobsMargin);
  readings = read_grid(close->ctx, Orientation::AsRead);
  ASSERT_EQ(readings.size(), 2u);
  const bool jobs_first = scores.people < scores.jobs;
  EXPECT_EQ(readings[0].layout, jobs_first ? LayoutKind::JobByDay : LayoutKind::PersonByDay);
  EXPECT_EQ(readings[1].layout, jobs_first ? LayoutKind::PersonByDay : LayoutKind::JobByDay);
}

// ---------------------------------------------------------------------------
// Body cells.

TEST(ReadGridCells, PeopleGrid) {
  const auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann", "Smith Rd", "Elm St"}});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann @ Smith Rd", "10-06 Ann @ Elm St"}));
  EXPECT_EQ(r.assignments[0].cell, (CellRef{1, 1, 0}));
  EXPECT_EQ(r.assignments[1].cell, (CellRef{1, 2, 0}));
  EXPECT_EQ(r.read, 2u);
  EXPECT_EQ(r.unread, 0u);
  EXPECT_EQ(r.columns, (std::vector<Column>{{"Name", "Person", 0, false},
                                            {"Mon 10/5", "Day Mon 10/5", 1, true},
                                            {"Tue 10/6", "Day Tue 10/6", 2, true}}));
  EXPECT_EQ(r.dates, (std::set<Date>{ymd(2026, 10, 5), ymd(2026, 10, 6)}));
  EXPECT_EQ(r.arrangement, BlockArrangement::Single);
  EXPECT_EQ(r.layout, LayoutKind::PersonByDay);
  EXPECT_TRUE(r.questions.empty());
  EXPECT_TRUE(r.jobs.empty());
}

// Which rows of a people grid are read; each case's grid is
// "Name | Mon 10/5 | Tue 10/6" over its rows.
TEST(ReadGridCells, LabelRows) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const std::vector<Case> cases = {
      {"a totals row",
       {{"Ann Lee", "Smith Rd", ""}, {"Total", "1", "0"}},
       {"10-05 Ann Lee @ Smith Rd"}},
      {"a footer row",
       {{"Ann Lee", "Smith Rd", ""}, {"Signed off by Rosa Vidal", "Elm St", ""}},
       {"10-05 Ann Lee @ Smith Rd"}},
      {"a row whose only text is a title",
       {{"Ann Lee", "Smith Rd", ""}, {"", "Week of 10/12", ""}},
       {"10-05 Ann Lee @ Smith Rd"}},
      {"a roster heading ends the body",
       {{"Ann Lee", "Smith Rd", ""}, {"Staff", "", ""}, {"Bo Park", "Elm St", ""}},
       {"10-05 Ann Lee @ Smith Rd"}},
      {"a crew header ends the body",
       {{"Ann Lee", "Smith Rd", ""}, {"Crews", "", ""}, {"Bo Park", "Elm St", ""}},
       {"10-05 Ann Lee @ Smith Rd"}},
      {"a repeated heading row",
       {{"Name", "Job", "Job"}, {"Ann Lee", "Smith Rd", ""}},
       {"10-05 Ann Lee @ Smith Rd"}},
      {"a label that reads like a heading, with data",
       {{"Name", "Smith Rd", ""}, {"Ann Lee", "Elm St", ""}, {"Bo Park", "Elm St", ""}},
       {"10-05 Name @ Smith Rd", "10-05 Ann Lee @ Elm St", "10-05 Bo Park @ Elm St"}},
  };
  for (const Case& c : cases) {
    Texts rows = {{"Name", "Mon 10/5", "Tue 10/6"}};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    const auto s = sheet(rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A whole-crew row beside a job column whose job says the day is off ("ALL |
// Holiday | X", "Everyone | Closed") names no one: its marked days are off
// for every row of the grid, firms too, as a "Holiday" row's are. A
// whole-crew row at a job is everyone's work there.
TEST(ReadGridCells, WholeCrewRowsBesideAJobColumn) {
  struct Case {
    const char* what;
    std::vector<std::string> row;
    Lines tuesday;
  };
  const Lines closed = {"10-06 Ann Lee off=Holiday", "10-06 Apex Electric LLC off=Holiday"};
  for (const Case& c : std::vector<Case>{
           {"ALL, Holiday", {"ALL", "Holiday", "", "X"}, closed},
           {"All Crew, Closed", {"All Crew", "Closed", "", "X"}, closed},
           {"Everyone, Off, in hours", {"Everyone", "Off", "", "8"}, closed},
           {"All Employees, a holiday's name", {"All Employees", "Labor Day", "", "x"}, closed},
           {"a meeting at the shop", {"ALL", "Shop", "", "X"}, {"10-06 ALL @ Shop"}},
       }) {
    const auto s = sheet({{"Name", "Job", "Mon 10/5", "Tue 10/6"},
                          c.row,
                          {"Ann Lee", "Oak St", "X", ""},
                          {"Apex Electric LLC", "Elm St", "X", ""}});
    Lines tuesday;
    for (const std::string& line : shown(first_reading(s->ctx))) {
      if (line.starts_with("10-06")) tuesday.push_back(line);
    }
    EXPECT_EQ(tuesday, c.tuesday) << c.what;
  }
}

// A job's number alone in a people grid's cell is the job the grid writes
// with that number ("3105 - Westgate Clinic", "Westgate Clinic (3105)"); where
// it writes none, or two, the number is left out as before.
TEST(ReadGridCells, JobNumbersAloneAreTheJobsWrittenWithThem) {
  struct Case {
    const char* what;
    std::string monday;
    std::string tuesday;
    Lines got;
  };
  for (const Case& c : std::vector<Case>{
           {"before a dash",
            "3105 - Westgate Clinic",
            "Oak St",
            {"10-05 Ann Lee @ 3105 - Westgate Clinic", "10-06 Ann Lee @ 3105 - Westgate Clinic",
             "10-05 Bo Park @ Oak St", "10-06 Bo Park @ Oak St"}},
           {"in brackets, after another job",
            "Oak St / Westgate Clinic (#3105)",
            "Oak St",
            {"10-05 Ann Lee @ Oak St", "10-05 Ann Lee @ Westgate Clinic (#3105)",
             "10-06 Ann Lee @ Westgate Clinic (#3105)", "10-05 Bo Park @ Oak St",
             "10-06 Bo Park @ Oak St"}},
           {"two jobs with the number",
            "3105 - Westgate Clinic",
            "3105 - Westgate Library",
            {"10-05 Ann Lee @ 3105 - Westgate Clinic", "10-05 Bo Park @ 3105 - Westgate Library",
             "10-06 Bo Park @ Oak St"}},
           {"written nowhere else",
            "Westgate Clinic",
            "Oak St",
            {"10-05 Ann Lee @ Westgate Clinic", "10-05 Bo Park @ Oak St",
             "10-06 Bo Park @ Oak St"}},
       }) {
    const auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6"},
                          {"Ann Lee", c.monday, "3105"},
                          {"Bo Park", c.tuesday, "Oak St"}});
    EXPECT_EQ(shown(first_reading(s->ctx)), c.got) << c.what;
  }
}

TEST(ReadGridCells, RowsWithoutData) {
  // A label row without data is accepted (and gives nothing itself) unless its
  // label fails the label test or reads as a remark. The blank label under it
  // shows which row was taken: it repeats the nearest accepted label.
  struct Case {
    const char* what;
    const char* label;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{
           {"a job", "Oak Ave roof gutters", true},
           {"not a job", "Ann Lee", false},
           {"a sentence of five words", "Oak Ave roof and gutters.", false},
           {"five words with a clock time", "Oak Ave roof at 7:30 am", false},
           {"five words, neither", "Oak Ave roof and gutters", true},
           {"a sentence of four words", "Oak Ave roof gutters.", true},
       }) {
    const auto s = sheet({{"Job", "Mon 10/5", "Tue 10/6"},
                          {"Smith Rd", "Ann Lee", ""},
                          {c.label, "", ""},
                          {"", "Bo Park", ""}});
    const SheetReading r = first_reading(s->ctx);
    EXPECT_EQ(r.layout, LayoutKind::JobByDay) << c.what;
    const std::string last = r.assignments.empty() ? "" : show(r.assignments.back());
    const std::string job = c.accepted ? c.label : "Smith Rd";
    EXPECT_EQ(last, "10-05 Bo Park @ " + job) << c.what;
  }
}

TEST(ReadGridCells, FillDownOfLabels) {
  const Texts rows = {
      {"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Smith Rd", ""}, {"", "Elm St", "Oak Ave"}};
  const auto s = sheet(rows);
  SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd", "10-05 Ann Lee @ Elm St",
                             "10-06 Ann Lee @ Oak Ave"}));
  const Question fill = FillDown{"Name", 0};
  EXPECT_EQ(r.questions, std::vector<Question>{fill});

  // After "no" the row has no label: its cells are unread.
  const auto refused = sheet(rows, kWednesday, answer_no(fill));
  r = first_reading(refused->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd"}));
  EXPECT_EQ(r.unread, 1u);
  EXPECT_EQ(r.questions, std::vector<Question>{fill});
}

TEST(ReadGridCells, CrewRows) {
  const Texts grid = {{"Name", "Mon 10/5", "Tue 10/6"}, {"Crew 2", "Smith Rd", "Elm St"}};
  auto s = sheet(grid);
  SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Crew 2 @ Smith Rd", "10-06 Crew 2 @ Elm St"}));
  EXPECT_EQ(r.notes, Lines{"No crew list found for \u201c"
                           "Crew 2"
                           "\u201d; read it as one name."});
  EXPECT_FALSE(r.crew_used);

  Texts with_list = grid;
  with_list.push_back({"Crew 2: Rosa Vidal, Omar Quinn", "", ""});
  s = sheet(with_list);
  r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Rosa Vidal @ Smith Rd", "10-05 Omar Quinn @ Smith Rd",
                             "10-06 Rosa Vidal @ Elm St", "10-06 Omar Quinn @ Elm St"}));
  EXPECT_TRUE(r.notes.empty());
  EXPECT_TRUE(r.crew_used);
}

TEST(ReadGridCells, OpenSlotRow) {
  const auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6"},
                        {"Ann Lee", "Elm St", "Elm St"},
                        {"Open", "Smith Rd", ""}});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Elm St", "10-06 Ann Lee @ Elm St",
                             "10-05 open @ Smith Rd unstaffed"}));
  EXPECT_EQ(r.read, 3u);
}

TEST(ReadGridCells, JobGrid) {
  const auto s = sheet({{"Job", "Mon 10/5", "Tue 10/6"},
                        {"Smith Rd", "Ann Lee, Bo Park", "Ann Lee"},
                        {"Vacation", "Cy Moss, Dan Ross", ""},
                        {"Job", "Mon 10/12", "Tue 10/13"},
                        {"smith  RD", "Cy Moss", "Done"}});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(r.layout, LayoutKind::JobByDay);
  EXPECT_EQ(r.arrangement, BlockArrangement::Stacked);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd", "10-05 Bo Park @ Smith Rd",
                             "10-06 Ann Lee @ Smith Rd", "10-05 Cy Moss off=Vacation",
                             "10-05 Dan Ross off=Vacation", "10-12 Cy Moss @ smith RD"}));
  EXPECT_EQ(r.jobs, Lines{"Smith Rd"});
  EXPECT_EQ(r.job_status_days, (std::vector<JobDay>{{"smith RD", ymd(2026, 10, 13)}}));
  EXPECT_EQ(r.columns.front(), (Column{"Job", "Job", 0}));
}

TEST(ReadGridCells, DayExtras) {
  const auto s = sheet({{"Name", "Mon 10/5", "", "", "Tue 10/6"},
                        {"", "Job", "Time", "Note", "Job"},
                        {"Ann Lee", "Smith Rd", "7-3:30", "bring ladder", ""}});
  SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd note=bring ladder 07:00-15:30"}));
  EXPECT_EQ(r.read, 3u);

  // A start and an end column make one range, counted once.
  const auto pair = sheet({{"Name", "Mon 10/5", "", "", "Tue 10/6"},
                           {"", "Job", "In", "Out", "Job"},
                           {"Ann Lee", "Smith Rd", "7", "3:30", ""}});
  r = first_reading(pair->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd 07:00-15:30"}));
  EXPECT_EQ(r.read, 2u);

  // AM and PM columns give their part of the day.
  const auto halves = sheet({{"Name", "Mon 10/5", "", "Tue 10/6", ""},
                             {"", "AM", "PM", "AM", "PM"},
                             {"Ann Lee", "Smith Rd", "Elm St", "", ""}});
  EXPECT_EQ(shown(first_reading(halves->ctx)), (Lines{"10-05 Ann Lee @ Smith Rd part=Morning",
                                                      "10-05 Ann Lee @ Elm St part=Afternoon"}));
}

TEST(ReadGridCells, PeopleCells) {
  struct Case {
    const char* what;
    const char* cell;
    Lines assignments;
    std::uint64_t read;
    std::uint64_t unread;
  };
  const std::vector<Case> cases = {
      {"a job and the afternoon off",
       "Smith Rd\nPTO PM",
       {"10-05 Ann Lee @ Smith Rd", "10-05 Ann Lee part=Afternoon off=PTO"},
       1,
       0},
      {"the whole day off", "Sick", {"10-05 Ann Lee off=Sick"}, 1, 0},
      {"an open-slot word", "TBD", {}, 1, 0},
      // The person works those hours; the row names no job.
      {"a time alone", "7-3", {"10-05 Ann Lee 07:00-15:00"}, 1, 0},
      {"a job that is a number", "1234", {}, 1, 1},
      {"a job-status word", "Done", {}, 0, 1},
  };
  for (const Case& c : cases) {
    const auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", c.cell, ""}});
    const std::vector<SheetReading> readings = read_grid(s->ctx, Orientation::AsRead);
    ASSERT_FALSE(readings.empty()) << c.what;
    const SheetReading* people = &readings[0];
    for (const SheetReading& r : readings) {
      if (r.layout == LayoutKind::PersonByDay) people = &r;
    }
    EXPECT_EQ(people->layout, LayoutKind::PersonByDay) << c.what;
    EXPECT_EQ(shown(*people), c.assignments) << c.what;
    EXPECT_EQ(people->read, c.read) << c.what;
    EXPECT_EQ(people->unread, c.unread) << c.what;
  }
}

// Hours alone in a person's day are a shift: at the row's job when the row
// names one job only, else at no job. Each case's grid is
// "Name | Mon 10/5 | Tue 10/6 | Wed 10/7" over its rows.
TEST(ReadGridCells, HoursAloneAreAShift) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const std::vector<Case> cases = {
      {"the row's one job, written with its hours or without",
       {{"Ann Lee", "Oak St 7-3", "7-3", "Oak St"}},
       {"10-05 Ann Lee @ Oak St 07:00-15:00", "10-06 Ann Lee @ Oak St 07:00-15:00",
        "10-07 Ann Lee @ Oak St"}},
      {"a row of hours only",
       {{"Ann Lee", "7-3", "6:30-3", "7a-3:30p"}, {"Bo Park", "6-2:30", "6-2:30", "OFF"}},
       {"10-05 Ann Lee 07:00-15:00", "10-06 Ann Lee 06:30-15:00", "10-07 Ann Lee 07:00-15:30",
        "10-05 Bo Park 06:00-14:30", "10-06 Bo Park 06:00-14:30", "10-07 Bo Park off=Off"}},
      {"a row of two jobs: no job is guessed",
       {{"Ann Lee", "Oak St", "7-3", "Elm St"}},
       {"10-05 Ann Lee @ Oak St", "10-06 Ann Lee 07:00-15:00", "10-07 Ann Lee @ Elm St"}},
      {"the same job written alike twice is one",
       {{"Ann Lee", "Oak St", "7-3", "oak st"}},
       {"10-05 Ann Lee @ Oak St", "10-06 Ann Lee @ Oak St 07:00-15:00", "10-07 Ann Lee @ oak st"}},
      {"a day off beside hours is no shift",
       {{"Ann Lee", "Oak St", "Off 7-3", ""}},
       {"10-05 Ann Lee @ Oak St", "10-06 Ann Lee off=Off"}},
  };
  for (const Case& c : cases) {
    Texts rows = {{"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7"}};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    const auto s = sheet(rows);
    const std::vector<SheetReading> readings = read_grid(s->ctx, Orientation::AsRead);
    const auto people = std::find_if(readings.begin(), readings.end(), [](const SheetReading& r) {
      return r.layout == LayoutKind::PersonByDay;
    });
    ASSERT_NE(people, readings.end()) << c.what;
    EXPECT_EQ(shown(*people), c.assignments) << c.what;
  }
}

TEST(ReadGridCells, BlockWithoutNameColumn) {
  const auto s = sheet({{"Mon 10/5", "Tue 10/6"}, {"Smith Rd", "Elm St"}, {"Oak Ave", ""}});
  const std::vector<SheetReading> readings = read_grid(s->ctx, Orientation::AsRead);
  ASSERT_FALSE(readings.empty());
  for (const SheetReading& r : readings) {
    EXPECT_TRUE(r.assignments.empty());
    EXPECT_EQ(r.unread, 2u);
    EXPECT_TRUE(r.questions.empty());
    EXPECT_EQ(r.columns.size(), 2u);
  }
}

TEST(ReadGridCells, SmartLook) {
  const Texts rows = {{"Name", "Mon 10/5", "Tue 10/6"},
                      {"Ann Lee", "Smith Rd", "~~~"},
                      {"Bo Park", "Elm St", "Oak Ave"}};
  const Grid grid = build_grid(testing::sheet_of(rows), 0);
  const Answers answers;
  struct Case {
    const char* what;
    std::optional<CellGuess> reply;
    Lines tuesday;  // Ann Lee's assignments on Tuesday
  };
  for (const Case& c : std::vector<Case>{{"note", CellGuess::Note, {}},
                                         {"empty", CellGuess::Empty, {}},
                                         {"status", CellGuess::Status, {"10-06 Ann Lee off=Out"}},
                                         {"no reply", std::nullopt, {"10-06 Ann Lee @ ~~~"}}}) {
    testing::FakeMatcher model;
    model.cell_meaning = c.reply;
    const SheetContext ctx = find_crews(grid, kWednesday, answers, model);
    const SheetReading r = first_reading(ctx);
    // Only the one cell that reads as neither a job nor a person is asked
    // about, with the first texts of its row outside its day.
    using Asked = testing::FakeMatcher::CellQuestion;
    EXPECT_EQ(model.cells_asked, (std::vector<Asked>{{"~~~", "day", {"Ann Lee", "Smith Rd"}}}))
        << c.what;
    Lines tuesday;
    for (const Assignment& a : r.assignments) {
      if (a.date == ymd(2026, 10, 6) && a.person == "Ann Lee") tuesday.push_back(show(a));
    }
    EXPECT_EQ(tuesday, c.tuesday) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Arrangements and orientation.

TEST(ReadGrid, LayoutByLabelsAndOrientation) {
  struct Case {
    const char* what;
    bool jobs;
    Orientation orientation;
    LayoutKind layout;
    int code;  // the layout's number, which must not move
  };
  const Case cases[] = {
      {"people as read", false, Orientation::AsRead, LayoutKind::PersonByDay, 1},
      {"people transposed", false, Orientation::Transposed, LayoutKind::DayByPerson, 2},
      {"jobs as read", true, Orientation::AsRead, LayoutKind::JobByDay, 3},
      {"jobs transposed", true, Orientation::Transposed, LayoutKind::DayByJob, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_layout(c.jobs, c.orientation), c.layout) << c.what;
    EXPECT_EQ(static_cast<int>(grid_layout(c.jobs, c.orientation)), c.code) << c.what;
  }
}

TEST(ReadGrid, Arrangements) {
  struct Case {
    const char* what;
    Texts rows;
    BlockArrangement arrangement;
  };
  const std::vector<Case> cases = {
      {"one block",
       {{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "a b", "c d"}},
       BlockArrangement::Single},
      {"two blocks one under another",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "Smith Rd", "Elm St"},
        {"Name", "Mon 10/12", "Tue 10/13"},
        {"Ann Lee", "Smith Rd", "Elm St"}},
       BlockArrangement::Stacked},
      {"two blocks on one header row",
       {{"Name", "Mon 10/5", "Tue 10/6", "Name", "Mon 10/12", "Tue 10/13"},
        {"Ann Lee", "Smith Rd", "Elm St", "Ann Lee", "Smith Rd", "Elm St"}},
       BlockArrangement::SideBySide},
      {"a header that jumps a column into the next week",
       {{"Name", "Thu 10/8", "Fri 10/9", "", "Mon 10/12"},
        {"Ann Lee", "Smith Rd", "Elm St", "", "Oak Ave"}},
       BlockArrangement::SideBySide},
      {"a jump within one week",
       {{"Name", "Mon 10/5", "", "Wed 10/7"}, {"Ann Lee", "Smith Rd", "", "Oak Ave"}},
       BlockArrangement::Single},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(first_reading(s->ctx).arrangement, c.arrangement) << c.what;
  }
}

// A week heading above weekday headers names the week: its Monday starts it,
// whether the heading gives the week's first day or its last.
TEST(ReadGrid, WeekHeadingsOverWeekdays) {
  struct Case {
    std::vector<std::string> heading;
    Date first;
  };
  for (const Case& c : std::vector<Case>{
           {{"Week of 10/12"}, ymd(2026, 10, 12)},
           {{"W/E 10/16"}, ymd(2026, 10, 12)},
           {{"W/E 10/18"}, ymd(2026, 10, 12)},
           {{""}, ymd(2026, 10, 5)},
           // Titles that name their dates, and labels with the date beside them.
           {{"Oct 19-23"}, ymd(2026, 10, 19)},
           {{"Schedule Oct 19-23"}, ymd(2026, 10, 19)},
           {{"October 19-23, 2026"}, ymd(2026, 10, 19)},
           {{"Oct. 19 - 23"}, ymd(2026, 10, 19)},
           {{"Mon 10/19 - Fri 10/23"}, ymd(2026, 10, 19)},
           {{"10/19 thru 10/23"}, ymd(2026, 10, 19)},
           {{"Crew schedule Oct 21"}, ymd(2026, 10, 19)},
           {{"Week of:", "10/19/2026"}, ymd(2026, 10, 19)},
           {{"Week Ending", "10/23/2026"}, ymd(2026, 10, 19)},
           {{"W/E", "10/23"}, ymd(2026, 10, 19)},
           // A week ending on the Saturday after the work week, in every
           // written form, in one cell or with the date beside the label.
           {{"W.E. 10/24"}, ymd(2026, 10, 19)},
           {{"WE 10/24"}, ymd(2026, 10, 19)},
           {{"Wk. Ending 10/24"}, ymd(2026, 10, 19)},
           {{"Week-Ending 10/24"}, ymd(2026, 10, 19)},
           {{"Period ending 10/24"}, ymd(2026, 10, 19)},
           {{"Wk End 10/24"}, ymd(2026, 10, 19)},
           {{"Week ending Saturday 10/24"}, ymd(2026, 10, 19)},
           {{"W.E. 10/24/2026"}, ymd(2026, 10, 19)},
           {{"W.E.", "10/24/2026"}, ymd(2026, 10, 19)},
           {{"WE", "10/24"}, ymd(2026, 10, 19)},
           {{"Period ending", "10/24"}, ymd(2026, 10, 19)},
           {{"Week ending Saturday", "10/24"}, ymd(2026, 10, 19)},
           // A week by its number: the ISO week of the title's year or today's.
           {{"Week 43"}, ymd(2026, 10, 19)},
           {{"Crew schedule - Wk 43, 2026"}, ymd(2026, 10, 19)},
           // "Week of" and "Week starting" name the first day.
           {{"Week starting 10/19"}, ymd(2026, 10, 19)},
           {{"Week of Sat 10/17"}, ymd(2026, 10, 19)},
           // Numbers that are no dates leave today's week.
           {{"Crew 12-16"}, ymd(2026, 10, 5)},
           {{"Job 2231"}, ymd(2026, 10, 5)},
       }) {
    const std::string what = c.heading.front();
    const auto s = sheet({c.heading, kWeekdays[0], kWeekdays[1]});
    const SheetReading r = first_reading(s->ctx);
    std::set<Date> week;
    for (int d = 0; d < 5; ++d) week.insert(c.first.add_days(d).value());
    EXPECT_EQ(r.dates, week) << what;
    ASSERT_EQ(r.assignments.size(), 5u) << what;
    EXPECT_EQ(r.assignments.front().date, c.first) << what;
    EXPECT_EQ(r.columns.at(1).role, "Day " + c.first.format("%a %-m/%-d")) << what;
  }
}

// A Saturday that is a workday of the grid is the week's last day under a
// week-ending heading, and the week runs Monday to that Saturday.
TEST(ReadGrid, WeekEndingOnAWorkingSaturday) {
  for (const char* heading : {"W.E. 10/24", "Period ending 10/24", "W/E 10/24"}) {
    const auto s = sheet({{heading},
                          {"Name", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
                          {"Ann Lee", "Oak St", "Oak St", "Oak St", "Oak St", "Oak St", "Oak St"}});
    EXPECT_EQ(block_dates(placed_blocks(s->ctx)), (Lines{"10-19 10-20 10-21 10-22 10-23 10-24"}))
        << heading;
  }
}

// Days written with a weekday and a day number only fall in the month a
// title names with its year; without one, nearest today.
TEST(ReadGrid, MonthTitleOverDaysWithoutTheirMonth) {
  struct Case {
    const char* what;
    std::string title;
    std::vector<std::string> header;
    std::string dates;
  };
  for (const Case& c : std::vector<Case>{
           {"English",
            "March 2027",
            {"Name", "Mon 1", "Tue 2", "Wed 3", "Thu 4", "Fri 5"},
            "03-01 03-02 03-03 03-04 03-05"},
           {"Spanish, late in the month",
            "Marzo 2027",
            {"Nombre", "Lun 22", "Mar 23", "Mie 24", "Jue 25", "Vie 26"},
            "03-22 03-23 03-24 03-25 03-26"},
           {"a title with words",
            "Crew schedule - March 2027",
            {"Name", "Mon 22", "Tue 23", "Wed 24"},
            "03-22 03-23 03-24"},
           {"no title", "", {"Name", "Mon 1", "Tue 2", "Wed 3"}, "02-01 02-02 02-03"},
       }) {
    const auto s = sheet({{c.title}, c.header, {"Ann Lee", "Oak St", "Oak St", "Oak St"}});
    const std::vector<HeaderBlock> blocks = placed_blocks(s->ctx);
    EXPECT_EQ(block_dates(blocks), (Lines{c.dates})) << c.what;
    if (!blocks.empty() && c.dates.starts_with("03")) {
      EXPECT_EQ(blocks.front().dates.front().year(), 2027) << c.what;
    }
  }
}

// A row of dates and a row of weekdays right above or below it are one
// header: one week, under the lower row. Weekdays that disagree with the
// dates stay a header of their own.
TEST(HeaderBlocks, DateRowAndWeekdayRowAreOneHeader) {
  const std::vector<std::string> dates = {"", "10/19", "10/20", "10/21", "10/22", "10/23"};
  const std::vector<std::string> days = {"Name", "Mon", "Tue", "Wed", "Thu", "Fri"};
  const std::vector<std::string> ann = {"Ann Lee", "Oak St", "Oak St",
                                        "Oak St",  "Oak St", "Elm St"};
  for (const auto& [what, rows] : std::vector<std::pair<std::string, Texts>>{
           {"dates above", {dates, days, ann}},
           {"dates below", {days, dates, ann}},
       }) {
    const auto s = sheet(rows);
    const std::vector<HeaderBlock> blocks = placed_blocks(s->ctx);
    EXPECT_EQ(block_dates(blocks), (Lines{"10-19 10-20 10-21 10-22 10-23"})) << what;
    ASSERT_EQ(blocks.size(), 1u) << what;
    EXPECT_EQ(blocks.front().date_row, 1u) << what;
    const SheetReading r = first_reading(s->ctx);
    ASSERT_EQ(r.assignments.size(), 5u) << what;
    EXPECT_EQ(show(r.assignments.back()), "10-23 Ann Lee @ Elm St") << what;
  }
  const auto off = sheet({{"", "10/20", "10/21", "10/22"}, {"Name", "Mon", "Tue", "Wed"}, ann});
  EXPECT_EQ(placed_blocks(off->ctx).size(), 2u);
}

// A header naming a holiday inside a run of days is that day, closed: the
// run goes on past it. A holiday named at the end of the run is the day
// after it; other texts end the run, and so does the bare word "Holiday" at
// its end.
TEST(HeaderBlocks, HolidayHeadersInsideTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> header;
    Lines dates;
  };
  for (const Case& c : std::vector<Case>{
           {"dates",
            {"Name", "Mon 11/23", "Tue 11/24", "Wed 11/25", "Thanksgiving", "Fri 11/27"},
            {"11-23 11-24 11-25 11-26 11-27"}},
           {"weekdays",
            {"Name", "Mon", "Tue", "Wed", "THANKSGIVING", "Fri"},
            {"10-05 10-06 10-07 10-08 10-09"}},
           {"named at the end",
            {"Name", "Mon 12/21", "Tue 12/22", "Wed 12/23", "Thu 12/24", "Christmas"},
            {"12-21 12-22 12-23 12-24 12-25"}},
           {"the bare word at the end",
            {"Name", "Mon 12/21", "Tue 12/22", "Holiday"},
            {"12-21 12-22"}},
           {"another text",
            {"Name", "Mon 11/23", "Tue 11/24", "Total", "Thu 11/26", "Fri 11/27"},
            {"11-23 11-24", "11-26 11-27"}},
       }) {
    const auto s = sheet({c.header, {"Ann Lee", "Oak St", "Oak St", "", "Oak St", "Oak St"}});
    EXPECT_EQ(block_dates(placed_blocks(s->ctx)), c.dates) << c.what;
  }
  // The people of the grid have the holiday off; their other days stand.
  const auto s = sheet({{"Name", "Mon 11/23", "Wed 11/25", "Thanksgiving", "Fri 11/27"},
                        {"Ann Lee", "Oak St", "Oak St", "", "Elm St"}});
  const SheetReading r = first_reading(s->ctx);
  Lines got = shown(r);
  EXPECT_EQ(got.size(), 4u);
  EXPECT_EQ(got.back(), "11-27 Ann Lee @ Elm St");
  ASSERT_EQ(r.assignments.size(), 4u);
  EXPECT_EQ(r.assignments[2].date, ymd(2026, 11, 26));
  EXPECT_FALSE(r.assignments[2].job.has_value());
}

// "Mar" among weekdays written with their days is martes, not March; among
// month dates it stays March.
TEST(ReadGrid, SpanishTuesdayWithItsDay) {
  const auto s = sheet({{"Nombre", "Lun 12", "Mar 13", "Mie 14", "Jue 15", "Vie 16"},
                        {"Ana Ruiz", "Oak St", "Elm St", "Oak St", "Elm St", "Oak St"}});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r),
            (Lines{"10-12 Ana Ruiz @ Oak St", "10-13 Ana Ruiz @ Elm St", "10-14 Ana Ruiz @ Oak St",
                   "10-15 Ana Ruiz @ Elm St", "10-16 Ana Ruiz @ Oak St"}));

  const auto march =
      sheet({{"Name", "Mar 12", "Mar 13", "Mar 14"}, {"Ann Lee", "Oak St", "Elm St", "Oak St"}});
  EXPECT_EQ(block_dates(placed_blocks(march->ctx)), (Lines{"03-12 03-13 03-14"}));
}

TEST(ReadGrid, TransposedGrid) {
  const Texts rows = {{"Name", "Ann Lee", "Bo Park"},      {"Mon 10/5", "Smith Rd", "Elm St"},
                      {"Tue 10/6", "Oak Ave", "Smith Rd"}, {"Name", "Ann Lee", "Bo Park"},
                      {"Mon 10/12", "Elm St", "Oak Ave"},  {"Tue 10/13", "", ""}};
  const auto as_read = sheet(rows);
  EXPECT_TRUE(read_grid(as_read->ctx, Orientation::AsRead).empty());

  const auto s = turned(rows);
  const SheetReading r = first_reading(s->ctx, Orientation::Transposed);
  EXPECT_EQ(r.layout, LayoutKind::DayByPerson);
  EXPECT_EQ(r.arrangement, BlockArrangement::SideBySide);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave",
                             "10-05 Bo Park @ Elm St", "10-06 Bo Park @ Smith Rd",
                             "10-12 Ann Lee @ Elm St", "10-12 Bo Park @ Oak Ave"}));
  // Cells and columns in the sheet's own orientation.
  EXPECT_EQ(r.assignments[1].cell, (CellRef{2, 1, 0}));
  EXPECT_EQ(r.columns, (std::vector<Column>{{"Name", "Person", 0, false},
                                            {"Mon 10/5", "Day Mon 10/5", 1, true},
                                            {"Tue 10/6", "Day Tue 10/6", 2, true}}));
  // The fill-down question names the sheet row of the grid's first column.
  EXPECT_TRUE(r.questions.empty());
}

TEST(ReadGrid, TooManyBlocksOrTooMuchOverlapIsNoGrid) {
  Texts rows;
  for (std::size_t i = 0; i <= kMaxHeaderBlocks; ++i)
    rows.push_back({"Name", "Mon 10/5", "Tue 10/6"});
  const auto many = sheet(rows);
  EXPECT_GT(find_header_blocks(many->ctx).size(), kMaxHeaderBlocks);
  EXPECT_TRUE(read_grid(many->ctx, Orientation::AsRead).empty());

  // Blocks whose bodies lie over one another: on each header row a block
  // stands between two neighbours, each lower row's block further out on both
  // sides, so no lower header cuts the bodies above it short.
  const std::size_t levels = 40;
  const std::size_t middle = 3 * levels + 10;
  rows.assign(levels, std::vector<std::string>(2 * middle + 10));
  for (std::size_t i = 0; i < levels; ++i) {
    const std::size_t left = middle - 3 * i - 3;
    const std::size_t right = middle + 3 * i + 3;
    for (const std::size_t c : {left - 3, left, right}) {
      rows[i][c] = "Mon 10/5";
      rows[i][c + 1] = "Tue 10/6";
    }
    rows[i][left - 1] = "x";
    rows[i][left + 2] = "x";
  }
  const auto nested = sheet(rows);
  EXPECT_EQ(find_header_blocks(nested->ctx).size(), 3 * levels);
  EXPECT_TRUE(read_grid(nested->ctx, Orientation::AsRead).empty());
}

// ---------------------------------------------------------------------------
// Real files.

// The example week as every program wrote it reads as people by days: eight
// rows of people over five dates.
TEST(ReadGrid, ExampleWeekFiles) {
  for (const char* name : testing::kExampleWeekFixtures) {
    const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    ASSERT_TRUE(book && !book->sheets.empty()) << name;
    const auto s =
        std::make_unique<Sheet>(build_grid(book->sheets.front(), 0), kSaturday, Answers{});
    const SheetReading r = first_reading(s->ctx);
    EXPECT_EQ(r.layout, LayoutKind::PersonByDay) << name;
    EXPECT_EQ(r.arrangement, BlockArrangement::Single) << name;
    EXPECT_EQ(r.dates, (std::set<Date>{ymd(2026, 10, 12), ymd(2026, 10, 13), ymd(2026, 10, 14),
                                       ymd(2026, 10, 15), ymd(2026, 10, 16)}))
        << name;
    std::set<std::string> people;
    for (const Assignment& a : r.assignments) people.insert(a.person.value_or(""));
    EXPECT_EQ(people,
              (std::set<std::string>{"Richard Keller", "Rick K", "Martín Chávez", "Carlos Navarro",
                                     "Dan Lee", "Elena Flores", "Tom Shah", "Helper 1"}))
        << name;
    EXPECT_EQ(r.columns.front(), (Column{"Crew", "Person", 0})) << name;
    EXPECT_EQ(r.columns.size(), 6u) << name;
    EXPECT_TRUE(r.questions.empty()) << name;
    // No reading of the transposed grid.
    const auto t = std::make_unique<Sheet>(transpose(s->grid), kSaturday, Answers{});
    for (const SheetReading& other : read_grid(t->ctx, Orientation::Transposed))
      EXPECT_LT(other.assignments.size(), r.assignments.size()) << name;
  }
}

TEST(ReadGrid, ExampleWeekCells) {
  const char* name = "example-week.libreoffice.xlsx";
  const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
  ASSERT_TRUE(book && !book->sheets.empty());
  const auto s = std::make_unique<Sheet>(build_grid(book->sheets.front(), 0), kSaturday, Answers{});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{
                          "10-12 Richard Keller @ 1420 Johnson St",
                          "10-13 Richard Keller @ 1420 Johnson St",
                          "10-14 Richard Keller @ 1420 Johnson St",
                          "10-14 Richard Keller @ Smith remodel",
                          "10-15 Richard Keller @ Smith remodel",
                          "10-16 Richard Keller @ 1420 Johnson Street",
                          "10-15 Rick K @ Parker kitchen",
                          "10-12 Martín Chávez @ Oak Ridge Apts",
                          "10-13 Martín Chávez @ Oak Ridge Apts",
                          "10-14 Martín Chávez off=PTO",
                          "10-15 Martín Chávez @ Oak Ridge Apts",
                          "10-15 Martín Chávez off=PTO",
                          "10-16 Martín Chávez @ Oak Ridge Apts",
                          "10-12 Carlos Navarro @ Smith remodel",
                          "10-13 Carlos Navarro @ Smith remodel",
                          "10-14 Carlos Navarro @ Smith remodel",
                          "10-16 Carlos Navarro @ Smith remodel",
                          "10-12 Dan Lee @ Parker kitchen",
                          "10-13 Dan Lee @ Parker kitchen",
                          "10-14 Dan Lee @ Parker kitchen",
                          "10-15 Dan Lee @ Parker kitchen",
                          "10-16 Dan Lee @ Parker kitchen",
                          "10-12 Elena Flores @ Oak Ridge Apts",
                          "10-13 Elena Flores @ Oak Ridge Apts",
                          "10-14 Elena Flores @ Shop",
                          "10-15 Elena Flores @ Oak Ridge Apts",
                          "10-16 Elena Flores @ Oak Ridge Apts",
                          "10-12 Tom Shah @ 1420 Johnson St",
                          "10-13 Tom Shah @ Johnson job",
                          "10-14 Tom Shah @ 1420 Johnson St",
                          "10-15 Tom Shah @ 1420 Johnson St",
                          "10-16 Tom Shah @ 1420 Johnson St",
                          "10-12 Helper 1 @ 1420 Johnson St",
                          "10-13 Helper 1 @ 1420 Johnson St",
                      }));
  EXPECT_EQ(r.read, 32u);  // every filled cell
  EXPECT_EQ(r.unread, 0u);
  // Richard Keller's Wednesday cell, D2.
  EXPECT_EQ(r.assignments[3].cell, (CellRef{1, 3, 0}));
}

// A label merged over two rows names the person of both rows. Workbooks
// that keep the merge fill it down in the grid; those that do not leave the
// lower label blank, and fill-down repeats it with its question.
TEST(ReadGrid, MergedLabelFiles) {
  for (const std::string name :
       {"merged-and-sheets.gnumeric.xlsx", "merged-and-sheets.gnumeric.xls",
        "merged-and-sheets.libreoffice.xlsx", "merged-and-sheets.libreoffice.xls",
        "merged-and-sheets.libreoffice.xlsm", "merged-and-sheets.gnumeric.ods",
        "merged-and-sheets.libreoffice.ods"}) {
    const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    ASSERT_TRUE(book && book->sheets.size() == 4) << name;
    const auto s = std::make_unique<Sheet>(build_grid(book->sheets[1], 1), kSaturday, Answers{});
    const SheetReading r = first_reading(s->ctx);
    EXPECT_EQ(r.layout, LayoutKind::PersonByDay) << name;
    EXPECT_EQ(r.dates.size(), 5u) << name;
    Lines richard;
    for (const Assignment& a : r.assignments) {
      if (a.person == "Richard Keller") richard.push_back(show(a));
    }
    EXPECT_EQ(
        richard,
        (Lines{"10-12 Richard Keller @ 1420 Johnson St", "10-13 Richard Keller @ 1420 Johnson St",
               "10-14 Richard Keller @ 1420 Johnson St",
               "10-16 Richard Keller @ 1420 Johnson Street", "10-14 Richard Keller @ Smith remodel",
               "10-15 Richard Keller @ Smith remodel"}))
        << name;
    EXPECT_EQ(r.assignments[4].cell, (CellRef{3, 3, 1})) << name;
    const bool kept_merge = !book->sheets[1].merged.empty();
    const Question fill = FillDown{"Crew", 1};
    EXPECT_EQ(r.questions, kept_merge ? std::vector<Question>{} : std::vector<Question>{fill})
        << name;
  }

  // The hidden sheet of older weeks is a grid of its own.
  const auto book =
      read_source(SourceFile{"merged-and-sheets.libreoffice.xlsx",
                             testing::fixture_bytes("merged-and-sheets.libreoffice.xlsx")});
  ASSERT_TRUE(book && book->sheets.size() == 4);
  const auto old = std::make_unique<Sheet>(build_grid(book->sheets[3], 3), kSaturday, Answers{});
  EXPECT_EQ(shown(first_reading(old->ctx)),
            (Lines{"10-05 Dan Lee @ Parker kitchen", "10-06 Dan Lee @ Parker kitchen",
                   "10-05 Tom Shah @ Shop", "10-06 Tom Shah @ 1420 Johnson St"}));
}

// ---------------------------------------------------------------------------
// Shapes written around a grid.

// The week of the fixtures' grids, Mon 10/12 to Fri 10/16, read on a Saturday.
std::unique_ptr<Sheet> fixture_sheet(const Workbook& book, std::size_t index, bool transposed) {
  const Grid grid = build_grid(book.sheets[index], static_cast<std::uint16_t>(index));
  return std::make_unique<Sheet>(transposed ? transpose(grid) : grid, kSaturday, Answers{});
}

const Lines kFixtureWeek = {"10-12 Ann Lee @ Oak St",   "10-13 Ann Lee @ Oak St",
                            "10-14 Ann Lee @ Smith Rd", "10-15 Ann Lee @ Smith Rd",
                            "10-16 Ann Lee @ Oak St",   "10-12 Bo Diaz @ Elm Ave",
                            "10-13 Bo Diaz @ Elm Ave",  "10-14 Bo Diaz @ Elm Ave",
                            "10-15 Bo Diaz @ Shop",     "10-16 Bo Diaz @ Shop"};

// A table of hours under the grid: after a blank row its heading row ends the
// grid; right under it, its time and true/false cells are still no jobs.
TEST(GridShapes, TableUnderTheGridInAWorkbook) {
  for (const char* name : {"grid-shapes.gnumeric.xlsx", "grid-shapes.gnumeric.ods"}) {
    SCOPED_TRACE(name);
    const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    ASSERT_TRUE(book && book->sheets.size() == 4);
    for (const std::size_t index : {0u, 1u}) {
      const auto s = fixture_sheet(*book, index, false);
      const SheetReading r = first_reading(s->ctx);
      EXPECT_EQ(shown(r), kFixtureWeek) << book->sheets[index].name;
      EXPECT_EQ(r.layout, LayoutKind::PersonByDay) << book->sheets[index].name;
    }
  }
}

TEST(GridShapes, BodyEndsAtATableBelow) {
  struct Case {
    const char* what;
    Texts below;
    Lines assignments;
  };
  const Lines grid_only = {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave"};
  const std::vector<Case> cases = {
      {"headings after a blank row",
       {{}, {"Employee", "Job", "Hours"}, {"Ann Lee", "Elm St", "8"}},
       grid_only},
      {"headings with a word that is none",
       {{}, {"Employee", "Start", "End", "Approved"}, {"Ann Lee", "Elm St", "", "yes"}},
       grid_only},
      {"people after a blank row are still the grid's",
       {{}, {"Bo Park", "Elm St", "Elm St"}},
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-05 Bo Park @ Elm St",
        "10-06 Bo Park @ Elm St"}},
      {"the grid's own headings repeated after a blank row end nothing",
       {{}, {"Name", "Job", "Job"}, {"Bo Park", "Elm St", "Elm St"}},
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-05 Bo Park @ Elm St",
        "10-06 Bo Park @ Elm St"}},
      {"one heading word after a blank row ends nothing",
       {{}, {"Bo Park", "Job", "Elm St"}},
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-05 Bo Park @ Job",
        "10-06 Bo Park @ Elm St"}},
  };
  for (const Case& c : cases) {
    Texts rows = {{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Smith Rd", "Oak Ave"}};
    rows.insert(rows.end(), c.below.begin(), c.below.end());
    const auto s = sheet(rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A grid, an empty line, then a table of another kind: the empty line of a
// text ends the grid as a blank row of a workbook does, in a csv or tsv file
// and in a paste. A second week or more people after the empty line are still
// the grid's.
TEST(GridShapes, TableAfterAnEmptyLineOfText) {
  struct Case {
    const char* what;
    SourceInput source;
    Lines assignments;
  };
  const std::string grid = "Name,Mon 10/12,Tue 10/13\nAnn Lee,Oak St,Elm Ave\n";
  const std::string hours = "\nEmployee,Start,End,Hours\nAnn Lee,7:30,15:00,8\n";
  const auto tabs = [](std::string text) {
    std::replace(text.begin(), text.end(), ',', '\t');
    return text;
  };
  const auto file = [](const char* name, const std::string& text) {
    return SourceFile{name, Bytes(text.begin(), text.end())};
  };
  const Lines grid_only = {"10-12 Ann Lee @ Oak St", "10-13 Ann Lee @ Elm Ave"};
  const std::vector<Case> cases = {
      {"a csv file", file("week.csv", grid + hours), grid_only},
      {"a csv file with CR LF line ends",
       file("week.csv",
            "Name,Mon 10/12,Tue 10/13\r\nAnn Lee,Oak St,Elm Ave\r\n\r\n"
            "Employee,Start,End,Hours\r\nAnn Lee,7:30,15:00,8\r\n"),
       grid_only},
      {"a tsv file", file("week.tsv", tabs(grid + hours)), grid_only},
      {"a paste", SourceText{tabs(grid + hours)}, grid_only},
      {"a second week after the empty line",
       file("week.csv", grid + "\nName,Mon 10/19,Tue 10/20\nBo Diaz,Shop,Shop\n"),
       {"10-12 Ann Lee @ Oak St", "10-13 Ann Lee @ Elm Ave", "10-19 Bo Diaz @ Shop",
        "10-20 Bo Diaz @ Shop"}},
      {"more people after the empty line",
       file("week.csv", grid + "\nBo Diaz,Shop,Shop\n"),
       {"10-12 Ann Lee @ Oak St", "10-13 Ann Lee @ Elm Ave", "10-12 Bo Diaz @ Shop",
        "10-13 Bo Diaz @ Shop"}},
  };
  for (const Case& c : cases) {
    const auto book = read_source(c.source);
    ASSERT_TRUE(book) << c.what;
    const auto s = fixture_sheet(*book, 0, false);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// Under a grid, after a blank row, a row of headings whatever its words, of
// which one at least is no heading of the grid's own, begins a table of its
// own: phones, trucks, trades and rates, a job's super are no days. Without
// the blank row a clock time alone is still no job.
TEST(GridShapes, SecondTablesOfOtherKinds) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const Texts people = {{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Smith Rd", "Oak Ave"}};
  const Texts jobs = {{"Job", "Mon 10/5", "Tue 10/6"}, {"Oak Ave", "Ann Lee", "Bo Park"}};
  const auto with = [](Texts rows, const Texts& below) {
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
  };
  const Lines people_only = {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave"};
  const Lines jobs_only = {"10-05 Ann Lee @ Oak Ave", "10-06 Bo Park @ Oak Ave"};
  const std::vector<Case> cases = {
      {"phones", with(people, {{}, {"Employee", "Phone"}, {"Ann Lee", "555-201-0101"}}),
       people_only},
      {"trucks", with(people, {{}, {"Employee", "Truck"}, {"Ann Lee", "T-3"}}), people_only},
      {"trades and rates",
       with(people, {{}, {"Employee", "Trade", "Rate"}, {"Ann Lee", "Carpenter", "32"}}),
       people_only},
      {"machines and their operators, a trade that reads like a name",
       with(people,
            {{}, {"Equipment", "Operator"}, {"CAT 320", "Ann Lee"}, {"Skid Steer", "Bo Park"}}),
       people_only},
      {"a phone list under its title",
       with(people, {{}, {"Phone List"}, {"Ann Lee", "555-201-0101"}}), people_only},
      {"emergency contacts under their title",
       with(people, {{}, {"Emergency Contacts:"}, {"Mary Lee", "(555) 201-0199"}}), people_only},
      {"the supers of the jobs", with(jobs, {{}, {"Job", "Super"}, {"Oak Ave", "Mike Hale"}}),
       jobs_only},
      {"hours right under the grid: clock times are no jobs",
       with(people, {{"Employee", "Start", "End"}, {"Ann Lee", "07:00", "3:30 PM"}}), people_only},
      // Guards: the grid goes on.
      {"a job with a time in it is a job",
       with(people, {{"Bo Park", "Elm St 7:00", ""}}),
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-05 Bo Park @ Elm St 7:00"}},
      {"a heading row over the grid's next week",
       with(people,
            {{}, {"Crew", "Super"}, {"Name", "Mon 10/12", "Tue 10/13"}, {"Bo Park", "Elm St", ""}}),
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-12 Bo Park @ Elm St"}},
      {"a job banner after a blank row over its crew",
       with(people, {{}, {"Elm St Garage"}, {"Bo Park", "X", ""}}),
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-05 Bo Park @ Elm St Garage"}},
      {"a trade as the label of a row of jobs after a blank row",
       with(people, {{}, {"Operator", "Elm St", "Operator"}}),
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Oak Ave", "10-05 Operator @ Elm St",
        "10-06 Operator @ Operator"}},
      {"a person called like a heading and a job after a blank row",
       with(jobs, {{}, {"Elm St", "Guy", "Cy Ortiz"}}),
       {"10-05 Ann Lee @ Oak Ave", "10-06 Bo Park @ Oak Ave", "10-05 Guy @ Elm St",
        "10-06 Cy Ortiz @ Elm St"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A key written on one line ("Key: X working, S sick") says what the marks
// mean as a box of one mark a line does, under the grid, over it or beside
// it; a line that only opens with "Key:" and gives no mark is no key. A key
// that leaves out the mark filling the grid leaves it work.
TEST(GridShapes, KeyOnOneLine) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const Texts::value_type header = {"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7"};
  const Texts marks = {{"Ann Lee", "X", "S", "X"}, {"Bo Park", "X", "H", "X"}};
  const auto grid = [&](const Texts& above, const Texts& below) {
    Texts rows = above;
    rows.push_back(header);
    rows.insert(rows.end(), marks.begin(), marks.end());
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
  };
  const Lines keyed = {"10-05 Ann Lee", "10-06 Ann Lee off=Sick",    "10-07 Ann Lee",
                       "10-05 Bo Park", "10-06 Bo Park off=Holiday", "10-07 Bo Park"};
  const std::vector<Case> cases = {
      {"under the grid, each mark and its meaning a space apart",
       grid({}, {{}, {"Key: X working, S sick, H holiday"}}), keyed},
      {"under the grid, apart by wide gaps", grid({}, {{}, {"KEY: X=Work  S=Sick  H=Holiday"}}),
       keyed},
      {"naming only the marks of days off: the mark that fills the grid is work",
       grid({}, {{}, {"Key: S sick, H holiday"}}), keyed},
      {"over the grid", grid({{"Legend: X = working; S = sick; H = holiday"}}, {}), keyed},
      {"beside the grid's header",
       {{"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7", "", "Legend: X=Work; S=Sick; H=Holiday"},
        marks[0],
        marks[1]},
       keyed},
      // Guards: a box of one mark a line, and a remark that opens like a key.
      {"a box one mark a line", grid({}, {{}, {"Key"}, {"S = sick"}, {"H = holiday"}}), keyed},
      {"a remark opening with Key: over a grid of jobs",
       {header, {"Ann Lee", "Oak St", "Elm St", "Elm St"}, {}, {"Key: Oak St is the new job"}},
       {"10-05 Ann Lee @ Oak St", "10-06 Ann Lee @ Elm St", "10-07 Ann Lee @ Elm St"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A banner that says it names a job ("Job: Riverbend", "SITE - Elm St")
// books the rows under it on the job it names after its label, even where
// that name alone reads like a person's; a banner without such a label is
// read whole.
TEST(GridShapes, JobBannerLabels) {
  struct Case {
    const char* what;
    const char* banner;
    Lines assignments;
  };
  const auto on = [](const std::string& job) {
    return Lines{"10-05 Ann Lee @ " + job, "10-06 Ann Lee @ " + job};
  };
  const std::vector<Case> cases = {
      {"a job label and a colon", "Job: Riverbend", on("Riverbend")},
      {"a site label in capitals and a dash", "SITE - Elm St Garage", on("Elm St Garage")},
      {"a project label", "Project: Lot 14 Oakwood", on("Lot 14 Oakwood")},
      // Guards.
      {"a job number after the word, no label", "Job 2231 Riverbend", on("Job 2231 Riverbend")},
      {"a dash inside the job's own name", "Riverbend Plaza - 200 Canal St",
       on("Riverbend Plaza - 200 Canal St")},
      {"a word that only opens like a label", "Sitework - Phase 2", on("Sitework - Phase 2")},
  };
  for (const Case& c : cases) {
    const auto s = sheet({{"Name", "Mon 10/5", "Tue 10/6"}, {c.banner}, {"Ann Lee", "X", "X"}});
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A column of time spans beside the names, headed as hours ("Shift",
// "Hours"), gives the hours of each row's days that write none of their own:
// a night shift's row and a day shift's row of one person are told apart. A
// column of week totals gives none.
TEST(GridShapes, RowHoursColumn) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const std::vector<Case> cases = {
      {"a shift column, a night row and a day row",
       {{"Name", "Shift", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "7p-7a", "Mercy", ""},
        {"Ann Lee", "6a-2p", "", "Oak St"}},
       {"10-05 Ann Lee @ Mercy 19:00-07:00", "10-06 Ann Lee @ Oak St 06:00-14:00"}},
      {"an hours column over marks",
       {{"Name", "Hours", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "7a-3p", "X", "X"},
        {"Bo Park", "11p-7a", "X", ""}},
       {"10-05 Ann Lee 07:00-15:00", "10-06 Ann Lee 07:00-15:00", "10-05 Bo Park 23:00-07:00"}},
      {"a cell's own hours win",
       {{"Name", "Shift", "Mon 10/5", "Tue 10/6"}, {"Bo Park", "7a-3p", "Oak St", "Elm St 9a-1p"}},
       {"10-05 Bo Park @ Oak St 07:00-15:00", "10-06 Bo Park @ Elm St 09:00-13:00"}},
      // Guard: the week's total hours.
      {"a column of week totals",
       {{"Name", "Hours", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "40", "Oak St", "Oak St"},
        {"Bo Park", "32", "Elm St", ""}},
       {"10-05 Ann Lee @ Oak St", "10-06 Ann Lee @ Oak St", "10-05 Bo Park @ Elm St"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// The same in a workbook, where the blank row is the sheet's own.
TEST(GridShapes, SecondTableInAWorkbook) {
  const Texts rows = {{"Name", "Mon 10/12", "Tue 10/13"},
                      {"Ann Lee", "Oak St", "Elm Ave"},
                      {},
                      {"Employee", "Phone", "Truck"},
                      {"Ann Lee", "555-201-0101", "T-3"}};
  const Bytes bytes =
      testing::make_xlsx({{"Week", "", testing::sheet_xml(testing::text_rows_xml(rows))}});
  const auto book = read_source(SourceFile{"week.xlsx", bytes});
  ASSERT_TRUE(book);
  const auto s = fixture_sheet(*book, 0, false);
  EXPECT_EQ(shown(first_reading(s->ctx)),
            (Lines{"10-12 Ann Lee @ Oak St", "10-13 Ann Lee @ Elm Ave"}));
}

// "Oak St" merged over Mon to Wed is Oak St on all three days, with days
// across the top (a merge along the row) or down the side (down the column).
TEST(GridShapes, MergedDaysInAWorkbook) {
  const Lines ann = {"10-12 Ann Lee @ Oak St", "10-13 Ann Lee @ Oak St", "10-14 Ann Lee @ Oak St",
                     "10-15 Ann Lee @ Smith Rd", "10-16 Ann Lee @ Smith Rd"};
  for (const char* name : {"grid-shapes.gnumeric.xlsx", "grid-shapes.gnumeric.ods"}) {
    SCOPED_TRACE(name);
    const auto book = read_source(SourceFile{name, testing::fixture_bytes(name)});
    ASSERT_TRUE(book && book->sheets.size() == 4);
    const auto across = fixture_sheet(*book, 2, false);
    const SheetReading r = first_reading(across->ctx);
    EXPECT_EQ(r.layout, LayoutKind::PersonByDay);
    Lines got;
    for (const Assignment& a : r.assignments) {
      if (a.person == "Ann Lee") got.push_back(show(a));
    }
    EXPECT_EQ(got, ann);
    // A covered day points at its own cell of the merged area.
    EXPECT_EQ(r.assignments[1].cell, (CellRef{2, 2, 2}));
    EXPECT_EQ(r.dates.size(), 5u);

    const auto down = fixture_sheet(*book, 3, true);
    const SheetReading t = first_reading(down->ctx, Orientation::Transposed);
    EXPECT_EQ(t.layout, LayoutKind::DayByPerson);
    got.clear();
    for (const Assignment& a : t.assignments) {
      if (a.person == "Ann Lee") got.push_back(show(a));
    }
    EXPECT_EQ(got, ann);
  }
}

TEST(GridShapes, MergeAcrossDaysInMemory) {
  struct Case {
    const char* what;
    Texts rows;
    std::vector<MergedRange> merged;
    Lines assignments;
  };
  const std::vector<Case> cases = {
      {"a job grid: a person merged over two days",
       {{"Job", "Mon 10/5", "Tue 10/6", "Wed 10/7"}, {"Smith Rd", "Ann Lee", "", "Bo Park"}},
       {{1, 1, 1, 2}},
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Smith Rd", "10-07 Bo Park @ Smith Rd"}},
      {"within one day's columns the merge is that day's only",
       {{"Name", "Mon 10/5", "", "Tue 10/6", ""},
        {"", "AM", "PM", "AM", "PM"},
        {"Ann Lee", "Oak Ave", "", "Elm St", "Smith Rd"}},
       {{2, 1, 2, 2}},
       {"10-05 Ann Lee @ Oak Ave part=Morning", "10-06 Ann Lee @ Elm St part=Morning",
        "10-06 Ann Lee @ Smith Rd part=Afternoon"}},
      {"a title merged over the header is no entry",
       {{"Crew plan", "", ""}, {"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Oak Ave", ""}},
       {{0, 0, 0, 2}},
       {"10-05 Ann Lee @ Oak Ave"}},
      {"a banner merged across a row with no label is not repeated on every day",
       {{"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7"},
        {"Ann Lee", "Oak Ave", "Oak Ave", "Oak Ave"},
        {"", "CREW B", "", ""},
        {"Bo Park", "Elm St", "Elm St", "Elm St"}},
       {{2, 1, 2, 3}},
       {"10-05 Ann Lee @ Oak Ave", "10-06 Ann Lee @ Oak Ave", "10-07 Ann Lee @ Oak Ave",
        "10-05 Ann Lee @ CREW B", "10-05 Bo Park @ Elm St", "10-06 Bo Park @ Elm St",
        "10-07 Bo Park @ Elm St"}},
      {"a merge across a labelled row books every day it covers",
       {{"Name", "Mon 10/5", "Tue 10/6", "Wed 10/7"},
        {"Ann Lee", "Vacation", "", ""},
        {"Bo Park", "Elm St", "Elm St", "Elm St"}},
       {{1, 1, 1, 3}},
       {"10-05 Ann Lee off=Vacation", "10-06 Ann Lee off=Vacation", "10-07 Ann Lee off=Vacation",
        "10-05 Bo Park @ Elm St", "10-06 Bo Park @ Elm St", "10-07 Bo Park @ Elm St"}},
  };
  for (const Case& c : cases) {
    const auto s = std::make_unique<Sheet>(build_grid(testing::sheet_of(c.rows, c.merged), 0),
                                           kWednesday, Answers{});
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A name in two columns is one name: in a grid only the first-name column
// would win the name column, and Ann Lee and Ann Smith would both be Ann.
TEST(GridShapes, FirstAndLastNameColumns) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const std::vector<Case> cases = {
      {"first, then last",
       {{"First", "Last", "Mon 10/5", "Tue 10/6"},
        {"Ann", "Lee", "Oak Ave", ""},
        {"Ann", "Smith", "Elm St", ""}},
       {"10-05 Ann Lee @ Oak Ave", "10-05 Ann Smith @ Elm St"}},
      {"last name first",
       {{"Last Name", "First Name", "Mon 10/5", "Tue 10/6"},
        {"Lee", "Ann", "Oak Ave", ""},
        {"Smith", "Ann", "", "Elm St"}},
       {"10-05 Ann Lee @ Oak Ave", "10-06 Ann Smith @ Elm St"}},
      {"a column beside the names with another header",
       {{"Name", "Trade", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Carpenter", "Oak Ave", ""}},
       {"10-05 Ann Lee @ Oak Ave"}},
      {"whose names, shortened",
       {{"Emp First", "Emp Last", "Mon 10/5", "Tue 10/6"},
        {"Ann", "Lee", "Oak Ave", ""},
        {"Tom", "Lee", "Elm St", ""}},
       {"10-05 Ann Lee @ Oak Ave", "10-05 Tom Lee @ Elm St"}},
      {"whose names, in full",
       {{"Employee Last Name", "Employee First Name", "Mon 10/5", "Tue 10/6"},
        {"Lee", "Ann", "Oak Ave", ""},
        {"Lee", "Tom", "", "Elm St"}},
       {"10-05 Ann Lee @ Oak Ave", "10-06 Tom Lee @ Elm St"}},
      {"phones beside the names are no jobs",
       {{"First Name", "Last Name", "Phone", "Mon 10/5", "Tue 10/6"},
        {"Ann", "Lee", "555-0101", "Oak Ave", ""},
        {"Tom", "Lee", "555-0102", "", "Elm St"},
        {"Bo", "Park", "555-0103", "Elm St", "Oak Ave"}},
       {"10-05 Ann Lee @ Oak Ave", "10-06 Tom Lee @ Elm St", "10-05 Bo Park @ Elm St",
        "10-06 Bo Park @ Oak Ave"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
}

// A column beside the row labels naming who the row is under (a foreman, a
// super, a lead, a PM) is not the label: a job grid with its foremen books
// the crew at the job. Where no heading names the labels, such a column is
// the label: a people grid headed "Foreman" lists the foremen themselves.
TEST(GridShapes, LeadColumnsBesideTheLabels) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const auto job_grid = [](const char* lead) {
    return Texts{{"Job", lead, "Mon 10/5", "Tue 10/6"},
                 {"Oak Ave", "Mike Hale", "Ann Lee", "Ann Lee"},
                 {"Elm St", "Joe Park", "Bo Park", "Ann Lee"},
                 {"Pine Rd", "Mike Hale", "Ann Lee", "Cy Ortiz"}};
  };
  const Lines jobs = {"10-05 Ann Lee @ Oak Ave", "10-06 Ann Lee @ Oak Ave",
                      "10-05 Bo Park @ Elm St",  "10-06 Ann Lee @ Elm St",
                      "10-05 Ann Lee @ Pine Rd", "10-06 Cy Ortiz @ Pine Rd"};
  const std::vector<Case> cases = {
      {"a foreman", job_grid("Foreman"), jobs},
      {"a super", job_grid("Super"), jobs},
      {"a supervisor", job_grid("Supervisor:"), jobs},
      {"a lead", job_grid("Lead"), jobs},
      {"a PM", job_grid("PM"), jobs},
      {"a foreman beside the people's names",
       {{"Foreman", "Name", "Mon 10/5", "Tue 10/6"},
        {"Mike Hale", "Ann Lee", "Oak Ave", ""},
        {"Mike Hale", "Bo Park", "", "Elm St"}},
       {"10-05 Ann Lee @ Oak Ave", "10-06 Bo Park @ Elm St"}},
      {"the foremen themselves",
       {{"Foreman", "Mon 10/5", "Tue 10/6"},
        {"Mike Hale", "Oak Ave", "Elm St"},
        {"Joe Park", "Elm St", ""}},
       {"10-05 Mike Hale @ Oak Ave", "10-06 Mike Hale @ Elm St", "10-05 Joe Park @ Elm St"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
  // Days down the side, the jobs and their foremen across the top.
  const auto across = turned({{"Job", "Oak Ave", "Elm St", "Pine Rd"},
                              {"Foreman", "Mike Hale", "Joe Park", "Mike Hale"},
                              {"Mon 10/5", "Ann Lee", "Bo Park", "Ann Lee"},
                              {"Tue 10/6", "Ann Lee", "Ann Lee", "Cy Ortiz"}});
  const SheetReading r = first_reading(across->ctx, Orientation::Transposed);
  EXPECT_EQ(r.layout, LayoutKind::DayByJob);
  EXPECT_EQ(shown(r), jobs);
}

// Each day's own narrow column of hours after it, headed on the row of the
// days, belongs to that day and is not read; a Time column gives the day's
// times. A word of another kind between the days still parts them.
TEST(GridShapes, HoursColumnAfterEachDay) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const auto grid = [](const char* word, const char* mon, const char* tue) {
    return Texts{{"Name", "Mon 10/5", word, "Tue 10/6", word},
                 {"Ann Lee", "Oak Ave", mon, "Elm St", tue},
                 {"Bo Park", "Elm St", mon, "", ""}};
  };
  const Lines plain = {"10-05 Ann Lee @ Oak Ave", "10-06 Ann Lee @ Elm St",
                       "10-05 Bo Park @ Elm St"};
  const std::vector<Case> cases = {
      {"Hrs", grid("Hrs", "8", "10"), plain},
      {"Hours", grid("Hours", "8", "10"), plain},
      {"OT", grid("OT", "1", "2"), plain},
      {"Time, read as the day's times",
       grid("Time", "7-3", "6-2:30"),
       {"10-05 Ann Lee @ Oak Ave 07:00-15:00", "10-06 Ann Lee @ Elm St 06:00-14:30",
        "10-05 Bo Park @ Elm St 07:00-15:00"}},
      {"the hours under a second header row, as before",
       {{"Name", "Mon 10/5", "", "Tue 10/6", ""},
        {"", "Job", "Hrs", "Job", "Hrs"},
        {"Ann Lee", "Oak Ave", "8", "Elm St", "10"},
        {"Bo Park", "Elm St", "8", "", ""}},
       plain},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    EXPECT_EQ(shown(first_reading(s->ctx)), c.assignments) << c.what;
  }
  // "Total" between two days is no column of the day: two runs of one date
  // each, and no header.
  const auto total = sheet(grid("Total", "8", "10"));
  EXPECT_TRUE(find_header_blocks(total->ctx).empty());
}

// A month name in an address is no title when its row holds data; a month
// title alone on its row still is one.
TEST(GridShapes, MonthNamesInAddresses) {
  const auto s = sheet({{"Job", "Mon 10/5", "Tue 10/6"},
                        {"12 March St", "Ann Lee", "Ann Lee"},
                        {"5 May Ave", "Bo Park", ""},
                        {"June 2026", "", ""},
                        {"", "Cy Ortiz", ""}});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(r.layout, LayoutKind::JobByDay);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ 12 March St", "10-06 Ann Lee @ 12 March St",
                             "10-05 Bo Park @ 5 May Ave", "10-05 Cy Ortiz @ 5 May Ave"}));
  EXPECT_EQ(r.jobs, (std::vector<std::string>{"12 March St", "5 May Ave"}));
}

// A Notes row gives each day's note to that day's entries; an Hours or Total
// row is read as nothing. Neither is a person, and neither counts as a column
// heading among the labels.
TEST(GridShapes, NotesAndHoursRows) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
  };
  const std::vector<Case> cases = {
      {"two people, notes and hours",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "Smith Rd", "Elm St"},
        {"Bo Park", "Elm St", "Elm St"},
        {"Notes", "Inspection 9am", ""},
        {"Hours", "8", "8"}},
       {"10-05 Ann Lee @ Smith Rd note=Inspection 9am", "10-06 Ann Lee @ Elm St",
        "10-05 Bo Park @ Elm St note=Inspection 9am", "10-06 Bo Park @ Elm St"}},
      {"one person and total hours",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "Smith Rd", "Elm St"},
        {"Total Hours", "8", "8"}},
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Elm St"}},
      {"a person called Reg is no hours row",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Reg", "Smith Rd", ""},
        {"Ann Lee", "", "Elm St"},
        {"Bo Park", "Elm St", ""}},
       {"10-05 Reg @ Smith Rd", "10-06 Ann Lee @ Elm St", "10-05 Bo Park @ Elm St"}},
      {"a notes row above the people, with a colon",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Notes:", "", "bring ladder"},
        {"Ann Lee", "Smith Rd", "Elm St"},
        {"Bo Park", "Elm St", "Off"}},
       {"10-05 Ann Lee @ Smith Rd", "10-06 Ann Lee @ Elm St note=bring ladder",
        "10-05 Bo Park @ Elm St", "10-06 Bo Park note=bring ladder off=Off"}},
      {"notes after a blank row",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Ann Lee", "Smith Rd", "Elm St"},
        {},
        {"Notes:", "bring ladder", ""}},
       {"10-05 Ann Lee @ Smith Rd note=bring ladder", "10-06 Ann Lee @ Elm St"}},
      {"a job grid with comments",
       {{"Job", "Mon 10/5", "Tue 10/6"},
        {"Smith Rd", "Ann Lee", "Bo Park"},
        {"Elm St", "Bo Park", "Ann Lee"},
        {"Comments", "bring ladder", ""}},
       {"10-05 Ann Lee @ Smith Rd note=bring ladder", "10-06 Bo Park @ Smith Rd",
        "10-05 Bo Park @ Elm St note=bring ladder", "10-06 Ann Lee @ Elm St"}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    const SheetReading r = first_reading(s->ctx);
    EXPECT_EQ(shown(r), c.assignments) << c.what;
    EXPECT_EQ(r.notes, std::vector<std::string>{}) << c.what;
  }
}

// Crew labels written with a colon register their crews, so a grid that books
// the crew books its members.
TEST(GridShapes, CrewLabelsWithAColon) {
  const auto s = sheet({{"Crew A:", "Ann Lee", "Bo Park"},
                        {},
                        {"Job", "Mon 10/5", "Tue 10/6"},
                        {"Smith Rd", "Crew A", ""},
                        {"Elm St", "", "Crew A"}});
  const SheetReading r = first_reading(s->ctx);
  EXPECT_EQ(shown(r), (Lines{"10-05 Ann Lee @ Smith Rd", "10-05 Bo Park @ Smith Rd",
                             "10-06 Ann Lee @ Elm St", "10-06 Bo Park @ Elm St"}));
  EXPECT_TRUE(r.crew_used);
}

// A two-person grid whose one person is "Reg" or "OT" is a grid, while a row of
// hours headings under a grid is still a row of headings.
TEST(GridShapes, ShortNamesThatAreHeadingWords) {
  struct Case {
    const char* what;
    Texts rows;
    bool headings;
  };
  const std::vector<Case> cases = {
      {"Reg and one other person",
       {{"Name", "Mon 10/5", "Tue 10/6"}, {"Reg", "Smith Rd", ""}, {"Ann Lee", "", "Elm St"}},
       false},
      {"initials and one other person",
       {{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Smith Rd", ""}, {"OT", "Elm St", ""}},
       false},
      {"a row of hours headings",
       {{"Name", "Mon 10/5", "Tue 10/6"}, {"Ann Lee", "Smith Rd", ""}, {"Reg", "OT", "Total"}},
       true},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    const std::vector<GridBlock> grids = build_grids(s->ctx, placed_blocks(s->ctx));
    EXPECT_EQ(names_look_like_headers(s->ctx, grids), c.headings) << c.what;
  }
  const auto reg = sheet(cases[0].rows);
  EXPECT_EQ(shown(first_reading(reg->ctx)),
            (Lines{"10-05 Reg @ Smith Rd", "10-06 Ann Lee @ Elm St"}));
  const auto initials = sheet(cases[1].rows);
  EXPECT_EQ(shown(first_reading(initials->ctx)),
            (Lines{"10-05 Ann Lee @ Smith Rd", "10-05 OT @ Elm St"}));
}

// A crew booked under its label as written over its members, colon or dash
// and all, is still that crew.
TEST(GridShapes, CrewBookedWithAColon) {
  struct Case {
    const char* what;
    Texts rows;
    Lines assignments;
    Lines notes;
  };
  const std::vector<Case> cases = {
      {"row labels with a colon, a dash and an en dash",
       {{"Crew A", "Ann Lee", "Bo Park"},
        {"Team 2", "Cy Ortiz", "Di Fox"},
        {"Crew B", "Ed Cho", "Flo Reyes"},
        {},
        {"Name", "Mon 10/5", "Tue 10/6"},
        {"Crew A:", "Smith Rd", ""},
        {"Team 2 -", "", "Elm St"},
        {"Crew B \u2013", "Oak Ave", ""},
        {"Gus Hale", "Oak Ave", "Oak Ave"}},
       {"10-05 Ann Lee @ Smith Rd", "10-05 Bo Park @ Smith Rd", "10-06 Cy Ortiz @ Elm St",
        "10-06 Di Fox @ Elm St", "10-05 Ed Cho @ Oak Ave", "10-05 Flo Reyes @ Oak Ave",
        "10-05 Gus Hale @ Oak Ave", "10-06 Gus Hale @ Oak Ave"},
       {}},
      {"crews listed under their labels, booked with a colon",
       {{"Crew 1:", "Crew 2:"},
        {"Ann Lee", "Cy Ortiz"},
        {"Bo Park", "Di Fox"},
        {},
        {"Name", "Mon 10/5", "Tue 10/6"},
        {"Crew 1:", "Smith Rd", "Smith Rd"},
        {"Crew 2:", "", "Elm St"}},
       {"10-05 Ann Lee @ Smith Rd", "10-05 Bo Park @ Smith Rd", "10-06 Ann Lee @ Smith Rd",
        "10-06 Bo Park @ Smith Rd", "10-06 Cy Ortiz @ Elm St", "10-06 Di Fox @ Elm St"},
       {}},
      {"a crew with a colon and no crew list is one name, and says so",
       {{"Name", "Mon 10/5", "Tue 10/6"},
        {"Crew A:", "Smith Rd", ""},
        {"Gus Hale", "Oak Ave", "Oak Ave"}},
       {"10-05 Crew A: @ Smith Rd", "10-05 Gus Hale @ Oak Ave", "10-06 Gus Hale @ Oak Ave"},
       {"No crew list found for \u201cCrew A:\u201d; read it as one name."}},
      {"a colon on another label is no crew",
       {{"Crew A", "Ann Lee", "Bo Park"},
        {},
        {"Name", "Mon 10/5", "Tue 10/6"},
        {"Gus Hale:", "Smith Rd", ""},
        {"Crew A", "Oak Ave", ""}},
       {"10-05 Gus Hale: @ Smith Rd", "10-05 Ann Lee @ Oak Ave", "10-05 Bo Park @ Oak Ave"},
       {}},
  };
  for (const Case& c : cases) {
    const auto s = sheet(c.rows);
    const SheetReading r = first_reading(s->ctx);
    EXPECT_EQ(shown(r), c.assignments) << c.what;
    EXPECT_EQ(r.notes, c.notes) << c.what;
  }
}

}  // namespace
}  // namespace kestrova
