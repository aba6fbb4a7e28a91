/*
 * Tests the plain-text reading path. It covers naming sheets after files, cleaning error and
 * formula cells, scoring candidate delimiters, and splitting records in read_delimited. It also
 * covers read_source's byte recognition, its choice between UTF-16, UTF-8 and Windows-1252, and
 * lossy UTF-8 decoding. Each reader appends user-facing messages to a notes vector, so tests check
 * both the resulting cells and the exact notes. The helpers texts, file_bytes, bytes_of and
 * read_file reduce sheets to string tables and build SourceFile inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "read.h"

namespace kestrova {
namespace {

// Keeps only each cell's text, row by row, so expected tables can be written as string literals;
// cell kinds are checked separately where they matter.
std::vector<std::vector<std::string>> texts(const Sheet& s) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : s.rows) {
    auto& r = out.emplace_back();
    for (const auto& c : row) r.push_back(c.text);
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
  // One cell is built directly with kind Error and text "oops", so an error is recognised by kind
  // as well as by text.
  std::vector<Row> rows = {
      {Cell::from_text(" #N/A "), Cell::from_text("=SUM(A1:A3)"), Cell::from_text("#spill!")},
      {Cell::from_text("#SPILL!"), Cell::from_text("=$B$2"), Cell::from_text("=5")},
      {Cell::from_text("= total"), Cell{"oops", CellKind::Error, 0, {}, 0}, Cell::from_text("='Week 1'!A1")},
  };
  std::vector<std::string> notes;
  // cell_notes rewrites the rows in place and appends at most one note per kind of finding.
  cell_notes(rows, notes);
  EXPECT_EQ(rows[0][0], Cell::empty());
  EXPECT_EQ(rows[1][0], Cell::empty());
  EXPECT_EQ(rows[2][1], Cell::empty());
  EXPECT_EQ(rows[0][2].text, "#spill!");  // lower case is not an error text
  EXPECT_EQ(rows[0][1].text, "=SUM(A1:A3)");  // formula text stays
  // Errors counted: " #N/A " (surrounding spaces ignored), "#SPILL!" and the Error-kind cell, but
  // not "#spill!". Five cells start with "=" yet only three count as formulas, so a leading "="
  // alone is not enough.
  EXPECT_EQ(notes, (std::vector<std::string>{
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
  // A row with neither errors nor formulas adds no notes at all, rather than notes with a zero
  // count.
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
  // A tie on score goes to the earlier candidate in the sniffer's order. Input where no field has
  // text, or where nothing splits, gives no delimiter.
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
  // The bar splits one line of five into 2 fields: (1 + ln 2) × 1/5 ≈ 0.339, well below the
  // comma's ≈ 1.432.
  EXPECT_EQ(sniff_delimiter(commas), ',');
}

TEST(ReadDelimited, QuotingAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    Table rows;
  };
  // CR alone, LF and CRLF each end a record. A quote opens a quoted field only at the field's
  // start, so "a\"b" keeps its quote, and text after a closing quote is appended ("\"ab\"cd" gives
  // "abcd"). An unclosed quote takes in the rest of the input, line breaks included. None of these
  // cases adds a note.
  for (const Case& c : std::vector<Case>{
           {"CR, LF and CRLF end records", "a,b\rc,d\ne,f\r\ng,h", {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
           {"blank lines give no rows", "a,b\n\n\r\n\nc,d\n", {{"a", "b"}, {"c", "d"}}},
           {"a line of spaces is one empty cell", "a,b\n   \nc,d", {{"a", "b"}, {"   "}, {"c", "d"}}},
           {"trailing empty fields stay", "a,b,,\nc,d,e,f", {{"a", "b", "", ""}, {"c", "d", "e", "f"}}},
           {"quoted delimiter and line break", "\"Ray, Jr\",\"two\nlines\"\nx,y",
            {{"Ray, Jr", "two\nlines"}, {"x", "y"}}},
           {"doubled quotes", "\"say \"\"hi\"\"\",b\nc,d", {{"say \"hi\"", "b"}, {"c", "d"}}},
           {"text after a closing quote is kept", "\"ab\"cd,e\nf,g", {{"abcd", "e"}, {"f", "g"}}},
           {"a quote inside a field is literal", "a\"b,c\nd,e", {{"a\"b", "c"}, {"d", "e"}}},
           {"unclosed quote runs to the end", "a,b\nc,\"d\ne,f", {{"a", "b"}, {"c", "d\ne,f"}}},
           {"quoted trailing CR is dropped, spaces kept", "\"x\r\",\" y \"\na,b", {{"x", " y "}, {"a", "b"}}},
       }) {
    // A fresh notes vector per case, so a note raised by one case cannot be blamed on another.
    std::vector<std::string> notes;
    const Sheet s = read_delimited(c.text, "Pasted", notes);
    EXPECT_EQ(texts(s), c.rows) << c.name;
    EXPECT_TRUE(notes.empty()) << c.name;
    EXPECT_EQ(s.name, "Pasted");
    EXPECT_TRUE(s.merged.empty());
  }
}

TEST(ReadDelimited, CellKinds) {
  std::vector<std::string> notes;
  // Both "  " and a lone U+00A0 are Empty kind, so a no-break space counts as blank. The raw text
  // is still kept as read, and the trailing empty field still makes a third cell.
  const Sheet s = read_delimited("Ray,  ,\u00A0\nTom,x,y", "t", notes);
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0][0].kind, CellKind::Text);
  EXPECT_EQ(s.rows[0][1].kind, CellKind::Empty);
  EXPECT_EQ(s.rows[0][1].text, "  ");
  EXPECT_EQ(s.rows[0][2].kind, CellKind::Empty);
}

TEST(ReadDelimited, OneCellPerLineWithoutADelimiter) {
  std::vector<std::string> notes;
  // Without a delimiter, a blank line stays as an empty row, unlike delimited text where blank
  // lines are dropped. "\r\r\n" ends only one line, so a run of CRs before an LF adds no blank
  // row.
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
  // The third record cannot be split, so reading stops there. "g,h" after it is lost too, only the
  // first two rows survive, and a single note explains the loss.
  const std::string text = "a,b\nc,d\ne,\xff\xfe\ng,h\n";
  const Sheet s = read_delimited(text, "Pasted", notes);
  EXPECT_EQ(texts(s), (Table{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(notes, (std::vector<std::string>{"Part of the file couldn't be split into columns and was skipped."}));
}

TEST(ReadDelimited, ErrorAndFormulaCellsGiveNotesWithoutPrefix) {
  std::vector<std::string> notes;
  // These notes carry no sheet-name prefix, unlike workbook notes such as "Week: …"; " #N/A " is
  // recognised despite its spaces.
  const Sheet s = read_delimited("Ray, #N/A ,=SUM(A1:A2)\nTom,Oak,Elm", "week", notes);
  EXPECT_EQ(s.rows[0][1], Cell::empty());
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty.",
                       "1 cell held formula text; it was read as plain text, never calculated."}));
}

// Pathological inputs must finish. 100000 quotes form one unclosed field, so one row. NUL bytes
// give one row. 100000 "x," pairs give 100001 fields, the last one empty.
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

namespace kestrova {
namespace {

// Reads a fixture as raw bytes from the fixtures folder under KESTROVA_TEST_DATA, opened in binary
// mode so line ends and encoding marks reach the reader unchanged.
Bytes file_bytes(const std::string& name) {
  std::ifstream in(std::string(KESTROVA_TEST_DATA) + "/fixtures/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Wraps bytes in a SourceFile under the given name, so each test controls both the name and the
// content read_source sees.
ReadResult read_file(std::string name, std::string_view bytes) {
  return read_source(SourceFile{std::move(name), bytes_of(bytes)});
}

TEST(ReadSource, TextInput) {
  // Text that is only white space, including CRLF and a no-break space, counts as an empty file
  // rather than as one empty cell.
  EXPECT_EQ(read_source(SourceText{" \n\t\u00A0\r\n"}).error(), ReadError::EmptyFile);
  const auto book = read_source(SourceText{"Ray,Oak"});
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].name, "Pasted");
  EXPECT_EQ(book->format, SourceFormat::Delimited);
  EXPECT_EQ(texts(book->sheets[0]), (Table{{"Ray", "Oak"}}));
}

TEST(ReadSource, DelimitedFixturesAllGiveTheSameCells) {
  // The expected table comes from reading the UTF-8 fixture straight through read_delimited, with
  // no decoding step. Every encoding and delimiter variant read through read_source must then give
  // exactly these cells with no notes. That means BOM handling, UTF-16 with and without a mark,
  // Windows-1252, and ";" or "|" sniffing all have to agree.
  const Table expected = [] {
    std::vector<std::string> notes;
    const auto bytes = file_bytes("example-week.utf8.csv");
    return texts(read_delimited(std::string(bytes.begin(), bytes.end()), "x", notes));
  }();
  ASSERT_EQ(expected.size(), 9u);
  EXPECT_EQ(expected[0], (std::vector<std::string>{"Crew", "Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16"}));
  EXPECT_EQ(expected[3][0], "Martín Chávez");
  for (const char* name : {"example-week.utf8.csv", "example-week.utf8-bom.csv", "example-week.utf16le-bom.tsv",
                           "example-week.utf16le-nobom.txt", "example-week.cp1252-semicolon.csv",
                           "example-week.pipe.txt"}) {
    const auto book = read_source(SourceFile{name, file_bytes(name)});
    ASSERT_TRUE(book) << name;
    ASSERT_EQ(book->sheets.size(), 1u);
    // A file's single sheet is named after the file's stem, not "Pasted".
    EXPECT_EQ(book->sheets[0].name, file_stem(name)) << name;
    EXPECT_EQ(texts(book->sheets[0]), expected) << name;
    EXPECT_TRUE(book->notes.empty()) << name;
  }
}

TEST(ReadSource, DamagedFiles) {
  // A file holding only a byte-order mark is reported as empty, not as unrecognised.
  EXPECT_EQ(read_source(SourceFile{"damaged-empty.csv", file_bytes("damaged-empty.csv")}).error(), ReadError::EmptyFile);
  EXPECT_EQ(read_source(SourceFile{"damaged-bom-only.csv", file_bytes("damaged-bom-only.csv")}).error(),
            ReadError::EmptyFile);
  EXPECT_EQ(read_source(SourceFile{"damaged-image.png", file_bytes("damaged-image.png")}).error(),
            ReadError::NotASchedule);
  EXPECT_EQ(read_source(SourceFile{"damaged-random.bin", file_bytes("damaged-random.bin")}).error(),
            ReadError::NotASchedule);
}

TEST(ReadSource, Recognition) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ReadError> error;
  };
  const std::string printable99(99, 'a');
  // The limit on stray control bytes lies between one and two in 100: one vertical tab passes and
  // two are rejected. Form feeds never count towards it.
  for (const Case& c : std::vector<Case>{
           {"UTF-16LE mark alone", "\xFF\xFE", ReadError::EmptyFile},
           {"UTF-8 mark and white space", "\xEF\xBB\xBF \r\n", ReadError::EmptyFile},
           {"PK without 03 04 is text", "PK,x\ny,z", std::nullopt},
           {"seven bytes of the OLE signature", "\xD0\xCF\x11\xE0\xA1\xB1\x1A", ReadError::NotASchedule},
           {"one vertical tab in 100 bytes", printable99 + "\x0B", std::nullopt},
           {"two vertical tabs in 100 bytes", std::string(98, 'a') + "\x0B\x0B", ReadError::NotASchedule},
           {"form feeds never count", std::string(10, 'a') + std::string(10, '\x0C'), std::nullopt},
           {"a quarter of pairs with a zero high byte", std::string("a\0bcdefg", 8) + "hijklmno", ReadError::NotASchedule},
       }) {
    const auto r = read_file("f.txt", c.bytes);
    if (c.error) {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(r) << c.what;
    }
  }
}

TEST(ReadSource, Utf16WithoutAMarkBothOrders) {
  // Without a mark, the two byte orders differ only in where the zero bytes fall; both must decode
  // to the same "Ray,Oak".
  const std::string le("R\0a\0y\0,\0O\0a\0k\0", 14);
  const std::string be("\0R\0a\0y\0,\0O\0a\0k", 14);
  for (const auto& bytes : {le, be}) {
    const auto book = read_file("w.txt", bytes);
    ASSERT_TRUE(book);
    EXPECT_EQ(texts(book->sheets[0]), (Table{{"Ray", "Oak"}}));
  }
  // With a mark: big-endian, and an unpaired surrogate plus an odd trailing byte.
  const auto book = read_file("w.txt", std::string("\xFE\xFF\0R\xD8\0\0a\0", 9));
  ASSERT_TRUE(book);
  EXPECT_EQ(texts(book->sheets[0]), (Table{{"R\uFFFDa\uFFFD"}}));
  EXPECT_TRUE(book->notes.empty());
}

TEST(ReadSource, Utf8Windows1252AndLossyDecoding) {
  // Only E9 before an ASCII letter: Windows-1252, no note.
  auto book = read_file("w.csv", "Jos\xE9" "a,b\x80");
  ASSERT_TRUE(book);
  EXPECT_EQ(texts(book->sheets[0]), (Table{{"Joséa", "b€"}}));
  EXPECT_TRUE(book->notes.empty());
  // One damaged sequence beside a valid one: lossy UTF-8 with the note.
  book = read_file("w.csv", "Jos\xC3\xA9,Pe\xF1" "a");
  ASSERT_TRUE(book);
  EXPECT_EQ(texts(book->sheets[0]), (Table{{"José", "Pe\uFFFDa"}}));
  EXPECT_EQ(book->notes, (std::vector<std::string>{"Some characters in the file couldn't be read and show as \uFFFD."}));
}

TEST(DecodeLossy, MaximalSubpartsBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Each maximal invalid subpart is replaced by one U+FFFD, and every case adds exactly one note
  // however many replacements it makes. \xC0 can never start a valid sequence, and \xF4\x90 would
  // exceed U+10FFFF, so every byte in those cases is replaced separately.
  for (const Case& c : std::vector<Case>{
           {"a\xE2\x82" "b", "a\uFFFD" "b"},          // truncated three-byte sequence: one U+FFFD
           {"\xF0\x80\x80", "\uFFFD\uFFFD\uFFFD"},    // F0 80 is not a valid start pair
           {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},    // surrogates are not UTF-8
           {"\xC0\xAF", "\uFFFD\uFFFD"},
           {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
           {"x\xE2\x82", "x\uFFFD"},
       }) {
    std::vector<std::string> notes;
    EXPECT_EQ(decode_lossy(c.in, notes), c.out);
    EXPECT_EQ(notes.size(), 1u);
  }
  std::vector<std::string> notes;
  // A U+FFFD already present in the input also earns the note.
  EXPECT_EQ(decode_lossy("ok \uFFFD", notes), "ok \uFFFD");  // a replacement already in the file
  EXPECT_EQ(notes.size(), 1u);
  notes.clear();
  // Valid UTF-8 passes unchanged and adds no note.
  EXPECT_EQ(decode_lossy("Peña", notes), "Peña");
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace kestrova
