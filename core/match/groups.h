#pragma once
// Group resolution: the one grouping engine behind the person and the site
// matching. A pass hands it its names (one per distinct key), the pairs it
// found between them, the user's answers and a judge that forwards to the
// smart matcher; it returns the groups, their display names, the chips of the
// matches it made and the questions for the pairs it could not settle. Earlier
// answers count both ways: Yes joins, No keeps apart, and No to a chip's two
// texts undoes the sure match behind it. Pure; keeps nothing between calls.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/match/names.h"
#include "core/model/chip.h"
#include "core/model/matcher.h"
#include "core/model/session.h"

namespace kestrova {

// A name's position in the list handed to resolve_groups.
using NameId = std::uint32_t;
using IdPair = std::pair<NameId, NameId>;
// One number for an ordered pair of ids, for hash sets of pairs.
inline std::uint64_t id_pair_code(NameId i, NameId j) {
  return (std::uint64_t{i} << 32) | j;
}

struct SurePair {
  NameId i = 0;
  NameId j = 0;
  MatchReason reason = MatchReason::Spelling;
  bool operator==(const SurePair&) const = default;
};

// What a pass found between its names. Every id is below the number of names
// and every fits list has at least one id: the passes guarantee both.
struct PairLists {
  std::vector<SurePair> sure;  // Spelling, Nickname, Address or JobNumber
  std::vector<IdPair> unsure;  // alike, but needing a decision
  // Those of unsure whose names only look alike (a letter or two apart),
  // rather than one a short form of the other, sorted: what the schedule
  // writes elsewhere can part them.
  std::vector<IdPair> looks_alike;
  // A short name -> the full names it could stand for (the OnlyMatch rule),
  // in the order the pass met them.
  std::map<NameId, std::vector<NameId>> fits;
  // The short names of fits that each of their full names holds with one
  // middle initial more ("Maria Gomez", "Maria L. Gomez"): their match is a
  // MiddleInitial one rather than an OnlyMatch one.
  std::set<NameId> middle_initial;
  // Names the user said are different and that no merge may put into one
  // group, whatever joins them to a third name.
  std::vector<IdPair> apart;
  // Whether the pass finds two of its names unlike (two people, or two jobs,
  // the schedule writes apart). A pair whose groups are shown by two such
  // names, other than the pair itself, is neither judged nor asked about: a
  // short name answered as one full name is not then asked about against the
  // other full names it fitted. Empty: the pass gives no such test.
  std::function<bool(NameId, NameId)> unlike;
  // The passes compare each pair of names once: no pair is twice in unsure
  // and fits together, one way round or the other. Past the listed questions,
  // resolution counts on it (see Judge).
};

// The most questions one pass lists, in the order it asks them. Thousands of
// near-identical names can raise a million pairs; the report carries a couple
// of hundred, the most useful of these first, and each answer brings the next
// ones up in the following check. The rest are only counted, so that neither
// the check nor its saves grow with them.
inline constexpr std::size_t kMaxPassQuestions = 2'000;

struct GroupResult {
  std::vector<NameId> roots;         // per name id, the root of its final group
  std::vector<std::string> display;  // per name id, its group's display name
  std::vector<Chip> chips;
  std::vector<Question> questions;  // SamePerson or SameSite only, at most kMaxPassQuestions
  // The questions asked beyond those, counted, and the names they link, which
  // stay as undecided as the listed ones': each name of a question not listed
  // paired with one name of all those such questions link to it (so as many
  // pairs as names, however many questions).
  std::uint64_t questions_more = 0;
  std::vector<IdPair> unlisted;
};

// Asks whether two display names are one person (or one job). An empty judge
// has no opinion on any pair, and resolution then counts the questions past
// the listed ones without remembering most of their pairs.
using Judge = std::function<Verdict(std::string_view a, std::string_view b)>;

// A union-find forest over name ids with full path compression; a union keeps
// the root of its first argument's group.
class GroupForest {
 public:
  explicit GroupForest(std::size_t size);
  NameId find(NameId x);
  void unite(NameId a, NameId b);

 private:
  std::vector<NameId> parent_;
};

// SameSite for jobs, else SamePerson, with the two texts as given.
Question pair_question(ChipKind kind, std::string_view a, std::string_view b);

// Per name id, the display name of its group: the member text with the most
// characters, then the most characters above U+007F, then the lowest id.
std::vector<std::string> group_display_names(std::span<const std::string> names,
                                             GroupForest& forest);

// The most questions resolve_groups can leave for these pairs: one per pair of
// its work list, an unsure pair or a short name and a full name it fits.
std::size_t most_questions(const PairLists& pairs);

// question_room: how many questions the caller will add after these; the
// list of questions is made with room for them.
GroupResult resolve_groups(ChipKind kind, std::span<const std::string> names, PairLists pairs,
                           const Answers& answers, const Judge& judge,
                           std::size_t question_room = 0);

}  // namespace kestrova
