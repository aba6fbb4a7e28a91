#pragma once
// Spreadsheet workbooks (xlsx, xlsm, xlsb, xls, ods) read into sheets of typed
// cells through the workbook reader component.
#include <cstdint>
#include <span>
#include <string>

#include "base/read_budget.h"
#include "core/read/read.h"
#include "core/read/read_zip.h"

namespace kestrova {

// Reads a whole workbook: one sheet per readable sheet (hidden ones included),
// a note for each sheet that cannot be read, Unreadable when the bytes do not
// open, no sheet could be read, or the read passes its budget. The bytes are
// an xls file, or a ZIP package of a workbook (told apart by its entry names).
ReadResult read_workbook(std::span<const std::uint8_t> bytes);

// The same over a package already opened and routed to the workbook reader
// (read_container); the package's bytes must outlive the call.
ReadResult read_workbook_package(ZipPackage package, ReadBudget& budget);

// A date-time serial (days from 1899-12-30) as a Time, Date or DateTime cell,
// or a Number cell when it lies beyond 9999-12-31 or is not finite.
Cell serial_cell(double serial, bool duration);

// An ISO 8601 text as the cell it stands for: a date ("2026-10-12") a Date,
// a date with a time of day ("2026-10-12T07:30:00") a DateTime (a Date when the
// time rounds to midnight), a time alone ("07:30:00") or a duration
// ("PT07H30M00S", "P1DT2H") a Time as a date-time serial of that size gives.
// Anything else is kept as text.
Cell iso_date_time_cell(std::string_view text);

}  // namespace kestrova
