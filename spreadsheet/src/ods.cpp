#include "formats.h"

namespace kestrova::spreadsheet {

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_ods(std::span<const std::uint8_t>) {
  return std::unexpected("ods workbooks are not read yet");
}

}  // namespace kestrova::spreadsheet
