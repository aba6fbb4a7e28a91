#pragma once
// Rows written for the whole crew ("ALL | Columbus Day - no work", "Everyone |
// Safety meeting at shop | 7:00 | 8:00"): such a row is no person of its own
// but stands for every person of the schedule. Pure; the reading and the
// matching result are changed in place.
#include <cstdint>

#include "core/match/matching.h"
#include "core/model/reading.h"

namespace kestrova {

// Replaces each whole-crew assignment, in its place, by one for every person
// the matching grouped (each group once, under its display name; employees
// only, in order of first appearance, then the roster's): a day off for each
// on a day-off row, whose work entries in the same cell only name the day;
// the same job, hours and note for each on any other row. The matching's
// per-assignment numbering of the texts is kept in step.
//
// Each such row becomes as many entries as the crew has people: when the
// reading would then hold more than `most_entries` entries, nothing is
// changed and the call returns false (thousands of rows for everyone over
// thousands of people are tens of millions of entries).
bool give_whole_crew_rows(Reading& reading, MatchResult& matches, std::uint64_t most_entries);

}  // namespace kestrova
