// The list reader's entry, read_list: the header row, the list's data rows
// and its end, and the order of the reader's steps. The steps:
// layout_list_columns.cpp (what each column holds and its role),
// layout_list_dates.cpp (each row's date from a date or weekday column, a date
// heading or a week heading, and fill-down of dates) and layout_list_rows.cpp
// (the row pass, the jobs, and each row's assignments).
#include "core/layout/layout_list.h"

#include <algorithm>

#include "core/layout/layout_list_internal.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// The header row is looked for among the first rows only: a title block is
// short, and a header far down a sheet is a second table.
constexpr std::size_t kHeaderSearchRows = 25;
// A header row names at least this many columns.
constexpr std::size_t kMinHeaderWords = 2;

// A header cell's role; "Name (Last, First)" and "Last Name, First Name" head
// the column of names.
std::optional<HeaderRole> header_text_role(std::string_view text) {
  const std::string folded = fold_text(text);
  if (const auto role = header_role(folded)) return role;
  if (header_lists_surname_first(folded)) return HeaderRole::Person;
  return std::nullopt;
}

std::optional<HeaderRole> header_word(const Grid& grid, std::size_t row, std::size_t col) {
  const std::string_view text = cell_text(grid, row, col);
  if (text.empty()) return std::nullopt;
  return header_text_role(text);
}

// Whether texts are header words, by the number of a text of the grid: 0 not
// known yet, 1 no, 2 yes. A cell's text is read only for a number not known.
using HeaderWords = std::vector<std::uint8_t>;

// The row's cells with a header word, kept in `words`.
std::size_t header_word_count(const Grid& grid, const TextNumbers& numbers, std::size_t row,
                              HeaderWords& words) {
  // The row's numbers reach as far as its cells do; 0 is the empty text.
  std::size_t count = 0;
  const std::span<const std::uint32_t> ids = numbers.row(row);
  const std::size_t cols = std::min(col_count(grid), ids.size());
  for (std::size_t c = 0; c < cols; ++c) {
    if (ids[c] == 0) continue;
    std::uint8_t& known = words[ids[c]];
    if (known == 0) known = header_text_role(cell_text(grid, row, c)) ? 2 : 1;
    count += known == 2 ? 1 : 0;
  }
  return count;
}

// The row with the most header words among the first rows (the earliest on a
// tie), when it has at least two.
std::optional<std::size_t> find_header_row(const Grid& grid, const TextNumbers& numbers) {
  std::optional<std::size_t> best;
  std::size_t best_count = 0;
  HeaderWords words(numbers.count(), 0);
  for (std::size_t r = 0; r < std::min(kHeaderSearchRows, row_count(grid)); ++r) {
    const std::size_t count = header_word_count(grid, numbers, r, words);
    if (count >= kMinHeaderWords && count > best_count) {
      best = r;
      best_count = count;
    }
  }
  return best;
}

}  // namespace

ListReader::ListReader(const SheetContext& context)
    : ctx_(context),
      grid_(context.grid),
      columns_(col_count(context.grid)),
      own_numbers_(context.numbers ? TextNumbers() : number_texts(context.grid)),
      numbers_(context.numbers ? *context.numbers : own_numbers_),
      facts_(numbers_.count()),
      off_words_(numbers_.count(), 0),
      collapsed_(numbers_.count()),
      job_parses_(numbers_.count()),
      person_parses_{SparseByNumber<ParsedCell>(numbers_.count()),
                     SparseByNumber<ParsedCell>(numbers_.count())},
      texts_(context) {}

std::optional<SheetReading> ListReader::run() {
  const std::size_t rows = row_count(grid_);
  const std::size_t cols = col_count(grid_);
  if (cols == 0 || (cols == 1 && rows == 0)) return std::nullopt;

  header_row_ = find_header_row(grid_, numbers_);
  first_row_ = header_row_ ? *header_row_ + 1 : 0;
  data_rows_ = list_data_rows(ctx_, header_row_, first_row_, list_end());
  if (data_rows_.empty()) return std::nullopt;

  for (std::size_t c = 0; c < cols; ++c) {
    if (header_row_) columns_[c].header = header_word(grid_, *header_row_, c);
    columns_[c].answered = answered_role(c);
  }
  // A list needs dates (has_dates_somewhere): in a column of them, in a
  // column the user named, or on a line of their own. A sheet with none of
  // these (a grid, whose dates head its columns) gives no list, and its
  // texts need no closer look.
  if (!first_answered(Role::Date) && !first_answered(Role::Day) && !may_have_date_column() &&
      !dated_line()) {
    return std::nullopt;
  }
  gather_stats();
  choose_date_column();
  choose_day_column();
  choose_time_columns();
  pair_clock_columns();
  find_name_halves();
  if (!choose_name_columns()) return std::nullopt;
  if (!has_dates_somewhere()) return std::nullopt;

  date_col_ = column_with(Role::Date);
  read_day_col_ = column_with(Role::Day);
  job_col_ = column_with(Role::Job);
  for (std::size_t c = 0; c < cols; ++c) {
    const Role role = columns_[c].role;
    if (role == Role::Person) person_cols_.push_back(c);
    // Only the hours, status and note columns are read by row_values for
    // each row, besides the person and job cells: the other cells' texts
    // are not looked at.
    if (role == Role::Time || role == Role::StartTime || role == Role::EndTime ||
        role == Role::Status || role == Role::Note)
      value_cols_.emplace_back(c, role);
  }
  find_last_first_columns();

  day_first_ = list_day_first();
  row_pass();
  // A job's number names its job on every row, also where fill-down would
  // repeat the job above: the pairs are known before the job column is filled.
  pair_job_numbers();
  if (!list_rows_.empty()) {
    block_row_ = grid_.row_map[list_rows_.front().row];
    fill_dates();
    fill_jobs();
  }
  carry_names_down();
  limit_weeks();
  reserve_assignments(0);
  for (std::size_t i = 0; i < list_rows_.size(); ++i) {
    reserve_assignments(i);
    read_row(i);
  }
  reading_.dates = days_spanned(reading_.assignments);
  keep_numbers_in_jobs();
  list_columns();
  reading_.layout = LayoutKind::LongList;
  reading_.arrangement = BlockArrangement::Single;
  return std::move(reading_);
}

// Room for the assignments of rows `done` on, before row `done` is read: a
// row gives one assignment as a rule, some rows more (several people, a
// crew). When the room runs short it grows by what the rows read so far
// foretell for the rest, not by doubling: the assignments of a long list are
// megabytes.
void ListReader::reserve_assignments(std::size_t done) {
  std::vector<Assignment>& out = reading_.assignments;
  const std::size_t rest = list_rows_.size() - done;
  if (done == 0) {
    out.reserve(assignment_room(rest));
    return;
  }
  constexpr std::size_t kRowRoom = 8;  // more than most rows give
  if (out.capacity() - out.size() >= std::min(rest, kRowRoom)) return;
  // The rows read so far gave out.size() assignments: the rest at the same
  // rate, and an eighth more.
  const std::size_t foretold = (rest * std::max(out.size(), done) + done - 1) / done;
  out.reserve(out.size() + foretold + foretold / 8 + kRowRoom);
}

// Where the list's rows end: at a table of another kind under it, after a
// blank row ("Employee | Phone | Truck" over rows without a date), else at
// the grid's end. Headings over a row with a date head more of the list.
std::size_t ListReader::list_end() const {
  const std::size_t rows = row_count(grid_);
  const std::size_t cols = col_count(grid_);
  const auto own = [&](std::string_view folded) {
    if (!header_row_) return false;
    for (std::size_t c = 0; c < cols; ++c) {
      if (fold_text(text(*header_row_, c)) == folded) return true;
    }
    return false;
  };
  // A second week goes on under the list's own date column; a table whose
  // dates stand elsewhere ("Employee | Cert | Expires", "Job | Start Date")
  // is another table.
  const auto heads_dates = [&](std::size_t c) {
    const auto role = header_word(grid_, *header_row_, c);
    return role == HeaderRole::Date || role == HeaderRole::Day;
  };
  bool headed_dates = false;
  for (std::size_t c = 0; header_row_ && c < cols && !headed_dates; ++c)
    headed_dates = heads_dates(c);
  const auto date_heading = [&](std::size_t c) { return !headed_dates || heads_dates(c); };
  // The dates under a new heading row r, except those its own heading gives
  // another kind ("Hire Date", "Expires" over the list's date column).
  const auto dated = [&](std::size_t r) {
    for (std::size_t c = 0; c < cols; ++c) {
      if (grid_date(grid_, r + 1, c) && date_heading(c) &&
          !is_other_table_word(fold_text(text(r, c))))
        return true;
    }
    return false;
  };
  // A line alone on its row that titles another table ("Phone List") ends
  // the list too: the rows under it hold no dates of their own to fill down.
  const auto titles_another_table = [&](std::size_t r) {
    const std::optional<std::size_t> only = first_filled(grid_, r);
    return only && filled_count(grid_, r) == 1 && is_other_table_title(fold_text(text(r, *only)));
  };
  for (std::size_t r = first_row_ + 1; r < rows; ++r) {
    if (!after_blank_row(grid_, r)) continue;
    if ((heads_another_table(grid_, r, 0, cols, own) && !dated(r)) || titles_another_table(r))
      return r;
  }
  return rows;
}

std::vector<std::size_t> list_data_rows(const SheetContext& context,
                                        std::optional<std::size_t> header_row, std::size_t start,
                                        std::size_t end) {
  const Grid& grid = context.grid;
  const TextNumbers own_numbers = context.numbers ? TextNumbers() : number_texts(grid);
  const TextNumbers& numbers = context.numbers ? *context.numbers : own_numbers;
  const std::size_t cols = col_count(grid);
  const std::size_t last = std::min(end, row_count(grid));
  std::vector<std::size_t> rows;
  if (start < last) rows.reserve(last - start);
  HeaderWords header_words(numbers.count(), 0);
  ByTextNumber<bool> skipped_leads(numbers.count());  // a totals label or a roster title
  for (std::size_t r = start; r < last; ++r) {
    const std::size_t filled = filled_count(grid, r);
    if (filled == 0 || (filled == 1 && cols >= 2)) continue;
    if (header_row && header_word_count(grid, numbers, r, header_words) > 1) continue;
    const GridRowView cells(grid, numbers, r);
    std::size_t first = 0;
    while (first < cols && !cells.filled(first)) ++first;
    if (first == cols) continue;
    const std::string_view lead = cells.text(first);
    if (skipped_leads.get(cells.number(first), lead, [](std::string_view t) {
          const std::string folded = fold_text(t);
          // The row holds more than its lead: a whole-crew row is no title.
          return is_totals_label(folded) || is_roster_heading(folded, true);
        }))
      continue;
    if (filled <= 2 && is_footer_line(lead)) continue;
    if (!context.used_cells.empty()) {
      bool free_cell = false;
      for (std::size_t c = 0; c < cols && !free_cell; ++c)
        free_cell = cells.filled(c) && !context.used_cells.contains({r, c});
      if (!free_cell) continue;
    }
    rows.push_back(r);
  }
  return rows;
}

std::optional<SheetReading> read_list(const SheetContext& context) {
  return ListReader(context).run();
}

}  // namespace kestrova
