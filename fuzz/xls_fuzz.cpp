// Bytes with the compound file signature are read as a whole xls file; any
// other bytes are taken as a bare Workbook stream, so the fuzzer reaches the
// BIFF8 records without having to build a container first.
#include <cstdint>
#include <span>

#include "biff8.h"
#include "core/read/read_workbook.h"
#include "fuzz_checks.h"

namespace {

using namespace kestrova::spreadsheet;

// Takes a sheet's values as they come, checking each, and stops after a few
// thousand so that a run stays quick.
class CheckedSheet : public SheetSink {
 public:
  bool value(std::uint32_t row, std::uint32_t col, const Value& v) override {
    if (row > 0xFFFF || col > 0xFFFF || std::holds_alternative<Empty>(v)) __builtin_trap();
    return ++count_ < 4096;
  }
  bool merged(const MergedRegion& m) override {
    if (m.first_row > m.last_row || m.first_col > m.last_col) __builtin_trap();
    return ++count_ < 4096;
  }

 private:
  int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= 8 && data[0] == 0xD0 && data[1] == 0xCF) {
    kestrova::fuzz::check_workbook(kestrova::read_workbook(bytes));
    return 0;
  }
  kestrova::ReadBudget budget;
  auto globals = biff8::read_globals(bytes, budget);
  if (!globals) return 0;
  for (const auto& sheet : globals->sheets) {
    CheckedSheet cells;
    (void)biff8::read_sheet(bytes, *globals, sheet.offset, cells, budget);
  }
  return 0;
}
