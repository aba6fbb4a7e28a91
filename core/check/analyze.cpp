#include "core/check/analyze.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/text_hash.h"
#include "core/check/analyze_internal.h"
#include "core/check/date_places.h"
#include "core/check/day_rules.h"
#include "core/check/name_index.h"
#include "core/match/groups.h"
#include "core/text/classify.h"

namespace kestrova {

using namespace analyze_detail;

namespace {

// Which of the reading's dates the schedule gives anyone or any job an entry
// of any kind on. The reading's dates are few (its columns), its entries many:
// each entry marks the place of its date.
class PlannedDays {
 public:
  explicit PlannedDays(const Reading& reading)
      : places_(reading.dates), planned_(reading.dates.size(), 0) {
    for (const Assignment& a : reading.assignments) mark(a.date);
    for (const JobDay& day : reading.job_status_days) mark(day.date);
  }
  // The same of the check's entries: a row for the whole crew counts where it
  // stands for anyone.
  PlannedDays(const Reading& reading, const NameIndex& names)
      : places_(reading.dates), planned_(reading.dates.size(), 0) {
    for (std::size_t i = 0; i < names.entries(); ++i)
      mark(reading.assignments[names.entry_assignment(i)].date);
    for (const JobDay& day : reading.job_status_days) mark(day.date);
  }

  // Whether the date, one of the reading's dates, has an entry.
  bool contains(Date date) const {
    const auto place = places_.find(date);
    return place && planned_[*place] != 0;
  }

 private:
  void mark(Date date) {
    if (const auto place = places_.find(date)) planned_[*place] = 1;
  }

  DatePlaces places_;
  std::vector<std::uint8_t> planned_;  // by place among the reading's dates
};

// Which of the dates (by place) are closed: every one of the two or more
// employees the schedule names has the whole day off (a holiday column, a day
// the yard is closed). No job is expected to be staffed on such a day, also
// where a subcontractor works it. One person's day off closes nothing.
std::vector<bool> closed_days(const std::vector<Date>& dates, const Tables& t, NameIndex& names) {
  std::vector<bool> closed(dates.size(), false);
  if (t.off.empty()) return closed;
  enum class Named : std::uint8_t { Not, Employee, Other };
  std::vector<Named> named(names.people(), Named::Not);
  std::size_t named_count = 0;
  const auto name = [&](Id person) {
    if (named[person] != Named::Not) return;
    named[person] =
        names.person_kind(person) == PersonKind::Employee ? Named::Employee : Named::Other;
    if (named[person] == Named::Employee) ++named_count;
  };
  for (const WorkEntry& e : t.work) name(e.person);
  for (const OffRecord& e : t.off) name(e.person);
  if (named_count < 2) return closed;
  // (place of the date, employee) of each whole day off, each once.
  const DatePlaces places(dates);
  std::vector<std::uint64_t> whole_days_off;
  for (const OffRecord& e : t.off) {
    if (e.entry.part || named[e.person] != Named::Employee) continue;
    if (const auto place = places.find(e.date))
      whole_days_off.push_back(std::uint64_t{*place} << 32 | e.person);
  }
  std::sort(whole_days_off.begin(), whole_days_off.end());
  whole_days_off.erase(std::unique(whole_days_off.begin(), whole_days_off.end()),
                       whole_days_off.end());
  for (std::size_t i = 0; i < whole_days_off.size();) {
    const std::uint64_t place = whole_days_off[i] >> 32;
    std::size_t end = i;
    while (end < whole_days_off.size() && whole_days_off[end] >> 32 == place) ++end;
    if (end - i == named_count) closed[place] = true;
    i = end;
  }
  return closed;
}

// A mark that says a person works, beside an entry that says where or when
// on the same day, is that entry: it adds no work of its own. Takes the work
// in person and day order.
void drop_marks_beside_work(Tables& t, const NameIndex& names) {
  // Most schedules write no such mark.
  if (std::none_of(t.work.begin(), t.work.end(),
                   [&](const WorkEntry& e) { return names.job_unnamed_day(e.item.job); }))
    return;
  std::size_t kept = 0;
  for (std::size_t begin = 0; begin < t.work.size();) {
    std::size_t end = begin + 1;
    while (end < t.work.size() && t.work[end].person == t.work[begin].person &&
           t.work[end].date == t.work[begin].date)
      ++end;
    const bool other =
        std::any_of(t.work.begin() + static_cast<std::ptrdiff_t>(begin),
                    t.work.begin() + static_cast<std::ptrdiff_t>(end),
                    [&](const WorkEntry& e) { return !names.job_unnamed_day(e.item.job); });
    for (std::size_t i = begin; i < end; ++i) {
      if (other && names.job_unnamed_day(t.work[i].item.job)) continue;
      if (kept != i) t.work[kept] = std::move(t.work[i]);
      ++kept;
    }
    begin = end;
  }
  t.work.resize(kept);
}

// The entries of the reading by number, in reading order (ordered later, once
// every name of the check has its number).
Tables collect(const Reading& reading, const Settings& settings, NameIndex& names) {
  Tables t;
  t.work.reserve(names.entries());
  t.covered.reserve(names.entries());
  for (std::size_t i = 0; i < names.entries(); ++i) {
    const Assignment& a = reading.assignments[names.entry_assignment(i)];
    const Id job = names.entry_job(i);
    if (a.unstaffed && job != kNoId) {
      // An open slot: whoever the cell also names is not working there.
      t.open_slots.emplace_back(a.date, job);
      t.covered.push_back(pack(job, a.date));
      continue;
    }
    const Id person = names.entry_person(i);
    if (person == kNoId) continue;
    if (a.status) {
      t.off.push_back(OffRecord{person, a.date, OffEntry{*a.status, a.part_of_day}});
      continue;
    }
    if (job == kNoId) {
      // Hours with no job ("7-3" alone in a person's day): the person works
      // then. Nobody has to staff such a shift.
      if (a.start && a.end && !a.unstaffed) {
        t.work.push_back(WorkEntry{
            person, a.date,
            DayItem{names.unnamed_shift(*a.start, *a.end), {a.start, a.end, a.part_of_day}}});
      } else if (a.marked && !a.start && !a.unstaffed) {
        // A mark that says the person works, at no job the schedule names.
        t.work.push_back(
            WorkEntry{person, a.date, DayItem{names.unnamed_day(), {{}, {}, a.part_of_day}}});
      }
      continue;
    }
    t.covered.push_back(pack(job, a.date));
    t.work.push_back(WorkEntry{person, a.date, DayItem{job, {a.start, a.end, a.part_of_day}}});
  }
  sort_unique(t.covered);
  t.job_dates.reserve(t.covered.size());
  for (const std::uint64_t word : t.covered)
    t.job_dates.emplace_back(static_cast<Id>(word >> 32),
                             date_of(static_cast<std::uint32_t>(word)));
  // A date on which nobody has any entry was not planned (the weeks of a month
  // calendar not filled in yet): nobody is missing from it. unplanned_notes
  // shows such days instead. A closed day is no working day either.
  const PlannedDays planned(reading, names);
  const std::vector<bool> closed = closed_days(reading.dates, t, names);
  for (std::size_t i = 0; i < reading.dates.size(); ++i) {
    const Date date = reading.dates[i];
    if (settings.is_working_date(date) && planned.contains(date) && !closed[i])
      t.working_dates.push_back(date);
  }
  return t;
}

// What one day's entries of one job meet: the entries counted, and the two
// findings.
struct JobMarks {
  std::uint32_t entries = 0;
  std::uint32_t whole_days = 0;
  bool twice = false;
  bool clashing = false;
};

// An entry with a minute range, [from, to), by its job's place in the day,
// and whose it is in the sweep (its job, or the entry itself).
struct TimedEntry {
  int from = 0;
  int to = 0;
  std::uint32_t place = 0;
  std::uint32_t owner = 0;
};

// The lists check_person_day fills, kept from one day to the next so that a
// long schedule does not allocate them for every day.
struct DayLists {
  // A job's place in `jobs`, by job number; kNoPlace for a job not in the day.
  static constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> place_of;
  std::vector<Id> jobs;  // the day's jobs in the order first met
  std::vector<Id> real_jobs;
  std::vector<Id> internal_places;
  std::vector<JobMarks> marks;  // by place in jobs
  std::vector<TimedEntry> timed;
  std::vector<TimedEntry> by_end;
  // The nights of the date before that run into this date's morning: their
  // real jobs and where each ends.
  std::vector<std::pair<Id, int>> nights;
  std::vector<std::uint8_t> night_clashing;    // by place in nights
  std::vector<std::uint8_t> morning_clashing;  // by place in jobs
  // Whether a job is among the double booking's sites yet, by job number.
  std::vector<std::uint8_t> listed;
};

// Calls meet(range) for each range that meets a range of another owner: [a, b)
// and [c, d) meet when a < d and c < b (so a range whose end is not after its
// start may still meet a long one). The ranges are
// taken in order of end, each once all that start before that end are in:
// of those, the latest end of another owner than its own tells. Keeping the
// latest ends of two owners is enough for that.
template <typename Meet>
void each_meeting(std::span<TimedEntry> ranges, std::vector<TimedEntry>& by_end, Meet meet) {
  std::sort(ranges.begin(), ranges.end(),
            [](const TimedEntry& a, const TimedEntry& b) { return a.from < b.from; });
  by_end.assign(ranges.begin(), ranges.end());
  std::sort(by_end.begin(), by_end.end(),
            [](const TimedEntry& a, const TimedEntry& b) { return a.to < b.to; });
  struct Latest {
    int to = std::numeric_limits<int>::min();
    std::uint32_t owner = std::numeric_limits<std::uint32_t>::max();
  };
  Latest first, second;  // the owners of the two latest ends, never one owner
  std::size_t next = 0;
  for (const TimedEntry& r : by_end) {
    for (; next < ranges.size() && ranges[next].from < r.to; ++next) {
      const TimedEntry& s = ranges[next];
      if (s.owner == first.owner) {
        first.to = std::max(first.to, s.to);
      } else if (s.to > first.to) {
        second = first;
        first = Latest{s.to, s.owner};
      } else if (s.to > second.to) {
        second = Latest{s.to, s.owner};
      }
    }
    if ((r.owner != first.owner ? first.to : second.to) > r.from) meet(r);
  }
}

// Which of the day's jobs have an entry that overlaps another of the same job
// ("twice"), and which real jobs one that clashes with another real job's
// ("clashing"). An entry covering the whole day overlaps every other; one with
// neither a range nor the whole day (a half day, a start without an end) only
// those. So the whole-day entries are counted and the ranges swept: a day of
// one person with hundreds of thousands of entries (a list whose name cells
// are all blank, filled down) costs a sort, where comparing every pair cost
// hours.
void mark_overlaps(std::span<const WorkEntry> day, NameIndex& names, DayLists& lists) {
  std::vector<JobMarks>& marks = lists.marks;
  std::vector<TimedEntry>& timed = lists.timed;
  marks.assign(lists.jobs.size(), JobMarks{});
  timed.clear();
  bool real_whole_day = false;
  for (const WorkEntry& e : day) {
    const std::uint32_t place = lists.place_of[e.item.job];
    JobMarks& m = marks[place];
    ++m.entries;
    if (covers_whole_day(e.item.hours)) {
      ++m.whole_days;
      real_whole_day = real_whole_day || !names.job_internal(e.item.job);
    } else if (const auto range = item_range(e.item.hours)) {
      timed.push_back(
          TimedEntry{range->from, range->to, place, static_cast<std::uint32_t>(timed.size())});
    }
  }
  // Twice: a whole-day entry beside any other entry of its job, or two ranges
  // of the job that meet, each range its own owner.
  for (JobMarks& m : marks) m.twice = m.whole_days > 0 && m.entries >= 2;
  std::stable_sort(timed.begin(), timed.end(),
                   [](const TimedEntry& a, const TimedEntry& b) { return a.place < b.place; });
  for (std::size_t begin = 0; begin < timed.size();) {
    std::size_t end = begin + 1;
    while (end < timed.size() && timed[end].place == timed[begin].place) ++end;
    if (!marks[timed[begin].place].twice) {
      each_meeting(std::span(timed).subspan(begin, end - begin), lists.by_end,
                   [&](const TimedEntry& r) { marks[r.place].twice = true; });
    }
    begin = end;
  }

  // Clashing, among real jobs only. A whole-day entry meets every entry of
  // every other job, except a shift with no job, which beside work of the
  // whole day is most likely that work's hours: with two named real jobs or
  // more, each named one clashes. Besides, the ranges of different jobs that
  // meet clash.
  if (lists.real_jobs.size() < 2) return;
  const auto named_real = [&](Id job) {
    return !names.job_internal(job) && !names.job_unnamed(job);
  };
  if (real_whole_day && std::ranges::count_if(lists.real_jobs, named_real) >= 2) {
    for (std::size_t place = 0; place < lists.jobs.size(); ++place)
      marks[place].clashing = named_real(lists.jobs[place]);
  }
  std::erase_if(timed,
                [&](const TimedEntry& t) { return names.job_internal(lists.jobs[t.place]); });
  for (TimedEntry& t : timed) t.owner = t.place;
  each_meeting(timed, lists.by_end, [&](const TimedEntry& r) { marks[r.place].clashing = true; });
}

// Which of the nights (lists.nights) and which of the day's entries of real
// jobs meet one of another job, into night_clashing and morning_clashing; says
// whether any do. Every night starts at midnight, so a night meets an entry
// of another job that starts before the night ends: the latest night end of
// another job than an entry's tells for the entry, and the earliest start of
// another job than a night's for the night. Keeping the two of two jobs is
// enough for that, so the day costs a pass, not a pair test. Without nights
// (most days) neither list is written: nothing meets.
bool mark_nights(std::span<const WorkEntry> day, NameIndex& names, DayLists& lists) {
  if (lists.nights.empty()) return false;
  lists.night_clashing.assign(lists.nights.size(), 0);
  lists.morning_clashing.assign(lists.jobs.size(), 0);
  struct Best {
    int at = 0;
    Id job = kNoId;
  };
  // The latest night ends and the earliest starts, each pair of two jobs.
  Best late{std::numeric_limits<int>::min()}, late_other{std::numeric_limits<int>::min()};
  Best early{std::numeric_limits<int>::max()}, early_other{std::numeric_limits<int>::max()};
  for (const auto& [job, end] : lists.nights) {
    if (job == late.job) {
      late.at = std::max(late.at, end);
    } else if (end > late.at) {
      late_other = late;
      late = Best{end, job};
    } else if (end > late_other.at) {
      late_other = Best{end, job};
    }
  }
  const auto from_of = [&](const WorkEntry& e) -> std::optional<int> {
    if (names.job_internal(e.item.job)) return std::nullopt;
    const auto range = item_range(e.item.hours);
    return range ? std::optional(range->from) : std::nullopt;
  };
  bool any = false;
  for (const WorkEntry& e : day) {
    const auto from = from_of(e);
    if (!from) continue;
    const Id job = e.item.job;
    if (job == early.job) {
      early.at = std::min(early.at, *from);
    } else if (*from < early.at) {
      early_other = early;
      early = Best{*from, job};
    } else if (*from < early_other.at) {
      early_other = Best{*from, job};
    }
    if (*from < (job != late.job ? late.at : late_other.at)) {
      lists.morning_clashing[lists.place_of[job]] = 1;
      any = true;
    }
  }
  for (std::size_t i = 0; i < lists.nights.size(); ++i) {
    const auto& [job, end] = lists.nights[i];
    if ((job != early.job ? early.at : early_other.at) < end) lists.night_clashing[i] = 1;
  }
  return any;
}

// One person's working entries on one date: double bookings and the notes on
// overlaps that are no problem. night_before: the person's entries of the date
// before, when there are any; a night among them runs into this date's
// morning and clashes with the work of another job there.
void check_person_day(std::span<const WorkEntry> day, std::span<const WorkEntry> night_before,
                      NameIndex& names, DateLabels& labels, DayLists& lists, Output& out) {
  lists.nights.clear();
  for (const WorkEntry& e : night_before) {
    if (const auto end = next_morning_end(e.item.hours); end && !names.job_internal(e.item.job))
      lists.nights.emplace_back(e.item.job, *end);
  }
  // One entry alone neither clashes nor overlaps with anything of its date.
  if (day.size() < 2 && lists.nights.empty()) return;
  const Id person = day.front().person;
  const Date date = day.front().date;
  const PersonKind kind = names.person_kind(person);
  if (kind == PersonKind::Placeholder) return;
  const std::string& name = names.person_name(person);

  std::vector<Id>& jobs = lists.jobs;
  std::vector<Id>& real_jobs = lists.real_jobs;
  std::vector<Id>& internal_places = lists.internal_places;
  for (const Id job : jobs) lists.place_of[job] = DayLists::kNoPlace;
  jobs.clear();
  real_jobs.clear();
  internal_places.clear();
  for (const WorkEntry& e : day) {
    const Id job = e.item.job;
    if (job >= lists.place_of.size())
      lists.place_of.resize(std::max<std::size_t>(names.jobs(), job + 1), DayLists::kNoPlace);
    if (lists.place_of[job] != DayLists::kNoPlace) continue;
    lists.place_of[job] = static_cast<std::uint32_t>(jobs.size());
    jobs.push_back(job);
    (names.job_internal(job) ? internal_places : real_jobs).push_back(job);
  }
  // Most such days are double bookings, whose messages are written later.
  const auto label = [&] -> const std::string& { return labels(date); };

  if (kind == PersonKind::Subcontractor) {
    if (real_jobs.size() >= 2) {
      std::vector<std::string> sites = job_names(real_jobs, names);
      std::string message = concat_joined(
          {name, " is at "}, sites, {" on ", label(), ". That's normal for a subcontractor."});
      out.note(InfoNote{OverlapKind::SubcontractorMultiSite, date, name, std::move(sites),
                        std::move(message)},
               person);
    }
    return;
  }

  mark_overlaps(day, names, lists);
  // The same job twice at overlapping times: one note per job.
  for (std::size_t place = 0; place < jobs.size(); ++place) {
    if (!lists.marks[place].twice) continue;
    const std::string& site = names.job_name(jobs[place]);
    out.note(InfoNote{OverlapKind::DuplicateEntry,
                      date,
                      name,
                      {site},
                      concat({name, " is listed twice at ", site, " on ", label(), "."})},
             person);
  }

  const auto clashing = [&](Id job) { return lists.marks[lists.place_of[job]].clashing; };
  bool day_clash = false;
  if (real_jobs.size() >= 2) {
    day_clash = std::ranges::any_of(real_jobs, clashing);
    if (!day_clash) {
      std::vector<std::string> sites = job_names(jobs, names);
      std::string message =
          concat_joined({name, " splits ", label(), " between "}, sites, {" at different times."});
      out.note(InfoNote{OverlapKind::SplitDay, date, name, std::move(sites), std::move(message)},
               person);
    }
  } else if ((real_jobs.size() == 1 && !internal_places.empty()) || internal_places.size() >= 2) {
    std::vector<std::string> sites = job_names(jobs, names);
    std::string message = concat_joined({name, " is at "}, sites, {" on ", label(), "."});
    out.note(
        InfoNote{OverlapKind::InternalPlusSite, date, name, std::move(sites), std::move(message)},
        person);
  }

  // One double booking a date: the night's jobs that clash first, then the
  // day's, each once. The notes above speak of the date's own entries.
  const bool night_clash = mark_nights(day, names, lists);
  if (!day_clash && !night_clash) return;
  out.finding(FindingKind::DoubleBooked, date, person, kNoId).wording =
      night_clash ? FindingPlan::Wording::NightBefore : FindingPlan::Wording::Plain;
  if (lists.listed.size() < names.jobs()) lists.listed.resize(names.jobs(), 0);
  const auto add = [&](Id job) {
    if (lists.listed[job]) return;
    lists.listed[job] = 1;
    out.add_site(job);
  };
  for (std::size_t i = 0; i < lists.nights.size(); ++i) {
    if (lists.night_clashing[i]) add(lists.nights[i].first);
  }
  for (const Id job : real_jobs) {
    if (clashing(job) || (night_clash && lists.morning_clashing[lists.place_of[job]])) add(job);
  }
  const FindingPlan& plan = out.findings.back();
  for (const Id job : std::span(out.sites).subspan(plan.first_site, plan.site_count))
    lists.listed[job] = 0;
}

// An employee with work that clashes with their day off. Only the first day-off
// entry of the date with a clash counts; a site is named once. Whether a day
// off clashes depends only on its part of the day, so each part is weighed
// once however many entries of the date there are.
void check_day_off(std::span<const OffRecord> offs, std::span<const WorkEntry> work,
                   NameIndex& names, Output& out) {
  if (work.empty()) return;
  const Id person = offs.front().person;
  const Date date = offs.front().date;
  if (names.person_kind(person) != PersonKind::Employee) return;
  // By part of the day: the whole day first, then each PartOfDay.
  std::array<std::optional<bool>, 4> clashes;
  for (const OffRecord& off : offs) {
    const auto clash = [&](const WorkEntry& e) {
      return clashes_with_off(e.item.hours, off.entry.part);
    };
    std::optional<bool>& known =
        clashes[off.entry.part ? 1 + static_cast<std::size_t>(*off.entry.part) : 0];
    if (!known) known = std::ranges::any_of(work, clash);
    if (!*known) continue;
    FindingPlan& plan = out.finding(FindingKind::AssignedWhileOff, date, person, kNoId);
    plan.off = off.entry.status;
    std::unordered_set<std::string_view> named;
    for (const WorkEntry& e : work) {
      if (clash(e) && named.insert(names.job_name(e.item.job)).second) out.add_site(e.item.job);
    }
    return;
  }
}

// Each day off against the work of the same person and date (both tables are
// in one order, so one pass through the work finds it).
void check_days_off(const Tables& t, NameIndex& names, const std::vector<std::uint32_t>& rank,
                    Output& out) {
  std::size_t w = 0;
  for_each_day(t.off, [&](std::span<const OffRecord> offs) {
    const std::uint64_t key = pack(rank[offs.front().person], offs.front().date);
    while (w < t.work.size() && pack(rank[t.work[w].person], t.work[w].date) < key) ++w;
    std::size_t end = w;
    while (end < t.work.size() && pack(rank[t.work[end].person], t.work[end].date) == key) ++end;
    check_day_off(offs, std::span<const WorkEntry>(t.work.data() + w, end - w), names, out);
  });
}

// The people of the roster, when the reading has one, and the two names of
// each open same-person question, by number.
struct PeopleAsked {
  std::optional<std::vector<Id>> roster;
  std::vector<std::pair<Id, Id>> undecided;
};

// The days on which a name linked to others by open same-person (or same-job)
// questions may have the others' entries: pack(group, date) for every day
// one of them has an entry, where a group is the names the questions link,
// one to another (a Yes to each would make them one). Until the questions are
// answered, saying that one of them has nothing on such a day would be a
// guess; on a day none of them has anything, it holds whatever the answers.
class LinkedDays {
 public:
  LinkedDays(std::size_t names, std::span<const std::pair<Id, Id>> questions)
      : group_(questions.empty() ? 0 : names, kNoId) {
    if (questions.empty()) return;
    GroupForest forest(names);
    for (const auto& [a, b] : questions) forest.unite(a, b);
    for (const auto& [a, b] : questions) {
      group_[a] = forest.find(a);
      group_[b] = forest.find(b);
    }
  }
  bool any() const { return !group_.empty(); }
  // A day of one of the names, given by number; call sorted() after the last.
  void add(Id name, Date date) {
    if (any() && group_[name] != kNoId) days_.push_back(pack(group_[name], date));
  }
  void sorted() { sort_unique(days_); }
  // Whether a name of the name's group has an entry on the date: asked of a
  // date the name itself has none, whether another one has.
  bool held(Id name, Date date) const {
    return any() && group_[name] != kNoId &&
           std::binary_search(days_.begin(), days_.end(), pack(group_[name], date));
  }

 private:
  std::vector<Id> group_;  // per name, its group's number; kNoId when not linked
  std::vector<std::uint64_t> days_;
};

// Each employee and working date with neither work nor time off, person by
// person, as visit(person, date). With a roster, exactly the roster's people
// are looked at.
template <typename Visit>
void for_each_not_booked(const PeopleAsked& asked, const Tables& t, NameIndex& names,
                         const std::vector<std::uint32_t>& rank, Visit visit) {
  LinkedDays linked(names.people(), asked.undecided);
  if (linked.any()) {
    for (const WorkEntry& e : t.work) linked.add(e.person, e.date);
    for (const OffRecord& e : t.off) linked.add(e.person, e.date);
    linked.sorted();
  }
  std::vector<Id> people;
  if (asked.roster) {
    people = *asked.roster;
  } else {
    // Both tables are in person order already: each person's run once.
    for (const WorkEntry& e : t.work) {
      if (people.empty() || people.back() != e.person) people.push_back(e.person);
    }
    for (const OffRecord& e : t.off) {
      if (people.empty() || people.back() != e.person) people.push_back(e.person);
    }
  }
  std::sort(people.begin(), people.end(), [&](Id a, Id b) { return rank[a] < rank[b]; });
  people.erase(std::unique(people.begin(), people.end()), people.end());
  // The reading's dates ascend; should they not, each day is looked up anew.
  const bool ascending = std::is_sorted(t.working_dates.begin(), t.working_dates.end());
  for (const Id person : people) {
    if (names.person_kind(person) != PersonKind::Employee) continue;
    // The person's days in both tables, walked along with the ascending dates.
    const std::uint64_t first = std::uint64_t{rank[person]} << 32;
    auto work = std::lower_bound(t.work_days.begin(), t.work_days.end(), first);
    auto off = std::lower_bound(t.off_days.begin(), t.off_days.end(), first);
    for (Date date : t.working_dates) {
      const std::uint64_t day = pack(rank[person], date);
      if (!ascending) {
        work = std::lower_bound(t.work_days.begin(), t.work_days.end(), day);
        off = std::lower_bound(t.off_days.begin(), t.off_days.end(), day);
      }
      while (work != t.work_days.end() && *work < day) ++work;
      while (off != t.off_days.end() && *off < day) ++off;
      if ((work != t.work_days.end() && *work == day) || (off != t.off_days.end() && *off == day))
        continue;
      if (linked.held(person, date)) continue;
      visit(person, date);
    }
  }
}

// A NotBooked finding for each employee and working date with nothing on
// it; past kListedNotBooked of them, only the first in the findings' order
// (by date, then name, then key), the rest counted into `more`.
void check_not_booked(const PeopleAsked& asked, const Tables& t, NameIndex& names,
                      const std::vector<std::uint32_t>& rank,
                      const std::vector<std::uint32_t>& name_rank, Output& out,
                      UnlistedDays& more) {
  // When every name on every working date makes no more days than are
  // listed, all are listed, without counting them first.
  const bool all_listed = names.people() * t.working_dates.size() <= kListedNotBooked;
  std::size_t count = 0;
  if (!all_listed) for_each_not_booked(asked, t, names, rank, [&](Id, Date) { ++count; });
  if (all_listed || count <= kListedNotBooked) {
    for_each_not_booked(asked, t, names, rank, [&](Id person, Date date) {
      out.finding(FindingKind::NotBooked, date, person, kNoId);
    });
    return;
  }
  struct Day {
    std::uint64_t key;  // the date, then the name's rank
    Id person;
    Date date;
  };
  std::vector<Day> days;
  days.reserve(count);
  for_each_not_booked(asked, t, names, rank, [&](Id person, Date date) {
    days.push_back(Day{std::uint64_t{ordered_days(date)} << 32 | name_rank[person], person, date});
  });
  // Days of one date and name keep the order they were found in, as the
  // findings' order keeps it.
  const auto first = [&](const Day& a, const Day& b) {
    return a.key != b.key ? a.key < b.key : rank[a.person] < rank[b.person];
  };
  const auto listed = days.begin() + static_cast<std::ptrdiff_t>(kListedNotBooked);
  std::nth_element(days.begin(), listed, days.end(), first);
  std::sort(days.begin(), listed, first);
  for (auto it = days.begin(); it != listed; ++it)
    out.finding(FindingKind::NotBooked, it->date, it->person, kNoId);
  std::vector<std::uint32_t> place(names.people(), std::numeric_limits<std::uint32_t>::max());
  more.days.reserve(days.size() - kListedNotBooked);
  for (auto it = listed; it != days.end(); ++it) {
    std::uint32_t& at = place[it->person];
    if (at == std::numeric_limits<std::uint32_t>::max()) {
      at = static_cast<std::uint32_t>(more.people.size());
      more.people.push_back(names.person_name(it->person));
    }
    more.days.emplace_back(at, it->date);
  }
}

// The week a date belongs to, named by its Monday (in days since 1970-01-01).
std::int64_t week_of(Date date) {
  return date.days() - static_cast<std::int64_t>(date.weekday());
}

// The working dates with nobody on a job, by date and then job order.
// jobs_asked: the two jobs of each open same-job question, by number.
std::vector<std::pair<Date, Id>> unstaffed_days(const Reading& reading, const Settings& settings,
                                                const Tables& t, NameIndex& names,
                                                const std::vector<std::uint32_t>& job_rank,
                                                std::span<const std::pair<Id, Id>> jobs_asked) {
  std::vector<std::pair<Date, Id>> nobody_on;
  const auto covered = [&](Id job, Date date) {
    return std::binary_search(t.covered.begin(), t.covered.end(), pack(job, date));
  };
  // A day someone or an open slot is on a job, or (with a job list) its
  // status day, of another job that may be this one.
  LinkedDays linked(names.jobs(), jobs_asked);
  if (linked.any()) {
    for (const std::uint64_t word : t.covered)
      linked.add(static_cast<Id>(word >> 32), date_of(static_cast<std::uint32_t>(word)));
  }
  if (!reading.jobs.empty()) {
    std::vector<std::uint64_t> status_days;
    for (const JobDay& day : reading.job_status_days) {
      status_days.push_back(pack(names.job(day.job), day.date));
      linked.add(names.job(day.job), day.date);
    }
    sort_unique(status_days);
    for (const std::string& listed : reading.jobs) {
      if (is_internal_place(listed)) continue;
      const Id job = names.job(listed);
      for (Date date : t.working_dates) {
        if (!covered(job, date) &&
            !std::binary_search(status_days.begin(), status_days.end(), pack(job, date)))
          nobody_on.emplace_back(date, job);
      }
    }
  } else {
    // Without a job list a job is expected only between its first and last
    // working date of each week.
    const auto nobody_between = [&](Id job, Date first, Date last) {
      auto it = std::lower_bound(t.working_dates.begin(), t.working_dates.end(), first);
      for (; it != t.working_dates.end() && *it <= last; ++it) {
        if (!covered(job, *it)) nobody_on.emplace_back(*it, job);
      }
    };
    for (std::size_t i = 0; i < t.job_dates.size();) {
      const Id job = t.job_dates[i].first;
      std::size_t end = i;
      while (end < t.job_dates.size() && t.job_dates[end].first == job) ++end;
      if (!names.job_internal(job)) {
        // The job's dates ascend, so its weeks come one after another.
        std::optional<std::pair<Date, Date>> span;  // earliest and latest of the open week
        std::int64_t span_week = 0;                 // week_of(span->first)
        for (std::size_t k = i; k < end; ++k) {
          const Date date = t.job_dates[k].second;
          if (!settings.is_working_date(date)) continue;
          const std::int64_t week = week_of(date);
          if (span && span_week == week) {
            span->second = date;
            continue;
          }
          if (span) nobody_between(job, span->first, span->second);
          span.emplace(date, date);
          span_week = week;
        }
        if (span) nobody_between(job, span->first, span->second);
      }
      i = end;
    }
  }
  if (linked.any()) {
    linked.sorted();
    std::erase_if(nobody_on, [&](const auto& day) { return linked.held(day.second, day.first); });
  }
  std::sort(nobody_on.begin(), nobody_on.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : job_rank[a.second] < job_rank[b.second];
  });
  nobody_on.erase(std::unique(nobody_on.begin(), nobody_on.end()), nobody_on.end());
  return nobody_on;
}

// Open slots, then jobs with nobody on them on a working date.
void check_unstaffed(const Tables& t, std::span<const std::pair<Date, Id>> nobody_on, Output& out) {
  for (const auto& [date, job] : t.open_slots)
    out.finding(FindingKind::Unstaffed, date, kNoId, job).wording = FindingPlan::Wording::OpenSlot;
  for (const auto& [date, job] : nobody_on) out.finding(FindingKind::Unstaffed, date, kNoId, job);
}

// The chips by the name they treat a written name as, person chips apart from
// job chips, each list in chip order: a finding looks up its own names instead
// of going through every chip.
class ChipIndex {
 public:
  ChipIndex(const std::vector<Chip>& chips, std::size_t people) {
    for (std::size_t i = 0; i < chips.size(); ++i) {
      const Chip& chip = chips[i];
      (chip.kind == ChipKind::Job ? jobs_ : people_)[chip.treated].push_back(i);
    }
    if (!people_.empty()) person_chips_.resize(people);
  }

  // The chips a finding relies on: person chips for its person (numbered
  // `person`), job chips for its jobs, by exact name, in chip order.
  void attach(Finding& finding, Id person) {
    if (people_.empty() && jobs_.empty()) return;
    std::vector<std::uint64_t>& out = finding.chips;
    const std::size_t start = out.size();
    const auto add = [&out](const std::vector<std::uint64_t>* chips) {
      if (chips) out.insert(out.end(), chips->begin(), chips->end());
    };
    const auto find = [](const Lists& lists, const std::string& name) {
      const auto found = lists.find(name);
      return found != lists.end() ? &found->second : nullptr;
    };
    if (finding.person && !people_.empty()) {
      // A person has a finding on many days: their chips are looked up once.
      PersonChips& chips = person_chips_[person];
      if (!chips.looked_up) chips = {true, find(people_, *finding.person)};
      add(chips.chips);
    }
    if (finding.site) add(find(jobs_, *finding.site));
    for (const std::string& site : finding.sites) add(find(jobs_, site));
    const auto added = out.begin() + static_cast<std::ptrdiff_t>(start);
    std::sort(added, out.end());
    out.erase(std::unique(added, out.end()), out.end());
  }

 private:
  using Lists =
      std::unordered_map<std::string, std::vector<std::uint64_t>, TextHash, std::equal_to<>>;
  struct PersonChips {
    bool looked_up = false;
    const std::vector<std::uint64_t>* chips = nullptr;  // into people_
  };
  Lists people_;
  Lists jobs_;
  std::vector<PersonChips> person_chips_;  // by person number, when there are person chips
};

}  // namespace

std::vector<std::string> unplanned_notes(const Reading& reading, const Settings& settings) {
  const PlannedDays planned(reading);
  std::vector<std::string> notes;
  std::optional<std::pair<Date, Date>> run;  // first and last day of the open run
  const auto close = [&] {
    if (!run) return;
    notes.push_back(run->first == run->second
                        ? "Nothing is planned on " + date_label(run->first) + "."
                        : "Nothing is planned from " + date_label(run->first) + " to " +
                              date_label(run->second) + ".");
    run.reset();
  };
  // The reading's dates ascend; days that are not working days neither join
  // nor break a run.
  for (Date date : reading.dates) {
    if (!settings.is_working_date(date)) continue;
    if (planned.contains(date)) {
      close();
    } else if (run) {
      run->second = date;
    } else {
      run.emplace(date, date);
    }
  }
  close();
  return notes;
}

Problems find_problems(const Reading& reading, const Settings& settings,
                       const MatchResult& matches) {
  NameIndex names(reading, matches);
  return find_problems(reading, settings, matches, names);
}

Problems find_problems(const Reading& reading, const Settings& settings, const MatchResult& matches,
                       NameIndex& names) {
  Tables t = collect(reading, settings, names);
  // Every name the steps below look up gets its number before the numbers are
  // put in the order of their keys.
  PeopleAsked asked;
  std::vector<std::pair<Id, Id>> jobs_asked;
  if (reading.roster) {
    asked.roster.emplace();
    for (const std::string& written : *reading.roster)
      asked.roster->push_back(names.person(written));
  }
  // Matching asks about one name against each of its look-alikes in a row:
  // the first name is looked up again only when it changes.
  const std::string* last_a = nullptr;
  Id last_a_id = kNoId;
  for (const Question& question : matches.questions) {
    if (const auto* same = std::get_if<SamePerson>(&question)) {
      if (!last_a || *last_a != same->a) {
        last_a_id = names.person(same->a);
        last_a = &same->a;
      }
      asked.undecided.emplace_back(last_a_id, names.person(same->b));
    } else if (const auto* site = std::get_if<SameSite>(&question)) {
      jobs_asked.emplace_back(names.job(site->a), names.job(site->b));
    }
  }
  for (const auto& [a, b] : matches.unlisted_people)
    asked.undecided.emplace_back(names.person(a), names.person(b));
  for (const auto& [a, b] : matches.unlisted_jobs)
    jobs_asked.emplace_back(names.job(a), names.job(b));
  if (!reading.jobs.empty()) {
    for (const JobDay& day : reading.job_status_days) names.job(day.job);
    for (const std::string& listed : reading.jobs) {
      if (!is_internal_place(listed)) names.job(listed);
    }
  }
  const std::vector<std::uint32_t> person_rank = names.person_key_ranks();
  const std::vector<std::uint32_t> job_rank = names.job_key_ranks();
  order(t, person_rank, job_rank);
  drop_marks_beside_work(t, names);

  DateLabels labels;
  Output out;
  DayLists lists;
  // Each person's days come in date order: the day before, when it is the
  // date before, is the run visited last.
  std::span<const WorkEntry> before;
  for_each_day(t.work, [&](std::span<const WorkEntry> day) {
    const bool night_before = !before.empty() && before.front().person == day.front().person &&
                              before.front().date.days() + 1 == day.front().date.days();
    check_person_day(day, night_before ? before : std::span<const WorkEntry>(), names, labels,
                     lists, out);
    before = day;
  });
  check_days_off(t, names, person_rank, out);
  const std::vector<std::uint32_t> person_name_rank = names.person_name_ranks();
  UnlistedDays not_booked_more;
  check_not_booked(asked, t, names, person_rank, person_name_rank, out, not_booked_more);
  check_unstaffed(t, unstaffed_days(reading, settings, t, names, job_rank, jobs_asked), out);

  // The findings are written in their order, into one block.
  const std::vector<std::uint32_t> job_name_rank = names.job_name_ranks();
  ChipIndex chips(matches.chips, names.people());
  std::vector<Finding>& findings = out.problems.findings;
  findings.reserve(out.findings.size());
  for (const std::uint32_t index : in_order(out.finding_order, person_name_rank, job_name_rank)) {
    const FindingPlan& plan = out.findings[index];
    Finding& finding = findings.emplace_back();
    finding.kind = plan.kind;
    finding.date = plan.date;
    write_finding(plan, out, names, labels, finding);
    chips.attach(finding, plan.person);
  }
  put_in_order(out.problems.info, out.info_order, person_name_rank, job_name_rank);
  out.problems.not_booked_more = std::move(not_booked_more);
  return std::move(out.problems);
}

}  // namespace kestrova
