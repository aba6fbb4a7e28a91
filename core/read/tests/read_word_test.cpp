/*
 * Tests read_word_tables on WordprocessingML built by hand and on real .docx fixtures. Small
 * builders (doc, p, tc, tr, tbl, span) compose a body, wrap it in a document element and pass it
 * on as bytes. Each case compares the rows, after texts has checked every cell's kind against its
 * text, and the merged ranges. Further tests cover elements left open at the end, sheet naming
 * from the file stem, the failure detail for malformed XML and the bounds on column spans. Two
 * tests take the full path: fixture bytes through open_zip_package and read_zip_entry into the
 * reader.
 */
#include "core/read/read_word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/read/read_zip.h"
#include "failure_of.h"
#include "fixture_tables.h"
#include "test_files.h"

namespace kestrova {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// Copies the view one char per byte, so raw non-UTF-8 bytes in a test string reach the XML reader
// unchanged.
Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// The XML declaration ends in CRLF and the body follows a fixed prefix, so the byte offsets
// expected in the broken-XML test count from the start of this text; editing the prefix moves all
// of them.
std::string doc(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         std::string(body) + "</w:body></w:document>";
}
// The text goes in raw, not escaped, so a caller can put entities, extra runs or other markup
// inside the t element.
std::string p(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}
// The tcPr element is always written, empty when no props are given; props carries gridSpan and
// vMerge marks into it.
std::string tc(std::string_view text, std::string_view props = "") {
  return "<w:tc><w:tcPr>" + std::string(props) + "</w:tcPr>" + p(text) + "</w:tc>";
}
std::string tr(std::initializer_list<std::string> cells) {
  std::string s = "<w:tr>";
  for (const auto& c : cells) s += c;
  return s + "</w:tr>";
}
// Every table declares a one-column grid, yet the expected rows have up to eight cells, so the
// grid does not cap a row's width.
std::string tbl(std::initializer_list<std::string> rows) {
  std::string s = "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>";
  for (const auto& r : rows) s += r;
  return s + "</w:tbl>";
}
// The val is inserted as given, which lets tests pass malformed, signed or overflowing spans.
std::string span(std::string_view val) {
  return "<w:gridSpan w:val=\"" + std::string(val) + "\"/>";
}
// kRestart opens a vertical merge; kContinue, with no val, extends the merge open in the same
// column.
const std::string kRestart = "<w:vMerge w:val=\"restart\"/>";
const std::string kContinue = "<w:vMerge/>";

// Cell texts row by row; also checks that every cell's kind follows its text.
Grid texts(const Sheet& sheet) {
  Grid g;
  for (const auto& row : sheet.rows) {
    auto& out = g.emplace_back();
    for (const auto& cell : row) {
      // Each cell must be Empty exactly when its text is empty and Text otherwise, so no Word cell
      // is expected to keep whitespace-only text or any other kind.
      EXPECT_EQ(cell.kind, cell.text.empty() ? CellKind::Empty : CellKind::Text) << cell.text;
      out.push_back(cell.text.str());
    }
  }
  return g;
}

// The name only sets the sheet name, which is the file stem; the result is a Sheet or a failure
// string.
std::expected<Sheet, std::string> read(std::string_view xml, std::string_view name = "Week.docx") {
  const Bytes b = bytes_of(xml);
  return read_word_tables(b, name);
}

// body is the content placed inside w:body; merged lists ranges as first row, first column, last
// row, last column.
struct Case {
  const char* label;
  std::string body;
  Grid rows;
  std::vector<MergedRange> merged;
};

TEST(ReadWord, Documents) {
  // In the expected rows each table is followed by one empty row, and sheet rows count the
  // paragraph rows above a table. In the gridSpan case "h1" and "h2" take rows 0 and 1, so the
  // table's third row is row 4. There a span of 3 in column 1 adds two filler cells "" and the
  // range {4, 1, 4, 3}.
  const std::vector<Case> cases = {
      {"paragraphs and two tables in document order",
       p("Heading") + tbl({tr({tc("a1"), tc("b1")}), tr({tc("a2")}), tr({tc("a3"), tc("b3")})}) +
           p("Between") + tbl({tr({tc("x")}), tr({tc("y")})}),
       {{"Heading"}, {"a1", "b1"}, {"a2"}, {"a3", "b3"}, {}, {"Between"}, {"x"}, {"y"}, {}},
       {}},
      {"blank paragraphs give no row",
       p("One") + p("") + p(" \xC2\xA0 ") + "<w:p/>" + p("Two"),
       {{"One"}, {"Two"}},
       {}},
      {"paragraphs of a cell joined by line breaks, trailing blank one trimmed",
       tbl({tr({"<w:tc>" + p("first") + p("second") + p("") + "</w:tc>"})}),
       {{"first\nsecond"}, {}},
       {}},
      {"runs joined without a gap, tabs and breaks kept inside",
       p("<w:r><w:t>Rich</w:t></w:r><w:r><w:t xml:space=\"preserve\">ard "
         "</w:t></w:r><w:r><w:t>Keller</w:t><w:tab/>"
         "<w:t>PTO</w:t><w:br/><w:t>late</w:t><w:cr></w:cr></w:r>"),
       {{"Richard Keller\tPTO\nlate"}},
       {}},
      {"a tab stop in paragraph properties is trimmed away at the start",
       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" "
       "w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>Crew</w:t></w:r></w:p>",
       {{"Crew"}},
       {}},
      {"text outside t elements is not read; a t of another vocabulary is",
       "<w:p><w:r><w:instrText>PAGE</w:instrText><w:delText>gone</w:delText><w:t>kept</w:t>"
       "<a:t xmlns:a=\"urn:a\">+drawing</a:t></w:r>stray</w:p>",
       {{"kept+drawing"}},
       {}},
      {"entities",
       p("Smith &amp; Sons&#x20;&#233;&nbsp;!") + p("&lt;b&gt; &quot;x&apos;"),
       {{"Smith & Sons é!"}, {"<b> \"x'"}},
       {}},
      {"CDATA and comments inside t give nothing",
       "<w:p><w:r><w:t>a<![CDATA[zzz]]><!-- c -->b</w:t></w:r></w:p>",
       {{"ab"}},
       {}},
      {"carriage returns in text become line breaks",
       tbl({tr({tc("x\r\ny\rz")})}),
       {{"x\ny\nz"}, {}},
       {}},
      {"gridSpan 3 in column 1 of sheet row 4",
       p("h1") + p("h2") +
           tbl({tr({tc("a"), tc("b")}), tr({tc("c")}),
                tr({tc("Dan"), tc("Parker", span("3")), tc("z")})}),
       {{"h1"}, {"h2"}, {"a", "b"}, {"c"}, {"Dan", "Parker", "", "", "z"}, {}},
       {{4, 1, 4, 3}}},
      {"restart in row 2 continued in rows 3 and 4",
       p("h") + tbl({tr({tc("top")}), tr({tc("x"), tc("Rick", kRestart)}),
                     tr({tc("y"), tc("ignored", kContinue)}), tr({tc("z"), tc("", kContinue)}),
                     tr({tc("w"), tc("after")})}),
       {{"h"}, {"top"}, {"x", "Rick"}, {"y", ""}, {"z", ""}, {"w", "after"}, {}},
       {{2, 1, 4, 1}}},
      {"continuation without a restart starts and ends on its row",
       tbl({tr({tc("a", kContinue)}), tr({tc("b")})}),
       {{""}, {"b"}, {}},
       {{0, 0, 0, 0}}},
      {"a cell without a mark closes the open merge",
       tbl({tr({tc("a", kRestart)}), tr({tc("b")}), tr({tc("c", kContinue)})}),
       {{"a"}, {"b"}, {""}, {}},
       {{2, 0, 2, 0}}},
      {"a restart is not continued in a later table",
       tbl({tr({tc("a", kRestart)})}) + tbl({tr({tc("b", kContinue)})}),
       {{"a"}, {}, {""}, {}},
       {{2, 0, 2, 0}}},
      {"vMerge restart in other letter case, continue, or without val is a continuation",
       tbl({tr({tc("a", kRestart), tc("b", kRestart), tc("c", kRestart)}),
            tr({tc("x", "<w:vMerge w:val=\"Restart\"/>"),
                tc("y", "<w:vMerge w:val=\"continue\"></w:vMerge>"), tc("z", kContinue)})}),
       {{"a", "b", "c"}, {"", "", ""}, {}},
       {{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 1, 2}}},
      {"continued span merges the block and lists the row's span too",
       tbl({tr({tc("a", kRestart + span("2"))}), tr({tc("", kContinue + span("2"))})}),
       {{"a", ""}, {"", ""}, {}},
       {{0, 0, 1, 1}, {1, 0, 1, 1}}},
      {"gridSpan values that give 1",
       tbl({tr({tc("a", span("0")), tc("b", span("1")), tc("c", span("-3")), tc("d", span("3x")),
                tc("e", span("")), tc("f", span("4294967296")), tc("g", "<w:gridSpan/>"),
                tc("h", "<w:gridSpan w:val=\"&bogus;\"/>")})}),
       {{"a", "b", "c", "d", "e", "f", "g", "h"}, {}},
       {}},
      {"gridSpan with a plus sign and with a prefix-free val",
       tbl({tr({tc("a", span("+2")), tc("b", "<gridSpan val=\"02\"/>")})}),
       {{"a", "", "b", ""}, {}},
       {{0, 0, 0, 1}, {0, 2, 0, 3}}},
      {"nested table becomes lines of the enclosing cell",
       tbl({tr({"<w:tc>" + p("outer") +
                    tbl({tr({tc("in1", kRestart + span("4")), tc("in2")}),
                         tr({tc("in3", kContinue)})}) +
                    p("end") + "</w:tc>",
                tc("next")})}),
       {{"outer\nin1\nin2\nin3\nend", "next"}, {}},
       {}},
      {"rows may be short and may be empty",
       tbl({tr({tc("a"), tc("b"), tc("c")}), tr({tc("d")}), "<w:tr></w:tr>", "<w:tr/>"}),
       {{"a", "b", "c"}, {"d"}, {}, {}},
       {}},
      {"empty-element tables, rows, cells and paragraphs are ignored",
       "<w:tbl/>" + tbl({tr({"<w:tc/>", tc("a")})}) + "<w:p/><w:t/>",
       {{"a"}, {}},
       {}},
      {"paragraph text outside a cell inside a table does not make a row",
       tbl({"<w:p><w:r><w:t>stray</w:t></w:r></w:p>", tr({tc("a")})}),
       {{"a"}, {}},
       {}},
  };
  // Every case must parse; merged ranges are compared in the order the reader lists them.
  for (const auto& c : cases) {
    const auto sheet = read(doc(c.body));
    ASSERT_TRUE(sheet) << c.label;
    EXPECT_EQ(texts(*sheet), c.rows) << c.label;
    EXPECT_EQ(sheet->merged, c.merged) << c.label;
  }
}

TEST(ReadWord, ElementsLeftOpenAtTheEndAreDropped) {
  // The table whose cell never closes yields no row, and the read does not fail; the earlier
  // closed paragraph stays.
  const auto sheet =
      read("<w:document><w:body>" + p("done") + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>open");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(texts(*sheet), (Grid{{"done"}}));

  // A merge continued in a row that never closes is cut back to the rows read,
  // and one that starts there is dropped.
  const auto cut = read(std::string("<w:document><w:body><w:tbl>") + tr({tc("Rick", kRestart)}) +
                        "<w:tr>" + tc("", kContinue) + tc("x", span("2")) + "<w:tc>");
  ASSERT_TRUE(cut);
  EXPECT_EQ(texts(*cut), (Grid{{"Rick"}}));
  EXPECT_EQ(cut->merged, (std::vector<MergedRange>{{0, 0, 0, 0}}));
}

TEST(ReadWord, SheetIsNamedAfterTheFile) {
  // The stem is the text after the last slash or backslash and before the last dot, so "Week
  // 42.final" keeps its inner dot.
  EXPECT_EQ(read(doc(""), "C:\\crews\\Week 42.final.docx")->name, "Week 42.final");
  EXPECT_EQ(read(doc(""), "schedules/week.docx")->name, "week");
}

TEST(ReadWord, BrokenXmlFailsTheWholeRead) {
  struct Case {
    const char* what;
    std::string xml;
    const char* why;
  };
  // Each detail names the XML error and a byte offset into the text from doc(); any one fault
  // fails the whole read, so the "ok" paragraph read before it is not returned either.
  const Case cases[] = {
      {"mismatched end tag", doc(p("ok") + "<w:p><w:r><w:t>x</w:r></w:t></w:p>"),
       "XML MismatchedEndTag at 199"},
      {"bare ampersand", doc(p("Smith & Sons")), "XML BadReference at 169"},
      {"not UTF-8", doc(p("Mart\xEDn")), "XML NotUtf8 at 167"},
      {"cut inside markup", doc(p("ok")).substr(0, doc(p("ok")).find("</w:t>") + 3),
       "XML UnexpectedEof at 165"},
      {"unquoted attribute", doc("<w:p w:val=x/>"), "XML BadAttribute at 159"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::failure_of(read(c.xml)), c.why) << c.what;
}

TEST(ReadWord, SpansAreBounded) {
  // A span past 16,384 columns counts as 16,384, however large.
  auto sheet = read(doc(tbl({tr({tc("a", span("4294967295")), tc("b")})})));
  ASSERT_TRUE(sheet);
  // The huge span is capped at kMaxWordSpan columns, and "b" follows in the next column, giving
  // kMaxWordSpan + 1 cells.
  ASSERT_EQ(sheet->rows[0].size(), kMaxWordSpan + 1);
  EXPECT_EQ(sheet->rows[0].back().text, "b");
  EXPECT_EQ(sheet->merged, (std::vector<MergedRange>{{0, 0, 0, kMaxWordSpan - 1}}));
  EXPECT_EQ(word_grid_span("16384"), kMaxWordSpan);
  EXPECT_EQ(word_grid_span("16385"), kMaxWordSpan);
  // A leading plus sign and leading zeros are accepted, so "+0016383" parses as 16383, one under
  // the cap.
  EXPECT_EQ(word_grid_span("+0016383"), 16383u);
  EXPECT_EQ(word_grid_span(std::nullopt), 1u);

  // Many huge spans are refused before they add more than the filler budget.
  const std::uint64_t per_cell = kMaxWordSpan - 1;
  // Each full span adds kMaxWordSpan - 1 filler cells. Integer division rounds down, so fitting
  // cells stay within kMaxWordSpanFillers and one more passes it, making the read fail instead of
  // truncating.
  const std::uint64_t fitting = kMaxWordSpanFillers / per_cell;
  std::string row;
  for (std::uint64_t i = 0; i < fitting; ++i) row += tc("", span("16384"));
  EXPECT_TRUE(read(doc(tbl({"<w:tr>" + row + "</w:tr>"}))));
  row += tc("", span("16384"));
  EXPECT_EQ(testing::failure_of(read(doc(tbl({"<w:tr>" + row + "</w:tr>"})))),
            "column spans add more than 1048576 cells");
}

// Any failed step gives nullopt, so a broken fixture shows only as a failed ASSERT_TRUE, with no
// detail; the sheet is named from the fixture's file name.
std::optional<Sheet> read_docx(const std::string& name) {
  const Bytes file = testing::fixture_bytes(name);
  auto package = open_zip_package(file);
  if (!package) return std::nullopt;
  const auto part = read_zip_entry(*package, "word/document.xml");
  if (!part) return std::nullopt;
  auto sheet = read_word_tables(*part, name);
  if (!sheet) return std::nullopt;
  return std::move(*sheet);
}

TEST(ReadWord, RealDocumentWithATable) {
  const auto sheet = read_docx("example-week-table.libreoffice.docx");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->name, "example-week-table.libreoffice");
  // The expected rows are the leading paragraph, the shared example-week rows and one empty row
  // after the table.
  Grid want = {{"Crew schedule for the week of October 12, 2026. Call the office with changes."}};
  for (auto row : testing::example_week_texts()) want.push_back(row);
  want[2][3] = "1420 Johnson St\nSmith remodel";  // two paragraphs in the document
  want.push_back({});
  EXPECT_EQ(texts(*sheet), want);
  EXPECT_TRUE(sheet->merged.empty());
}

TEST(ReadWord, RealDocumentWithMergedCells) {
  const auto sheet = read_docx("merged-table.libreoffice.docx");
  ASSERT_TRUE(sheet);
  // Cells covered by a merge read as "", whether they are span fillers or vertical continuations;
  // Richard Keller's cell spans sheet rows 2 and 3.
  const Grid want = {
      {"Week 42 crews (merged cells)."},
      {"Crew", "Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16"},
      {"Richard Keller", "1420 Johnson St", "1420 Johnson St", "1420 Johnson St", "",
       "1420 Johnson Street"},
      {"", "", "", "Smith remodel", "Smith remodel", ""},
      {"Dan Lee", "Parker kitchen", "", "", "", ""},
      {"Elena Flores", "Oak Ridge Apts", "", "Shop", "Oak Ridge Apts", ""},
      {"Tom Shah", "1420 Johnson St", "Johnson job", "1420 Johnson St", "1420 Johnson St",
       "1420 Johnson St"},
      {},
  };
  EXPECT_EQ(texts(*sheet), want);
  EXPECT_EQ(sheet->merged,
            (std::vector<MergedRange>{{2, 0, 3, 0}, {4, 1, 4, 5}, {5, 1, 5, 2}, {5, 4, 5, 5}}));
}

}  // namespace
}  // namespace kestrova
