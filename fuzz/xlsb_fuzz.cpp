// Bytes that begin like a ZIP package are read as a whole workbook; any other
// bytes go through every part reader of the xlsb records at once (workbook,
// shared strings, styles, worksheet), which is where the binary parsing lives.
#include <cstdint>
#include <span>

#include "core/read/read_workbook.h"
#include "fuzz_checks.h"
#include "xlsb_records.h"

namespace {

using namespace kestrova::spreadsheet;

class CheckedSheet : public SheetSink {
 public:
  explicit CheckedSheet(const StringTable& strings) : strings_(strings) {}
  bool value(std::uint32_t row, std::uint32_t col, const Value& v) override {
    if (row >= 1'048'576 || col >= 16'384 || std::holds_alternative<Empty>(v)) __builtin_trap();
    if (const auto* s = std::get_if<SharedText>(&v); s && s->index >= strings_.size())
      __builtin_trap();
    return ++count_ < 4096;
  }
  bool merged(const MergedRegion& m) override {
    if (m.first_row > m.last_row || m.first_col > m.last_col) __builtin_trap();
    return ++count_ < 4096;
  }

 private:
  const StringTable& strings_;
  int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= 4 && data[0] == 'P' && data[1] == 'K') {
    kestrova::fuzz::check_workbook(kestrova::read_workbook(bytes));
    return 0;
  }
  kestrova::ReadBudget budget;
  xlsb::SpanInput workbook(bytes);
  (void)xlsb::read_workbook_part(workbook);
  xlsb::SpanInput shared(bytes);
  auto strings = xlsb::read_shared_strings(shared, budget);
  xlsb::SpanInput styles(bytes);
  auto formats = xlsb::read_cell_formats(styles);
  const StringTable no_strings;
  const std::vector<NumberFormatKind> no_formats;
  const StringTable& table = strings ? *strings : no_strings;
  CheckedSheet cells(table);
  xlsb::SpanInput sheet(bytes);
  (void)xlsb::read_worksheet(
      sheet, xlsb::SheetContext{table, formats ? *formats : no_formats, false}, cells);
  return 0;
}
