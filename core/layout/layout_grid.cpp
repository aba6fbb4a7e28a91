#include "core/layout/layout_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "base/error.h"
#include "base/regex.h"
#include "base/string_hash.h"
#include "core/layout/cells.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_emit.h"
#include "core/text/classify.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// A header spans at most this many days after its first one: nine weeks.
constexpr std::int64_t kMaxHeaderSpanDays = 62;

// How many rows under a header are compared when looking for a column that
// repeats the names of the block on its left.
constexpr std::size_t kCutTestRows = 40;

// A share of matching rows or cells of at least 6 in 10 decides (the column
// repeats the names; the column holds times).
constexpr std::size_t kShareNumerator = 6;
constexpr std::size_t kShareDenominator = 10;

// A label row without data is read when its label reads this much as a person
// (or a job); the layout choice ranks the result.
constexpr float kLabelScore = 0.45f;

// A label of this many words without data may be a remark (a sentence, or a
// line that names a clock time).
constexpr std::size_t kRemarkWords = 5;

// The smart look: one entry that reads as neither a job nor a person.
constexpr float kSmartSiteBelow = 0.3f;
constexpr float kSmartPersonBelow = 0.5f;
constexpr std::size_t kSmartNeighbours = 3;

// Label columns score the sum of their texts' scores, plus this much per
// column index, so that of two equal columns the one nearer the dates wins.
constexpr float kColumnTieBreak = 0.001f;

// A cell listing several people, each of whom reads as a person.
constexpr float kCrowdedPerson = 0.5f;
// A row labelled with a day-off word ("Vacation") speaks for jobs down the side.
constexpr float kOffLabelBonus = 0.3f;
constexpr float kHalf = 0.5f;

std::size_t row_count(const Grid& grid) {
  return grid.row_map.size();
}
std::size_t col_count(const Grid& grid) {
  return grid.col_map.size();
}

// What the people-or-jobs choice takes from one day cell.
struct CellStats {
  bool off = false;                  // read for jobs: a day off and nobody named
  bool open = false;                 // read for people: an open-slot word
  bool crowded = false;              // read for people: two or more entries, each person-like
  std::optional<float> person_mean;  // read for people: the entries' mean person score
  std::optional<float> site_mean;    // read for jobs: the entries' mean site score
};

// Schedules repeat a few cell texts (job names, "Off", a person's name) many
// times over. Parsing and scoring are pure functions of the text, so one
// reading of the grid keeps each text's results once, and its parses are
// those every reader of the sheet shares when the context carries them. A
// reference one lookup gives stays valid until the next lookup of the same
// kind (parse in one mode, scores, stats).
class GridMemo {
 public:
  explicit GridMemo(const SheetContext& ctx) : parses_(ctx.parses ? *ctx.parses : own_parses_) {}
  GridMemo(const GridMemo&) = delete;
  GridMemo& operator=(const GridMemo&) = delete;

  const CellParse& parse(std::string_view text, bool jobs_mode) {
    return parses_.get(text, jobs_mode);
  }

  float person(std::string_view text) { return scores(text).first; }
  float site(std::string_view text) { return scores(text).second; }

  const CellStats& stats(std::string_view text) {
    return stats_.get(text, [&](std::string_view t) {
      const CellParse& people = parse(t, false);
      const CellParse& jobs = parse(t, true);
      CellStats st;
      st.off = jobs.status && jobs.entries.empty();
      st.open = people.unassigned;
      if (!people.entries.empty()) {
        float sum = 0;
        bool all_people = true;
        for (const CellEntry& e : people.entries) {
          const float score = person(e.text);
          sum += score;
          all_people = all_people && score >= kCrowdedPerson;
        }
        st.crowded = people.entries.size() >= 2 && all_people;
        st.person_mean = sum / static_cast<float>(people.entries.size());
      }
      if (!jobs.entries.empty()) {
        float sum = 0;
        for (const CellEntry& e : jobs.entries) sum += site(e.text);
        st.site_mean = sum / static_cast<float>(jobs.entries.size());
      }
      return st;
    });
  }

 private:
  const std::pair<float, float>& scores(std::string_view text) {
    return scores_.get(
        text, [](std::string_view t) { return std::pair(person_score(t), site_score(t)); });
  }

  CellParses own_parses_;
  CellParses& parses_;
  TextMemo<std::pair<float, float>> scores_;
  TextMemo<CellStats> stats_;
};

bool is_used(const SheetContext& ctx, std::size_t row, std::size_t col) {
  return !ctx.used_cells.empty() && ctx.used_cells.contains({row, col});
}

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
class HeaderRun {
 public:
  bool empty() const { return dates_.empty(); }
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
    }
    columns_.push_back(col);
    dates_.push_back(date);
    return true;
  }

  void start(std::size_t col, const ParsedDate& date) {
    columns_.assign(1, col);
    dates_.assign(1, date);
    last_weekday_.reset();
    if (is_weekday_kind(date)) {
      if (const auto days = resolve_weekday_run(dates_)) last_weekday_ = days->front();
    }
  }

  void clear() {
    columns_.clear();
    dates_.clear();
    last_weekday_.reset();
  }

 private:
  std::vector<std::size_t> columns_;
  std::vector<ParsedDate> dates_;
  std::optional<Weekday> last_weekday_;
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

// Turns one run into header blocks, or drops it.
void accept_run(const SheetContext& ctx, std::size_t row, const HeaderRun& run,
                std::vector<HeaderBlock>& blocks) {
  const std::vector<std::size_t>& columns = run.columns();
  const std::vector<ParsedDate>& parsed = run.dates();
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

  std::vector<std::size_t> starts = block_starts(ctx.grid, row, columns);
  starts.push_back(columns.size());
  for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
    const auto first = static_cast<std::ptrdiff_t>(starts[b]);
    const auto last = static_cast<std::ptrdiff_t>(starts[b + 1]);
    HeaderBlock block;
    block.columns.assign(columns.begin() + first, columns.begin() + last);
    block.parsed.assign(parsed.begin() + first, parsed.begin() + last);
    block.dates.assign(used.begin() + first, used.begin() + last);
    block.resolved.assign(resolved->begin() + first, resolved->begin() + last);
    block.date_row = row;
    blocks.push_back(std::move(block));
  }
}

// ---------------------------------------------------------------------------
// Block grids.

// The strip of columns [left, right) a block owns on its header row, and the
// end of its body rows.
struct BlockBounds {
  std::size_t left = 0;
  std::size_t right = 0;
  std::size_t end_row = 0;
};

// A header word that names what a grid's day cells never hold: a date, a
// time, hours, a status, a note, a job number ("Start", "Hours").
bool names_other_values(std::string_view folded) {
  const auto role = header_role(folded);
  if (role && *role != HeaderRole::Person && *role != HeaderRole::Job && *role != HeaderRole::Crew)
    return true;
  const auto kind = day_column_kind(folded);
  return kind && *kind != DayColumnKind::Morning && *kind != DayColumnKind::Afternoon &&
         *kind != DayColumnKind::Entry;
}

// A row of column headings ("Employee | Start | End | Hours") in the strip
// [left, right): two or more header words, more than half of its filled cells,
// and no date. With `of_another_table`, one of the words must name values a
// grid's day cells never hold: "Name | Job | Job" repeats the grid's own.
bool is_heading_row(const Grid& grid, std::size_t row, std::size_t left, std::size_t right,
                    bool of_another_table = false) {
  std::size_t filled = 0;
  std::size_t words = 0;
  bool other = false;
  for (std::size_t c = left; c < right; ++c) {
    if (!is_filled(grid, row, c)) continue;
    if (grid_date(grid, row, c)) return false;
    ++filled;
    const std::string folded = fold_text(cell_text(grid, row, c));
    if (header_role(folded) || day_column_kind(folded) || name_part_header(folded)) {
      ++words;
      other = other || names_other_values(folded);
    }
  }
  return words >= 2 && 2 * words > filled && (other || !of_another_table);
}

// A block's body ends where a table of its own begins under it: a row of
// another table's column headings after a blank row of the sheet.
std::size_t body_end(const Grid& grid, const HeaderBlock& block, const BlockBounds& b) {
  for (std::size_t r = block.date_row + 2; r < b.end_row; ++r) {
    if (grid.row_map[r] > grid.row_map[r - 1] + 1 && is_heading_row(grid, r, b.left, b.right, true))
      return r;
  }
  return b.end_row;
}

// Blocks come in the order find_header_blocks gives: the blocks of one header
// row stand next to each other in the list.
std::vector<BlockBounds> block_bounds(const Grid& grid, std::span<const HeaderBlock> blocks) {
  std::vector<BlockBounds> bounds(blocks.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const HeaderBlock& block = blocks[k];
    BlockBounds& b = bounds[k];
    b.left =
        k > 0 && blocks[k - 1].date_row == block.date_row ? blocks[k - 1].columns.back() + 1 : 0;
    b.right = k + 1 < blocks.size() && blocks[k + 1].date_row == block.date_row
                  ? std::min(blocks[k + 1].columns.front(), col_count(grid))
                  : col_count(grid);
    b.end_row = row_count(grid);
    for (std::size_t j = k + 1; j < blocks.size(); ++j) {
      const HeaderBlock& lower = blocks[j];
      if (lower.date_row <= block.date_row) continue;
      if (lower.columns.front() < b.right && lower.columns.back() >= b.left) {
        b.end_row = lower.date_row;  // rows ascend along the list: the nearest one
        break;
      }
    }
    b.end_row = body_end(grid, block, b);
  }
  return bounds;
}

// Whether the blocks' bodies cover the grid more than kBlockAreaFactor times.
bool blocks_overlap_too_much(const Grid& grid, std::span<const HeaderBlock> blocks,
                             std::span<const BlockBounds> bounds) {
  const std::size_t limit =
      kBlockAreaFactor * std::max<std::size_t>(row_count(grid) * col_count(grid), 1);
  std::size_t area = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::size_t rows =
        bounds[k].end_row > blocks[k].date_row ? bounds[k].end_row - blocks[k].date_row - 1 : 0;
    area += rows * (bounds[k].right - bounds[k].left);
    if (area > limit) return true;
  }
  return false;
}

// The row under the header when it holds column words ("AM | PM") only.
std::optional<std::size_t> sub_header_row(const Grid& grid, const HeaderBlock& block,
                                          const BlockBounds& bounds) {
  const std::size_t row = block.date_row + 1;
  if (row >= bounds.end_row || row >= row_count(grid)) return std::nullopt;
  std::size_t words = 0;
  for (std::size_t c = block.columns.front(); c < bounds.right; ++c) {
    const std::string_view text = cell_text(grid, row, c);
    if (text.empty()) continue;
    if (!day_column_kind(fold_text(text))) return std::nullopt;
    ++words;
  }
  if (words < 2) return std::nullopt;
  return row;
}

// The label column of a block: the best-scoring column left of its dates.
std::optional<std::size_t> best_name_column(const SheetContext& ctx, GridMemo& memo,
                                            std::size_t left, std::size_t first_date_col,
                                            std::size_t first_row, std::size_t end_row) {
  std::optional<std::size_t> best;
  float best_score = 0;
  for (std::size_t c = left; c < first_date_col; ++c) {
    float sum = 0;
    std::size_t texts = 0;
    for (std::size_t r = first_row; r < end_row; ++r) {
      if (is_used(ctx, r, c)) continue;
      const std::string_view text = cell_text(ctx.grid, r, c);
      if (text.empty() || is_totals_label(fold_text(text))) continue;
      sum += std::max(memo.person(text), memo.site(text));
      ++texts;
    }
    if (texts == 0) continue;
    const float mean = sum / static_cast<float>(texts);
    const float score = mean * static_cast<float>(texts) + kColumnTieBreak * static_cast<float>(c);
    if (!best || score > best_score) {
      best = c;
      best_score = score;
    }
  }
  return best;
}

// The column beside the name column whose header names the other half of the
// name, and whether it holds the first names.
std::optional<std::pair<std::size_t, bool>> name_partner(const Grid& grid, std::size_t row,
                                                         std::size_t name_col, std::size_t left,
                                                         std::size_t end) {
  const auto part = name_part_header(fold_text(cell_text(grid, row, name_col)));
  if (!part) return std::nullopt;
  for (const std::size_t c : {name_col - 1, name_col + 1}) {
    if (name_col == 0 && c == name_col - 1) continue;
    if (c < left || c >= end) continue;
    const auto other = name_part_header(fold_text(cell_text(grid, row, c)));
    if (other && *other != *part) return std::pair(c, *other == NamePart::First);
  }
  return std::nullopt;
}

// The column step of a block: the median gap between its date columns (the
// upper middle one of an even count).
std::size_t column_step(std::span<const std::size_t> columns) {
  if (columns.size() < 2) return 1;
  std::vector<std::size_t> gaps;
  gaps.reserve(columns.size() - 1);
  for (std::size_t i = 0; i + 1 < columns.size(); ++i) gaps.push_back(columns[i + 1] - columns[i]);
  std::sort(gaps.begin(), gaps.end());
  return gaps[gaps.size() / 2];
}

std::vector<GridBlock> grids_within(const SheetContext& ctx, std::span<const HeaderBlock> blocks,
                                    std::span<const BlockBounds> bounds, GridMemo& memo) {
  const Grid& grid = ctx.grid;
  std::vector<GridBlock> grids;
  grids.reserve(blocks.size());
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const HeaderBlock& block = blocks[k];
    const BlockBounds& b = bounds[k];
    GridBlock g;
    g.date_row = block.date_row;
    g.end_row = b.end_row;
    const auto sub = sub_header_row(grid, block, b);
    g.first_row = block.date_row + (sub ? 2 : 1);
    g.name_column =
        best_name_column(ctx, memo, b.left, block.columns.front(), g.first_row, g.end_row);
    if (!g.name_column && k > 0 && grids.back().date_row == block.date_row) {
      g.name_column = grids.back().name_column;
      g.name_partner = grids.back().name_partner;
      g.partner_first = grids.back().partner_first;
    } else if (g.name_column) {
      if (const auto partner =
              name_partner(grid, block.date_row, *g.name_column, b.left, block.columns.front())) {
        g.name_partner = partner->first;
        g.partner_first = partner->second;
      }
    }

    const std::size_t step = column_step(block.columns);
    for (std::size_t i = 0; i < block.columns.size(); ++i) {
      const std::size_t c = block.columns[i];
      std::size_t end = 0;
      if (i + 1 < block.columns.size()) {
        end = block.columns[i + 1];
      } else {
        end = std::min(c + step, b.right);
        for (std::size_t x = c + 1; x < end; ++x) {
          if (is_filled(grid, block.date_row, x)) {
            end = x;
            break;
          }
        }
      }
      g.days.push_back(
          {classify_day_columns(ctx, c, end, g.name_column, sub, g.first_row, g.end_row),
           block.dates[i]});
    }
    grids.push_back(std::move(g));
  }
  return grids;
}

bool is_content(DayColumnKind kind) {
  return kind == DayColumnKind::Morning || kind == DayColumnKind::Afternoon ||
         kind == DayColumnKind::Entry;
}

std::optional<PartOfDay> column_part(DayColumnKind kind) {
  if (kind == DayColumnKind::Morning) return PartOfDay::Morning;
  if (kind == DayColumnKind::Afternoon) return PartOfDay::Afternoon;
  return std::nullopt;
}

// The columns of a block's rows: from its name column or first day column to
// its last day column, inclusive, as [row_start, row_end).
std::size_t row_start(const GridBlock& g) {
  std::size_t first = g.name_column.value_or(SIZE_MAX);
  for (const DayColumns& day : g.days) {
    if (!day.columns.empty()) first = std::min(first, day.columns.front().column);
  }
  return first == SIZE_MAX ? 0 : first;
}
std::size_t row_end(const GridBlock& g) {
  std::size_t end = g.name_column ? *g.name_column + 1 : 0;
  for (const DayColumns& day : g.days) {
    if (!day.columns.empty()) end = std::max(end, day.columns.back().column + 1);
  }
  return end;
}

// A row's label: the name-column cell, or the first and last name cells
// joined.
std::string row_label(const Grid& grid, const GridBlock& g, std::size_t row) {
  if (!g.name_column) return {};
  const std::string_view own = cell_text(grid, row, *g.name_column);
  if (!g.name_partner) return std::string(own);
  const std::string_view partner = cell_text(grid, row, *g.name_partner);
  return g.partner_first ? join_name_parts(partner, own) : join_name_parts(own, partner);
}

// What a row under a grid's header holds besides people or jobs: the day's
// notes ("Notes", "Comments"), or the hours worked ("Hours", "Total hours").
enum class ExtraRow : std::uint8_t { Notes, Hours };

// Only words that cannot be a person's or a job's name: "Reg" and "OT" are
// hours columns in a list but may be a person down the side.
std::optional<ExtraRow> extra_row(std::string_view folded) {
  static constexpr std::array<std::string_view, 10> kNotes = {
      "note",     "notes",      "nota",        "notas",   "comment",
      "comments", "comentario", "comentarios", "remarks", "instructions"};
  static constexpr std::array<std::string_view, 7> kHours = {
      "hours", "hrs", "horas", "total hours", "total hrs", "hours worked", "total horas"};
  std::string_view key = trim_white_space(folded);
  while (!key.empty() && (key.back() == ':' || key.back() == '.')) key.remove_suffix(1);
  key = trim_white_space(key);
  if (std::find(kNotes.begin(), kNotes.end(), key) != kNotes.end()) return ExtraRow::Notes;
  if (std::find(kHours.begin(), kHours.end(), key) != kHours.end()) return ExtraRow::Hours;
  return std::nullopt;
}

// A heading word that may as well be the person of the row: a first name
// ("Guy", "Memo"), or an abbreviation of at most three letters for a column of
// hours or job numbers ("Reg", "OT", "PO"), which is also how a short name or a
// person's initials are written.
bool name_like_heading(std::string_view folded, HeaderRole role) {
  std::string_view key = trim_white_space(folded);
  while (!key.empty() && (key.back() == ':' || key.back() == '.')) key.remove_suffix(1);
  key = trim_white_space(key);
  if (key.empty()) return false;
  if (is_first_name(key)) return true;
  const bool letters =
      std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return letters && key.size() <= 3 && (role == HeaderRole::Hours || role == HeaderRole::JobNumber);
}

// A cell a spreadsheet typed as a time of day or a true/false value: the
// column of another table, never a person or a job.
bool is_typed_value(const Cell& cell) {
  return cell.kind == CellKind::Time || cell.kind == CellKind::Bool;
}

// Some cell of the row in the block's day columns is filled and not used.
bool block_row_has_data(const SheetContext& ctx, const GridBlock& g, std::size_t row) {
  for (const DayColumns& day : g.days) {
    for (const DayColumn& dc : day.columns) {
      if (is_filled(ctx.grid, row, dc.column) && !is_used(ctx, row, dc.column)) return true;
    }
  }
  return false;
}

// A label that is a title, a footer, a totals row, or a roster or crew heading.
// The label of a row with data is never a month title: "12 March St" is an
// address.
bool is_skipped_label(std::string_view label, Date today, bool has_data) {
  if (is_title_line(label, today, !has_data) || is_footer_line(label)) return true;
  const std::string folded = fold_text(label);
  return is_totals_label(folded) || is_roster_title(folded) || is_crew_header(folded);
}

float mean_or_zero(float sum, std::size_t count) {
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

// ---------------------------------------------------------------------------
// Body cells.

// A clock time with am or pm ("7:30 am"): a long label that names one is a
// remark, not a person or a job.
const Regex& clock_time_regex() {
  static const Regex regex(R"((?i)\b\d{1,2}(:\d{2})?\s?(am|pm)\b)", "clock time pattern");
  return regex;
}

std::size_t word_count(std::string_view text) {
  const std::string collapsed = collapse_spaces(text);
  if (collapsed.empty()) return 0;
  return static_cast<std::size_t>(std::count(collapsed.begin(), collapsed.end(), ' ')) + 1;
}

// What a day's time, start, end and note columns say on one row.
struct DayExtras {
  std::optional<std::string> note;
  std::optional<TimePair> time;
};

class CellReader {
 public:
  CellReader(const SheetContext& ctx, bool jobs, SheetReading& reading, GridMemo& memo)
      : ctx_(ctx), grid_(ctx.grid), jobs_(jobs), reading_(reading), memo_(memo) {}

  void weekday_questions(std::span<const HeaderBlock> headers) {
    for (const HeaderBlock& block : headers) {
      for (std::size_t i = 0; i < block.columns.size(); ++i) {
        const auto weekday = written_weekday(block.parsed[i]);
        if (!weekday || block.resolved[i].weekday() == *weekday) continue;
        add_question(
            WeekdayMismatch{collapse_spaces(cell_text(grid_, block.date_row, block.columns[i])),
                            block.resolved[i]});
      }
    }
  }

  void block(const GridBlock& g) {
    for (const DayColumns& day : g.days) reading_.dates.insert(day.date);
    const std::string header =
        g.name_column ? collapse_spaces(cell_text(grid_, g.date_row, *g.name_column)) : "";
    std::vector<std::size_t> notes_rows;
    std::vector<FillCell> rows = label_rows(g, notes_rows);
    const std::uint32_t block_row = source_position(grid_, g.date_row, 0).row;
    fill_down(rows, header, block_row, reading_, ctx_.answers);
    const std::size_t first_assignment = reading_.assignments.size();
    for (const FillCell& row : rows) read_row(g, row);
    if (!notes_rows.empty()) add_day_notes(g, notes_rows, first_assignment);
  }

 private:
  void add_question(Question question) {
    if (!find_question(reading_.questions, question))
      reading_.questions.push_back(std::move(question));
  }

  // A Notes row under the people or jobs: each day's text is a note on
  // every entry of the block on that day.
  void add_day_notes(const GridBlock& g, std::span<const std::size_t> notes_rows,
                     std::size_t first_assignment) {
    for (const DayColumns& day : g.days) {
      std::optional<std::string> note;
      for (const std::size_t r : notes_rows) {
        for (const DayColumn& dc : day.columns) {
          if (!is_content(dc.kind) || is_used(ctx_, r, dc.column)) continue;
          const std::string text = collapse_spaces(content_text(g, r, day, dc));
          if (text.empty()) continue;
          note = merge_notes(note, text);
          ++reading_.read;
        }
      }
      if (!note) continue;
      for (std::size_t i = first_assignment; i < reading_.assignments.size(); ++i) {
        Assignment& a = reading_.assignments[i];
        if (a.date == day.date) a.note = merge_notes(a.note, note);
      }
    }
  }

  // The text of a day cell, and where it stands: a blank cell covered by a
  // merge that began in an earlier day of the block repeats that day's value,
  // so that "Oak St" merged over Mon to Wed books all three days. A row with
  // no label of its own is left as written: a text merged across it is a
  // banner ("CREW B", "Inspection Wed - all hands") far more often than the
  // row above going on to a job every day.
  std::string_view content_text(const GridBlock& g, std::size_t row, const DayColumns& day,
                                const DayColumn& dc) const {
    const std::string_view own = cell_text(grid_, row, dc.column);
    if (!own.empty() || grid_.spans.empty() || day.columns.empty()) return own;
    if (g.name_column && trim_white_space(row_label(grid_, g, row)).empty()) return own;
    const auto from = merged_from(grid_, row, dc.column);
    if (!from || *from >= day.columns.front().column || g.days.front().columns.empty() ||
        *from < g.days.front().columns.front().column)
      return own;
    for (const DayColumns& other : g.days) {
      for (const DayColumn& odc : other.columns) {
        if (odc.column == *from && is_content(odc.kind) && !is_used(ctx_, row, *from) &&
            !is_typed_value(grid_cell(grid_, row, *from)))
          return cell_text(grid_, row, *from);
      }
    }
    return own;
  }

  bool label_passes(std::string_view label) const {
    if (jobs_) return memo_.site(label) >= kLabelScore || label_off_kind(label).has_value();
    return memo_.person(label) >= kLabelScore;
  }

  // A row without data whose long label reads as a sentence or names a clock time.
  static bool is_remark(std::string_view label) {
    const std::string_view trimmed = trim_white_space(label);
    if (word_count(trimmed) < kRemarkWords) return false;
    const char last = trimmed.back();
    if (last == '.' || last == '!' || last == '?') return true;
    return clock_time_regex().is_match(trimmed);
  }

  // A row whose only text is a title line.
  bool is_lone_title(const GridBlock& g, std::size_t row, std::string_view label) const {
    std::string_view only;
    std::size_t texts = 0;
    if (g.name_column && !label.empty()) {
      only = label;
      ++texts;
    }
    for (const DayColumns& day : g.days) {
      for (const DayColumn& dc : day.columns) {
        const std::string_view text = cell_text(grid_, row, dc.column);
        if (text.empty()) continue;
        if (++texts > 1) return false;
        only = text;
      }
    }
    return texts == 1 && is_title_line(only, ctx_.today);
  }

  std::vector<FillCell> label_rows(const GridBlock& g, std::vector<std::size_t>& notes_rows) const {
    std::vector<FillCell> rows;
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string label = row_label(grid_, g, r);
      const std::string folded = fold_text(label);
      const bool has_data = block_row_has_data(ctx_, g, r);
      if (!label.empty() && is_title_line(label, ctx_.today, !has_data)) continue;
      if (is_totals_label(folded)) continue;
      if (is_roster_title(folded) || is_crew_header(folded)) break;  // the body ends here
      if (g.name_column && is_used(ctx_, r, *g.name_column)) continue;
      if (const auto extra = extra_row(folded)) {
        // "Notes:" too, which as a line of its own would be a footer.
        if (*extra == ExtraRow::Notes && has_data) notes_rows.push_back(r);
        continue;
      }
      if (!label.empty() && is_footer_line(label)) continue;
      if (!has_data) {
        if (trim_white_space(label).empty() || !label_passes(label) || is_remark(label)) continue;
      }
      if (header_role(folded)) {
        // A repeated heading row ("Name | Job | Job") is skipped, and so is the
        // heading row of a table right under the grid ("Employee | Start |
        // End | Approved"); a label that happens to read like a heading is
        // read when its row holds data.
        const bool data = std::any_of(g.days.begin(), g.days.end(), [&](const DayColumns& d) {
          return row_has_data_cell(grid_, r, d.columns, ctx_.today);
        });
        if (!data || is_heading_row(grid_, r, row_start(g), row_end(g))) continue;
      }
      if (is_lone_title(g, r, label)) continue;
      rows.push_back({collapse_spaces(label), r, has_data});
    }
    return rows;
  }

  void read_row(const GridBlock& g, const FillCell& row) {
    const std::string& label = row.text;
    if (label.empty()) {
      ++reading_.unread;  // data without a label, and nothing above to repeat
      return;
    }
    const std::string folded = fold_text(label);
    bool open_slots = false;
    std::optional<OffKind> off;
    if (!jobs_) {
      if (ctx_.crews.empty() && is_crew_label(label)) {
        reading_.notes.push_back("No crew list found for \u201c" + label +
                                 "\u201d; read it as one name.");
      }
      open_slots = is_unassigned(folded);
    } else {
      off = label_off_kind(label);
      if (!off) add_job(label, folded);
    }
    for (const DayColumns& day : g.days) {
      if (open_slots) {
        read_open_slots(g, row.row, day);
      } else {
        read_day(g, row.row, label, off, day);
      }
    }
  }

  void add_job(const std::string& label, const std::string& folded) {
    if (job_keys_.insert(folded).second) reading_.jobs.push_back(label);
  }

  // A people row labelled with an open-slot word: its cells name jobs that
  // still need someone.
  void read_open_slots(const GridBlock& g, std::size_t row, const DayColumns& day) {
    for (const DayColumn& dc : day.columns) {
      const std::string_view text = content_text(g, row, day, dc);
      if (text.empty() || is_used(ctx_, row, dc.column) ||
          is_typed_value(grid_cell(grid_, row, dc.column)))
        continue;
      const CellRef cell = cell_ref(grid_, row, dc.column);
      for (const CellEntry& entry : memo_.parse(text, true).entries) {
        Assignment slot;
        slot.job = collapse_spaces(entry.text);
        slot.date = day.date;
        slot.cell = cell;
        slot.unstaffed = true;
        reading_.assignments.push_back(std::move(slot));
      }
      ++reading_.read;
    }
  }

  DayExtras day_extras(std::size_t row, const DayColumns& day) {
    DayExtras extras;
    std::optional<std::string_view> start;
    std::optional<std::string_view> end;
    for (const DayColumn& dc : day.columns) {
      const std::string_view text = cell_text(grid_, row, dc.column);
      if (text.empty()) continue;
      switch (dc.kind) {
        case DayColumnKind::Time:
          if (const auto range = time_range_only(text)) extras.time = range;
          ++reading_.read;
          break;
        case DayColumnKind::Start:
          start = text;
          break;
        case DayColumnKind::End:
          end = text;
          break;
        case DayColumnKind::Note:
          extras.note = collapse_spaces(text);
          ++reading_.read;
          break;
        case DayColumnKind::Morning:
        case DayColumnKind::Afternoon:
        case DayColumnKind::Entry:
          break;
      }
    }
    if (start && end) {
      if (const auto range = time_range_from_pair(*start, *end)) extras.time = range;
      ++reading_.read;
    }
    return extras;
  }

  void read_day(const GridBlock& g, std::size_t row, const std::string& label,
                std::optional<OffKind> off, const DayColumns& day) {
    const DayExtras extras = day_extras(row, day);
    for (const DayColumn& dc : day.columns) {
      if (!is_content(dc.kind)) continue;
      const std::string_view text = content_text(g, row, day, dc);
      if (text.empty() || is_used(ctx_, row, dc.column) ||
          is_typed_value(grid_cell(grid_, row, dc.column)))
        continue;
      const CellRef cell = cell_ref(grid_, row, dc.column);
      const std::optional<PartOfDay> part = column_part(dc.kind);
      if (!jobs_) {
        read_person_cell(row, label, day, text, extras, part, cell);
      } else if (!off) {
        push_cell(reading_, ctx_.crews, label, day.date, memo_.parse(text, false),
                  CellDefaults{extras.note, extras.time, part}, cell, &names_);
      } else {
        const CellParse& parse = memo_.parse(text, false);
        for (const CellEntry& e : parse.entries) {
          push_absence(reading_.assignments, ctx_.crews, e.text, day.date, *off,
                       e.part_of_day ? e.part_of_day : part, e.note, cell);
        }
        ++(parse.entries.empty() ? reading_.unread : reading_.read);
      }
    }
  }

  // A people row's cell names jobs, perhaps with a day off.
  void read_person_cell(std::size_t row, const std::string& person, const DayColumns& day,
                        std::string_view text, const DayExtras& extras,
                        std::optional<PartOfDay> part, CellRef cell) {
    const CellParse& read = memo_.parse(text, true);
    const std::optional<CellParse> looked = smart_look(row, day, text, read);
    const CellParse& parse = looked ? *looked : read;
    const CellDefaults defaults{merge_notes(parse.note, extras.note),
                                parse.time ? parse.time : extras.time,
                                parse.part_of_day ? parse.part_of_day : part};
    for (const CellEntry& e : parse.entries)
      push_work(reading_, ctx_.crews, person, e.text, day.date, e, defaults, cell, &names_);
    const bool worked = !parse.entries.empty();
    if (parse.status) {
      const std::optional<PartOfDay> off_part = parse.status->part ? parse.status->part
                                                : worked           ? std::nullopt
                                                                   : defaults.part_of_day;
      push_absence(reading_.assignments, ctx_.crews, person, day.date, parse.status->kind, off_part,
                   worked ? std::nullopt : defaults.note, cell);
      ++reading_.read;
    } else if (worked || parse.unassigned) {
      ++reading_.read;
    } else if (parse.time || parse.job_status) {
      ++reading_.unread;
    }
  }

  // With a model, a single entry that reads as neither a job nor a person is
  // asked about: it may be a note, nothing, or a day off. The cell's parse as
  // the answer changes it, or none.
  std::optional<CellParse> smart_look(std::size_t row, const DayColumns& day, std::string_view text,
                                      const CellParse& read) const {
    if (!ctx_.matcher.is_available() || read.entries.size() != 1 || read.status) return {};
    const std::string& entry = read.entries.front().text;
    if (memo_.site(entry) >= kSmartSiteBelow || memo_.person(entry) >= kSmartPersonBelow) return {};
    std::vector<std::string> neighbours;
    for (std::size_t c = 0; c < col_count(grid_) && neighbours.size() < kSmartNeighbours; ++c) {
      const bool in_day = std::any_of(day.columns.begin(), day.columns.end(),
                                      [&](const DayColumn& dc) { return dc.column == c; });
      const std::string_view t = cell_text(grid_, row, c);
      if (!in_day && !t.empty()) neighbours.emplace_back(t);
    }
    const std::optional<CellGuess> meaning =
        ctx_.matcher.guess_cell_meaning(text, "day", neighbours);
    if (!meaning) return {};
    CellParse parse = read;
    if (*meaning == CellGuess::Status) {
      parse.status = DayOffStatus{OffKind::Out, std::nullopt};
    } else {
      parse.note = entry;
    }
    parse.entries.clear();
    return parse;
  }

  const SheetContext& ctx_;
  const Grid& grid_;
  bool jobs_;
  SheetReading& reading_;
  GridMemo& memo_;
  RefusedNames names_;
  std::unordered_set<std::string> job_keys_;  // folded, as the jobs were added
};

// The reading's columns: the first block's name column and day columns.
std::vector<Column> reading_columns(const Grid& grid, const GridBlock& g, bool jobs,
                                    Orientation orientation) {
  const auto column_at = [&](std::size_t col, std::string role, bool day) {
    const SheetPosition at = source_position(grid, g.date_row, col);
    return Column{collapse_spaces(cell_text(grid, g.date_row, col)), std::move(role),
                  orientation == Orientation::AsRead ? at.col : at.row, day};
  };
  std::vector<Column> columns;
  if (g.name_column) columns.push_back(column_at(*g.name_column, jobs ? "Job" : "Person", false));
  for (const DayColumns& day : g.days) {
    if (day.columns.empty()) continue;
    columns.push_back(
        column_at(day.columns.front().column, "Day " + day.date.format("%a %-m/%-d"), true));
  }
  return columns;
}

BlockArrangement arrangement_of(const Grid& grid, std::span<const HeaderBlock> headers) {
  std::size_t header_rows = 0;
  for (std::size_t k = 0; k < headers.size(); ++k) {
    if (k == 0 || headers[k].date_row != headers[k - 1].date_row) ++header_rows;
  }
  if (headers.size() > header_rows) return BlockArrangement::SideBySide;
  // A header that jumps over a column from one week into the next holds two
  // blocks side by side. In a transposed grid the header cells share one sheet
  // column, so this never holds there.
  for (const HeaderBlock& block : headers) {
    for (std::size_t i = 0; i + 1 < block.columns.size(); ++i) {
      const std::uint32_t a = source_position(grid, block.date_row, block.columns[i]).col;
      const std::uint32_t b = source_position(grid, block.date_row, block.columns[i + 1]).col;
      if (b > a + 1 && week_start_of(block.dates[i]) != week_start_of(block.dates[i + 1]))
        return BlockArrangement::SideBySide;
    }
  }
  return header_rows >= 2 ? BlockArrangement::Stacked : BlockArrangement::Single;
}

PeopleOrJobs people_or_jobs(const SheetContext& context, std::span<const GridBlock> grids,
                            GridMemo& memo) {
  const Grid& grid = context.grid;
  std::size_t labels = 0, off_labels = 0;
  float label_person_sum = 0, label_site_sum = 0;
  std::size_t cells = 0, off_cells = 0, open_cells = 0, crowded_cells = 0;
  std::size_t people_cells = 0, job_cells = 0;
  float cell_person_sum = 0, cell_site_sum = 0;

  for (const GridBlock& g : grids) {
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string label = row_label(grid, g, r);
      if (!label.empty() && extra_row(fold_text(label))) continue;  // notes and hours
      const bool has_data = block_row_has_data(context, g, r);
      if (!label.empty() && !is_skipped_label(label, context.today, has_data) &&
          !is_used(context, r, *g.name_column)) {
        if (label_off_kind(label)) {
          ++off_labels;
        } else {
          ++labels;
          label_person_sum += memo.person(label);
          label_site_sum += memo.site(label);
        }
      }
      for (const DayColumns& day : g.days) {
        for (const DayColumn& dc : day.columns) {
          if (!is_content(dc.kind)) continue;
          const Cell& cell = grid_cell(grid, r, dc.column);
          if (cell.text.empty() || is_used(context, r, dc.column) || is_typed_value(cell)) continue;
          const CellStats& st = memo.stats(cell.text);
          ++cells;
          if (st.off) ++off_cells;
          if (st.open) ++open_cells;
          if (st.crowded) ++crowded_cells;
          if (st.person_mean) {
            ++people_cells;
            cell_person_sum += *st.person_mean;
          }
          if (st.site_mean) {
            ++job_cells;
            cell_site_sum += *st.site_mean;
          }
        }
      }
    }
  }

  const auto share = [&](std::size_t count) {
    return mean_or_zero(static_cast<float>(count), cells);
  };
  PeopleOrJobs scores;
  scores.people = mean_or_zero(cell_site_sum, job_cells) + mean_or_zero(label_person_sum, labels) +
                  kHalf * share(off_cells);
  scores.jobs = mean_or_zero(cell_person_sum, people_cells) + mean_or_zero(label_site_sum, labels) +
                kHalf * (share(crowded_cells) + share(open_cells));
  if (off_labels >= 1) scores.jobs += kOffLabelBonus;
  return scores;
}

SheetReading cells_reading(const SheetContext& context, std::span<const HeaderBlock> headers,
                           std::span<const GridBlock> grids, bool jobs, Orientation orientation,
                           GridMemo& memo) {
  if (headers.size() != grids.size()) throw InternalError("grid blocks without their headers");
  SheetReading reading;
  // About one assignment per day cell with text: growing the list step by
  // step would copy it over and over.
  std::size_t cells = 0;
  for (const GridBlock& g : grids) {
    for (const DayColumns& day : g.days) {
      for (const DayColumn& dc : day.columns) {
        for (std::size_t r = g.first_row; r < g.end_row; ++r)
          cells += cell_text(context.grid, r, dc.column).empty() ? 0 : 1;
      }
    }
  }
  reading.assignments.reserve(cells);
  CellReader reader(context, jobs, reading, memo);
  reader.weekday_questions(headers);
  for (const GridBlock& g : grids) reader.block(g);
  if (!grids.empty())
    reading.columns = reading_columns(context.grid, grids.front(), jobs, orientation);
  reading.arrangement = arrangement_of(context.grid, headers);
  reading.layout = grid_layout(jobs, orientation);
  return reading;
}

}  // namespace

std::vector<HeaderBlock> find_header_blocks(const SheetContext& ctx) {
  const Grid& grid = ctx.grid;
  std::vector<HeaderBlock> blocks;
  HeaderRun run;
  const auto end_run = [&](std::size_t row) {
    if (!run.empty()) accept_run(ctx, row, run, blocks);
    run.clear();
  };
  for (std::size_t r = 0; r < row_count(grid); ++r) {
    for (std::size_t c = 0; c < col_count(grid); ++c) {
      if (is_used(ctx, r, c)) {
        end_run(r);
        continue;
      }
      if (const auto& date = grid_date(grid, r, c)) {
        if (run.empty()) {
          run.start(c, *date);
        } else if (!run.extend(c, *date)) {
          end_run(r);
          run.start(c, *date);
        }
      } else if (is_filled(grid, r, c)) {
        end_run(r);
      }
    }
    end_run(r);
    if (blocks.size() > kMaxHeaderBlocks) break;
  }
  return blocks;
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

std::vector<GridBlock> build_grids(const SheetContext& context,
                                   std::span<const HeaderBlock> blocks) {
  const std::vector<BlockBounds> bounds = block_bounds(context.grid, blocks);
  GridMemo memo(context);
  return grids_within(context, blocks, bounds, memo);
}

std::optional<DayColumnKind> day_column_kind(std::string_view folded) {
  struct Word {
    std::string_view word;
    DayColumnKind kind;
  };
  static constexpr std::array<Word, 35> kWords = {{
      {"am", DayColumnKind::Morning},      {"a.m.", DayColumnKind::Morning},
      {"manana", DayColumnKind::Morning},  {"morning", DayColumnKind::Morning},
      {"pm", DayColumnKind::Afternoon},    {"p.m.", DayColumnKind::Afternoon},
      {"tarde", DayColumnKind::Afternoon}, {"afternoon", DayColumnKind::Afternoon},
      {"job", DayColumnKind::Entry},       {"who", DayColumnKind::Entry},
      {"site", DayColumnKind::Entry},      {"obra", DayColumnKind::Entry},
      {"crew", DayColumnKind::Entry},      {"name", DayColumnKind::Entry},
      {"where", DayColumnKind::Entry},     {"names", DayColumnKind::Entry},
      {"project", DayColumnKind::Entry},   {"jobsite", DayColumnKind::Entry},
      {"location", DayColumnKind::Entry},  {"hrs", DayColumnKind::Time},
      {"time", DayColumnKind::Time},       {"hora", DayColumnKind::Time},
      {"hours", DayColumnKind::Time},      {"shift", DayColumnKind::Time},
      {"horario", DayColumnKind::Time},    {"in", DayColumnKind::Start},
      {"start", DayColumnKind::Start},     {"entrada", DayColumnKind::Start},
      {"end", DayColumnKind::End},         {"out", DayColumnKind::End},
      {"salida", DayColumnKind::End},      {"note", DayColumnKind::Note},
      {"task", DayColumnKind::Note},       {"notes", DayColumnKind::Note},
      {"notas", DayColumnKind::Note},
  }};
  for (const Word& w : kWords) {
    if (w.word == folded) return w.kind;
  }
  return std::nullopt;
}

std::vector<DayColumn> classify_day_columns(const SheetContext& context, std::size_t first,
                                            std::size_t end, std::optional<std::size_t> name_column,
                                            std::optional<std::size_t> sub_header_row,
                                            std::size_t first_row, std::size_t end_row) {
  const Grid& grid = context.grid;
  std::vector<DayColumn> columns;
  for (std::size_t c = first; c < end; ++c) {
    if (c == name_column) continue;
    std::optional<DayColumnKind> kind;
    if (sub_header_row) kind = day_column_kind(fold_text(cell_text(grid, *sub_header_row, c)));
    if (!kind && columns.empty()) kind = DayColumnKind::Entry;
    if (!kind) {
      std::size_t texts = 0;
      std::size_t ranges = 0;
      for (std::size_t r = first_row; r < end_row; ++r) {
        const std::string_view text = cell_text(grid, r, c);
        if (text.empty()) continue;
        ++texts;
        if (time_range_only(text)) ++ranges;
      }
      const bool times = texts > 0 && ranges * kShareDenominator >= texts * kShareNumerator;
      kind = times ? DayColumnKind::Time : DayColumnKind::Entry;
    }
    columns.push_back({c, *kind});
  }
  return columns;
}

std::vector<std::string> name_column_texts(const SheetContext& context,
                                           std::span<const GridBlock> grids) {
  std::vector<std::string> texts;
  for (const GridBlock& g : grids) {
    if (!g.name_column) continue;
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string_view text = cell_text(context.grid, r, *g.name_column);
      if (!text.empty()) texts.emplace_back(text);
    }
  }
  return texts;
}

bool names_look_like_headers(const SheetContext& context, std::span<const GridBlock> grids) {
  std::size_t texts = 0;
  std::size_t headings = 0;
  std::size_t name_like = 0;
  for (const GridBlock& g : grids) {
    if (!g.name_column) continue;
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string_view text = cell_text(context.grid, r, *g.name_column);
      if (text.empty()) continue;
      const std::string folded = fold_text(text);
      // Notes and hours rows belong under a grid of people or jobs.
      if (extra_row(folded)) continue;
      ++texts;
      const auto role = header_role(folded);
      if (!role || is_crew_label(folded)) continue;
      if (!name_like_heading(folded, *role) ||
          is_heading_row(context.grid, r, row_start(g), row_end(g))) {
        ++headings;
      } else {
        ++name_like;
      }
    }
  }
  // "Reg" or "OT" is a heading only among other headings.
  if (headings > 0) headings += name_like;
  return texts >= 1 && 2 * headings >= texts;
}

PeopleOrJobs choose_people_or_jobs(const SheetContext& context, std::span<const GridBlock> grids) {
  GridMemo memo(context);
  return people_or_jobs(context, grids, memo);
}

SheetReading read_grid_cells(const SheetContext& context, std::span<const HeaderBlock> headers,
                             std::span<const GridBlock> grids, bool jobs, Orientation orientation) {
  GridMemo memo(context);
  return cells_reading(context, headers, grids, jobs, orientation, memo);
}

namespace {

// A row label's day-off kind. A holiday's own name ("Christmas", "Easter")
// names a day, not a group of people off: as a row label it is a job ("Easter"
// for Easter Rd). "Holiday" and its like still head a row of people off.
std::optional<OffKind> row_off_kind(std::string_view folded) {
  const auto kind = off_kind(folded);
  if (kind != OffKind::Holiday) return kind;
  for (const std::string& word : folded_words(folded)) {
    if (word == "holiday" || word == "hol" || word == "feriado" || word == "festivo") return kind;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OffKind> label_off_kind(std::string_view label) {
  const std::string folded = fold_text(label);
  if (const auto kind = row_off_kind(folded)) return kind;
  const std::size_t cut = folded.find_first_of("&,/");
  if (cut == std::string::npos) return std::nullopt;
  return row_off_kind(trim_white_space(std::string_view(folded).substr(0, cut)));
}

bool row_has_data_cell(const Grid& grid, std::size_t row, std::span<const DayColumn> columns,
                       Date today) {
  return std::any_of(columns.begin(), columns.end(), [&](const DayColumn& dc) {
    const std::string_view text = cell_text(grid, row, dc.column);
    return !text.empty() && !grid_date(grid, row, dc.column) && !is_title_line(text, today) &&
           !header_role(fold_text(text));
  });
}

LayoutKind grid_layout(bool jobs, Orientation orientation) {
  if (orientation == Orientation::AsRead)
    return jobs ? LayoutKind::JobByDay : LayoutKind::PersonByDay;
  return jobs ? LayoutKind::DayByJob : LayoutKind::DayByPerson;
}

std::vector<SheetReading> read_grid(const SheetContext& context, Orientation orientation) {
  std::vector<HeaderBlock> blocks = find_header_blocks(context);
  if (blocks.empty() || blocks.size() > kMaxHeaderBlocks) return {};
  place_weekday_blocks(blocks);
  const std::vector<BlockBounds> bounds = block_bounds(context.grid, blocks);
  if (blocks_overlap_too_much(context.grid, blocks, bounds)) return {};
  GridMemo memo(context);
  const std::vector<GridBlock> grids = grids_within(context, blocks, bounds, memo);
  if (names_look_like_headers(context, grids)) return {};

  const PeopleOrJobs scores = people_or_jobs(context, grids, memo);
  const bool jobs = scores.people < scores.jobs;
  std::vector<SheetReading> readings;
  readings.push_back(cells_reading(context, blocks, grids, jobs, orientation, memo));
  if (std::abs(scores.people - scores.jobs) < kPeopleOrJobsMargin)
    readings.push_back(cells_reading(context, blocks, grids, !jobs, orientation, memo));
  return readings;
}

}  // namespace kestrova
