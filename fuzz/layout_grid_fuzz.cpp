// Pasted text through the grid reader, in the sheet's own orientation and
// transposed, as the layout choice runs it. Traps on a broken invariant of the
// readings.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "core/layout/grid.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_sheet.h"
#include "layout_fuzzing.h"

namespace {

using namespace kestrova;
using fuzzing::check;

void check_reading(const Grid& grid, const SheetReading& r, Orientation orientation) {
  const auto code = static_cast<int>(r.layout);
  check(code >= 1 && code <= 4 && (code - 1) % 2 == static_cast<int>(orientation));
  check(r.layout_options.empty() && !r.roster);
  // Cells are sheet positions: inside the sheet in its own orientation.
  const auto last = [](const std::vector<std::uint32_t>& map) {
    return map.empty() ? 0u : *std::max_element(map.begin(), map.end());
  };
  const std::uint32_t last_row = last(grid.transposed ? grid.col_map : grid.row_map);
  const std::uint32_t last_col = last(grid.transposed ? grid.row_map : grid.col_map);
  for (const Assignment& a : r.assignments) {
    check(r.dates.contains(a.date));
    check(a.cell.row <= last_row && a.cell.col <= last_col && a.cell.sheet == grid.sheet_index);
    fuzzing::check_shape(a);
  }
  for (const JobDay& d : r.job_status_days) check(r.dates.contains(d.date));
  // A doubtful name pair in a cell ("Wrzesniak, Ben") is asked about.
  for (const Question& q : r.questions)
    check(std::holds_alternative<WeekdayMismatch>(q) || std::holds_alternative<FillDown>(q) ||
          std::holds_alternative<CellMeaning>(q));
  check(r.columns.size() <= grid.col_map.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::PastedSheet sheet(data, size);
  for (const auto& [g, orientation] : {std::pair{&sheet.grid, Orientation::AsRead},
                                       std::pair{&sheet.turned, Orientation::Transposed}}) {
    const std::vector<SheetReading> readings = read_grid(sheet.context(*g), orientation);
    check(readings.size() <= 2);
    for (const SheetReading& r : readings) check_reading(*g, r, orientation);
    if (readings.size() == 2) check(readings[0].layout != readings[1].layout);
  }
  return 0;
}
