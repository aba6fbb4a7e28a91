/*
 * Parses A1-style references into zero-based positions that are checked against the largest sheet.
 * It also maps the error texts to codes in the order ErrorValue lists them. parse_ref_range builds
 * on parse_cell_ref and orders the two corners.
 */
#include "sheet_cells.h"

#include <algorithm>
#include <array>

namespace kestrova::spreadsheet {

std::optional<CellRef> parse_cell_ref(std::string_view ref) {
  std::size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint32_t col = 0;
  std::size_t letters = 0;
  // At most four letters are read. A fifth letter stops this loop, and the digit loop then rejects
  // it. Example: "AB12" gives col 1*26+2 = 28 and row 12, returned as {11, 27}.
  for (; i < ref.size() && letters < 4; ++i, ++letters) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
  }
  // kSheetColumns, 16384, is the value of "XFD", so any column past XFD fails here.
  if (letters == 0 || col > kSheetColumns) return std::nullopt;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint32_t row = 0;
  std::size_t digits = 0;
  for (; i < ref.size(); ++i, ++digits) {
    const char c = ref[i];
    // The eight-digit cap keeps row within uint32 before the range check. Any non-digit fails,
    // including a trailing space.
    if (c < '0' || c > '9' || digits >= 8) return std::nullopt;
    row = row * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Rows are one-based in the text, so "A0" is rejected.
  if (digits == 0 || row == 0 || row > kSheetRows) return std::nullopt;
  return CellRef{row - 1, col - 1};
}

std::optional<RefRange> parse_ref_range(std::string_view ref) {
  const auto colon = ref.find(':');
  const auto a = parse_cell_ref(ref.substr(0, colon));
  // Without a colon both corners are the same cell. The min and max make "C3:A1" give the same
  // range as "A1:C3".
  const auto b = colon == std::string_view::npos ? a : parse_cell_ref(ref.substr(colon + 1));
  if (!a || !b) return std::nullopt;
  return RefRange{{std::min(a->row, b->row), std::min(a->col, b->col)},
                  {std::max(a->row, b->row), std::max(a->col, b->col)}};
}

std::optional<std::uint8_t> error_code(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kTexts = {
      "#DIV/0!", "#N/A", "#NAME?", "#NULL!", "#NUM!", "#REF!", "#VALUE!", "#DATA!"};
  // The table index is the code, so the order must match ErrorValue's list.
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    if (text == kTexts[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace kestrova::spreadsheet
