// The grid reader's entry, read_grid, and the choice of people or jobs it
// makes between the blocks and the cells. Its steps: layout_grid_headers.cpp
// (header runs into blocks), layout_grid_blocks.cpp (each block's bounds,
// label column and day columns), layout_grid_labels.cpp (row labels) and
// layout_grid_cells.cpp (the cell reader).
#include "core/layout/layout_grid.h"

#include <cmath>

#include "core/layout/layout_grid_internal.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// A row labelled with a day-off word ("Vacation") speaks for jobs down the side.
constexpr float kOffLabelBonus = 0.3f;
constexpr float kHalf = 0.5f;

// A label that is a title, a footer, a totals row, or a roster or crew heading.
// The label of a row with data is never a month title: "12 March St" is an
// address.
bool is_skipped_label(std::string_view label, Date today, bool has_data) {
  if (is_title_line(label, today, !has_data) || is_footer_line(label)) return true;
  const std::string folded = fold_text(label);
  return is_totals_label(folded) || is_roster_heading(folded, has_data) || is_crew_header(folded);
}

float mean_or_zero(float sum, std::size_t count) {
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

}  // namespace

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
          const TextScores scores = memo.label_scores(label);
          label_person_sum += scores.person;
          label_site_sum += scores.site;
        }
      }
      for (const DayColumns& day : g.days) {
        for (const DayColumn& dc : day.columns) {
          if (!is_content(dc.kind)) continue;
          const Cell& cell = grid_cell(grid, r, dc.column);
          if (cell.text.empty() || is_used(context, r, dc.column) || is_typed_value(cell)) continue;
          const CellStats& st = memo.stats(r, dc.column, cell.text);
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

PeopleOrJobs choose_people_or_jobs(const SheetContext& context, std::span<const GridBlock> grids) {
  GridMemo memo(context);
  return people_or_jobs(context, grids, memo);
}

LayoutKind grid_layout(bool jobs, Orientation orientation) {
  if (orientation == Orientation::AsRead)
    return jobs ? LayoutKind::JobByDay : LayoutKind::PersonByDay;
  return jobs ? LayoutKind::DayByJob : LayoutKind::DayByPerson;
}

std::vector<SheetReading> read_grid(const SheetContext& context, Orientation orientation) {
  std::vector<HeaderBlock> blocks = find_header_blocks(context);
  if (blocks.size() > kMaxHeaderBlocks && context.too_many_blocks) *context.too_many_blocks = true;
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
