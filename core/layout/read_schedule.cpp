/*
 * Reads the source into a workbook, lets the sheet choice pick the best sheet and layout, and
 * settles that choice into one reading. A failure of the read or of the settling is returned as
 * the error unchanged. For a file, the reading is also given the names of the workbook's sheets.
 */
#include "core/layout/read_schedule.h"

#include <string>
#include <utility>
#include <variant>

#include "core/layout/freetext.h"
#include "core/layout/layout_choice.h"
#include "core/read/read_source.h"

namespace kestrova {

std::expected<Reading, ReadFailure> read_schedule(const SourceInput& input,
                                                  const Settings& settings, const Answers& answers,
                                                  const SmartMatcher& matcher) {
  ReadResult workbook = read_source(input);
  if (!workbook) return std::unexpected(std::move(workbook.error()));
  auto reading = settle_reading(choose_sheet(*workbook, settings, answers, matcher), input,
                                settings.today, matcher);
  if (!reading) return std::unexpected(std::move(reading.error()));
  // A file's sheets carry names from its author; a pasted text's one sheet
  // has the program's own name.
  if (std::holds_alternative<SourceFile>(input)) {
    reading->sheet_names.reserve(workbook->sheets.size() + workbook->skipped_sheets.size());
    // The names of the sheets that were read come first, then the names of the skipped sheets.
    for (const Sheet& sheet : workbook->sheets) reading->sheet_names.push_back(sheet.name);
    for (const std::string& name : workbook->skipped_sheets) reading->sheet_names.push_back(name);
  }
  return reading;
}

}  // namespace kestrova
