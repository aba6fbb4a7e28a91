#include "base/zip.h"
#include "formats.h"

namespace kestrova::spreadsheet {

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_zip_workbook(std::span<const std::uint8_t> bytes) {
  const auto zip = ZipArchive::open(bytes);
  if (!zip) return std::unexpected("not a ZIP package");
  // An ods package names its type in the "mimetype" entry; content.xml alone
  // is also taken, and open_ods refuses a document that is not a spreadsheet.
  if (const auto mimetype = zip->read("mimetype", 256)) {
    if (as_text(*mimetype).starts_with("application/vnd.oasis.opendocument.spreadsheet")) return open_ods(bytes);
  }
  if (zip->contains("xl/workbook.bin")) return open_xlsb(bytes);
  if (zip->contains("xl/workbook.xml") || zip->contains("_rels/.rels")) return open_xlsx(bytes);
  if (zip->contains("content.xml")) return open_ods(bytes);
  return std::unexpected("not a workbook package");
}

}  // namespace kestrova::spreadsheet
