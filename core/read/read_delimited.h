#pragma once
// Delimited text (pasted cells, edited tables, csv, tsv and txt files) read as
// one sheet.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_budget.h"
#include "core/read/read.h"

namespace kestrova {

// Guesses the delimiter of a text: tab, ",", ";" or "|", or none.
std::optional<char> sniff_delimiter(std::string_view text);

// Turns a decoded text into one sheet; text without a delimiter becomes one
// cell per line. Problems become notes. Every cell is taken from the budget:
// once it is spent reading stops, and the caller fails the read.
Sheet read_delimited(std::string_view text, std::string sheet_name, std::vector<std::string>& notes,
                     ReadBudget& budget);
// The same with a budget of its own.
Sheet read_delimited(std::string_view text, std::string sheet_name,
                     std::vector<std::string>& notes);

}  // namespace kestrova
