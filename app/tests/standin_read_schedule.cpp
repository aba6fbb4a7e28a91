// Stands in for the layout readers' read step until they are built: an empty
// source is EmptyFile and every other source NotASchedule, as the real read
// step says of a source it finds no schedule in. The tests that link it check
// the core's handling of a check, not what a check finds.
#include <variant>

#include "layout.h"

namespace kestrova {

std::expected<Reading, ReadError> read_schedule(const SourceInput& input, const Settings&,
                                                const Answers&, const SmartMatcher&) {
  const auto* file = std::get_if<SourceFile>(&input);
  const bool empty = file ? file->bytes.empty() : std::get<SourceText>(input).text.empty();
  return std::unexpected(empty ? ReadError::EmptyFile : ReadError::NotASchedule);
}

}  // namespace kestrova
