#pragma once
// Small pieces of cell reading the workbook formats share: A1-style cell
// references and the error texts a file may hold.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::spreadsheet {

// The largest sheet a spreadsheet program makes: 1,048,576 rows, 16,384
// columns.
inline constexpr std::uint32_t kSheetRows = 1'048'576;
inline constexpr std::uint32_t kSheetColumns = 16'384;

// "A1" style reference: zero-based row and column, or nothing when malformed
// or outside the largest sheet. "$" marks are accepted.
struct CellRef {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};
std::optional<CellRef> parse_cell_ref(std::string_view ref);

// "A1:C3" (or a single "A1") as its corners, first row and column first.
struct RefRange {
  CellRef first;
  CellRef last;
};
std::optional<RefRange> parse_ref_range(std::string_view ref);

// Which error texts a file may hold, as error codes; nothing for other texts.
std::optional<std::uint8_t> error_code(std::string_view text);

}  // namespace kestrova::spreadsheet
