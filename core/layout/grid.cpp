#include "core/layout/grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

#include "base/error.h"
#include "base/number_text.h"
#include "base/text_numbering.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// Integral day counts in this range are read as spreadsheet dates
// (1982-02-18 to 2119-01-10); other numbers are quantities.
constexpr double kMinSerial = 30000;
constexpr double kEndSerial = 80000;

std::optional<ParsedDate> serial_date(double number) {
  if (!std::isfinite(number) || number != std::floor(number) || number < kMinSerial ||
      number >= kEndSerial) {
    return std::nullopt;
  }
  return Serial{static_cast<std::int64_t>(number)};
}

std::optional<ParsedDate> text_date(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // A number in a text cell is a serial or nothing; "3" is never a day.
  if (const auto number = decimal_number(trimmed)) return serial_date(*number);
  return parse_date(trimmed);
}

// The date a cell other than a text holds. A sheet repeats its texts (the
// same job, the same hours) from row to row, so a text cell's date is worked
// out once per text, by text_date.
std::optional<ParsedDate> other_cell_date(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Text:
      break;
    case CellKind::Number:
      return serial_date(cell.number);
    case CellKind::Date:
    case CellKind::DateTime:
      return MonthDay{cell.date.month(), cell.date.day(), cell.date.year(), std::nullopt};
    case CellKind::Empty:
    case CellKind::Time:
    case CellKind::Bool:
    case CellKind::Error:
      break;
  }
  return std::nullopt;
}

std::size_t count_filled(CellRow row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const Cell& c) { return !is_blank_cell(c); }));
}

std::uint64_t key(std::uint64_t high, std::uint64_t low) {
  return (high << 32) | low;
}

// A cell copied down a vertical merged block: its sheet position and the
// sheet cell it copies.
struct Fill {
  std::uint32_t row;
  std::uint32_t col;
  const Cell* source;
};

// The fills of a sheet's vertical merged blocks, applied in the sheet's order.
// Each block skips cells that are already non-blank through a per-column
// "next open row" chain, so overlapping blocks cost no more than the cells
// they fill.
class MergeFiller {
 public:
  MergeFiller(const Sheet& sheet, std::size_t max_fills)
      : rows_(sheet.rows), max_fills_(max_fills) {}

  std::vector<Fill> run(const std::vector<MergedRange>& merged) {
    for (const MergedRange& m : merged) {
      if (m.first_col != m.last_col || m.first_row >= m.last_row || rows_.empty()) continue;
      const std::uint32_t c = m.first_col;
      const Cell* top = current(m.first_row, c);
      if (top == nullptr || is_blank_cell(*top)) continue;
      const std::uint64_t last = std::min<std::uint64_t>(m.last_row, rows_.size() - 1);
      for (std::uint64_t r = next_open(c, std::uint64_t{m.first_row} + 1, last); r <= last;
           r = next_open(c, r + 1, last)) {
        // Past the budget the grid is cut short anyway; stop growing.
        if (fills_.size() >= max_fills_) return std::move(fills_);
        const auto row = static_cast<std::uint32_t>(r);
        filled_.emplace(key(row, c), top);
        skip_[key(c, row)] = r + 1;
        fills_.push_back({row, c, top});
      }
    }
    return std::move(fills_);
  }

 private:
  const Cell* original(std::uint64_t r, std::uint64_t c) const {
    return r < rows_.size() && c < rows_[r].size() ? &rows_[r][c] : nullptr;
  }

  // The cell at (r, c) as the fills so far left it; a copy points at its source.
  const Cell* current(std::uint32_t r, std::uint32_t c) const {
    const auto it = filled_.find(key(r, c));
    return it != filled_.end() ? it->second : original(r, c);
  }

  // The first row at or after r (up to last + 1) whose cell in column c is blank.
  std::uint64_t next_open(std::uint32_t c, std::uint64_t r, std::uint64_t last) {
    path_.clear();
    while (r <= last) {
      const std::uint64_t k = key(c, r);
      if (const auto it = skip_.find(k); it != skip_.end()) {
        path_.push_back(k);
        r = it->second;
        continue;
      }
      const Cell* cell = original(r, c);
      if (cell == nullptr || is_blank_cell(*cell)) break;
      skip_[k] = r + 1;
      path_.push_back(k);
      ++r;
    }
    for (const std::uint64_t k : path_) skip_[k] = r;
    return r;
  }

  const std::vector<Row>& rows_;
  std::size_t max_fills_;
  std::unordered_map<std::uint64_t, const Cell*> filled_;  // (row, col) -> source
  std::unordered_map<std::uint64_t, std::uint64_t> skip_;  // (col, row) -> a later row to try
  std::vector<std::uint64_t> path_;
  std::vector<Fill> fills_;
};

// The single-row merged blocks of the sheet in grid coordinates: those whose
// first cell has content, on a kept row, covering at least one more kept
// column.
std::vector<GridSpan> row_spans(const Sheet& sheet, std::span<const std::uint32_t> kept_rows,
                                std::span<const std::int64_t> grid_col) {
  std::vector<GridSpan> spans;
  for (const MergedRange& m : sheet.merged) {
    if (m.first_row != m.last_row || m.first_col >= m.last_col) continue;
    const auto row = std::lower_bound(kept_rows.begin(), kept_rows.end(), m.first_row);
    if (row == kept_rows.end() || *row != m.first_row) continue;
    if (m.first_col >= grid_col.size() || grid_col[m.first_col] < 0) continue;
    const Row& cells = sheet.rows[m.first_row];
    if (m.first_col >= cells.size() || is_blank_cell(cells[m.first_col])) continue;
    std::int64_t last = -1;
    const std::size_t end = std::min<std::size_t>(std::size_t{m.last_col} + 1, grid_col.size());
    for (std::size_t c = end; c-- > m.first_col + 1;) {
      if (grid_col[c] >= 0) {
        last = grid_col[c];
        break;
      }
    }
    if (last < 0) continue;
    spans.push_back({static_cast<std::uint32_t>(row - kept_rows.begin()),
                     static_cast<std::uint32_t>(grid_col[m.first_col]),
                     static_cast<std::uint32_t>(last)});
  }
  std::sort(spans.begin(), spans.end(), [](const GridSpan& a, const GridSpan& b) {
    return key(a.row, a.first_col) < key(b.row, b.first_col);
  });
  return spans;
}

void check_position(const Grid& grid, std::size_t row, std::size_t col) {
  if (row >= grid.row_map.size() || col >= grid.col_map.size()) {
    throw InternalError("grid position out of range");
  }
}

}  // namespace

GridCells::GridCells(std::initializer_list<std::vector<Cell>> rows) {
  auto store = std::make_shared<std::vector<Cell>>();
  std::size_t count = 0;
  for (const std::vector<Cell>& row : rows) count += row.size();
  // Reserved whole: the rows point into it.
  store->reserve(count);
  for (const std::vector<Cell>& row : rows) {
    for (const Cell& cell : row) pointers_.append(&store->emplace_back(cell));
    pointers_.end_row();
  }
  store_ = std::move(store);
}

void GridCells::assign(std::size_t rows, std::size_t width, const GridCells& from) {
  pointers_.assign(rows, width, &blank_grid_cell());
  store_ = from.store_;
}

Grid build_grid(const Sheet& sheet, std::uint16_t sheet_index, std::size_t grid_cell_limit,
                std::size_t column_limit) {
  TextNumbers numbers;
  return build_grid(sheet, sheet_index, numbers, grid_cell_limit, column_limit);
}

Grid build_grid(Sheet&& sheet, std::uint16_t sheet_index, std::size_t grid_cell_limit,
                std::size_t column_limit) {
  TextNumbers numbers;
  return build_grid(std::move(sheet), sheet_index, numbers, grid_cell_limit, column_limit);
}

Grid build_grid(Sheet&& sheet, std::uint16_t sheet_index, TextNumbers& numbers,
                std::size_t grid_cell_limit, std::size_t column_limit) {
  auto kept = std::make_shared<const Sheet>(std::move(sheet));
  Grid grid = build_grid(*kept, sheet_index, numbers, grid_cell_limit, column_limit);
  grid.cells.keep(std::move(kept));
  return grid;
}

Grid build_grid(const Sheet& sheet, std::uint16_t sheet_index, TextNumbers& numbers,
                std::size_t grid_cell_limit, std::size_t column_limit) {
  Grid grid;
  grid.name = sheet.name;
  grid.sheet_index = sheet_index;

  const std::vector<Row>& rows = sheet.rows;
  std::size_t max_len = 0;
  for (const Row& row : rows) max_len = std::max(max_len, row.size());
  // A fixed ceiling keeps a sparse sheet from expanding without bound, and a
  // dense one from costing the layout readers (which read the grid both
  // ways) several times the memory of the sheet itself.
  const std::size_t cell_limit = grid_cell_limit;

  std::vector<Fill> fills = MergeFiller(sheet, cell_limit).run(sheet.merged);
  std::sort(fills.begin(), fills.end(),
            [](const Fill& a, const Fill& b) { return key(a.row, a.col) < key(b.row, b.col); });

  // Keep the rows with content, in order, while the grid they make stays within
  // the limit; the columns are those the kept rows fill, up to the column
  // limit (cells of later columns are left out, and a row with only those is
  // no row with content).
  std::vector<std::uint8_t> col_has(max_len, 0);  // bytes: looked at for every cell
  std::size_t col_count = 0;
  std::vector<std::uint32_t> kept_rows;
  kept_rows.reserve(std::min(rows.size(), cell_limit));  // a kept row holds a cell at least
  std::vector<std::uint32_t> new_cols;
  auto row_fill = fills.begin();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    new_cols.clear();
    bool any = false;
    const auto take_column = [&](std::uint32_t c) {
      if (col_has[c]) {
        any = true;
      } else if (col_count + new_cols.size() < column_limit) {
        any = true;
        new_cols.push_back(c);
      }
    };
    // The row's cells through locals: a column taken may grow new_cols, after
    // which the row would otherwise be looked up again for each cell.
    const Cell* const row_cells = rows[r].data();
    const std::size_t row_size = rows[r].size();
    for (std::size_t c = 0; c < row_size; ++c) {
      if (!is_blank_cell(row_cells[c])) take_column(static_cast<std::uint32_t>(c));
    }
    // Fills sit on cells that were blank, so their columns are not counted twice.
    for (; row_fill != fills.end() && row_fill->row == r; ++row_fill) take_column(row_fill->col);
    if (!any) continue;
    if (!kept_rows.empty() && (kept_rows.size() + 1) * (col_count + new_cols.size()) > cell_limit) {
      grid.cut_at_row = static_cast<std::uint32_t>(r);
      break;
    }
    for (const std::uint32_t c : new_cols) col_has[c] = true;
    col_count += new_cols.size();
    kept_rows.push_back(static_cast<std::uint32_t>(r));
  }

  std::vector<std::int64_t> grid_col(max_len, -1);
  for (std::size_t c = 0; c < max_len; ++c) {
    if (col_has[c]) {
      grid_col[c] = static_cast<std::int64_t>(grid.col_map.size());
      grid.col_map.push_back(static_cast<std::uint32_t>(c));
    }
  }
  grid.row_map = kept_rows;
  for (const std::uint32_t sheet_row : sheet.blank_lines) {
    const auto at = std::lower_bound(kept_rows.begin(), kept_rows.end(), sheet_row);
    // A row left out there already leaves a gap in row_map.
    if (at != kept_rows.end() && *at == sheet_row)
      grid.blank_line_rows.push_back(static_cast<std::uint32_t>(at - kept_rows.begin()));
  }
  const std::size_t width = grid.col_map.size();
  grid.spans = row_spans(sheet, kept_rows, grid_col);

  auto fill = fills.begin();
  // The texts are numbered as the rows are built (number_texts would give the
  // same partition); the keys are views of the sheet's cells.
  TextNumbering number_of;
  // By text number: the number of the text's date in grid.dates, one date a
  // text, worked out when a text cell first holds it; and whether the text is
  // blank, which is all that makes a cell blank but for an empty one.
  constexpr std::uint32_t kNotYet = std::numeric_limits<std::uint32_t>::max();
  struct TextFacts {
    std::uint32_t date = kNotYet;
    bool blank = false;
  };
  std::vector<TextFacts> text_facts(1, TextFacts{kNotYet, true});
  // Every row has the grid's width: the cells, dates, text numbers and flags
  // are each one block made at its full size and written in place (positions
  // past a row's end stay blank, dateless and numbered 0).
  const std::size_t rows_kept = kept_rows.size();
  numbers = TextNumbers();
  numbers.row_start_.resize(rows_kept + 1);
  for (std::size_t k = 0; k <= rows_kept; ++k) numbers.row_start_[k] = k * width;
  numbers.ids_.resize(rows_kept * width);
  grid.cells.assign(rows_kept, width, GridCells());
  const std::span<const Cell*> all_cells = grid.cells.pointers();
  grid.dates.assign(rows_kept, width, GridDates());
  const std::span<std::uint32_t> all_dates = grid.dates.ids();
  grid.merge_filled.assign(rows_kept, width);
  const std::span<std::uint8_t> all_flags = grid.merge_filled.values();
  grid.filled_counts.resize(rows_kept);
  grid.col_filled_counts.assign(width, 0);
  std::size_t* const col_filled = grid.col_filled_counts.data();
  for (std::size_t k = 0; k < rows_kept; ++k) {
    const std::uint32_t r = kept_rows[k];
    const Row& row = rows[r];
    const Cell** cells = all_cells.data() + k * width;
    // The columns are in sheet order: those past the row's end come last.
    for (std::size_t j = 0; j < width && grid.col_map[j] < row.size(); ++j)
      cells[j] = &row[grid.col_map[j]];
    std::uint8_t* flags = all_flags.data() + k * width;
    while (fill != fills.end() && fill->row < r) ++fill;
    for (; fill != fills.end() && fill->row == r; ++fill) {
      const auto j = static_cast<std::size_t>(grid_col[fill->col]);
      cells[j] = fill->source;
      flags[j] = 1;
    }
    // Each cell is numbered, dated, and counted by row and by column if filled.
    std::uint32_t* ids = numbers.ids_.data() + k * width;
    std::uint32_t* dates = all_dates.data() + k * width;
    std::size_t filled = 0;
    for (std::size_t j = 0; j < width; ++j) {
      const Cell& cell = *cells[j];
      const std::string_view text = cell.text.view();
      const std::uint32_t n = number_of.number(text).first;
      // Numbers are given in order: the one past the facts so far is new.
      if (n == text_facts.size()) text_facts.push_back({kNotYet, is_blank_text(text)});
      ids[j] = n;
      TextFacts& facts = text_facts[n];
      if (cell.kind == CellKind::Text) {
        if (facts.date == kNotYet) {
          const std::optional<ParsedDate> date = text_date(text);
          facts.date = date ? grid.dates.add(*date) : 0;
        }
        dates[j] = facts.date;
      } else {
        const std::optional<ParsedDate> date = other_cell_date(cell);
        dates[j] = date ? grid.dates.add(*date) : 0;
      }
      const bool blank = cell.kind == CellKind::Empty || facts.blank;
      filled += blank ? 0 : 1;
      col_filled[j] += blank ? 0 : 1;
    }
    grid.filled_counts[k] = filled;
  }
  numbers.count_ = number_of.count();
  return grid;
}

Grid transpose(const Grid& grid) {
  Grid out;
  out.name = grid.name;
  out.sheet_index = grid.sheet_index;
  out.transposed = !grid.transposed;
  out.row_map = grid.col_map;
  out.col_map = grid.row_map;
  const std::size_t rows = out.row_map.size();
  const std::size_t cols = out.col_map.size();
  // Row by row through the source, each cell placed once; positions it lacks
  // are blank.
  out.cells.assign(rows, cols, grid.cells);
  for (std::size_t i = 0; i < std::min(cols, grid.cells.size()); ++i) {
    const CellRow from = grid.cells[i];
    for (std::size_t j = 0; j < std::min(rows, from.size()); ++j) out.cells.set(j, i, from[j]);
  }
  // The dates and flags the same way, into rows of the full width.
  out.dates.assign(rows, cols, grid.dates);
  out.merge_filled.assign(rows, cols);
  const std::span<std::uint32_t> dates = out.dates.ids();
  const std::span<std::uint8_t> flags = out.merge_filled.values();
  for (std::size_t i = 0; i < std::min(cols, grid.dates.size()); ++i) {
    const std::span<const std::uint32_t> from = grid.dates.ids(i);
    for (std::size_t j = 0; j < std::min(rows, from.size()); ++j) dates[j * cols + i] = from[j];
  }
  for (std::size_t i = 0; i < std::min(cols, grid.merge_filled.size()); ++i) {
    const auto from = grid.merge_filled[i];
    for (std::size_t j = 0; j < std::min(rows, from.size()); ++j) flags[j * cols + i] = from[j];
  }
  // The turned rows' counts are the columns' and the other way round.
  if (grid.col_filled_counts.size() == rows) {
    out.filled_counts = grid.col_filled_counts;
  } else {
    out.filled_counts.reserve(rows);
    for (const auto& row : out.cells) out.filled_counts.push_back(count_filled(row));
  }
  if (grid.filled_counts.size() == cols) out.col_filled_counts = grid.filled_counts;
  return out;
}

TextNumbers TextNumbers::shaped_like(const Grid& grid) {
  TextNumbers out;
  const std::size_t rows = grid.cells.size();
  out.row_start_.resize(rows + 1);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t cols = std::min(grid.cells[r].size(), grid.col_map.size());
    out.row_start_[r + 1] = out.row_start_[r] + cols;
  }
  out.ids_.resize(out.row_start_[rows]);
  return out;
}

TextNumbers number_texts(const Grid& grid) {
  TextNumbers out = TextNumbers::shaped_like(grid);
  TextNumbering numbers;
  const std::size_t rows = grid.cells.size();
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint32_t* ids = out.ids_.data() + out.row_start_[r];
    const std::size_t cols = out.row_start_[r + 1] - out.row_start_[r];
    for (std::size_t c = 0; c < cols; ++c)
      ids[c] = numbers.number(grid.cells[r][c].text.view()).first;
  }
  out.count_ = numbers.count();
  return out;
}

TextNumbers transpose_numbers(const TextNumbers& numbers, const Grid& turned) {
  // transpose gives every row the full width, a blank cell (number 0) where
  // the original row was short.
  TextNumbers out = TextNumbers::shaped_like(turned);
  const std::size_t rows = turned.cells.size();
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint32_t* ids = out.ids_.data() + out.row_start_[r];
    const std::size_t cols = out.row_start_[r + 1] - out.row_start_[r];
    for (std::size_t c = 0; c < cols; ++c) ids[c] = numbers.at(c, r);
  }
  out.count_ = numbers.count_;
  return out;
}

SheetPosition source_position(const Grid& grid, std::size_t row, std::size_t col) {
  check_position(grid, row, col);
  if (grid.transposed) return {grid.col_map[col], grid.row_map[row]};
  return {grid.row_map[row], grid.col_map[col]};
}

bool cells_adjacent(const Grid& grid, std::size_t row, std::size_t first_col,
                    std::size_t second_col) {
  check_position(grid, row, first_col);
  check_position(grid, row, second_col);
  if (!is_filled(grid, row, first_col) || !is_filled(grid, row, second_col)) return false;
  const SheetPosition a = source_position(grid, row, first_col);
  const SheetPosition b = source_position(grid, row, second_col);
  const bool right_of = b.row == a.row && std::uint64_t{b.col} == std::uint64_t{a.col} + 1;
  const bool below = std::uint64_t{b.row} == std::uint64_t{a.row} + 1 && b.col == a.col;
  return right_of || below;
}

const Cell& blank_grid_cell() {
  static const Cell empty;
  return empty;
}

std::optional<std::size_t> merged_from(const Grid& grid, std::size_t row, std::size_t col) {
  if (grid.spans.empty() || !is_blank_cell(grid_cell(grid, row, col))) return std::nullopt;
  // The last span of the row that starts left of the column.
  const auto after =
      std::upper_bound(grid.spans.begin(), grid.spans.end(), std::pair(row, col),
                       [](const std::pair<std::size_t, std::size_t>& at, const GridSpan& s) {
                         return at.first < s.row || (at.first == s.row && at.second <= s.first_col);
                       });
  if (after == grid.spans.begin()) return std::nullopt;
  const GridSpan& span = *(after - 1);
  if (span.row != row || col > span.last_col) return std::nullopt;
  return span.first_col;
}

const std::optional<ParsedDate>& no_grid_date() {
  static const std::optional<ParsedDate> none;
  return none;
}

std::optional<std::size_t> first_filled(const Grid& grid, std::size_t row) {
  for (std::size_t c = 0; c < grid.col_map.size(); ++c) {
    if (is_filled(grid, row, c)) return c;
  }
  return std::nullopt;
}

}  // namespace kestrova
