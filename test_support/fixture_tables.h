#pragma once
// What the shared fixtures hold, as tables of cell texts, for the tests that
// read them in their different formats.
#include <string>
#include <vector>

namespace kestrova::testing {

using TextTable = std::vector<std::vector<std::string>>;

// example-week: 9 rows of 6 cells, "" for an empty cell. The Word document
// holds D2 as two paragraphs; the other files as one text.
//
// The same week as the program's built-in example (example.cpp), written out
// again on purpose: this table is what the fixture files made by spreadsheet
// programs hold, an expectation independent of the program, so the readers
// are checked against the files and not against our own example. The example
// is tied to the files by its own test (example-week.utf8.csv).
inline TextTable example_week_texts() {
  return {
      {"Crew", "Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16"},
      {"Richard Keller", "1420 Johnson St", "1420 Johnson St", "1420 Johnson St / Smith remodel",
       "Smith remodel", "1420 Johnson Street"},
      {"Rick K", "", "", "", "Parker kitchen", ""},
      {"Martín Chávez", "Oak Ridge Apts", "Oak Ridge Apts", "PTO", "PTO / Oak Ridge Apts",
       "Oak Ridge Apts"},
      {"Carlos Navarro", "Smith remodel", "Smith remodel", "Smith remodel", "", "Smith remodel"},
      {"Dan Lee", "Parker kitchen", "Parker kitchen", "Parker kitchen", "Parker kitchen",
       "Parker kitchen"},
      {"Elena Flores", "Oak Ridge Apts", "Oak Ridge Apts", "Shop", "Oak Ridge Apts",
       "Oak Ridge Apts"},
      {"Tom Shah", "1420 Johnson St", "Johnson job", "1420 Johnson St", "1420 Johnson St",
       "1420 Johnson St"},
      {"Helper 1", "1420 Johnson St", "1420 Johnson St", "", "", ""},
  };
}

// The table with the empty texts at the end of each row left out, as a
// workbook sheet's rows end at their last non-blank cell.
inline TextTable without_trailing_blanks(TextTable table) {
  for (auto& row : table) {
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  return table;
}

}  // namespace kestrova::testing
