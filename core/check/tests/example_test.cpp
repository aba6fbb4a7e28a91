/*
 * Tests how example_schedule_text and example_session build the built-in example week. The
 * header's working week is checked across weekends, year ends, leap days and both ends of the
 * calendar. The text is checked against a CSV copy of the week saved by a spreadsheet program.
 */
#include "core/check/example.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::ymd;

// Takes the text up to the first newline, or the whole text when there is none.
std::string header_of(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

TEST(ExampleWeek, HeaderNamesMondayToFridayOfTheWorkingWeek) {
  // A Saturday or Sunday maps to the following Monday's week, and a weekday maps to its own week.
  const std::string oct12 = "Crew\tMon 10/12\tTue 10/13\tWed 10/14\tThu 10/15\tFri 10/16";
  const std::string oct19 = "Crew\tMon 10/19\tTue 10/20\tWed 10/21\tThu 10/22\tFri 10/23";
  const struct {
    Date date;
    std::string header;
  } cases[] = {
      {ymd(2026, 10, 10), oct12},  // Saturday: the week ahead
      {ymd(2026, 10, 11), oct12},  // Sunday: the week ahead
      {ymd(2026, 10, 12), oct12},
      {ymd(2026, 10, 14), oct12},
      {ymd(2026, 10, 16), oct12},
      {ymd(2026, 10, 17), oct19},
      {ymd(2026, 10, 18), oct19},
      {ymd(2026, 12, 30), "Crew\tMon 12/28\tTue 12/29\tWed 12/30\tThu 12/31\tFri 1/1"},
      {ymd(2022, 12, 31), "Crew\tMon 1/2\tTue 1/3\tWed 1/4\tThu 1/5\tFri 1/6"},
      {ymd(2026, 3, 1), "Crew\tMon 3/2\tTue 3/3\tWed 3/4\tThu 3/5\tFri 3/6"},
      {ymd(2024, 2, 28), "Crew\tMon 2/26\tTue 2/27\tWed 2/28\tThu 2/29\tFri 3/1"},
  };
  // Later cases cross a year end, a month start and a leap day, where the week spans 2/29 into
  // March.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.format("%Y-%m-%d"));
    EXPECT_EQ(header_of(example_schedule_text(c.date)), c.header);
  }
}

TEST(ExampleWeek, RowsMatchTheExampleWorkbook) {
  // The fixture is the same week saved as CSV by a spreadsheet program.
  std::ifstream in(testing::fixture_path("example-week.utf8.csv"), std::ios::binary);
  ASSERT_TRUE(in);
  std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removing carriage returns lets CRLF line ends in the fixture match the generated text.
  csv.erase(std::remove(csv.begin(), csv.end(), '\r'), csv.end());
  // Swapping commas for tabs works only while no cell holds a comma or a quote, which the quote
  // check below guards.
  std::replace(csv.begin(), csv.end(), ',', '\t');
  // The saved file may lack a final newline, but the generated text always ends with one.
  if (!csv.empty() && csv.back() != '\n') csv += '\n';

  const std::string text = example_schedule_text(ymd(2026, 10, 10));
  EXPECT_EQ(text, csv);
  // Nine newlines means a header and eight rows, each line ending in one.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('"'), std::string::npos);
  // Every line has six cells.
  std::size_t start = 0;
  // Every line ends in a newline, so splitting on it leaves no remainder to check.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line(text.data() + start, end - start);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5) << line;
  }
}

TEST(ExampleWeek, EndsOfTheCalendarStillGiveAWorkingWeek) {
  // At the calendar's ends, the week may run past the last or first date, so only the day-name
  // prefixes are checked.
  for (const Date date :
       {*Date::from_ymd(Date::kMaxYear, 12, 31), *Date::from_ymd(Date::kMinYear, 1, 1)}) {
    const std::string header = header_of(example_schedule_text(date));
    SCOPED_TRACE(header);
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t end; (end = header.find('\t', start)) != std::string::npos; start = end + 1) {
      cells.push_back(header.substr(start, end - start));
    }
    // The cell after the last tab has no tab of its own to close it.
    cells.push_back(header.substr(start));
    ASSERT_EQ(cells.size(), 6u);
    const char* names[] = {"Mon ", "Tue ", "Wed ", "Thu ", "Fri "};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cells[i + 1].substr(0, 4), names[i]);
  }
}

TEST(ExampleWeek, SessionKeepsTheCallersSettings) {
  Settings settings;
  settings.workdays = {false, true, true, false, true, true, false};
  settings.days_off = {ymd(2026, 10, 13), ymd(2026, 12, 25)};
  settings.today = ymd(2026, 12, 30);
  // The session copies the caller's settings unchanged and builds its table from settings.today.
  const Session session = example_session(settings);
  EXPECT_EQ(session.version, 1u);
  EXPECT_EQ(session.settings, settings);
  EXPECT_TRUE(session.answers.items.empty());
  EXPECT_EQ(session.source,
            Source(TableSource{"Example week", example_schedule_text(settings.today)}));
}

}  // namespace
}  // namespace kestrova
