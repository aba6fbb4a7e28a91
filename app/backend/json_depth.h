#pragma once
// How deeply a JSON text nests, told before it is parsed. A parsed value is
// copied and written out by calls that recurse once per level, so a line
// nested tens of thousands deep would exhaust the stack; lines from outside
// are measured first and refused beyond kMaxJsonDepth.
#include <cstddef>
#include <string_view>

namespace kestrova {

// Far beyond anything the page sends (its deepest arguments are rows of
// cells, three levels).
inline constexpr std::size_t kMaxJsonDepth = 1000;

// Whether no array or object in `text` lies more than `limit` levels deep (the
// outermost one is level 1). Brackets inside strings do not count. A text that
// is not JSON gets an answer too and is left to the parser. Linear in the
// text; allocates nothing.
bool json_depth_within(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace kestrova
