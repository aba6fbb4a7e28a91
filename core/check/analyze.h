#pragma once
// The findings of a check (problems) and its information notes (overlaps that
// are normal), made from a reading as matched.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date.h"
#include "core/match/matching.h"
#include "core/model/reading.h"
#include "core/model/session.h"

namespace kestrova {

enum class FindingKind : std::uint8_t {
  DoubleBooked = 0,
  AssignedWhileOff = 1,
  NotBooked = 2,
  Unstaffed = 3,
};

enum class OverlapKind : std::uint8_t {
  DuplicateEntry = 0,
  SplitDay = 1,
  InternalPlusSite = 2,
  SubcontractorMultiSite = 3,
};

// "Double-booked", "Assigned while off", "Not booked", "Unstaffed".
std::string_view finding_label(FindingKind kind);
// "DoubleBooked", ...
std::string_view finding_kind_name(FindingKind kind);
// "Listed twice", "Split day", "Shop and a job", "Subcontractor at two jobs".
std::string_view overlap_label(OverlapKind kind);
// "DuplicateEntry", ...
std::string_view overlap_kind_name(OverlapKind kind);

// One problem. Names are display names.
struct Finding {
  FindingKind kind = FindingKind::DoubleBooked;
  Date date;
  std::string message;
  std::optional<std::string> person;  // absent for Unstaffed
  std::optional<std::string> site;    // present for Unstaffed only
  std::vector<std::string> sites;
  std::vector<std::uint64_t> chips;  // ascending indexes into the analysis's chips
  bool operator==(const Finding&) const = default;
};

// One overlap that is not a problem.
struct InfoNote {
  OverlapKind kind = OverlapKind::DuplicateEntry;
  Date date;
  std::string person;
  std::vector<std::string> sites;
  std::string message;
  bool operator==(const InfoNote&) const = default;
};

// The most NotBooked findings a check lists. A long schedule over a large
// crew has one for every person and working date it leaves empty (millions
// over years of dates); past this many, the first in the findings' order are
// listed and the rest only counted, and the week still marks every such day.
inline constexpr std::size_t kListedNotBooked = 100'000;

// The days someone is not booked that the findings do not list: whose (a
// place in `people`, their display names, each once) and when.
struct UnlistedDays {
  std::vector<std::string> people;
  std::vector<std::pair<std::uint32_t, Date>> days;
  bool operator==(const UnlistedDays&) const = default;
};

struct Problems {
  std::vector<Finding> findings;
  std::vector<InfoNote> info;
  UnlistedDays not_booked_more;  // NotBooked findings past kListedNotBooked
  bool operator==(const Problems&) const = default;
};

// The findings and notes of a matched reading, in their final order. Pure;
// never fails.
Problems find_problems(const Reading& reading, const Settings& settings,
                       const MatchResult& matches);
// The same with the reading's names numbered by the caller, who shares the
// index with build_week_view; names was made from this reading and matches.
class NameIndex;
Problems find_problems(const Reading& reading, const Settings& settings, const MatchResult& matches,
                       NameIndex& names);

// One note per run of working dates (by the settings) of the reading on which
// the schedule gives nobody any entry: "Nothing is planned on Mon 12/14." or
// "Nothing is planned from Mon 12/14 to Thu 12/31."; days off and non-working
// days neither start nor break a run. find_problems looks for nobody on such
// days. Pure.
std::vector<std::string> unplanned_notes(const Reading& reading, const Settings& settings);

// "1 more not-booked day", "12 more not-booked days": the NotBooked findings
// a check counts but does not list.
std::string more_not_booked_text(std::uint64_t count);

// "A", "A and B", "A, B and C".
std::string join_names(const std::vector<std::string>& names);

}  // namespace kestrova
