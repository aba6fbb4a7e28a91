#pragma once
// The openers of each workbook kind, chosen by open_workbook.
#include "spreadsheet.h"

namespace kestrova::spreadsheet {

// An OLE compound file holding a BIFF8 Workbook stream.
std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xls(std::span<const std::uint8_t> bytes);
// A ZIP package: xlsx/xlsm, xlsb or ods, told apart by the entries it holds;
// opens it with one of the three below.
std::expected<std::unique_ptr<WorkbookReader>, std::string> open_zip_workbook(std::span<const std::uint8_t> bytes);
std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xlsx(std::span<const std::uint8_t> bytes);
std::expected<std::unique_ptr<WorkbookReader>, std::string> open_xlsb(std::span<const std::uint8_t> bytes);
std::expected<std::unique_ptr<WorkbookReader>, std::string> open_ods(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::spreadsheet
