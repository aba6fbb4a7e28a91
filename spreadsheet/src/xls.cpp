// xls workbooks: a BIFF8 Workbook stream inside an OLE compound file.
#include "biff8.h"
#include "cfb.h"
#include "formats.h"

namespace kestrova::spreadsheet {
namespace {

class XlsReader final : public WorkbookReader {
 public:
  XlsReader(std::vector<std::uint8_t> stream, biff8::Globals globals)
      : stream_(std::move(stream)), globals_(std::move(globals)) {
    for (const auto& s : globals_.sheets) sheets_.push_back(SheetInfo{s.name, s.hidden});
  }

  WorkbookKind kind() const override { return WorkbookKind::Xls; }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }

  std::expected<Range, std::string> sheet_range(std::string_view name) override {
    const auto* sheet = find(name);
    if (sheet == nullptr) return std::unexpected("no sheet named " + std::string(name));
    return biff8::read_sheet(stream_, globals_, sheet->offset);
  }

  std::expected<std::vector<MergedRegion>, std::string> merged_regions(std::string_view name) override {
    const auto* sheet = find(name);
    if (sheet == nullptr) return std::unexpected("no sheet named " + std::string(name));
    return biff8::read_merged(stream_, sheet->offset);
  }

 private:
  const biff8::BoundSheet* find(std::string_view name) const {
    for (const auto& s : globals_.sheets) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }

  std::vector<std::uint8_t> stream_;
  biff8::Globals globals_;
  std::vector<SheetInfo> sheets_;
};

}  // namespace

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xls(std::span<const std::uint8_t> bytes) {
  auto file = CompoundFile::open(bytes);
  if (!file) return std::unexpected(file.error());
  auto stream = file->read_root_stream("Workbook");
  if (!stream) {
    // Excel 5 and 95 named the stream "Book".
    stream = file->read_root_stream("Book");
    if (!stream) return std::unexpected("compound file holds no workbook stream");
  }
  auto globals = biff8::read_globals(*stream);
  if (!globals) return std::unexpected(globals.error());
  return std::make_unique<XlsReader>(std::move(*stream), std::move(*globals));
}

}  // namespace kestrova::spreadsheet
