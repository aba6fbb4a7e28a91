// The block step of the grid reader: each header block's body bounds, label
// column and day columns with their kinds.
#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_grid_internal.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// Label columns score the sum of their texts' scores, plus this much per
// column index, so that of two equal columns the one nearer the dates wins.
constexpr float kColumnTieBreak = 0.001f;

// A heading of what a grid itself holds: its labels (people, jobs, crews, a
// half of a name) and its day entries ("Name | Job | Job" repeats a grid's
// own header).
bool grid_own_heading(std::string_view folded) {
  const auto role = header_role(folded);
  if (role == HeaderRole::Person || role == HeaderRole::Job || role == HeaderRole::Crew ||
      name_part_header(folded) || header_lists_surname_first(folded))
    return true;
  const auto kind = day_column_kind(folded);
  return kind == DayColumnKind::Morning || kind == DayColumnKind::Afternoon ||
         kind == DayColumnKind::Entry;
}

}  // namespace

// A row of column headings ("Employee | Start | End | Hours") in the strip
// [left, right): two or more header words, more than half of its filled cells,
// and no date.
bool is_heading_row(const Grid& grid, std::size_t row, std::size_t left, std::size_t right) {
  std::size_t filled = 0;
  std::size_t words = 0;
  for (std::size_t c = left; c < right; ++c) {
    if (!is_filled(grid, row, c)) continue;
    if (grid_date(grid, row, c)) return false;
    ++filled;
    const std::string folded = fold_text(cell_text(grid, row, c));
    if (header_role(folded) || day_column_kind(folded) || name_part_header(folded) ||
        header_lists_surname_first(folded))
      ++words;
  }
  return words >= 2 && 2 * words > filled;
}

namespace {

// A line alone on its row that titles a table of another kind: "Phone List".
bool titles_another_table(const Grid& grid, std::size_t row, const BlockBounds& b) {
  const std::optional<std::size_t> only = first_filled(grid, row);
  return only && *only >= b.left && *only < b.right && filled_count(grid, row) == 1 &&
         is_other_table_title(fold_text(cell_text(grid, row, *only)));
}

// A block's body ends where a table of another kind begins under it, after a
// blank row of the sheet: "Employee | Phone" or "Job | Super" over rows of
// their own, or a title such as "Phone List" over them. A notes or hours row
// is the grid's own, blank row or not.
std::size_t body_end(const Grid& grid, const HeaderBlock& block, const BlockBounds& b) {
  for (std::size_t r = block.date_row + 2; r < b.end_row; ++r) {
    if (!after_blank_row(grid, r) ||
        (!heads_another_table(grid, r, b.left, b.right, grid_own_heading) &&
         !titles_another_table(grid, r, b)))
      continue;
    const std::optional<std::size_t> label = first_filled(grid, r);
    if (label && extra_row(fold_text(cell_text(grid, r, *label)))) continue;
    return r;
  }
  return b.end_row;
}

}  // namespace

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

namespace {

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

// A person a row is under, named in a column beside the row's label:
// "Job | Foreman | Mon" books the job's crew, not the foreman.
bool is_lead_heading(std::string_view folded) {
  static constexpr std::array<std::string_view, 19> kLeads = {
      "foreman",         "lead",           "leadman",    "lead man",
      "crew lead",       "crew leader",    "super",      "supt",
      "supervisor",      "superintendent", "site super", "pm",
      "project manager", "manager",        "gc",         "capataz",
      "encargado",       "jefe",           "boss"};
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":.", TextEnds::Back));
  return std::find(kLeads.begin(), kLeads.end(), key) != kLeads.end();
}

// How surely a heading names a grid's row labels: 2 for people or a half of
// a name, 1 for jobs or crews, 0 for anything else, a person the row is under
// included. Beside a column of people, a "Job" column says which job each
// row is on.
int names_the_labels(std::string_view folded) {
  if (name_part_header(folded) || header_lists_surname_first(folded)) return 2;
  if (is_lead_heading(folded)) return 0;
  const auto role = header_role(folded);
  if (role == HeaderRole::Person) return 2;
  return role == HeaderRole::Job || role == HeaderRole::Crew ? 1 : 0;
}

// Whether most of the filled cells of column c in a block's rows are each one
// time span ("7a-3p", "19:00-07:00"): a shift's hours, not a week's total.
bool holds_time_spans(const Grid& grid, const GridBlock& g, std::size_t c) {
  std::size_t filled = 0;
  std::size_t spans = 0;
  for (std::size_t r = g.first_row; r < g.end_row; ++r) {
    const std::string_view text = cell_text(grid, r, c);
    if (trim_white_space(text).empty()) continue;
    ++filled;
    if (time_range_only(text)) ++spans;
  }
  return filled > 0 && 2 * spans > filled;
}

// The "Job" column beside a column of people, a column of "AM" and "PM" and
// one of each row's hours beside the names, in the strip [left, end) left of
// a block's dates.
void find_row_columns(const SheetContext& ctx, GridBlock& g, std::size_t left, std::size_t end) {
  const Grid& grid = ctx.grid;
  if (!g.name_column ||
      header_role(fold_text(cell_text(grid, g.date_row, *g.name_column))) == HeaderRole::Job)
    return;
  for (std::size_t c = left; c < end; ++c) {
    if (c == *g.name_column || c == g.name_partner) continue;
    const std::string folded = fold_text(cell_text(grid, g.date_row, c));
    if (!g.job_column && header_role(folded) == HeaderRole::Job && !is_lead_heading(folded)) {
      g.job_column = c;
      continue;
    }
    if (!g.time_column && day_column_kind(folded) == DayColumnKind::Time) {
      if (holds_time_spans(grid, g, c)) g.time_column = c;
      continue;
    }
    std::size_t parts = 0;
    bool other = false;
    for (std::size_t r = g.first_row; r < g.end_row && !other; ++r) {
      const std::string_view text = cell_text(grid, r, c);
      if (trim_white_space(text).empty() || is_used(ctx, r, c)) continue;
      const auto part = part_of_day_word(fold_text(text));
      if (part == PartOfDay::Morning || part == PartOfDay::Afternoon) {
        ++parts;
      } else {
        other = true;
      }
    }
    if (!other && parts >= 2 && !g.part_column) g.part_column = c;
  }
}

// The label column of a block: the best-scoring column left of its dates.
// Where a heading over one of them names the labels ("Job", "Name", "First
// name"), only such columns are the label: a "Foreman", "Phone" or "Trade"
// beside them says something about the row. `heading_rows` are the block's
// header row and its sub-header row, if any.
std::optional<std::size_t> best_name_column(const SheetContext& ctx, GridMemo& memo,
                                            std::size_t left, std::size_t first_date_col,
                                            std::span<const std::size_t> heading_rows,
                                            std::size_t first_row, std::size_t end_row) {
  std::optional<std::size_t> best;
  float best_score = 0;
  int best_labelled = 0;
  for (std::size_t c = left; c < first_date_col; ++c) {
    float sum = 0;
    std::size_t texts = 0;
    for (std::size_t r = first_row; r < end_row; ++r) {
      if (is_used(ctx, r, c)) continue;
      const std::string_view text = cell_text(ctx.grid, r, c);
      if (text.empty() || is_totals_label(fold_text(text))) continue;
      const TextScores scores = memo.label_scores(text);
      sum += std::max(scores.person, scores.site);
      ++texts;
    }
    if (texts == 0) continue;
    int labelled = 0;
    for (const std::size_t r : heading_rows) {
      const std::string_view heading = cell_text(ctx.grid, r, c);
      if (heading.empty()) continue;
      labelled = names_the_labels(fold_text(heading));
      break;
    }
    const float mean = sum / static_cast<float>(texts);
    const float score = mean * static_cast<float>(texts) + kColumnTieBreak * static_cast<float>(c);
    if (!best || labelled > best_labelled || (labelled == best_labelled && score > best_score)) {
      best = c;
      best_score = score;
      best_labelled = labelled;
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

}  // namespace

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
    std::vector<std::size_t> heading_rows = {block.date_row};
    if (sub) heading_rows.push_back(*sub);
    g.name_column = best_name_column(ctx, memo, b.left, block.columns.front(), heading_rows,
                                     g.first_row, g.end_row);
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

    find_row_columns(ctx, g, b.left, block.columns.front());

    const std::size_t step = column_step(block.columns);
    for (std::size_t i = 0; i < block.columns.size(); ++i) {
      const std::size_t c = block.columns[i];
      std::size_t end = 0;
      if (i + 1 < block.columns.size()) {
        end = block.columns[i + 1];
      } else {
        end = std::min(c + step, b.right);
        for (std::size_t x = c + 1; x < end; ++x) {
          if (is_filled(grid, block.date_row, x) &&
              !is_day_hours_heading(cell_text(grid, block.date_row, x))) {
            end = x;
            break;
          }
        }
      }
      g.days.push_back(
          {classify_day_columns(ctx, c, end, g.name_column, sub, g.first_row, g.end_row),
           block.dates[i]});
      g.days.back().holiday = i < block.holiday.size() && block.holiday[i];
    }
    grids.push_back(std::move(g));
  }
  return grids;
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

bool is_day_hours_heading(std::string_view text) {
  // Such headings are a word or two ("Hrs", "OT", "Hours worked"); a name or a
  // job beside a date is not folded for nothing.
  constexpr std::size_t kLongest = 12;
  const std::string_view t = trim_white_space(text);
  if (t.empty() || t.size() > kLongest) return false;
  const char first = ascii_lower(t.front());
  if (first != 'h' && first != 'o' && first != 'r' && first != 't' && first != 's') return false;
  const std::string folded = fold_text(t);
  return header_role(folded) == HeaderRole::Hours || day_column_kind(folded) == DayColumnKind::Time;
}

bool is_holiday_heading(std::string_view text) {
  // Holiday names are a few words ("Thanksgiving", "Christmas Day", "Dia de
  // la Independencia"); a name or a job among the headers is not folded for
  // nothing.
  constexpr std::size_t kLongest = 32;
  const std::string_view t = trim_white_space(text);
  if (t.size() < 3 || t.size() > kLongest || may_hold_digit(t)) return false;
  return off_kind(fold_text(t)) == OffKind::Holiday;
}

std::vector<DayColumn> classify_day_columns(const SheetContext& context, std::size_t first,
                                            std::size_t end, std::optional<std::size_t> name_column,
                                            std::optional<std::size_t> sub_header_row,
                                            std::size_t first_row, std::size_t end_row) {
  const Grid& grid = context.grid;
  const std::size_t date_row = (sub_header_row ? *sub_header_row : first_row) - 1;
  std::vector<DayColumn> columns;
  for (std::size_t c = first; c < end; ++c) {
    if (c == name_column) continue;
    std::optional<DayColumnKind> kind;
    if (sub_header_row) kind = day_column_kind(fold_text(cell_text(grid, *sub_header_row, c)));
    if (!kind && columns.empty()) kind = DayColumnKind::Entry;
    if (!kind && is_day_hours_heading(cell_text(grid, date_row, c))) kind = DayColumnKind::Time;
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

}  // namespace kestrova
