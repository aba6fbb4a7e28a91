// xlsb workbooks: a ZIP package of BIFF12 record parts, tied together by the
// workbook's relationships (an XML part).
#include <string>
#include <vector>

#include "package.h"
#include "spreadsheet/spreadsheet.h"
#include "xlsb_records.h"

namespace kestrova::spreadsheet {
namespace {

constexpr std::string_view kWorkbookPart = "xl/workbook.bin";

class XlsbReader final : public WorkbookReader {
 public:
  struct Sheet {
    SheetInfo info;
    std::string part;  // empty when the relationship is missing
  };

  XlsbReader(ZipArchive zip, std::vector<Sheet> sheets, StringTable strings,
             std::vector<NumberFormatKind> formats, bool date1904, ReadBudget& budget)
      : zip_(std::move(zip)),
        sheets_(std::move(sheets)),
        strings_(std::move(strings)),
        formats_(std::move(formats)),
        date1904_(date1904),
        budget_(budget) {}

  WorkbookKind kind() const override { return WorkbookKind::Xlsb; }
  const StringTable& strings() const override { return strings_; }

  Status read(WorkbookSink& sink) override {
    const xlsb::SheetContext context{strings_, formats_, date1904_};
    for (const auto& sheet : sheets_) {
      if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
      SheetSink& cells = sink.begin_sheet(sheet.info);
      auto part = open_part(zip_, sheet.part, budget_);
      if (!part) {
        sink.end_sheet(std::unexpected(
            sheet.part + ": sheet part missing or unreadable: " + part.error().detail));
        continue;
      }
      auto read = xlsb::read_worksheet(*part, context, cells);
      if (!read) read.error() = sheet.part + ": " + read.error();
      sink.end_sheet(read);
    }
    if (budget_.exhausted()) return std::unexpected(std::string(budget_.reason()));
    return {};
  }

 private:
  ZipArchive zip_;
  std::vector<Sheet> sheets_;
  StringTable strings_;
  std::vector<NumberFormatKind> formats_;
  bool date1904_;
  ReadBudget& budget_;
};

// Reads a part whole through `read` (one of the xlsb record readers).
template <typename Read>
auto read_whole_part(const ZipArchive& zip, std::string_view name, ReadBudget& budget, Read&& read)
    -> decltype(read(std::declval<ByteInput&>())) {
  auto part = open_part(zip, name, budget);
  if (!part) return std::unexpected(part_failure(name, part.error()));
  auto out = read(*part);
  if (!out) return std::unexpected(std::string(name) + ": " + out.error());
  return out;
}

}  // namespace

OpenResult open_xlsb(ZipArchive zip, ReadBudget& budget) {
  auto workbook = read_whole_part(zip, kWorkbookPart, budget,
                                  [](ByteInput& in) { return xlsb::read_workbook_part(in); });
  if (!workbook) return std::unexpected(workbook.error());
  auto rels = Relationships::read(zip, kWorkbookPart, budget);
  if (!rels) return std::unexpected(rels.error());

  StringTable strings;
  if (const auto* r = rels->by_type("sharedStrings")) {
    auto read = read_whole_part(zip, r->target, budget, [&](ByteInput& in) {
      return xlsb::read_shared_strings(in, budget);
    });
    if (!read) return std::unexpected(read.error());
    strings = std::move(*read);
  }
  // Without styles every number is plain; with damaged styles the dates would
  // silently turn into numbers, so the workbook fails instead.
  std::vector<NumberFormatKind> formats;
  if (const auto* r = rels->by_type("styles")) {
    auto read = read_whole_part(zip, r->target, budget,
                                [](ByteInput& in) { return xlsb::read_cell_formats(in); });
    if (!read) return std::unexpected(read.error());
    formats = std::move(*read);
  }

  std::vector<XlsbReader::Sheet> sheets;
  for (auto& s : workbook->sheets) {
    const Relationship* rel = rels->by_id(s.relationship);
    // Chart sheets hold no cells and are left out of the sheet list. A sheet
    // whose part is missing stays listed and fails when it is read.
    if (rel != nullptr && rel->type.ends_with("/chartsheet")) continue;
    auto name = kept_sheet_name(s.name, budget);
    if (!name) return std::unexpected(std::string(budget.reason()));
    sheets.push_back({SheetInfo{std::move(*name), s.hidden}, rel ? rel->target : std::string()});
  }
  return std::make_unique<XlsbReader>(std::move(zip), std::move(sheets), std::move(strings),
                                      std::move(formats), workbook->date1904, budget);
}

}  // namespace kestrova::spreadsheet
