/*
 * Exercises the spreadsheet reader's XLSX path through gtest. The number-format classifier and the
 * cell-reference parser are checked as pure functions. Whole packages, either fixture files or
 * packages built in memory by make_xlsx and make_zip, are then opened and read back through
 * sheets, sheet_range and merged_regions. Each reading test opens the bytes, asserts the reader
 * exists, fetches a sheet's range by name, then compares cells with at, which takes zero-based
 * sheet row and column. Failures are checked at two levels: damage to workbook-wide parts stops
 * open, while damage inside one worksheet only makes that sheet's sheet_range return an error
 * prefixed with the part's path.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "number_format.h"
#include "sheet_cells.h"
#include "spreadsheet/spreadsheet.h"
#include "test_files.h"
#include "workbook_values.h"
#include "zip_packages.h"

namespace kestrova::spreadsheet {
namespace {

using testing::at;
using testing::fixture_bytes;
using testing::make_xlsx;
using testing::open;
using testing::sheet_xml;
using testing::XlsxSheet;

// Unwraps a date-time serial and records a failure when the value is another alternative or is
// flagged as a duration. Returning -1 then makes the caller's comparison fail as well instead of
// dereferencing null, since every expected serial passed here is positive.
double serial(const Value& v) {
  const auto* s = std::get_if<DateTimeSerial>(&v);
  EXPECT_TRUE(s != nullptr && !s->duration);
  return s ? s->value : -1;
}

TEST(NumberFormat, BuiltinIds) {
  // Built-in ids map to a kind without any format code. Id 13 is still plain while 14 and 22 are
  // dates, 46 is the only duration in the list, and 164, which has no built-in meaning, falls back
  // to plain.
  const std::vector<std::pair<std::uint32_t, NumberFormatKind>> cases = {
      {0, NumberFormatKind::Plain},     {2, NumberFormatKind::Plain},
      {13, NumberFormatKind::Plain},    {14, NumberFormatKind::DateTime},
      {18, NumberFormatKind::DateTime}, {22, NumberFormatKind::DateTime},
      {23, NumberFormatKind::Plain},    {45, NumberFormatKind::DateTime},
      {46, NumberFormatKind::Duration}, {47, NumberFormatKind::DateTime},
      {49, NumberFormatKind::Plain},    {164, NumberFormatKind::Plain},
  };
  for (const auto& [id, kind] : cases) EXPECT_EQ(builtin_format_kind(id), kind) << id;
}

TEST(NumberFormat, Codes) {
  // Only the first section of a code decides the kind, and only date or time letters outside
  // quotes and escapes count, in either case. Bracketed text is skipped unless it is an
  // elapsed-time token such as [h], [HH] or [mm], which makes a duration even after a colour. An
  // unterminated quote swallows the rest, so it stays plain, while an unclosed bracket leaves the
  // d before it in force.
  const std::vector<std::pair<std::string, NumberFormatKind>> cases = {
      {"General", NumberFormatKind::Plain},
      {"0.00", NumberFormatKind::Plain},
      {"#,##0 \"days\"", NumberFormatKind::Plain},          // letters inside quotes are literal
      {"0\\h", NumberFormatKind::Plain},                    // an escaped letter is literal
      {"[Red]0.00;[Blue]-0.00", NumberFormatKind::Plain},   // colours are not tokens
      {"#,##0.00 [$EUR-407]", NumberFormatKind::Plain},     // locale brackets neither
      {"_-* #,##0_-;-* #,##0_-", NumberFormatKind::Plain},  // padding and fill characters
      {"\"TRUE\";\"TRUE\";\"FALSE\"", NumberFormatKind::Plain},
      {"0;0;\"d\"", NumberFormatKind::Plain},
      {"0;[h]:mm", NumberFormatKind::Plain},  // only the first section counts
      {"yyyy-mm-dd", NumberFormatKind::DateTime},
      {"yyyy\\-mm\\-dd\\ hh:mm", NumberFormatKind::DateTime},
      {"hh:mm", NumberFormatKind::DateTime},
      {"h:mm AM/PM", NumberFormatKind::DateTime},
      {"[$-409]d-mmm-yy", NumberFormatKind::DateTime},
      {"DD/MM/YYYY", NumberFormatKind::DateTime},
      {"[h]:mm", NumberFormatKind::Duration},
      {"[HH]:MM:SS", NumberFormatKind::Duration},
      {"[mm]:ss", NumberFormatKind::Duration},
      {"[Red][h]:mm", NumberFormatKind::Duration},
      {"\"unclosed", NumberFormatKind::Plain},
      {"d[unclosed", NumberFormatKind::DateTime},
  };
  for (const auto& [code, kind] : cases) EXPECT_EQ(format_code_kind(code), kind) << code;
}

TEST(CellRef, Parse) {
  struct Case {
    std::string ref;
    bool ok;
    std::uint32_t row, col;
  };
  // References are zero-based, case-insensitive and may carry dollar signs. Letters count in base
  // 26 with A as 1: AA is 1*26+1 = 27, so column 26, and XFD is 24*676+6*26+4 = 16384, so column
  // 16383, the largest accepted. Past-limit columns or rows, row 0, four letters, a missing part,
  // trailing characters and an oversized row number are all rejected.
  const std::vector<Case> cases = {
      {"A1", true, 0, 0},
      {"C5", true, 4, 2},
      {"$B$2", true, 1, 1},
      {"aa10", true, 9, 26},
      {"XFD1048576", true, 1048575, 16383},
      {"XFE1", false, 0, 0},
      {"A1048577", false, 0, 0},
      {"A0", false, 0, 0},
      {"1A", false, 0, 0},
      {"A", false, 0, 0},
      {"", false, 0, 0},
      {"AAAA1", false, 0, 0},
      {"A1x", false, 0, 0},
      {"A99999999999", false, 0, 0},
  };
  for (const auto& c : cases) {
    const auto r = parse_cell_ref(c.ref);
    // The ASSERT ends the test at the first wrong verdict; row and column are only compared for
    // references that parse.
    ASSERT_EQ(r.has_value(), c.ok) << c.ref;
    if (r) {
      EXPECT_EQ(r->row, c.row) << c.ref;
      EXPECT_EQ(r->col, c.col) << c.ref;
    }
  }
}

// Parameterized over fixture file names so the same expectations hold for workbooks written by
// different programs, including the macro-enabled .xlsm variant.
class TypedCells : public ::testing::TestWithParam<std::string> {};

TEST_P(TypedCells, ValuesAndKinds) {
  const auto bytes = fixture_bytes(GetParam());
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->kind(), WorkbookKind::Xlsx);
  ASSERT_EQ(reader->sheets().size(), 1u);
  EXPECT_EQ(reader->sheets()[0].name, "Shifts");
  const auto range = reader->sheet_range("Shifts");
  ASSERT_TRUE(range) << range.error();
  EXPECT_EQ(range->top, 0u);
  EXPECT_EQ(range->left, 0u);
  // The data block spans 9 rows by 7 columns starting at A1.
  EXPECT_EQ(range->height, 9u);
  EXPECT_EQ(range->width, 7u);

  EXPECT_EQ(at(*range, 0, 0), Value{Text{"Date"}});
  EXPECT_EQ(at(*range, 2, 1), Value{Text{"Martín Chávez"}});
  EXPECT_DOUBLE_EQ(serial(at(*range, 1, 0)), 46307.0);  // 2026-10-12
  // 46311.2916667 is day 46311 plus 7/24 = 0.2916667, so a date with a time part still reads as a
  // plain date, not a duration.
  EXPECT_NEAR(serial(at(*range, 8, 0)), 46311.2916667, 1e-6);
  EXPECT_NEAR(serial(at(*range, 1, 3)), 7.0 / 24, 1e-9);  // 07:00
  EXPECT_NEAR(serial(at(*range, 3, 4)), 2.0 / 24, 1e-9);  // 02:00
  EXPECT_EQ(at(*range, 4, 2), Value{Empty{}});            // C5 has no cell
  const Value c6_value = at(*range, 5, 2);                // three spaces
  const auto c6 = std::get_if<Text>(&c6_value);
  ASSERT_TRUE(c6);
  // The value holds only spaces, so whitespace-only text is kept as Text and not trimmed away or
  // treated as an empty cell.
  EXPECT_EQ(c6->value.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(at(*range, 6, 2), Value{Float{45000}});  // General format: not a date
  EXPECT_EQ(at(*range, 2, 5), Value{Float{7.5}});
  EXPECT_EQ(at(*range, 6, 5), Value{Float{16}});      // a formula's cached value
  // Error cells are compared by numeric code; #DIV/0! in the string test below maps to 0.
  EXPECT_EQ(at(*range, 7, 5), Value{ErrorValue{1}});  // #N/A
  EXPECT_EQ(at(*range, 1, 6), Value{Boolean{true}});
  EXPECT_EQ(at(*range, 2, 6), Value{Boolean{false}});
  EXPECT_EQ(at(*range, 8, 6), Value{Boolean{true}});
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TypedCells,
                         ::testing::Values("typed-cells.gnumeric.xlsx",
                                           "typed-cells.libreoffice.xlsx",
                                           "typed-cells.libreoffice.xlsm"));

// One expectation set per fixture: whether the sheet named Old is hidden, and the merged regions
// of the second sheet in the order that file lists them.
struct MergedCase {
  std::string file;
  bool old_hidden;
  std::vector<MergedRegion> merged;
};

class MergedAndSheets : public ::testing::TestWithParam<MergedCase> {};

TEST_P(MergedAndSheets, SheetsMergesAndHidden) {
  const auto bytes = fixture_bytes(GetParam().file);
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto& sheets = reader->sheets();
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[0].name, "Notes");
  EXPECT_EQ(sheets[1].name, "Week 42");
  EXPECT_EQ(sheets[2].name, "Blank");
  EXPECT_EQ(sheets[3].name, "Old");
  EXPECT_FALSE(sheets[0].hidden);
  // The Old sheet's hidden flag differs between the fixtures, so it comes from the parameter
  // rather than a constant.
  EXPECT_EQ(sheets[3].hidden, GetParam().old_hidden);

  const auto week = reader->sheet_range("Week 42");
  ASSERT_TRUE(week) << week.error();
  EXPECT_EQ(at(*week, 0, 0), Value{Text{"Week 42 — Crew schedule"}});
  EXPECT_EQ(at(*week, 2, 0), Value{Text{"Richard Keller"}});
  EXPECT_EQ(at(*week, 3, 0), Value{Empty{}});
  EXPECT_EQ(at(*week, 3, 3), Value{Text{"Smith remodel"}});
  const auto merged = reader->merged_regions("Week 42");
  ASSERT_TRUE(merged);
  // Compared as whole vectors, so order matters: the fixtures list the same two regions in
  // opposite orders and the reader keeps each file's order.
  EXPECT_EQ(*merged, GetParam().merged);

  const auto blank = reader->sheet_range("Blank");
  ASSERT_TRUE(blank) << blank.error();
  // A sheet with no data yields a range with no cells rather than an error.
  EXPECT_TRUE(blank->cells.empty());
  const auto old = reader->sheet_range("Old");
  ASSERT_TRUE(old);
  EXPECT_EQ(at(*old, 2, 1), Value{Text{"Shop"}});
  // An unknown sheet name gives an error result, not an empty range.
  EXPECT_FALSE(reader->sheet_range("Missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MergedAndSheets,
    ::testing::Values(
        MergedCase{"merged-and-sheets.gnumeric.xlsx", false, {{2, 0, 3, 0}, {0, 0, 0, 5}}},
        MergedCase{"merged-and-sheets.libreoffice.xlsx", true, {{0, 0, 0, 5}, {2, 0, 3, 0}}},
        MergedCase{"merged-and-sheets.libreoffice.xlsm", true, {{0, 0, 0, 5}, {2, 0, 3, 0}}}));

TEST(Xlsx, ExampleWeekSharedAndInlineStrings) {
  // The same sheet exported by two programs must read back identically: a 9 by 6 block with the
  // same text and an Empty gap at row 2, column 1.
  for (const std::string file : {"example-week.gnumeric.xlsx", "example-week.libreoffice.xlsx"}) {
    const auto bytes = fixture_bytes(file);
    auto reader = open(bytes);
    ASSERT_TRUE(reader);
    const auto range = reader->sheet_range("example-week");
    ASSERT_TRUE(range) << file;
    EXPECT_EQ(range->height, 9u) << file;
    EXPECT_EQ(range->width, 6u) << file;
    EXPECT_EQ(at(*range, 0, 1), Value{Text{"Mon 10/12"}}) << file;
    EXPECT_EQ(at(*range, 1, 3), Value{Text{"1420 Johnson St / Smith remodel"}}) << file;
    EXPECT_EQ(at(*range, 6, 3), Value{Text{"Shop"}}) << file;
    EXPECT_EQ(at(*range, 2, 1), Value{Empty{}}) << file;
  }
}

// Truncated archives, zips without a workbook and non-zip bytes fail open, whereas a package whose
// worksheet XML is bad still opens and fails only when that sheet is read.
TEST(Xlsx, DamagedFilesDoNotOpenOrFailTheSheet) {
  EXPECT_FALSE(testing::opens(fixture_bytes("damaged-truncated.xlsx")));
  EXPECT_FALSE(testing::opens(fixture_bytes("damaged-zip-no-workbook.zip")));
  EXPECT_FALSE(testing::opens(fixture_bytes("damaged-random.bin")));
  const auto bytes = fixture_bytes("damaged-bad-sheet-xml.xlsx");
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->sheet_range("example-week"));
}

// cellXfs index 0 is plain, 1 uses built-in date id 22, 2 uses the custom [h]:mm code under id
// 164, and 3 uses id 14 redefined as 0.00. The cellStyleXfs entry with a date id does not turn the
// unstyled A1 into a date.
const std::string kDateStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts><numFmt numFmtId="164" formatCode="[h]:mm"/><numFmt numFmtId="14" formatCode="0.00"/></numFmts>)"
    R"(<cellStyleXfs><xf numFmtId="22"/></cellStyleXfs>)"
    R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="22"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)";

TEST(Xlsx, StylesFlagDatesAndDurations) {
  // Sheets are given as name, visibility state and worksheet XML, followed by the shared-strings
  // and styles XML.
  const auto bytes = make_xlsx(
      {{"S", "",
        sheet_xml(
            R"(<row r="1"><c r="A1"><v>45000.25</v></c><c r="B1" s="1"><v>45000.25</v></c>)"
            R"(<c r="C1" s="2"><v>1.5</v></c><c r="D1" s="3"><v>45000</v></c><c r="E1" s="99"><v>7</v></c></row>)")}},
      "", kDateStyles);
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto range = reader->sheet_range("S");
  ASSERT_TRUE(range) << range.error();
  EXPECT_EQ(at(*range, 0, 0), Value{Float{45000.25}});
  EXPECT_EQ(at(*range, 0, 1), Value{(DateTimeSerial{45000.25, false})});
  // The second DateTimeSerial field is the duration flag, set here by the [h]:mm style at index 2.
  EXPECT_EQ(at(*range, 0, 2), Value{(DateTimeSerial{1.5, true})});
  EXPECT_EQ(at(*range, 0, 3), Value{Float{45000}});  // the workbook redefines id 14 as a number
  EXPECT_EQ(at(*range, 0, 4), Value{Float{7}});      // a style index past the list is plain
}

TEST(Xlsx, Date1904WorkbooksMoveDatesToThe1900Count) {
  // s=1 is the date style and s=2 the duration style from kDateStyles.
  const std::string rows =
      R"(<row r="1"><c r="A1" s="1"><v>41634.75</v></c><c r="B1" s="1"><v>0.75</v></c>)"
      R"(<c r="C1" s="2"><v>1.5</v></c></row>)";
  // Both spellings, 1 and true, switch the workbook to the 1904 system; styled dates then gain
  // 1462 days, as 41634.75 + 1462 = 43096.75.
  for (const std::string flag : {"1", "true"}) {
    const auto bytes = make_xlsx({{"S", "", sheet_xml(rows)}}, "", kDateStyles,
                                 "<workbookPr date1904=\"" + flag + "\"/>");
    auto reader = open(bytes);
    ASSERT_TRUE(reader);
    const auto range = reader->sheet_range("S");
    ASSERT_TRUE(range);
    EXPECT_EQ(at(*range, 0, 0), Value{(DateTimeSerial{43096.75, false})});  // 2017-12-27 18:00
    EXPECT_EQ(at(*range, 0, 1), Value{(DateTimeSerial{0.75, false})});      // a time of day stays
    EXPECT_EQ(at(*range, 0, 2), Value{(DateTimeSerial{1.5, true})});        // so does a duration
  }
  // date1904="false" leaves serials unchanged, so A1 keeps 41634.75.
  const auto plain =
      make_xlsx({{"S", "", sheet_xml(rows)}}, "", kDateStyles, R"(<workbookPr date1904="false"/>)");
  auto reader = open(plain);
  ASSERT_TRUE(reader);
  EXPECT_EQ(at(*reader->sheet_range("S"), 0, 0), Value{(DateTimeSerial{41634.75, false})});
}

TEST(Xlsx, StringsRichTextPhoneticAndEscapes) {
  // Index 1 is split across runs that must be joined, index 2 carries a phonetic reading that is
  // not appended, index 3 uses _xHHHH_ escapes, and index 4 is an empty item that reads as empty
  // text.
  const std::string shared =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<si><t>plain</t></si>)"
      R"(<si><r><rPr><b/></rPr><t>Rich</t></r><r><t xml:space="preserve"> text</t></r></si>)"
      R"(<si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh></si>)"
      R"(<si><t>a_x000D_b_x005F_c</t></si>)"
      R"(<si/></sst>)";
  // Row 2 holds one cell per kind: shared, inline and formula strings, errors, a boolean, an ISO
  // date, numbers with and without t="n", and a cell whose r attribute comes last.
  const auto bytes = make_xlsx(
      {{"S", "",
        sheet_xml(
            R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" t="s"><v>2</v></c>)"
            R"(<c r="D2" t="s"><v>3</v></c><c r="E2" t="s"><v>4</v></c>)"
            R"(<c r="F2" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c>)"
            R"(<c r="G2" t="str"><f>A1</f><v>formula text</v></c><c r="H2" t="e"><v>#DIV/0!</v></c>)"
            R"(<c r="I2" t="e"><v>#SPILL!</v></c><c r="J2" t="b"><v>0</v></c><c r="K2" t="d"><v>2026-10-12T07:30:00</v></c>)"
            R"(<c r="L2"><v>-1.5E3</v></c><c t="s" s="0" r="M2"><v>0</v></c>)"
            R"(<c r="N2" t="n"><v>2</v></c></row>)")}},
      shared);
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto range = reader->sheet_range("S");
  ASSERT_TRUE(range) << range.error();
  // Only row 2 exists, so the range's top is row index 1.
  EXPECT_EQ(range->top, 1u);
  // #DIV/0! becomes error code 0 while #SPILL! is read as plain text; a t="d" cell keeps its ISO
  // text instead of becoming a serial; -1.5E3 shows exponent notation parses to -1500.
  const std::vector<Value> expected = {Text{"plain"},
                                       Text{"Rich text"},
                                       Text{"東京"},
                                       Text{"a\rb_c"},
                                       Text{""},
                                       Text{"inline"},
                                       Text{"formula text"},
                                       ErrorValue{0},
                                       Text{"#SPILL!"},
                                       Boolean{false},
                                       IsoDateTime{"2026-10-12T07:30:00"},
                                       Float{-1500},
                                       Text{"plain"},  // attributes in another order
                                       Float{2}};
  // at takes sheet coordinates, so row 1 is the row declared r="2" even though it is also the
  // range's top.
  for (std::uint32_t c = 0; c < expected.size(); ++c) EXPECT_EQ(at(*range, 1, c), expected[c]) << c;
}

TEST(Xlsx, PositionsWithoutReferencesFollowOnAndEmptyCellsDoNotWidenTheRange) {
  // Rows and cells without r continue from the previous position: the first row becomes row 0 with
  // columns 0 and 1, the second row becomes row 1, and the cell after C2 lands in D2. The styled
  // but valueless H9 adds nothing, so the range is 2 rows by 4 columns, A to D.
  const auto bytes = make_xlsx(
      {{"S", "",
        sheet_xml(R"(<row><c><v>1</v></c><c><v>2</v></c></row>)"
                  R"(<row><c r="C2"><v>3</v></c><c><v>4</v></c><c r="H9" s="1"/></row>)")}});
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto range = reader->sheet_range("S");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->height, 2u);
  EXPECT_EQ(range->width, 4u);
  EXPECT_EQ(at(*range, 0, 1), Value{Float{2}});
  EXPECT_EQ(at(*range, 1, 2), Value{Float{3}});
  EXPECT_EQ(at(*range, 1, 3), Value{Float{4}});
}

TEST(Xlsx, HiddenStatesAndSheetsWithoutData) {
  // hidden and veryHidden both set the hidden flag, and a chartsheet part is still listed as a
  // sheet.
  const auto bytes = make_xlsx({{"A", "", sheet_xml("")},
                                {"B", "hidden", sheet_xml("")},
                                {"C", "veryHidden", sheet_xml("")},
                                {"Chart", "", R"(<chartsheet xmlns="x"><drawing/></chartsheet>)"}});
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  std::vector<bool> hidden;
  for (const auto& s : reader->sheets()) hidden.push_back(s.hidden);
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, true, false}));
  // A chartsheet has no sheetData, yet reading it succeeds with no cells.
  const auto chart = reader->sheet_range("Chart");
  ASSERT_TRUE(chart);
  EXPECT_TRUE(chart->cells.empty());
}

TEST(Xlsx, BrokenSheetsFailAlone) {
  const std::string good = sheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  // Each case pairs a label with second-sheet XML that trips a different check: a mismatched tag,
  // an early end, reference syntax, row zero, a non-numeric value, and a shared-string index past
  // the list.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"mismatched tag", R"(<worksheet><sheetData><row r="1"></rowx></sheetData></worksheet>)"},
      {"cut short", R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"},
      {"bad reference", sheet_xml(R"(<row r="1"><c r="1A"><v>1</v></c></row>)")},
      {"bad row", sheet_xml(R"(<row r="0"><c><v>1</v></c></row>)")},
      {"bad number", sheet_xml(R"(<row r="1"><c r="A1"><v>1x</v></c></row>)")},
      {"shared string past the end", sheet_xml(R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row>)")},
  };
  for (const auto& [why, xml] : broken) {
    const auto bytes = make_xlsx({{"Good", "", good}, {"Bad", "", xml}});
    auto reader = open(bytes);
    ASSERT_TRUE(reader) << why;
    const auto bad = reader->sheet_range("Bad");
    ASSERT_FALSE(bad) << why;
    // The bad sheet is the second one in the package, so its part path, and the error prefix, is
    // sheet2.xml.
    EXPECT_TRUE(bad.error().starts_with("xl/worksheets/sheet2.xml: "))
        << why << ": " << bad.error();
    // The good sheet in the same package still reads, so one sheet's failure leaves the others
    // usable.
    EXPECT_TRUE(reader->sheet_range("Good")) << why;
  }
}

// The reason a sheet fails names the check that fired and where.
TEST(Xlsx, FailureReasonsNameTheCheckAndOffset) {
  // Offsets count bytes from the start of the part: in the first case the three tags before
  // </rowx> take 11 + 11 + 11 = 33 bytes, so 33 is where the mismatched end tag begins. The last
  // case closes nothing and is reported without an offset.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(<worksheet><sheetData><row r="1"></rowx></sheetData></worksheet>)",
       "xl/worksheets/sheet1.xml: XML MismatchedEndTag at 33"},
      {sheet_xml(R"(<row r="1"><c r="1A"><v>1</v></c></row>)"),
       "xl/worksheets/sheet1.xml: bad cell reference at offset 130"},
      {R"(<worksheet><sheetData>)",
       "xl/worksheets/sheet1.xml: ends before its root element closes"},
  };
  for (const auto& [xml, why] : cases) {
    auto reader = open(make_xlsx({{"S", "", xml}}));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sheet_range("S").error(), why) << xml;
  }
}

TEST(Xlsx, FarCornerWithinTheCapReads) {
  // The largest row and column are accepted, and the range's top and left follow the data, so one
  // far cell gives a one-cell range rather than a sheet-sized grid.
  const auto bytes =
      make_xlsx({{"S", "", sheet_xml(R"(<row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)")}});
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto range = reader->sheet_range("S");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->top, 1048575u);
  EXPECT_EQ(range->left, 16383u);
  EXPECT_EQ(range->cells.size(), 1u);
}

TEST(Xlsx, WorkbookLevelDamageDoesNotOpen) {
  // Damage in workbook-wide parts fails open itself with part-prefixed reasons: 13 and 21 are
  // where the mismatched </si> and </styleSheet> begin (5+4+3+1 and 12+9 bytes in), and 18 is
  // where the unfinished sheet tag starts after the workbook and sheets tags.
  auto bytes = make_xlsx({{"S", "", sheet_xml("")}}, R"(<sst><si><t>x</si></sst>)");
  EXPECT_EQ(testing::opens(bytes).error(), "xl/sharedStrings.xml: XML MismatchedEndTag at 13");
  bytes = make_xlsx({{"S", "", sheet_xml("")}}, "", R"(<styleSheet><cellXfs></styleSheet>)");
  EXPECT_EQ(testing::opens(bytes).error(), "xl/styles.xml: XML MismatchedEndTag at 21");
  bytes = testing::make_zip({{"xl/workbook.xml", "<workbook><sheets><sheet name='a'"}});
  EXPECT_EQ(testing::opens(bytes).error(), "xl/workbook.xml: XML UnexpectedEof at 18");
  // A word-processing package: its main part is no workbook.
  bytes = testing::make_zip(
      {{"_rels/.rels",
        R"(<Relationships><Relationship Id="r" Type="x/officeDocument" Target="word/document.xml"/></Relationships>)"},
       {"word/document.xml", "<w:document><w:body/></w:document>"}});
  EXPECT_FALSE(testing::opens(bytes));
  // A root element of another vocabulary.
  bytes = testing::make_zip({{"xl/workbook.xml", R"(<w:document xmlns:w="urn:x"/>)"}});
  EXPECT_EQ(testing::opens(bytes).error(), "xl/workbook.xml: not a SpreadsheetML workbook");
}

// The transitional SpreadsheetML main namespace, used when parts are built by hand below.
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Recent Excel writes a second workbookPr inside extLst, in its own namespace;
// only the workbook's own element sets the date system.
TEST(Xlsx, WorkbookElementsAreMatchedByNamespace) {
  const std::string rows = R"(<row r="1"><c r="A1" s="1"><v>41634.75</v></c></row>)";
  const std::string extension =
      R"(<workbookPr date1904="1"/><extLst><ext uri="{x}" xmlns:x15ac="http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac">)"
      R"(<x15ac:workbookPr chartTrackingRefBase="1"/></ext></extLst>)";
  // The serial still moves by 1462 days, so date1904 from the main workbookPr survives the later
  // x15ac:workbookPr that lacks it.
  auto reader = open(make_xlsx({{"S", "", sheet_xml(rows)}}, "", kDateStyles, extension));
  ASSERT_TRUE(reader);
  EXPECT_EQ(at(*reader->sheet_range("S"), 0, 0), Value{(DateTimeSerial{43096.75, false})});

  // Strict files use the ISO namespaces, for the workbook and its relationships.
  const std::string strict =
      R"(<?xml version="1.0"?><workbook xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main")"
      R"( xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships">)"
      R"(<workbookPr date1904="1"/><sheets><sheet name="S" sheetId="1" r:id="rId10"/></sheets></workbook>)";
  // The worksheet is reached through relationship id rId10 and the styles part through a Strict
  // relationship type, so the shifted date expected below needs both the Strict styles
  // relationship and the Strict workbookPr to be recognised.
  auto package = testing::make_zip(
      {{"xl/workbook.xml", strict},
       {"xl/_rels/workbook.xml.rels",
        R"(<Relationships><Relationship Id="rId10" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/styles" Target="styles.xml"/></Relationships>)"},
       {"xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetData>" + rows +
            "</sheetData></worksheet>"},
       {"xl/styles.xml", kDateStyles}});
  reader = open(package);
  ASSERT_TRUE(reader);
  EXPECT_EQ(at(*reader->sheet_range("S"), 0, 0), Value{(DateTimeSerial{43096.75, false})});
}

// Package part names are case-insensitive: a relationship to
// sharedStrings.xml finds an entry stored as SharedStrings.xml.
TEST(Xlsx, PartNamesIgnoreLetterCase) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The r prefix uses the relationships namespace without its trailing slash, while Type values
  // append worksheet and sharedStrings to the slashed form. The rels entry, the worksheet target
  // and the shared-strings entry each differ in letter case from the stored or requested name.
  const auto package = testing::make_zip(
      {{"xl/workbook.xml",
        "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + rel.substr(0, rel.size() - 1) +
            "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/Workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
            "worksheet\" Target=\"Worksheets/Sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" +
            rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", sheet_xml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")},
       {"xl/SharedStrings.xml", "<sst xmlns=\"" + kMain + "\"><si><t>Ray</t></si></sst>"}});
  auto reader = open(package);
  ASSERT_TRUE(reader);
  const auto range = reader->sheet_range("S");
  ASSERT_TRUE(range) << range.error();
  EXPECT_EQ(at(*range, 0, 0), Value{Text{"Ray"}});
}

// A cell without its own style takes its row's (when the row has
// customFormat) or else its column's: large sheets from some programs carry the
// date format on the column only.
TEST(Xlsx, CellsWithoutAStyleTakeTheRowsOrTheColumns) {
  // Column A carries the date style 1 and columns C and D the duration style 2; row 2 has style 1
  // with customFormat and row 3 has style 2 without it. D1's own s=0 beats its column's duration
  // style, and row 3's style is ignored, so A3 is a date from column A rather than a duration.
  const auto bytes = make_xlsx(
      {{"S", "",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cols>)"
        R"(<col min="1" max="1" style="1"/><col min="3" max="4" style="2"/></cols><sheetData>)"
        R"(<row r="1"><c r="A1"><v>46307</v></c><c r="B1"><v>46307</v></c><c r="C1"><v>1.5</v></c>)"
        R"(<c r="D1" s="0"><v>2</v></c></row>)"
        R"(<row r="2" s="1" customFormat="1"><c r="B2"><v>46307</v></c><c r="C2"><v>46307</v></c></row>)"
        R"(<row r="3" s="2"><c r="A3"><v>46307.5</v></c></row></sheetData></worksheet>)"}},
      "", kDateStyles);
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto range = reader->sheet_range("S");
  ASSERT_TRUE(range) << range.error();
  EXPECT_EQ(at(*range, 0, 0), Value{(DateTimeSerial{46307, false})});  // the column's style
  EXPECT_EQ(at(*range, 0, 1), Value{Float{46307}});                    // no style anywhere
  EXPECT_EQ(at(*range, 0, 2), Value{(DateTimeSerial{1.5, true})});
  EXPECT_EQ(at(*range, 0, 3), Value{Float{2}});                        // its own style wins
  EXPECT_EQ(at(*range, 1, 1), Value{(DateTimeSerial{46307, false})});  // the row's style
  EXPECT_EQ(at(*range, 1, 2),
            Value{(DateTimeSerial{46307, false})});  // the row's over the column's
  EXPECT_EQ(at(*range, 2, 0),
            Value{(DateTimeSerial{46307.5, false})});  // no customFormat: the column's
}

// The real file that shows it: a spreadsheet program's large sheet with the
// date format on its date columns.
TEST(Xlsx, ColumnStyledDatesFromARealFile) {
  auto reader = open(fixture_bytes("column-styled-dates.gnumeric.xlsx"));
  ASSERT_TRUE(reader);
  // The first sheet is read by whatever name the fixture gives it.
  const auto range = reader->sheet_range(reader->sheets()[0].name);
  ASSERT_TRUE(range) << range.error();
  EXPECT_EQ(at(*range, 0, 0), Value{Text{"Date"}});
  EXPECT_EQ(at(*range, 1, 0), Value{(DateTimeSerial{46307, false})});  // 2026-10-12
  EXPECT_EQ(at(*range, 1, 1), Value{Text{"Richard Keller"}});
  EXPECT_EQ(at(*range, 1, 2), Value{Float{7.5}});
}

}  // namespace
}  // namespace kestrova::spreadsheet
