/*
 * Decodes the number and error encodings that xls and xlsb cells share, turning raw 32-bit and
 * 8-bit record fields into doubles and error values.
 */
#include "biff8_common.h"

#include <cstring>

namespace kestrova::spreadsheet::biff {

double rk_number(std::uint32_t rk) {
  double v;
  // When bit 1 is set, the upper 30 bits are a signed integer restored by an arithmetic shift: rk
  // 0x192 (402) gives 100, and 0x193 gives 1 after bit 0's division by 100.
  if (rk & 2u) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // Otherwise the upper 30 bits become the top of a double's bit pattern, and its low 34 bits
    // stay zero.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  if (rk & 1u) v /= 100;
  return v;
}

ErrorValue error_value(std::uint8_t code) {
  switch (code) {
    case 0x07:
      return ErrorValue{0};  // #DIV/0!
    case 0x2A:
      return ErrorValue{1};  // #N/A
    case 0x1D:
      return ErrorValue{2};  // #NAME?
    case 0x00:
      return ErrorValue{3};  // #NULL!
    case 0x24:
      return ErrorValue{4};  // #NUM!
    case 0x17:
      return ErrorValue{5};  // #REF!
    case 0x2B:
      return ErrorValue{7};  // #GETTING_DATA
    default:
      return ErrorValue{6};  // #VALUE! and codes no program writes
  }
}

}  // namespace kestrova::spreadsheet::biff
