// xlsb workbooks: a ZIP package of BIFF12 record parts, tied together by the
// workbook's relationships (an XML part).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/xml.h"
#include "base/zip.h"
#include "formats.h"
#include "xlsb_records.h"

namespace kestrova::spreadsheet {
namespace {

// No part of a real schedule comes near this; a larger entry is cut at the cap
// and then fails as a damaged part.
constexpr std::uint64_t kPartCap = 268'435'456;

constexpr std::string_view kWorkbookPart = "xl/workbook.bin";
constexpr std::string_view kWorkbookRels = "xl/_rels/workbook.bin.rels";

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // the part's name in the package
};

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A target relative to the workbook's folder "xl/" (or absolute from the package
// root) as a package entry name, with "." and ".." segments resolved.
std::string resolve_target(std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1)) : "xl/" + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string seg = path.substr(start, slash - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::expected<std::vector<Relationship>, std::string> read_relationships(std::string_view xml) {
  std::vector<Relationship> rels;
  XmlReader reader(xml);
  while (true) {
    auto ev = reader.next();
    if (!ev) return std::unexpected("workbook relationships are not well-formed");
    if (*ev == XmlEvent::End) break;
    if (*ev != XmlEvent::StartElement || reader.local_name() != "Relationship") continue;
    if (reader.attribute("TargetMode").value_or("") == "External") continue;
    rels.push_back(Relationship{std::string(reader.attribute("Id").value_or("")),
                                std::string(reader.attribute("Type").value_or("")),
                                resolve_target(reader.attribute("Target").value_or(""))});
  }
  return rels;
}

class XlsbReader final : public WorkbookReader {
 public:
  struct Sheet {
    std::string part;
  };

  XlsbReader(ZipArchive zip, std::vector<SheetInfo> sheets, std::vector<Sheet> parts, std::vector<std::string> strings,
             std::vector<NumberFormatKind> formats, bool date1904)
      : zip_(std::move(zip)),
        sheets_(std::move(sheets)),
        parts_(std::move(parts)),
        strings_(std::move(strings)),
        formats_(std::move(formats)),
        date1904_(date1904) {}

  WorkbookKind kind() const override { return WorkbookKind::Xlsb; }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }

  std::expected<Range, std::string> sheet_range(std::string_view name) override {
    const Sheet* sheet = find(name);
    if (sheet == nullptr) return std::unexpected("no sheet named " + std::string(name));
    const auto bytes = zip_.read(sheet->part, kPartCap);
    if (!bytes) return std::unexpected("sheet part cannot be read");
    return xlsb::read_worksheet(*bytes, xlsb::SheetContext{strings_, formats_, date1904_});
  }

  // xlsb merged cells are not read.
  std::expected<std::vector<MergedRegion>, std::string> merged_regions(std::string_view) override {
    return std::vector<MergedRegion>{};
  }

 private:
  const Sheet* find(std::string_view name) const {
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
      if (sheets_[i].name == name) return &parts_[i];
    }
    return nullptr;
  }

  ZipArchive zip_;
  std::vector<SheetInfo> sheets_;
  std::vector<Sheet> parts_;
  std::vector<std::string> strings_;
  std::vector<NumberFormatKind> formats_;
  bool date1904_;
};

}  // namespace

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xlsb(std::span<const std::uint8_t> bytes) {
  auto zip = ZipArchive::open(bytes);
  if (!zip) return std::unexpected("not a ZIP package");
  const auto workbook_bytes = zip->read(kWorkbookPart, kPartCap);
  if (!workbook_bytes) return std::unexpected("no workbook part");
  auto workbook = xlsb::read_workbook_part(*workbook_bytes);
  if (!workbook) return std::unexpected(workbook.error());
  const auto rels_bytes = zip->read(kWorkbookRels, kPartCap);
  if (!rels_bytes) return std::unexpected("no workbook relationships");
  auto rels = read_relationships(as_text(*rels_bytes));
  if (!rels) return std::unexpected(rels.error());

  auto by_type = [&](std::string_view suffix) -> const Relationship* {
    for (const auto& r : *rels) {
      if (ends_with(r.type, suffix)) return &r;
    }
    return nullptr;
  };
  std::vector<std::string> strings;
  if (const auto* r = by_type("/sharedStrings")) {
    const auto part = zip->read(r->target, kPartCap);
    if (!part) return std::unexpected("shared strings cannot be read");
    auto read = xlsb::read_shared_strings(*part);
    if (!read) return std::unexpected(read.error());
    strings = std::move(*read);
  }
  // Without styles every number is plain; with damaged styles the dates would
  // silently turn into numbers, so the workbook fails instead.
  std::vector<NumberFormatKind> formats;
  if (const auto* r = by_type("/styles")) {
    const auto part = zip->read(r->target, kPartCap);
    if (!part) return std::unexpected("styles cannot be read");
    auto read = xlsb::read_cell_formats(*part);
    if (!read) return std::unexpected(read.error());
    formats = std::move(*read);
  }

  std::vector<SheetInfo> sheets;
  std::vector<XlsbReader::Sheet> parts;
  for (auto& s : workbook->sheets) {
    const Relationship* rel = nullptr;
    for (const auto& r : *rels) {
      if (r.id == s.relationship) rel = &r;
    }
    // Chart sheets hold no cells and are left out of the sheet list. A sheet
    // whose part is missing stays listed and fails when it is read.
    if (rel != nullptr && ends_with(rel->type, "/chartsheet")) continue;
    sheets.push_back(SheetInfo{std::move(s.name), s.hidden});
    parts.push_back(XlsbReader::Sheet{rel != nullptr ? rel->target : std::string()});
  }
  return std::make_unique<XlsbReader>(std::move(*zip), std::move(sheets), std::move(parts), std::move(strings),
                                      std::move(formats), workbook->date1904);
}

}  // namespace kestrova::spreadsheet
