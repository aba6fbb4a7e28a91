// Pasted text through the grid into the layout readers' shared machinery: the
// sheet context of the grid and of its transposed copy, and every cell emitted
// as a job row's cell. Traps on a broken invariant of the records.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/layout/grid.h"
#include "core/layout/layout_emit.h"
#include "core/layout/layout_sheet.h"
#include "layout_fuzzing.h"

namespace {

using namespace kestrova;
using fuzzing::check;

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
  for (const Assignment& a : reading.assignments) fuzzing::check_shape(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::PastedSheet sheet(data, size);
  for (const Grid* g : {&sheet.grid, &sheet.turned}) {
    const SheetContext ctx = sheet.context(*g);
    check_context(*g, ctx);
    check_emission(*g, ctx);
  }
  return 0;
}
