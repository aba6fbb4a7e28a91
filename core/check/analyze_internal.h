#pragma once
// The parts of find_problems that its three files share: the working tables
// (entries by number), the plans of the findings and the notes as they are
// made, and the steps each file gives the others. analyze.cpp holds the rules
// (what is a problem), analyze_wording.cpp what findings and notes say, and
// analyze_order.cpp the order of the tables and of the output. Only those files
// include it; others use analyze.h.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/date.h"
#include "core/check/analyze.h"
#include "core/check/day_rules.h"
#include "core/check/name_index.h"
#include "core/text/classify.h"
#include "core/text/times.h"

namespace kestrova::analyze_detail {

using Id = NameIndex::Id;
inline constexpr Id kNoId = NameIndex::kNone;

// One working entry of a person on a date.
struct DayItem {
  Id job = 0;
  EntryHours hours;
};

// One day-off entry of a person on a date.
struct OffEntry {
  OffKind status = OffKind::Off;
  std::optional<PartOfDay> part;
};

// A date's day count as 32 bits that order as the dates do.
inline std::uint32_t ordered_days(Date date) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(date.days())) ^ 0x80000000u;
}

inline Date date_of(std::uint32_t ordered) {
  return *Date::from_days(static_cast<std::int32_t>(ordered ^ 0x80000000u));
}

// A number and a date in one word that orders by the number, then the date.
inline std::uint64_t pack(std::uint32_t n, Date date) {
  return static_cast<std::uint64_t>(n) << 32 | ordered_days(date);
}

// The text of each date as messages write it, made once per date.
class DateLabels {
 public:
  const std::string& operator()(Date date) {
    // Findings are written in date order: most ask for the date asked last.
    if (last_ && last_date_ == date) return *last_;
    const auto [it, fresh] = labels_.try_emplace(date.days());
    if (fresh) it->second = date_label(date);
    last_date_ = date;
    last_ = &it->second;  // a map's elements stay where they are as it grows
    return it->second;
  }

 private:
  std::unordered_map<std::int64_t, std::string> labels_;
  Date last_date_;
  const std::string* last_ = nullptr;
};

// A person's working entry or day-off entry on a date.
struct WorkEntry {
  Id person = 0;
  Date date;
  DayItem item;
};
struct OffRecord {
  Id person = 0;
  Date date;
  OffEntry entry;
};

// The working tables of one call.
struct Tables {
  // Ordered by person key, then date; the entries of one day in reading order.
  std::vector<WorkEntry> work;
  std::vector<OffRecord> off;
  // pack(person key rank, date) of each day of work and of time off, ascending.
  std::vector<std::uint64_t> work_days;
  std::vector<std::uint64_t> off_days;
  // Open slots by date, then job key; no two equal.
  std::vector<std::pair<Date, Id>> open_slots;
  // pack(job, date) of each job and date someone or an open slot is on, ascending.
  std::vector<std::uint64_t> covered;
  // The dates of each job with work or an open slot, by job, then date.
  std::vector<std::pair<Id, Date>> job_dates;
  std::vector<Date> working_dates;  // ascending, as the reading's dates
};

// Calls visit with each run of entries of one person on one date.
template <typename Record, typename Visit>
void for_each_day(const std::vector<Record>& records, Visit visit) {
  for (std::size_t i = 0; i < records.size();) {
    std::size_t j = i + 1;
    while (j < records.size() && records[j].person == records[i].person &&
           records[j].date == records[i].date)
      ++j;
    visit(std::span<const Record>(records.data() + i, j - i));
    i = j;
  }
}

// What a finding is written from, decided before it is written: the findings
// are written once their order is known, each straight into its place (a long
// schedule has a finding for every day someone is not booked, and moving them
// into order cost more than writing them).
struct FindingPlan {
  // Which of its kind's sentences an Unstaffed or DoubleBooked finding takes.
  enum class Wording : std::uint8_t {
    Plain,        // nobody is on the job; a clash within the date
    OpenSlot,     // Unstaffed: an open slot still needs someone
    NightBefore,  // DoubleBooked: a night of the date before runs into the clash
  };
  FindingKind kind = FindingKind::DoubleBooked;
  Wording wording = Wording::Plain;
  OffKind off = OffKind::Off;  // AssignedWhileOff: the kind of the day off
  Id person = kNoId;
  Id site = kNoId;
  Date date;
  // The finding's sites: a run of Output::sites.
  std::uint32_t first_site = 0;
  std::uint32_t site_count = 0;
};

// The findings as they are found and the notes as they are made, with what
// they are ordered by.
struct Output {
  struct Order {
    Date date;
    std::uint8_t kind = 0;
    Id person = kNoId;
    Id site = kNoId;
  };
  Problems problems;  // the notes; the findings are written last
  std::vector<FindingPlan> findings;
  std::vector<Id> sites;  // the jobs of the findings with sites, each finding's in a run
  std::vector<Order> finding_order;
  std::vector<Order> info_order;

  // A new finding of the kind and date, for the caller to fill in; sites
  // pushed next are its own.
  FindingPlan& finding(FindingKind kind, Date date, Id person, Id site) {
    finding_order.push_back(Order{date, static_cast<std::uint8_t>(kind), person, site});
    FindingPlan& plan = findings.emplace_back();
    plan.kind = kind;
    plan.date = date;
    plan.person = person;
    plan.site = site;
    plan.first_site = static_cast<std::uint32_t>(sites.size());
    return plan;
  }
  // Adds a site to the finding found last.
  void add_site(Id job) {
    sites.push_back(job);
    ++findings.back().site_count;
  }
  void note(InfoNote note, Id person) {
    info_order.push_back(Order{note.date, static_cast<std::uint8_t>(note.kind), person, kNoId});
    problems.info.push_back(std::move(note));
  }
};

// What findings and notes say (analyze_wording.cpp).

// The texts one after another, in one allocation.
std::string concat(std::initializer_list<std::string_view> parts);
// The texts before, the names as join_names joins them, then the texts after,
// in one allocation.
std::string concat_joined(std::initializer_list<std::string_view> before,
                          const std::vector<std::string>& names,
                          std::initializer_list<std::string_view> after);
// The display names of the jobs.
std::vector<std::string> job_names(const std::vector<Id>& jobs, const NameIndex& names);
// The finding as the plan says, written into `finding` (new, of the plan's
// kind and date).
void write_finding(const FindingPlan& plan, const Output& out, const NameIndex& names,
                   DateLabels& labels, Finding& finding);

// The order of the tables and of the output (analyze_order.cpp).

// Sorts the words pack(n, date) and drops repeats.
void sort_unique(std::vector<std::uint64_t>& words);
// Puts the tables in the order of the people's and jobs' keys, as the findings
// of equal sort keys come out.
void order(Tables& t, const std::vector<std::uint32_t>& person_rank,
           const std::vector<std::uint32_t>& job_rank);
// The indexes of the records in the order of their keys: by date, kind,
// person's name, job's name (a record without a person or job before those
// with one), equal keys in the order made.
std::vector<std::uint32_t> in_order(const std::vector<Output::Order>& keys,
                                    const std::vector<std::uint32_t>& person_name_rank,
                                    const std::vector<std::uint32_t>& job_name_rank);

// Puts the records in the order of their keys, as in_order orders them. In
// place: a sorted copy beside them would take fresh memory.
template <typename Record>
void put_in_order(std::vector<Record>& records, const std::vector<Output::Order>& keys,
                  const std::vector<std::uint32_t>& person_name_rank,
                  const std::vector<std::uint32_t>& job_name_rank) {
  std::vector<std::uint32_t> order = in_order(keys, person_name_rank, job_name_rank);
  // Position k takes the record order[k]. Each cycle of that permutation is
  // walked once, one record held aside; a position placed is marked by naming
  // itself.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Record held = std::move(records[start]);
    std::size_t at = start;
    while (true) {
      const std::size_t from = order[at];
      order[at] = static_cast<std::uint32_t>(at);
      if (from == start) {
        records[at] = std::move(held);
        break;
      }
      records[at] = std::move(records[from]);
      at = from;
    }
  }
}

}  // namespace kestrova::analyze_detail
