/*
 * Tests the ODS reader through open(), sheet_range() and merged_regions(), on real fixture files
 * from two programs and on small packages built with make_ods. table() and read_one() wrap row
 * markup in a single table named T, so each case can check one cell. The cases cover how cell
 * types and paragraph markup become Values, how repeated rows and columns set the range, how spans
 * become merged regions, and how table styles hide sheets. They also check which broken packages
 * fail to open and which open with a recorded failure.
 */
#include <gtest/gtest.h>

#include "spreadsheet/spreadsheet.h"
#include "test_files.h"
#include "workbook_values.h"
#include "zip_packages.h"

namespace kestrova::spreadsheet {
namespace {

using testing::at;
using testing::fixture_bytes;
using testing::make_ods;
using testing::open;

// One table named "T" holding the given rows.
std::string table(const std::string& rows, const std::string& style = "") {
  // The style attribute is left out entirely when style is empty.
  return "<table:table table:name=\"T\"" +
         (style.empty() ? "" : " table:style-name=\"" + style + "\"") + ">" + rows +
         "</table:table>";
}

// Returns the range of table T, or the error "no reader" when the package does not open.
std::expected<testing::TestRange, std::string> read_one(const std::string& rows) {
  const auto bytes = make_ods(table(rows));
  auto reader = open(bytes);
  if (!reader) return std::unexpected("no reader");
  return reader->sheet_range("T");
}

class MergedAndSheets : public ::testing::TestWithParam<std::string> {};

// The two fixture files store two cells differently, so each instance carries its own expected
// values for them.
struct TypedCase {
  std::string file;
  Value f8;  // =NA(): a string for one program, an error for the other
  Value e2;  // 15:30 as each program writes it
};

class TypedCells : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedCells, ValueTypes) {
  const auto bytes = fixture_bytes(GetParam().file);
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->kind(), WorkbookKind::Ods);
  ASSERT_EQ(reader->sheets().size(), 1u);
  EXPECT_EQ(reader->sheets()[0].name, "Shifts");
  const auto range = reader->sheet_range("Shifts");
  ASSERT_TRUE(range) << range.error();
  EXPECT_EQ(range->height, 9u);
  EXPECT_EQ(range->width, 7u);  // the padding to 256 columns holds nothing
  EXPECT_EQ(at(*range, 0, 0), Value{Text{"Date"}});
  // Dates come back as the ISO text stored in the file, with or without a time part.
  EXPECT_EQ(at(*range, 1, 0), Value{IsoDateTime{"2026-10-12"}});
  EXPECT_EQ(at(*range, 8, 0), Value{IsoDateTime{"2026-10-16T07:00:00"}});
  EXPECT_EQ(at(*range, 2, 1), Value{Text{"Martín Chávez"}});
  EXPECT_EQ(at(*range, 1, 3), Value{IsoDuration{"PT07H00M00S"}});
  // e2 is PT15H30M00S in one fixture and PT015H30M00S in the other; the duration text is kept
  // exactly as each program wrote it.
  EXPECT_EQ(at(*range, 1, 4), GetParam().e2);
  // A cell with nothing in it is Empty, while a cell holding three spaces keeps them as Text.
  EXPECT_EQ(at(*range, 4, 2), Value{Empty{}});
  EXPECT_EQ(at(*range, 5, 2), Value{Text{"   "}});
  EXPECT_EQ(at(*range, 6, 2), Value{Float{45000}});
  EXPECT_EQ(at(*range, 2, 5), Value{Float{7.5}});
  EXPECT_EQ(at(*range, 6, 5), Value{Float{16}});
  EXPECT_EQ(at(*range, 7, 5), GetParam().f8);
  EXPECT_EQ(at(*range, 1, 6), Value{Boolean{true}});
  EXPECT_EQ(at(*range, 2, 6), Value{Boolean{false}});
  // A sheet without spans gives an empty list, not an error.
  const auto merged = reader->merged_regions("Shifts");
  ASSERT_TRUE(merged);
  EXPECT_TRUE(merged->empty());
}

// Spans are merged regions, as in xlsx and xls: A1 across six columns, A3 down
// two rows.
TEST_P(MergedAndSheets, SpansAreMergedRegions) {
  auto reader = open(fixture_bytes(GetParam()));
  ASSERT_TRUE(reader);
  const auto merged = reader->merged_regions("Week 42");
  ASSERT_TRUE(merged);
  // Regions read as first row, first column, last row, last column: {0, 0, 0, 5} is A1 to F1 and
  // {2, 0, 3, 0} is A3 to A4.
  EXPECT_EQ(*merged, (std::vector<MergedRegion>{{0, 0, 0, 5}, {2, 0, 3, 0}}));
  EXPECT_TRUE(reader->merged_regions("Notes")->empty());
}

// The first value of each case is what F8 (=NA()) reads as: the text "#N/A" for one program,
// ErrorValue 1 for the other.
INSTANTIATE_TEST_SUITE_P(Fixtures, TypedCells,
                         ::testing::Values(TypedCase{"typed-cells.gnumeric.ods", Text{"#N/A"},
                                                     IsoDuration{"PT015H30M00S"}},
                                           TypedCase{"typed-cells.libreoffice.ods", ErrorValue{1},
                                                     IsoDuration{"PT15H30M00S"}}));

TEST_P(MergedAndSheets, SheetsHiddenAndCoveredCells) {
  const auto bytes = fixture_bytes(GetParam());
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  const auto& sheets = reader->sheets();
  ASSERT_EQ(sheets.size(), 4u);
  const std::vector<std::string> names = {"Notes", "Week 42", "Blank", "Old"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(sheets[i].name, names[i]);
    // Sheets keep the file's order, and only the fourth, "Old", is hidden.
    EXPECT_EQ(sheets[i].hidden, i == 3) << names[i];
  }
  const auto week = reader->sheet_range("Week 42");
  ASSERT_TRUE(week) << week.error();
  EXPECT_EQ(at(*week, 0, 0), Value{Text{"Week 42 — Crew schedule"}});
  EXPECT_EQ(at(*week, 0, 1), Value{Empty{}});  // covered by the merge
  EXPECT_EQ(at(*week, 2, 0), Value{Text{"Richard Keller"}});
  // A4 is the lower half of the A3:A4 span and reads Empty.
  EXPECT_EQ(at(*week, 3, 0), Value{Empty{}});
  EXPECT_EQ(at(*week, 3, 3), Value{Text{"Smith remodel"}});
  EXPECT_EQ(at(*week, 8, 0), Value{Text{"Tom Shah"}});
  const auto notes = reader->sheet_range("Notes");
  ASSERT_TRUE(notes);
  EXPECT_EQ(at(*notes, 3, 0), Value{Text{"Last week's draft is on a hidden sheet."}});
  const auto blank = reader->sheet_range("Blank");
  ASSERT_TRUE(blank);
  // A sheet with no cells gives an empty cell list, not an error.
  EXPECT_TRUE(blank->cells.empty());
  const auto old = reader->sheet_range("Old");
  ASSERT_TRUE(old);
  EXPECT_EQ(at(*old, 2, 2), Value{Text{"1420 Johnson St"}});
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MergedAndSheets,
                         ::testing::Values("merged-and-sheets.gnumeric.ods",
                                           "merged-and-sheets.libreoffice.ods"));

TEST(Ods, ExampleWeek) {
  // The same grid size and texts must come from both programs' files.
  for (const std::string file : {"example-week.gnumeric.ods", "example-week.libreoffice.ods"}) {
    const auto bytes = fixture_bytes(file);
    auto reader = open(bytes);
    ASSERT_TRUE(reader);
    const auto range = reader->sheet_range("example-week");
    ASSERT_TRUE(range) << file;
    EXPECT_EQ(range->height, 9u) << file;
    EXPECT_EQ(range->width, 6u) << file;
    EXPECT_EQ(at(*range, 1, 3), Value{Text{"1420 Johnson St / Smith remodel"}}) << file;
    EXPECT_EQ(at(*range, 3, 4), Value{Text{"PTO / Oak Ridge Apts"}}) << file;
  }
}

TEST(Ods, ParagraphText) {
  struct Case {
    std::string cell;
    Value expected;
  };
  // A space count of 99999999999 must come back as exactly 4096 spaces: the count is capped there
  // instead of overflowing or allocating that much.
  const std::string long_run = "a" + std::string(4096, ' ') + "b";
  // text:s adds one space, or text:c of them. Tab and line-break become \t and \n, and separate
  // paragraphs are joined with \n. Literal white space collapses and is trimmed at the edges, but
  // a text:s space survives beside a literal one ("a  b"). A note contributes only its citation
  // ("a1"), and an annotation is dropped entirely.
  const std::vector<Case> cases = {
      {"<text:p>a<text:s/>b</text:p>", Text{"a b"}},
      {"<text:p>a<text:s text:c=\"3\"/>b</text:p>", Text{"a   b"}},
      {"<text:p>a<text:tab/>b<text:line-break/>c</text:p>", Text{"a\tb\nc"}},
      {"<text:p>one</text:p><text:p>two</text:p>", Text{"one\ntwo"}},
      {"<text:p>  spaced \n  out  </text:p>", Text{"spaced out"}},  // white space collapses
      {"<text:p>a <text:s/>b</text:p>", Text{"a  b"}},
      {"<text:p><text:span>a </text:span> b</text:p>", Text{"a b"}},
      {"<text:p>a<text:note><text:note-citation>1</text:note-citation>"
       "<text:note-body><text:p>n</text:p></text:note-body></text:note></text:p>",
       Text{"a1"}},
      {"<text:p>x<text:span>y</text:span><text:a>z</text:a></text:p>", Text{"xyz"}},
      {"<text:p>&lt;&amp;&gt;</text:p>", Text{"<&>"}},
      {"<office:annotation><text:p>a comment</text:p></office:annotation><text:p>shown</text:p>",
       Text{"shown"}},
      {"<text:p>a<text:s text:c=\"99999999999\"/>b</text:p>", Text{long_run}},
  };
  for (const auto& c : cases) {
    // Each case puts the markup in a string-typed cell at row 0, column 0.
    const auto range = read_one("<table:table-row><table:table-cell office:value-type=\"string\">" +
                                c.cell + "</table:table-cell></table:table-row>");
    ASSERT_TRUE(range) << c.cell;
    EXPECT_EQ(at(*range, 0, 0), c.expected) << c.cell;
  }
}

TEST(Ods, ValueTypes) {
  struct Case {
    std::string attributes;
    std::string text;
    Value expected;
  };
  // The office:value attribute decides the number, not the displayed text ("2,50"), and a value
  // that does not parse falls back to the text. A calcext error type turns a string cell into
  // ErrorValue 1. A string-typed cell with no paragraph is Empty, and a cell with no type reads as
  // its text.
  const std::vector<Case> cases = {
      {R"(office:value-type="float" office:value="2.5")", "2,50", Float{2.5}},
      {R"(office:value-type="percentage" office:value="0.5")", "50%", Float{0.5}},
      {R"(office:value-type="currency" office:currency="USD" office:value="-3")", "-$3", Float{-3}},
      {R"(office:value-type="float" office:value="oops")", "oops", Text{"oops"}},
      {R"(office:value-type="date" office:date-value="2026-10-12T07:30:00")", "x",
       IsoDateTime{"2026-10-12T07:30:00"}},
      {R"(office:value-type="time" office:time-value="PT07H30M00S")", "07:30",
       IsoDuration{"PT07H30M00S"}},
      {R"(office:value-type="boolean" office:boolean-value="true")", "TRUE", Boolean{true}},
      {R"(office:value-type="boolean" office:boolean-value="false")", "FALSE", Boolean{false}},
      {R"(office:value-type="string" office:string-value="#N/A" calcext:value-type="error")",
       "#N/A", ErrorValue{1}},
      {R"(office:value-type="string")", "", Empty{}},
      {"", "loose text", Text{"loose text"}},
  };
  for (const auto& c : cases) {
    // Empty text means no paragraph element at all.
    const std::string p = c.text.empty() ? "" : "<text:p>" + c.text + "</text:p>";
    const auto range = read_one("<table:table-row><table:table-cell " + c.attributes + ">" + p +
                                "</table:table-cell></table:table-row>");
    ASSERT_TRUE(range) << c.attributes;
    EXPECT_EQ(at(*range, 0, 0), c.expected) << c.attributes;
  }
  // A string value given only as an attribute.
  const auto range = read_one(
      R"(<table:table-row><table:table-cell office:value-type="string" office:string-value="attr"/></table:table-row>)");
  ASSERT_TRUE(range);
  EXPECT_EQ(at(*range, 0, 0), Value{Text{"attr"}});
}

TEST(Ods, RepeatedRowsAndColumns) {
  const auto range = read_one(
      R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3"/>)"
      R"(<table:table-cell office:value-type="float" office:value="1" table:number-columns-repeated="2"/>)"
      R"(</table:table-row>)"
      R"(<table:table-header-rows><table:table-row><table:covered-table-cell table:number-columns-repeated="1"/>)"
      R"(<table:table-cell office:value-type="string"><text:p>h</text:p></table:table-cell></table:table-row>)"
      R"(</table:table-header-rows>)"
      // Padding to the edge of the sheet: nothing to keep, nothing allocated.
      R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="99999999999999999999999"><table:table-cell/></table:table-row>)");
  ASSERT_TRUE(range) << range.error();
  // Worked through: rows 0 and 1 (repeated twice) hold empty columns 0 to 2 and the number 1 in
  // columns 3 and 4. Header row 2 has a covered cell in column 0 and "h" in column 1. The used
  // block is rows 0 to 2 and columns 1 to 4, so top 0, left 1, height 3, width 4. Empty trailing
  // rows do not widen it, even with a repeat count too large for any integer.
  EXPECT_EQ(range->top, 0u);
  EXPECT_EQ(range->left, 1u);
  EXPECT_EQ(range->height, 3u);
  EXPECT_EQ(range->width, 4u);
  EXPECT_EQ(at(*range, 0, 3), Value{Float{1}});
  EXPECT_EQ(at(*range, 1, 4), Value{Float{1}});
  EXPECT_EQ(at(*range, 2, 1), Value{Text{"h"}});
  EXPECT_EQ(at(*range, 2, 3), Value{Empty{}});
}

// Spans (on a cell, and on each cell of a repeat) become merged regions; a
// covered cell's own spans do not count.
TEST(Ods, SpansBecomeMergedRegions) {
  const auto bytes = make_ods(table(
      R"(<table:table-row><table:table-cell table:number-columns-spanned="3" table:number-rows-spanned="2")"
      R"( office:value-type="string"><text:p>Crew A</text:p></table:table-cell>)"
      R"(<table:covered-table-cell table:number-columns-repeated="2" table:number-columns-spanned="9"/>)"
      R"(<table:table-cell table:number-rows-spanned="3"/></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="2"><table:covered-table-cell table:number-columns-repeated="3"/>)"
      R"(<table:table-cell table:number-columns-spanned="2" table:number-columns-repeated="2"/></table:table-row>)"));
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(at(*reader->sheet_range("T"), 0, 0), Value{Text{"Crew A"}});
  // Row 0: "Crew A" spans 3 columns and 2 rows, giving {0,0,1,2}; the covered cells' span of 9 is
  // ignored. The cell at column 3 spans 3 rows, giving {0,3,2,3}. Rows 1 and 2 each repeat a
  // two-column span twice, at columns 3 and 4, so they give four regions that overlap at column 4.
  EXPECT_EQ(
      *reader->merged_regions("T"),
      (std::vector<MergedRegion>{
          {0, 0, 1, 2}, {0, 3, 2, 3}, {1, 3, 1, 4}, {1, 4, 1, 5}, {2, 3, 2, 4}, {2, 4, 2, 5}}));
}

TEST(Ods, HiddenTablesAndDamage) {
  // ta1 and ta2 differ only in table:display; a table whose style sets it to false is hidden.
  const std::string styles =
      R"(<style:style style:name="ta1" style:family="table"><style:table-properties table:display="true"/></style:style>)"
      R"(<style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>)";
  const std::string body =
      "<table:table table:name=\"A\" table:style-name=\"ta1\"/>"
      "<table:table table:name=\"B\" table:style-name=\"ta2\"/>";
  const auto bytes = make_ods(body, styles);
  auto reader = open(bytes);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->sheets().size(), 2u);
  EXPECT_FALSE(reader->sheets()[0].hidden);
  EXPECT_TRUE(reader->sheets()[1].hidden);
  // A hidden sheet is still readable.
  EXPECT_TRUE(reader->sheet_range("B"));

  // Broken markup in content.xml and a text document stop the read; no
  // content at all is no workbook.
  auto broken = open(make_ods("<table:table table:name=\"A\"></table:tablex>"));
  ASSERT_TRUE(broken);
  // The package opens; the XML error is kept as the reader's failure, naming the part and a
  // position.
  EXPECT_EQ(broken->failure().value_or(""), "content.xml: XML MismatchedEndTag at 508");
  auto text = open(testing::make_zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                      {"content.xml",
                                       "<office:document-content><office:body><office:text/></"
                                       "office:body></office:document-content>"}}));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->failure().value_or(""), "content.xml holds no spreadsheet");
  // A package with a spreadsheet mimetype but no content.xml does not open at all.
  EXPECT_EQ(testing::opens(
                testing::make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}))
                .error(),
            "not a workbook package");
}

}  // namespace
}  // namespace kestrova::spreadsheet
