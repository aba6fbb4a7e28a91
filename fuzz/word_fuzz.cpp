#include <cstdint>
#include <span>
#include <utility>

#include "core/read/read_word.h"
#include "core/read/read_zip.h"

// The Word table reader over arbitrary document XML, or over a whole package
// when the input starts with a ZIP signature: it either fails or gives a sheet
// whose merged ranges are well-formed and whose cells are text cells.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> part(data, size);
  kestrova::Bytes entry;
  if (size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4) {
    auto package = kestrova::open_zip_package(part);
    if (!package) return 0;
    for (const auto& name : kestrova::zip_entry_names(*package))
      (void)kestrova::read_zip_entry(*package, name);
    auto document = kestrova::read_zip_entry(*package, "word/document.xml");
    if (!document) return 0;
    entry = std::move(*document);
    part = entry;
  }
  const auto sheet = kestrova::read_word_tables(part, "fuzz.docx");
  if (!sheet) return 0;
  for (const auto& row : sheet->rows) {
    for (const auto& cell : row) {
      if (cell.kind != kestrova::CellKind::Empty && cell.kind != kestrova::CellKind::Text)
        __builtin_trap();
    }
  }
  for (const auto& m : sheet->merged) {
    if (m.first_row > m.last_row || m.first_col > m.last_col) __builtin_trap();
    if (m.last_col - m.first_col >= kestrova::kMaxWordSpan) __builtin_trap();
    if (m.last_row >= sheet->rows.size()) __builtin_trap();
  }
  return 0;
}
