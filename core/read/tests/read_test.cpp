#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "core/read/read_delimited.h"

namespace kestrova {
namespace {

std::vector<std::vector<std::string>> texts(const Sheet& s) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : s.rows) {
    auto& r = out.emplace_back();
    for (const auto& c : row) r.push_back(c.text.str());
  }
  return out;
}

using Table = std::vector<std::vector<std::string>>;

TEST(FileStem, Cases) {
  struct Case {
    const char* name;
    const char* stem;
  };
  for (const Case& c : std::vector<Case>{{"schedule.csv", "schedule"},
                                         {"a/b\\c.d.txt", "c.d"},
                                         {"x\\y/week 12.final.csv", "week 12.final"},
                                         {"README", "README"},
                                         {".csv", ""},
                                         {"dir.v2/file", "file"}}) {
    EXPECT_EQ(file_stem(c.name), c.stem) << c.name;
  }
}

TEST(CellNotes, ErrorsAreEmptiedAndFormulasCounted) {
  std::vector<Row> rows = {
      {Cell::from_text(" #N/A "), Cell::from_text("=SUM(A1:A3)"), Cell::from_text("#spill!")},
      {Cell::from_text("#SPILL!"), Cell::from_text("=$B$2"), Cell::from_text("=5")},
      {Cell::from_text("= total"), Cell{"oops", CellKind::Error, 0, {}, 0},
       Cell::from_text("='Week 1'!A1")},
  };
  std::vector<std::string> notes;
  cell_notes(rows, notes);
  EXPECT_EQ(rows[0][0], Cell::empty());
  EXPECT_EQ(rows[1][0], Cell::empty());
  EXPECT_EQ(rows[2][1], Cell::empty());
  EXPECT_EQ(rows[0][2].text, "#spill!");      // lower case is not an error text
  EXPECT_EQ(rows[0][1].text, "=SUM(A1:A3)");  // formula text stays
  EXPECT_EQ(notes,
            (std::vector<std::string>{
                "3 cells with spreadsheet errors (like #REF! or #N/A) were treated as empty.",
                "3 cells held formula text; they were read as plain text, never calculated."}));
}

TEST(CellNotes, SingularWording) {
  std::vector<Row> rows = {{Cell::from_text("#REF!"), Cell::from_text("=A1")}};
  std::vector<std::string> notes;
  cell_notes(rows, notes);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty.",
                       "1 cell held formula text; it was read as plain text, never calculated."}));
  rows = {{Cell::from_text("Ray")}};
  notes.clear();
  cell_notes(rows, notes);
  EXPECT_TRUE(notes.empty());
}

TEST(SniffDelimiter, Choices) {
  struct Case {
    const char* text;
    std::optional<char> delimiter;
  };
  for (const Case& c : std::vector<Case>{
           // Tab wins over commas inside cells: more records split the same way.
           {"Name\tJob\tDay\nRay, Jr\tOak, Main\tMon\nTom\tElm\tTue, Wed\n", '\t'},
           // One comma and two semicolons per line: a mode of 3 beats a mode of 2.
           {"a,b;c;d\ne,f;g;h\n", ';'},
           // The same split under two candidates: the earlier in the order wins.
           {"a,b|c\nd,e|f\n", ','},
           {"a|b\nc|d\n", '|'},
           {"Ray\nTom\n\nAna\n", std::nullopt},
           {"", std::nullopt},
           {",,,\n;;;\n", std::nullopt},
       }) {
    EXPECT_EQ(sniff_delimiter(c.text), c.delimiter) << c.text;
  }
}

TEST(SniffDelimiter, ScoreFormulaDecidesBetweenCandidates) {
  // Comma counts 4, 4, 5, 3, 9 (M 4, B 2, Near 4, n 5, R 5): (1 + ln 4) × 3/5 ≈ 1.432.
  // Every line also has one ";" (mode 2, all agree): 1 + ln 2 ≈ 1.693, so ";" wins.
  // With two ";" per line (mode 3, 2.0986) it would win too; with "|" splitting only
  // one of five lines into 2 the bar scores (1 + ln 2) × 1/5 and loses.
  const char* text =
      "a,b,c,d;x\n"
      "a,b,c,d;x\n"
      "a,b,c,d,e;x\n"
      "a,b,c;x\n"
      "a,b,c,d,e,f,g,h,i;x\n";
  EXPECT_EQ(sniff_delimiter(text), ';');
  // Without the ";" the comma's lower score still wins over the bar.
  const char* commas =
      "a,b,c,d\n"
      "a,b,c,d|x\n"
      "a,b,c,d,e\n"
      "a,b,c\n"
      "a,b,c,d,e,f,g,h,i\n";
  EXPECT_EQ(sniff_delimiter(commas), ',');
}

TEST(ReadDelimited, QuotingAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    Table rows;
  };
  for (const Case& c : std::vector<Case>{
           {"CR, LF and CRLF end records",
            "a,b\rc,d\ne,f\r\ng,h",
            {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
           {"blank lines give no rows", "a,b\n\n\r\n\nc,d\n", {{"a", "b"}, {"c", "d"}}},
           {"a line of spaces is one empty cell",
            "a,b\n   \nc,d",
            {{"a", "b"}, {"   "}, {"c", "d"}}},
           {"trailing empty fields stay",
            "a,b,,\nc,d,e,f",
            {{"a", "b", "", ""}, {"c", "d", "e", "f"}}},
           {"quoted delimiter and line break",
            "\"Ray, Jr\",\"two\nlines\"\nx,y",
            {{"Ray, Jr", "two\nlines"}, {"x", "y"}}},
           {"doubled quotes", "\"say \"\"hi\"\"\",b\nc,d", {{"say \"hi\"", "b"}, {"c", "d"}}},
           {"text after a closing quote is kept", "\"ab\"cd,e\nf,g", {{"abcd", "e"}, {"f", "g"}}},
           {"a quote inside a field is literal", "a\"b,c\nd,e", {{"a\"b", "c"}, {"d", "e"}}},
           {"unclosed quote runs to the end", "a,b\nc,\"d\ne,f", {{"a", "b"}, {"c", "d\ne,f"}}},
           {"quoted trailing CR is dropped, spaces kept",
            "\"x\r\",\" y \"\na,b",
            {{"x", " y "}, {"a", "b"}}},
       }) {
    std::vector<std::string> notes;
    const Sheet s = read_delimited(c.text, "Pasted", notes);
    EXPECT_EQ(texts(s), c.rows) << c.name;
    EXPECT_TRUE(notes.empty()) << c.name;
    EXPECT_EQ(s.name, "Pasted");
    EXPECT_TRUE(s.merged.empty());
  }
}

// An empty line makes no row, but the row after it says it came after one:
// a table under another ends there.
TEST(ReadDelimited, EmptyLinesAreKeptAsPlaces) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t rows;
    std::vector<std::uint32_t> blank_lines;
  };
  for (const Case& c : std::vector<Case>{
           {"an empty line", "a,b\n\nc,d\n", 2, {1}},
           {"CR LF line ends", "a,b\r\n\r\nc,d", 2, {1}},
           {"lone CRs", "a,b\r\rc,d", 2, {1}},
           {"several empty lines are one place", "a,b\n\n\n\nc,d\n\ne,f", 3, {1, 2}},
           {"no empty line, CR LF counts once", "a,b\r\nc,d\r\n", 2, {}},
           {"empty lines before the first record", "\n\na,b\nc,d", 2, {}},
           {"a line of delimiters is a row", "a,b\n,\nc,d", 3, {}},
           {"a line break inside quotes", "\"x\n\n\",b\nc,d", 2, {}},
           {"a tab-separated text", "a\tb\n\nc\td", 2, {1}},
       }) {
    std::vector<std::string> notes;
    const Sheet s = read_delimited(c.text, "Pasted", notes);
    EXPECT_EQ(s.rows.size(), c.rows) << c.what;
    EXPECT_EQ(s.blank_lines, c.blank_lines) << c.what;
  }
}

TEST(ReadDelimited, CellKinds) {
  std::vector<std::string> notes;
  const Sheet s = read_delimited("Ray,  ,\u00A0\nTom,x,y", "t", notes);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0][0].kind, CellKind::Text);
  EXPECT_EQ(s.rows[0][1].kind, CellKind::Empty);
  EXPECT_EQ(s.rows[0][1].text, "  ");
  EXPECT_EQ(s.rows[0][2].kind, CellKind::Empty);
}

TEST(ReadDelimited, OneCellPerLineWithoutADelimiter) {
  std::vector<std::string> notes;
  const Sheet s = read_delimited("Ray\r\n\nTom\r\r\n  \nAna", "Pasted", notes);
  EXPECT_EQ(texts(s), (Table{{"Ray"}, {""}, {"Tom"}, {"  "}, {"Ana"}}));
  EXPECT_EQ(s.rows[1][0].kind, CellKind::Empty);
  EXPECT_EQ(s.rows[3][0].kind, CellKind::Empty);
  EXPECT_TRUE(notes.empty());
  // No empty row after a final line feed.
  EXPECT_EQ(texts(read_delimited("Ray\nTom\n", "Pasted", notes)), (Table{{"Ray"}, {"Tom"}}));
}

TEST(ReadDelimited, UnsplittableRecordStopsWithANote) {
  std::vector<std::string> notes;
  const std::string text = "a,b\nc,d\ne,\xff\xfe\ng,h\n";
  const Sheet s = read_delimited(text, "Pasted", notes);
  EXPECT_EQ(texts(s), (Table{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Part of the file couldn't be split into columns and was skipped."}));
}

TEST(ReadDelimited, ErrorAndFormulaCellsGiveNotesWithoutPrefix) {
  std::vector<std::string> notes;
  const Sheet s = read_delimited("Ray, #N/A ,=SUM(A1:A2)\nTom,Oak,Elm", "week", notes);
  EXPECT_EQ(s.rows[0][1], Cell::empty());
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty.",
                       "1 cell held formula text; it was read as plain text, never calculated."}));
}

// A spreadsheet that saves its whole used range ends the text in blank
// records: they are kept as far as the budget allows, then left out, and
// never make the text too large. Blank records before more text are read as
// any others.
TEST(ReadDelimited, BlankRecordsAtTheEndNeverRefuseTheText) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t rows;  // rows kept
    bool refused;      // the budget is spent
  };
  const auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // Each record of five fields takes six units (its cells and its row).
  const std::string head = "Crew,Mon,Tue,Wed,Thu\nRay,Oak,Oak,,Elm\n";
  for (const Case& c : std::vector<Case>{
           {"blank records at the end", head + repeat(",,,,\n", 70'000), 16, false},
           {"blank records of spaces, quoted", head + repeat("\" \", ,,,\r\n", 70'000), 16, false},
           {"blank records, then text", head + repeat(",,,,\n", 70'000) + "Ann,,,,Oak\n", 16, true},
           {"blank lines without a delimiter", "Ray\nTom\n" + repeat("  \n", 1000), 50, false},
       }) {
    std::vector<std::string> notes;
    ReadBudget budget(ReadBudget::Limits{.cells = 100});
    const Sheet s = read_delimited(c.text, "Pasted", notes, budget);
    EXPECT_EQ(budget.exhausted(), c.refused) << c.what;
    if (c.refused) continue;
    EXPECT_EQ(s.rows.size(), c.rows) << c.what;
    EXPECT_EQ(s.rows[1][0].text, c.text.substr(0, 4) == "Ray\n" ? "Tom" : "Ray") << c.what;
    EXPECT_TRUE(notes.empty()) << c.what;
  }
  // Within the budget every blank record stays, trailing empty fields too.
  std::vector<std::string> notes;
  EXPECT_EQ(texts(read_delimited("a,b\n,\n\"\", \nc,d\n,,", "Pasted", notes)),
            (Table{{"a", "b"}, {"", ""}, {"", " "}, {"c", "d"}, {"", "", ""}}));
}

TEST(ReadDelimited, BadInputDoesNotHang) {
  std::vector<std::string> notes;
  EXPECT_EQ(read_delimited(std::string(100000, '"'), "x", notes).rows.size(), 1u);
  EXPECT_EQ(read_delimited(std::string(1000, '\0'), "x", notes).rows.size(), 1u);
  std::string wide;
  for (int i = 0; i < 100000; ++i) wide += "x,";
  EXPECT_EQ(read_delimited(wide, "x", notes).rows[0].size(), 100001u);
  // Only delimiters: no field has text, so no delimiter is found.
  EXPECT_EQ(read_delimited(std::string(200000, ','), "x", notes).rows[0].size(), 1u);
}

}  // namespace
}  // namespace kestrova
