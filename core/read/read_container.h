#pragma once
// ZIP-packaged documents (xlsx, xlsm, xlsb, ods, docx, Numbers): the package is
// opened once, its entry names say which reader understands it, and the opened
// package goes to that reader.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/read/read.h"

namespace kestrova {

// Reads a file whose bytes begin with a ZIP local-file header. Unreadable when
// the package cannot be opened (or its Word part cannot be taken out or read),
// NotASchedule when no reader claims it, EmptyFile for a Word document without
// any text; the workbook and Numbers readers' results pass through unchanged.
// `file_name` names the sheet of a Word document; the bytes must be the whole
// file. The whole read shares one ReadBudget.
ReadResult read_container(std::string_view file_name, std::span<const std::uint8_t> bytes);

}  // namespace kestrova
