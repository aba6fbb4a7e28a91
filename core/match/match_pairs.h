#pragma once
// The pairs the person and the site pass find between their names (one name
// per distinct key, in pass order), before group resolution. Each pass scores
// only the pairs its candidate index proposes; the *_every_pair versions score
// every two names and give the same lists, in the same order, more slowly: the
// reference the index is tested against. Pure; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/match/groups.h"
#include "core/text/classify.h"

namespace kestrova {

// Pairs of names never compared, as id_pair_code(i, j) with i < j.
using KeptApart = std::unordered_set<std::uint64_t>;

// Per name, the days (Date::days) on which it labels a row of a people grid,
// ascending; none for other layouts. A grid gives each employee one row, so
// two full names that label rows on one day and that only a nickname or a
// middle initial joins are asked about instead of joined.
using GridDays = std::vector<std::vector<std::int32_t>>;

// The most pairs the person pass's index may propose. Real crews of tens of
// thousands give tens of thousands; a list of thousands of names all alike
// gives tens of millions, each to compare and most of them a question.
inline constexpr std::size_t kMostPersonCandidates = 12'000'000;

// When kinds is given, it is filled with each name's person_kind, which the
// pass works out anyway. Nothing when the index would propose more than
// most_candidates pairs: the pass gives up rather than compare them all.
std::optional<PairLists> person_pairs(std::span<const std::string> names,
                                      const KeptApart& kept_apart,
                                      std::vector<PersonKind>* kinds = nullptr,
                                      const GridDays* grid_days = nullptr,
                                      std::size_t most_candidates = kMostPersonCandidates);
PairLists person_pairs_every_pair(std::span<const std::string> names, const KeptApart& kept_apart,
                                  const GridDays* grid_days = nullptr);

// The most pairs the site pass's index may propose, as for people.
inline constexpr std::size_t kMostSiteCandidates = kMostPersonCandidates;

// The site pass's pairs (its sure and unsure lists; the apart list is the
// pass's own), or nothing past most_candidates.
std::optional<PairLists> site_pairs(std::span<const std::string> names,
                                    std::size_t most_candidates = kMostSiteCandidates);
PairLists site_pairs_every_pair(std::span<const std::string> names);

}  // namespace kestrova
