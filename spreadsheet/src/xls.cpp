// xls workbooks: a BIFF8 (or BIFF5) Workbook stream inside an OLE compound
// file.
#include "biff8.h"
#include "cfb.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet {
namespace {

// Holds the whole workbook stream together with the globals parsed from it at open. read walks the
// sheets in the order the globals list them and reads each from its offset in the stream.
class XlsReader final : public WorkbookReader {
 public:
  XlsReader(std::vector<std::uint8_t> stream, biff8::Globals globals, ReadBudget& budget)
      : stream_(std::move(stream)), globals_(std::move(globals)), budget_(budget) {}

  WorkbookKind kind() const override { return WorkbookKind::Xls; }
  const StringTable& strings() const override { return globals_.shared_strings; }

  // A failing sheet is reported through end_sheet and does not stop the loop. Only an exhausted
  // budget ends the read early. It is checked before each sheet and once more at the end, so a
  // budget used up by the last sheet still fails the read.
  Status read(WorkbookSink& sink) override {
    for (const auto& sheet : globals_.sheets) {
      if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
      SheetSink& cells = sink.begin_sheet(SheetInfo{sheet.name, sheet.hidden});
      sink.end_sheet(biff8::read_sheet(stream_, globals_, sheet.offset, cells, budget_));
    }
    if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
    return {};
  }

 private:
  std::vector<std::uint8_t> stream_;
  biff8::Globals globals_;
  // A reference: the budget passed to open_xls must outlive this reader.
  ReadBudget& budget_;
};

}  // namespace

OpenResult open_xls(std::span<const std::uint8_t> bytes, ReadBudget& budget) {
  auto file = CompoundFile::open(bytes);
  if (!file) return std::unexpected(file.error());
  auto stream = file->read_root_stream("Workbook");
  if (!stream) {
    // Excel 5 and 95 named the stream "Book".
    stream = file->read_root_stream("Book");
    if (!stream) return std::unexpected("compound file holds no workbook stream");
  }
  // The globals are parsed once here, so a damaged global section fails the open rather than a
  // later read.
  auto globals = biff8::read_globals(*stream, budget);
  if (!globals) return std::unexpected(globals.error());
  return std::make_unique<XlsReader>(std::move(*stream), std::move(*globals), budget);
}

}  // namespace kestrova::spreadsheet
