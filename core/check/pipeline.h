#pragma once
// One check run: read and lay out, match names, find problems, build the week.
#include "core/check/analysis.h"
#include "core/model/matcher.h"
#include "core/model/session.h"
#include "core/read/read.h"

namespace kestrova {

// The readers' input for a source; a table's name is not passed on, so it is
// read exactly like pasted text.
SourceInput source_input(const Source& source);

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
