#include "dump_json.h"

// Designated initialisers below leave the other cell fields to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using nlohmann::ordered_json;

TEST(DumpJson, ReadErrors) {
  for (auto [error, name] : {std::pair{ReadError::EmptyFile, "EmptyFile"},
                             std::pair{ReadError::NotASchedule, "NotASchedule"},
                             std::pair{ReadError::Unreadable, "Unreadable"}}) {
    EXPECT_EQ(dump_json(std::unexpected(error)), (ordered_json{{"error", name}}));
  }
}

TEST(DumpJson, SheetsCellsPayloadsMergesAndNotes) {
  Workbook book;
  book.format = SourceFormat::Spreadsheet;
  Sheet sheet{.name = "Week", .rows = {}, .merged = {{0, 1, 2, 3}}};
  Cell number{.text = "7.5", .kind = CellKind::Number, .number = 7.5};
  Cell date{.text = "2026-10-12", .kind = CellKind::Date, .date = *Date::from_ymd(2026, 10, 12)};
  Cell time{.text = "07:30", .kind = CellKind::Time, .minutes = 450};
  Cell both{.text = "2026-10-12 07:30",
            .kind = CellKind::DateTime,
            .minutes = 450,
            .date = *Date::from_ymd(2026, 10, 12)};
  sheet.rows = {{Cell::from_text("Ray"), Cell::empty()}, {}, {number, date, time, both}};
  book.sheets.push_back(sheet);
  book.notes = {"Week: 1 cell held formula text; it was read as plain text, never calculated."};

  const ordered_json expected = ordered_json::parse(R"({
    "format": "Spreadsheet",
    "sheets": [{
      "name": "Week",
      "rows": [
        [{"kind": "Text", "text": "Ray"}, {"kind": "Empty", "text": ""}],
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
  EXPECT_EQ(dump_json(book), expected);
}

TEST(DumpJson, PastedText) {
  const auto json = dump_json(read_source(SourceText{"Crew,Mon\nRay,Oak"}));
  EXPECT_EQ(json["format"], "Delimited");
  EXPECT_EQ(json["sheets"][0]["name"], "Pasted");
  EXPECT_EQ(json["sheets"][0]["rows"][1][1], (ordered_json{{"kind", "Text"}, {"text", "Oak"}}));
}

TEST(DumpText, RowsStayOnOneLine) {
  const ordered_json json = ordered_json::parse(
      R"({"format":"Delimited","sheets":[{"name":"P","rows":[[{"kind":"Text","text":"a"}],[]],"merged":[]}],"notes":[]})");
  EXPECT_EQ(dump_text(json),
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
  EXPECT_EQ(ordered_json::parse(dump_text(json)), json);
  EXPECT_EQ(dump_text(ordered_json{{"error", "Unreadable"}}), "{\n  \"error\": \"Unreadable\"\n}");
  EXPECT_EQ(dump_text(ordered_json("bad \xFF")), "\"bad \xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace kestrova
