/*
 * Chooses a reader for a workbook held in memory. open_workbook compares the leading bytes with a
 * fixed eight-byte signature and sends a match to the xls reader. Anything else must open as a ZIP
 * archive. package_kind maps the archive's entry names to a package kind, and open_package hands
 * the archive to that kind's reader. The same budget reference goes to whichever reader is chosen.
 */
#include <algorithm>
#include <array>

#include "package_readers.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet {

std::optional<WorkbookKind> package_kind(const std::vector<std::string>& names) {
  const auto has = [&](std::string_view name) {
    return std::ranges::find(names, name) != names.end();
  };
  // The checks run in this order, so a package holding both xl/workbook.xml and content.xml counts
  // as Xlsx. Names must match exactly here, unlike find_part, which ignores case.
  if (has("xl/workbook.xml")) return WorkbookKind::Xlsx;  // xlsx, xlsm
  if (has("xl/workbook.bin")) return WorkbookKind::Xlsb;
  if (has("content.xml")) return WorkbookKind::Ods;
  return std::nullopt;
}

OpenResult open_package(ZipArchive archive, WorkbookKind kind, ReadBudget& budget) {
  switch (kind) {
    case WorkbookKind::Xlsx:
      return open_xlsx(std::move(archive), budget);
    case WorkbookKind::Xlsb:
      return open_xlsb(std::move(archive), budget);
    case WorkbookKind::Ods:
      return open_ods(std::move(archive), budget);
    // package_kind never yields Xls, so open_workbook never reaches this case. It falls through to
    // the error below.
    case WorkbookKind::Xls:
      break;
  }
  return std::unexpected("an xls workbook is not a package");
}

OpenResult open_workbook(std::span<const std::uint8_t> bytes, ReadBudget& budget) {
  static constexpr std::array<std::uint8_t, 8> kOle = {0xD0, 0xCF, 0x11, 0xE0,
                                                       0xA1, 0xB1, 0x1A, 0xE1};
  // The size test keeps std::equal from reading past a buffer shorter than eight bytes.
  if (bytes.size() >= kOle.size() && std::equal(kOle.begin(), kOle.end(), bytes.begin())) {
    return open_xls(bytes, budget);
  }
  auto zip = ZipArchive::open(bytes);
  if (!zip)
    return std::unexpected("neither a compound file nor a ZIP package: " + zip.error().detail);
  const auto kind = package_kind(zip->names());
  if (!kind) return std::unexpected("not a workbook package");
  return open_package(std::move(*zip), *kind, budget);
}

}  // namespace kestrova::spreadsheet
