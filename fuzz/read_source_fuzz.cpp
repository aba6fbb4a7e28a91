#include <cstdint>

#include "core/read/read_source.h"
#include "core/text/text.h"

// Any bytes as a file: the read either fails with a read error or gives at
// least one sheet whose cells' kinds agree with their texts and whose merged
// ranges are well-formed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kestrova::ReadResult book =
      kestrova::read_source(kestrova::SourceFile{"fuzz.csv", kestrova::Bytes(data, data + size)});
  if (!book) return 0;
  if (book->sheets.empty()) __builtin_trap();
  if (book->format == kestrova::SourceFormat::Delimited && book->sheets.size() != 1)
    __builtin_trap();
  for (const auto& sheet : book->sheets) {
    for (const auto& row : sheet.rows) {
      for (const auto& cell : row) {
        const bool blank = kestrova::trim_white_space(cell.text).empty();
        if (cell.kind == kestrova::CellKind::Text && blank) __builtin_trap();
        if (cell.kind == kestrova::CellKind::Empty && !blank) __builtin_trap();
      }
    }
    for (const auto& m : sheet.merged) {
      if (m.first_row > m.last_row || m.first_col > m.last_col) __builtin_trap();
    }
  }
  return 0;
}
