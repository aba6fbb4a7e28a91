#pragma once
// The grid reader's own parts, shared by its files: the memo of one reading of
// the grid, the block bounds, and the row helpers the header, block, label,
// choice and cell steps all use. Only the grid reader's files include it; the
// steps others may call are in layout_grid.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_memo.h"
#include "core/layout/cells.h"
#include "core/layout/grid.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_sheet.h"
#include "core/text/classify.h"

namespace kestrova {

// A share of matching rows or cells of at least 6 in 10 decides (the column
// repeats the names; the column holds times).
inline constexpr std::size_t kShareNumerator = 6;
inline constexpr std::size_t kShareDenominator = 10;

// A cell listing several people, each of whom reads as a person.
inline constexpr float kCrowdedPerson = 0.5f;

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
// reading of the grid keeps each text's results once, and its parses and
// scores are those every reader of the sheet shares when the context carries
// them. A reference one lookup gives stays valid until the next lookup of the
// same kind (parse in one mode, scores, stats).
class GridMemo {
 public:
  explicit GridMemo(const SheetContext& ctx)
      : parses_(ctx.parses ? *ctx.parses : own_parses_), numbers_(ctx.numbers) {
    if (ctx.parses == nullptr) own_parses_.set_schedule(ctx.grid);
    if (numbers_ != nullptr) stats_by_number_.reset(numbers_->count());
  }
  GridMemo(const GridMemo&) = delete;
  GridMemo& operator=(const GridMemo&) = delete;

  const CellParse& parse(std::string_view text, bool jobs_mode) {
    return parses_.get(text, jobs_mode);
  }
  // The parse of the text of grid cell (row, col): by the text's number when
  // the context carries the grid's numbers (no hashing), else by the text.
  const CellParse& parse(std::size_t row, std::size_t col, std::string_view text, bool jobs_mode) {
    if (numbers_ == nullptr) return parse(text, jobs_mode);
    std::vector<const CellParse*>& by_number = parse_by_number_[jobs_mode ? 1 : 0];
    if (by_number.empty()) by_number.assign(numbers_->count(), nullptr);
    const CellParse*& kept = by_number[numbers_->at(row, col)];
    if (kept != nullptr) return *kept;
    const CellParse& parse = parses_.get(text, jobs_mode);
    if (parses_.keeps(parse)) kept = &parse;
    return parse;
  }

  float person(std::string_view text) { return parses_.person(text); }
  float site(std::string_view text) { return parses_.site(text); }
  // A row label's scores: one written surname first ("Mcdonough, Penelope")
  // scores as the name it writes ("Penelope Mcdonough"), not as a text with
  // a comma in it.
  TextScores label_scores(std::string_view label) {
    if (label.find(',') != std::string_view::npos) {
      if (const auto name = comma_name(label)) {
        const std::string in_order = std::string(name->right) + " " + std::string(name->left);
        return {parses_.person(in_order), parses_.site(in_order)};
      }
    }
    return {person(label), site(label)};
  }
  // What the schedule writes of its people (CellParses::evidence).
  const EvidenceSource* evidence() { return parses_.evidence(); }

  const CellStats& stats(std::string_view text) {
    return stats_.get(text, [&](std::string_view t) { return compute_stats(t); });
  }
  // The stats of the text of grid cell (row, col): by the text's number when
  // the context carries the grid's numbers (no hashing), else by the text.
  const CellStats& stats(std::size_t row, std::size_t col, std::string_view text) {
    if (numbers_ == nullptr) return stats(text);
    return stats_by_number_.get(numbers_->at(row, col), text,
                                [&](std::string_view t) { return compute_stats(t); });
  }

 private:
  CellStats compute_stats(std::string_view t) {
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
  }

  CellParses own_parses_;
  CellParses& parses_;
  const TextNumbers* numbers_;
  TextMemo<CellStats> stats_;
  ByTextNumber<CellStats> stats_by_number_;
  // Per mode and text number, the parse the shared memo keeps; made on first use.
  std::vector<const CellParse*> parse_by_number_[2];
};

inline bool is_used(const SheetContext& ctx, std::size_t row, std::size_t col) {
  return !ctx.used_cells.empty() && ctx.used_cells.contains({row, col});
}

// A heading on a header row of a day's own narrow column of hours or times
// ("Mon 10/12 | Hrs | Tue 10/13 | Hrs"): it belongs to the day before it, so
// it neither ends the run of days nor names anything to read.
bool is_day_hours_heading(std::string_view text);
// A header that names a holiday ("Thanksgiving", "Christmas Day") where a
// day's date would stand: the day is in the week, and closed.
bool is_holiday_heading(std::string_view text);

// Block grids (layout_grid_blocks.cpp).

// The strip of columns [left, right) a block owns on its header row, and the
// end of its body rows.
struct BlockBounds {
  std::size_t left = 0;
  std::size_t right = 0;
  std::size_t end_row = 0;
};

// A row of column headings in the strip [left, right).
bool is_heading_row(const Grid& grid, std::size_t row, std::size_t left, std::size_t right);

// Each block's bounds, in the order find_header_blocks gives.
std::vector<BlockBounds> block_bounds(const Grid& grid, std::span<const HeaderBlock> blocks);

// Whether the blocks' bodies cover the grid more than kBlockAreaFactor times.
bool blocks_overlap_too_much(const Grid& grid, std::span<const HeaderBlock> blocks,
                             std::span<const BlockBounds> bounds);

// One GridBlock per header block within its bounds.
std::vector<GridBlock> grids_within(const SheetContext& ctx, std::span<const HeaderBlock> blocks,
                                    std::span<const BlockBounds> bounds, GridMemo& memo);

// Row labels (layout_grid_labels.cpp).

inline bool is_content(DayColumnKind kind) {
  return kind == DayColumnKind::Morning || kind == DayColumnKind::Afternoon ||
         kind == DayColumnKind::Entry;
}

inline std::optional<PartOfDay> column_part(DayColumnKind kind) {
  if (kind == DayColumnKind::Morning) return PartOfDay::Morning;
  if (kind == DayColumnKind::Afternoon) return PartOfDay::Afternoon;
  return std::nullopt;
}

// The columns [row_start, row_end) of a block's rows.
std::size_t row_start(const GridBlock& g);
std::size_t row_end(const GridBlock& g);

// A row's label: the name-column cell, or the first and last name cells joined.
std::string row_label(const Grid& grid, const GridBlock& g, std::size_t row);

// What a row under a grid's header holds besides people or jobs: the day's
// notes ("Notes", "Comments"), or the hours worked ("Hours", "Total hours").
enum class ExtraRow : std::uint8_t { Notes, Hours };

// The extra row a folded label names ("Notes:", "Total hours").
std::optional<ExtraRow> extra_row(std::string_view folded);

// A cell a spreadsheet typed as a time of day or a true/false value: the
// column of another table, never a person or a job.
inline bool is_typed_value(const Cell& cell) {
  return cell.kind == CellKind::Time || cell.kind == CellKind::Bool;
}

// Some cell of the row in the block's day columns is filled and not used.
bool block_row_has_data(const SheetContext& ctx, const GridBlock& g, std::size_t row);

// The people-or-jobs choice (layout_grid.cpp) and the cell reader
// (layout_grid_cells.cpp), over one memo.
PeopleOrJobs people_or_jobs(const SheetContext& context, std::span<const GridBlock> grids,
                            GridMemo& memo);
SheetReading cells_reading(const SheetContext& context, std::span<const HeaderBlock> headers,
                           std::span<const GridBlock> grids, bool jobs, Orientation orientation,
                           GridMemo& memo);

}  // namespace kestrova
