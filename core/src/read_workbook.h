#pragma once
// Spreadsheet workbooks (xlsx, xlsm, xlsb, xls, ods) read into sheets of typed
// cells through the workbook reader component.
#include <cstdint>
#include <span>
#include <string>

#include "read.h"

namespace kestrova {

// Reads a whole workbook: one sheet per readable sheet (hidden ones included),
// a note for each sheet that cannot be read, Unreadable when the bytes do not
// open or no sheet could be read.
ReadResult read_workbook(std::span<const std::uint8_t> bytes);

// A date-time serial (days from 1899-12-30) as a Time, Date or DateTime cell,
// or a Number cell when it lies beyond 9999-12-31 or is not finite.
Cell serial_cell(double serial, bool duration);

// The display text of a floating-point number: its integer digits when it is
// integral and below 10^15 in magnitude, otherwise the shortest decimal.
std::string number_text(double v);

}  // namespace kestrova
