#pragma once
// The grid the layout readers work on: build_grid lays a sheet out once. A
// grid points at its sheet's cells rather than copying them, so the sheet must
// outlive it, unchanged, unless it was handed over (an rvalue), when the grid
// keeps it. The views cell_text returns stay valid while both live unchanged.
// Positions outside the grid read as blank, except where a call says it
// throws.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/read/read.h"
#include "core/text/dates.h"
#include "core/text/text.h"

namespace kestrova {

// A merged block along one row of a grid, in grid columns: its first cell
// holds the value, the cells after it up to last_col are blank in `cells`.
struct GridSpan {
  std::uint32_t row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;
  bool operator==(const GridSpan&) const = default;
};

// Walks the rows of a grid's values by number, each row as the container's
// operator[] gives it.
template <typename Rows>
class RowIterator {
 public:
  using value_type = std::remove_cvref_t<decltype(std::declval<const Rows&>()[0])>;
  using difference_type = std::ptrdiff_t;
  RowIterator() = default;
  RowIterator(const Rows* rows, std::size_t row) : rows_(rows), row_(row) {}
  value_type operator*() const { return (*rows_)[row_]; }
  RowIterator& operator++() {
    ++row_;
    return *this;
  }
  RowIterator operator++(int) {
    RowIterator before = *this;
    ++row_;
    return before;
  }
  bool operator==(const RowIterator&) const = default;

 private:
  const Rows* rows_ = nullptr;
  std::size_t row_ = 0;
};

// Walks a row of keys (a cell's address, a date's number), giving what each
// stands for as `look` reads it.
template <typename Key, typename Look>
class LookupIterator {
 public:
  using value_type = std::remove_cvref_t<std::invoke_result_t<const Look&, const Key&>>;
  using difference_type = std::ptrdiff_t;
  LookupIterator() = default;
  LookupIterator(const Key* at, Look look) : at_(at), look_(look) {}
  decltype(auto) operator*() const { return look_(*at_); }
  LookupIterator& operator++() {
    ++at_;
    return *this;
  }
  LookupIterator operator++(int) {
    LookupIterator before = *this;
    ++at_;
    return before;
  }
  bool operator==(const LookupIterator& other) const { return at_ == other.at_; }

 private:
  const Key* at_ = nullptr;
  Look look_{};
};

// Whether two grids' values are of one shape and equal row by row.
template <typename Rows>
bool equal_rows(const Rows& a, const Rows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    const auto x = a[r];
    const auto y = b[r];
    if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) return false;
  }
  return true;
}

// A grid's values, row by row in one block, each row a span of it: the cells
// or dates of a 20,000-row list are two allocations, not one per row. Rows may differ
// in length (a grid made by hand); build_grid and transpose give every row the
// grid's width. Reads like a vector of rows.
template <typename T>
class GridRows {
 public:
  GridRows() = default;
  // Row by row, as nested lists (grids made by hand).
  GridRows(std::initializer_list<std::vector<T>> rows) {
    for (const std::vector<T>& row : rows) {
      values_.insert(values_.end(), row.begin(), row.end());
      end_row();
    }
  }

  std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  // Whether there is a row `row`: row < size().
  bool has_row(std::size_t row) const { return row + 1 < starts_.size(); }
  // Where a row starts in the block, and its length; row < size().
  std::size_t row_start(std::size_t row) const { return starts_[row]; }
  std::size_t row_size(std::size_t row) const { return starts_[row + 1] - starts_[row]; }
  std::span<const T> operator[](std::size_t row) const {
    return {values_.data() + row_start(row), row_size(row)};
  }
  std::span<T> operator[](std::size_t row) {
    return {values_.data() + row_start(row), row_size(row)};
  }
  using const_iterator = RowIterator<GridRows>;
  using iterator = const_iterator;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Makes `rows` rows of `width` values `fill` each, to be filled through
  // values(): row r's value at col is values()[r * width + col].
  void assign(std::size_t rows, std::size_t width, const T& fill = T()) {
    starts_.resize(rows + 1);
    for (std::size_t r = 0; r <= rows; ++r) starts_[r] = r * width;
    values_.assign(rows * width, fill);
  }
  std::span<T> values() { return values_; }

  // Building: the values appended since the last end_row make the next row.
  void reserve(std::size_t rows, std::size_t values) {
    starts_.reserve(rows + 1);
    values_.reserve(values);
  }
  void append(const T& value) { values_.push_back(value); }
  void append(T&& value) { values_.push_back(std::move(value)); }
  // Ends the row, first filling it up to `width` values with `fill`.
  void end_row(std::size_t width, const T& fill = T()) {
    const std::size_t start = starts_.empty() ? 0 : starts_.back();
    if (values_.size() < start + width) values_.resize(start + width, fill);
    end_row();
  }
  void end_row() {
    if (starts_.empty()) starts_.push_back(0);
    starts_.push_back(values_.size());
  }

  // Of one shape with equal values; no rows equal no rows however made.
  friend bool operator==(const GridRows& a, const GridRows& b) {
    return a.size() == b.size() && (a.empty() || a.starts_ == b.starts_) && a.values_ == b.values_;
  }
  friend bool operator==(const GridRows& a, const std::vector<std::vector<T>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t r = 0; r < b.size(); ++r) {
      const std::span<const T> row = a[r];
      if (!std::equal(row.begin(), row.end(), b[r].begin(), b[r].end())) return false;
    }
    return true;
  }

 private:
  // Where each row starts in values_, then where the last one ends: one more
  // than the rows (none without a row), so that a row is two loads, no test.
  std::vector<std::size_t> starts_;
  std::vector<T> values_;
};

// An Empty cell for positions beyond a grid.
const Cell& blank_grid_cell();

// One row of a grid's cells. Reads like a span of cells.
class CellRow {
  struct CellAt {
    const Cell& operator()(const Cell* cell) const { return *cell; }
  };

 public:
  using const_iterator = LookupIterator<const Cell*, CellAt>;

  CellRow() = default;
  explicit CellRow(std::span<const Cell* const> cells) : cells_(cells) {}
  std::size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  const Cell& operator[](std::size_t col) const { return *cells_[col]; }
  const_iterator begin() const { return {cells_.data(), CellAt{}}; }
  const_iterator end() const { return {cells_.data() + cells_.size(), CellAt{}}; }

 private:
  std::span<const Cell* const> cells_;
};

// A grid's cells, row by row. A grid does not copy its sheet's cells: each
// position points at the sheet's cell (a vertical merged block's cells at its
// top cell, positions the sheet lacks at one blank cell). A long list's grid
// and the grid turned then take a quarter of the memory of copies (a third of
// such a check's memory went to the copies), and building them copies no
// texts. A grid made by hand (tests), or from a sheet given up, keeps its
// cells in a store of its own, which the grid turned shares. Reads like
// GridRows of cells.
class GridCells {
 public:
  GridCells() = default;
  // Row by row, as nested lists (grids made by hand).
  GridCells(std::initializer_list<std::vector<Cell>> rows);

  std::size_t size() const { return pointers_.size(); }
  bool empty() const { return pointers_.empty(); }
  bool has_row(std::size_t row) const { return pointers_.has_row(row); }
  CellRow operator[](std::size_t row) const { return CellRow(pointers_[row]); }
  using const_iterator = RowIterator<GridCells>;
  using iterator = const_iterator;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Points the cell at (row, col) at `cell`, which must outlive the grid,
  // unchanged.
  void set(std::size_t row, std::size_t col, const Cell& cell) { pointers_[row][col] = &cell; }
  // `rows` rows of `width` blank cells, to be pointed at cells through set()
  // or pointers(). They may point at `from`'s cells: what keeps those, if
  // anything, is shared.
  void assign(std::size_t rows, std::size_t width, const GridCells& from);
  // The positions of the rows assigned, row after row, to be pointed at cells:
  // row r's cell at col is pointers()[r * width + col].
  std::span<const Cell*> pointers() { return pointers_.values(); }
  // Keeps what holds the cells pointed at as long as the grid (and any grid
  // assigned from it) lives.
  void keep(std::shared_ptr<const void> store) { store_ = std::move(store); }

  // Equal when of one shape with equal cells, wherever they lie.
  friend bool operator==(const GridCells& a, const GridCells& b) { return equal_rows(a, b); }

 private:
  GridRows<const Cell*> pointers_;
  std::shared_ptr<const void> store_;
};

// The date each cell of a grid expresses. Most cells express none, and the
// cells of one text express one date: a cell keeps the number of its date in
// a table (0: none), four bytes where an optional date is forty. Reads like
// GridRows of optional dates.
class GridDates {
 public:
  using Value = std::optional<ParsedDate>;

  // One row: the date of each of its cells.
  class Row {
    struct DateOf {
      const std::vector<Value>* table = nullptr;
      const Value& operator()(std::uint32_t id) const { return (*table)[id]; }
    };

   public:
    Row() = default;
    Row(std::span<const std::uint32_t> ids, const std::vector<Value>* table)
        : ids_(ids), table_(table) {}
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const Value& operator[](std::size_t col) const { return (*table_)[ids_[col]]; }
    // Whether the cell expresses a date, without looking it up.
    bool has(std::size_t col) const { return ids_[col] != 0; }
    // The number of the cell's date (0: none), as add() gave it.
    std::uint32_t number(std::size_t col) const { return ids_[col]; }

    using const_iterator = LookupIterator<std::uint32_t, DateOf>;
    const_iterator begin() const { return {ids_.data(), DateOf{table_}}; }
    const_iterator end() const { return {ids_.data() + ids_.size(), DateOf{table_}}; }

   private:
    std::span<const std::uint32_t> ids_;
    const std::vector<Value>* table_ = nullptr;
  };

  GridDates() = default;
  // Row by row, as nested lists (grids made by hand).
  GridDates(std::initializer_list<std::vector<Value>> rows) {
    for (const std::vector<Value>& row : rows) {
      for (const Value& date : row) ids_.append(date ? add(*date) : 0);
      ids_.end_row();
    }
  }

  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  bool has_row(std::size_t row) const { return ids_.has_row(row); }
  Row operator[](std::size_t row) const { return {ids_[row], &table_}; }

  using const_iterator = RowIterator<GridDates>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // A date's number comes from add (each call makes a new one), 0 is no date.
  std::uint32_t add(const ParsedDate& date) {
    table_.emplace_back(date);
    return static_cast<std::uint32_t>(table_.size() - 1);
  }
  // One more than the greatest date number.
  std::size_t numbers() const { return table_.size(); }
  // `rows` rows of `width` cells without a date, to be given the numbers of
  // `from`'s dates through ids(): row r's number at col is ids()[r * width + col].
  void assign(std::size_t rows, std::size_t width, const GridDates& from) {
    ids_.assign(rows, width);
    table_ = from.table_;
  }
  std::span<std::uint32_t> ids() { return ids_.values(); }
  std::span<const std::uint32_t> ids(std::size_t row) const { return ids_[row]; }

  // Equal when of one shape with equal dates cell by cell, however numbered.
  friend bool operator==(const GridDates& a, const GridDates& b) { return equal_rows(a, b); }

 private:
  GridRows<std::uint32_t> ids_;
  std::vector<Value> table_{Value{}};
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
  // Row by row in one block (a 20,000-row list is one allocation, not one per
  // row); build_grid and transpose give every row the grid's width. A grid
  // built from a sheet points at the sheet's cells: the sheet must outlive
  // the grid (and its grid turned), unchanged.
  GridCells cells;
  GridDates dates;
  // 1 where the cell was copied down from the top of a vertical merged block.
  GridRows<std::uint8_t> merge_filled;
  // The sheet's merged blocks of one row and several columns whose first cell
  // has content, ordered by row and first column. Unlike vertical blocks they
  // are not copied into `cells`: across a row a merge may join a day's columns
  // or a title's, and only a reader knows when a covered cell repeats the
  // value. A transposed grid has none (its sheet columns were filled above).
  std::vector<GridSpan> spans;
  // The grid rows an empty line of the sheet's text came right before
  // (Sheet::blank_lines), ascending; none in a grid turned, whose rows are
  // the sheet's columns.
  std::vector<std::uint32_t> blank_line_rows;
  // Non-blank cells per grid row.
  std::vector<std::size_t> filled_counts;
  // Non-blank cells per grid column, where build_grid or transpose counted
  // them (else empty): the rows of the grid turned take their counts from
  // here instead of looking at every cell again, spread through memory.
  std::vector<std::size_t> col_filled_counts;
  std::uint16_t sheet_index = 0;
  bool transposed = false;
  // The first sheet row with content the grid left out for its cell limit
  // (counted from 0), or none: the reading says so rather than drop the
  // rest of a very large sheet in silence.
  std::optional<std::uint32_t> cut_at_row;

  bool operator==(const Grid&) const = default;
};

// The grid's rows and columns: the lengths of row_map and col_map.
inline std::size_t row_count(const Grid& grid) {
  return grid.row_map.size();
}
inline std::size_t col_count(const Grid& grid) {
  return grid.col_map.size();
}

// Whether a blank row of the sheet, or an empty line of its text, lies right
// before grid row `row`: a table may end there. False for the first row and
// beyond the grid.
inline bool after_blank_row(const Grid& grid, std::size_t row) {
  if (row == 0 || row >= grid.row_map.size()) return false;
  return std::uint64_t{grid.row_map[row]} > std::uint64_t{grid.row_map[row - 1]} + 1 ||
         std::binary_search(grid.blank_line_rows.begin(), grid.blank_line_rows.end(), row);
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
// A sheet given up is kept by the grid (and its grid turned). A constant one
// cannot be given up, nor read once it is gone.
Grid build_grid(Sheet&& sheet, std::uint16_t sheet_index, std::size_t cell_limit = kGridCellLimit,
                std::size_t column_limit = kGridColumnLimit);
Grid build_grid(const Sheet&& sheet, std::uint16_t sheet_index,
                std::size_t cell_limit = kGridCellLimit,
                std::size_t column_limit = kGridColumnLimit) = delete;
// The other orientation: rows become columns. The argument is left unchanged;
// the grid turned points at the cells it points at.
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
Grid build_grid(Sheet&& sheet, std::uint16_t sheet_index, TextNumbers& numbers,
                std::size_t cell_limit = kGridCellLimit,
                std::size_t column_limit = kGridColumnLimit);
Grid build_grid(const Sheet&& sheet, std::uint16_t sheet_index, TextNumbers& numbers,
                std::size_t cell_limit = kGridCellLimit,
                std::size_t column_limit = kGridColumnLimit) = delete;

// The cell at a grid position; an Empty cell beyond the grid or past the end of
// a short row. The reference lives as long as the grid (or the program).
// Defined here: the readers ask for cells millions of times.
inline const Cell& grid_cell(const Grid& grid, std::size_t row, std::size_t col) {
  if (row >= grid.cells.size()) return blank_grid_cell();
  const CellRow cells = grid.cells[row];
  return col < cells.size() ? cells[col] : blank_grid_cell();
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
  if (row >= grid.dates.size()) return no_grid_date();
  const GridDates::Row dates = grid.dates[row];
  return col < dates.size() ? dates[col] : no_grid_date();
}
// One grid row as a pass along it reads it: its cells, their dates and their
// texts' numbers, each row looked up once, not once a cell. Positions beyond
// the grid or a short row read as grid_cell, grid_date and TextNumbers::at
// give them.
class GridRowView {
 public:
  GridRowView(const Grid& grid, const TextNumbers& numbers, std::size_t row)
      : cells_(grid.cells.has_row(row) ? grid.cells[row] : CellRow()),
        dates_(grid.dates.has_row(row) ? grid.dates[row] : GridDates::Row()),
        numbers_(numbers.row(row)) {}
  const Cell& cell(std::size_t col) const {
    return col < cells_.size() ? cells_[col] : blank_grid_cell();
  }
  std::string_view text(std::size_t col) const { return cell(col).text.view(); }
  // As is_filled.
  bool filled(std::size_t col) const { return !is_blank_cell(cell(col)); }
  const std::optional<ParsedDate>& date(std::size_t col) const {
    return col < dates_.size() ? dates_[col] : no_grid_date();
  }
  std::uint32_t number(std::size_t col) const { return col < numbers_.size() ? numbers_[col] : 0; }

 private:
  CellRow cells_;
  GridDates::Row dates_;
  std::span<const std::uint32_t> numbers_;
};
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
