// The header step of the grid reader: runs of dates or weekdays along a row,
// resolved into header blocks and cut where a column repeats the labels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <variant>

#include "core/layout/layout_dates.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_grid_internal.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// A header spans at most this many days after its first one: nine weeks.
constexpr std::int64_t kMaxHeaderSpanDays = 62;

// A run of more entries than this makes no header: its dates, strictly
// increasing, would span more than kMaxHeaderSpanDays.
constexpr auto kMaxHeaderEntries = static_cast<std::size_t>(kMaxHeaderSpanDays + 1);

// How many rows under a header are compared when looking for a column that
// repeats the names of the block on its left.
constexpr std::size_t kCutTestRows = 40;

bool strictly_increasing(std::span<const Date> dates) {
  return std::adjacent_find(dates.begin(), dates.end(), [](Date a, Date b) { return a >= b; }) ==
         dates.end();
}

// ---------------------------------------------------------------------------
// Header runs.

// A row's run of header cells as it grows. For a run of weekdays it keeps the
// weekday of its last entry as resolve_weekday_run reads the run, so that a
// new weekday is checked against that one entry; only when that reading
// breaks (a day code such as "T" that must be read the other way) is the whole
// run read again, which happens at most once per reading of the first entry.
//
// A run of dates (not weekdays) past kMaxHeaderEntries keeps no more entries:
// it can no longer make a header, and whether a cell continues it depends only
// on its kind, which all its entries share. A long column of dates in a list,
// read across, is such a run. (A run of weekdays keeps every entry, as a
// reading of the whole run may be needed.)
class HeaderRun {
 public:
  explicit HeaderRun(bool keep_every_entry) : keep_every_entry_(keep_every_entry) {}

  bool empty() const { return dates_.empty(); }
  // The columns whose header names a holiday inside the run, each with the
  // number of dated entries before it.
  struct Holiday {
    std::size_t column;
    std::size_t after;
  };
  const std::vector<Holiday>& holidays() const { return holidays_; }
  // A holiday header after the run's last entry: it stays in the run when a
  // date follows it, or when it names its holiday ("Christmas", not "Holiday")
  // at the run's end.
  void hold_holiday(std::size_t col, bool named) {
    pending_.push_back({col, dates_.size()});
    pending_named_ = named;
  }
  // The holidays still waiting for a date are kept when they end the run.
  void end() {
    if (pending_named_) holidays_.insert(holidays_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    pending_named_ = false;
  }
  // Too long to make a header; its entries are no longer all kept.
  bool too_long() const { return too_long_; }
  const std::vector<std::size_t>& columns() const { return columns_; }
  const std::vector<ParsedDate>& dates() const { return dates_; }

  // Appends the cell when it continues the run; false when the run ends
  // before it.
  bool extend(std::size_t col, const ParsedDate& date) {
    const ParsedDate& last = dates_.back();
    if (is_weekday_kind(last) != is_weekday_kind(date)) return false;
    if (std::holds_alternative<Serial>(last) != std::holds_alternative<Serial>(date)) return false;
    if (is_weekday_kind(date)) {
      std::optional<std::vector<Weekday>> step;
      if (last_weekday_) {
        const std::array<ParsedDate, 2> pair = {WeekdayOnly{*last_weekday_}, date};
        step = resolve_weekday_run(pair);
      }
      if (step) {
        last_weekday_ = (*step)[1];
      } else {
        dates_.push_back(date);
        const auto whole = resolve_weekday_run(dates_);
        dates_.pop_back();
        if (!whole) return false;
        last_weekday_ = whole->back();
      }
    } else if (!keep_every_entry_ && dates_.size() >= kMaxHeaderEntries) {
      too_long_ = true;
      return true;
    }
    columns_.push_back(col);
    dates_.push_back(date);
    holidays_.insert(holidays_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    pending_named_ = false;
    return true;
  }

  void start(std::size_t col, const ParsedDate& date) {
    columns_.assign(1, col);
    dates_.assign(1, date);
    last_weekday_.reset();
    too_long_ = false;
    holidays_.clear();
    pending_.clear();
    pending_named_ = false;
    if (is_weekday_kind(date)) {
      if (const auto days = resolve_weekday_run(dates_)) last_weekday_ = days->front();
    }
  }

  void clear() {
    columns_.clear();
    dates_.clear();
    last_weekday_.reset();
    too_long_ = false;
    holidays_.clear();
    pending_.clear();
    pending_named_ = false;
  }

 private:
  std::vector<std::size_t> columns_;
  std::vector<ParsedDate> dates_;
  std::optional<Weekday> last_weekday_;
  std::vector<Holiday> holidays_;
  std::vector<Holiday> pending_;
  bool pending_named_ = false;
  bool keep_every_entry_;
  bool too_long_ = false;
};

// The weekday answers: a header whose weekday word disagrees with its date
// takes the date of that weekday in the same week when the user said the date
// is wrong.
std::vector<Date> used_dates(const SheetContext& ctx, std::size_t row,
                             std::span<const std::size_t> columns,
                             std::span<const ParsedDate> parsed, std::span<const Date> resolved) {
  std::vector<Date> used(resolved.begin(), resolved.end());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const auto weekday = written_weekday(parsed[i]);
    if (!weekday || resolved[i].weekday() == *weekday) continue;
    const Question question =
        WeekdayMismatch{collapse_spaces(cell_text(ctx.grid, row, columns[i])), resolved[i]};
    const Answer* answer = find_answer(ctx.answers, question);
    if (answer == nullptr || !std::holds_alternative<AnswerNo>(*answer)) continue;
    const auto shift =
        static_cast<std::int64_t>(*weekday) - static_cast<std::int64_t>(resolved[i].weekday());
    used[i] = resolved[i].add_days(shift).value_or(resolved[i]);
  }
  return used;
}

// The first word of a folded text: up to its first space.
std::string_view first_word(std::string_view folded) {
  return folded.substr(0, folded.find(' '));
}

// Where a run is cut into side-by-side blocks: the indexes of the entries
// that begin a new block. A blank-headed column between two date columns cuts
// when it repeats, in most of the rows under the header, the labels of the
// column just left of the run.
std::vector<std::size_t> block_starts(const Grid& grid, std::size_t row,
                                      std::span<const std::size_t> columns) {
  std::vector<std::size_t> starts = {0};
  if (columns.front() == 0) return starts;
  const std::size_t label_col = columns.front() - 1;
  const std::size_t end = std::min(row + kCutTestRows, row_count(grid));
  std::vector<std::string> labels;
  for (std::size_t r = row + 1; r < end; ++r)
    labels.push_back(fold_text(cell_text(grid, r, label_col)));

  for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
    for (std::size_t x = columns[i] + 1; x < columns[i + 1]; ++x) {
      if (is_filled(grid, row, x)) continue;
      std::size_t pairs = 0;
      std::size_t matches = 0;
      for (std::size_t k = 0; k < labels.size(); ++k) {
        if (labels[k].empty()) continue;
        const std::string other = fold_text(cell_text(grid, row + 1 + k, x));
        if (other.empty()) continue;
        ++pairs;
        if (other == labels[k] || first_word(other) == first_word(labels[k])) ++matches;
      }
      if (pairs >= 2 && matches * kShareDenominator >= pairs * kShareNumerator) {
        starts.push_back(i + 1);
        break;
      }
    }
  }
  return starts;
}

// Whether fewer than two of a row's first `width` cells have a date.
bool fewer_than_two_dates(const GridDates::Row& dates, std::size_t width) {
  const std::size_t cols = std::min(width, dates.size());
  bool one = false;
  for (std::size_t c = 0; c < cols; ++c) {
    if (!dates.has(c)) continue;
    if (one) return false;
    one = true;
  }
  return true;
}

// The run with a header such as "Mar 13" (13 March, or martes 13) read as a
// weekday with its day where a header beside it is one ("Lun 12", "Mie 14").
std::vector<ParsedDate> weekday_days_read_alike(const Grid& grid, std::size_t row,
                                                std::span<const std::size_t> columns,
                                                std::span<const ParsedDate> dates) {
  std::vector<ParsedDate> read(dates.begin(), dates.end());
  const auto weekday_day = [&](std::size_t i) {
    return i < dates.size() && std::holds_alternative<WeekdayDay>(dates[i]);
  };
  for (std::size_t i = 0; i < dates.size(); ++i) {
    if (!std::holds_alternative<MonthDay>(dates[i]) ||
        !(weekday_day(i + 1) || (i > 0 && weekday_day(i - 1))))
      continue;
    if (const auto alike = weekday_day_reading(cell_text(grid, row, columns[i]))) read[i] = *alike;
  }
  return read;
}

// "Holiday" and its kin name no day of their own.
bool is_generic_holiday(std::string_view text) {
  return fold_text(trim_white_space(text)).starts_with("holiday");
}

// Puts each holiday header in its place among the run's entries, dated the
// day after the entry before it when that day falls before the entry after
// it (or the holiday ends the run). The holiday's parsed date is of the run's
// kind: a weekday in a run of weekdays, the date itself in a run of dates.
void add_holidays(std::span<const HeaderRun::Holiday> holidays, std::vector<std::size_t>& columns,
                  std::vector<ParsedDate>& parsed, std::vector<Date>& used,
                  std::vector<Date>& resolved, std::vector<bool>& holiday) {
  if (holidays.empty()) return;
  holiday.assign(columns.size(), false);
  std::size_t shift = 0;  // holidays put in so far
  for (const HeaderRun::Holiday& h : holidays) {
    const std::size_t at = h.after + shift;
    if (at == 0 || at > columns.size()) continue;
    const auto date = used[at - 1].add_days(1);
    if (!date || (at < used.size() && *date >= used[at])) continue;
    const bool weekdays = is_weekday_kind(parsed[at - 1]);
    const ParsedDate written =
        weekdays ? ParsedDate(WeekdayOnly{static_cast<Weekday>(date->weekday())})
                 : ParsedDate(MonthDay{date->month(), date->day(),
                                       static_cast<std::int32_t>(date->year()), std::nullopt});
    const auto pos = static_cast<std::ptrdiff_t>(at);
    columns.insert(columns.begin() + pos, h.column);
    parsed.insert(parsed.begin() + pos, written);
    used.insert(used.begin() + pos, *date);
    resolved.insert(resolved.begin() + pos, *date);
    holiday.insert(holiday.begin() + pos, true);
    ++shift;
  }
}

void write_blocks(const SheetContext& ctx, std::size_t row, std::span<const std::size_t> columns,
                  std::span<const ParsedDate> parsed, std::span<const Date> used,
                  std::span<const Date> resolved, const std::vector<bool>& holiday,
                  std::vector<HeaderBlock>& blocks);

// Turns one run into header blocks, or drops it.
void accept_run(const SheetContext& ctx, std::size_t row, const HeaderRun& run,
                std::vector<HeaderBlock>& blocks) {
  const std::vector<std::size_t>& columns = run.columns();
  const std::vector<ParsedDate> parsed =
      weekday_days_read_alike(ctx.grid, row, columns, run.dates());
  if (parsed.size() < 2) return;
  if (parsed.size() == 2 && std::holds_alternative<DayCode>(parsed[0]) &&
      std::holds_alternative<DayCode>(parsed[1])) {
    return;  // "M T" is two letters, not a header
  }
  const WeekHeading* heading =
      governing_week_heading(ctx.week_headings, row, columns.front(), columns.back() + 1);
  const std::optional<WeekOf> week_of =
      heading != nullptr ? std::optional(heading->week()) : std::nullopt;
  // A run of weekdays starts where its heading or the default week puts its
  // first weekday; dates take the Monday of the heading's week for the days
  // they leave unwritten.
  Date week = week_of ? week_start_of(week_of->date) : default_week_start(ctx.today);
  if (is_weekday_kind(parsed.front())) {
    if (const auto weekdays = resolve_weekday_run(parsed))
      week = weekday_run_start(*weekdays, week_of, ctx.today);
  } else if (const auto* day = std::get_if<WeekdayDay>(&parsed.front()); day && !week_of) {
    // Days without their month under a month title ("March 2027" over "Mon
    // 1"): the first lies in that month, the rest follow it.
    if (const auto in_month = day_in_month_title(ctx.month_headings, row, *day)) week = *in_month;
  }
  const auto resolved = resolve_header_dates(parsed, week, ctx.today, ctx.day_first);
  if (!resolved) return;
  std::vector<Date> used = used_dates(ctx, row, columns, parsed, *resolved);
  // An answer that would make the dates go backwards is not applied.
  if (!strictly_increasing(used)) {
    if (!strictly_increasing(*resolved)) return;
    used = *resolved;
  }
  if (days_between(used.front(), used.back()) > kMaxHeaderSpanDays) return;

  if (run.holidays().empty()) {
    write_blocks(ctx, row, columns, parsed, used, *resolved, {}, blocks);
    return;
  }
  std::vector<std::size_t> columns_with_holidays = columns;
  std::vector<ParsedDate> parsed_with_holidays = parsed;
  std::vector<Date> resolved_with_holidays = *resolved;
  std::vector<bool> holiday;
  add_holidays(run.holidays(), columns_with_holidays, parsed_with_holidays, used,
               resolved_with_holidays, holiday);
  write_blocks(ctx, row, columns_with_holidays, parsed_with_holidays, used, resolved_with_holidays,
               holiday, blocks);
}

// Cuts the run's entries into side-by-side blocks and appends them.
void write_blocks(const SheetContext& ctx, std::size_t row, std::span<const std::size_t> columns,
                  std::span<const ParsedDate> parsed, std::span<const Date> used,
                  std::span<const Date> resolved, const std::vector<bool>& holiday,
                  std::vector<HeaderBlock>& blocks) {
  std::vector<std::size_t> starts = block_starts(ctx.grid, row, columns);
  starts.push_back(columns.size());
  for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
    const auto first = static_cast<std::ptrdiff_t>(starts[b]);
    const auto last = static_cast<std::ptrdiff_t>(starts[b + 1]);
    HeaderBlock block;
    block.columns.assign(columns.begin() + first, columns.begin() + last);
    block.parsed.assign(parsed.begin() + first, parsed.begin() + last);
    block.dates.assign(used.begin() + first, used.begin() + last);
    block.resolved.assign(resolved.begin() + first, resolved.begin() + last);
    if (!holiday.empty()) block.holiday.assign(holiday.begin() + first, holiday.begin() + last);
    block.date_row = row;
    blocks.push_back(std::move(block));
  }
}

// A row of weekdays right above or below a row of dates over the same columns
// ("10/12 | 10/13" over "Mon | Tue", or under it) is one header written on two
// rows: the dates' block stands, and its table begins under the lower row.
// Weekdays that disagree with the dates are left as they are.
void join_weekday_rows(std::vector<HeaderBlock>& blocks) {
  const auto bare = [](const HeaderBlock& b) {
    return std::all_of(b.parsed.begin(), b.parsed.end(),
                       [](const ParsedDate& d) { return is_weekday_kind(d); });
  };
  std::vector<bool> dropped(blocks.size(), false);
  for (std::size_t w = 0; w < blocks.size(); ++w) {
    const HeaderBlock& weekdays = blocks[w];
    if (!bare(weekdays)) continue;
    for (HeaderBlock& dates : blocks) {
      const std::size_t lo = std::min(dates.date_row, weekdays.date_row);
      const std::size_t hi = std::max(dates.date_row, weekdays.date_row);
      if (hi != lo + 1 || bare(dates) || dates.columns != weekdays.columns) continue;
      const bool agree = std::equal(dates.dates.begin(), dates.dates.end(), weekdays.dates.begin(),
                                    [](Date d, Date day) { return d.weekday() == day.weekday(); });
      if (!agree) continue;
      dates.date_row = hi;
      dropped[w] = true;
      break;
    }
  }
  if (std::find(dropped.begin(), dropped.end(), true) == dropped.end()) return;
  std::vector<HeaderBlock> kept;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!dropped[i]) kept.push_back(std::move(blocks[i]));
  }
  blocks = std::move(kept);
}

// The header blocks; `shortcuts` skips rows with fewer than two dates and the
// ends of overlong runs, neither of which can make a header.
std::vector<HeaderBlock> header_blocks(const SheetContext& ctx, bool shortcuts) {
  const Grid& grid = ctx.grid;
  std::vector<HeaderBlock> blocks;
  HeaderRun run(!shortcuts);
  const auto end_run = [&](std::size_t row) {
    run.end();
    if (!run.empty() && !run.too_long()) accept_run(ctx, row, run, blocks);
    run.clear();
  };
  // Each row's cells and dates are looked up once; past a short row a cell is
  // blank and undated.
  for (std::size_t r = 0; r < row_count(grid); ++r) {
    const GridDates::Row dates = r < grid.dates.size() ? grid.dates[r] : GridDates::Row();
    // A run needs two dates; most rows of a list have one at most.
    if (shortcuts && fewer_than_two_dates(dates, col_count(grid))) continue;
    const CellRow cells = r < grid.cells.size() ? grid.cells[r] : CellRow();
    for (std::size_t c = 0; c < col_count(grid); ++c) {
      if (is_used(ctx, r, c)) {
        end_run(r);
        continue;
      }
      if (c < dates.size() && dates.has(c)) {
        const ParsedDate& date = *dates[c];
        if (run.empty()) {
          run.start(c, date);
        } else if (!run.extend(c, date)) {
          end_run(r);
          run.start(c, date);
        }
      } else if (c < cells.size() && !is_blank_cell(cells[c]) &&
                 !(!run.empty() && is_day_hours_heading(cells[c].text))) {
        if (!run.empty() && is_holiday_heading(cells[c].text)) {
          run.hold_holiday(c, !is_generic_holiday(cells[c].text));
          continue;
        }
        end_run(r);
      }
    }
    end_run(r);
    if (blocks.size() > kMaxHeaderBlocks) break;
  }
  join_weekday_rows(blocks);
  return blocks;
}

}  // namespace

std::vector<HeaderBlock> find_header_blocks(const SheetContext& ctx) {
  return header_blocks(ctx, true);
}

bool turned_grid_may_head(const Grid& grid) {
  // Each column's run as HeaderRun reads it along the turned row: its length
  // (past kMaxHeaderEntries it no longer counts) and whether its dates are
  // serial numbers. A run of bare weekdays is not followed: any gives true.
  // A column without a date never starts a run, so only the dated columns
  // are followed (a list has one or two of them); the kind of each date is
  // looked at once, by its number, as a list's dated cells share a few dates.
  const std::size_t cols = col_count(grid);
  const std::size_t rows = std::min(row_count(grid), grid.dates.size());
  std::vector<std::uint8_t> has_date(cols, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::span<const std::uint32_t> ids = grid.dates.ids(r);
    const std::size_t n = std::min(cols, ids.size());
    std::uint8_t* const flags = has_date.data();
    for (std::size_t c = 0; c < n; ++c) flags[c] |= ids[c] != 0 ? 1 : 0;
  }
  std::vector<std::size_t> dated_cols;
  for (std::size_t c = 0; c < cols; ++c) {
    if (has_date[c] != 0) dated_cols.push_back(c);
  }
  if (dated_cols.empty()) return false;
  std::vector<std::size_t> length(cols, 0);
  std::vector<std::uint8_t> serial(cols, 0);
  // By date number: 0 not looked at yet, else 1 + whether it is a serial.
  enum : std::uint8_t { kNotYet = 0, kOther = 1, kSerial = 2 };
  std::vector<std::uint8_t> kind_of(grid.dates.numbers(), kNotYet);
  const auto could_head = [](std::size_t n) { return n >= 2 && n <= kMaxHeaderEntries; };
  for (std::size_t r = 0; r < rows; ++r) {
    const GridDates::Row dated = grid.dates[r];
    for (const std::size_t c : dated_cols) {
      if (c < dated.size() && dated.has(c)) {
        std::uint8_t& kind = kind_of[dated.number(c)];
        if (kind == kNotYet) {
          const ParsedDate& date = *dated[c];
          if (is_weekday_kind(date)) return true;
          kind = std::holds_alternative<Serial>(date) ? kSerial : kOther;
        }
        const std::uint8_t is_serial = kind == kSerial ? 1 : 0;
        if (length[c] > 0 && serial[c] == is_serial) {
          length[c] = std::min(length[c] + 1, kMaxHeaderEntries + 1);
          continue;
        }
        if (could_head(length[c])) return true;
        length[c] = 1;
        serial[c] = is_serial;
      } else if (length[c] > 0 && is_filled(grid, r, c) &&
                 !is_day_hours_heading(cell_text(grid, r, c)) &&
                 !is_holiday_heading(cell_text(grid, r, c))) {
        // Outside a run an undated cell changes nothing: most cells of a list.
        if (could_head(length[c])) return true;
        length[c] = 0;
      }
    }
  }
  return std::any_of(length.begin(), length.end(), could_head);
}

std::vector<HeaderBlock> detail::find_header_blocks_every_run(const SheetContext& ctx) {
  return header_blocks(ctx, false);
}

void place_weekday_blocks(std::span<HeaderBlock> blocks) {
  if (blocks.empty()) return;
  Date latest = blocks.front().dates.back();
  for (std::size_t k = 1; k < blocks.size(); ++k) {
    HeaderBlock& block = blocks[k];
    const bool bare = std::all_of(block.parsed.begin(), block.parsed.end(),
                                  [](const ParsedDate& d) { return is_weekday_kind(d); });
    if (bare && block.dates.front() <= latest) {
      const std::int64_t weeks = days_between(block.dates.front(), latest) / 7 + 1;
      std::vector<Date> moved;
      for (const Date d : block.dates) {
        const auto later = d.add_days(weeks * 7);
        if (!later) break;
        moved.push_back(*later);
      }
      if (moved.size() == block.dates.size()) block.dates = std::move(moved);
    }
    latest = std::max(latest, block.dates.back());
  }
}

}  // namespace kestrova
