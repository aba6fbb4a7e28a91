#pragma once
// Which number formats make a cell's number a date-time or an elapsed time.
#include <cstdint>
#include <string_view>
#include <vector>

#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet {

enum class NumberFormatKind : std::uint8_t {
  Plain,     // a number as such
  DateTime,  // a date, a time of day, or both
  Duration,  // an elapsed time such as [h]:mm
};

// The kind of a built-in format id (the ids a workbook may use without
// defining their codes).
NumberFormatKind builtin_format_kind(std::uint32_t id);

// The kind of a format code such as "yyyy-mm-dd hh:mm" or "[h]:mm". Only the
// first section (the one for positive numbers) is looked at; quoted literals,
// escaped characters and bracketed colours, conditions and locales are skipped.
NumberFormatKind format_code_kind(std::string_view code);

// The kind of the cell format at `index` of a workbook's list; Plain past its
// end.
inline NumberFormatKind format_kind(const std::vector<NumberFormatKind>& kinds,
                                    std::uint64_t index) {
  return index < kinds.size() ? kinds[index] : NumberFormatKind::Plain;
}

// A number in a cell of the given format kind: a plain number, a date-time
// serial (moved from the 1904 count to the 1900 count when date1904), or a
// duration.
Value number_value(double v, NumberFormatKind kind, bool date1904);

}  // namespace kestrova::spreadsheet
