/*
 * Checks read_source, read_container and decode_lossy against raw byte strings, small ZIP packages
 * built in memory and fixture files on disk. Helpers turn a ReadResult into a grid of cell texts
 * (texts, trimmed) or one comparable string (summary, outcome), so each expectation can be written
 * as literal text. Recognition and encoding tests pass bytes through read_file. Package tests
 * build archives with make_zip or testing::build_zip and compare summaries. Fixture tests load
 * files by name through read_fixture. The final groups cut or zero bytes of real packages and run
 * parameterised hostile files, expecting each read to return sheets or to refuse with a known
 * error and detail.
 */
#include "core/read/read_source.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/read/read_container.h"
#include "core/read/read_delimited.h"
#include "core/read/read_numbers.h"
#include "core/read/read_workbook.h"
#include "core/read/read_zip.h"
#include "failure_of.h"
#include "fixture_cases.h"
#include "fixture_tables.h"
#include "hostile_files.h"
#include "test_files.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Turns a sheet into one string vector per row and one string per cell, so whole sheets compare
// with EXPECT_EQ. Each cell's text goes through str(), and every row keeps its own length, so
// ragged rows stay ragged.
Table texts(const Sheet& s) {
  Table out;
  for (const auto& row : s.rows) {
    auto& r = out.emplace_back();
    for (const auto& c : row) r.push_back(c.text.str());
  }
  return out;
}

// Rows without their trailing blank cells, so that a delimited sheet (which
// keeps them) compares with a workbook sheet (which drops them).
Table trimmed(Table t) {
  return testing::without_trailing_blanks(std::move(t));
}

// Copies a string view byte for byte, so literals built with explicit lengths keep their embedded
// zero bytes.
Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// The file name matters as well as the bytes: the delimited and docx tests expect the sheet to be
// named after the file's stem.
ReadResult read_file(std::string name, std::string_view bytes) {
  return read_source(SourceFile{std::move(name), bytes_of(bytes)});
}

// Feeds the named fixture's bytes to read_source under that same name, so a fixture path also acts
// as the source's file name.
ReadResult read_fixture(const std::string& name) {
  return read_source(SourceFile{name, testing::fixture_bytes(name)});
}

// Everything a read gives, as one text, to compare two reads; a failure as its
// error and, in brackets, the reason.
std::string summary(const ReadResult& r) {
  // A failure prints as read_error_name followed by the detail in brackets, for example "EmptyFile
  // (no text in any cell)".
  if (!r) return std::string(read_error_name(r.error().error)) + " (" + r.error().detail + ")";
  // The format prints as its number. In the expected strings 0 is delimited text, 1 a spreadsheet
  // and 2 a docx table. Each row then gets its own line, and every cell is followed by "|", so an
  // empty row shows as an empty line.
  std::string s = "format " + std::to_string(static_cast<int>(r->format));
  for (const auto& sheet : r->sheets) {
    s += "\n[" + sheet.name + "]";
    for (const auto& row : sheet.rows) {
      s += "\n";
      for (const auto& c : row) s += c.text + "|";
    }
  }
  // Notes come after all sheets, so a lossy-decoding or cut-text note changes the summary and
  // fails an exact comparison.
  for (const auto& note : r->notes) s += "\nnote: " + note;
  return s;
}

// ---------------------------------------------------------------------------
// Packages: stored entries (none of them says deflate), with the method and
// flag fields as given, so that encrypted entries and unknown methods can be
// made.
struct Entry {
  std::string name;
  std::string data;
  // Compression method number written into the entry's headers. The default 0 means stored, which
  // matches the raw data; any other value mislabels it.
  std::uint16_t method = 0;
  // General-purpose flag bits. Bit 0 (value 1) marks the entry as encrypted, which the
  // WordDocuments test uses.
  std::uint16_t flags = 0;
};

// Only name, data, method and flags are copied, so every other ZipFileEntry field keeps its
// default. The damaged-package test instead sets crc or corrupt_packed on ZipFileEntry directly.
Bytes make_zip(const std::vector<Entry>& entries) {
  std::vector<testing::ZipFileEntry> files;
  for (const auto& e : entries) {
    testing::ZipFileEntry f;
    f.name = e.name;
    f.data = e.data;
    f.method = e.method;  // the data is stored as it is, whatever the method says
    f.flags = e.flags;
    files.push_back(std::move(f));
  }
  return testing::build_zip(files);
}

// Wraps a body fragment in an XML declaration and a w:document element with the WordprocessingML
// namespace. The expected "MismatchedEndTag at 134" offset depends on the length of this prefix,
// so editing it shifts that expectation.
std::string word_doc(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         std::string(body) + "</w:body></w:document>";
}
// One paragraph holding one run with one text element, the text inserted unescaped.
std::string para(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}
// A table cell holding exactly one such paragraph.
std::string cell(std::string_view text) {
  return "<w:tc>" + para(text) + "</w:tc>";
}
// Two rows of two cells, Crew/Mon over Ray/Oak. Its summary is "Crew|Mon|" and "Ray|Oak|" followed
// by the empty row that the reader adds after a table.
const std::string kTableDoc =
    word_doc("<w:tbl><w:tr>" + cell("Crew") + cell("Mon") + "</w:tr><w:tr>" + cell("Ray") +
             cell("Oak") + "</w:tr></w:tbl>");

// ---------------------------------------------------------------------------
// Text input and text files.

TEST(ReadSource, TextInput) {
  // Spaces, a line feed, a tab, a no-break space (U+00A0) and CR LF together are still blank, so a
  // paste of only these fails as EmptyFile "blank text".
  EXPECT_EQ(testing::failure_of(read_source(SourceText{" \n\t\u00A0\r\n"})),
            ReadFailure(ReadError::EmptyFile, "blank text"));
  // A paste becomes one sheet named kPastedSheetName and is read as delimited text, the comma
  // splitting the two cells.
  const auto book = read_source(SourceText{"Ray,Oak"});
  ASSERT_TRUE(book);
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].name, kPastedSheetName);
  EXPECT_EQ(book->format, SourceFormat::Delimited);
  EXPECT_EQ(texts(book->sheets[0]), (Table{{"Ray", "Oak"}}));
  // The text is read untrimmed: the leading blank line stays a row.
  const auto padded = read_source(SourceText{"  \nRay"});
  ASSERT_TRUE(padded);
  EXPECT_EQ(texts(padded->sheets[0]), (Table{{"  "}, {"Ray"}}));
}

// Reads the plain UTF-8 csv fixture directly with read_delimited, skipping read_source's
// detection, to get the reference grid for every other week fixture. The sheet name "x" and any
// notes are thrown away.
Table example_week_cells() {
  std::vector<std::string> notes;
  const auto bytes = testing::fixture_bytes("example-week.utf8.csv");
  return texts(read_delimited(std::string(bytes.begin(), bytes.end()), "x", notes));
}

TEST(ReadSource, DelimitedFixturesAllGiveTheSameCells) {
  const Table expected = example_week_cells();
  // Nine rows, with a six-column header of crew and five dated days.
  ASSERT_EQ(expected.size(), 9u);
  EXPECT_EQ(expected[0], (std::vector<std::string>{"Crew", "Mon 10/12", "Tue 10/13", "Wed 10/14",
                                                   "Thu 10/15", "Fri 10/16"}));
  // A name with accented letters shows whether each encoding below decodes non-ASCII text to the
  // same UTF-8.
  EXPECT_EQ(expected[3][0], "Martín Chávez");
  // The same week in UTF-8 with and without a byte-order mark, UTF-16LE with and without a mark,
  // Windows-1252 with semicolons, and pipe-separated. All must give the identical grid and no
  // notes, which covers detection of encoding, separator and mark together.
  for (const char* name : {"example-week.utf8.csv", "example-week.utf8-bom.csv",
                           "example-week.utf16le-bom.tsv", "example-week.utf16le-nobom.txt",
                           "example-week.cp1252-semicolon.csv", "example-week.pipe.txt"}) {
    const auto book = read_fixture(name);
    ASSERT_TRUE(book) << name;
    ASSERT_EQ(book->sheets.size(), 1u);
    EXPECT_EQ(book->format, SourceFormat::Delimited);
    // The sheet name is the file's stem, whatever the extension (.csv, .tsv or .txt).
    EXPECT_EQ(book->sheets[0].name, file_stem(name)) << name;
    EXPECT_EQ(texts(book->sheets[0]), expected) << name;
    EXPECT_TRUE(book->notes.empty()) << name;
  }
}

TEST(ReadSource, Recognition) {
  // Each case pairs a file's bytes with the failure expected, or nullopt for a successful read.
  // The file name is "f.txt" throughout, so only the content decides the result.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ReadFailure> failure;
  };
  // 99 printable bytes plus one vertical tab make 1 control byte in 100 and stay text; 98 plus two
  // vertical tabs make 2 in 100 and are binary.
  const std::string printable99(99, 'a');
  // A byte-order mark alone, or followed only by white space, counts as blank text, not as no
  // bytes. "PK" opens a ZIP only when 03 04 follows. Seven bytes of the compound-file signature
  // are merely binary, while all eight send the file to the workbook reader, which then fails.
  // Form feeds, tabs, CR and LF never count as control bytes, but one other control byte alone in
  // a one-byte file does. A zero byte in text that does not qualify as UTF-16 makes it binary.
  for (const Case& c : std::vector<Case>{
           {"no bytes", "", ReadFailure{ReadError::EmptyFile, "no bytes"}},
           {"UTF-8 mark alone", "\xEF\xBB\xBF", ReadFailure{ReadError::EmptyFile, "blank text"}},
           {"UTF-16LE mark alone", "\xFF\xFE", ReadFailure{ReadError::EmptyFile, "blank text"}},
           {"UTF-16BE mark and a space", std::string("\xFE\xFF\0 ", 4),
            ReadFailure{ReadError::EmptyFile, "blank text"}},
           {"UTF-8 mark and white space", "\xEF\xBB\xBF \r\n",
            ReadFailure{ReadError::EmptyFile, "blank text"}},
           {"only white space", " \t\r\n", ReadFailure{ReadError::EmptyFile, "blank text"}},
           {"PK without 03 04 is text", "PK,x\ny,z", std::nullopt},
           {"PK 03 04 cut short is a broken container", std::string("PK\x03\x04", 4),
            ReadFailure{ReadError::Unreadable,
                        "the ZIP archive cannot be opened: shorter than an end record"}},
           {"seven bytes of the OLE signature", "\xD0\xCF\x11\xE0\xA1\xB1\x1A",
            ReadFailure{ReadError::NotASchedule, "binary bytes"}},
           {"the OLE signature alone is a broken workbook", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1",
            ReadFailure{ReadError::Unreadable, "not a compound file"}},
           {"one byte", "x", std::nullopt},
           {"a lone control byte", "\x01", ReadFailure{ReadError::NotASchedule, "binary bytes"}},
           {"one vertical tab in 100 bytes", printable99 + "\x0B", std::nullopt},
           {"two vertical tabs in 100 bytes", std::string(98, 'a') + "\x0B\x0B",
            ReadFailure{ReadError::NotASchedule, "binary bytes"}},
           {"form feeds never count", std::string(10, 'a') + std::string(10, '\x0C'), std::nullopt},
           {"tabs, line feeds and returns never count", std::string(3, 'a') + "\t\t\r\n\r\n",
            std::nullopt},
           {"a zero byte", std::string("ab\0cdefghij", 11),
            ReadFailure{ReadError::NotASchedule, "binary bytes"}},
           {"a quarter of pairs with a zero high byte", std::string("a\0bcdefg", 8) + "hijklmno",
            ReadFailure{ReadError::NotASchedule, "binary bytes"}},
       }) {
    const auto r = read_file("f.txt", c.bytes);
    // Comparing against an optional checks success (nullopt) and the exact failure in one
    // assertion.
    EXPECT_EQ(testing::failure_of(r), c.failure) << c.what;
  }
}

TEST(ReadSource, BinaryTestLooksAtTheFirst64KiBOnly) {
  // The binary check looks at this 64 KiB window; bytes after it are never counted.
  const std::size_t w = 65536;
  struct Case {
    const char* what;
    std::string bytes;
    bool binary;
  };
  // 655 control bytes in a full window: 65,500 is not more than 65,536; 656 is.
  std::string at_limit(w, 'a'), over_limit(w, 'a');
  // Vertical tabs go at indices 0, 100, …, 65,400, which leaves the last index, w - 1, free for
  // the extra one in over_limit.
  for (std::size_t i = 0; i < 655; ++i) at_limit[i * 100] = '\x0B';
  over_limit = at_limit;
  over_limit[w - 1] = '\x0B';
  // Past the window, 5,000 control bytes or a zero byte after 65,536 'a's still read as text. A
  // zero at index 65,535, the window's last byte, makes the file binary.
  for (const Case& c : std::vector<Case>{
           {"655 control bytes in the window", at_limit, false},
           {"656 control bytes in the window", over_limit, true},
           {"control bytes past the window", std::string(w, 'a') + std::string(5000, '\x01'),
            false},
           {"a zero byte past the window", std::string(w, 'a') + std::string(1, '\0'), false},
           {"a zero byte at the window's last byte", std::string(w - 1, 'a') + std::string(1, '\0'),
            true},
       }) {
    const auto r = read_file("f.txt", c.bytes);
    if (c.binary) {
      EXPECT_EQ(testing::failure_of(r), ReadFailure(ReadError::NotASchedule, "binary bytes"))
          << c.what;
    } else {
      EXPECT_TRUE(r) << c.what;
    }
  }
}

// Pairs of bytes: 'z' a zero high byte ("a\0"), 'x' no zero ("ab"), 'e' a zero
// low byte ("\0a"), '0' both zero.
std::string pairs(std::string_view pattern) {
  std::string out;
  for (char p : pattern) {
    switch (p) {
      case 'z':
        out += std::string("a\0", 2);
        break;
      case 'x':
        out += "ab";
        break;
      case 'e':
        out += std::string("\0a", 2);
        break;
      // Any other pattern character, '0' in these tests, gives a pair of two zero bytes.
      default:
        out += std::string(2, '\0');
        break;
    }
  }
  return out;
}

TEST(ReadSource, Utf16GuessThresholds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> first_cell;  // none: NotASchedule
    bool lossy = false;                     // a byte could not be read: the note says so
  };
  // "ab" decodes to U+6261 when read little-endian and to U+6162 when read big-endian, so the
  // expected text shows which byte order was chosen. With twenty pairs, one '0' pair is one zero
  // low byte (fewer than two) and passes as U+0000 kept in the cell; two fail. An odd trailing
  // byte becomes U+FFFD and adds one note.
  for (const Case& c : std::vector<Case>{
           // Ten pairs: more than four of them need a zero high byte.
           {"five of ten pairs little-endian", pairs("zzzzzxxxxx"),
            "aaaaa\u6261\u6261\u6261\u6261\u6261"},
           {"four of ten pairs little-endian", pairs("zzzzxxxxxx"), std::nullopt},
           {"five of ten pairs big-endian", pairs("eeeeexxxxx"),
            "aaaaa\u6162\u6162\u6162\u6162\u6162"},
           // Twenty pairs: fewer than two may have a zero low byte.
           {"one pair with both bytes zero", pairs("zzzzzzzzzzzzzzzzzzz0"),
            std::string(19, 'a') + std::string(1, '\0')},
           {"two pairs with both bytes zero", pairs("zzzzzzzzzzzzzzzzzz00"), std::nullopt},
           {"an odd trailing byte", pairs("zzzz") + "a", "aaaa\uFFFD", true},
       }) {
    const auto r = read_file("f.txt", c.bytes);
    if (!c.first_cell) {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(testing::failure_of(r), ReadFailure(ReadError::NotASchedule, "binary bytes"))
          << c.what;
      continue;
    }
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->sheets[0].rows.at(0).at(0).text, *c.first_cell) << c.what;
    EXPECT_EQ(r->notes.size(), c.lossy ? 1u : 0u) << c.what;
  }
  // Only the first 4,096 bytes are looked at: UTF-16 after them is not seen,
  // and its zero bytes make the file binary.
  EXPECT_EQ(testing::failure_of(read_file("f.txt", std::string(4096, 'a') + pairs("zzzzzzzz"))),
            ReadFailure(ReadError::NotASchedule, "binary bytes"));
  // UTF-16 at the start is decoded whole, also past the window.
  const auto long_utf16 = read_file("f.txt", pairs(std::string(2048, 'z')) + pairs("xx"));
  // 2,048 'z' pairs fill exactly the 4,096-byte guessing window, which sees only little-endian
  // pairs; the two 'x' pairs after it still decode, as U+6261 each.
  ASSERT_TRUE(long_utf16);
  EXPECT_EQ(long_utf16->sheets[0].rows.at(0).at(0).text, std::string(2048, 'a') + "\u6261\u6261");
}

// The exact note text added when bytes had to be replaced. A read adds it once, however many
// replacements it made.
const std::string kLossyNote = "Some characters in the file couldn't be read and show as \uFFFD.";

TEST(ReadSource, Utf16WithoutAMarkBothOrders) {
  // "Ray,Oak" in little-endian and big-endian UTF-16 with no mark: seven characters, 14 bytes.
  // Both must give the same two cells.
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
  EXPECT_EQ(book->notes, std::vector<std::string>{kLossyNote});
  // A U+FFFD the file holds is no loss: no note.
  const auto held = read_file("w.txt", std::string("\xFF\xFEx\0\xFD\xFF", 6));
  ASSERT_TRUE(held);
  EXPECT_EQ(texts(held->sheets[0]), (Table{{"x\uFFFD"}}));
  EXPECT_TRUE(held->notes.empty());
  // A surrogate pair with a little-endian mark.
  const auto pair = read_file("w.txt", std::string("\xFF\xFEx\0\x3D\xD8\x00\xDE", 8));
  ASSERT_TRUE(pair);
  EXPECT_EQ(texts(pair->sheets[0]), (Table{{"x\U0001F600"}}));
  EXPECT_TRUE(pair->notes.empty());
}

TEST(ReadSource, Utf8Windows1252AndLossyDecoding) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string first_row;  // cells joined by "|"
    bool note;
  };
  // E9 followed by 'a' is not valid UTF-8, so the file is read as Windows-1252 and 80 becomes €.
  // Undefined Windows-1252 bytes 81 and 8D map to U+0081 and U+008D without a note. One valid
  // UTF-8 pair beside a bad byte makes the file UTF-8, with the bad byte replaced and noted. With
  // a UTF-8 mark, even a U+FFFD already in the text brings the note, unlike the same text without
  // a mark.
  for (const Case& c : std::vector<Case>{
           {"only E9 before a letter: Windows-1252",
            "Jos\xE9"
            "a,b\x80",
            "Joséa|b€", false},
           {"undefined Windows-1252 bytes", "a\x81\x8D,b", "a\u0081\u008D|b", false},
           {"damaged UTF-8 beside a valid pair",
            "Jos\xC3\xA9,Pe\xF1"
            "a",
            "José|Pe\uFFFDa", true},
           {"valid UTF-8",
            "Jos\xC3\xA9,Pe\xC3\xB1"
            "a",
            "José|Peña", false},
           {"valid UTF-8 holding U+FFFD keeps it without a note", "a\uFFFD,b", "a\uFFFD|b", false},
           {"UTF-8 mark and valid text",
            "\xEF\xBB\xBFPe\xC3\xB1"
            "a,b",
            "Peña|b", false},
           {"UTF-8 mark and damaged text",
            "\xEF\xBB\xBFPe\xF1"
            "a,b",
            "Pe\uFFFDa|b", true},
           {"UTF-8 mark and U+FFFD in the text", "\xEF\xBB\xBF\uFFFD,b", "\uFFFD|b", true},
       }) {
    const auto book = read_file("w.csv", c.bytes);
    ASSERT_TRUE(book) << c.what;
    std::string row;
    // Joins the first row's cells with "|" between them, not after each one as summary does.
    for (const auto& cell : book->sheets[0].rows.at(0)) row += (row.empty() ? "" : "|") + cell.text;
    EXPECT_EQ(row, c.first_row) << c.what;
    EXPECT_EQ(book->notes,
              c.note ? std::vector<std::string>{kLossyNote} : std::vector<std::string>{})
        << c.what;
  }
}

TEST(DecodeLossy, MaximalSubpartsBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Each maximal ill-formed piece becomes one U+FFFD. E2 82 cut off by 'b' is one piece. After F0,
  // 80 cannot follow, so F0 and each 80 count alone. ED A0 would start a surrogate. C0 never
  // starts a sequence. F4 90 lies above U+10FFFF. F1 80 80, E1 80 and C2 are each cut short by the
  // next lead byte, giving three. FF and FE never occur in UTF-8.
  for (const Case& c : std::vector<Case>{
           {"a\xE2\x82"
            "b",
            "a\uFFFD"
            "b"},                                   // truncated three-byte sequence: one U+FFFD
           {"\xF0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // F0 80 is not a valid start pair
           {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogates are not UTF-8
           {"\xC0\xAF", "\uFFFD\uFFFD"},
           {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
           {"x\xE2\x82", "x\uFFFD"},
           {"\xF1\x80\x80\xE1\x80\xC2"
            "a",
            "\uFFFD\uFFFD\uFFFD"
            "a"},
           {"\xFF\xFE", "\uFFFD\uFFFD"},
       }) {
    // The vector already holds an unrelated note to show that decode_lossy appends its note after
    // existing ones, exactly once per call, rather than replacing them.
    std::vector<std::string> notes{"earlier"};
    EXPECT_EQ(decode_lossy(c.in, notes), c.out);
    EXPECT_EQ(notes, (std::vector<std::string>{"earlier", kLossyNote}));
  }
  std::vector<std::string> notes;
  EXPECT_EQ(decode_lossy("ok \uFFFD", notes), "ok \uFFFD");  // a replacement already in the file
  // decode_lossy adds the note even for a U+FFFD already present, unlike the unmarked UTF-8 and
  // UTF-16 paths of read_source tested above.
  EXPECT_EQ(notes.size(), 1u);
  notes.clear();
  // Valid two-byte and four-byte sequences pass unchanged and add no note.
  EXPECT_EQ(decode_lossy("Peña \U0001F600", notes), "Peña \U0001F600");
  EXPECT_TRUE(notes.empty());
}

// ---------------------------------------------------------------------------
// Packages.

TEST(ReadContainer, EntryNamesChooseTheReader) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string expected;  // a read error's name, or "Word"
  };
  // Part names must match exactly: other letter case, a leading "./" or a leading "/" all miss. A
  // workbook part (xl/workbook.xml, xl/workbook.bin or content.xml) wins over word/document.xml,
  // which wins over object streams. Object streams are recognised only by names ending in ".iwa"
  // under Index/, at any depth, or by a top-level Index.zip. The expected errors are what the
  // chosen reader says about the junk content.
  for (const Case& c : std::vector<Case>{
           {"no entries at all", {}, "NotASchedule (no workbook, Word or Numbers part)"},
           {"only a text entry",
            {{"notes.txt", "a\nb\n"}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {"a Word document", {{"word/document.xml", kTableDoc}}, "Word"},
           {"Word part name in other letter case",
            {{"Word/document.xml", kTableDoc}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {"Word part name with a leading ./",
            {{"./word/document.xml", kTableDoc}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {"Word part name with a leading /",
            {{"/word/document.xml", kTableDoc}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {"workbook part name in other letter case",
            {{"xl/Workbook.xml", "x"}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {"workbook and Word parts: the workbook wins",
            {{"word/document.xml", kTableDoc}, {"xl/workbook.xml", "x"}},
            "Unreadable (xl/workbook.xml: not a SpreadsheetML workbook)"},
           {"xlsb workbook part beside a Word part",
            {{"word/document.xml", kTableDoc}, {"xl/workbook.bin", "x"}},
            "Unreadable (xl/workbook.bin: record header runs past the end of the part at offset "
            "0)"},
           {"an OpenDocument text goes to the workbook reader",
            {{"content.xml", "<office:document-content/>"}, {"word/document.xml", kTableDoc}},
            "Unreadable (content.xml holds no spreadsheet)"},
           {"Word beats a Numbers object stream",
            {{"Index/Document.iwa", "junk"}, {"word/document.xml", kTableDoc}},
            "Word"},
           {"a Numbers object stream",
            {{"Index/Document.iwa", "junk"}},
            "Unreadable (Index/Document.iwa: chunk of type 106 at 0)"},
           {"a nested Numbers object stream",
            {{"Index/Tables/Tile.iwa", "junk"}},
            "Unreadable (Index/Tables/Tile.iwa: chunk of type 106 at 0)"},
           {"an old Numbers document",
            {{"Index.zip", "not a zip"}},
            "Unreadable (no document object)"},
           {"the Index/ folder alone",
            {{"Index/", ""}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {".iwa followed by more",
            {{"Index/Document.iwa.bak", "junk"}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {".iwa outside Index/",
            {{"Data/Document.iwa", "junk"}},
            "NotASchedule (no workbook, Word or Numbers part)"},
           {"Index.zip in a folder",
            {{"Data/Index.zip", "junk"}},
            "NotASchedule (no workbook, Word or Numbers part)"},
       }) {
    const Bytes zip = make_zip(c.entries);
    // Every case uses the name "week.docx", so the choice of reader rests on the entry names
    // alone, never the extension; the workbook case still goes to the workbook reader.
    const auto r = read_container("week.docx", zip);
    if (c.expected == "Word") {
      ASSERT_TRUE(r) << c.what << ": " << read_error_name(r.error().error);
      EXPECT_EQ(r->format, SourceFormat::WordTable) << c.what;
      continue;
    }
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(summary(r), c.expected) << c.what;
  }
  // The workbook branch hands over the whole file and returns the workbook
  // reader's answer unchanged.
  const Bytes both = make_zip({{"word/document.xml", kTableDoc}, {"xl/workbook.xml", "x"}});
  EXPECT_EQ(summary(read_container("a.xlsx", both)), summary(read_workbook(both)));
  // The router's answer for an object-stream package must equal read_numbers_document run on the
  // same package opened here.
  const Bytes numbers = make_zip({{"Index/Document.iwa", "junk"}});
  auto package = open_zip_package(numbers);
  ASSERT_TRUE(package);
  // The opened package is moved into the call, so it is not used again after this line.
  EXPECT_EQ(summary(read_container("a.numbers", numbers)),
            summary(read_numbers_document(std::move(*package))));
}

TEST(ReadContainer, WordDocuments) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string expected;  // summary()
  };
  // Empty paragraphs, a paragraph of one space, an empty cell and a no-break-space cell hold no
  // text, so the read fails as EmptyFile even though a table is present.
  const std::string empty_cells = word_doc("<w:p/><w:p><w:r><w:t> </w:t></w:r></w:p><w:tbl><w:tr>" +
                                           cell("") + cell("\u00A0") + "</w:tr></w:tbl>");
  // Table rows print one "|" per cell plus the empty row after the table, and a heading outside
  // any table is a one-cell row. The encrypted flag and method 12 are refused when the part is
  // opened, with the part named in the detail.
  for (const Case& c : std::vector<Case>{
           {"a table",
            {{"word/document.xml", kTableDoc}},
            "format 2\n[crew week]\nCrew|Mon|\nRay|Oak|\n"},
           {"a heading outside any table",
            {{"word/document.xml", word_doc(para("Week 42"))}},
            "format 2\n[crew week]\nWeek 42|"},
           {"only empty paragraphs and cells",
            {{"word/document.xml", empty_cells}},
            "EmptyFile (no text in any cell)"},
           {"a document without a body",
            {{"word/document.xml", "<w:document/>"}},
            "EmptyFile (no text in any cell)"},
           {"XML that is not well-formed",
            {{"word/document.xml", word_doc("<w:p></w:tc>")}},
            "Unreadable (word/document.xml: XML MismatchedEndTag at 134)"},
           {"an encrypted part",
            {{"word/document.xml", kTableDoc, 0, 1}},
            "Unreadable (word/document.xml cannot be read: encrypted)"},
           {"an unknown compression method",
            {{"word/document.xml", kTableDoc, 12}},
            "Unreadable (word/document.xml cannot be read: compression method 12)"},
       }) {
    const Bytes zip = make_zip(c.entries);
    // The sheet name is the stem after the path's last separator with its space kept, as the
    // "[crew week]" in each expected summary shows.
    EXPECT_EQ(summary(read_container("C:\\docs/crew week.docx", zip)), c.expected) << c.what;
    // read_source hands ZIP files to the router with the file's name.
    EXPECT_EQ(summary(read_source(SourceFile{"C:\\docs/crew week.docx", zip})), c.expected)
        << c.what;
  }
}

// Bidirectional controls would show a text in another order than it is read
// ("Ann \u202EreteP" shows as "Ann Peter"): every reader's cells lose them.
TEST(ReadSource, CellTextsLoseBidirectionalControls) {
  const std::string spoofed = "Ann \u202EreteP\u202C";
  const std::string isolated = "\u2066Ben\u2069 Wang\u202A\u202B\u202D\u2067\u2068";
  const std::string only = "\u202E";
  // Marks and other format characters are no controls of this kind.
  const std::string marked = "Oak\u200F\u2069x\u2065";
  const std::vector<std::string> row = {spoofed, isolated, only, marked, "Elm"};
  // U+202E and U+202C are dropped from the first text, leaving "Ann reteP" as it is stored. The
  // isolates and embeddings in the second are all dropped, and the lone U+202E leaves an empty
  // cell. In the fourth, U+2069 goes while U+200F and U+2065 stay.
  const std::string expected = "\nCrew|Mon|\nAnn reteP|Ben Wang||Oak\u200Fx\u2065|Elm|";
  std::string csv = "Crew,Mon\n";
  std::string xml_row;
  std::string ods_row = "<table:table-row>";
  std::string word_row = "<w:tr>";
  for (const std::string& text : row) {
    // A text ends the line when it equals the row's last text, so this works only while "Elm"
    // appears just once in the row.
    csv += text + (text == row.back() ? "\n" : ",");
    ods_row += "<table:table-cell office:value-type=\"string\"><text:p>" + text +
               "</text:p></table:table-cell>";
    word_row += cell(text);
  }
  // The ods has a Crew/Mon row followed by the test row, each cell a string cell holding one
  // paragraph.
  const auto ods = testing::make_ods(
      "<table:table table:name=\"S\"><table:table-row><table:table-cell "
      "office:value-type=\"string\"><text:p>Crew</text:p></table:table-cell><table:table-cell "
      "office:value-type=\"string\"><text:p>Mon</text:p></table:table-cell></table:table-row>" +
      ods_row + "</table:table-row></table:table>");
  // The same two rows written as inline text cells of one xlsx sheet named S.
  const auto xlsx = testing::make_xlsx(
      {{"S", "", testing::sheet_xml(testing::text_rows_xml({{"Crew", "Mon"}, row}))}});
  const std::string docx = word_doc("<w:tbl><w:tr>" + cell("Crew") + cell("Mon") + "</w:tr>" +
                                    word_row + "</w:tr></w:tbl>");
  struct Case {
    const char* what;
    SourceInput input;
    std::string expected;  // summary()
  };
  // Every format must give the same rows. Only the format number and the sheet name differ: the
  // csv's stem, kPastedSheetName for the paste, S for the workbooks and the file stem for docx.
  for (const Case& c : std::vector<Case>{
           {"a csv file", SourceFile{"week.csv", bytes_of(csv)}, "format 0\n[week]" + expected},
           {"a paste", SourceText{csv}, "format 0\n[Pasted]" + expected},
           {"an xlsx workbook", SourceFile{"week.xlsx", xlsx}, "format 1\n[S]" + expected},
           {"an ods workbook", SourceFile{"week.ods", ods}, "format 1\n[S]" + expected},
           // (a table is followed by an empty row)
           {"a Word table", SourceFile{"week.docx", make_zip({{"word/document.xml", docx}})},
            "format 2\n[week]" + expected + "\n"},
       }) {
    const ReadResult r = read_source(c.input);
    EXPECT_EQ(summary(r), c.expected) << c.what;
    // The cell left with no text is blank.
    if (r) {
      // Cell [1][2] held only U+202E. Once stripped it must be Empty, not a Text cell with empty
      // text.
      EXPECT_EQ(r->sheets[0].rows[1][2].kind, CellKind::Empty) << c.what;
    }
  }
}

// A cell keeps at most 32,767 characters (not bytes), the largest cell
// spreadsheet programs hold; a note a sheet says how many were cut. A shared
// text is cut once and stays shared.
TEST(ReadSource, CellTextsAreCutAtTheCellLimit) {
  std::string at_limit;
  // kMaxCellChars copies of é, two bytes each in UTF-8. The limit counts characters, so this text
  // is twice as long in bytes and must not be cut.
  for (std::size_t i = 0; i < kMaxCellChars; ++i) at_limit += "\u00E9";
  // One more é and "tail" beyond the limit, so the cut removes exactly those five characters.
  const std::string past = at_limit + "\u00E9tail";
  // A cell exactly at the limit is neither cut nor counted; only the cell past it counts, hence "1
  // cell".
  const ReadResult csv = read_source(SourceText{"Crew,Mon,Tue\nRay," + past + "," + at_limit});
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_EQ(csv->sheets[0].rows[1][1].text, at_limit);
  EXPECT_EQ(csv->sheets[0].rows[1][2].text, at_limit);
  EXPECT_EQ(csv->notes, (std::vector<std::string>{
                            "1 cell held more than 32,767 characters; its text was cut there."}));

  // Shared string 0 is the long text, used by both A1 and B1; string 1 is "Ray" in C1.
  const auto xlsx = testing::make_xlsx(
      {{"Week", "",
        testing::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
                           "t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>")}},
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" + past +
          "</t></si><si><t>Ray</t></si></sst>");
  const ReadResult book = read_source(SourceFile{"week.xlsx", xlsx});
  ASSERT_TRUE(book) << book.error();
  const Row& cells = book->sheets[0].rows[0];
  EXPECT_EQ(cells[0].text, at_limit);
  EXPECT_EQ(cells[0].kind, CellKind::Text);
  // Both cells point at the same buffer, so the shared text was cut once and not copied per cell.
  EXPECT_EQ(cells[1].text.data(), cells[0].text.data());
  EXPECT_EQ(cells[2].text, "Ray");
  // The note still counts two cells, one for each cell using the cut text, and it starts with the
  // sheet name, unlike the note for the paste.
  EXPECT_EQ(book->notes,
            (std::vector<std::string>{
                "Week: 2 cells held more than 32,767 characters; their texts were cut there."}));
}

TEST(ReadContainer, DamagedPackagesAreUnreadable) {
  const Bytes zip = make_zip({{"word/document.xml", kTableDoc}});
  ASSERT_TRUE(read_container("a.docx", zip));
  // Cut before the end-of-central-directory record.
  const Bytes cut(zip.begin(), zip.end() - 10);
  EXPECT_EQ(summary(read_container("a.docx", cut)),
            "Unreadable (the ZIP archive cannot be opened: Not a zip archive)");
  // read_source returns the router's error unchanged; the summary is the same.
  EXPECT_EQ(summary(read_source(SourceFile{"a.docx", cut})),
            "Unreadable (the ZIP archive cannot be opened: Not a zip archive)");
  // Only the signature.
  EXPECT_EQ(summary(read_container("a.docx", Bytes{0x50, 0x4B, 0x03, 0x04})),
            "Unreadable (the ZIP archive cannot be opened: shorter than an end record)");

  // A part read as it is inflated says which check of its entry fired.
  struct Case {
    const char* what;
    testing::ZipFileEntry entry;
    const char* summary;
  };
  // crc stores a wrong checksum and corrupt_packed damages the compressed bytes. Both errors
  // surface while the part is streamed into the XML parser, as InputFailed at offset 0 with the
  // cause appended.
  const Case damaged[] = {
      {"CRC-32 mismatch",
       {.name = "word/document.xml", .data = kTableDoc, .crc = 0x12345678},
       "Unreadable (word/document.xml: XML InputFailed at 0: CRC-32 mismatch)"},
      {"damaged deflate data",
       {.name = "word/document.xml", .data = kTableDoc, .corrupt_packed = true},
       "Unreadable (word/document.xml: XML InputFailed at 0: bad deflate data)"},
  };
  for (const auto& c : damaged) {
    EXPECT_EQ(summary(read_container("a.docx", testing::build_zip({c.entry}))), c.summary)
        << c.what;
  }
}

// ---------------------------------------------------------------------------
// Every fixture, as its README describes it.

TEST(ReadSourceFixtures, ErrorsOfDamagedFiles) {
  // kDamagedFixtures pairs each fixture name with its expected error kind. Only the kind is
  // compared here, never the detail.
  for (const auto& c : testing::kDamagedFixtures) {
    const auto r = read_fixture(c.name);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(read_error_name(r.error().error), read_error_name(c.error)) << c.name;
  }
}

TEST(ReadSourceFixtures, WordTables) {
  const auto week = read_fixture("example-week-table.libreoffice.docx");
  ASSERT_TRUE(week) << read_error_name(week.error().error);
  EXPECT_EQ(week->format, SourceFormat::WordTable);
  EXPECT_TRUE(week->notes.empty());
  ASSERT_EQ(week->sheets.size(), 1u);
  const Sheet& sheet = week->sheets[0];
  // The sheet is named after the whole file stem, producer suffix included, not after anything
  // inside the document.
  EXPECT_EQ(sheet.name, "example-week-table.libreoffice");
  // The heading paragraph, the nine table rows, the empty row after the table.
  Table expected = example_week_cells();
  // That docx cell holds two paragraphs, read as one text joined by a line feed, in place of the
  // csv's text.
  expected[1][3] = "1420 Johnson St\nSmith remodel";
  // The heading paragraph becomes a one-cell row above the table's rows.
  expected.insert(
      expected.begin(),
      {"Crew schedule for the week of October 12, 2026. Call the office with changes."});
  expected.push_back({});
  EXPECT_EQ(texts(sheet), expected);
  // This table has no merged cells, so no regions are reported.
  EXPECT_TRUE(sheet.merged.empty());

  const auto merged = read_fixture("merged-table.libreoffice.docx");
  ASSERT_TRUE(merged) << read_error_name(merged.error().error);
  ASSERT_EQ(merged->sheets.size(), 1u);
  const Sheet& m = merged->sheets[0];
  EXPECT_EQ(m.name, "merged-table.libreoffice");
  ASSERT_GE(m.rows.size(), 6u);
  // The paragraph row holds exactly one cell built from its text.
  EXPECT_EQ(m.rows[0], (Row{Cell::from_text("Week 42 crews (merged cells).")}));
  EXPECT_EQ(m.rows[2].at(0).text, "Richard Keller");
  // The cell under the vertically merged "Richard Keller" is Empty; the span appears only in
  // m.merged.
  EXPECT_EQ(m.rows[3].at(0).kind, CellKind::Empty);
  // In sheet rows the paragraph comes first, so every table row is one lower.
  const std::set<std::tuple<int, int, int, int>> want{
      {2, 0, 3, 0}, {4, 1, 4, 5}, {5, 1, 5, 2}, {5, 4, 5, 5}};
  // Tuples are (first_row, first_col, last_row, last_col) with inclusive ends: {4, 1, 4, 5} covers
  // five cells of row 4.
  std::set<std::tuple<int, int, int, int>> got;
  for (const auto& r : m.merged)
    got.insert({static_cast<int>(r.first_row), static_cast<int>(r.first_col),
                static_cast<int>(r.last_row), static_cast<int>(r.last_col)});
  EXPECT_EQ(got, want);
  // A horizontal merge keeps its text in the first cell, and the cells it covers read as empty
  // strings.
  EXPECT_EQ(texts(m)[4], (std::vector<std::string>{"Dan Lee", "Parker kitchen", "", "", "", ""}));
}

TEST(ReadSourceFixtures, NumbersDocuments) {
  struct Case {
    const char* name;
    std::vector<std::string> sheets;
  };
  // The first fixture's names include sheet and table names joined by an en dash, and one bare
  // sheet name. An empty list checks only that exactly one sheet comes back.
  for (const Case& c : std::vector<Case>{
           {"third-party/numbers-parser-test-1.numbers",
            {"ZZZ_Sheet_1 \u2013 ZZZ_Table_1", "ZZZ_Sheet_1 \u2013 ZZZ_Table_2", "ZZZ_Sheet_2"}},
           {"third-party/numbers-parser-number-cells.numbers", {}},
           {"third-party/numbers-parser-typed-cells.numbers", {}},
       }) {
    const auto r = read_fixture(c.name);
    ASSERT_TRUE(r) << c.name << ": " << read_error_name(r.error().error);
    EXPECT_EQ(r->format, SourceFormat::Numbers) << c.name;
    std::vector<std::string> names;
    for (const auto& s : r->sheets) names.push_back(s.name);
    if (!c.sheets.empty()) {
      EXPECT_EQ(names, c.sheets) << c.name;
    } else {
      EXPECT_EQ(names.size(), 1u) << c.name;
    }
  }
  const auto number_cells = read_fixture("third-party/numbers-parser-number-cells.numbers");
  ASSERT_TRUE(number_cells);
  // Number cells show as their plain text, such as "2" and "0". The last row stays as an empty row
  // even after trailing blanks are trimmed.
  EXPECT_EQ(trimmed(texts(number_cells->sheets.at(0))),
            (Table{{"A", "B"}, {"2", "0"}, {"3", "1"}, {}}));
  EXPECT_EQ(number_cells->sheets[0].rows.at(1).at(0).kind, CellKind::Number);
}

// ---------------------------------------------------------------------------
// Workbooks, through read_source: xls by its signature, the others by the
// router.

TEST(ReadSourceFixtures, ExampleWeekWorkbooksMatchTheCsv) {
  const Table expected = trimmed(example_week_cells());
  // xlsx, xls, BIFF5 xls, ods and xlsm files from two producers must all match the csv grid after
  // trimming. The sheet name "example-week" comes from inside each workbook, since the file stems
  // carry producer suffixes.
  for (const char* name : {"example-week.gnumeric.xlsx", "example-week.gnumeric.xls",
                           "example-week.gnumeric.biff5.xls", "example-week.gnumeric.ods",
                           "example-week.libreoffice.xlsx", "example-week.libreoffice.xls",
                           "example-week.libreoffice.ods", "example-week.libreoffice.xlsm"}) {
    const auto r = read_fixture(name);
    ASSERT_TRUE(r) << name << ": " << read_error_name(r.error().error);
    EXPECT_EQ(r->format, SourceFormat::Spreadsheet) << name;
    ASSERT_EQ(r->sheets.size(), 1u) << name;
    EXPECT_EQ(r->sheets[0].name, "example-week") << name;
    EXPECT_EQ(trimmed(texts(r->sheets[0])), expected) << name;
    EXPECT_TRUE(r->notes.empty()) << name;
  }
}

TEST(ReadSourceFixtures, TypedCellsWorkbooks) {
  for (const char* name :
       {"typed-cells.gnumeric.xlsx", "typed-cells.gnumeric.xls", "typed-cells.gnumeric.ods",
        "typed-cells.libreoffice.xlsx", "typed-cells.libreoffice.xls",
        "typed-cells.libreoffice.ods", "typed-cells.libreoffice.xlsm"}) {
    const auto r = read_fixture(name);
    ASSERT_TRUE(r) << name << ": " << read_error_name(r.error().error);
    ASSERT_EQ(r->sheets.size(), 1u) << name;
    const Sheet& s = r->sheets[0];
    EXPECT_EQ(s.name, "Shifts") << name;
    // Nine rows: a header and eight data rows, with the same positions checked in every format.
    ASSERT_EQ(s.rows.size(), 9u) << name;
    EXPECT_EQ(s.rows[1].at(0).kind, CellKind::Date) << name;
    // Dates show as year-month-day, date-times add hours and minutes, and times show as hours and
    // minutes alone.
    EXPECT_EQ(s.rows[1].at(0).text, "2026-10-12") << name;
    EXPECT_EQ(s.rows[1].at(1).text, "Richard Keller") << name;
    // Every format keeps the time of a date-time, and reads a time as a Time.
    EXPECT_EQ(s.rows[8].at(0).kind, CellKind::DateTime) << name;
    EXPECT_EQ(s.rows[8].at(0).text, "2026-10-16 07:00") << name;
    EXPECT_EQ(s.rows[1].at(4).kind, CellKind::Time) << name;
    EXPECT_EQ(s.rows[1].at(4).text, "15:30") << name;
    EXPECT_EQ(s.rows[4].at(2).kind, CellKind::Empty) << name;  // nothing stored
    EXPECT_EQ(s.rows[5].at(2).kind, CellKind::Empty) << name;  // three spaces
    EXPECT_EQ(s.rows[7].at(5).kind, CellKind::Empty) << name;  // #N/A emptied
    EXPECT_EQ(s.rows[6].at(5).text, "16") << name;             // a formula's cached value
    EXPECT_EQ(s.rows[1].at(5).kind, CellKind::Number) << name;
    EXPECT_EQ(s.rows[2].at(5).text, "7.5") << name;
    // The #N/A cell at [7][5] is the one the note counts, with the sheet name in front.
    EXPECT_EQ(
        r->notes,
        (std::vector<std::string>{
            "Shifts: 1 cell with spreadsheet errors (like #REF! or #N/A) was treated as empty."}))
        << name;
  }
}

TEST(ReadSourceFixtures, MergedAndSheetsWorkbooks) {
  for (const char* name : {"merged-and-sheets.gnumeric.xlsx", "merged-and-sheets.gnumeric.xls",
                           "merged-and-sheets.gnumeric.ods", "merged-and-sheets.libreoffice.xlsx",
                           "merged-and-sheets.libreoffice.xls", "merged-and-sheets.libreoffice.ods",
                           "merged-and-sheets.libreoffice.xlsm"}) {
    const auto r = read_fixture(name);
    ASSERT_TRUE(r) << name << ": " << read_error_name(r.error().error);
    std::vector<std::string> names;
    for (const auto& s : r->sheets) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Week 42", "Blank", "Old"})) << name;
    ASSERT_EQ(r->sheets.size(), 4u) << name;
    const Sheet& week = r->sheets[1];
    EXPECT_EQ(week.rows.at(0).at(0).text, "Week 42 \u2014 Crew schedule") << name;
    EXPECT_EQ(week.rows.at(2).at(0).text, "Richard Keller") << name;
    // Table(n) is n empty rows, so this holds only if every trimmed row of the Blank sheet is
    // empty.
    EXPECT_EQ(trimmed(texts(r->sheets[2])), Table(trimmed(texts(r->sheets[2])).size()))
        << name;  // all blank
    std::set<std::tuple<int, int, int, int>> merged;
    for (const auto& m : week.merged)
      merged.insert({static_cast<int>(m.first_row), static_cast<int>(m.first_col),
                     static_cast<int>(m.last_row), static_cast<int>(m.last_col)});
    // Every format gives its merged regions, ods spans included.
    using Ranges = std::set<std::tuple<int, int, int, int>>;
    // The title merged across columns 0 to 5 of row 0, and "Richard Keller" across rows 2 and 3 of
    // column 0.
    EXPECT_EQ(merged, (Ranges{{0, 0, 0, 5}, {2, 0, 3, 0}})) << name;
    EXPECT_EQ(trimmed(texts(r->sheets[3])), (Table{{"Crew", "Mon 10/5", "Tue 10/6"},
                                                   {"Dan Lee", "Parker kitchen", "Parker kitchen"},
                                                   {"Tom Shah", "Shop", "1420 Johnson St"}}))
        << name;
  }
}

TEST(ReadSourceFixtures, XlsbWorkbooks) {
  struct Case {
    const char* name;
    std::vector<std::string> sheets;  // at least these, in this order
  };
  for (const Case& c : std::vector<Case>{
           {"third-party/pyxlsb-dates.xlsb", {"Sheet1"}},
           {"third-party/pyxlsb-test.xlsb", {"Test"}},
           {"third-party/pyxlsb-test_1904.xlsb", {"Test"}},
           {"third-party/pyxlsb-test_chart_sheet.xlsb", {"Sheet1", "Sheet3"}},
       }) {
    const auto r = read_fixture(c.name);
    ASSERT_TRUE(r) << c.name << ": " << read_error_name(r.error().error);
    EXPECT_EQ(r->format, SourceFormat::Spreadsheet) << c.name;
    std::vector<std::string> names;
    for (const auto& s : r->sheets) {
      // Only the listed names are collected, so other sheets may appear, but the listed ones must
      // all be present and in this order.
      if (std::ranges::find(c.sheets, s.name) != c.sheets.end()) names.push_back(s.name);
      EXPECT_TRUE(s.merged.empty()) << c.name;
    }
    EXPECT_EQ(names, c.sheets) << c.name;
  }
  const auto dates = read_fixture("third-party/pyxlsb-dates.xlsb");
  ASSERT_TRUE(dates);
  // The xlsb date, time and date-time cells print in the same forms as in the other workbook
  // formats.
  EXPECT_EQ(trimmed(texts(dates->sheets[0])),
            (Table{{"2020-03-03"}, {"22:05"}, {"2020-03-03 22:05"}}));
}

TEST(ReadSourceFixtures, BadSheetXmlIsUnreadable) {
  // The detail names the sheet in curly quotes, then the part and the XML error with its byte
  // offset.
  EXPECT_EQ(
      testing::failure_of(read_fixture("damaged-bad-sheet-xml.xlsx")),
      ReadFailure(ReadError::Unreadable,
                  "sheet “example-week”: xl/worksheets/sheet1.xml: XML MismatchedEndTag at 2088"));
}

// ---------------------------------------------------------------------------
// Every prefix of real files is read without a crash or a hang. Small files are
// cut at every length; the larger Numbers document with a stride.

TEST(ReadSourceTruncation, EveryPrefixOfSmallFiles) {
  struct Case {
    const char* name;
    std::size_t stride;
  };
  for (const Case& c : std::vector<Case>{
           {"example-week.libreoffice.xlsx", 1},
           {"example-week.gnumeric.xls", 1},
           {"example-week.gnumeric.ods", 1},
           {"merged-table.libreoffice.docx", 1},
           {"third-party/numbers-parser-number-cells.numbers", 97},
       }) {
    const Bytes whole = testing::fixture_bytes(c.name);
    ASSERT_FALSE(whole.empty()) << c.name;
    // Counts prefixes of four or more bytes that read successfully; ZIP fixtures must have none.
    std::size_t read = 0;
    // n starts at 0 and stays below the full size, so the empty file is tried but the whole file
    // is not.
    for (std::size_t n = 0; n < whole.size(); n += c.stride) {
      const auto r = read_source(SourceFile{c.name, Bytes(whole.begin(), whole.begin() + n)});
      if (r) {
        if (n >= 4) ++read;  // one to three bytes are read as text
        EXPECT_FALSE(r->sheets.empty()) << c.name << " cut at " << n;
      }
    }
    // A ZIP cut anywhere after its signature lacks its directory and is unreadable.
    if (whole[0] == 0x50) {
      EXPECT_EQ(read, 0u) << c.name;
    }
  }
}

// The central directory of a package stays whole while its entries' bytes are
// zeroed from a point on: every reader then meets parts that are missing,
// damaged or cut mid-way behind a directory that still lists them. The zeroing
// starts every stride bytes from after the package's signature up to the
// directory, at each field of every entry's local header and at the first bytes
// of its data, and at the directory's last byte before it. Each damaged package
// is read (with at least one sheet) or refused as unreadable with a detail that
// names the part that failed and why, or the document the package lacks.
TEST(ReadSourceTruncation, PackagesWithEntriesZeroedFromAnyPoint) {
  struct Case {
    const char* name;
    std::size_t stride;
    std::vector<std::string_view>
        refusals;  // how each refusal's detail may begin (a folder: a part in it)
  };
  // What may follow a refused part's name in the detail: an XML error, a missing or unreadable
  // part, or a read failure at an offset.
  const std::vector<std::string_view> part_reasons = {": XML ", ": part missing or unreadable",
                                                      ": part cannot be read at offset ",
                                                      " missing or unreadable", " cannot be read"};
  const std::vector<Case> cases = {
      {"example-week.libreoffice.xlsx",
       5,
       {"_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"}},
      {"example-week.gnumeric.ods", 5, {"content.xml"}},
      {"merged-table.libreoffice.docx", 5, {"word/document.xml"}},
      {"third-party/pyxlsb-test.xlsb", 7, {"xl/workbook.bin", "xl/sharedStrings.bin"}},
      {"third-party/numbers-parser-number-cells.numbers",
       97,
       {"no document object", "no table could be read", "Index/"}},
  };
  // Reads a little-endian 16-bit field, the byte order ZIP uses.
  const auto u16 = [](const Bytes& b, std::size_t at) -> std::size_t {
    return b[at] | (std::size_t{b[at + 1]} << 8);
  };
  // Reads a 32-bit field as two 16-bit halves, low half first.
  const auto u32 = [&u16](const Bytes& b, std::size_t at) -> std::size_t {
    return u16(b, at) | (u16(b, at + 2) << 16);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = testing::fixture_bytes(c.name);
    ASSERT_GE(whole.size(), 22u);
    const std::size_t end_record = whole.size() - 22;  // these files carry no archive comment
    // The end record's signature, checked to confirm that end_record really points at it.
    ASSERT_EQ(u32(whole, end_record), 0x06054b50u);
    // Offset 10 of the end record holds the total number of directory entries.
    const std::size_t entries = u16(whole, end_record + 10);
    // Offset 16 holds where the central directory starts.
    const std::size_t directory = u32(whole, end_record + 16);
    ASSERT_LT(directory, end_record);
    // The undamaged file must read, so every refusal below comes from the zeroing.
    ASSERT_TRUE(read_source(SourceFile{c.name, whole}));

    std::set<std::size_t> points;
    for (std::size_t n = 4; n < directory; n += c.stride) points.insert(n);
    std::size_t record = directory;
    for (std::size_t i = 0; i < entries; ++i) {
      // Each central directory record starts with this signature; a mismatch means the walk has
      // lost its place.
      ASSERT_EQ(u32(whole, record), 0x02014b50u) << "entry " << i;
      // Offset 42 of a directory record gives the offset of the entry's local header.
      const std::size_t local = u32(whole, record + 42);
      ASSERT_EQ(u32(whole, local), 0x04034b50u) << "entry " << i;
      // Data starts after the 30-byte fixed local header, the name (length at offset 26) and the
      // extra field (length at offset 28).
      const std::size_t data = local + 30 + u16(whole, local + 26) + u16(whole, local + 28);
      // Offsets of the version, flags, method, time, CRC, compressed size, uncompressed size, name
      // length, extra length and name, kept only when they lie before the directory.
      for (const std::size_t field : {4, 6, 8, 10, 14, 18, 22, 26, 28, 30}) {
        if (local + field < directory) points.insert(local + field);
      }
      // The first four data bytes of each entry, clipped so that no point reaches the directory.
      for (std::size_t n = data; n < std::min(data + 4, directory); ++n) points.insert(n);
      // Steps to the next record: 46 fixed bytes plus the name, extra and comment lengths at
      // offsets 28, 30 and 32.
      record += 46 + u16(whole, record + 28) + u16(whole, record + 30) + u16(whole, record + 32);
    }
    points.insert(directory - 1);

    for (const std::size_t n : points) {
      Bytes damaged = whole;
      // Each point zeroes a fresh copy from n up to, but not including, the directory, so the
      // directory and end record stay intact.
      std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(n),
                damaged.begin() + static_cast<std::ptrdiff_t>(directory), 0);
      const auto r = read_source(SourceFile{c.name, damaged});
      if (r) {
        EXPECT_FALSE(r->sheets.empty()) << "zeroed from " << n;
        continue;
      }
      // A refusal must be Unreadable; TooLarge or EmptyFile here would fail.
      EXPECT_EQ(r.error().error, ReadError::Unreadable) << "zeroed from " << n;
      const std::string& detail = r.error().detail;
      // Accepts a detail that equals a listed start, or a folder start followed later by ": ", or
      // a part name followed directly by one of part_reasons.
      const auto names_the_failure = [&](std::string_view start) {
        if (!detail.starts_with(start)) return false;
        if (detail.size() == start.size()) return true;
        // A folder: some part of it is named, and then why it failed.
        if (start.ends_with('/')) return detail.find(": ", start.size()) != std::string::npos;
        const std::string_view why = std::string_view(detail).substr(start.size());
        return std::any_of(part_reasons.begin(), part_reasons.end(),
                           [why](std::string_view reason) { return why.starts_with(reason); });
      };
      EXPECT_TRUE(std::any_of(c.refusals.begin(), c.refusals.end(), names_the_failure))
          << "zeroed from " << n << ": " << detail;
    }
  }
}

// Files built to make a read keep or scan without end: each stays within the
// caps one reader has for one sheet, and the read's budget refuses it as too
// large (markup without end is damaged), or it is read within the budget.
class ReadSourceHostile : public ::testing::TestWithParam<testing::HostileFile> {};

// What a read gave: its error and detail, or its sheets, rows, widest row,
// notes and the text of the last sheet's first cell.
std::string outcome(const ReadResult& r) {
  // A failure prints as "Name: detail", with a colon instead of the brackets summary uses.
  if (!r) return std::string(read_error_name(r.error().error)) + ": " + r.error().detail;
  std::size_t rows = 0;
  std::size_t widest = 0;
  for (const Sheet& sheet : r->sheets) {
    rows += sheet.rows.size();
    for (const Row& row : sheet.rows) widest = std::max(widest, row.size());
  }
  const auto& last = r->sheets.back().rows;
  // The text is empty when the last sheet has no rows or its first row has no cells.
  const std::string first = last.empty() || last[0].empty() ? "" : last[0][0].text.str();
  return std::to_string(r->sheets.size()) + " sheets, " + std::to_string(rows) + " rows, " +
         std::to_string(widest) + " wide, " + std::to_string(r->notes.size()) + " notes, \"" +
         first + "\"";
}

TEST_P(ReadSourceHostile, IsRefusedOrReadWithinTheBudget) {
  // One expected outcome per hostile file name. A file from hostile_files without an entry here
  // fails the ASSERT below, so adding a file needs a line here.
  const std::map<std::string, std::string> expected = {
      {"far-corners.ods", "TooLarge: cell budget"},
      {"repeated-rows.ods", "TooLarge: cell budget"},
      {"shared-string-sheets.xlsx", "TooLarge: text budget"},
      {"white-space-sheets.xlsx", "TooLarge: work budget"},
      {"many-attributes.xlsx",
       "Unreadable: sheet \u201CS0\u201D: xl/worksheets/sheet1.xml: XML TooManyAttributes at "
       "5213"},
      {"deep-elements.xlsx",
       "Unreadable: sheet \u201CS0\u201D: xl/worksheets/sheet1.xml: XML TooDeep at 12370"},
      {"shared-string.xlsb", "TooLarge: text budget"},
      {"shared-string.xls", "TooLarge: text budget"},
      {"many-sheet-records.xls", "TooLarge: cell budget"},
      {"wide-row.docx", "TooLarge: word/document.xml: cell budget"},
      {"long-line.csv", "TooLarge: cell budget"},
      {"many-sheets.xlsx", "20000 sheets, 20000 rows, 1 wide, 0 notes, \"1\""},
      {"many-sheets.ods", "20000 sheets, 20000 rows, 1 wide, 0 notes, \"1\""},
      {"wide-row.ods", "1 sheets, 1 rows, 100000 wide, 0 notes, \"Ray\""},
      {"wide-row.xlsx", "1 sheets, 1 rows, 16384 wide, 0 notes, \"1\""},
      {"wide-row.xlsb", "1 sheets, 1 rows, 16384 wide, 0 notes, \"1\""},
      {"wide-row.xls", "1 sheets, 1 rows, 65535 wide, 0 notes, \"1\""},
      {"wide-rows.csv", "1 sheets, 2 rows, 100001 wide, 0 notes, \"x\""},
      {"long-cell.csv", "1 sheets, 2 rows, 2 wide, 1 notes, \"Crew\""},
      {"used-range.csv", "1 sheets, 699050 rows, 5 wide, 0 notes, \"Crew\""},
      {"big-stream.numbers", "TooLarge: Index/Document.iwa: object streams too large"},
      {"one-day-blank-names.ods", "1 sheets, 2002 rows, 3 wide, 0 notes, \"Name\""},
      {"one-day-blank-names.csv", "1 sheets, 2002 rows, 3 wide, 0 notes, \"Crew\""},
      {"one-day-merges.docx", "1 sheets, 2003 rows, 3 wide, 0 notes, \"Crew\""},
      {"one-day-list.csv", "1 sheets, 2001 rows, 5 wide, 0 notes, \"Name\""},
      {"similar-names.csv", "1 sheets, 4801 rows, 3 wide, 0 notes, \"Crew\""},
      {"alike-surnames.csv", "1 sheets, 6001 rows, 3 wide, 0 notes, \"Crew\""},
      {"one-surname-many-words.csv", "1 sheets, 5201 rows, 3 wide, 0 notes, \"Crew\""},
      {"numbered-surnames.csv", "1 sheets, 8001 rows, 3 wide, 0 notes, \"Crew\""},
      {"alike-jobs.csv", "1 sheets, 6001 rows, 3 wide, 0 notes, \"Crew\""},
      {"punctuation-names.csv", "1 sheets, 5201 rows, 3 wide, 0 notes, \"Name\""},
      {"long-sheet-names.xlsx", "100 sheets, 300 rows, 3 wide, 0 notes, \"Crew\""},
      {"long-sheet-name.ods", "1 sheets, 3 rows, 3 wide, 0 notes, \"Crew\""},
  };
  const auto& file = GetParam();
  const auto it = expected.find(file.name);
  ASSERT_NE(it, expected.end()) << file.name;
  // The file's bytes are built by file.build() when the test runs, and the whole outcome string
  // must match.
  EXPECT_EQ(outcome(read_source(SourceFile{file.name, file.build()})), it->second);
}

// Each HostileFile from hostile_files(false) becomes one test, named by testing::test_name.
INSTANTIATE_TEST_SUITE_P(Crafted, ReadSourceHostile,
                         ::testing::ValuesIn(testing::hostile_files(false)),
                         [](const auto& info) { return testing::test_name(info.param); });

}  // namespace
}  // namespace kestrova
