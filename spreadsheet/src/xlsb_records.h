#pragma once
// The binary records (BIFF12) of the parts of an xlsb package: the workbook
// (sheets, date system), the shared strings, the cell formats of the styles,
// and the cells and merged cells of a worksheet. Every part is read as a
// stream of records, so no part is held whole.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_input.h"
#include "base/read_budget.h"
#include "number_format.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet::xlsb {

// No record of a real part comes near this; a longer one is damage.
inline constexpr std::size_t kMaxRecord = std::size_t{16} << 20;

struct Record {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;  // valid until the next record is read
};

// Walks a part's records: a type of one or two bytes and a size of one to four
// bytes, both 7 bits a byte with the high bit saying another byte follows.
class RecordReader {
 public:
  explicit RecordReader(ByteInput& part) : part_(part) {}
  // The next record; nothing at the end of the part; an error when a header or
  // a record runs past the end, is longer than kMaxRecord, or the bytes cannot
  // be had.
  std::expected<std::optional<Record>, std::string> next();
  // The part offset of the next record.
  std::uint64_t offset() const { return base_ + pos_; }

 private:
  // Makes `n` bytes from pos_ on available; false at the end of the part.
  std::expected<bool, std::string> fill(std::size_t n);

  ByteInput& part_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;  // part offset of buffer_[0]
  bool done_ = false;
};

// Bytes in memory as a part, for parts and tests that have them whole.
class SpanInput final : public ByteInput {
 public:
  explicit SpanInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::size_t> read(char* out, std::size_t size) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

struct BundleSheet {
  std::string name;
  std::string relationship;  // the id of the relationship that names the sheet's part
  bool hidden = false;       // hidden or very hidden
};

struct WorkbookPart {
  std::vector<BundleSheet> sheets;
  bool date1904 = false;
};

std::expected<WorkbookPart, std::string> read_workbook_part(ByteInput& part);
// The shared strings, charged to the budget's text.
std::expected<StringTable, std::string> read_shared_strings(ByteInput& part, ReadBudget& budget);
// The number format kind of each cell format (the cellXfs collection), by index.
std::expected<std::vector<NumberFormatKind>, std::string> read_cell_formats(ByteInput& part);

struct SheetContext {
  const StringTable& shared_strings;
  const std::vector<NumberFormatKind>& formats;
  bool date1904 = false;
};

// Reads a worksheet's cells and merged cells into the sink; the reason is
// given when it cannot be read.
Status read_worksheet(ByteInput& part, const SheetContext& context, SheetSink& sink);

}  // namespace kestrova::spreadsheet::xlsb
