/*
 * Tests read_workbook and the value converters behind it. FakeReader implements ss::WorkbookReader
 * and sends prepared values, merges and failures into the sink sheet by sheet. This lets the
 * collector's rules be checked without any file format: sheet coordinates, trailing blanks, notes,
 * per-sheet caps and the shared budget. Tables of cases pin value_cell, serial_cell and
 * iso_date_time_cell. Then real fixtures from two spreadsheet programs go from bytes through
 * read_workbook, and damaged files must fail as Unreadable with a given detail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "core/read/read_workbook_reader.h"
#include "failure_of.h"
#include "fixture_tables.h"
#include "test_files.h"
#include "test_values.h"
#include "xls_writer.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

namespace ss = spreadsheet;

// A reader that hands on prepared sheets: their values and merged regions, or
// their failure.
struct FakeSheet {
  std::string name;
  // Each tuple is row, column and value, sent in list order; a later value at the same position
  // replaces an earlier one.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, ss::Value>> values;
  std::vector<ss::MergedRegion> merged;
  // When set, the sheet ends with this failure after all its values and merges have been sent.
  std::optional<std::string> failure;
};

// Stands in for a format reader so the collector can be tested on its own.
class FakeReader : public ss::WorkbookReader {
 public:
  FakeReader(ss::WorkbookKind kind, std::vector<FakeSheet> sheets,
             std::vector<std::string> strings = {})
      : kind_(kind), fakes_(std::move(sheets)) {
    ReadBudget budget;
    // Strings enter the table in the given order, so SharedText{i} names the i-th string; a budget
    // local to the constructor is used, so the table's own text does not count against a test's
    // budget.
    for (const auto& s : strings) strings_.add(s, budget);
  }
  ss::WorkbookKind kind() const override { return kind_; }
  const ss::StringTable& strings() const override { return strings_; }
  // Values go before merges. Once the sink refuses one, nothing more is sent, and the sheet ends
  // with "refused by the sink", which takes the place of the fake's own failure. The status
  // returned is always success, so every failure a test sees comes from the collector.
  ss::Status read(ss::WorkbookSink& sink) override {
    for (const auto& fake : fakes_) {
      ss::SheetSink& cells = sink.begin_sheet({fake.name, false});
      bool refused = false;
      for (const auto& [r, c, v] : fake.values) {
        if (!refused) refused = !cells.value(r, c, v);
      }
      for (const auto& m : fake.merged) {
        if (!refused) refused = !cells.merged(m);
      }
      if (refused) {
        sink.end_sheet(std::unexpected("refused by the sink"));
      } else if (fake.failure) {
        sink.end_sheet(std::unexpected(*fake.failure));
      } else {
        sink.end_sheet({});
      }
    }
    return {};
  }

 private:
  ss::WorkbookKind kind_;
  std::vector<FakeSheet> fakes_;
  ss::StringTable strings_;
};

// A default budget, so only the per-sheet caps can stop a read here.
ReadResult read_fake(FakeReader& reader) {
  ReadBudget budget;
  return read_workbook(reader, budget);
}

// The expected cell of a number: kind, value and displayed text, with minutes and date left at
// their defaults.
Cell number_cell(double v, std::string text) {
  Cell c;
  c.kind = CellKind::Number;
  c.number = v;
  c.text = std::move(text);
  return c;
}

// The date is set only when one is given, so a Time or Text cell is expected to keep the default
// date.
Cell typed(CellKind kind, std::string text, std::uint16_t minutes = 0,
           std::optional<Date> date = std::nullopt) {
  Cell c;
  c.kind = kind;
  c.text = std::move(text);
  c.minutes = minutes;
  if (date) c.date = *date;
  return c;
}

using testing::ymd;

TEST(ValueCell, ConversionTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    ss::Value value;
    Cell expected;
  };
  // Floats print with the fewest digits that round-trip and never in exponent form, so 1e20 prints
  // as 21 digits, 1.5e-7 as "0.00000015" and -0.0 as "0". Whitespace-only text is Empty but keeps
  // its text, while "" is Cell::empty(). Each ErrorValue code gives the error text listed.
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
      {ss::SharedText{0}, typed(CellKind::Text, "Oak Ridge")},
      {ss::SharedText{1}, typed(CellKind::Empty, "  ")},
      {ss::SharedText{7}, Cell::empty()},  // past the table
  };
  // The table holds two strings, so SharedText 0 and 1 resolve and SharedText 7 is past the end.
  ReadBudget budget;
  ss::StringTable strings;
  strings.add("Oak Ridge", budget);
  strings.add("  ", budget);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(value_cell(cases[i].value, strings), cases[i].expected) << i;
  // NaN is checked by kind and text, since comparing whole cells would compare NaN numbers, which
  // never compare equal.
  const Cell nan = value_cell(ss::Float{std::nan("")}, strings);
  EXPECT_EQ(nan.kind, CellKind::Number);
  EXPECT_EQ(nan.text, "NaN");
}

TEST(SerialCell, DateTimeRules) {
  struct Case {
    double serial;
    bool duration;
    Cell expected;
  };
  // The whole part counts days, with 1.0 as 1899-12-31, and the fraction is rounded to the nearest
  // minute. For 45000.25 that is 2023-03-15 and 0.25 × 1440 = 360 minutes, 06:00. A fraction that
  // rounds to 1440 gives midnight of the same day, not the next. Negative serials count back from
  // midnight (-1.75 leaves 0.25, 06:00). Durations drop whole days, and past 9999-12-31 a serial
  // stays a Number.
  const std::vector<Case> cases = {
      {45000.25, false, typed(CellKind::DateTime, "2023-03-15 06:00", 360, ymd(2023, 3, 15))},
      {45000.0, false, typed(CellKind::Date, "2023-03-15", 0, ymd(2023, 3, 15))},
      {45000.9999999, false,
       typed(CellKind::Date, "2023-03-15", 0, ymd(2023, 3, 15))},  // rounds to midnight
      {0.75, false, typed(CellKind::Time, "18:00", 1080)},
      {0.0, false, typed(CellKind::Time, "00:00", 0)},
      {0.99999999, false, typed(CellKind::Time, "00:00", 0)},
      {0.5 / 1440, false, typed(CellKind::Time, "00:01", 1)},  // a half minute rounds up
      {-0.25, false, typed(CellKind::Time, "18:00", 1080)},    // back from midnight
      {-1.75, false, typed(CellKind::Time, "06:00", 360)},
      {1.5, true, typed(CellKind::Time, "12:00", 720)},  // whole days of a duration go
      {100.0, true, typed(CellKind::Time, "00:00", 0)},
      {5000000.5, true, typed(CellKind::Time, "12:00", 720)},
      {1.0, false, typed(CellKind::Date, "1899-12-31", 0, ymd(1899, 12, 31))},
      {2958465.5, false, typed(CellKind::DateTime, "9999-12-31 12:00", 720, ymd(9999, 12, 31))},
      {2958466.0, false, number_cell(2958466, "2958466")},
      {3000000.0, false, number_cell(3000000, "3000000")},
      {3000000.5, false, number_cell(3000000.5, "3000000.5")},
  };
  for (const auto& c : cases) EXPECT_EQ(serial_cell(c.serial, c.duration), c.expected) << c.serial;
  // NaN and infinity never become dates or times, with or without the duration flag.
  for (const bool duration : {false, true}) {
    EXPECT_EQ(serial_cell(std::nan(""), duration).kind, CellKind::Number);
    EXPECT_EQ(serial_cell(std::numeric_limits<double>::infinity(), duration).text, "inf");
  }
  const ss::StringTable none;
  // A DateTimeSerial value takes the serial_cell rules with its own duration flag; the empty table
  // is enough because no shared text is read.
  EXPECT_EQ(value_cell(ss::DateTimeSerial{45000.25, false}, none).text, "2023-03-15 06:00");
  EXPECT_EQ(value_cell(ss::DateTimeSerial{1.5, true}, none).text, "12:00");
}

// ISO 8601 values (ods date and time values, xlsx "d" cells) read as the cell a
// date-time serial of the same size gives: a date-time keeps its time, a time
// alone or a duration is a Time.
TEST(IsoDateTimeCell, DatesTimesAndDurations) {
  struct Case {
    std::string text;
    Cell expected;
  };
  // Seconds round to the nearest minute (07:29:30.5 gives 07:30). A zone suffix is ignored.
  // 23:59:59 rounds to midnight and leaves a plain Date of the same day, and a space in place of T
  // keeps only the date. Durations drop whole days: PT100H is four days and four hours, 04:00. An
  // impossible date, a one-digit field, years or months, units out of order, a fraction outside
  // the seconds or an overflowing number leave the text as Text.
  const std::vector<Case> cases = {
      {"2026-10-12", typed(CellKind::Date, "2026-10-12", 0, ymd(2026, 10, 12))},
      {"2026-10-16T07:00:00",
       typed(CellKind::DateTime, "2026-10-16 07:00", 420, ymd(2026, 10, 16))},
      {"2026-10-16T07:00", typed(CellKind::DateTime, "2026-10-16 07:00", 420, ymd(2026, 10, 16))},
      {"2026-10-16T07:29:30.5",
       typed(CellKind::DateTime, "2026-10-16 07:30", 450, ymd(2026, 10, 16))},
      {"2026-10-16T07:00:00Z",
       typed(CellKind::DateTime, "2026-10-16 07:00", 420, ymd(2026, 10, 16))},
      {"2026-10-16T07:00:00+02:00",
       typed(CellKind::DateTime, "2026-10-16 07:00", 420, ymd(2026, 10, 16))},
      {"2026-10-16T00:00:00", typed(CellKind::Date, "2026-10-16", 0, ymd(2026, 10, 16))},
      {"2026-10-16T23:59:59",
       typed(CellKind::Date, "2026-10-16", 0, ymd(2026, 10, 16))},  // the day stays
      {"2026-10-16 07:00",
       typed(CellKind::Date, "2026-10-16", 0, ymd(2026, 10, 16))},  // not ISO after the date
      {"1850-05-01T07:00:00", typed(CellKind::DateTime, "1850-05-01 07:00", 420, ymd(1850, 5, 1))},
      {"07:30:00", typed(CellKind::Time, "07:30", 450)},
      {"22:05", typed(CellKind::Time, "22:05", 1325)},
      {"PT07H30M00S", typed(CellKind::Time, "07:30", 450)},
      {"PT015H30M00S",
       typed(CellKind::Time, "15:30", 930)},  // three-digit hours, as one program writes
      {"PT100H00M00S", typed(CellKind::Time, "04:00", 240)},  // whole days of a duration go
      {"P1DT2H", typed(CellKind::Time, "02:00", 120)},
      {"PT0.5S", typed(CellKind::Time, "00:00", 0)},
      {"PT30S", typed(CellKind::Time, "00:01", 1)},
      {"-PT07H", typed(CellKind::Time, "17:00", 1020)},  // back from midnight, as a negative serial
      {"-PT1H", typed(CellKind::Time, "23:00", 1380)},
      {"P1DT02H00M29.5S", typed(CellKind::Time, "02:00", 120)},
      {"PT26H", typed(CellKind::Time, "02:00", 120)},
      {"PT7H29M30S", typed(CellKind::Time, "07:30", 450)},  // a half minute rounds up
      {"PT0S", typed(CellKind::Time, "00:00", 0)},
      {"2026-02-30", typed(CellKind::Text, "2026-02-30")},
      {"2026-10-1", typed(CellKind::Text, "2026-10-1")},
      {"2026-10-1é", typed(CellKind::Text, "2026-10-1é")},  // byte ten inside "é"
      {"P1Y", typed(CellKind::Text, "P1Y")},                // years and months are no time of day
      {"PT", typed(CellKind::Text, "PT")},
      {"PT7M1H", typed(CellKind::Text, "PT7M1H")},
      {"PT7X", typed(CellKind::Text, "PT7X")},
      {"P1.5D", typed(CellKind::Text, "P1.5D")},  // only a time takes a fraction
      {"PT1e999H", typed(CellKind::Text, "PT1e999H")},
      {"7:30", typed(CellKind::Text, "7:30")},
      {"soon", typed(CellKind::Text, "soon")},
  };
  const ss::StringTable none;
  // Each text must give the same cell directly and as an IsoDateTime or IsoDuration value, so the
  // value's kind does not choose how the text is parsed.
  for (const auto& c : cases) {
    EXPECT_EQ(iso_date_time_cell(c.text), c.expected) << c.text;
    EXPECT_EQ(value_cell(ss::IsoDateTime{c.text}, none), c.expected) << c.text;
    EXPECT_EQ(value_cell(ss::IsoDuration{c.text}, none), c.expected) << c.text;
  }
}

TEST(ReadWorkbook, RowsInSheetCoordinatesWithTrailingBlanksRemoved) {
  // Values from C5 on, in no particular order; a later value at a position
  // replaces the earlier one.
  FakeReader reader(ss::WorkbookKind::Xlsx, {{"S",
                                              {{5, 2, ss::Text{"c"}},
                                               {4, 4, ss::Text{"b"}},
                                               {4, 2, ss::Text{"old"}},
                                               {4, 2, ss::Text{"a"}},
                                               {5, 3, ss::Text{"   "}},
                                               {5, 4, ss::Text{""}},
                                               {6, 4, ss::Text{" "}},
                                               {6, 9, ss::Empty{}}},
                                              {{4, 2, 6, 2}},
                                              std::nullopt}});
  // Rows are indexed from sheet row 0, so rows 0 to 3 exist and are empty, and row 4 is padded
  // with Empty cells from column 0. "a" replaces "old". Blank values at a row's end ("   ", "", "
  // " and Empty) are removed, so row 5 stops at "c". Row 6 received only blanks and stays as an
  // empty row, giving seven rows.
  const auto book = read_fake(reader);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->format, SourceFormat::Spreadsheet);
  ASSERT_EQ(book->sheets.size(), 1u);
  const Sheet& sheet = book->sheets[0];
  EXPECT_EQ(sheet.name, "S");
  ASSERT_EQ(sheet.rows.size(), 7u);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(sheet.rows[r].empty()) << r;
  EXPECT_EQ(sheet.rows[4], (Row{Cell::empty(), Cell::empty(), Cell::from_text("a"), Cell::empty(),
                                Cell::from_text("b")}));
  EXPECT_EQ(sheet.rows[5], (Row{Cell::empty(), Cell::empty(), Cell::from_text("c")}));
  EXPECT_TRUE(sheet.rows[6].empty());  // a blank row is kept, empty
  ASSERT_EQ(sheet.merged.size(), 1u);
  EXPECT_EQ(sheet.merged[0], (MergedRange{4, 2, 6, 2}));
  // The merge keeps its sheet coordinates, so its top-left cell is the one holding "a".
  EXPECT_EQ(sheet.rows[sheet.merged[0].first_row][sheet.merged[0].first_col].text, "a");
  EXPECT_TRUE(book->notes.empty());
}

TEST(ReadWorkbook, FailedSheetsBecomeNotes) {
  FakeReader reader(ss::WorkbookKind::Xlsx, {{"One", {{0, 0, ss::Text{"x"}}}, {}, std::nullopt},
                                             {"Two", {{0, 0, ss::Text{"lost"}}}, {}, "broken"},
                                             {"Three", {{0, 0, ss::Text{"y"}}}, {}, std::nullopt}});
  // A failed sheet is dropped entirely and becomes a note with its name in curly quotes; the read
  // still succeeds because the other sheets were read.
  const auto book = read_fake(reader);
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 2u);
  EXPECT_EQ(book->sheets[0].name, "One");
  EXPECT_EQ(book->sheets[1].name, "Three");
  EXPECT_EQ(book->sheets[1].rows, (std::vector<Row>{{Cell::from_text("y")}}));  // nothing of Two's
  EXPECT_EQ(book->notes,
            (std::vector<std::string>{"Sheet \u201CTwo\u201D couldn't be read and was skipped."}));
}

TEST(ReadWorkbook, NothingReadIsUnreadable) {
  FakeReader only_broken(ss::WorkbookKind::Xlsx, {{"Only", {}, {}, "broken"}});
  // With no sheet read, the read fails: a sole failing sheet gives Unreadable with the sheet name
  // prefixed to its failure, and a workbook with no sheets gives its own detail.
  const auto failed = read_fake(only_broken);
  EXPECT_EQ(testing::failure_of(failed),
            ReadFailure(ReadError::Unreadable, "sheet “Only”: broken"));
  FakeReader none(ss::WorkbookKind::Ods, {});
  EXPECT_EQ(read_fake(none).error().detail, "the workbook has no sheet");
  // A sheet with no cells still counts.
  FakeReader empty(ss::WorkbookKind::Ods, {{"Blank", {}, {}, std::nullopt}});
  const auto book = read_fake(empty);
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->sheets[0].rows.empty());
}

TEST(ReadWorkbook, MergesOfEveryKindAreKept) {
  // Merges pass through unchanged for each of the four workbook kinds.
  for (const auto kind : {ss::WorkbookKind::Xlsx, ss::WorkbookKind::Xls, ss::WorkbookKind::Xlsb,
                          ss::WorkbookKind::Ods}) {
    FakeReader reader(kind, {{"S", {{0, 0, ss::Text{"x"}}}, {{0, 0, 0, 1}}, std::nullopt}});
    const auto book = read_fake(reader);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheets[0].merged, (std::vector<MergedRange>{{0, 0, 0, 1}}));
  }
}

TEST(ReadWorkbook, ErrorAndFormulaNotesNameTheSheet) {
  FakeReader reader(
      ss::WorkbookKind::Xlsx,
      {{"Week",
        {{0, 0, ss::ErrorValue{1}}, {0, 1, ss::Text{"=SUM(A1:A2)"}}, {0, 2, ss::Text{"x"}}},
        {},
        std::nullopt}});
  const auto book = read_fake(reader);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->sheets[0].rows[0][0], Cell::empty());
  // In a workbook each note begins with the sheet name and a colon, and the error cell is emptied
  // as in delimited text.
  EXPECT_EQ(book->notes,
            (std::vector<std::string>{
                "Week: 1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty.",
                "Week: 1 cell held formula text; it was read as plain text, never calculated."}));
}

// The collector holds every limit a workbook sheet is read under: the used
// range, the cells a sheet keeps (padding included), and the read's budget.
TEST(ReadWorkbook, SheetsPastTheirCapsFailAlone) {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, ss::Value>> tall;
  // Tall keeps 600 × 16,001 = 9,600,600 cells, counting the padding before column 16,000.
  for (std::uint32_t r = 0; r < 600; ++r)
    tall.emplace_back(r, 16000, ss::Text{"x"});  // 600 rows of 16,001 cells
  // Corners spans the full grid from A1 to its last cell, Tall keeps too many cells and Low puts a
  // value at row 4,000,000,000. Fine has one value in the last cell, so its used range is that one
  // cell. Each of the other three fails alone as a note while Fine is read.
  FakeReader reader(
      ss::WorkbookKind::Xlsx,
      {{"Corners", {{0, 0, ss::Float{1}}, {1'048'575, 16'383, ss::Float{2}}}, {}, std::nullopt},
       {"Tall", tall, {}, std::nullopt},
       {"Low", {{4'000'000'000u, 0, ss::Text{"x"}}}, {}, std::nullopt},
       {"Fine", {{1'048'575, 16'383, ss::Text{"x"}}}, {}, std::nullopt}});
  ReadBudget budget;
  const auto book = read_workbook(reader, budget);
  ASSERT_TRUE(book) << book.error();
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].name, "Fine");
  // Fine still gets every row above its value, each empty, and its last row is padded to 16,384
  // cells.
  EXPECT_EQ(book->sheets[0].rows.size(), 1'048'576u);
  EXPECT_EQ(book->sheets[0].rows.back().size(), 16'384u);
  EXPECT_EQ(book->notes.size(), 3u);
}

TEST(ReadWorkbook, TheBudgetHoldsForTheWholeWorkbook) {
  // Each sheet alone is well under its caps; together they pass the budget.
  std::vector<FakeSheet> sheets;
  // Each sheet pads 100 rows out to column 9, so at least 1,000 cells a sheet. One sheet is under
  // 3,000, but the third pushes the shared budget past it.
  for (int i = 0; i < 5; ++i) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, ss::Value>> values;
    for (std::uint32_t r = 0; r < 100; ++r) values.emplace_back(r, 9, ss::Float{1});
    sheets.push_back({"S" + std::to_string(i), values, {}, std::nullopt});
  }
  FakeReader reader(ss::WorkbookKind::Xlsx, sheets);
  ReadBudget budget(ReadBudget::Limits{.cells = 3000});
  const auto book = read_workbook(reader, budget);
  // Passing the budget fails the whole read as TooLarge, unlike a sheet's own cap, which only
  // drops that sheet.
  EXPECT_EQ(testing::failure_of(book), ReadFailure(ReadError::TooLarge, "cell budget"));

  // Text counts for every cell that shows it, a shared string too.
  FakeReader shared(
      ss::WorkbookKind::Xlsx,
      {{"S",
        {{0, 0, ss::SharedText{0}}, {0, 1, ss::SharedText{0}}, {0, 2, ss::SharedText{0}}},
        {},
        std::nullopt}},
      {std::string(100, 'x')});
  ReadBudget text_budget(ReadBudget::Limits{.text_bytes = 250});
  EXPECT_EQ(read_workbook(shared, text_budget).error().detail, "text budget");
}

// A sheet name is kept up to kMaxSheetNameChars characters, cut at a
// character's end, in every workbook format; a name of 31 characters (what
// spreadsheet programs write) stays whole. Kept names take from the read's
// text budget: a workbook that lists more name text than it allows is too
// large.
TEST(ReadWorkbook, SheetNamesAreCutAndCounted) {
  namespace xls = testing::xls;
  const auto repeated = [](std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::string one_cell = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  const auto xlsx = [&](const std::string& name) {
    return testing::make_xlsx({{name, "", testing::sheet_xml(one_cell)}});
  };
  const auto ods = [](const std::string& name) {
    return testing::make_ods("<table:table table:name=\"" + name +
                             "\"><table:table-row><table:table-cell office:value-type=\"float\" "
                             "office:value=\"1\"/></table:table-row></table:table>");
  };
  // xls names are of 8-bit characters, at most 255.
  const auto xls_book = [](const std::string& name) {
    const Bytes number = xls::rec(0x0203, testing::cat({xls::cell(0, 0, 0), testing::f64(1)}));
    return xls::compound_file(xls::workbook_stream({}, {{name, {number}}}));
  };
  // A name of 31 characters fits in every format; it is the length the test treats as what
  // spreadsheet programs write.
  const std::string short_name(31, 's');
  const std::string accented = repeated("\u00e9", 150);
  // The 150 two-byte characters are cut to kMaxSheetNameChars characters, not bytes, so no
  // character is split.
  const std::string accented_cut = repeated("\u00e9", ss::kMaxSheetNameChars);
  struct Case {
    const char* what;
    Bytes bytes;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"xlsx, 31 characters", xlsx(short_name), short_name},
      {"xlsx, 150 two-byte characters", xlsx(accented), accented_cut},
      {"ods, 31 characters", ods(short_name), short_name},
      {"ods, 150 two-byte characters", ods(accented), accented_cut},
      {"xls, 31 characters", xls_book(short_name), short_name},
      {"xls, 255 characters", xls_book(std::string(255, 'x')),
       std::string(ss::kMaxSheetNameChars, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto book = read_workbook(c.bytes);
    ASSERT_TRUE(book) << book.error().detail;
    ASSERT_EQ(book->sheets.size(), 1u);
    EXPECT_EQ(book->sheets[0].name, c.name);
  }

  std::vector<testing::XlsxSheet> many;
  // Each name is a number followed by 90 letters, so fifty of them list far more name text than a
  // budget of 4,000 bytes.
  for (int i = 0; i < 50; ++i)
    many.push_back({std::to_string(i) + std::string(90, 'n'), "", testing::sheet_xml(one_cell)});
  ReadBudget budget(ReadBudget::Limits{.text_bytes = 4000});
  const auto opened = ss::open_workbook(testing::make_xlsx(many), budget);
  ASSERT_FALSE(opened);
  // The failure comes from open_workbook while it reads the workbook part, before any sheet is
  // read, and the detail begins with that part's path.
  EXPECT_EQ(opened.error(), "xl/workbook.xml: text budget");
}

// A workbook whose every sheet is past a size cap is too large, not damaged;
// one with a damaged sheet first is unreadable.
TEST(ReadWorkbook, NoSheetReadForItsSizeIsTooLarge) {
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, ss::Value>> corners = {
      {0, 0, ss::Float{1}}, {1'048'575, 16'383, ss::Float{2}}};
  FakeReader too_large(ss::WorkbookKind::Xlsx,
                       {{"Corners", corners, {}, std::nullopt}, {"Broken", {}, {}, "broken"}});
  // Corners fails for its size and Broken for damage. In both orders the reported failure is that
  // of the sheet listed first, with the sheet name prefixed.
  const auto large = read_fake(too_large);
  EXPECT_EQ(testing::failure_of(large),
            ReadFailure(ReadError::TooLarge, "sheet “Corners”: used range too large"));
  FakeReader broken(ss::WorkbookKind::Xlsx,
                    {{"Broken", {}, {}, "broken"}, {"Corners", corners, {}, std::nullopt}});
  EXPECT_EQ(testing::failure_of(read_fake(broken)),
            ReadFailure(ReadError::Unreadable, "sheet “Broken”: broken"));
}

// One row that widens cell by cell is read in linear time (its storage grows
// by half again, not to each new width): a row of 200,000 cells, which took
// minutes when it grew one cell at a time.
TEST(ReadWorkbook, OneVeryWideRowIsRead) {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, ss::Value>> row;
  // Values arrive left to right in one row, so each one widens the row by a single cell.
  for (std::uint32_t c = 0; c < 200'000; ++c) row.emplace_back(0, c, ss::Float{1});
  FakeReader reader(ss::WorkbookKind::Ods, {{"Wide", row, {}, std::nullopt}});
  const auto book = read_fake(reader);
  ASSERT_TRUE(book) << book.error();
  ASSERT_EQ(book->sheets[0].rows.size(), 1u);
  EXPECT_EQ(book->sheets[0].rows[0].size(), 200'000u);
  EXPECT_EQ(book->sheets[0].rows[0].back().text, "1");
}

// An ods row stopped by the budget inside its run of repeated cells: the
// reader stops at once, reading nothing it has let go of.
TEST(ReadWorkbook, AnOdsRowStoppedInsideItsCells) {
  // The first run of 3,000 repeated cells alone exceeds the budget of 1,000 cells.
  const auto bytes = testing::make_ods(
      "<table:table table:name=\"T\"><table:table-row>"
      "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
      "table:number-columns-repeated=\"3000\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"2\" "
      "table:number-columns-repeated=\"3000\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"3\"/>"
      "</table:table-row></table:table>");
  ReadBudget budget(ReadBudget::Limits{.cells = 1000});
  // open_workbook and read_workbook share one budget object, so the cells the reader expands count
  // against the same limit the collector checks.
  auto reader = ss::open_workbook(bytes, budget);
  ASSERT_TRUE(reader) << reader.error();
  const auto book = read_workbook(**reader, budget);
  EXPECT_EQ(testing::failure_of(book), ReadFailure(ReadError::TooLarge, "cell budget"));
}

TEST(ReadWorkbook, CellsShowingOneSharedStringShareItsText) {
  // The 200-byte string appears in two cells and "short" in one.
  const std::string long_text(200, 'x');
  FakeReader reader(
      ss::WorkbookKind::Xlsx,
      {{"S",
        {{0, 0, ss::SharedText{0}}, {1, 0, ss::SharedText{0}}, {2, 0, ss::SharedText{1}}},
        {},
        std::nullopt}},
      {long_text, "short"});
  const auto book = read_fake(reader);
  ASSERT_TRUE(book);
  const auto& rows = book->sheets[0].rows;
  EXPECT_EQ(rows[0][0].text, long_text);
  EXPECT_TRUE(rows[0][0].text.is_shared());
  // Both cells point at one buffer, so a string shown many times is stored once.
  EXPECT_EQ(rows[0][0].text.data(), rows[1][0].text.data());  // one copy of the text
  EXPECT_EQ(rows[2][0].text, "short");
}

// Real workbooks from two spreadsheet programs, through the whole path.
std::vector<std::string> texts(const Row& row) {
  std::vector<std::string> out;
  for (const auto& c : row) out.push_back(c.text.str());
  return out;
}

class ExampleWeek : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleWeek, ReadsAllText) {
  const auto book = read_workbook(testing::fixture_bytes(GetParam()));
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  const Sheet& s = book->sheets[0];
  // The sheet takes the name stored in the workbook, not the fixture's file name.
  EXPECT_EQ(s.name, "example-week");
  ASSERT_EQ(s.rows.size(), 9u);
  // The fixture rows are compared after trailing blanks are removed, matching the collector's
  // trimming.
  const auto expected = testing::without_trailing_blanks(testing::example_week_texts());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(texts(s.rows[r]), expected[r]) << r;
  for (const auto& row : s.rows) {
    for (const auto& c : row) EXPECT_TRUE(c.kind == CellKind::Text || c.kind == CellKind::Empty);
  }
  EXPECT_TRUE(book->notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExampleWeek,
                         ::testing::Values("example-week.gnumeric.xlsx",
                                           "example-week.libreoffice.xlsx",
                                           "example-week.libreoffice.xlsm",
                                           "example-week.gnumeric.ods",
                                           "example-week.libreoffice.ods"));

class TypedCells : public ::testing::TestWithParam<std::string> {};

TEST_P(TypedCells, KindsAndTexts) {
  // Each parameter is one fixture file written by one program in one format; every one must give
  // the same kinds and texts.
  const auto book = read_workbook(testing::fixture_bytes(GetParam()));
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  const auto& rows = book->sheets[0].rows;
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[1][0], typed(CellKind::Date, "2026-10-12", 0, ymd(2026, 10, 12)));
  // Dates, date-times and times read alike whichever program wrote which
  // format (an ods date-time keeps its time, an ods time is a Time).
  EXPECT_EQ(rows[8][0], typed(CellKind::DateTime, "2026-10-16 07:00", 420, ymd(2026, 10, 16)));
  EXPECT_EQ(rows[1][3], typed(CellKind::Time, "07:00", 420));
  EXPECT_EQ(rows[1][4], typed(CellKind::Time, "15:30", 930));
  EXPECT_EQ(rows[3][3], typed(CellKind::Time, "22:00", 1320));
  EXPECT_EQ(rows[3][4], typed(CellKind::Time, "02:00", 120));
  EXPECT_EQ(rows[2][1].text, "Martín Chávez");
  EXPECT_EQ(rows[4][2].kind, CellKind::Empty);
  EXPECT_EQ(rows[5][2].kind, CellKind::Empty);  // three spaces
  EXPECT_EQ(rows[6][2], number_cell(45000, "45000"));
  EXPECT_EQ(rows[2][5], number_cell(7.5, "7.5"));
  EXPECT_EQ(rows[6][5], number_cell(16, "16"));
  // The #N/A cell is emptied and produces the one note, prefixed with the sheet name "Shifts".
  EXPECT_EQ(rows[7][5], Cell::empty());  // #N/A, emptied and counted
  EXPECT_EQ(rows[1][6], typed(CellKind::Bool, "true"));
  EXPECT_EQ(rows[2][6], typed(CellKind::Bool, "false"));
  EXPECT_EQ(
      book->notes,
      (std::vector<std::string>{
          "Shifts: 1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty."}));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TypedCells,
    ::testing::Values("typed-cells.gnumeric.xlsx", "typed-cells.libreoffice.xlsx",
                      "typed-cells.libreoffice.xlsm", "typed-cells.gnumeric.ods",
                      "typed-cells.libreoffice.ods", "typed-cells.gnumeric.xls",
                      "typed-cells.libreoffice.xls"));

class MergedAndSheets : public ::testing::TestWithParam<std::string> {};

TEST_P(MergedAndSheets, AllSheetsAndTheirMerges) {
  // Each fixture holds four sheets, and they are expected in the order the workbook lists them.
  const auto book = read_workbook(testing::fixture_bytes(GetParam()));
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 4u);
  std::vector<std::string> names;
  for (const auto& s : book->sheets) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Week 42", "Blank", "Old"}));
  const Sheet& week = book->sheets[1];
  EXPECT_EQ(texts(week.rows[0]), (std::vector<std::string>{"Week 42 — Crew schedule"}));
  EXPECT_EQ(texts(week.rows[3]),
            (std::vector<std::string>{"", "", "", "Smith remodel", "Smith remodel"}));
  std::vector<MergedRange> merged = week.merged;
  // Merges are sorted by first row before comparing, since formats may list them in different
  // orders.
  std::sort(merged.begin(), merged.end(),
            [](const auto& a, const auto& b) { return a.first_row < b.first_row; });
  EXPECT_EQ(merged, (std::vector<MergedRange>{{0, 0, 0, 5}, {2, 0, 3, 0}}));
  // The blank sheet may come back with no rows or with only empty rows, and either passes.
  EXPECT_TRUE(book->sheets[2].rows.empty() ||
              std::all_of(book->sheets[2].rows.begin(), book->sheets[2].rows.end(),
                          [](const Row& r) { return r.empty(); }));
  EXPECT_EQ(texts(book->sheets[3].rows[2]),
            (std::vector<std::string>{"Tom Shah", "Shop", "1420 Johnson St"}));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MergedAndSheets,
    ::testing::Values("merged-and-sheets.gnumeric.xlsx", "merged-and-sheets.libreoffice.xlsx",
                      "merged-and-sheets.libreoffice.xlsm", "merged-and-sheets.gnumeric.ods",
                      "merged-and-sheets.libreoffice.ods", "merged-and-sheets.gnumeric.xls",
                      "merged-and-sheets.libreoffice.xls"));

TEST(ReadWorkbook, DamagedFilesAreUnreadable) {
  // A file that is neither container type names both in its detail. A bad sheet part puts the
  // sheet name and the part's path before the XML error. A ZIP without a workbook has a detail of
  // its own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"damaged-truncated.xlsx", "neither a compound file nor a ZIP package: Not a zip archive"},
      {"damaged-bad-sheet-xml.xlsx",
       "sheet \u201Cexample-week\u201D: xl/worksheets/sheet1.xml: XML MismatchedEndTag at 2088"},
      {"damaged-zip-no-workbook.zip", "not a workbook package"},
      {"damaged-random.bin", "neither a compound file nor a ZIP package: Not a zip archive"},
  };
  for (const auto& [file, detail] : cases) {
    const auto book = read_workbook(testing::fixture_bytes(file));
    // Every damaged file is Unreadable, not TooLarge, and must give exactly the expected detail.
    EXPECT_EQ(testing::failure_of(book), ReadFailure(ReadError::Unreadable, detail)) << file;
  }
}

}  // namespace
}  // namespace kestrova
