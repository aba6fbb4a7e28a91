// Restoring a session from a check workbook. A ZIP input is restored as it is;
// any other input becomes the XML of a "KestrovaState" sheet in a small xlsx
// package, so the fuzzer works on the state sheet and the session JSON itself.
// A restored session, saved again, restores; a second save changes nothing.
#include <cstdint>
#include <string>

#include "core/save/export.h"
#include "zip_packages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto session = [&] {
    if (size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4)
      return kestrova::restore_session(bytes);
    const std::string sheet(reinterpret_cast<const char*>(data), size);
    return kestrova::restore_session(
        kestrova::testing::make_xlsx({{"Findings", "", kestrova::testing::sheet_xml("")},
                                      {"KestrovaState", "veryHidden", sheet}},
                                     "", "", "", false));
  }();
  if (!session) return 0;
  if (session->version > 1) __builtin_trap();
  // Saving drops the characters a workbook cannot hold; after that the session
  // is stable.
  const auto once = kestrova::restore_session(kestrova::check_workbook(*session, {}));
  if (!once) __builtin_trap();
  const auto twice = kestrova::restore_session(kestrova::check_workbook(*once, {}));
  if (!twice || !(*twice == *once)) __builtin_trap();
  return 0;
}
