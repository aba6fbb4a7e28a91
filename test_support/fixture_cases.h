#pragma once
// The fixtures that several tests go through whole, with what each must give.
#include <array>

#include "core/read/read.h"

namespace kestrova::testing {

// Every copy of the example week: delimited texts in several encodings and with
// several separators, workbooks written by two spreadsheet programs, and a Word
// table.
inline constexpr std::array<const char*, 15> kExampleWeekFixtures = {
    "example-week.utf8.csv",
    "example-week.utf8-bom.csv",
    "example-week.utf16le-bom.tsv",
    "example-week.utf16le-nobom.txt",
    "example-week.cp1252-semicolon.csv",
    "example-week.pipe.txt",
    "example-week.gnumeric.xlsx",
    "example-week.gnumeric.xls",
    "example-week.gnumeric.biff5.xls",
    "example-week.gnumeric.ods",
    "example-week.libreoffice.xlsx",
    "example-week.libreoffice.xlsm",
    "example-week.libreoffice.xls",
    "example-week.libreoffice.ods",
    "example-week-table.libreoffice.docx",
};

// The damaged and hostile files, each with the read error it gives.
struct DamagedFixture {
  const char* name;
  ReadError error;
};
inline constexpr std::array<DamagedFixture, 8> kDamagedFixtures = {{
    {"damaged-empty.csv", ReadError::EmptyFile},
    {"damaged-bom-only.csv", ReadError::EmptyFile},
    {"damaged-image.png", ReadError::NotASchedule},
    {"damaged-random.bin", ReadError::NotASchedule},
    {"damaged-zip-no-workbook.zip", ReadError::NotASchedule},
    {"damaged-truncated.xlsx", ReadError::Unreadable},
    {"damaged-bad-sheet-xml.xlsx", ReadError::Unreadable},
    {"third-party/numbers-parser-badindexzip.numbers", ReadError::Unreadable},
}};

}  // namespace kestrova::testing
