#pragma once
// What the layout readers' fuzz targets share: the input read as pasted text,
// and the invariants they trap on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/layout/grid.h"
#include "core/layout/layout_sheet.h"
#include "core/model/reading.h"
#include "core/read/read_delimited.h"

namespace kestrova::fuzzing {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// One of the three shapes: work, a day off, an open slot. Work names its job,
// unless it is a shift known only by its hours or a day marked as worked.
inline void check_shape(const Assignment& a) {
  check(a.start.has_value() == a.end.has_value());
  if (a.unstaffed)
    check(!a.person && a.job && !a.start && !a.status);
  else if (a.status)
    check(a.person && !a.job && !a.start);
  else
    check(a.person && (a.job || a.start || a.marked));
}

// The input as pasted text, in its own orientation and transposed, with what
// the layout readers take besides: no answers, the matcher without a model and
// a fixed today.
struct PastedSheet {
  Grid grid;
  Grid turned;
  Answers answers;
  NoModel matcher;
  Date today = *Date::from_ymd(2026, 10, 10);

  PastedSheet(const std::uint8_t* data, std::size_t size)
      : grid(read(data, size)), turned(transpose(grid)) {}

  // The sheet context of one of the two grids; it refers to this sheet.
  SheetContext context(const Grid& g) const { return find_crews(g, today, answers, matcher); }

 private:
  static Grid read(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> notes;
    return build_grid(read_delimited(text, "Pasted", notes), 0);
  }
};

}  // namespace kestrova::fuzzing
