#include <algorithm>
#include <array>

#include "formats.h"

namespace kestrova::spreadsheet {

std::expected<std::unique_ptr<WorkbookReader>, std::string> open_workbook(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> kOle = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  static constexpr std::array<std::uint8_t, 4> kZip = {'P', 'K', 3, 4};
  if (bytes.size() >= kOle.size() && std::equal(kOle.begin(), kOle.end(), bytes.begin())) {
    return open_xls(bytes);
  }
  if (bytes.size() >= kZip.size() && std::equal(kZip.begin(), kZip.end(), bytes.begin())) {
    return open_zip_workbook(bytes);
  }
  return std::unexpected("not a workbook");
}

}  // namespace kestrova::spreadsheet
