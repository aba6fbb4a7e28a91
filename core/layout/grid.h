#pragma once
// The grid the layout readers work on: build_grid copies a sheet into it once,
// so a Grid owns its cells and does not refer to the Sheet afterwards. The
// views cell_text returns point into the grid and stay valid while it lives
// unchanged. Positions outside the grid read as blank, except where a call
// says it throws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/read/read.h"
#include "core/text/dates.h"

namespace kestrova {

// A merged block along one row of a grid, in grid columns: its first cell
// holds the value, the cells after it up to last_col are blank in `cells`.
struct GridSpan {
  std::uint32_t row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;
  bool operator==(const GridSpan&) const = default;
};

// A compact, rectangular copy of one sheet for the layout readers: vertical
// merged blocks filled down, rows and columns without content dropped, and the
// date each cell expresses worked out once.
struct Grid {
  std::string name;
  // For each grid row, the sheet row it came from (the sheet column when transposed).
  std::vector<std::uint32_t> row_map;
  // For each grid column, the sheet column it came from (the sheet row when transposed).
  std::vector<std::uint32_t> col_map;
  std::vector<std::vector<Cell>> cells;
  std::vector<std::vector<std::optional<ParsedDate>>> dates;
  // 1 where the cell was copied down from the top of a vertical merged block.
  std::vector<std::vector<std::uint8_t>> merge_filled;
  // The sheet's merged blocks of one row and several columns whose first cell
  // has content, ordered by row and first column. Unlike vertical blocks they
  // are not copied into `cells`: across a row a merge may join a day's columns
  // or a title's, and only a reader knows when a covered cell repeats the
  // value. A transposed grid has none (its sheet columns were filled above).
  std::vector<GridSpan> spans;
  // Non-blank cells per grid row.
  std::vector<std::size_t> filled_counts;
  std::uint16_t sheet_index = 0;
  bool transposed = false;

  bool operator==(const Grid&) const = default;
};

// The grid's rows and columns: the lengths of row_map and col_map.
inline std::size_t row_count(const Grid& grid) {
  return grid.row_map.size();
}
inline std::size_t col_count(const Grid& grid) {
  return grid.col_map.size();
}

// A position in the sheet a grid was built from.
struct SheetPosition {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool operator==(const SheetPosition&) const = default;
};

// A grid larger than this many cells keeps only its first rows: a sparse sheet
// must not expand into a dense grid without bound, and a dense sheet of
// millions of cells must not be copied whole into each grid. Real schedules
// stay far below it.
inline constexpr std::size_t kGridCellLimit = 2'000'000;
// A grid keeps at most this many columns, the first ones with content: the
// widest sheet spreadsheet programs make. A text file or an ods table may be
// far wider; every layout reader reads the grid both ways, and a sheet a
// million columns wide would be a million rows tall to them.
inline constexpr std::size_t kGridColumnLimit = 16'384;

// A text cell whose text does not start with a printable ASCII character:
// whether it is nothing but white space.
bool is_blank_text(std::string_view text);
// Empty, or a text of nothing but white space. Defined here: the readers ask
// it of every cell, and most texts start with a printable character.
inline bool is_blank_cell(const Cell& cell) {
  if (cell.kind == CellKind::Empty) return true;
  const std::string_view text = cell.text.view();
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front());
    if (first > 0x20 && first < 0x7F) return false;
  }
  return is_blank_text(text);
}

// cell_limit is kGridCellLimit and column_limit kGridColumnLimit except in
// tests.
Grid build_grid(const Sheet& sheet, std::uint16_t sheet_index,
                std::size_t cell_limit = kGridCellLimit,
                std::size_t column_limit = kGridColumnLimit);
// The other orientation: rows become columns. The argument is left unchanged.
Grid transpose(const Grid& grid);
// Whether two non-blank cells of one grid row stood side by side (or, in a
// transposed grid, one above the other) in the sheet. Throws InternalError for
// a position outside the grid.
bool cells_adjacent(const Grid& grid, std::size_t row, std::size_t first_col,
                    std::size_t second_col);
// The sheet position of a grid cell. Throws InternalError for a position
// outside the grid.
SheetPosition source_position(const Grid& grid, std::size_t row, std::size_t col);
// The distinct texts of a grid's cells, numbered: cells with the same text
// share a number, the empty text is 0. The layout readers keep what they learn
// of a text in arrays by number, so the whole layout choice hashes each cell's
// text once (number_texts) instead of once per memo and reader. The numbers
// stand for the texts of the grid they were made for (or, through
// transpose_numbers, its transpose); which number a text gets means nothing.
class TextNumbers {
 public:
  // The number of a cell's text; 0 (the empty text) beyond the grid or past
  // the end of a short row.
  std::uint32_t at(std::size_t row, std::size_t col) const {
    return row + 1 < row_start_.size() && col < row_start_[row + 1] - row_start_[row]
               ? ids_[row_start_[row] + col]
               : 0;
  }
  // The numbers of one row's cells (as far as at() gives them from the row);
  // empty beyond the grid.
  std::span<const std::uint32_t> row(std::size_t row) const {
    if (row + 1 >= row_start_.size()) return {};
    return {ids_.data() + row_start_[row], row_start_[row + 1] - row_start_[row]};
  }
  // How many numbers there are: one more than the greatest.
  std::size_t count() const { return count_; }

 private:
  friend TextNumbers number_texts(const Grid& grid);
  friend Grid build_grid(const Sheet& sheet, std::uint16_t sheet_index, TextNumbers& numbers,
                         std::size_t cell_limit, std::size_t column_limit);
  friend TextNumbers transpose_numbers(const TextNumbers& numbers, const Grid& turned);
  // Numbers for `grid`'s shape (each row as far as the column map reaches),
  // not yet filled in.
  static TextNumbers shaped_like(const Grid& grid);
  std::vector<std::size_t> row_start_;  // where each row's cells start in ids_
  std::vector<std::uint32_t> ids_;      // row by row
  std::size_t count_ = 1;
};

// What a reader learns of each distinct text of a grid, by the text's number.
template <typename Value>
class ByTextNumber {
 public:
  ByTextNumber() = default;
  explicit ByTextNumber(std::size_t count) : values_(count) {}
  void reset(std::size_t count) { values_.assign(count, std::nullopt); }
  // The value for the text numbered `number`, computed by compute(text) on
  // first use.
  template <typename Compute>
  const Value& get(std::uint32_t number, std::string_view text, Compute compute) {
    std::optional<Value>& value = values_[number];
    if (!value) value = compute(text);
    return *value;
  }

 private:
  std::vector<std::optional<Value>> values_;
};

// Numbers the texts of the grid's cells (row by row, each row as far as both
// its cells and the grid's width reach).
TextNumbers number_texts(const Grid& grid);
// The numbers of a grid's texts for its transpose `turned` (transpose(grid)),
// without hashing the texts again: the same text keeps its number.
TextNumbers transpose_numbers(const TextNumbers& numbers, const Grid& turned);
// build_grid that also numbers the grid's texts as number_texts would, while
// it reads each text for its date anyway.
Grid build_grid(const Sheet& sheet, std::uint16_t sheet_index, TextNumbers& numbers,
                std::size_t cell_limit = kGridCellLimit,
                std::size_t column_limit = kGridColumnLimit);

// An Empty cell for positions beyond a grid.
const Cell& blank_grid_cell();
// The cell at a grid position; an Empty cell beyond the grid or past the end of
// a short row. The reference lives as long as the grid (or the program).
// Defined here: the readers ask for cells millions of times.
inline const Cell& grid_cell(const Grid& grid, std::size_t row, std::size_t col) {
  if (row >= grid.cells.size() || col >= grid.cells[row].size()) return blank_grid_cell();
  return grid.cells[row][col];
}
// The cell's text; empty beyond the grid.
inline std::string_view cell_text(const Grid& grid, std::size_t row, std::size_t col) {
  return grid_cell(grid, row, col).text.view();
}
// No date, for positions beyond a grid.
const std::optional<ParsedDate>& no_grid_date();
// The date a grid cell expresses; none beyond the grid or a short row.
inline const std::optional<ParsedDate>& grid_date(const Grid& grid, std::size_t row,
                                                  std::size_t col) {
  if (row >= grid.dates.size() || col >= grid.dates[row].size()) return no_grid_date();
  return grid.dates[row][col];
}
// A filled cell: not Empty and not only white space (what filled_counts
// counts). False beyond the grid.
inline bool is_filled(const Grid& grid, std::size_t row, std::size_t col) {
  return !is_blank_cell(grid_cell(grid, row, col));
}
// For a blank cell covered by one of the grid's spans, the grid column of the
// span's first cell; none otherwise.
std::optional<std::size_t> merged_from(const Grid& grid, std::size_t row, std::size_t col);
// The row's entry of filled_counts; 0 for a row beyond the grid.
inline std::size_t filled_count(const Grid& grid, std::size_t row) {
  return row < grid.filled_counts.size() ? grid.filled_counts[row] : 0;
}
// The first filled column of a row, left to right; none for a blank row.
std::optional<std::size_t> first_filled(const Grid& grid, std::size_t row);

}  // namespace kestrova
