// read_schedule end to end: real files from real programs read as the
// schedules they are, damaged ones give their read errors, and the sheet and
// layout choices hold over whole workbooks.
#include "core/layout/read_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/check/example.h"
#include "core/layout/layout_choice.h"
#include "core/layout/layout_grid.h"
#include "core/model/reading.h"
#include "failure_of.h"
#include "fixture_cases.h"
#include "layout_values.h"
#include "test_files.h"
#include "test_values.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

using Texts = std::vector<std::string>;
using testing::ymd;

const Date kToday = ymd(2026, 10, 10);  // a Saturday: bare weekdays go to 10/12-10/16

std::expected<Reading, ReadFailure> read_text(const std::string& text, const Answers& answers = {},
                                              const SmartMatcher& matcher = NoModel{}) {
  Settings settings;
  settings.today = kToday;
  return read_schedule(SourceText{text}, settings, answers, matcher);
}

std::expected<Reading, ReadFailure> read_file(const std::string& name, const Bytes& bytes,
                                              const Answers& answers = {}) {
  Settings settings;
  settings.today = kToday;
  return read_schedule(SourceFile{name, bytes}, settings, answers, NoModel{});
}

std::expected<Reading, ReadFailure> read_fixture(const std::string& name) {
  return read_file(name, testing::fixture_bytes(name));
}

// One assignment in a line with its date, without the cell it came from.
std::string show(const Assignment& a) {
  return testing::show_assignment(a) + " " + a.date.format("%a %-m/%-d");
}

Texts shown(const Reading& r) {
  Texts out;
  for (const Assignment& a : r.assignments) out.push_back(show(a));
  return out;
}

std::vector<Date> week_dates() {
  std::vector<Date> dates;
  for (int d = 12; d <= 16; ++d) dates.push_back(ymd(2026, 10, d));
  return dates;
}

template <typename T>
bool asks(const Reading& r) {
  return std::any_of(r.questions.begin(), r.questions.end(),
                     [](const Question& q) { return std::holds_alternative<T>(q); });
}

Bytes workbook(const std::vector<std::pair<std::string, std::vector<Texts>>>& sheets) {
  std::vector<testing::XlsxSheet> parts;
  for (const auto& [name, rows] : sheets) {
    parts.push_back({name, "", testing::sheet_xml(testing::text_rows_xml(rows))});
  }
  return testing::make_xlsx(parts);
}

TEST(ReadSchedule, DamagedFilesGiveTheirReadErrors) {
  for (const auto& c : testing::kDamagedFixtures) {
    SCOPED_TRACE(c.name);
    const auto read = read_fixture(c.name);
    ASSERT_FALSE(read);
    EXPECT_EQ(read_error_name(read.error().error), read_error_name(c.error));
  }
  EXPECT_EQ(testing::failure_of(read_text(" \r\n\t")),
            ReadFailure(ReadError::EmptyFile, "blank text"));
}

// Workbooks of library test data hold numbers, dates and labels, no crew
// schedule: no sheet gives a reading, and the detail says what the sheets
// lacked.
TEST(ReadSchedule, WorkbooksWithoutASchedule) {
  const std::string no_dates(kNoScheduleDates);
  const std::string no_names(kNoScheduleNames);
  const struct {
    const char* name;
    std::string detail;
  } cases[] = {
      {"third-party/pyxlsb-dates.xlsb", no_names},
      {"third-party/pyxlsb-test.xlsb", no_names},
      {"third-party/pyxlsb-test_1904.xlsb", no_names},
      {"third-party/pyxlsb-test_chart_sheet.xlsb", no_dates},
      {"third-party/numbers-parser-number-cells.numbers", no_dates},
      {"third-party/numbers-parser-typed-cells.numbers", no_names},
      {"third-party/numbers-parser-test-1.numbers", no_dates},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::failure_of(read_fixture(c.name)),
              ReadFailure(ReadError::NotASchedule, c.detail))
        << c.name;
  }
}

// Every copy of the example week, whatever program wrote it, reads as the
// built-in week does: people down the side, Monday to Friday across the top.
TEST(ReadSchedule, ExampleWeekInEveryFormat) {
  const auto builtin = read_text(example_schedule_text(kToday));
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->sheet, kPastedSheetName);
  EXPECT_EQ(builtin->layout, LayoutKind::PersonByDay);
  EXPECT_EQ(builtin->arrangement, BlockArrangement::Single);
  EXPECT_EQ(builtin->dates, week_dates());
  EXPECT_GE(builtin->assignments.size(), 20u);

  for (const char* name : testing::kExampleWeekFixtures) {
    SCOPED_TRACE(name);
    const auto r = read_fixture(name);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->layout, LayoutKind::PersonByDay);
    EXPECT_EQ(r->arrangement, BlockArrangement::Single);
    EXPECT_EQ(r->dates, week_dates());
    EXPECT_EQ(shown(*r), shown(*builtin));
    EXPECT_EQ(r->questions, builtin->questions);
    EXPECT_FALSE(asks<PickSheet>(*r));
  }
}

// Four sheets: notes, the week (a merged title and a merged name over two
// rows), a blank sheet and an older week. The sheet named for a week is read
// without a question; the merged name is Richard Keller's on both rows.
TEST(ReadSchedule, MergedAndSheetsReadsTheWeekSheet) {
  const Texts keller = {"Richard Keller @ 1420 Johnson St Mon 10/12",
                        "Richard Keller @ 1420 Johnson St Tue 10/13",
                        "Richard Keller @ 1420 Johnson St Wed 10/14",
                        "Richard Keller @ 1420 Johnson Street Fri 10/16",
                        "Richard Keller @ Smith remodel Thu 10/15",
                        "Richard Keller @ Smith remodel Wed 10/14"};  // sorted
  for (const char* name :
       {"merged-and-sheets.gnumeric.xlsx", "merged-and-sheets.gnumeric.xls",
        "merged-and-sheets.gnumeric.ods", "merged-and-sheets.libreoffice.xlsx",
        "merged-and-sheets.libreoffice.xlsm", "merged-and-sheets.libreoffice.xls",
        "merged-and-sheets.libreoffice.ods"}) {
    SCOPED_TRACE(name);
    const auto r = read_fixture(name);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sheet, "Week 42");
    EXPECT_EQ(r->layout, LayoutKind::PersonByDay);
    EXPECT_EQ(r->dates, week_dates());
    EXPECT_FALSE(asks<PickSheet>(*r));
    Texts his;
    for (const std::string& line : shown(*r)) {
      if (line.starts_with("Richard Keller")) his.push_back(line);
    }
    std::sort(his.begin(), his.end());
    EXPECT_EQ(his, keller);
  }
}

// A list with real date, time and date-time cells, a formula, an error and
// booleans reads as a list, its Start and End columns as times.
TEST(ReadSchedule, TypedCellsReadAsAList) {
  for (const char* name :
       {"typed-cells.gnumeric.xlsx", "typed-cells.gnumeric.xls", "typed-cells.gnumeric.ods",
        "typed-cells.libreoffice.xlsx", "typed-cells.libreoffice.xlsm",
        "typed-cells.libreoffice.xls", "typed-cells.libreoffice.ods"}) {
    SCOPED_TRACE(name);
    const auto r = read_fixture(name);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sheet, "Shifts");
    EXPECT_EQ(r->layout, LayoutKind::LongList);
    EXPECT_EQ(r->arrangement, BlockArrangement::Single);
    const Texts lines = shown(*r);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Richard Keller @ 1420 Johnson St 07:00-15:30 Mon 10/12"),
              lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Dan Lee @ Parker kitchen 22:00-02:00 Tue 10/13"),
        lines.end());
  }
}

// A Word table with a name merged over two rows and jobs merged across days:
// the name is read on both rows; a job merged across days books every day it
// covers.
TEST(ReadSchedule, MergedWordTableReadsAsAPeopleGrid) {
  const auto r = read_fixture("merged-table.libreoffice.docx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->layout, LayoutKind::PersonByDay);
  EXPECT_EQ(r->dates, week_dates());
  EXPECT_EQ(shown(*r), (Texts{"Richard Keller @ 1420 Johnson St Mon 10/12",
                              "Richard Keller @ 1420 Johnson St Tue 10/13",
                              "Richard Keller @ 1420 Johnson St Wed 10/14",
                              "Richard Keller @ 1420 Johnson Street Fri 10/16",
                              "Richard Keller @ Smith remodel Wed 10/14",
                              "Richard Keller @ Smith remodel Thu 10/15",
                              "Dan Lee @ Parker kitchen Mon 10/12",
                              "Dan Lee @ Parker kitchen Tue 10/13",
                              "Dan Lee @ Parker kitchen Wed 10/14",
                              "Dan Lee @ Parker kitchen Thu 10/15",
                              "Dan Lee @ Parker kitchen Fri 10/16",
                              "Elena Flores @ Oak Ridge Apts Mon 10/12",
                              "Elena Flores @ Oak Ridge Apts Tue 10/13",
                              "Elena Flores @ Shop Wed 10/14",
                              "Elena Flores @ Oak Ridge Apts Thu 10/15",
                              "Elena Flores @ Oak Ridge Apts Fri 10/16",
                              "Tom Shah @ 1420 Johnson St Mon 10/12",
                              "Tom Shah @ Johnson job Tue 10/13",
                              "Tom Shah @ 1420 Johnson St Wed 10/14",
                              "Tom Shah @ 1420 Johnson St Thu 10/15",
                              "Tom Shah @ 1420 Johnson St Fri 10/16"}));
}

// What no reader can read: a file is no schedule, with what its sheets lacked
// as the detail; a paste asks for the spreadsheet's cells, with no notes,
// whatever the source reader noted.
TEST(ReadSchedule, NothingReadable) {
  const std::vector<Texts> rows = {{"Crew schedule notes"},
                                   {"Call the office before 6 with changes."}};
  const auto csv = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  const struct {
    const char* what;
    const char* name;
    Bytes bytes;
    std::string_view detail;
  } cases[] = {
      {"sheets without a cell or with white space only", "blank.xlsx",
       workbook({{"Blank", {}}, {"Spaces", {{"  ", "\t"}}}}), kNoScheduleBlank},
      {"notes and a blank sheet", "notes.xlsx", workbook({{"Notes", rows}, {"Blank", {}}}),
       kNoScheduleDates},
      {"a word", "notes.csv", csv("hi\n"), kNoScheduleDates},
      {"weekdays with nobody under them", "days.csv", csv("Mon,Tue,Wed\n"), kNoScheduleNames},
      {"weekdays over times", "times.csv", csv("Mon,Tue,Wed\n7-3,7-3,7-3\n"), kNoScheduleNames},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::failure_of(read_file(c.name, c.bytes)),
              ReadFailure(ReadError::NotASchedule, std::string(c.detail)))
        << c.what;
  }
  // The nearest schedule: a name beside the weekdays is read.
  const auto named = read_file("named.csv", csv(",Mon,Tue\nAnn,Oak,Oak\n"));
  ASSERT_TRUE(named) << named.error().detail;
  EXPECT_EQ(shown(*named), (Texts{"Ann @ Oak Mon 10/12", "Ann @ Oak Tue 10/13"}));

  Reading paste;
  paste.questions = {PasteAsTable{}};
  EXPECT_EQ(read_text("Crew schedule notes\nCall the office before 6 with changes.\n"), paste);
  EXPECT_EQ(read_text("Hey, can Rick cover the Johnson job tomorrow? Dan is out sick.\xff\n"),
            paste);
}

// Weekly blocks stacked past what the grid reader reads, in a sheet or in the
// tables of a Word document, are a schedule too large to check, not a file
// without one; one block fewer is read whole.
TEST(ReadSchedule, MoreWeeklyBlocksThanTheGridReadsAreTooLarge) {
  // Each block a week of its own: a heading row of its dates, one person's
  // hours on the weekdays.
  const auto weeks = [](std::size_t count, auto block) {
    std::string out;
    Date monday = ymd(2016, 1, 4);
    for (std::size_t w = 0; w < count; ++w, monday = *monday.add_days(7)) {
      std::vector<std::string> dates;
      for (int d = 0; d < 7; ++d) dates.push_back(iso(*monday.add_days(d)));
      out += block(dates);
    }
    return out;
  };
  const auto csv = [&](std::size_t count) {
    const std::string text = weeks(count, [](const std::vector<std::string>& dates) {
      std::string rows = "Name";
      for (const std::string& date : dates) rows += "," + date;
      return rows + "\nAnn Lee,7-3,7-3,7-3,7-3,7-3,,\n";
    });
    return Bytes(text.begin(), text.end());
  };
  const auto docx = [&](std::size_t count) {
    const auto cell = [](const std::string& text) {
      return "<w:tc><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
    };
    const std::string tables = weeks(count, [&](const std::vector<std::string>& dates) {
      std::string head = "<w:tr>" + cell("Crew");
      std::string row = "<w:tr>" + cell("Ann Lee");
      for (const std::string& date : dates) {
        head += cell(date);
        row += cell("7-3");
      }
      return "<w:tbl>" + head + "</w:tr>" + row + "</w:tr></w:tbl><w:p/>";
    });
    return testing::make_zip(
        {{"word/document.xml",
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:body>" +
              tables + "</w:body></w:document>"}});
  };
  const ReadFailure too_large(ReadError::TooLarge, std::string(kNoScheduleTooManyBlocks));
  EXPECT_EQ(testing::failure_of(read_file("weeks.csv", csv(kMaxHeaderBlocks + 1))), too_large);
  EXPECT_EQ(testing::failure_of(read_file("weeks.docx", docx(kMaxHeaderBlocks + 1))), too_large);
  const Bytes over = csv(kMaxHeaderBlocks + 1);
  EXPECT_EQ(testing::failure_of(read_text(std::string(over.begin(), over.end()))), too_large)
      << "pasted";

  const auto read = read_file("weeks.csv", csv(kMaxHeaderBlocks));
  ASSERT_TRUE(read) << read.error().detail;
  EXPECT_EQ(read->layout, LayoutKind::PersonByDay);
  EXPECT_EQ(read->assignments.size(), 5 * kMaxHeaderBlocks);
}

// "and" in a job cell joins two jobs only where the schedule names each on its
// own, or where both sides are places; inside a description it is a word.
// Job labels of a jobs grid are names as written.
TEST(ReadSchedule, AJobCellIsSplitAtAndOnlyBetweenJobsOfTheSchedule) {
  const struct {
    const char* what;
    std::string text;
    Texts jobs;  // the distinct jobs read, in reading order
  } cases[] = {
      {"a description",
       "Name\tMon\tTue\nAnn Lee\tRoof and HVAC replacement project\tShop\n"
       "Bo Diaz\tShop\tRoof and HVAC replacement project\n",
       {"Roof and HVAC replacement project", "Shop"}},
      {"a description with \"&\"",
       "Name\tMon\tTue\nAnn Lee\tRoof & HVAC replacement project\tShop\n",
       {"Roof & HVAC replacement project", "Shop"}},
      {"two jobs the schedule names on their own",
       "Name\tMon\tTue\nAnn Lee\tSmith kitchen and Jones bath\tSmith kitchen\n"
       "Bo Diaz\tJones bath\tJones bath\n",
       {"Smith kitchen", "Jones bath"}},
      {"only one side named on its own",
       "Name\tMon\tTue\nAnn Lee\tSmith kitchen and Jones bath\tSmith kitchen\n",
       {"Smith kitchen and Jones bath", "Smith kitchen"}},
      {"two places",
       "Name\tMon\tTue\nAnn Lee\t12 Oak St and 40 Elm Ave\tShop\n",
       {"12 Oak St", "40 Elm Ave", "Shop"}},
      {"a job named on its own and a place",
       "Name\tMon\tTue\nAnn Lee\tParker kitchen y 40 Elm Ave\tParker kitchen\n",
       {"Parker kitchen", "40 Elm Ave"}},
      {"the rows of a jobs grid",
       "Job\tMon\tTue\nKitchen and Bath\tAnn Lee\tBo Diaz\nKitchen\tCal Ruiz\t\n"
       "Bath\t\tDee Park\n",
       {"Kitchen and Bath", "Kitchen", "Bath"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reading = read_text(c.text);
    ASSERT_TRUE(reading);
    Texts jobs;
    for (const Assignment& a : reading->assignments) {
      if (a.job && std::find(jobs.begin(), jobs.end(), *a.job) == jobs.end())
        jobs.push_back(*a.job);
    }
    EXPECT_EQ(jobs, c.jobs);
  }
}

// The sheet choice over whole workbooks made of the example week.
TEST(ReadSchedule, SheetChoiceInAWorkbook) {
  const std::vector<Texts> week = testing::split_rows(example_schedule_text(kToday), '\t');
  const std::vector<Texts> prices = {{"Item", "Qty", "Unit Price:"},
                                     {"Anchor bolts", "40", "0.35"},
                                     {"Joist hangers", "12", "1.20"}};
  const Texts names = {"Notes", "Week 41", "Prices", "Week 42"};
  const auto two_weeks = workbook({{"Notes", {{"Crew schedule notes"}}},
                                   {"Week 41", week},
                                   {"Prices", prices},
                                   {"Week 42", week}});

  // Two week sheets, equally good: the question, with the first chosen.
  const auto asked = read_file("two.xlsx", two_weeks);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->sheet, "Week 41");
  ASSERT_FALSE(asked->questions.empty());
  EXPECT_EQ(asked->questions.front(), (Question{PickSheet{names, "Week 41"}}));

  // The user's pick holds and the question stays.
  Answers answers;
  answers.items.push_back({PickSheet{names, "Week 41"}, AnswerPick{"week 42"}});
  const auto picked = read_file("two.xlsx", two_weeks, answers);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->sheet, "Week 42");
  EXPECT_EQ(picked->questions.front(), (Question{PickSheet{names, "Week 42"}}));
  EXPECT_EQ(shown(*picked), shown(*asked));
  EXPECT_NE(picked->assignments.front().cell.sheet, asked->assignments.front().cell.sheet);

  // A price list and a week under a name that says nothing: the week, no question.
  const auto one = read_file("one.xlsx", workbook({{"Prices", prices}, {"Sheet1", week}}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->sheet, "Sheet1");
  EXPECT_FALSE(asks<PickSheet>(*one));
  EXPECT_EQ(one->assignments.front().cell.sheet, 1u);
}

// A staff list over the week, a blank row between them: the list is the
// roster, the week is read under it.
TEST(ReadSchedule, ARosterBlockOverTheWeek) {
  std::vector<Texts> rows = {{"Staff:"}, {"Richard Keller"}, {"Dan Lee"}, {"Elena Flores"}, {}};
  for (Texts& row : testing::split_rows(example_schedule_text(kToday), '\t')) {
    rows.push_back(std::move(row));
  }
  const auto r = read_file("week.xlsx", workbook({{"Week", rows}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->layout, LayoutKind::PersonByDay);
  EXPECT_EQ(r->roster, (Texts{"Richard Keller", "Dan Lee", "Elena Flores"}));
  EXPECT_EQ(r->notes, Texts{"Using the roster block (3 names) as the full crew list."});
  const auto plain = read_text(example_schedule_text(kToday));
  ASSERT_TRUE(plain);
  EXPECT_EQ(shown(*r), shown(*plain));
}

// The example week and the same week turned (days down the side): the grid is
// turned only where a column holds dates, and each way reads the same
// assignments with its own layout.
TEST(ReadSchedule, AWeekAndTheSameWeekTurnedReadAlike) {
  const std::vector<Texts> rows = testing::split_rows(example_schedule_text(kToday), '\t');
  std::size_t width = 0;
  for (const Texts& row : rows) width = std::max(width, row.size());
  std::vector<Texts> turned(width, Texts(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) turned[c][r] = rows[r][c];
  }
  const auto across = read_file("across.xlsx", workbook({{"Week", rows}}));
  const auto down = read_file("down.xlsx", workbook({{"Week", turned}}));
  ASSERT_TRUE(across);
  ASSERT_TRUE(down);
  EXPECT_EQ(across->layout, LayoutKind::PersonByDay);
  EXPECT_EQ(down->layout, LayoutKind::DayByPerson);
  Texts a = shown(*across), d = shown(*down);
  std::sort(a.begin(), a.end());
  std::sort(d.begin(), d.end());
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, d);
}

}  // namespace
}  // namespace kestrova
