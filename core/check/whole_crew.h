#pragma once
// Rows written for the whole crew ("ALL | Columbus Day - no work", "Everyone |
// Safety meeting at shop | 7:00 | 8:00"): such a row is no person of its own
// but stands for every person of the schedule. Pure; the reading and the
// matching result are changed in place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/match/matching.h"
#include "core/model/reading.h"

namespace kestrova {

// The rows written for the whole crew, each kept once among the reading's
// assignments, and the people each stands for. The check's entries are the
// reading's assignments in order, each such row standing for one entry per
// person, in the order of `people`, whose person is that person's display
// name: thousands of rows for everyone over thousands of people are millions
// of entries, which are looked at where they are needed and never copied.
struct CrewRows {
  // The display name of every employee group, each once (in order of first
  // appearance in the assignments, then in the roster).
  std::vector<std::string> people;
  std::vector<std::uint32_t> rows;  // places among the assignments, ascending
  bool operator==(const CrewRows&) const = default;
};

// How many entries the check has of the reading with those rows.
std::uint64_t entry_count(const Reading& reading, const CrewRows& crew);

// Calls visit(assignment, person) for each entry in order: the person is the
// display name of a whole-crew row's person, or null for an assignment that
// stands for itself (whose person is its own).
template <typename Visit>
void for_each_entry(const Reading& reading, const CrewRows& crew, Visit visit) {
  auto row = crew.rows.begin();
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    const Assignment& a = reading.assignments[i];
    if (row != crew.rows.end() && *row == i) {
      ++row;
      for (const std::string& person : crew.people) visit(a, &person);
    } else {
      visit(a, static_cast<const std::string*>(nullptr));
    }
  }
}

// Finds the whole-crew rows: a day-off row stands for a day off for each,
// and the work entries in its cell only name the day (they are dropped, their
// text the row's note); any other row for the same job, hours and note for
// each. The matching's per-assignment numbering of the texts is kept in step.
//
// When the check would then have more than `most_entries` entries, nothing is
// changed and nothing is returned (thousands of rows for everyone over
// thousands of people are tens of millions of entries).
std::optional<CrewRows> find_whole_crew_rows(Reading& reading, MatchResult& matches,
                                             std::uint64_t most_entries);

}  // namespace kestrova
