// ods reading: a whole package when the input is a ZIP, otherwise the input
// is the body of the spreadsheet in content.xml, so the fuzzer works on the
// XML itself.
#include <cstdint>
#include <string>

#include "core/read/read_workbook.h"
#include "fuzz_checks.h"
#include "zip_packages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4) {
    kestrova::fuzz::check_workbook(kestrova::read_workbook(bytes));
    return 0;
  }
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string styles =
      R"(<style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>)";
  kestrova::fuzz::check_workbook(
      kestrova::read_workbook(kestrova::testing::make_ods(body, styles, false)));
  return 0;
}
