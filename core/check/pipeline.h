#pragma once
// One check run: read and lay out, match names, find problems, build the week.
#include <optional>
#include <string>
#include <vector>

#include "core/check/analyze.h"
#include "core/check/view.h"
#include "core/layout/layout.h"
#include "core/match/matcher.h"
#include "core/read/read.h"
#include "core/session/chip.h"
#include "core/session/session.h"

namespace kestrova {

// The result of one check. With an error, every other part is empty; the empty
// analysis (before the first check) has the same form without the error.
struct Analysis {
  Reading reading;
  std::vector<Finding> findings;
  std::vector<InfoNote> info;
  std::vector<Chip> chips;
  // The reading's questions in their order, then the matcher's.
  std::vector<Question> questions;
  WeekView week;
  std::optional<ReadError> error;
  // With an error, which check fired and where, for tools and tests; often
  // empty. Never shown to the user.
  std::string error_detail;
  bool operator==(const Analysis&) const = default;
};

// Checks a session: its source read with its settings and answers. Pure: takes
// no lock and keeps nothing; the matcher is used only from the calling thread.
Analysis check_session(const Session& session, const SmartMatcher& matcher);
// check_session of a session the caller owns, without copying its source: the
// source's bytes are lent to the read and put back before it returns (also when
// the check throws), so the session ends as it was. For a session that is a
// copy already, where one more copy of a large file would only cost memory.
Analysis check_own_session(Session& session, const SmartMatcher& matcher);
Analysis run_check(const SourceInput& input, const Settings& settings, const Answers& answers,
                   const SmartMatcher& matcher);

}  // namespace kestrova
