// Pasted text through the grid into the list reader, with and without answers
// that pick column roles and refuse fill-downs. Traps on a broken invariant of
// the reading.
#include <cstdint>
#include <string>

#include "core/layout/grid.h"
#include "core/layout/layout_list.h"
#include "core/layout/layout_sheet.h"
#include "layout_fuzzing.h"

namespace {

using namespace kestrova;
using fuzzing::check;

void check_reading(const Grid& grid, const SheetReading& reading) {
  check(reading.layout == LayoutKind::LongList);
  check(reading.arrangement == BlockArrangement::Single);
  check(reading.read + reading.unread >= reading.read);
  for (const Assignment& a : reading.assignments) {
    check(reading.dates.contains(a.date));
    fuzzing::check_shape(a);
    check(!a.unstaffed || !a.note);
  }
  check(reading.assignments.empty() == reading.dates.empty());
  for (const Column& c : reading.columns) {
    bool known = false;
    for (const Role role : kRoles) known = known || role_label(role) == c.role;
    check(known);
    bool in_grid = false;
    for (const std::uint32_t col : grid.col_map) in_grid = in_grid || col == c.index;
    check(in_grid);
  }
  check(reading.notes.size() <= 1);
}

// Every role picked for one of the first columns, and the date fill-down refused.
Answers role_picks() {
  Answers picks;
  for (std::size_t i = 0; i < kRoles.size(); ++i) {
    const std::string header = "Column " + std::to_string(i % 4 + 1);
    picks.items.push_back(
        {ColumnRole{header, {}, {}}, AnswerPick{std::string(role_label(kRoles[i]))}});
  }
  picks.items.push_back({FillDown{"Date", 0}, AnswerNo{}});
  return picks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::PastedSheet sheet(data, size);
  const Answers picks = role_picks();
  for (const Answers* answers : {&sheet.answers, &picks}) {
    const SheetContext ctx = find_crews(sheet.grid, sheet.today, *answers, sheet.matcher);
    if (const auto reading = read_list(ctx)) check_reading(sheet.grid, *reading);
  }
  return 0;
}
