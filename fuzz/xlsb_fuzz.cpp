// Bytes that begin like a ZIP package are opened as a whole workbook; any other
// bytes go through every part reader of the xlsb records at once (workbook,
// shared strings, styles, worksheet), which is where the binary parsing lives.
#include <cstdint>
#include <span>

#include "formats.h"
#include "xlsb_records.h"

namespace {

using namespace kestrova::spreadsheet;

void check(const std::expected<Range, std::string>& range) {
  if (!range) return;
  const std::uint64_t cells = static_cast<std::uint64_t>(range->height) * range->width;
  if (cells > kMaxRangeCells || range->cells.size() != cells) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= 4 && data[0] == 'P' && data[1] == 'K') {
    auto wb = open_xlsb(bytes);
    if (!wb) return 0;
    for (const auto& sheet : (*wb)->sheets()) {
      check((*wb)->sheet_range(sheet.name));
      auto merged = (*wb)->merged_regions(sheet.name);
      if (!merged || !merged->empty()) __builtin_trap();
    }
    return 0;
  }
  (void)xlsb::read_workbook_part(bytes);
  auto strings = xlsb::read_shared_strings(bytes);
  auto formats = xlsb::read_cell_formats(bytes);
  const std::vector<std::string> no_strings;
  const std::vector<NumberFormatKind> no_formats;
  check(xlsb::read_worksheet(bytes, xlsb::SheetContext{strings ? *strings : no_strings,
                                                       formats ? *formats : no_formats, false}));
  return 0;
}
