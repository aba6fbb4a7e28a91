// Pasted text through the grid into the layout readers' shared machinery: the
// sheet context of the grid and of its transposed copy, and every cell emitted
// as a job row's cell. Traps on a broken invariant of the records.
#include <cstdint>
#include <string_view>
#include <vector>

#include "grid.h"
#include "layout_emit.h"
#include "layout_sheet.h"

namespace {

using namespace kestrova;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_context(const Grid& grid, const SheetContext& ctx) {
  for (const GridPos& p : ctx.used_cells)
    check(p.row < grid.row_map.size() && p.col < grid.col_map.size());
  check(!ctx.roster || !ctx.roster->empty());
  for (const auto& [key, crew] : ctx.crews) check(!key.empty() && !crew.members.empty());
  for (const WeekHeading& h : ctx.week_headings) {
    const auto week = week_heading_date(ctx.week_headings, h.row, h.col, h.col + 1);
    check(week && week->weekday() == 0);
  }
}

// Every cell of the grid, as the cell of a job row for the job in column 0.
void check_emission(const Grid& grid, const SheetContext& ctx) {
  SheetReading reading;
  const Date date = *Date::from_ymd(2026, 10, 12);
  for (std::size_t r = 0; r < grid.row_map.size(); ++r) {
    for (std::size_t c = 1; c < grid.col_map.size(); ++c) {
      const CellParse parse = parse_cell(cell_text(grid, r, c), false);
      push_cell(reading, ctx.crews, cell_text(grid, r, 0), date, parse, {}, cell_ref(grid, r, c));
    }
  }
  for (const Assignment& a : reading.assignments) {
    check(a.start.has_value() == a.end.has_value());
    if (a.unstaffed)
      check(!a.person && a.job && !a.start && !a.status);
    else if (a.status)
      check(a.person && !a.job && !a.start);
    else
      check(a.person && a.job);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> notes;
  const Grid grid = build_grid(read_delimited(text, "Pasted", notes), 0);
  const Grid turned = transpose(grid);
  const Answers answers;
  const NoModel matcher;
  const Date today = *Date::from_ymd(2026, 10, 10);
  for (const Grid* g : {&grid, &turned}) {
    const SheetContext ctx = find_crews(*g, today, answers, matcher);
    check_context(*g, ctx);
    check_emission(*g, ctx);
  }
  return 0;
}
