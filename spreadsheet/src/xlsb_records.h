#pragma once
// The binary records (BIFF12) of the parts of an xlsb package: the workbook
// (sheets, date system), the shared strings, the cell formats of the styles, and
// the cells of a worksheet.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "number_format.h"
#include "spreadsheet.h"

namespace kestrova::spreadsheet::xlsb {

struct Record {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;
};

// Walks a part's records: a type of one or two bytes and a size of one to four
// bytes, both 7 bits a byte with the high bit saying another byte follows.
class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t> part) : part_(part) {}
  // The next record; nothing at the end of the part; an error when a header or
  // a record runs past the end.
  std::expected<std::optional<Record>, std::string> next();

 private:
  std::span<const std::uint8_t> part_;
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

std::expected<WorkbookPart, std::string> read_workbook_part(std::span<const std::uint8_t> part);
std::expected<std::vector<std::string>, std::string> read_shared_strings(std::span<const std::uint8_t> part);
// The number format kind of each cell format (the cellXfs collection), by index.
std::expected<std::vector<NumberFormatKind>, std::string> read_cell_formats(std::span<const std::uint8_t> part);

struct SheetContext {
  const std::vector<std::string>& shared_strings;
  const std::vector<NumberFormatKind>& formats;
  bool date1904 = false;
};

std::expected<Range, std::string> read_worksheet(std::span<const std::uint8_t> part, const SheetContext& context);

}  // namespace kestrova::spreadsheet::xlsb
