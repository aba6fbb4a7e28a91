#pragma once
// The spreadsheet workbook reader: xlsx (and xlsm), xlsb, xls and ods from bytes
// in memory. It offers exactly what the engine relies on: the kind detected from
// the bytes, the sheet names in workbook order (hidden sheets included), the used
// range of a sheet with typed values, and the merged regions of a sheet.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova::spreadsheet {

enum class WorkbookKind : std::uint8_t { Xls, Xlsx, Xlsb, Ods };

struct Empty {
  bool operator==(const Empty&) const = default;
};
// A number the file holds as an integer.
struct Integer {
  std::int64_t value = 0;
  bool operator==(const Integer&) const = default;
};
struct Float {
  double value = 0;
  bool operator==(const Float&) const = default;
};
struct Text {
  std::string value;
  bool operator==(const Text&) const = default;
};
struct Boolean {
  bool value = false;
  bool operator==(const Boolean&) const = default;
};
// A serial day count from 1899-12-30 whose cell format makes it a date-time, or
// (duration = true) an elapsed time. A workbook in the 1904 date system has its
// serials moved to the 1900 count already.
struct DateTimeSerial {
  double value = 0;
  bool duration = false;
  bool operator==(const DateTimeSerial&) const = default;
};
// An ods date value, as written ("2026-10-12" or "2026-10-12T07:30:00").
struct IsoDateTime {
  std::string value;
  bool operator==(const IsoDateTime&) const = default;
};
// An ods time value, as written ("PT07H30M00S").
struct IsoDuration {
  std::string value;
  bool operator==(const IsoDuration&) const = default;
};
// 0 #DIV/0!, 1 #N/A, 2 #NAME?, 3 #NULL!, 4 #NUM!, 5 #REF!, 6 #VALUE!, 7 #DATA!
struct ErrorValue {
  std::uint8_t code = 0;
  bool operator==(const ErrorValue&) const = default;
};

using Value = std::variant<Empty, Integer, Float, Text, Boolean, DateTimeSerial, IsoDateTime,
                           IsoDuration, ErrorValue>;

// The used range of a sheet: top-left position (zero-based), size, and the
// values in row-major order (cells.size() == height * width).
struct Range {
  std::uint32_t top = 0;
  std::uint32_t left = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::vector<Value> cells;
};

// Inclusive, zero-based.
struct MergedRegion {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
  bool operator==(const MergedRegion&) const = default;
};

struct SheetInfo {
  std::string name;
  bool hidden = false;
};

// No real schedule comes near this; a used range with more cells (as in a sheet
// with one cell at A1 and one at XFD1048576) fails to read.
inline constexpr std::uint64_t kMaxRangeCells = 8'388'608;

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  virtual WorkbookKind kind() const = 0;
  virtual const std::vector<SheetInfo>& sheets() const = 0;
  // Failures carry a short developer-facing reason; callers turn them into notes.
  virtual std::expected<Range, std::string> sheet_range(std::string_view name) = 0;
  // Merged regions (xlsx and xls); other kinds answer an empty list.
  virtual std::expected<std::vector<MergedRegion>, std::string> merged_regions(std::string_view name) = 0;
};

// Detects the kind from the bytes and opens the workbook. The bytes must stay
// alive and unchanged while the reader is used.
std::expected<std::unique_ptr<WorkbookReader>, std::string> open_workbook(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::spreadsheet
