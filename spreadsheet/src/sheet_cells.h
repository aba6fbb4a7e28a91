#pragma once
// Gathers the values of a sheet as they stream past, in any order, and turns
// them into the dense used range, refusing ranges past kMaxRangeCells.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "spreadsheet.h"

namespace kestrova::spreadsheet {

// The text a sheet may hold in all its cells together. Cells that repeat one
// text (an ods repeat count, an xlsx shared string used over and over) could
// otherwise multiply a small file into terabytes.
inline constexpr std::uint64_t kMaxSheetTextBytes = 268'435'456;

// The bytes of text a value carries.
std::size_t value_text_size(const Value& value);

class CellCollector {
 public:
  // Keeps one value; Empty values are dropped. False once the values cannot
  // fit an accepted range any more (too many, spread too far apart, or more
  // text than kMaxSheetTextBytes).
  bool add(std::uint32_t row, std::uint32_t col, Value value);
  std::size_t size() const { return values_.size(); }
  // Room for about this many values, so a large sheet is gathered without
  // moving what was gathered so far; capped at what a range may hold.
  void expect(std::uint64_t count);
  // The bounding box of the values kept (later values at one position win), or
  // a failure when it holds more than kMaxRangeCells cells.
  std::expected<Range, std::string> finish();

 private:
  struct Position {
    std::uint32_t row;
    std::uint32_t col;
  };
  // Kept apart so that values that arrive in reading order already form the
  // range's storage and only need spreading out over any gaps.
  std::vector<Value> values_;
  std::vector<Position> positions_;
  std::uint32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;  // the box so far
  std::uint64_t text_bytes_ = 0;
};

// "A1" style reference: zero-based row and column, or nothing when malformed
// or outside the largest sheet (1,048,576 rows, 16,384 columns). "$" marks are
// accepted.
struct CellRef {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};
std::optional<CellRef> parse_cell_ref(std::string_view ref);

// Which error texts a file may hold, as error codes; nothing for other texts.
std::optional<std::uint8_t> error_code(std::string_view text);

}  // namespace kestrova::spreadsheet
