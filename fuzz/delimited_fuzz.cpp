/*
 * Fuzz target that reads arbitrary bytes as pasted delimited text and traps when any cell's kind
 * is neither Empty nor Text.
 */
#include <cstdint>
#include <string_view>

#include "core/read/read_delimited.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> notes;
  kestrova::Sheet sheet = kestrova::read_delimited(text, "Pasted", notes);
  // Every cell is either empty or has a non-white-space character.
  for (const auto& row : sheet.rows) {
    for (const auto& cell : row) {
      if (cell.kind != kestrova::CellKind::Empty && cell.kind != kestrova::CellKind::Text)
        __builtin_trap();
    }
  }
  return 0;
}
