#pragma once
// The workbook reading steps over the reader component's own types.
#include "read_workbook.h"
#include "spreadsheet.h"

namespace kestrova {

// read_workbook over an opened reader.
ReadResult read_workbook(spreadsheet::WorkbookReader& reader);

// One value of the reader as a cell: its display text and kind.
Cell value_cell(const spreadsheet::Value& value);

}  // namespace kestrova
