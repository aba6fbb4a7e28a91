#pragma once
// The records of an xls Workbook stream (BIFF8, and the BIFF5 of Excel 5 and
// 95): the workbook globals (sheets, shared strings, cell formats, date system,
// code page) and the cells and merged blocks of one sheet's substream.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/read_budget.h"
#include "number_format.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet::biff8 {

// Decodes the 8-bit characters of a string with the workbook's code page.
class Codepage {
 public:
  // 1200 (the BIFF8 default) and unknown pages read bytes as Latin-1, which is
  // what a "compressed" BIFF8 string holds; other pages go through ICU.
  explicit Codepage(std::uint16_t page = 1200);
  void decode(std::span<const std::uint8_t> bytes, std::u16string& out) const;
  std::uint16_t page() const { return page_; }

 private:
  struct Converter;
  std::uint16_t page_;
  std::shared_ptr<Converter> converter_;
};

// The Windows code page of a font's character set (FONT bCharSet), or nothing
// for the sets that name none (ANSI, default, symbol).
std::optional<std::uint16_t> charset_codepage(std::uint8_t charset);

struct BoundSheet {
  std::string name;
  bool hidden = false;       // hidden or very hidden
  std::uint32_t offset = 0;  // stream position of the sheet's BOF record, as recorded
};

struct Globals {
  std::vector<BoundSheet> sheets;  // worksheets and macro sheets; charts and modules are left out
  StringTable shared_strings;
  std::vector<NumberFormatKind> xf_kinds;  // the number format kind of each XF record, by index
  bool date1904 = false;
  bool biff5 = false;  // Excel 5 and 95: 8-bit strings everywhere, no shared strings
  Codepage codepage;
};

// Reads the globals substream at the start of the stream. BIFF5 streams are
// read too (their cells have the same records, their strings are 8-bit); older
// ones, encrypted workbooks and damaged records fail. The shared strings are
// charged to the budget's text.
std::expected<Globals, std::string> read_globals(std::span<const std::uint8_t> stream,
                                                 ReadBudget& budget);

// Reads the cells and merged blocks of the sheet whose substream begins at
// (or a few bytes after) `offset` into the sink, charging the records scanned
// to the budget's work. The reason is given when the sheet cannot be read.
Status read_sheet(std::span<const std::uint8_t> stream, const Globals& globals,
                  std::uint32_t offset, SheetSink& sink, ReadBudget& budget);

}  // namespace kestrova::spreadsheet::biff8
