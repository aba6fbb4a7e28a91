#pragma once
// One check run: read and lay out, match names, find problems, build the week.
#include <cstdint>

#include "base/read_budget.h"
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
// A reading whose rows for the whole crew would make more than kMostEntries
// entries, or whose week would lay out more than kMostWeekCells cells (its
// people by its dates), is refused as TooLarge, as a read past its cells
// would be: each is as many as a read keeps cells.
inline constexpr std::uint64_t kMostEntries = ReadBudget::Limits{}.cells;
inline constexpr std::uint64_t kMostWeekCells = ReadBudget::Limits{}.cells;
Analysis run_check(const SourceInput& input, const Settings& settings, const Answers& answers,
                   const SmartMatcher& matcher);
// The same of an input the check may take: its bytes are let go once read,
// before the check's entries and week take memory.
Analysis run_check(SourceInput&& input, const Settings& settings, const Answers& answers,
                   const SmartMatcher& matcher);

}  // namespace kestrova
