#include "formats.h"

namespace kestrova::spreadsheet {

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xlsx(std::span<const std::uint8_t>) {
  return std::unexpected("xlsx workbooks are not read yet");
}

}  // namespace kestrova::spreadsheet
