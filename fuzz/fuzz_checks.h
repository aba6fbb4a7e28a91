#pragma once
// What every workbook read must keep to, whatever the input: a failure is
// Unreadable or TooLarge, with a reason; a workbook holds at least one sheet, no sheet
// keeps more cells than its cap, kinds agree with texts, and merged ranges are
// well-formed.
#include <cstdint>

#include "core/read/read_workbook_reader.h"
#include "core/text/text.h"

namespace kestrova::fuzz {

inline void check_workbook(const ReadResult& result) {
  if (!result) {
    const ReadError error = result.error().error;
    if ((error != ReadError::Unreadable && error != ReadError::TooLarge) ||
        result.error().detail.empty()) {
      __builtin_trap();
    }
    return;
  }
  if (result->sheets.empty() || result->format != SourceFormat::Spreadsheet) __builtin_trap();
  for (const auto& sheet : result->sheets) {
    std::uint64_t cells = sheet.rows.size() + sheet.merged.size();
    for (const auto& row : sheet.rows) {
      cells += row.size();
      for (const auto& cell : row) {
        const bool blank = trim_white_space(cell.text).empty();
        if ((cell.kind == CellKind::Text && blank) || (cell.kind == CellKind::Empty && !blank))
          __builtin_trap();
      }
    }
    if (cells > kMaxSheetCells) __builtin_trap();
    for (const auto& m : sheet.merged) {
      if (m.first_row > m.last_row || m.first_col > m.last_col) __builtin_trap();
    }
  }
}

}  // namespace kestrova::fuzz
