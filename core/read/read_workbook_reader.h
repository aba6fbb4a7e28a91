#pragma once
// The workbook reading steps over the reader component's own types: the one
// collector that every workbook format's values go through, holding every
// limit a sheet of a workbook is read under.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/read_budget.h"
#include "core/read/read_workbook.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova {

// No real schedule comes near these; past them a sheet fails with its note.
// The used range (the box around a sheet's cells), as a sheet with one cell at
// A1 and one at XFD1048576 would make it.
inline constexpr std::uint64_t kMaxRangeCells = 8'388'608;
// The cells a sheet keeps, blank padding before its cells and its rows and
// merged ranges counted too: as many as a whole read may keep, so that one
// sheet past it fails alone while the others are read.
inline constexpr std::uint64_t kMaxSheetCells = ReadBudget::Limits{}.cells;

// Gathers one sheet's values, in any order, into rows of cells in the sheet's
// own coordinates: each value is converted as it arrives and placed directly,
// with blank cells before it, and a later value at a position replaces the
// earlier one. Every cell, row and merged range is taken from the read's
// budget (as cells, and as the work of making them), and every cell's text
// from its text.
class CellCollector final : public spreadsheet::SheetSink {
 public:
  CellCollector(ReadBudget& budget, const spreadsheet::StringTable& strings)
      : budget_(budget), strings_(strings) {}

  bool value(std::uint32_t row, std::uint32_t col, const spreadsheet::Value& value) override;
  bool merged(const spreadsheet::MergedRegion& region) override;

  // A sheet begins: the sheet itself takes one unit of the budget, so that a
  // workbook of very many sheets stays bounded too.
  void begin() { take(1); }

  // Why the collector stopped taking values, if it did.
  const std::optional<std::string>& failure() const { return failure_; }
  // Whether that was a size limit (the sheet's, or the read's budget).
  bool too_large() const { return too_large_; }
  // The rows (trailing blank cells removed, blank rows kept) and the merged
  // ranges; the collector is empty afterwards, ready for the next sheet.
  std::vector<Row> take_rows();
  std::vector<MergedRange> take_merged();
  // Drops what was collected, giving its cells and text back to the budget.
  void drop();

 private:
  bool take(std::uint64_t units);
  bool fail(std::string why, bool too_large = false);
  // The cell of shared string `index`, which is in range.
  Cell shared_cell(std::uint32_t index);

  ReadBudget& budget_;
  const spreadsheet::StringTable& strings_;
  // Each long shared string made a cell once, so its cells share the text.
  std::unordered_map<std::uint32_t, Cell> shared_cells_;
  std::vector<Row> rows_;
  std::vector<MergedRange> merged_;
  std::uint64_t kept_ = 0;  // cell units this sheet holds
  std::uint64_t text_ = 0;  // text bytes this sheet holds
  std::size_t width_ = 0;   // the widest row so far
  bool any_ = false;
  std::uint32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;  // the used range so far
  std::optional<std::string> failure_;
  bool too_large_ = false;
};

// read_workbook over an opened reader, with the read's budget.
ReadResult read_workbook(spreadsheet::WorkbookReader& reader, ReadBudget& budget);

// One value of the reader as a cell: its display text and kind. Shared texts
// are looked up in `strings`.
Cell value_cell(const spreadsheet::Value& value, const spreadsheet::StringTable& strings);

}  // namespace kestrova
