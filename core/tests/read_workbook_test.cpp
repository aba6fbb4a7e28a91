/*
 * Tests how spreadsheet reader output becomes Sheets, in three groups. value_cell and serial_cell
 * map typed values to Cells. read_workbook runs over a FakeReader to check layout, failure and
 * size rules. read_workbook also runs over fixture bytes saved by two spreadsheet programs.
 * FakeReader serves prepared ranges and merged regions by sheet name and counts merged_regions
 * calls, so tests can see whether merges were asked for. The helpers range, number_cell, typed and
 * ymd build inputs and expected cells compactly.
 */
#include "read_workbook_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "test_files.h"

namespace kestrova {
namespace {

namespace ss = spreadsheet;

// A reader that answers from prepared sheets; a sheet without a range fails.
class FakeReader : public ss::WorkbookReader {
 public:
  // A nullopt range makes sheet_range fail, and a nullopt merged makes merged_regions fail, each
  // with the text "broken".
  struct FakeSheet {
    std::string name;
    std::optional<ss::Range> range;
    std::optional<std::vector<ss::MergedRegion>> merged;
  };
  // The sheet list is built once, in the given order, so sheets() returns names in the order the
  // test listed them.
  FakeReader(ss::WorkbookKind kind, std::vector<FakeSheet> sheets) : kind_(kind), fakes_(std::move(sheets)) {
    for (const auto& s : fakes_) infos_.push_back({s.name, false});
  }
  ss::WorkbookKind kind() const override { return kind_; }
  const std::vector<ss::SheetInfo>& sheets() const override { return infos_; }
  std::expected<ss::Range, std::string> sheet_range(std::string_view name) override {
    for (const auto& s : fakes_) {
      if (s.name == name && s.range) return *s.range;
    }
    return std::unexpected("broken");
  }
  std::expected<std::vector<ss::MergedRegion>, std::string> merged_regions(std::string_view name) override {
    // Counted on every call, before the lookup, so failing calls count too.
    ++merged_calls;
    for (const auto& s : fakes_) {
      if (s.name == name && s.merged) return *s.merged;
    }
    return std::unexpected("broken");
  }
  int merged_calls = 0;

 private:
  ss::WorkbookKind kind_;
  std::vector<FakeSheet> fakes_;
  std::vector<ss::SheetInfo> infos_;
};

// Height is derived as cells / width: 9 cells at width 3 give height 3. Width 0 gives height 0
// instead of dividing by zero, and integer division drops any partial last row.
ss::Range range(std::uint32_t top, std::uint32_t left, std::uint32_t width, std::vector<ss::Value> cells) {
  ss::Range r;
  r.top = top;
  r.left = left;
  r.width = width;
  r.height = width ? static_cast<std::uint32_t>(cells.size() / width) : 0;
  r.cells = std::move(cells);
  return r;
}

Cell number_cell(double v, std::string text) {
  Cell c;
  c.kind = CellKind::Number;
  c.number = v;
  c.text = std::move(text);
  return c;
}

// The date is assigned only when given, so other cells keep the default Cell date and compare
// equal to converted cells.
Cell typed(CellKind kind, std::string text, std::uint16_t minutes = 0, std::optional<Date> date = std::nullopt) {
  Cell c;
  c.kind = kind;
  c.text = std::move(text);
  c.minutes = minutes;
  if (date) c.date = *date;
  return c;
}

// Dereferences from_ymd's optional, so it is used only with real calendar dates.
Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

TEST(ValueCell, ConversionTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    ss::Value value;
    Cell expected;
  };
  // Floats print in shortest round-trip form without an exponent: 1e20 is spelled out, 1.5e-7
  // gives "0.00000015", -0.0 gives "0". White-space text is Empty but keeps its text. An ISO
  // date-time keeps only its date; impossible or malformed dates stay Text. Durations are rounded
  // to the nearest minute and wrapped into one day: "PT7H29M30S" gives 450, "PT26H" gives 120, and
  // "-PT1H" gives -60 + 1440 = 1380, which is 23:00.
  const std::vector<Case> cases = {
      {ss::Empty{}, Cell::empty()},
      {ss::Integer{42}, number_cell(42, "42")},
      {ss::Integer{-7}, number_cell(-7, "-7")},
      {ss::Float{45000.0}, number_cell(45000, "45000")},
      {ss::Float{2.5}, number_cell(2.5, "2.5")},
      {ss::Float{0.1}, number_cell(0.1, "0.1")},
      {ss::Float{-3.0}, number_cell(-3, "-3")},
      {ss::Float{-0.0}, number_cell(-0.0, "0")},
      {ss::Float{0.1 + 0.2}, number_cell(0.1 + 0.2, "0.30000000000000004")},
      {ss::Float{999999999999999.0}, number_cell(999999999999999.0, "999999999999999")},
      {ss::Float{1e20}, number_cell(1e20, "100000000000000000000")},
      {ss::Float{1.5e-7}, number_cell(1.5e-7, "0.00000015")},
      {ss::Float{inf}, number_cell(inf, "inf")},
      {ss::Float{-inf}, number_cell(-inf, "-inf")},
      {ss::Text{"Dan Lee"}, typed(CellKind::Text, "Dan Lee")},
      {ss::Text{" \t "}, typed(CellKind::Empty, " \t ")},
      {ss::Text{""}, Cell::empty()},
      {ss::Boolean{true}, typed(CellKind::Bool, "true")},
      {ss::Boolean{false}, typed(CellKind::Bool, "false")},
      {ss::ErrorValue{0}, typed(CellKind::Error, "#DIV/0!")},
      {ss::ErrorValue{1}, typed(CellKind::Error, "#N/A")},
      {ss::ErrorValue{2}, typed(CellKind::Error, "#NAME?")},
      {ss::ErrorValue{3}, typed(CellKind::Error, "#NULL!")},
      {ss::ErrorValue{4}, typed(CellKind::Error, "#NUM!")},
      {ss::ErrorValue{5}, typed(CellKind::Error, "#REF!")},
      {ss::ErrorValue{6}, typed(CellKind::Error, "#VALUE!")},
      {ss::ErrorValue{7}, typed(CellKind::Error, "#DATA!")},
      {ss::IsoDateTime{"2026-10-16T07:00:00"}, typed(CellKind::Date, "2026-10-16", 0, ymd(2026, 10, 16))},
      {ss::IsoDateTime{"2026-10-12"}, typed(CellKind::Date, "2026-10-12", 0, ymd(2026, 10, 12))},
      {ss::IsoDateTime{"2026-02-30"}, typed(CellKind::Text, "2026-02-30")},
      {ss::IsoDateTime{"2026-10-1"}, typed(CellKind::Text, "2026-10-1")},
      {ss::IsoDateTime{"2026-10-1é"}, typed(CellKind::Text, "2026-10-1é")},  // byte ten inside "é"
      {ss::IsoDateTime{"soon"}, typed(CellKind::Text, "soon")},
      // An ods time value is a time of day, as a duration serial is.
      {ss::IsoDuration{"PT07H30M00S"}, typed(CellKind::Time, "07:30", 450)},
      {ss::IsoDuration{"PT015H30M00S"}, typed(CellKind::Time, "15:30", 930)},
      {ss::IsoDuration{"P1DT02H00M29.5S"}, typed(CellKind::Time, "02:00", 120)},
      {ss::IsoDuration{"PT26H"}, typed(CellKind::Time, "02:00", 120)},
      {ss::IsoDuration{"PT7H29M30S"}, typed(CellKind::Time, "07:30", 450)},
      {ss::IsoDuration{"-PT1H"}, typed(CellKind::Time, "23:00", 1380)},
      {ss::IsoDuration{"PT0S"}, typed(CellKind::Time, "00:00", 0)},
      {ss::IsoDuration{"PT"}, typed(CellKind::Text, "PT")},
      {ss::IsoDuration{"PT7X"}, typed(CellKind::Text, "PT7X")},
      {ss::IsoDuration{"P1.5D"}, typed(CellKind::Text, "P1.5D")},
      {ss::IsoDuration{"7:30"}, typed(CellKind::Text, "7:30")},
      {ss::IsoDuration{"PT1e999H"}, typed(CellKind::Text, "PT1e999H")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(value_cell(cases[i].value), cases[i].expected) << i;
  // NaN is unequal even to itself, so the Cell is checked by kind and text instead of by
  // whole-Cell equality.
  const Cell nan = value_cell(ss::Float{std::nan("")});
  EXPECT_EQ(nan.kind, CellKind::Number);
  EXPECT_EQ(nan.text, "NaN");
}

TEST(SerialCell, DateTimeRules) {
  struct Case {
    double serial;
    bool duration;
    Cell expected;
  };
  // Serial 1.0 is 1899-12-31 and the fraction is the time of day to the minute: 45000.25 gives 360
  // minutes, 06:00. 45000.9999999 rounds to 1440 minutes, which is expected as midnight of the
  // same date with Date kind. Below 1.0 only a time remains, and negatives count back from
  // midnight: -0.25 gives 1440 - 360 = 1080. Durations drop whole days. Serials past 2958465.99
  // (9999-12-31) stay plain numbers.
  const std::vector<Case> cases = {
      {45000.25, false, typed(CellKind::DateTime, "2023-03-15 06:00", 360, ymd(2023, 3, 15))},
      {45000.0, false, typed(CellKind::Date, "2023-03-15", 0, ymd(2023, 3, 15))},
      {45000.9999999, false, typed(CellKind::Date, "2023-03-15", 0, ymd(2023, 3, 15))},  // rounds to midnight
      {0.75, false, typed(CellKind::Time, "18:00", 1080)},
      {0.0, false, typed(CellKind::Time, "00:00", 0)},
      {0.99999999, false, typed(CellKind::Time, "00:00", 0)},
      {0.5 / 1440, false, typed(CellKind::Time, "00:01", 1)},  // a half minute rounds up
      {-0.25, false, typed(CellKind::Time, "18:00", 1080)},     // back from midnight
      {-1.75, false, typed(CellKind::Time, "06:00", 360)},
      {1.5, true, typed(CellKind::Time, "12:00", 720)},         // whole days of a duration go
      {100.0, true, typed(CellKind::Time, "00:00", 0)},
      {5000000.5, true, typed(CellKind::Time, "12:00", 720)},
      {1.0, false, typed(CellKind::Date, "1899-12-31", 0, ymd(1899, 12, 31))},
      {2958465.5, false, typed(CellKind::DateTime, "9999-12-31 12:00", 720, ymd(9999, 12, 31))},
      {2958466.0, false, number_cell(2958466, "2958466")},
      {3000000.0, false, number_cell(3000000, "3000000")},
      {3000000.5, false, number_cell(3000000.5, "3000000.5")},
  };
  for (const auto& c : cases) EXPECT_EQ(serial_cell(c.serial, c.duration), c.expected) << c.serial;
  // NaN and infinity never become dates or times, whichever flag is passed.
  for (const bool duration : {false, true}) {
    EXPECT_EQ(serial_cell(std::nan(""), duration).kind, CellKind::Number);
    EXPECT_EQ(serial_cell(std::numeric_limits<double>::infinity(), duration).text, "inf");
  }
  // value_cell hands a DateTimeSerial, with its duration flag, to the same serial conversion.
  EXPECT_EQ(value_cell(ss::DateTimeSerial{45000.25, false}).text, "2023-03-15 06:00");
  EXPECT_EQ(value_cell(ss::DateTimeSerial{1.5, true}).text, "12:00");
}

// The range's top 4 and left 2 place its first cell at row 4, column 2. Rows 0 to 3 come out
// empty, and row 4 is padded with two empty cells before "a". Row 5 loses its trailing "   " and
// "", since white-space text is Empty. The all-blank row 6 is kept, so row indexes stay in sheet
// coordinates (4 + height 3 = 7 rows), and the merged region is copied unchanged.
TEST(ReadWorkbook, RowsInSheetCoordinatesWithTrailingBlanksRemoved) {
  // The used range starts at C5 and is 3 wide.
  FakeReader reader(ss::WorkbookKind::Xlsx,
                    {{"S",
                      range(4, 2, 3,
                            {ss::Text{"a"}, ss::Empty{}, ss::Text{"b"},               //
                             ss::Text{"c"}, ss::Text{"   "}, ss::Text{""},            //
                             ss::Empty{}, ss::Empty{}, ss::Text{" "}}),
                      std::vector<ss::MergedRegion>{{4, 2, 6, 2}}}});
  const auto book = read_workbook(reader);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->format, SourceFormat::Spreadsheet);
  ASSERT_EQ(book->sheets.size(), 1u);
  const Sheet& sheet = book->sheets[0];
  EXPECT_EQ(sheet.name, "S");
  ASSERT_EQ(sheet.rows.size(), 7u);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(sheet.rows[r].empty()) << r;
  EXPECT_EQ(sheet.rows[4], (Row{Cell::empty(), Cell::empty(), Cell::from_text("a"), Cell::empty(), Cell::from_text("b")}));
  EXPECT_EQ(sheet.rows[5], (Row{Cell::empty(), Cell::empty(), Cell::from_text("c")}));
  EXPECT_TRUE(sheet.rows[6].empty());  // a blank row is kept, empty
  ASSERT_EQ(sheet.merged.size(), 1u);
  EXPECT_EQ(sheet.merged[0], (MergedRange{4, 2, 6, 2}));
  EXPECT_EQ(sheet.rows[sheet.merged[0].first_row][sheet.merged[0].first_col].text, "a");
  EXPECT_TRUE(book->notes.empty());
}

// A sheet whose range fails is skipped with a note naming it, and the sheets around it are still
// read.
TEST(ReadWorkbook, FailedSheetsBecomeNotes) {
  FakeReader reader(ss::WorkbookKind::Xlsx, {{"One", range(0, 0, 1, {ss::Text{"x"}}), std::nullopt},
                                             {"Two", std::nullopt, std::nullopt},
                                             {"Three", range(0, 0, 1, {ss::Text{"y"}}), std::nullopt}});
  const auto book = read_workbook(reader);
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 2u);
  EXPECT_EQ(book->sheets[0].name, "One");
  EXPECT_EQ(book->sheets[1].name, "Three");
  EXPECT_TRUE(book->sheets[0].merged.empty());  // failing merged regions give none, no note
  EXPECT_EQ(book->notes, (std::vector<std::string>{"Sheet \u201CTwo\u201D couldn't be read and was skipped."}));
}

// No readable sheet, including a workbook with no sheets at all, makes the whole read fail as
// Unreadable.
TEST(ReadWorkbook, NothingReadIsUnreadable) {
  FakeReader only_broken(ss::WorkbookKind::Xlsx, {{"Only", std::nullopt, std::nullopt}});
  EXPECT_EQ(read_workbook(only_broken).error(), ReadError::Unreadable);
  FakeReader none(ss::WorkbookKind::Ods, {});
  EXPECT_EQ(read_workbook(none).error(), ReadError::Unreadable);
  // A sheet with no cells still counts.
  FakeReader empty(ss::WorkbookKind::Ods, {{"Blank", ss::Range{}, std::nullopt}});
  const auto book = read_workbook(empty);
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->sheets[0].rows.empty());
}

// Merged regions are requested only for Xlsx and Xls. For Xlsb and Ods, merged_regions is never
// called and the sheet has no merges.
TEST(ReadWorkbook, MergesOnlyForXlsxAndXls) {
  const std::vector<ss::MergedRegion> merged = {{0, 0, 0, 1}};
  for (const auto kind : {ss::WorkbookKind::Xlsx, ss::WorkbookKind::Xls, ss::WorkbookKind::Xlsb, ss::WorkbookKind::Ods}) {
    FakeReader reader(kind, {{"S", range(0, 0, 1, {ss::Text{"x"}}), merged}});
    const auto book = read_workbook(reader);
    ASSERT_TRUE(book);
    const bool wanted = kind == ss::WorkbookKind::Xlsx || kind == ss::WorkbookKind::Xls;
    EXPECT_EQ(book->sheets[0].merged.size(), wanted ? 1u : 0u);
    EXPECT_EQ(reader.merged_calls, wanted ? 1 : 0);
  }
}

// Workbook notes are prefixed with the sheet name and ": ", and the error cell is emptied just as
// in delimited text.
TEST(ReadWorkbook, ErrorAndFormulaNotesNameTheSheet) {
  FakeReader reader(ss::WorkbookKind::Xlsx,
                    {{"Week", range(0, 0, 3, {ss::ErrorValue{1}, ss::Text{"=SUM(A1:A2)"}, ss::Text{"x"}}), std::nullopt}});
  const auto book = read_workbook(reader);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->sheets[0].rows[0][0], Cell::empty());
  EXPECT_EQ(book->notes,
            (std::vector<std::string>{
                "Week: 1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty.",
                "Week: 1 cell held formula text; it was read as plain text, never calculated."}));
}

// Each unreasonable range fails only its own sheet and adds one note, so three notes result.
TEST(ReadWorkbook, FarOffRangesThatWouldExplodeFailTheSheet) {
  // A small range placed far to the right and down: padding every row out to
  // the range's left edge would make billions of cells.
  ss::Range tall;
  tall.top = 0;
  tall.left = 16000;
  tall.width = 1;
  tall.height = 600;  // 600 rows of 16,001 cells each pass the cap
  tall.cells.assign(tall.height, ss::Text{"x"});
  ss::Range low;
  low.top = 4'000'000'000u;
  low.left = 0;
  low.width = 1;
  low.height = 1;
  low.cells = {ss::Text{"x"}};
  // Claims 5 rows while holding only 2 cells at width 2, so cells and size disagree.
  ss::Range inconsistent = range(0, 0, 2, {ss::Text{"x"}, ss::Text{"y"}});
  inconsistent.height = 5;
  FakeReader reader(ss::WorkbookKind::Xlsx, {{"Tall", tall, std::nullopt},
                                             {"Low", low, std::nullopt},
                                             {"Odd", inconsistent, std::nullopt},
                                             {"Fine", range(1'048'575, 16'383, 1, {ss::Text{"x"}}), std::nullopt}});
  const auto book = read_workbook(reader);
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].rows.size(), 1'048'576u);
  EXPECT_EQ(book->sheets[0].rows.back().size(), 16'384u);
  EXPECT_EQ(book->notes.size(), 3u);
}

// Real workbooks from two spreadsheet programs, through the whole path.
std::vector<std::string> texts(const Row& row) {
  // A Row overload of texts, for comparing single rows read from fixture files.
  std::vector<std::string> out;
  for (const auto& c : row) out.push_back(c.text);
  return out;
}

class ExampleWeek : public ::testing::TestWithParam<std::string> {};

// The same week saved in xlsx, xlsm and ods form by two programs must read to the same texts.
// Short rows such as "Rick K" (5 cells) and "Helper 1" (3 cells) show that trailing blanks are
// trimmed. Plain text input yields only Text and Empty cells.
TEST_P(ExampleWeek, ReadsAllText) {
  const auto book = read_workbook(testing::fixture_bytes(GetParam()));
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  const Sheet& s = book->sheets[0];
  EXPECT_EQ(s.name, "example-week");
  ASSERT_EQ(s.rows.size(), 9u);
  const std::vector<std::vector<std::string>> expected = {
      {"Crew", "Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16"},
      {"Richard Keller", "1420 Johnson St", "1420 Johnson St", "1420 Johnson St / Smith remodel", "Smith remodel",
       "1420 Johnson Street"},
      {"Rick K", "", "", "", "Parker kitchen"},
      {"Martín Chávez", "Oak Ridge Apts", "Oak Ridge Apts", "PTO", "PTO / Oak Ridge Apts", "Oak Ridge Apts"},
      {"Carlos Navarro", "Smith remodel", "Smith remodel", "Smith remodel", "", "Smith remodel"},
      {"Dan Lee", "Parker kitchen", "Parker kitchen", "Parker kitchen", "Parker kitchen", "Parker kitchen"},
      {"Elena Flores", "Oak Ridge Apts", "Oak Ridge Apts", "Shop", "Oak Ridge Apts", "Oak Ridge Apts"},
      {"Tom Shah", "1420 Johnson St", "Johnson job", "1420 Johnson St", "1420 Johnson St", "1420 Johnson St"},
      {"Helper 1", "1420 Johnson St", "1420 Johnson St"},
  };
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(texts(s.rows[r]), expected[r]) << r;
  for (const auto& row : s.rows) {
    for (const auto& c : row) EXPECT_TRUE(c.kind == CellKind::Text || c.kind == CellKind::Empty);
  }
  EXPECT_TRUE(book->notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExampleWeek,
                         ::testing::Values("example-week.gnumeric.xlsx", "example-week.libreoffice.xlsx",
                                           "example-week.libreoffice.xlsm", "example-week.gnumeric.ods",
                                           "example-week.libreoffice.ods"));

class TypedCells : public ::testing::TestWithParam<std::string> {};

TEST_P(TypedCells, KindsAndTexts) {
  // ods and xlsx differ in how a date-time cell is kept, so the expectation depends on the
  // extension.
  const bool ods = GetParam().ends_with(".ods");
  const auto book = read_workbook(testing::fixture_bytes(GetParam()));
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  const auto& rows = book->sheets[0].rows;
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1][0], typed(CellKind::Date, "2026-10-12", 0, ymd(2026, 10, 12)));
  // An ods date keeps only its date; an xlsx date-time keeps its time.
  EXPECT_EQ(rows[8][0], ods ? typed(CellKind::Date, "2026-10-16", 0, ymd(2026, 10, 16))
                            : typed(CellKind::DateTime, "2026-10-16 07:00", 420, ymd(2026, 10, 16)));
  // An ods time value reads as the time of day it is, like the others.
  EXPECT_EQ(rows[1][3], typed(CellKind::Time, "07:00", 420));
  EXPECT_EQ(rows[3][4], typed(CellKind::Time, "02:00", 120));
  EXPECT_EQ(rows[2][1].text, "Martín Chávez");
  EXPECT_EQ(rows[4][2].kind, CellKind::Empty);
  EXPECT_EQ(rows[5][2].kind, CellKind::Empty);  // three spaces
  EXPECT_EQ(rows[6][2], number_cell(45000, "45000"));
  EXPECT_EQ(rows[2][5], number_cell(7.5, "7.5"));
  EXPECT_EQ(rows[6][5], number_cell(16, "16"));
  // The #N/A cell is emptied and counted in the single note, which is prefixed with the sheet name
  // "Shifts".
  EXPECT_EQ(rows[7][5], Cell::empty());  // #N/A, emptied and counted
  EXPECT_EQ(rows[1][6], typed(CellKind::Bool, "true"));
  EXPECT_EQ(rows[2][6], typed(CellKind::Bool, "false"));
  EXPECT_EQ(book->notes, (std::vector<std::string>{
                             "Shifts: 1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty."}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TypedCells,
                         ::testing::Values("typed-cells.gnumeric.xlsx", "typed-cells.libreoffice.xlsx",
                                           "typed-cells.libreoffice.xlsm", "typed-cells.gnumeric.ods",
                                           "typed-cells.libreoffice.ods"));

class MergedAndSheets : public ::testing::TestWithParam<std::string> {};

TEST_P(MergedAndSheets, AllSheetsAndTheirMerges) {
  const bool ods = GetParam().ends_with(".ods");
  const auto book = read_workbook(testing::fixture_bytes(GetParam()));
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 4u);
  std::vector<std::string> names;
  for (const auto& s : book->sheets) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Week 42", "Blank", "Old"}));
  const Sheet& week = book->sheets[1];
  EXPECT_EQ(texts(week.rows[0]), (std::vector<std::string>{"Week 42 — Crew schedule"}));
  EXPECT_EQ(texts(week.rows[3]), (std::vector<std::string>{"", "", "", "Smith remodel", "Smith remodel"}));
  std::vector<MergedRange> merged = week.merged;
  // Sorted by first row so the comparison does not depend on the order in which a file lists its
  // merges.
  std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first_row < b.first_row; });
  // For ods, merges are never requested, so none come back.
  if (ods) {
    EXPECT_TRUE(merged.empty());
  } else {
    EXPECT_EQ(merged, (std::vector<MergedRange>{{0, 0, 0, 5}, {2, 0, 3, 0}}));
  }
  // The blank sheet may come back with no rows or with only empty rows; either is accepted.
  EXPECT_TRUE(book->sheets[2].rows.empty() ||
              std::all_of(book->sheets[2].rows.begin(), book->sheets[2].rows.end(), [](const Row& r) { return r.empty(); }));
  EXPECT_EQ(texts(book->sheets[3].rows[2]), (std::vector<std::string>{"Tom Shah", "Shop", "1420 Johnson St"}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MergedAndSheets,
                         ::testing::Values("merged-and-sheets.gnumeric.xlsx", "merged-and-sheets.libreoffice.xlsx",
                                           "merged-and-sheets.libreoffice.xlsm", "merged-and-sheets.gnumeric.ods",
                                           "merged-and-sheets.libreoffice.ods"));

TEST(ReadWorkbook, DamagedFilesAreUnreadable) {
  // Truncated or malformed archives and random bytes all fail as Unreadable from read_workbook.
  for (const std::string file : {"damaged-truncated.xlsx", "damaged-bad-sheet-xml.xlsx", "damaged-zip-no-workbook.zip",
                                 "damaged-random.bin"}) {
    const auto book = read_workbook(testing::fixture_bytes(file));
    ASSERT_FALSE(book) << file;
    EXPECT_EQ(book.error(), ReadError::Unreadable) << file;
  }
}

}  // namespace
}  // namespace kestrova
