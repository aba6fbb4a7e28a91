#include "core/check/view.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "base/text_memo.h"
#include "core/text/text.h"

namespace kestrova {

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

// Shop and travel places get no job row of their own from the assignments.
bool is_internal_place(std::string_view job_name) {
  const std::string folded = fold_text(job_name);
  return is_shop(folded) || is_travel(folded);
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

template <typename T>
void append_if_new(std::vector<T>& list, const T& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace

std::string_view cell_mark_name(CellMark mark) {
  return mark == CellMark::Red ? "red" : "amber";
}

void push_unique(std::set<std::string>& seen, std::string_view text,
                 std::vector<std::string>& order) {
  // insert, not emplace: a text already seen then costs no node allocation.
  if (seen.insert(std::string(text)).second) order.emplace_back(text);
}

std::string cell_item_label(const Assignment& assignment, const std::optional<std::string>& job) {
  std::string label;
  if (assignment.status) {
    label = off_kind_label(*assignment.status);
  } else if (job) {
    label = *job;
  }
  if (assignment.start && assignment.end) {
    label += ' ';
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

WeekView build_week_view(const Reading& reading, const Settings& settings,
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
      push_unique(people_seen, names.person(name).key, people_order);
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
      if (!internal_places.get(job.name, is_internal_place)) {
        push_unique(jobs_seen, job.key, jobs_order);
      }
    }
    if (!assignment.person) continue;
    const CanonicalName& person = names.person(*assignment.person);
    push_unique(people_seen, person.key, people_order);
    auto& cells = person_cells.try_emplace(person.key, width).first->second;

    std::string label = cell_item_label(assignment, job_name);
    if (!label.empty()) append_if_new(cells[col].items, label);

    if (job_key && !assignment.status) {
      auto& jobs = job_cells.try_emplace(*job_key, width).first->second;
      append_if_new(jobs[col].people, person.name);
    }
  }
  for (const std::string& job : reading.jobs) {
    push_unique(jobs_seen, names.job(job).key, jobs_order);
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
    EntryNames& entry = view.entry_names.emplace_back();
    if (assignment.person) entry.person = names.person(*assignment.person).name;
    if (assignment.job) entry.job = names.job(*assignment.job).name;
  }
  return view;
}

}  // namespace kestrova
