#pragma once
// Pieces that the two binary workbook kinds share: the xls records (BIFF8) and
// the xlsb records (BIFF12) encode numbers, errors and cells the same way.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "number_format.h"
#include "spreadsheet.h"

namespace kestrova::spreadsheet::biff {

// Little-endian reads; the caller has checked that the bytes are there.
inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline double le_double(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint64_t bits = le32(b, at) | (static_cast<std::uint64_t>(le32(b, at + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, optionally
// divided by 100.
double rk_number(std::uint32_t rk);

// The error value of a BIFF error code (0x07 #DIV/0!, 0x2A #N/A, ...).
ErrorValue error_value(std::uint8_t code);

// A number in a cell of the given format kind: a plain number, a date-time
// serial (moved from the 1904 count to the 1900 count when date1904), or a
// duration.
Value number_value(double v, NumberFormatKind kind, bool date1904);
// The value of an RK number in a cell of the given format kind. Whole numbers
// arrive as Float too, exactly as the same number written in an xlsx sheet does.
inline Value rk_value(std::uint32_t rk, NumberFormatKind kind, bool date1904) {
  return number_value(rk_number(rk), kind, date1904);
}

// Collects the cells of one sheet as they are read, then lays out the used
// range (the bounding box of the cells that hold a value). Cells are kept in a
// compact form while reading; shared strings are copied only once, into the
// finished range.
class RangeBuilder {
 public:
  // `shared` is the workbook's shared-string table, for set_shared.
  explicit RangeBuilder(const std::vector<std::string>* shared = nullptr) : shared_(shared) {}

  // Room for about this many cells, capped at kMaxRangeCells.
  void reserve(std::uint64_t cells) { cells_.reserve(static_cast<std::size_t>(std::min(cells, kMaxRangeCells))); }
  void set(std::uint32_t row, std::uint32_t col, Value value);
  // A cell holding shared string `index`; the caller has checked the index.
  void set_shared(std::uint32_t row, std::uint32_t col, std::uint32_t index);
  // The index of the last cell set, so a later record can fill it in.
  std::size_t last() const { return cells_.empty() ? 0 : cells_.size() - 1; }
  void replace(std::size_t index, Value value);
  // Fails when the used range would exceed kMaxRangeCells.
  std::expected<Range, std::string> finish();

 private:
  enum class Tag : std::uint8_t { Float, DateTime, Duration, Boolean, Error, Shared, Text, Other };
  struct Placed {
    std::uint32_t row = 0, col = 0;
    double number = 0;
    std::uint32_t index = 0;  // into shared_, texts_ or others_; or the boolean or error code
    Tag tag = Tag::Float;
  };
  Placed encode(std::uint32_t row, std::uint32_t col, Value value);
  Value decode(Placed& p);

  const std::vector<std::string>* shared_;
  std::vector<Placed> cells_;
  std::vector<std::string> texts_;
  std::vector<Value> others_;  // kinds the binary formats do not produce
  bool overflow_ = false;
};

}  // namespace kestrova::spreadsheet::biff
