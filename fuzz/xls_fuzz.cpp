// Bytes with the compound file signature are opened as a whole xls file; any
// other bytes are taken as a bare Workbook stream, so the fuzzer reaches the
// BIFF8 records without having to build a container first.
#include <cstdint>
#include <span>

#include "biff8.h"
#include "formats.h"

namespace {

using namespace kestrova::spreadsheet;

void check(const std::expected<Range, std::string>& range) {
  if (!range) return;
  const std::uint64_t cells = static_cast<std::uint64_t>(range->height) * range->width;
  if (cells > kMaxRangeCells || range->cells.size() != cells) __builtin_trap();
}

void check(const std::expected<std::vector<MergedRegion>, std::string>& merged) {
  if (!merged) return;
  for (const auto& m : *merged) {
    if (m.first_row > m.last_row || m.first_col > m.last_col) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= 8 && data[0] == 0xD0 && data[1] == 0xCF) {
    auto wb = open_xls(bytes);
    if (!wb) return 0;
    if ((*wb)->kind() != WorkbookKind::Xls) __builtin_trap();
    for (const auto& sheet : (*wb)->sheets()) {
      check((*wb)->sheet_range(sheet.name));
      check((*wb)->merged_regions(sheet.name));
    }
    return 0;
  }
  auto globals = biff8::read_globals(bytes);
  if (!globals) return 0;
  for (const auto& sheet : globals->sheets) {
    check(biff8::read_sheet(bytes, *globals, sheet.offset));
    check(biff8::read_merged(bytes, sheet.offset));
  }
  return 0;
}
