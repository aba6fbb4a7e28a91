/*
 * Tests the XLSB reader from the outside, first against real files and then against packages and
 * record streams built in memory. Real fixture files check sheet listing, cell values, the 1904
 * date shift and refusal of truncated packages. Hand-built packages check how relationships lead
 * from workbook sheets to their parts. Smaller tests drive the record reader, workbook, style and
 * shared string readers directly with SpanInput. The worksheet tests go through read_one and check
 * each cell kind and each damage message, which names the part and the record offset.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "byte_writer.h"
#include "spreadsheet/spreadsheet.h"
#include "test_files.h"
#include "workbook_values.h"
#include "xlsb_records.h"
#include "xlsb_writer.h"
#include "zip_packages.h"

namespace kestrova::spreadsheet {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::at;
using testing::cat;
using testing::f64;
using testing::u16;
using testing::u32;
using testing::wide;

using testing::xlsb::cell;
using testing::xlsb::part;
using testing::xlsb::rec;
using testing::xlsb::relationships;
using testing::xlsb::row;
using testing::xlsb::sheet_data;
using testing::xlsb::text;
using testing::xlsb::wstr;

// ---------------------------------------------------------------------------
// Real files.

Bytes fixture(const std::string& name) {
  // Fixtures come from the third-party subdirectory of the test files, read whole into memory.
  return testing::fixture_bytes("third-party/" + name);
}

// True only for a DateTimeSerial that is not a duration and lies within 1e-5 of want, so text or a
// float that happens to equal the serial still fails.
bool serial_near(const Value& v, double want) {
  const auto* s = std::get_if<DateTimeSerial>(&v);
  return s != nullptr && !s->duration && std::abs(s->value - want) < 1e-5;
}

TEST(XlsbFixtures, TestWorkbookInBothDateSystemsReadsTheSameValues) {
  // The 1904 file stores its dates 1462 days lower; both must arrive in the 1900 count.
  for (const char* name : {"pyxlsb-test.xlsb", "pyxlsb-test_1904.xlsb"}) {
    // Both files run through the same assertions, so a 1904 file passes only if its serials come
    // out equal to the 1900 file's.
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    auto wb = testing::open(bytes);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->kind(), WorkbookKind::Xlsb);
    ASSERT_EQ(wb->sheets().size(), 1u);
    EXPECT_EQ(wb->sheets()[0].name, "Test");
    EXPECT_FALSE(wb->sheets()[0].hidden);
    auto r = wb->sheet_range("Test");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->height, 5u);
    EXPECT_EQ(r->width, 8u);
    // Column 4 of the first row is Empty while the row still spans 8 columns, so the range is a
    // rectangle padded with Empty.
    const std::vector<Value> row1 = {Text{"A"}, Text{"B"}, Text{"A"}, Text{"B"}, Empty{}};
    for (std::uint32_t c = 0; c < row1.size(); ++c) EXPECT_EQ(at(*r, 0, c), row1[c]) << c;
    // The four numbers repeat across all 8 columns, so column 5 is checked against numbers[1] =
    // 42.1337.
    const double numbers[] = {1, 42.1337, -1, -42.1337};
    for (std::uint32_t c = 0; c < 8; ++c)
      EXPECT_EQ(at(*r, 1, c), Value{Float{numbers[c % 4]}}) << c;
    const std::vector<Value> row3 = {Boolean{true}, Boolean{false}, Boolean{true}, Boolean{false}};
    for (std::uint32_t c = 0; c < row3.size(); ++c) EXPECT_EQ(at(*r, 2, c), row3[c]) << c;
    const std::vector<Value> row4 = {ErrorValue{0}, ErrorValue{5}, ErrorValue{0}, ErrorValue{5}};
    for (std::uint32_t c = 0; c < row4.size(); ++c) EXPECT_EQ(at(*r, 3, c), row4[c]) << c;
    // A date-only cell keeps the whole serial 43096 in both files, which means the 1904 file's
    // smaller stored serial has had 1462 added to it.
    for (std::uint32_t c : {0u, 3u}) EXPECT_TRUE(serial_near(at(*r, 4, c), 43096)) << c;
    for (std::uint32_t c : {1u, 4u})
      EXPECT_TRUE(serial_near(at(*r, 4, c), 0.754167)) << "times stay times " << c;
    // These columns hold a date with a time, so only the day is compared, since the fraction is
    // checked by the time columns.
    for (std::uint32_t c : {2u, 5u})
      EXPECT_EQ(std::floor(std::get<DateTimeSerial>(at(*r, 4, c)).value), 43096) << c;
    // A workbook with no merges gives an empty list rather than an error.
    auto merged = wb->merged_regions("Test");
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->empty());
  }
}

// Every cell here is formatted with a built-in date or time format, so only the format id makes
// these cells dates.
TEST(XlsbFixtures, DatesUseBuiltInFormats) {
  const Bytes bytes = fixture("pyxlsb-dates.xlsb");
  auto wb = testing::open(bytes);
  ASSERT_TRUE(wb);
  auto r = wb->sheet_range("Sheet1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(serial_near(at(*r, 0, 0), 43893));
  EXPECT_TRUE(serial_near(at(*r, 1, 0), 0.920139));
  EXPECT_TRUE(serial_near(at(*r, 2, 0), 43893.920139));
}

// The chart sheet gets no entry in sheets() and no range, and the sheets on either side of it keep
// their order.
TEST(XlsbFixtures, ChartSheetsAreLeftOut) {
  const Bytes bytes = fixture("pyxlsb-test_chart_sheet.xlsb");
  auto wb = testing::open(bytes);
  ASSERT_TRUE(wb);
  std::vector<std::string> names;
  for (const auto& s : wb->sheets()) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Sheet1", "Sheet3"}));
  for (const char* name : {"Sheet1", "Sheet3"}) {
    auto r = wb->sheet_range(name);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(at(*r, 0, 0), Value{Text{std::string(name) + " A1"}});
  }
  EXPECT_FALSE(wb->sheet_range("Chart1"));
}

TEST(XlsbFixtures, CutPackagesFailCleanly) {
  const Bytes whole = fixture("pyxlsb-test.xlsb");
  // Cutting at half, near the end and at 100 bytes each damage a different part of the zip, and
  // every one must make opening fail instead of returning a partial workbook.
  for (std::size_t keep : {whole.size() / 2, whole.size() - 30, std::size_t{100}}) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_FALSE(testing::opens(cut)) << keep;
  }
}

// ---------------------------------------------------------------------------
// Packages put together here.

TEST(XlsbPackage, FollowsRelationshipsAndSkipsChartSheets) {
  // The 0x0099 record with value 1 puts this workbook in the 1904 date system, and each 0x009C
  // record carries a state, an id, a relationship id and a name; the third sheet has state 1 and
  // so is hidden.
  const Bytes workbook =
      part({rec(0x0083, {}), rec(0x0099, u32(1)),
            rec(0x009C, cat({u32(0), u32(1), wstr(u"rId1"), wstr(u"Data")})),
            rec(0x009C, cat({u32(0), u32(2), wstr(u"rId2"), wstr(u"Chart")})),
            rec(0x009C, cat({u32(1), u32(3), wstr(u"rId3"), wstr(u"Gone")})), rec(0x0084, {})});
  // The one shared string sits after its option byte 0, giving index 0 = "Oak Ridge".
  const Bytes strings =
      part({rec(0x009F, cat({u32(1), u32(1)})), rec(0x0013, cat({{0}, wstr(u"Oak Ridge")}))});
  // Cell format 1 points at format 14, so the RK cell below that uses style 1 reads as a date.
  const Bytes styles = part({rec(0x0269, u32(2)), rec(0x002F, cat({u16(0), u16(0), Bytes(12, 0)})),
                             rec(0x002F, cat({u16(0), u16(14), Bytes(12, 0)})), rec(0x026A, {})});
  // RK value (41634 << 2) | 2 has the integer flag set and the divide-by-100 flag clear, so it
  // reads as 41634 before the date shift.
  const Bytes sheet = sheet_data({row(1), rec(0x0007, cat({cell(0, 0), u32(0)})),
                                  rec(0x0002, cat({cell(1, 1), u32((41634u << 2) | 2)}))});
  // Targets mix an absolute path, a path relative to xl/ and one with ./ and .. segments, so all
  // three ways of resolving a target are exercised.
  const std::string rels =
      relationships({{"rId1", "worksheet", "/xl/worksheets/data.bin"},
                     {"rId2", "chartsheet", "chartsheets/sheet1.bin"},
                     {"rId3", "worksheet", "./worksheets/../worksheets/missing.bin"},
                     {"rId4", "sharedStrings", "sharedStrings.bin"},
                     {"rId5", "styles", "styles.bin"}});
  // No part is added for missing.bin, so "Gone" resolves to a part that is not in the zip.
  const Bytes package = testing::make_zip({{"xl/workbook.bin", text(workbook)},
                                           {"xl/_rels/workbook.bin.rels", rels},
                                           {"xl/worksheets/data.bin", text(sheet)},
                                           {"xl/sharedStrings.bin", text(strings)},
                                           {"xl/styles.bin", text(styles)}});
  auto wb = testing::open(package);
  ASSERT_TRUE(wb);
  // Only two sheets are listed because the chartsheet relationship drops "Chart".
  ASSERT_EQ(wb->sheets().size(), 2u);
  EXPECT_EQ(wb->sheets()[0].name, "Data");
  EXPECT_EQ(wb->sheets()[1].name, "Gone");
  EXPECT_TRUE(wb->sheets()[1].hidden);
  auto r = wb->sheet_range("Data");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(at(*r, 1, 0), Value{Text{"Oak Ridge"}});
  // Because of the 1904 flag, 41634 becomes 41634 + 1462 = 43096.
  EXPECT_EQ(at(*r, 1, 1), (Value{DateTimeSerial{41634 + 1462, false}}));
  // A sheet whose part cannot be found is still listed, and only asking for its range fails.
  EXPECT_FALSE(wb->sheet_range("Gone")) << "its part is missing";

  // Relationships that are not well-formed fail the workbook; without them no
  // sheet has a part.
  EXPECT_EQ(testing::opens(
                testing::make_zip({{"xl/workbook.bin", text(workbook)},
                                   {"xl/_rels/workbook.bin.rels", "<Relationships><Relationship"}}))
                .error(),
            "xl/_rels/workbook.bin.rels: XML UnexpectedEof at 15");
  // With no relationships file the workbook still opens, but no sheet has a path, hence the empty
  // name before the colon below.
  wb = testing::open(testing::make_zip({{"xl/workbook.bin", text(workbook)}}));
  ASSERT_TRUE(wb);
  // The last check opens a workbook part that is one 0x009C header whose size is larger than the
  // bytes that follow it.
  EXPECT_EQ(wb->sheet_range("Data").error(), ": sheet part missing or unreadable: no such entry");
  // A damaged workbook part fails it too.
  EXPECT_FALSE(testing::opens(testing::make_zip(
      {{"xl/workbook.bin", text(Bytes{0x9C, 0x01, 0x20})}, {"xl/_rels/workbook.bin.rels", rels}})));
}

// ---------------------------------------------------------------------------
// Records, one behaviour at a time.

TEST(XlsbRecords, HeadersUseSevenBitGroups) {
  // A two-byte type (0x0269) and a two-byte size (200).
  const Bytes data(200, 7);
  // Type 0x0269 and size 200 are each above 127, so each needs a second seven-bit byte.
  const Bytes bytes = cat({rec(0x0269, data), rec(0x0001, {})});
  xlsb::SpanInput input(bytes);
  xlsb::RecordReader reader(input);
  auto first = reader.next();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->type, 0x0269u);
  EXPECT_EQ((*first)->data.size(), 200u);
  auto second = reader.next();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->type, 1u);
  auto end = reader.next();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);

  // Each input is refused: a group left open with no byte after it, a type longer than two bytes,
  // a size longer than four bytes, or a size larger than the bytes that remain.
  const Bytes bad[] = {
      {0x81},                                // type cut off
      {0x81, 0x81, 0x81, 0x00},              // type of three bytes
      {0x01, 0x85},                          // size cut off
      {0x01, 0x80, 0x80, 0x80, 0x80, 0x01},  // size of five bytes
      {0x01, 0x05, 0x00},                    // size past the part
  };
  for (const auto& b : bad) {
    xlsb::SpanInput input(b);
    xlsb::RecordReader r(input);
    EXPECT_FALSE(r.next()) << b.size();
  }
  // A record longer than any real part holds is refused before it is read.
  const Bytes huge = {0x01, 0x80, 0x80, 0x80, 0x10};  // 2^25 bytes
  // Four bytes are a legal length for the size, and 0x10 in the fourth group gives 0x10 << 21 =
  // 2^25, which the reader refuses before it tries to take that many bytes.
  xlsb::SpanInput huge_input(huge);
  xlsb::RecordReader huge_reader(huge_input);
  EXPECT_EQ(huge_reader.next().error(), "record too long at offset 0");
}

TEST(XlsbRecords, WorkbookPartListsSheetsWithStatesAndDateSystem) {
  // Here the 0x0099 record's first word is 1 and a second word follows, and date1904 still comes
  // out true.
  const Bytes wb = part({rec(0x0083, {}), rec(0x0099, cat({u32(1), u32(0)})),
                         rec(0x009C, cat({u32(0), u32(1), wstr(u"rId1"), wstr(u"Shown")})),
                         rec(0x009C, cat({u32(1), u32(2), wstr(u"rId2"), wstr(u"Hidden")})),
                         rec(0x009C, cat({u32(2), u32(3), u32(0xFFFFFFFF), wstr(u"Très caché")})),
                         rec(0x0084, {})});
  xlsb::SpanInput wb_in(wb);
  auto got = xlsb::read_workbook_part(wb_in);
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->date1904);
  ASSERT_EQ(got->sheets.size(), 3u);
  EXPECT_EQ(got->sheets[0].name, "Shown");
  EXPECT_EQ(got->sheets[0].relationship, "rId1");
  EXPECT_FALSE(got->sheets[0].hidden);
  EXPECT_TRUE(got->sheets[1].hidden);
  EXPECT_EQ(got->sheets[2].name, "Très caché");
  // A relationship id of 0xFFFFFFFF reads as an empty string, not as a failure.
  EXPECT_EQ(got->sheets[2].relationship, "");
  // States 1 and 2 both count as hidden, and only state 0 is shown.
  EXPECT_TRUE(got->sheets[2].hidden);

  // A name whose length runs past its record fails the workbook.
  const Bytes damaged =
      part({rec(0x009C, cat({u32(0), u32(1), wstr(u"rId1"), u32(1000), u16('A')}))});
  // The declared length of 1000 characters runs past the one character stored, so the whole
  // workbook read fails.
  xlsb::SpanInput damaged_in(damaged);
  EXPECT_EQ(xlsb::read_workbook_part(damaged_in).error(), "sheet record is damaged");
}

TEST(XlsbRecords, OnlyCellFormatsIndexCells) {
  // cellStyleXfs first (date format 14, must not count), then cellXfs: General,
  // custom elapsed, custom date, built-in 22, a redefined built-in 14.
  const Bytes styles = part(
      {rec(0x002C, cat({u16(164), wstr(u"[h]:mm")})),
       rec(0x002C, cat({u16(165), wstr(u"d/m/yyyy")})), rec(0x002C, cat({u16(14), wstr(u"0.00")})),
       rec(0x0272, u32(1)), rec(0x002F, cat({u16(0xFFFF), u16(14), Bytes(12, 0)})), rec(0x0273, {}),
       rec(0x0269, u32(5)), rec(0x002F, cat({u16(0), u16(0), Bytes(12, 0)})),
       rec(0x002F, cat({u16(0), u16(164), Bytes(12, 0)})),
       rec(0x002F, cat({u16(0), u16(165), Bytes(12, 0)})),
       rec(0x002F, cat({u16(0), u16(22), Bytes(12, 0)})),
       rec(0x002F, cat({u16(0), u16(14), Bytes(12, 0)})), rec(0x026A, {})});
  xlsb::SpanInput in(styles);
  // Only the records between 0x0269 and 0x026A count, so the list has five entries and the
  // format-14 record in the earlier block is skipped.
  auto got = xlsb::read_cell_formats(in);
  ASSERT_TRUE(got) << got.error();
  // Formats are looked up by id: 164 "[h]:mm" gives Duration, 165 gives DateTime, built-in 22
  // gives DateTime, and 14 gives Plain because it was redefined as "0.00".
  EXPECT_EQ(*got,
            (std::vector<NumberFormatKind>{NumberFormatKind::Plain, NumberFormatKind::Duration,
                                           NumberFormatKind::DateTime, NumberFormatKind::DateTime,
                                           NumberFormatKind::Plain}));
}

TEST(XlsbRecords, SharedStringsSkipTheirOptionByte) {
  // The second string has option byte 1 and four bytes after its text, and those extra bytes must
  // not reach the string.
  const Bytes sst =
      part({rec(0x009F, cat({u32(2), u32(2)})), rec(0x0013, cat({{0}, wstr(u"Dan Lee")})),
            rec(0x0013, cat({{1}, wstr(u"Inés"), u32(0)})), rec(0x00A0, {})});
  ReadBudget budget;
  xlsb::SpanInput in(sst);
  auto got = xlsb::read_shared_strings(in, budget);
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(got->at(0), "Dan Lee");
  EXPECT_EQ(got->at(1), "Inés");
  // The length 5 is more than the one character present, so reading fails.
  const Bytes damaged = part({rec(0x0013, cat({{0}, u32(5), u16('x')}))});
  xlsb::SpanInput damaged_in(damaged);
  EXPECT_EQ(xlsb::read_shared_strings(damaged_in, budget).error(), "shared string is damaged");
}

// Wraps one worksheet part in a workbook whose sheet is named "S" and whose only shared string is
// "shared", so string index 0 gives "shared".
std::expected<testing::TestRange, std::string> read_one(const Bytes& sheet, bool date1904 = false) {
  auto wb = testing::open(testing::xlsb::one_sheet(sheet, {u"shared"}, date1904));
  if (!wb) return std::unexpected("no workbook");
  return wb->sheet_range("S");
}

TEST(XlsbRecords, WorksheetCellsOfEveryKind) {
  const Bytes sheet = sheet_data({
      row(2), rec(0x0001, cell(0, 1)),                         // blank: no value, no extent
      rec(0x0002, cat({cell(1, 0), u32((7u << 2) | 2)})),      // RK integer
      rec(0x0002, cat({cell(2, 0), u32((1234u << 2) | 3)})),   // RK integer / 100
      rec(0x0002, cat({cell(3, 1), u32((41634u << 2) | 2)})),  // RK date
      rec(0x0005, cat({cell(4, 0), f64(0.1)})),
      rec(0x0005, cat({cell(5, 2), f64(1.5)})),  // duration
      rec(0x0003, cat({cell(6, 0), {0x2A}})), rec(0x0004, cat({cell(7, 0), {1}})), row(3),
      rec(0x0007, cat({cell(1, 0), u32(0)})), rec(0x0006, cat({cell(2, 0), wstr(u"inline")})),
      rec(0x003E, cat({cell(3, 0), {0}, wstr(u"rich"), u32(0)})),
      rec(0x0008, cat({cell(4, 0), wstr(u"=text"), u16(0), u32(0)})),
      rec(0x0009, cat({cell(5, 1), f64(41634.5), u16(0), u32(0)})),
      rec(0x000A, cat({cell(6, 0), {0}, u16(0), u32(0)})),
      rec(0x000B, cat({cell(7, 0), {0x07}, u16(0), u32(0)})),
      rec(0x0005, cat({cell(8, 99), f64(2)})),  // a style index past the table is General
  });
  // The same part is read in both date systems, and only the serials of date-styled cells move.
  for (bool date1904 : {false, true}) {
    SCOPED_TRACE(date1904);
    auto r = read_one(sheet, date1904);
    ASSERT_TRUE(r) << r.error();
    // The blank cell at column 0 adds no extent, so the range starts at column 1; row 2 runs to
    // column 7 and row 3 to column 8, which gives width 8 and height 2.
    EXPECT_EQ(r->top, 2u);
    EXPECT_EQ(r->left, 1u);
    EXPECT_EQ(r->height, 2u);
    EXPECT_EQ(r->width, 8u);
    const double shift = date1904 ? 1462 : 0;
    // RK (1234 << 2) | 3 sets both flags, giving 1234 / 100 = 12.34; style 2 makes 1.5 a duration,
    // which does not shift with the date system.
    const std::vector<Value> row2 = {Float{7},
                                     Float{12.34},
                                     DateTimeSerial{41634 + shift, false},
                                     Float{0.1},
                                     DateTimeSerial{1.5, true},
                                     ErrorValue{1},
                                     Boolean{true}};
    for (std::uint32_t c = 0; c < row2.size(); ++c) EXPECT_EQ(at(*r, 2, c + 1), row2[c]) << c;
    // The formula cells give their stored result: "=text" stays text, and the number result with
    // style 1 becomes a date.
    const std::vector<Value> row3 = {Text{"shared"},
                                     Text{"inline"},
                                     Text{"rich"},
                                     Text{"=text"},
                                     DateTimeSerial{41634.5 + shift, false},
                                     Boolean{false},
                                     ErrorValue{0},
                                     Float{2}};
    for (std::uint32_t c = 0; c < row3.size(); ++c) EXPECT_EQ(at(*r, 3, c + 1), row3[c]) << c;
  }
}

TEST(XlsbRecords, DamagedWorksheetsFail) {
  struct Case {
    const char* what;
    Bytes sheet;
  };
  // Each message names the failing rule and the offset of the record, and read_one adds the part
  // path to it.
  const Case cases[] = {
      {"shared string index out of range at offset 52",
       sheet_data({row(0), rec(0x0007, cat({cell(0, 0), u32(1)}))})},
      {"cell record outside a row at offset 25", sheet_data({rec(0x0005, cat({cell(0, 0), f64(1)}))})},
      {"number cell is too short at offset 52", sheet_data({row(0), rec(0x0005, cat({cell(0, 0), u32(1)}))})},
      {"string cell is damaged at offset 52",
       sheet_data({row(0), rec(0x0006, cat({cell(0, 0), u32(0x7FFFFFFF), u16('a')}))})},
      {"row number is outside the sheet at offset 25", sheet_data({row(0x100000)})},
      {"column number is outside the sheet at offset 52",
       sheet_data({row(0), rec(0x0005, cat({cell(0x4000, 0), f64(1)}))})},
      {"record runs past the end of the part at offset 52", [] {
         Bytes b = sheet_data({row(0), rec(0x0005, cat({cell(0, 0), f64(1)}))});
         // Dropping the last 8 bytes leaves a record header whose size is larger than the bytes
         // left in the part.
         b.resize(b.size() - 8);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_one(c.sheet).error(), std::string("xl/worksheets/sheet1.bin: ") + c.what);
  }
  // Cells outside the sheet data (none should be there) are not read.
  const Bytes outside = cat({rec(0x0005, cat({cell(0, 0), f64(1)})), sheet_data({})});
  // The number record comes before the sheet data opens, so it is skipped instead of raising the
  // "outside a row" error.
  auto r = read_one(outside);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->cells.empty());
}

// Merged cells (after the sheet data) are merged regions, as in xlsx and xls.
TEST(XlsbRecords, MergedCells) {
  // Arguments go in the record's order: first row, last row, first column, last column.
  auto merge = [](std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2) {
    return rec(0x00B0, cat({u32(r1), u32(r2), u32(c1), u32(c2)}));
  };
  const Bytes sheet = cat({sheet_data({row(0), rec(0x0007, cat({cell(0, 0), u32(0)}))}),
                           rec(0x00B1, u32(3)), merge(0, 0, 0, 5), merge(2, 3, 0, 0),
                           merge(4, 3, 0, 0),  // first row after last: dropped
                           rec(0x00B2, {})});
  auto wb = testing::open(testing::xlsb::one_sheet(sheet, {u"Week 42"}));
  ASSERT_TRUE(wb);
  EXPECT_EQ(at(*wb->sheet_range("S"), 0, 0), Value{Text{"Week 42"}});
  // MergedRegion lists first row, first column, last row, last column, so merge(2, 3, 0, 0)
  // becomes {2, 0, 3, 0}, and the reversed merge(4, 3, 0, 0) is left out.
  EXPECT_EQ(*wb->merged_regions("S"), (std::vector<MergedRegion>{{0, 0, 0, 5}, {2, 0, 3, 0}}));
  // A merge ending at row 0x100000 fails the whole sheet read, not just the merge list.
  const Bytes outside = cat({sheet_data({}), merge(0, 0x100000, 0, 1)});
  EXPECT_EQ(read_one(outside).error(),
            "xl/worksheets/sheet1.bin: merged cell outside the sheet at offset 31");
}

}  // namespace
}  // namespace kestrova::spreadsheet
