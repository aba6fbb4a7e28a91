/*
 * Tests the xls reader on real fixture files from two programs and on small BIFF streams built
 * record by record and wrapped in a compound file. The helpers here each build one record from the
 * writer's cell header and byte helpers; workbook_stream combines a list of globals records with
 * named sheets, and open_stream opens the result. The cases cover number formats and date systems,
 * RK and MULRK numbers, formula results, shared strings split over CONTINUE records, and code
 * pages for 8-bit strings. They also cover sheet lists, nested substreams, and which damage loses
 * one cell, fails one sheet, or fails the whole open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "byte_writer.h"
#include "failure_of.h"
#include "fixture_tables.h"
#include "spreadsheet/spreadsheet.h"
#include "test_files.h"
#include "workbook_values.h"
#include "xls_writer.h"

namespace kestrova::spreadsheet {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::at;
using testing::cat;
using testing::f64;
using testing::fixture_bytes;
using testing::u16;
using testing::u32;
using testing::wide;

// ---------------------------------------------------------------------------
// Writing small BIFF8 workbooks.

using testing::xls::bof;
using testing::xls::cell;
using testing::xls::compound_file;
using testing::xls::eof;
using testing::xls::label_sst;
using testing::xls::latin;
using testing::xls::rec;
using testing::xls::workbook_stream;
// Only the format id field is nonzero. An XF's position among the globals' XF records is the index
// that cells refer to.
Bytes xf(std::uint16_t format) {
  return rec(0x00E0, cat({u16(0), u16(format), Bytes(16, 0)}));
}
// Binds id to a format code; the 0 option byte marks the code's characters as 8-bit.
Bytes format(std::uint16_t id, std::string_view code) {
  return rec(0x041E,
             cat({u16(id), u16(static_cast<std::uint16_t>(code.size())), {0}, latin(code)}));
}
// Cell header with XF index x, then the value as an 8-byte double.
Bytes number(std::uint16_t r, std::uint16_t c, std::uint16_t x, double v) {
  return rec(0x0203, cat({cell(r, c, x), f64(v)}));
}
// Cell header with XF index x, then the packed 32-bit RK value.
Bytes rk(std::uint16_t r, std::uint16_t c, std::uint16_t x, std::uint32_t v) {
  return rec(0x027E, cat({cell(r, c, x), u32(v)}));
}
// The count field holds characters, so a wide string of n bytes counts n / 2. The option byte is 1
// for 16-bit characters and 0 for 8-bit.
Bytes label(std::uint16_t r, std::uint16_t c, const Bytes& chars, bool is_wide) {
  const std::size_t n = is_wide ? chars.size() / 2 : chars.size();
  return rec(0x0204, cat({cell(r, c, 0),
                          u16(static_cast<std::uint16_t>(n)),
                          {static_cast<std::uint8_t>(is_wide)},
                          chars}));
}
// The byte after the value chooses between a boolean (0) and an error code (1).
Bytes boolerr(std::uint16_t r, std::uint16_t c, std::uint8_t v, bool error) {
  return rec(0x0205, cat({cell(r, c, 0), {v, static_cast<std::uint8_t>(error)}}));
}
// Cell header, then the 8-byte cached result; the fields after it are zero, and no formula tokens
// follow.
Bytes formula(std::uint16_t r, std::uint16_t c, std::uint16_t x, const Bytes& result) {
  return rec(0x0006, cat({cell(r, c, x), result, u16(0), u32(0), u16(0)}));
}
// An 8-byte formula result whose last two bytes are 0xFF, so it is not a double; the first byte
// picks the kind. In these tests type 0 takes its text from the following STRING record, 1 is a
// boolean, 2 an error code, and 3 an empty string.
Bytes special(std::uint8_t type, std::uint8_t value) {
  return Bytes{type, 0, value, 0, 0, 0, 0xFF, 0xFF};
}
// The length, an option byte of 0 for 8-bit characters, then the characters.
Bytes string_rec(std::string_view s) {
  return rec(0x0207, cat({u16(static_cast<std::uint16_t>(s.size())), {0}, latin(s)}));
}
Bytes codepage(std::uint16_t cp) {
  return rec(0x0042, u16(cp));
}

// Wraps the stream in a compound file under name, Workbook unless a test names another.
std::unique_ptr<testing::TestWorkbook> open_stream(const Bytes& stream,
                                                   std::u16string_view name = u"Workbook") {
  return testing::open(compound_file(stream, name));
}

// ---------------------------------------------------------------------------
// Real files made by two spreadsheet programs.

const char* const kPrograms[] = {"gnumeric", "libreoffice"};

TEST(XlsFixtures, ExampleWeekReadsItsTextGrid) {
  const auto expected = testing::example_week_texts();
  // The BIFF5 file keeps its strings in Windows-1252 ("Martín Chávez" as ED/E1).
  for (const char* program : {"gnumeric", "libreoffice", "gnumeric.biff5"}) {
    SCOPED_TRACE(program);
    // For example, example-week.gnumeric.xls or example-week.gnumeric.biff5.xls.
    const Bytes bytes = fixture_bytes(std::string("example-week.") + program + ".xls");
    auto wb = testing::open(bytes);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->kind(), WorkbookKind::Xls);
    ASSERT_EQ(wb->sheets().size(), 1u);
    EXPECT_EQ(wb->sheets()[0].name, "example-week");
    auto range = wb->sheet_range("example-week");
    ASSERT_TRUE(range) << range.error();
    EXPECT_EQ(range->top, 0u);
    EXPECT_EQ(range->left, 0u);
    EXPECT_EQ(range->height, 9u);
    EXPECT_EQ(range->width, 6u);
    for (std::uint32_t r = 0; r < 9; ++r) {
      for (std::uint32_t c = 0; c < 6; ++c) {
        // Blank cells in the expected grid must read as Empty; every other cell must read as
        // exactly that text.
        const Value want = expected[r][c].empty() ? Value{Empty{}} : Value{Text{expected[r][c]}};
        EXPECT_EQ(at(*range, r, c), want) << "row " << r << " col " << c;
      }
    }
  }
}

TEST(XlsFixtures, MergedAndSheetsKeepsHiddenSheetsAndMerges) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const Bytes bytes = fixture_bytes(std::string("merged-and-sheets.") + program + ".xls");
    auto wb = testing::open(bytes);
    ASSERT_TRUE(wb);
    const auto& sheets = wb->sheets();
    ASSERT_EQ(sheets.size(), 4u);
    const std::pair<const char*, bool> want[] = {
        {"Notes", false}, {"Week 42", false}, {"Blank", false}, {"Old", true}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(sheets[i].name, want[i].first);
      EXPECT_EQ(sheets[i].hidden, want[i].second) << sheets[i].name;
    }
    auto week = wb->sheet_range("Week 42");
    ASSERT_TRUE(week) << week.error();
    EXPECT_EQ(at(*week, 0, 0), Value{Text{"Week 42 — Crew schedule"}});
    EXPECT_EQ(at(*week, 0, 1), Value{Empty{}});
    EXPECT_EQ(at(*week, 2, 0), Value{Text{"Richard Keller"}});
    EXPECT_EQ(at(*week, 3, 0), Value{Empty{}});
    EXPECT_EQ(at(*week, 3, 3), Value{Text{"Smith remodel"}});
    EXPECT_EQ(at(*week, 4, 0), Value{Text{"Martín Chávez"}});
    auto merged = wb->merged_regions("Week 42");
    ASSERT_TRUE(merged) << merged.error();
    // Sorting by top-left corner keeps the comparison independent of the order in which the file
    // stores its regions.
    std::vector<MergedRegion> sorted = *merged;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first_row, a.first_col) < std::tie(b.first_row, b.first_col);
    });
    EXPECT_EQ(sorted, (std::vector<MergedRegion>{{0, 0, 0, 5}, {2, 0, 3, 0}}));

    auto blank = wb->sheet_range("Blank");
    ASSERT_TRUE(blank) << blank.error();
    // An empty sheet has zero area and no cells.
    EXPECT_EQ(blank->height * blank->width, 0u);
    EXPECT_TRUE(blank->cells.empty());
    auto blank_merged = wb->merged_regions("Blank");
    ASSERT_TRUE(blank_merged);
    EXPECT_TRUE(blank_merged->empty());

    auto old = wb->sheet_range("Old");
    ASSERT_TRUE(old) << old.error();
    EXPECT_EQ(old->height, 3u);
    EXPECT_EQ(old->width, 3u);
    EXPECT_EQ(at(*old, 2, 2), Value{Text{"1420 Johnson St"}});
    // An unknown sheet name gives an error.
    EXPECT_FALSE(wb->sheet_range("Missing"));
  }
}

TEST(XlsFixtures, TypedCellsCarryTheirKinds) {
  // Dates and times must be serials that are not durations; the tolerance allows for binary
  // rounding of fractions such as 7/24.
  auto near_serial = [](const Value& v, double want) {
    const auto* s = std::get_if<DateTimeSerial>(&v);
    return s != nullptr && !s->duration && std::abs(s->value - want) < 1e-6;
  };
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const Bytes bytes = fixture_bytes(std::string("typed-cells.") + program + ".xls");
    auto wb = testing::open(bytes);
    ASSERT_TRUE(wb);
    auto r = wb->sheet_range("Shifts");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->height, 9u);
    ASSERT_EQ(r->width, 7u);
    // Whole serials are dates alone; the last adds 7/24 for a time of 07:00.
    const double dates[] = {46307, 46307, 46308, 46308, 46309, 46309, 46310, 46311 + 7.0 / 24};
    for (std::uint32_t row = 1; row <= 8; ++row)
      EXPECT_TRUE(near_serial(at(*r, row, 0), dates[row - 1])) << row;
    // Times of day are fractions of one day: 15:30 is 15.5 / 24.
    EXPECT_TRUE(near_serial(at(*r, 1, 3), 7.0 / 24));
    EXPECT_TRUE(near_serial(at(*r, 1, 4), 15.5 / 24));
    EXPECT_TRUE(near_serial(at(*r, 3, 3), 22.0 / 24));
    EXPECT_TRUE(near_serial(at(*r, 3, 4), 2.0 / 24));
    EXPECT_EQ(at(*r, 1, 1), Value{Text{"Richard Keller"}});
    EXPECT_EQ(at(*r, 4, 2), Value{Empty{}});
    EXPECT_EQ(at(*r, 5, 2), Value{Text{"   "}});
    EXPECT_EQ(at(*r, 6, 2), Value{Float{45000}})
        << "a plain number stays a number, as in the xlsx twin";
    const double hours[] = {8, 7.5, 4, 4.5, 8, 16};
    for (std::uint32_t row = 1; row <= 6; ++row)
      EXPECT_EQ(at(*r, row, 5), Value{Float{hours[row - 1]}}) << row;
    EXPECT_EQ(at(*r, 7, 5), Value{ErrorValue{1}}) << "=NA() caches #N/A";
    const bool done[] = {true, false, true, true, false, true, false, true};
    for (std::uint32_t row = 1; row <= 8; ++row)
      EXPECT_EQ(at(*r, row, 6), Value{Boolean{done[row - 1]}}) << row;
  }
}

// ---------------------------------------------------------------------------
// Records, one behaviour at a time.

TEST(XlsRecords, SharedStringsSurviveContinueSplits) {
  // Four strings: a short one; one of 10 characters split after 4 compressed
  // characters, going on as 16-bit characters; one with formatting runs and an
  // extension, whose runs straddle the next boundary; one that starts a
  // CONTINUE record, which then has no option byte of its own.
  const Bytes sst = cat({u32(4), u32(4), u16(2), {0}, latin("Hi"), u16(10), {0}, latin("abcd")});
  // Worked through: the SST holds "Hi" and the first 4 of 10 characters of the second string;
  // cont1 opens with option byte 1 and finishes it with 6 16-bit characters. The third string,
  // flagged 0x0C, has 2 runs of 4 bytes and a 3-byte extension. 5 run bytes end cont1, and the
  // last 3 plus the 3 extension bytes fill cont2. cont3 begins with the fourth string's own
  // length.
  const Bytes cont1 =
      cat({{1}, wide(u"éfghij"), u16(3), {0x0C}, u16(2), u32(3), latin("xyz"), Bytes(5, 0xAA)});
  const Bytes cont2 = cat({Bytes(3, 0xAA), Bytes(3, 0xBB)});
  const Bytes cont3 = cat({u16(2), {0}, latin("ok")});
  const Bytes stream = workbook_stream(
      {rec(0x00FC, sst), rec(0x003C, cont1), rec(0x003C, cont2), rec(0x003C, cont3)},
      {{"S", {label_sst(0, 0, 0), label_sst(1, 0, 1), label_sst(2, 0, 2), label_sst(3, 0, 3)}}});
  auto wb = open_stream(stream);
  ASSERT_TRUE(wb);
  auto r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(at(*r, 0, 0), Value{Text{"Hi"}});
  EXPECT_EQ(at(*r, 1, 0), Value{Text{"abcdéfghij"}});
  EXPECT_EQ(at(*r, 2, 0), Value{Text{"xyz"}});
  EXPECT_EQ(at(*r, 3, 0), Value{Text{"ok"}});
}

TEST(XlsRecords, NumbersBecomeFloatsOrSerialsByFormat) {
  // XF 0 General, 1 built-in date 14, 2 built-in [h]:mm:ss, 3 custom date-time,
  // 4 custom elapsed hours, 5 custom plain with a quoted "h", 6 redefined id 14.
  const std::vector<Bytes> globals = {format(164, "yyyy-mm-dd hh:mm"),
                                      format(165, "[h]:mm"),
                                      format(166, "0.0 \"h\""),
                                      format(15, "0.00"),
                                      xf(0),
                                      xf(14),
                                      xf(46),
                                      xf(164),
                                      xf(165),
                                      xf(166),
                                      xf(15)};
  struct Case {
    const char* what;
    Bytes record;
    Value plain;   // 1900 date system
    Value in1904;  // the same record in a 1904 workbook
  };
  // RK keeps two flags in the low bits: 2 marks an integer in the upper 30 bits and 1 divides by
  // 100, so (1234 << 2) | 3 is 12.34. Without the integer flag, the 32 bits are the top half of a
  // double: 0x40120000 is 4.5, and 0x40590001 is 100.0 with the divide flag, giving 1.0. XF 6
  // names id 15, which format() redefines as "0.00", so its number stays a Float.
  const Case cases[] = {
      {"RK integer", rk(0, 0, 0, (45000u << 2) | 2), Float{45000}, Float{45000}},
      {"RK negative integer", rk(0, 0, 0, static_cast<std::uint32_t>(-3 << 2) | 2), Float{-3},
       Float{-3}},
      {"RK integer / 100", rk(0, 0, 0, (1234u << 2) | 3), Float{12.34}, Float{12.34}},
      {"RK double", rk(0, 0, 0, 0x40120000), Float{4.5}, Float{4.5}},
      {"RK double / 100", rk(0, 0, 0, 0x40590001), Float{1.0}, Float{1.0}},
      {"NUMBER", number(0, 0, 0, 0.1), Float{0.1}, Float{0.1}},
      {"RK date", rk(0, 0, 1, (43096u << 2) | 2), DateTimeSerial{43096, false},
       DateTimeSerial{44558, false}},
      {"NUMBER date-time", number(0, 0, 3, 41634.75), DateTimeSerial{41634.75, false},
       DateTimeSerial{43096.75, false}},
      {"time of day stays below one day", number(0, 0, 3, 0.75), DateTimeSerial{0.75, false},
       DateTimeSerial{0.75, false}},
      {"built-in elapsed time", number(0, 0, 2, 1.5), DateTimeSerial{1.5, true},
       DateTimeSerial{1.5, true}},
      {"custom elapsed hours", number(0, 0, 4, 30.25), DateTimeSerial{30.25, true},
       DateTimeSerial{30.25, true}},
      {"quoted letters are not date tokens", number(0, 0, 5, 2.5), Float{2.5}, Float{2.5}},
      {"a redefined built-in id follows its code", number(0, 0, 6, 3), Float{3}, Float{3}},
      {"XF index past the table is General", number(0, 0, 99, 7), Float{7}, Float{7}},
  };
  // In a 1904 workbook a date serial gains 1462 days (43096 becomes 44558). A bare time below one
  // day and elapsed durations are left unchanged.
  for (bool date1904 : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (date1904 ? " (1904)" : ""));
      std::vector<Bytes> g = globals;
      // Adds the record that puts the workbook on the 1904 date system.
      if (date1904) g.push_back(rec(0x0022, u16(1)));
      auto wb = open_stream(workbook_stream(g, {{"S", {c.record}}}));
      ASSERT_TRUE(wb);
      auto r = wb->sheet_range("S");
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(at(*r, 0, 0), date1904 ? c.in1904 : c.plain);
    }
  }
}

TEST(XlsRecords, MulRkSpreadsAcrossColumns) {
  // Row 4 and first column 2, then three XF and RK pairs, then last column 4. The pairs fill
  // columns 2, 3 and 4; the second uses XF 1, a date format, so it becomes a serial.
  const Bytes mulrk = rec(0x00BD, cat({u16(4), u16(2), u16(0), u32((1u << 2) | 2), u16(1),
                                       u32((46307u << 2) | 2), u16(0), u32(0x40120000), u16(4)}));
  auto wb = open_stream(workbook_stream({xf(0), xf(14)}, {{"S", {mulrk}}}));
  ASSERT_TRUE(wb);
  auto r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->top, 4u);
  EXPECT_EQ(r->left, 2u);
  EXPECT_EQ(r->width, 3u);
  EXPECT_EQ(at(*r, 4, 2), Value{Float{1}});
  EXPECT_EQ(at(*r, 4, 3), (Value{DateTimeSerial{46307, false}}));
  EXPECT_EQ(at(*r, 4, 4), Value{Float{4.5}});
}

TEST(XlsRecords, FormulaResultsAndBoolErr) {
  const Bytes stream = workbook_stream(
      {xf(0), xf(14)},
      {{"S",
        {formula(0, 0, 0, f64(16)), formula(0, 1, 1, f64(46307)), formula(0, 2, 0, special(0, 0)),
         rec(0x04BC, Bytes(8, 0)),  // a SHRFMLA may stand between FORMULA and STRING
         string_rec("done"), formula(0, 3, 0, special(1, 1)), formula(0, 4, 0, special(2, 0x2A)),
         formula(0, 5, 0, special(3, 0)), boolerr(1, 0, 1, false), boolerr(1, 1, 0, false),
         boolerr(1, 2, 0x07, true), boolerr(1, 3, 0x17, true), boolerr(1, 4, 0x00, true),
         boolerr(1, 5, 0x1D, true), boolerr(1, 6, 0x24, true), boolerr(1, 7, 0x0F, true),
         boolerr(1, 8, 0x2B, true),
         // LibreOffice pads BOOLERR to 9 bytes; the value stays at byte 6.
         rec(0x0205, cat({cell(2, 0, 0), {1, 0, 0}}))}}});
  auto wb = open_stream(stream);
  ASSERT_TRUE(wb);
  auto r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  // Each FORMULA result follows its special kind. The text result takes "done" from the STRING
  // record even with a SHRFMLA between them.
  const std::vector<Value> row0 = {Float{16},     DateTimeSerial{46307, false},
                                   Text{"done"},  Boolean{true},
                                   ErrorValue{1}, Text{""}};
  for (std::uint32_t c = 0; c < row0.size(); ++c) EXPECT_EQ(at(*r, 0, c), row0[c]) << c;
  // Each BOOLERR error byte in row 1 must map to the ErrorValue index listed at the same column
  // here.
  const std::vector<Value> row1 = {Boolean{true}, Boolean{false}, ErrorValue{0},
                                   ErrorValue{5}, ErrorValue{3},  ErrorValue{2},
                                   ErrorValue{4}, ErrorValue{6},  ErrorValue{7}};
  for (std::uint32_t c = 0; c < row1.size(); ++c) EXPECT_EQ(at(*r, 1, c), row1[c]) << c;
  EXPECT_EQ(at(*r, 2, 0), Value{Boolean{true}});
}

TEST(XlsRecords, EightBitStringsFollowTheCodePage) {
  struct Case {
    std::uint16_t page;
    std::uint8_t byte;
    const char* want;
  };
  const Case cases[] = {
      {1200, 0xC0, "À"},                                     // compressed UTF-16: Latin-1
      {1251, 0xC0, "А"},                                     // Cyrillic A
      {1252, 0x80, "€"}, {1253, 0xC1, "Α"}, {0, 0xE9, "é"},  // no usable page: Latin-1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    std::vector<Bytes> globals = {codepage(c.page)};
    auto wb = open_stream(workbook_stream(
        globals, {{"S", {label(0, 0, Bytes{c.byte}, false), label(0, 1, wide(u"Ж"), true)}}}));
    ASSERT_TRUE(wb);
    auto r = wb->sheet_range("S");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(at(*r, 0, 0), Value{Text{c.want}});
    EXPECT_EQ(at(*r, 0, 1), Value{Text{"Ж"}}) << "16-bit strings ignore the code page";
  }
}

TEST(XlsRecords, SheetListSkipsChartsAndReportsHiddenStates) {
  // Each sheet is given as name, records and hidden state; the entry with an extra field of 2 is
  // left out of the list. Hidden states 1 and 2 both read as hidden.
  auto wb = open_stream(workbook_stream({}, {{"Shown", {}, 0},
                                             {"Hidden", {}, 1},
                                             {"Very hidden", {}, 2},
                                             {"Chart", {}, 0, 2},
                                             {"Last", {number(1, 1, 0, 1)}}}));
  ASSERT_TRUE(wb);
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& s : wb->sheets()) got.emplace_back(s.name, s.hidden);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                     {"Shown", false}, {"Hidden", true}, {"Very hidden", true}, {"Last", false}}));
  auto last = wb->sheet_range("Last");
  ASSERT_TRUE(last);
  EXPECT_EQ(at(*last, 1, 1), Value{Float{1}}) << "each sheet reads from its own offset";
}

TEST(XlsRecords, EmbeddedChartSubstreamsAreSkipped) {
  // The nested BOF of type 0x0020 and its EOF enclose a cell at 50, 50 that must be skipped, so
  // the range stays 2 rows by 1 column. The 0x00E5 record holds a count of 2, then blocks of first
  // row, last row, first column and last column. (0,1,0,2) becomes {0,0,1,2}, and (3,1,0,0) ends
  // before it starts.
  auto wb = open_stream(workbook_stream(
      {}, {{"S",
            {number(0, 0, 0, 1), bof(0x0020), number(50, 50, 0, 9), eof(), number(1, 0, 0, 2),
             rec(0x00E5, cat({u16(2), u16(0), u16(1), u16(0), u16(2), u16(3), u16(1), u16(0),
                              u16(0)}))}}}));
  ASSERT_TRUE(wb);
  auto r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->height, 2u);
  EXPECT_EQ(r->width, 1u);
  EXPECT_EQ(at(*r, 1, 0), Value{Float{2}});
  auto m = wb->merged_regions("S");
  ASSERT_TRUE(m);
  // The second block has its first row after its last and is dropped.
  EXPECT_EQ(*m, (std::vector<MergedRegion>{{0, 0, 1, 2}}));
}

TEST(XlsRecords, DamagedSheetsFailAloneAndRangesAreCapped) {
  struct Case {
    const char* what;
    std::vector<Bytes> records;
  };
  // Each damaged sheet fails with its own message, naming the stream offset, while the sheet after
  // it still reads.
  const Case cases[] = {
      {"shared string index out of range at stream offset 75", {label_sst(0, 0, 5)}},
      {"NUMBER record is too short at stream offset 75",
       {rec(0x0203, cat({cell(0, 0, 0), u16(1)}))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto wb =
        open_stream(workbook_stream({}, {{"Bad", c.records}, {"Good", {number(0, 0, 0, 1)}}}));
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->sheet_range("Bad").error(), c.what);
    EXPECT_TRUE(wb->sheet_range("Good"));
  }
  // A sheet whose stream ends inside a record, and one without EOF.
  Bytes cut = workbook_stream({}, {{"S", {number(0, 0, 0, 1)}}});
  // Drops the 4-byte EOF record and the last 8 bytes of the NUMBER record before it, so the stream
  // ends inside that record.
  cut.resize(cut.size() - 4 - 8);
  auto wb = open_stream(cut);
  ASSERT_TRUE(wb);
  EXPECT_EQ(testing::failure_of(wb->sheet_range("S")),
            "record runs past the end of the stream at stream offset 57");
  Bytes no_eof = workbook_stream({}, {{"S", {number(0, 0, 0, 1)}}});
  // Drops only the EOF record, which is a bare 4-byte header.
  no_eof.resize(no_eof.size() - 4);
  wb = open_stream(no_eof);
  ASSERT_TRUE(wb);
  EXPECT_EQ(testing::failure_of(wb->sheet_range("S")),
            "sheet ends without an EOF record at stream offset 75");
  // A BOUNDSHEET offset outside the stream, or with no BOF record at it or
  // shortly after it (here: inside the sheet's own BOF).
  const std::size_t sheet_bof = workbook_stream({}, {{"S", {}}}).size() - 24;
  const std::pair<std::uint32_t, const char*> offsets[] = {
      {0x7FFFFFF0u, "sheet offset lies outside the stream"},
      {static_cast<std::uint32_t>(sheet_bof + 2), "no BOF record at sheet offset 39"}};
  for (const auto& [offset, why] : offsets) {
    Bytes s = workbook_stream({}, {{"S", {number(0, 0, 0, 1)}}});
    const std::size_t at_offset = 20 + 4;  // the BOF record is 20 bytes, then the BOUNDSHEET header
    const Bytes o = u32(offset);
    std::copy(o.begin(), o.end(), s.begin() + at_offset);
    wb = open_stream(s);
    ASSERT_TRUE(wb);
    EXPECT_EQ(testing::failure_of(wb->sheet_range("S")), why);
    EXPECT_EQ(testing::failure_of(wb->merged_regions("S")), why);
  }
}

// Real workbooks a few of which other programs wrote: a sheet offset that
// falls short of its BOF record, a LABEL record too short for its string, an
// empty CONTINUE record inside the shared strings.
TEST(XlsRecords, SmallDamageLosesNoMoreThanItMust) {
  // The offset points a few bytes before the sheet's BOF record.
  Bytes stream = workbook_stream({}, {{"S", {number(0, 0, 0, 1)}}});
  // The offset is moved 3 bytes before bof_at; the sheet must still read its one cell.
  const std::size_t bof_at = stream.size() - 4 - 18 - 24;
  const Bytes early = u32(static_cast<std::uint32_t>(bof_at - 3));
  std::copy(early.begin(), early.end(), stream.begin() + 24);
  auto wb = open_stream(stream);
  ASSERT_TRUE(wb);
  auto r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(at(*r, 0, 0), Value{Float{1}});

  // The offset points past the sheet's BOF record, at the record after it (or
  // a later one), while the next sheet's BOF lies just ahead: the sheet is
  // read from its own BOF.
  for (const std::size_t past : {20, 38}) {
    Bytes two = workbook_stream(
        {}, {{"S", {number(0, 0, 0, 1), number(0, 1, 0, 2)}}, {"T", {number(0, 0, 0, 3)}}});
    const std::size_t s_offset_at = 20 + 4;  // the first BOUNDSHEET's offset field
    const std::uint32_t s_bof = load_le32(two, s_offset_at);
    const Bytes late = u32(static_cast<std::uint32_t>(s_bof + past));
    std::copy(late.begin(), late.end(), two.begin() + s_offset_at);
    wb = open_stream(two);
    ASSERT_TRUE(wb);
    r = wb->sheet_range("S");
    ASSERT_TRUE(r) << past << ": " << r.error();
    EXPECT_EQ(r->width, 2u) << past;
    EXPECT_EQ(at(*r, 0, 1), Value{Float{2}}) << past;
    r = wb->sheet_range("T");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(at(*r, 0, 0), Value{Float{3}});
  }

  // A LABEL record ends before its option byte, another before its
  // characters: each loses its own cell only.
  wb = open_stream(workbook_stream(
      {}, {{"S",
            {rec(0x0204, cat({cell(0, 0, 0), u16(3)})),
             rec(0x0204, cat({cell(0, 1, 0), u16(40), {0}, latin("abc")})), number(0, 2, 0, 5)}}}));
  ASSERT_TRUE(wb);
  r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  // Both short LABEL cells are dropped, so the used width is 1: column 2 alone.
  EXPECT_EQ(r->width, 1u);
  EXPECT_EQ(at(*r, 0, 2), Value{Float{5}});

  // An empty CONTINUE between the shared strings' records is legal.
  const Bytes sst = cat({u32(3), u32(3), u16(2), {0}, latin("Hi")});
  // The SST counts 3 strings: "Hi" in the SST record, then an empty CONTINUE, then the other two.
  const Bytes more = cat({u16(3), {0}, latin("abc"), u16(2), {0}, latin("ok")});
  wb = open_stream(
      workbook_stream({rec(0x00FC, sst), rec(0x003C, {}), rec(0x003C, more)},
                      {{"S", {label_sst(0, 0, 0), label_sst(0, 1, 1), label_sst(0, 2, 2)}}}));
  ASSERT_TRUE(wb);
  r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(at(*r, 0, 1), Value{Text{"abc"}});
  EXPECT_EQ(at(*r, 0, 2), Value{Text{"ok"}});
  // ... also where a string's characters go on after it.
  const Bytes split = cat({u32(1), u32(1), u16(6), {0}, latin("abc")});
  wb = open_stream(
      workbook_stream({rec(0x00FC, split), rec(0x003C, {}), rec(0x003C, cat({{0}, latin("def")}))},
                      {{"S", {label_sst(0, 0, 0)}}}));
  ASSERT_TRUE(wb);
  r = wb->sheet_range("S");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(at(*r, 0, 0), Value{Text{"abcdef"}});
}

TEST(XlsRecords, Biff5StringsAreEightBitInTheCodePage) {
  // Version 0x0500 and a type word; globals and sheet BOFs differ only in type (0x0005 and 0x0010
  // here).
  auto bof5 = [](std::uint16_t type) {
    return rec(0x0809, cat({u16(0x0500), u16(type), Bytes(4, 0)}));
  };
  const Bytes name = {0xC8, 0xE2, 0xE0, 0xED};  // "Иван" in Windows-1251
  // The globals set code page 1251 and the 1904 date system and define format 164. The FORMAT
  // record has a one-byte length and no option byte, and the XF bodies are 4 bytes shorter than
  // the BIFF8 ones above.
  Bytes globals = cat({bof5(0x0005), codepage(1251), rec(0x0022, u16(1)),
                       rec(0x041E, cat({u16(164), {10}, latin("yyyy-mm-dd")})),
                       rec(0x00E0, cat({u16(0), u16(0), Bytes(12, 0)})),
                       rec(0x00E0, cat({u16(0), u16(164), Bytes(12, 0)}))});
  // The BOUNDSHEET offset field sits 4 bytes into its record; it starts at 0 and is patched to the
  // sheet's BOF once the globals' length is known.
  const std::size_t offset_at = globals.size() + 4;
  // The bytes {1, 0} make the sheet hidden; {4} is the name length, followed by the 8-bit name
  // with no option byte.
  globals = cat({globals, rec(0x0085, cat({u32(0), {1, 0}, {4}, name})), eof()});
  const Bytes offset = u32(static_cast<std::uint32_t>(globals.size()));
  std::copy(offset.begin(), offset.end(), globals.begin() + static_cast<std::ptrdiff_t>(offset_at));
  // LABEL and STRING records carry a count and then 8-bit characters with no option byte. The
  // NUMBER uses XF 1 (format 164), so under the 1904 flag it reads as 41634 + 1462.
  const Bytes stream = cat({globals, bof5(0x0010), rec(0x0204, cat({cell(0, 0, 0), u16(4), name})),
                            number(0, 1, 1, 41634), formula(0, 2, 0, special(0, 0)),
                            rec(0x0207, cat({u16(3), latin("abc")})), eof()});
  auto wb = open_stream(stream, u"Book");
  ASSERT_TRUE(wb);
  ASSERT_EQ(wb->sheets().size(), 1u);
  EXPECT_EQ(wb->sheets()[0].name, "Иван");
  EXPECT_TRUE(wb->sheets()[0].hidden);
  auto r = wb->sheet_range("Иван");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(at(*r, 0, 0), Value{Text{"Иван"}});
  EXPECT_EQ(at(*r, 0, 1), (Value{DateTimeSerial{41634 + 1462, false}}));
  EXPECT_EQ(at(*r, 0, 2), Value{Text{"abc"}});
}

// A BIFF5 workbook without a CODEPAGE record: its strings are in the
// character set its fonts name (204, Cyrillic), not Windows-1252.
TEST(XlsRecords, Biff5CodePageFromTheFonts) {
  auto bof5 = [](std::uint16_t type) {
    return rec(0x0809, cat({u16(0x0500), u16(type), Bytes(4, 0)}));
  };
  // Only the character set byte differs between the fonts built here.
  auto font = [](std::uint8_t charset) {
    return rec(0x0031, cat({u16(200),
                            u16(0),
                            u16(0x7FFF),
                            u16(400),
                            u16(0),
                            {0, 0, charset, 0},
                            {5},
                            latin("Arial")}));
  };
  const Bytes name = {0xC8, 0xE2, 0xE0, 0xED};  // "Иван" in Windows-1251
  for (const auto& [charset, want] : std::vector<std::pair<std::uint8_t, std::string>>{
           {204, "Иван"}, {0, "\u00C8\u00E2\u00E0\u00ED"}, {161, "Θβΰν"}}) {
    SCOPED_TRACE(charset);
    // The first font names no national character set; the second does.
    Bytes globals = cat({bof5(0x0005), font(0), font(charset)});
    const std::size_t offset_at = globals.size() + 4;
    globals = cat({globals, rec(0x0085, cat({u32(0), {0, 0}, {1}, latin("S")})), eof()});
    const Bytes offset = u32(static_cast<std::uint32_t>(globals.size()));
    std::copy(offset.begin(), offset.end(),
              globals.begin() + static_cast<std::ptrdiff_t>(offset_at));
    const Bytes stream =
        cat({globals, bof5(0x0010), rec(0x0204, cat({cell(0, 0, 0), u16(4), name})), eof()});
    auto wb = open_stream(stream, u"Book");
    ASSERT_TRUE(wb);
    auto r = wb->sheet_range("S");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(at(*r, 0, 0), Value{Text{want}});
  }
}

TEST(XlsRecords, UnreadableWorkbooksFailToOpen) {
  const Bytes good = workbook_stream({}, {{"S", {}}});
  struct Case {
    const char* what;
    Bytes stream;
    const char* why;
  };
  // Each broken copy changes one byte: byte 5 is the high byte of the globals BOF version, byte 6
  // the low byte of its type word, and byte 22 the low byte of the BOUNDSHEET length.
  Bytes biff7 = good;
  biff7[5] = 0x07;  // BOF version 0x0700: no such version
  Bytes sheet_first = good;
  sheet_first[6] = 0x10;
  Bytes long_record = good;
  long_record[22] = 0xFF;  // BOUNDSHEET length far past the stream
  // A record of type 0x002F in the globals marks the workbook as encrypted, and the open fails.
  const Case cases[] = {
      {"encrypted", workbook_stream({rec(0x002F, Bytes(54, 0))}, {{"S", {}}}),
       "workbook is encrypted"},
      {"unknown BOF version", biff7, "workbooks older than BIFF5 are not read"},
      {"BIFF4", cat({rec(0x0409, Bytes(6, 0)), eof()}), "workbooks older than BIFF5 are not read"},
      {"BIFF2", cat({rec(0x0009, Bytes(4, 0)), eof()}), "workbooks older than BIFF5 are not read"},
      {"not the globals first", sheet_first, "stream does not start with the workbook globals"},
      {"record past the end", long_record, "record runs past the end of the stream"},
      {"empty stream", {}, "record header runs past the end of the stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // testing::opens gives the open's result itself, so its error text can be compared.
    EXPECT_EQ(testing::failure_of(testing::opens(compound_file(c.stream))), c.why);
  }
  // A compound file with no stream named Workbook or Book has nothing to read.
  EXPECT_EQ(testing::opens(compound_file(good, u"Other")).error(),
            "compound file holds no workbook stream");
  EXPECT_TRUE(testing::opens(compound_file(good, u"Book")))
      << "a BIFF8 stream under the old name is read";
}

}  // namespace
}  // namespace kestrova::spreadsheet
