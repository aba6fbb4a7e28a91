/*
 * Tests write_dump, which renders a ReadResult as JSON text: either an error object, or the
 * workbook's format, sheets and notes. Each test builds a result in memory or reads one through
 * read_source, dumps it with the dump helper, and then compares either the exact text, to pin the
 * layout, or the parsed JSON, to pin the content. Summary mode replaces each sheet's cells with
 * counts.
 */
#include "dump_json.h"

// Designated initialisers below leave the other cell fields to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrova {
namespace {

using nlohmann::ordered_json;

// Captures write_dump's stream output as a string; summary defaults to false, which gives the full
// cell dump.
std::string dump(const ReadResult& result, bool summary = false) {
  std::ostringstream out;
  write_dump(out, result, summary);
  return out.str();
}

TEST(Dump, ReadErrorsWithTheirDetail) {
  for (auto [error, name] : {std::pair{ReadError::EmptyFile, "EmptyFile"},
                             std::pair{ReadError::NotASchedule, "NotASchedule"},
                             std::pair{ReadError::Unreadable, "Unreadable"}}) {
    // A failure without detail text yields an object holding only the error name.
    EXPECT_EQ(dump(std::unexpected(ReadFailure(error))),
              "{\n  \"error\": \"" + std::string(name) + "\"\n}");
  }
  // When a detail is given, it follows the error key as a second member.
  EXPECT_EQ(dump(std::unexpected(ReadFailure(ReadError::Unreadable, "xl/a.xml: XML BadTag at 3"))),
            "{\n  \"error\": \"Unreadable\",\n  \"detail\": \"xl/a.xml: XML BadTag at 3\"\n}");
}

Workbook sample() {
  Workbook book;
  book.format = SourceFormat::Spreadsheet;
  // The merge values map in order to first_row, first_col, last_row and last_col, as the expected
  // merged entry shows.
  Sheet sheet{.name = "Week", .rows = {}, .merged = {{0, 1, 2, 3}}};
  Cell number{.text = "7.5", .kind = CellKind::Number, .number = 7.5};
  Cell date{.text = "2026-10-12", .kind = CellKind::Date, .date = *Date::from_ymd(2026, 10, 12)};
  // 450 minutes is 7 × 60 + 30, matching the 07:30 text.
  Cell time{.text = "07:30", .kind = CellKind::Time, .minutes = 450};
  Cell both{.text = "2026-10-12 07:30",
            .kind = CellKind::DateTime,
            .minutes = 450,
            .date = *Date::from_ymd(2026, 10, 12)};
  // The first text carries a quote, a tab and a control byte to exercise escaping, and the empty
  // cell still dumps its kind and an empty text; the second row has no cells.
  sheet.rows = {
      {Cell::from_text("Ray \"R\"\t\x01"), Cell::empty()}, {}, {number, date, time, both}};
  book.sheets.push_back(sheet);
  book.notes = {"Week: 1 cell held formula text; it was read as plain text, never calculated."};
  return book;
}

TEST(Dump, SheetsCellsPayloadsMergesAndNotes) {
  const ordered_json expected = ordered_json::parse(R"({
    "format": "Spreadsheet",
    "sheets": [{
      "name": "Week",
      "rows": [
        [{"kind": "Text", "text": "Ray \"R\"\t\u0001"}, {"kind": "Empty", "text": ""}],
        [],
        [{"kind": "Number", "text": "7.5", "number": 7.5},
         {"kind": "Date", "text": "2026-10-12", "date": "2026-10-12"},
         {"kind": "Time", "text": "07:30", "minutes": 450},
         {"kind": "DateTime", "text": "2026-10-12 07:30", "date": "2026-10-12", "minutes": 450}]
      ],
      "merged": [{"first_row": 0, "first_col": 1, "last_row": 2, "last_col": 3}]
    }],
    "notes": ["Week: 1 cell held formula text; it was read as plain text, never calculated."]
  })");
  // Compares parsed values, so whitespace is ignored here; the exact layout is pinned by the
  // text-comparing tests.
  EXPECT_EQ(ordered_json::parse(dump(sample())), expected);
}

// Objects and arrays one member a line down to a sheet's rows; each row on one
// line.
TEST(Dump, RowsStayOnOneLine) {
  Workbook book;
  book.sheets.push_back(Sheet{.name = "P", .rows = {{Cell::from_text("a")}, {}}, .merged = {}});
  // A Workbook whose format is never set dumps it as Delimited.
  EXPECT_EQ(dump(book),
            "{\n"
            "  \"format\": \"Delimited\",\n"
            "  \"sheets\": [\n"
            "    {\n"
            "      \"name\": \"P\",\n"
            "      \"rows\": [\n"
            "        [{\"kind\":\"Text\",\"text\":\"a\"}],\n"
            "        []\n"
            "      ],\n"
            "      \"merged\": []\n"
            "    }\n"
            "  ],\n"
            "  \"notes\": []\n"
            "}");
  Workbook bad;
  bad.sheets.push_back(Sheet{.name = "bad \xFF", .rows = {}, .merged = {}});
  // The lone 0xFF byte is not valid UTF-8 and is expected to come out as the replacement character
  // U+FFFD.
  EXPECT_NE(dump(bad).find("\"bad \xEF\xBF\xBD\""), std::string::npos);
  Cell odd{
      .text = "x", .kind = CellKind::Number, .number = std::numeric_limits<double>::infinity()};
  bad.sheets[0].rows = {{odd}};
  EXPECT_NE(dump(bad).find("\"number\":null"), std::string::npos);  // JSON has no infinities
}

TEST(Dump, SummaryCountsWithoutCells) {
  // The counts follow from sample(): three rows, including the empty one, and 2 + 0 + 4 = 6 cells.
  EXPECT_EQ(dump(sample(), true),
            "{\n"
            "  \"format\": \"Spreadsheet\",\n"
            "  \"sheets\": [\n"
            "    {\n"
            "      \"name\": \"Week\",\n"
            "      \"rows\": 3,\n"
            "      \"cells\": 6,\n"
            "      \"merged\": 1\n"
            "    }\n"
            "  ],\n"
            "  \"notes\": [\n"
            "    \"Week: 1 cell held formula text; it was read as plain text, never calculated.\"\n"
            "  ]\n"
            "}");
}

TEST(Dump, PastedText) {
  const auto json = ordered_json::parse(dump(read_source(SourceText{"Crew,Mon\nRay,Oak"})));
  EXPECT_EQ(json["format"], "Delimited");
  EXPECT_EQ(json["sheets"][0]["name"], kPastedSheetName);
  // Row 1, column 1 is the second field of the second pasted line; a text cell carries only kind
  // and text.
  EXPECT_EQ(json["sheets"][0]["rows"][1][1], (ordered_json{{"kind", "Text"}, {"text", "Oak"}}));
}

}  // namespace
}  // namespace kestrova
