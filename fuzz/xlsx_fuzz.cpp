// xlsx reading: a whole package when the input is a ZIP, otherwise the input
// is split at its first zero byte into a sheet part and a shared-strings part
// and packaged with date styles, so the fuzzer works on the XML itself.
#include <cstdint>
#include <string>

#include "core/read/read_workbook.h"
#include "fuzz_checks.h"
#include "zip_packages.h"

namespace {

const std::string kStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="[h]:mm"/></numFmts>)"
    R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="22"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4) {
    kestrova::fuzz::check_workbook(kestrova::read_workbook(bytes));
    return 0;
  }
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto zero = input.find('\0');
  const std::string sheet = input.substr(0, zero);
  const std::string shared = zero == std::string::npos ? "" : input.substr(zero + 1);
  const bool date1904 = !input.empty() && (input.back() & 1);
  const auto package = kestrova::testing::make_xlsx(
      {{"S", "", sheet}}, shared, kStyles, date1904 ? R"(<workbookPr date1904="1"/>)" : "", false);
  kestrova::fuzz::check_workbook(kestrova::read_workbook(package));
  return 0;
}
