#pragma once
// Pieces that the two binary workbook kinds share: the xls records (BIFF8) and
// the xlsb records (BIFF12) encode numbers and errors the same way.
#include <cstdint>

#include "number_format.h"
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet::biff {

// An RK number: a 30-bit integer or the high 30 bits of a double, optionally
// divided by 100.
double rk_number(std::uint32_t rk);

// The error value of a BIFF error code (0x07 #DIV/0!, 0x2A #N/A, ...).
ErrorValue error_value(std::uint8_t code);

// The value of an RK number in a cell of the given format kind. Whole numbers
// arrive as Float too, exactly as the same number written in an xlsx sheet does.
inline Value rk_value(std::uint32_t rk, NumberFormatKind kind, bool date1904) {
  return number_value(rk_number(rk), kind, date1904);
}

}  // namespace kestrova::spreadsheet::biff
