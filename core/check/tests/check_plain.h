#pragma once
// The check's find and week steps as first written (ordered maps keyed by name
// text): the oracle the shipped steps are compared with.
#include <vector>

#include "core/check/analyze.h"
#include "core/check/view.h"
#include "core/match/matching.h"
#include "core/model/reading.h"
#include "core/model/session.h"

namespace kestrova {

Problems find_problems_plainly(const Reading& reading, const Settings& settings,
                               const MatchResult& matches);
WeekView build_week_view_plainly(const Reading& reading, const Settings& settings,
                                 const MatchResult& matches, const std::vector<Finding>& findings);

}  // namespace kestrova
