// The check as it was first written, with ordered maps and sets keyed by name
// text and a whole string per lookup: slow on long schedules, plain to read.
// Kept only as the oracle that the indexed check's findings, notes and week are
// compared with on random readings. When entries overlap or clash with a day
// off, and which jobs are places of the company's own, are the check's own
// rules (day_rules.h, with their own case tables); what this form keeps is the plain way of
// applying it, every pair of a day's entries and every day off against each entry, against which
// the check's sweep, numbering and grouping are held.
#include "core/check/tests/check_plain.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/text_memo.h"
#include "core/check/day_rules.h"
#include "core/text/classify.h"

namespace kestrova {

namespace {

std::string plain_date_label(Date date) {
  return date.format("%a %-m/%-d");
}

std::string plain_join_names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// How a message says that someone is away.
std::string_view off_phrase(OffKind kind) {
  switch (kind) {
    case OffKind::Off:
      return "off";
    case OffKind::PTO:
      return "on PTO";
    case OffKind::Vacation:
      return "on vacation";
    case OffKind::Sick:
      return "out sick";
    case OffKind::Holiday:
      return "off for the holiday";
    case OffKind::Out:
      return "out";
  }
  return "off";
}

// One working entry of a person on a date.
struct DayItem {
  std::string job;  // job key
  EntryHours hours;
};

// One day-off entry of a person on a date.
struct OffEntry {
  OffKind status = OffKind::Off;
  std::optional<PartOfDay> part;
};

using PersonDate = std::pair<std::string, Date>;  // person key bytes, then date
using DateJob = std::pair<Date, std::string>;     // date, then job key bytes

// The working tables of one call.
struct Tables {
  std::map<PersonDate, std::vector<DayItem>> work;
  std::map<PersonDate, std::vector<OffEntry>> off;
  std::set<DateJob> open_slots;
  std::set<DateJob> staffed;
  std::map<std::string, std::set<Date>> job_dates;
  std::vector<Date> working_dates;  // ascending, as the reading's dates
};

std::string clock_12h(Minutes minutes);

// Keys and display names as matching grouped them, each worked out once per
// call: a long list names the same people and jobs on every row.
class Names {
 public:
  explicit Names(const MatchResult& matches) : matches_(matches) {}

  const std::string& person_key(const std::string& written) {
    auto it = person_keys_.find(written);
    if (it == person_keys_.end())
      it = person_keys_.emplace(written, canonical_person(matches_, written)).first;
    return it->second;
  }

  const std::string& job_key(const std::string& written) {
    auto it = job_keys_.find(written);
    if (it == job_keys_.end())
      it = job_keys_.emplace(written, canonical_site(matches_, written)).first;
    return it->second;
  }

  struct Person {
    std::string name;
    PersonKind kind = PersonKind::Employee;
  };
  const Person& person(const std::string& key) {
    auto it = people_.find(key);
    if (it == people_.end()) {
      std::string name = display_name(matches_.person_names, key);
      const PersonKind kind = person_kind(name);
      it = people_.emplace(key, Person{std::move(name), kind}).first;
    }
    return it->second;
  }

  struct Job {
    std::string name;
    bool internal = false;  // the shop, the yard, travel and the like
    bool unnamed = false;   // hours the schedule names no job for
  };
  // The key of a shift of these hours that names no job: one no written job has.
  const std::string& shift_key(Minutes start, Minutes end) {
    const std::string key = "\x01" + std::to_string(start) + "-" + std::to_string(end);
    const auto it = jobs_.try_emplace(
        key, Job{"a " + clock_12h(start) + "\u2013" + clock_12h(end) + " shift", false, true});
    return it.first->first;
  }
  // The key of a day's work that names no job or hours.
  const std::string& day_key() {
    const auto it = jobs_.try_emplace(
        "\x01"
        "day",
        Job{"a day\u2019s work", false, true});
    return it.first->first;
  }
  const Job& job(const std::string& key) {
    auto it = jobs_.find(key);
    if (it == jobs_.end()) {
      std::string name = display_name(matches_.site_names, key);
      const bool internal = is_internal_place(name);
      it = jobs_.emplace(key, Job{std::move(name), internal}).first;
    }
    return it->second;
  }

 private:
  const MatchResult& matches_;
  std::unordered_map<std::string, std::string> person_keys_;
  std::unordered_map<std::string, std::string> job_keys_;
  std::unordered_map<std::string, Person> people_;
  std::unordered_map<std::string, Job> jobs_;
};

bool is_working_date(const Settings& settings, Date date) {
  return settings.workdays[date.weekday()] && !settings.days_off.contains(date);
}

// The dates on which the schedule gives anyone or any job an entry of any kind.
std::set<Date> planned_dates(const Reading& reading) {
  std::set<Date> dates;
  for (const Assignment& a : reading.assignments) dates.insert(a.date);
  for (const JobDay& day : reading.job_status_days) dates.insert(day.date);
  return dates;
}

// The entries of each person and date in a table ordered by person and date,
// found through a hash of the two: a long list sheet adds to tens of thousands
// of person-days, and each ordered lookup would compare the key bytes again and
// again. The index holds views of the keys stored in the table's own nodes.
class PersonDayIndex {
 public:
  explicit PersonDayIndex(std::map<PersonDate, std::vector<DayItem>>& table) : table_(table) {}

  std::vector<DayItem>& at(const std::string& person, Date date) {
    const auto found = index_.find(Key{person, date});
    if (found != index_.end()) return *found->second;
    const auto node = table_.try_emplace(PersonDate{person, date}).first;
    index_.emplace(Key{node->first.first, date}, &node->second);
    return node->second;
  }

 private:
  using Key = std::pair<std::string_view, Date>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      return std::hash<std::string_view>{}(k.first) ^
             (static_cast<std::size_t>(k.second.days()) * 0x9e3779b97f4a7c15ULL);
    }
  };
  std::map<PersonDate, std::vector<DayItem>>& table_;
  std::unordered_map<Key, std::vector<DayItem>*, KeyHash> index_;
};

Tables collect(const Reading& reading, const Settings& settings, Names& names) {
  Tables t;
  PersonDayIndex work(t.work);
  for (const Assignment& a : reading.assignments) {
    if (a.unstaffed && a.job) {
      // An open slot: whoever the cell also names is not working there.
      const std::string& job = names.job_key(*a.job);
      t.open_slots.emplace(a.date, job);
      t.job_dates[job].insert(a.date);
      continue;
    }
    if (!a.person) continue;
    const std::string& person = names.person_key(*a.person);
    if (a.status) {
      t.off[{person, a.date}].push_back(OffEntry{*a.status, a.part_of_day});
      continue;
    }
    if (!a.job) {
      // Hours with no job: the person works then; nobody has to staff them.
      if (a.start && a.end && !a.unstaffed) {
        work.at(person, a.date)
            .push_back(DayItem{names.shift_key(*a.start, *a.end), {a.start, a.end, a.part_of_day}});
      } else if (a.marked && !a.start && !a.unstaffed) {
        work.at(person, a.date).push_back(DayItem{names.day_key(), {{}, {}, a.part_of_day}});
      }
      continue;
    }
    const std::string& job = names.job_key(*a.job);
    t.staffed.emplace(a.date, job);
    t.job_dates[job].insert(a.date);
    work.at(person, a.date).push_back(DayItem{job, {a.start, a.end, a.part_of_day}});
  }
  // A mark that says a person works beside an entry that says where or when
  // is that entry.
  for (auto& [key, items] : t.work) {
    if (std::any_of(items.begin(), items.end(),
                    [&](const DayItem& i) { return i.job != names.day_key(); }))
      std::erase_if(items, [&](const DayItem& i) { return i.job == names.day_key(); });
  }
  // A date on which nobody has any entry was not planned (the weeks of a month
  // calendar not filled in yet): nobody is missing from it. unplanned_notes
  // shows such days instead.
  // A day on which every one of two or more employees has the whole day off
  // is closed: no working day, whatever subcontractors do.
  std::set<std::string> people;
  std::map<Date, std::set<std::string>> whole_days_off;
  const auto employee = [&](const std::string& key) {
    return names.person(key).kind == PersonKind::Employee;
  };
  for (const auto& [key, items] : t.work) {
    if (employee(key.first)) people.insert(key.first);
  }
  for (const auto& [key, offs] : t.off) {
    if (!employee(key.first)) continue;
    people.insert(key.first);
    for (const OffEntry& off : offs) {
      if (!off.part) whole_days_off[key.second].insert(key.first);
    }
  }
  const auto closed = [&](Date date) {
    const auto it = whole_days_off.find(date);
    return people.size() >= 2 && it != whole_days_off.end() && it->second.size() == people.size();
  };
  const std::set<Date> planned = planned_dates(reading);
  for (Date date : reading.dates) {
    if (is_working_date(settings, date) && planned.contains(date) && !closed(date))
      t.working_dates.push_back(date);
  }
  return t;
}

// Appends the key when it is not in the list yet.
void push_new(std::vector<std::string>& keys, const std::string& key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

std::vector<std::string> job_names(const std::vector<std::string>& keys, Names& names) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const std::string& key : keys) out.push_back(names.job(key).name);
  return out;
}

// One person's working entries on one date: double bookings and the notes on
// overlaps that are no problem. before: the person's entries of the date
// before, whose nights run into this date's morning.
void check_person_day(const std::string& person_key, Date date, const std::vector<DayItem>& items,
                      const std::vector<DayItem>& before, Names& names, Problems& out) {
  const Names::Person& person = names.person(person_key);
  if (person.kind == PersonKind::Placeholder) return;

  std::vector<std::string> jobs;
  for (const DayItem& item : items) push_new(jobs, item.job);
  std::vector<std::string> real_jobs;
  std::vector<std::string> internal_places;
  for (const std::string& job : jobs)
    (names.job(job).internal ? internal_places : real_jobs).push_back(job);
  const std::string label = plain_date_label(date);

  if (person.kind == PersonKind::Subcontractor) {
    if (real_jobs.size() >= 2) {
      std::vector<std::string> sites = job_names(real_jobs, names);
      std::string message = person.name + " is at " + plain_join_names(sites) + " on " + label +
                            ". That's normal for a subcontractor.";
      out.info.push_back(InfoNote{OverlapKind::SubcontractorMultiSite, date, person.name,
                                  std::move(sites), std::move(message)});
    }
    return;
  }

  // The same job twice at overlapping times: one note per job.
  for (const std::string& job : jobs) {
    bool twice = false;
    for (std::size_t i = 0; i < items.size() && !twice; ++i) {
      if (items[i].job != job) continue;
      for (std::size_t j = i + 1; j < items.size() && !twice; ++j)
        twice = items[j].job == job && items_overlap(items[i].hours, items[j].hours);
    }
    if (!twice) continue;
    const std::string& site = names.job(job).name;
    out.info.push_back(
        InfoNote{OverlapKind::DuplicateEntry,
                 date,
                 person.name,
                 {site},
                 person.name + " is listed twice at " + site + " on " + label + "."});
  }

  const auto is_real = [&](const std::string& job) {
    return std::find(real_jobs.begin(), real_jobs.end(), job) != real_jobs.end();
  };
  // Each night of the date before against each entry of the date: the
  // night's jobs that meet another job's entry, and those entries' jobs.
  std::vector<std::string> night_clashing;
  std::vector<std::string> clashing;
  for (const DayItem& night : before) {
    if (names.job(night.job).internal) continue;
    for (const DayItem& item : items) {
      if (item.job == night.job || !is_real(item.job) || !night_meets(night.hours, item.hours))
        continue;
      push_new(night_clashing, night.job);
      push_new(clashing, item.job);
    }
  }
  const auto double_booked = [&] {
    std::vector<std::string> sites;
    for (const std::string& job : night_clashing) push_new(sites, job);
    for (const std::string& job : real_jobs) {
      if (std::find(clashing.begin(), clashing.end(), job) != clashing.end()) push_new(sites, job);
    }
    sites = job_names(sites, names);
    std::string message = person.name + " is at " + plain_join_names(sites) + " on " + label;
    message += night_clashing.empty() ? std::string(".")
                                      : ": the night from " + plain_date_label(*date.add_days(-1)) +
                                            " runs into the morning.";
    out.findings.push_back(Finding{FindingKind::DoubleBooked,
                                   date,
                                   std::move(message),
                                   person.name,
                                   std::nullopt,
                                   std::move(sites),
                                   {}});
  };
  bool day_clash = false;
  if (real_jobs.size() >= 2) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        const DayItem& a = items[i];
        const DayItem& b = items[j];
        if (a.job == b.job || !is_real(a.job) || !is_real(b.job) ||
            !items_overlap(a.hours, b.hours))
          continue;
        // A shift with no job beside work of the whole day is that work's hours.
        if ((names.job(a.job).unnamed && covers_whole_day(b.hours)) ||
            (names.job(b.job).unnamed && covers_whole_day(a.hours)))
          continue;
        day_clash = true;
        push_new(clashing, a.job);
        push_new(clashing, b.job);
      }
    }
    if (!day_clash) {
      // The notes speak of the date's own entries, whatever the night before.
      std::vector<std::string> sites = job_names(jobs, names);
      std::string message = person.name + " splits " + label + " between " +
                            plain_join_names(sites) + " at different times.";
      out.info.push_back(
          InfoNote{OverlapKind::SplitDay, date, person.name, std::move(sites), std::move(message)});
    }
  } else if ((real_jobs.size() == 1 && !internal_places.empty()) || internal_places.size() >= 2) {
    std::vector<std::string> sites = job_names(jobs, names);
    std::string message = person.name + " is at " + plain_join_names(sites) + " on " + label + ".";
    out.info.push_back(InfoNote{OverlapKind::InternalPlusSite, date, person.name, std::move(sites),
                                std::move(message)});
  }
  if (!clashing.empty()) double_booked();
}

// An employee with work that clashes with their day off. Only the first day-off
// entry of the date with a clash counts.
void check_day_off(const PersonDate& key, const std::vector<OffEntry>& offs, const Tables& t,
                   Names& names, Problems& out) {
  const Names::Person& person = names.person(key.first);
  if (person.kind != PersonKind::Employee) return;
  const auto work = t.work.find(key);
  if (work == t.work.end()) return;
  const std::vector<DayItem>& items = work->second;
  for (const OffEntry& off : offs) {
    std::vector<std::string> sites;
    for (const DayItem& item : items) {
      if (!clashes_with_off(item.hours, off.part)) continue;
      const std::string& name = names.job(item.job).name;
      if (std::find(sites.begin(), sites.end(), name) == sites.end()) sites.push_back(name);
    }
    if (sites.empty()) continue;
    std::string message = person.name + " is " + std::string(off_phrase(off.status)) + " on " +
                          plain_date_label(key.second) + " but is also on " +
                          plain_join_names(sites) + ".";
    out.findings.push_back(Finding{FindingKind::AssignedWhileOff,
                                   key.second,
                                   std::move(message),
                                   person.name,
                                   std::nullopt,
                                   std::move(sites),
                                   {}});
    return;
  }
}

// The keys open questions link, one to another (a Yes to each would make
// them one), each with the smallest key of its group.
std::map<std::string, std::string> linked_groups(
    const std::vector<std::pair<std::string, std::string>>& asked) {
  std::map<std::string, std::string> group;
  for (const auto& [a, b] : asked) {
    group.emplace(a, a);
    group.emplace(b, b);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& [a, b] : asked) {
      const std::string least = std::min(group[a], group[b]);
      for (const std::string& key : {a, b}) {
        if (group[key] != least) {
          group[key] = least;
          changed = true;
        }
      }
    }
  }
  return group;
}

// Employees with neither work nor time off on a working date. With a roster,
// exactly the roster's people are looked at.
void check_not_booked(const Reading& reading, const Tables& t, Names& names,
                      const MatchResult& matches, Problems& out) {
  // Either name of an open same-person question may be the other's days: on a
  // date the other has something, saying that one of them has nothing would
  // be a guess until it is answered.
  std::vector<std::pair<std::string, std::string>> asked;
  for (const Question& question : matches.questions) {
    if (const auto* same = std::get_if<SamePerson>(&question))
      asked.emplace_back(names.person_key(same->a), names.person_key(same->b));
  }
  for (const auto& [a, b] : matches.unlisted_people)
    asked.emplace_back(names.person_key(a), names.person_key(b));
  const std::map<std::string, std::string> group = linked_groups(asked);
  std::set<PersonDate> group_days;
  for (const auto& [day, items] : t.work) {
    if (const auto it = group.find(day.first); it != group.end())
      group_days.emplace(it->second, day.second);
  }
  for (const auto& [day, offs] : t.off) {
    if (const auto it = group.find(day.first); it != group.end())
      group_days.emplace(it->second, day.second);
  }
  std::set<std::string> people;
  if (reading.roster) {
    for (const std::string& name : *reading.roster) people.insert(names.person_key(name));
  } else {
    for (const auto& [key, items] : t.work) people.insert(key.first);
    for (const auto& [key, offs] : t.off) people.insert(key.first);
  }
  for (const std::string& key : people) {
    const Names::Person& person = names.person(key);
    if (person.kind != PersonKind::Employee) continue;
    const auto linked = group.find(key);
    for (Date date : t.working_dates) {
      const PersonDate day{key, date};
      if (t.work.contains(day) || t.off.contains(day)) continue;
      if (linked != group.end() && group_days.contains({linked->second, date})) continue;
      out.findings.push_back(
          Finding{FindingKind::NotBooked,
                  date,
                  person.name + " has nothing on " + plain_date_label(date) + ".",
                  person.name,
                  std::nullopt,
                  {},
                  {}});
    }
  }
}

// The week a date belongs to, named by its Monday (in days since 1970-01-01).
std::int64_t week_of(Date date) {
  return date.days() - static_cast<std::int64_t>(date.weekday());
}

// Open slots, then jobs with nobody on them on a working date.
void check_unstaffed(const Reading& reading, const Settings& settings, const Tables& t,
                     Names& names, const MatchResult& matches, Problems& out) {
  for (const auto& [date, job] : t.open_slots) {
    const std::string& site = names.job(job).name;
    out.findings.push_back(Finding{FindingKind::Unstaffed,
                                   date,
                                   site + " still needs someone on " + plain_date_label(date) + ".",
                                   std::nullopt,
                                   site,
                                   {},
                                   {}});
  }

  std::set<DateJob> nobody_on;
  const auto covered = [&](const DateJob& day) {
    return t.staffed.contains(day) || t.open_slots.contains(day);
  };
  if (!reading.jobs.empty()) {
    std::set<DateJob> status_days;
    for (const JobDay& day : reading.job_status_days)
      status_days.emplace(day.date, names.job_key(day.job));
    for (const std::string& listed : reading.jobs) {
      if (is_internal_place(listed)) continue;
      const std::string& job = names.job_key(listed);
      for (Date date : t.working_dates) {
        DateJob day{date, job};
        if (!covered(day) && !status_days.contains(day)) nobody_on.insert(std::move(day));
      }
    }
  } else {
    // Without a job list a job is expected only between its first and last
    // working date of each week.
    for (const auto& [job, dates] : t.job_dates) {
      if (names.job(job).internal) continue;
      std::map<std::int64_t, std::pair<Date, Date>> weeks;  // Monday -> earliest, latest
      for (Date date : dates) {
        if (!settings.workdays[date.weekday()] || settings.days_off.contains(date)) continue;
        auto [it, fresh] = weeks.try_emplace(week_of(date), date, date);
        if (!fresh) it->second.second = date;  // dates ascend
      }
      for (const auto& [monday, span] : weeks) {
        auto it = std::lower_bound(t.working_dates.begin(), t.working_dates.end(), span.first);
        for (; it != t.working_dates.end() && *it <= span.second; ++it) {
          DateJob day{*it, job};
          if (!covered(day)) nobody_on.insert(std::move(day));
        }
      }
    }
  }
  // Either job of an open same-job question may be the other: on a date the
  // other has someone, an open slot or (with a job list) a status, saying
  // nobody is on this one would be a guess until it is answered.
  std::vector<std::pair<std::string, std::string>> asked;
  for (const Question& question : matches.questions) {
    if (const auto* same = std::get_if<SameSite>(&question))
      asked.emplace_back(names.job_key(same->a), names.job_key(same->b));
  }
  for (const auto& [a, b] : matches.unlisted_jobs)
    asked.emplace_back(names.job_key(a), names.job_key(b));
  const std::map<std::string, std::string> group = linked_groups(asked);
  std::set<DateJob> group_days;
  const auto add_day = [&](const DateJob& day) {
    if (const auto it = group.find(day.second); it != group.end())
      group_days.emplace(day.first, it->second);
  };
  for (const DateJob& day : t.staffed) add_day(day);
  for (const DateJob& day : t.open_slots) add_day(day);
  if (!reading.jobs.empty()) {
    for (const JobDay& day : reading.job_status_days) add_day({day.date, names.job_key(day.job)});
  }
  std::erase_if(nobody_on, [&](const DateJob& day) {
    const auto linked = group.find(day.second);
    return linked != group.end() && group_days.contains({day.first, linked->second});
  });
  for (const auto& [date, job] : nobody_on) {
    const std::string& site = names.job(job).name;
    out.findings.push_back(Finding{FindingKind::Unstaffed,
                                   date,
                                   "Nobody is on " + site + " on " + plain_date_label(date) + ".",
                                   std::nullopt,
                                   site,
                                   {},
                                   {}});
  }
}

// The chips by the name they treat a written name as, person chips apart from
// job chips, each list in chip order: a finding looks up its own names instead
// of going through every chip.
class ChipIndex {
 public:
  explicit ChipIndex(const std::vector<Chip>& chips) {
    for (std::size_t i = 0; i < chips.size(); ++i) {
      const Chip& chip = chips[i];
      (chip.kind == ChipKind::Job ? jobs_ : people_)[chip.treated].push_back(i);
    }
  }

  // The chips a finding relies on: person chips for its person, job chips for
  // its jobs, by exact name, in chip order.
  void attach(Finding& finding) const {
    std::vector<std::uint64_t>& out = finding.chips;
    const std::size_t start = out.size();
    const auto add = [&out](const Lists& lists, const std::string& name) {
      const auto found = lists.find(name);
      if (found != lists.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    };
    if (finding.person) add(people_, *finding.person);
    if (finding.site) add(jobs_, *finding.site);
    for (const std::string& site : finding.sites) add(jobs_, site);
    const auto added = out.begin() + static_cast<std::ptrdiff_t>(start);
    std::sort(added, out.end());
    out.erase(std::unique(added, out.end()), out.end());
  }

 private:
  using Lists = std::unordered_map<std::string, std::vector<std::uint64_t>>;
  Lists people_;
  Lists jobs_;
};

}  // namespace

Problems find_problems_plainly(const Reading& reading, const Settings& settings,
                               const MatchResult& matches) {
  Names names(matches);
  const Tables t = collect(reading, settings, names);
  Problems out;
  const std::vector<DayItem> none;
  for (const auto& [key, items] : t.work) {
    const auto before = t.work.find(PersonDate{key.first, *key.second.add_days(-1)});
    check_person_day(key.first, key.second, items, before != t.work.end() ? before->second : none,
                     names, out);
  }
  for (const auto& [key, offs] : t.off) check_day_off(key, offs, t, names, out);
  check_not_booked(reading, t, names, matches, out);
  check_unstaffed(reading, settings, t, names, matches, out);
  const ChipIndex chips(matches.chips);
  for (Finding& finding : out.findings) chips.attach(finding);

  std::stable_sort(out.findings.begin(), out.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return std::tie(a.date, a.kind, a.person, a.site) <
                            std::tie(b.date, b.kind, b.person, b.site);
                   });
  std::stable_sort(out.info.begin(), out.info.end(), [](const InfoNote& a, const InfoNote& b) {
    return std::tie(a.date, a.kind, a.person) < std::tie(b.date, b.kind, b.person);
  });
  return out;
}

namespace {

// A time in 12-hour form: "7a", "3:30p", "12a" (midnight), "12:15p".
std::string clock_12h(Minutes minutes) {
  const unsigned h = minutes / 60, m = minutes % 60;
  const unsigned shown = h == 0 || h == 12 ? 12 : (h > 12 ? h - 12 : h);
  std::string out = std::to_string(shown);
  if (m != 0) {
    out += ':';
    out += static_cast<char>('0' + m / 10);
    out += static_cast<char>('0' + m % 10);
  }
  out += h < 12 ? 'a' : 'p';
  return out;
}

// The canonical key and display name of each written person or job text, worked
// out once: a month of a crew meets the same names on every day.
struct CanonicalName {
  std::string key;
  std::string name;
};

class NameMemo {
 public:
  explicit NameMemo(const MatchResult& matches) : matches_(matches) {}

  const CanonicalName& person(std::string_view written) {
    return people_.get(written, [&](std::string_view text) {
      std::string key = canonical_person(matches_, text);
      std::string name = display_name(matches_.person_names, key);
      return CanonicalName{std::move(key), std::move(name)};
    });
  }
  const CanonicalName& job(std::string_view written) {
    return jobs_.get(written, [&](std::string_view text) {
      std::string key = canonical_site(matches_, text);
      std::string name = display_name(matches_.site_names, key);
      return CanonicalName{std::move(key), std::move(name)};
    });
  }

 private:
  const MatchResult& matches_;
  TextMemo<CanonicalName> people_;
  TextMemo<CanonicalName> jobs_;
};

std::string item_label(const Assignment& assignment, const std::optional<std::string>& job) {
  std::string label;
  if (assignment.status) {
    label = off_kind_label(*assignment.status);
  } else if (job) {
    label = *job;
  }
  if (assignment.start && assignment.end) {
    if (!label.empty()) label += ' ';
    label += clock_12h(*assignment.start);
    label += "\u2013";
    label += clock_12h(*assignment.end);
  } else if (assignment.part_of_day) {
    label += " (";
    label += part_of_day_label(*assignment.part_of_day);
    label += ')';
  }
  return label;
}

void push_new_text(std::set<std::string>& seen, std::string_view text,
                   std::vector<std::string>& order) {
  if (seen.insert(std::string(text)).second) order.emplace_back(text);
}

// The texts of a cell as a plain list, each once.
void append_if_new(TextList& list, std::string_view text) {
  for (const std::string_view item : list) {
    if (item == text) return;
  }
  list.push_back(text);
}

}  // namespace

WeekView build_week_view_plainly(const Reading& reading, const Settings& settings,
                                 const MatchResult& matches, const std::vector<Finding>& findings) {
  WeekView view;
  view.dates = reading.dates;
  std::map<Date, std::size_t> column;
  for (std::size_t i = 0; i < view.dates.size(); ++i) {
    const Date date = view.dates[i];
    column.emplace(date, i);
    view.working.push_back(settings.workdays[date.weekday()] && !settings.days_off.contains(date));
  }
  const std::size_t width = view.dates.size();

  NameMemo names(matches);
  TextMemo<bool> internal_places;  // by display name
  std::set<std::string> people_seen, jobs_seen;
  std::vector<std::string> people_order, jobs_order;
  if (reading.roster) {
    for (const std::string& name : *reading.roster) {
      push_new_text(people_seen, names.person(name).key, people_order);
    }
  }

  std::unordered_map<std::string, std::vector<PersonCell>> person_cells;
  std::unordered_map<std::string, std::vector<JobCell>> job_cells;
  for (const Assignment& assignment : reading.assignments) {
    const auto at = column.find(assignment.date);
    if (at == column.end()) continue;
    const std::size_t col = at->second;

    std::optional<std::string> job_key, job_name;
    if (assignment.job) {
      const CanonicalName& job = names.job(*assignment.job);
      job_key = job.key;
      job_name = job.name;
      // Shop and travel places get no job row of their own from the assignments.
      if (!internal_places.get(job.name, is_internal_place)) {
        push_new_text(jobs_seen, job.key, jobs_order);
      }
    }
    if (!assignment.person) continue;
    const CanonicalName& person = names.person(*assignment.person);
    push_new_text(people_seen, person.key, people_order);
    auto& cells = person_cells.try_emplace(person.key, width).first->second;

    std::string label = item_label(assignment, job_name);
    if (!label.empty()) append_if_new(cells[col].items, label);

    if (job_key && !assignment.status) {
      auto& jobs = job_cells.try_emplace(*job_key, width).first->second;
      append_if_new(jobs[col].people, person.name);
    }
  }
  for (const std::string& job : reading.jobs) {
    push_new_text(jobs_seen, names.job(job).key, jobs_order);
  }

  for (const std::string& key : people_order) {
    PersonRow& row = view.people.emplace_back();
    row.name = display_name(matches.person_names, key);
    row.kind = person_kind(row.name);
    const auto cells = person_cells.find(key);
    row.cells =
        cells != person_cells.end() ? std::move(cells->second) : std::vector<PersonCell>(width);
  }
  for (const std::string& key : jobs_order) {
    JobRow& row = view.jobs.emplace_back();
    row.name = display_name(matches.site_names, key);
    const auto cells = job_cells.find(key);
    row.cells = cells != job_cells.end() ? std::move(cells->second) : std::vector<JobCell>(width);
  }

  // A finding marks the first row of its name; the rows are looked up by name
  // once, not searched for each finding.
  std::unordered_map<std::string_view, std::size_t> job_row, person_row;
  for (std::size_t i = 0; i < view.jobs.size(); ++i) job_row.try_emplace(view.jobs[i].name, i);
  for (std::size_t i = 0; i < view.people.size(); ++i) {
    person_row.try_emplace(view.people[i].name, i);
  }
  for (const Finding& finding : findings) {
    const auto at = column.find(finding.date);
    if (at == column.end()) continue;
    const std::size_t col = at->second;
    if (finding.kind == FindingKind::Unstaffed) {
      if (!finding.site) continue;
      const auto row = job_row.find(*finding.site);
      if (row != job_row.end()) view.jobs[row->second].cells[col].unstaffed = true;
      continue;
    }
    if (!finding.person) continue;
    const auto row = person_row.find(*finding.person);
    if (row == person_row.end()) continue;
    std::optional<CellMark>& mark = view.people[row->second].cells[col].mark;
    if (mark == CellMark::Red) continue;  // red is never taken back
    mark = finding.kind == FindingKind::NotBooked ? CellMark::Amber : CellMark::Red;
  }

  std::stable_partition(view.people.begin(), view.people.end(),
                        [](const PersonRow& r) { return r.kind == PersonKind::Employee; });

  view.entry_names.reserve(reading.assignments.size());
  for (const Assignment& assignment : reading.assignments) {
    EntryNames entry;
    if (assignment.person) entry.person = names.person(*assignment.person).name;
    if (assignment.job) entry.job = names.job(*assignment.job).name;
    view.entry_names.push_back(entry);
  }
  return view;
}

}  // namespace kestrova
