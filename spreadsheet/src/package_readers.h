#pragma once
// The readers of the three package kinds, chosen by open_package.
#include "spreadsheet/spreadsheet.h"

namespace kestrova::spreadsheet {

OpenResult open_xlsx(ZipArchive zip, ReadBudget& budget);
OpenResult open_xlsb(ZipArchive zip, ReadBudget& budget);
OpenResult open_ods(ZipArchive zip, ReadBudget& budget);

}  // namespace kestrova::spreadsheet
