#pragma once
// The read entry of a check: a source read, and laid out into the one reading
// of its best sheet in its best layout.
#include <expected>

#include "core/model/matcher.h"
#include "core/model/reading.h"
#include "core/model/session.h"
#include "core/read/read.h"

namespace kestrova {

// Reads a source into one reading of its best sheet in its best layout,
// honouring the answers; or the read failure, with read_source's detail when
// the source itself could not be read. Never fails otherwise.
std::expected<Reading, ReadFailure> read_schedule(const SourceInput& input,
                                                  const Settings& settings, const Answers& answers,
                                                  const SmartMatcher& matcher);

}  // namespace kestrova
