#pragma once
// The record of one check: the reading, the findings and notes, the chips and
// questions, and the week, or the read error. A plain value owning its parts.
#include <optional>
#include <string>
#include <vector>

#include "core/check/analyze.h"
#include "core/check/view.h"
#include "core/check/whole_crew.h"
#include "core/model/chip.h"
#include "core/model/reading.h"
#include "core/model/session.h"
#include "core/read/read.h"

namespace kestrova {

// The result of one check. With an error, every other part is empty; the empty
// analysis (before the first check) has the same form without the error.
struct Analysis {
  Reading reading;
  // The reading's rows for the whole crew, each kept once: the check's
  // entries are the reading's assignments with each such row standing for
  // every person of the crew (for_each_entry).
  CrewRows crew;
  std::vector<Finding> findings;
  std::uint64_t findings_more = 0;  // NotBooked findings the check counts but does not list
  std::vector<InfoNote> info;
  std::vector<Chip> chips;
  // The reading's questions in their order, then the matcher's.
  std::vector<Question> questions;
  std::uint64_t questions_more = 0;  // open questions the check asks but does not list
  WeekView week;
  // Why the source did not read. Its detail (which check fired and where,
  // often empty) is for tools and tests, never shown to the user.
  std::optional<ReadFailure> error;
  bool operator==(const Analysis&) const = default;
};

// The check's entries of the analysis: for_each_entry and entry_count of its
// reading and crew rows.
template <typename Visit>
void for_each_entry(const Analysis& analysis, Visit visit) {
  for_each_entry(analysis.reading, analysis.crew, visit);
}
inline std::uint64_t entry_count(const Analysis& analysis) {
  return entry_count(analysis.reading, analysis.crew);
}

}  // namespace kestrova
