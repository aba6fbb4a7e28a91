#include "core/check/view.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>

#include "base/text_hash.h"
#include "core/check/date_places.h"
#include "core/check/name_index.h"

namespace kestrova {

// A week holds a cell for each person or job and each date, most of them empty.
static_assert(sizeof(PersonCell) <= 32 && sizeof(JobCell) <= 32);

namespace {

using Id = NameIndex::Id;
constexpr Id kNoId = NameIndex::kNone;

// Writes a time in 12-hour form at p and returns the end: "7a", "3:30p", "12a"
// (midnight), "12:15p". Room for 8 characters is needed.
char* write_clock_12h(char* p, Minutes minutes) {
  const unsigned h = minutes / 60, m = minutes % 60;
  const unsigned shown = h == 0 || h == 12 ? 12 : (h > 12 ? h - 12 : h);
  p = std::to_chars(p, p + 4, shown).ptr;  // at most 1080
  if (m != 0) {
    *p++ = ':';
    *p++ = static_cast<char>('0' + m / 10);
    *p++ = static_cast<char>('0' + m % 10);
  }
  *p++ = h < 12 ? 'a' : 'p';
  return p;
}

// Replaces out with the text of one person-cell item.
void write_item_label(std::string& out, const Assignment& assignment, const std::string* job) {
  out.clear();
  if (assignment.status) {
    out = off_kind_label(*assignment.status);
  } else if (job) {
    out = *job;
  }
  if (assignment.start && assignment.end) {
    // " 7a–3:30p" in one append: the dash is three bytes.
    char text[24];
    char* p = text;
    *p++ = ' ';
    p = write_clock_12h(p, *assignment.start);
    for (const char c : std::string_view("\u2013")) *p++ = c;
    p = write_clock_12h(p, *assignment.end);
    out.append(text, p);
  } else if (assignment.part_of_day) {
    out += " (";
    out += part_of_day_label(*assignment.part_of_day);
    out += ')';
  }
}

// The item texts of a week's work entries, each worked out once: a long
// schedule has the same job at the same hours on many rows. A day off's text
// is written each time; days off are few.
class ItemLabels {
 public:
  ItemLabels() : slots_(kFirstSlots, Slot{kFree, 0}) {}

  // The text of the assignment's item, whose job (when it has no status) is
  // the one numbered `job` in names, or none. Lasts until the next call.
  std::string_view of(const Assignment& assignment, Id job, const NameIndex& names) {
    // The key: the job, then both hours; or, without hours, a minute count
    // that stands for none and the part of the day. An item starting at that
    // very count is written each time, as a day off is.
    constexpr Minutes kNoHours = 0xFFFF;
    const std::string* job_name = job != kNoId ? &names.job_name(job) : nullptr;
    const bool hours = assignment.start && assignment.end;
    if (assignment.status || (hours && *assignment.start == kNoHours)) {
      write_item_label(scratch_, assignment, job_name);
      return scratch_;
    }
    const std::uint64_t part =
        assignment.part_of_day ? 1 + static_cast<std::uint64_t>(*assignment.part_of_day) : 0;
    const std::uint64_t key = std::uint64_t{job} << 32 |
                              std::uint64_t{hours ? *assignment.start : kNoHours} << 16 |
                              (hours ? std::uint64_t{*assignment.end} : part);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = first_slot(key, mask);
    for (; slots_[i].key != kFree; i = (i + 1) & mask) {
      if (slots_[i].key == key) return labels_[slots_[i].label];
    }
    slots_[i] = {key, static_cast<std::uint32_t>(labels_.size())};
    write_item_label(labels_.emplace_back(), assignment, job_name);
    const std::string_view label = labels_.back();
    // At most half full, so that probes stay short.
    if (2 * labels_.size() > slots_.size()) grow();
    return label;
  }

 private:
  // No key is this: it would be no job, no hours and a part of the day
  // numbered past any.
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  static constexpr std::size_t kFirstSlots = 256;
  struct Slot {
    std::uint64_t key;
    std::uint32_t label;  // its place in labels_
  };

  static std::size_t first_slot(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{kFree, 0});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.key == kFree) continue;
      std::size_t i = first_slot(slot.key, mask);
      while (slots_[i].key != kFree) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::deque<std::string> labels_;  // a deque: the views handed out stay valid as it grows
  std::string scratch_;
};

// The numbers in the order first met, each once.
class FirstMet {
 public:
  // Room for the numbers below `count`, the ones numbered so far.
  explicit FirstMet(std::size_t count) : seen_(count) {}
  void add(Id id) {
    if (id >= seen_.size()) seen_.resize(id + 1);
    if (seen_[id]) return;
    seen_[id] = 1;
    order_.push_back(id);
  }
  const std::vector<Id>& order() const { return order_; }

 private:
  std::vector<std::uint8_t> seen_;  // bytes, not bits: looked at for every entry
  std::vector<Id> order_;
};

// The cells of the row of the number, made with one per date on first use.
template <typename Cell>
std::vector<Cell>& row_cells(std::vector<std::vector<Cell>>& rows, Id id, std::size_t width) {
  if (id >= rows.size()) rows.resize(id + 1);
  std::vector<Cell>& cells = rows[id];
  if (cells.empty()) cells.resize(width);
  return cells;
}

// The positions of the items, grouped by cell: by job in job order (every job
// below `end`), then by column (every column below `width`), each cell's items
// in item order. Two counting sorts, the column's first: the job's keeps its
// order.
template <typename Item>
std::vector<std::uint32_t> grouped_by_cell(const std::vector<Item>& items, Id end,
                                           std::size_t width) {
  const auto counting_sort = [&](const std::vector<std::uint32_t>& in, std::size_t keys,
                                 auto key_of) {
    std::vector<std::uint32_t> starts(keys + 1, 0);
    for (const std::uint32_t i : in) ++starts[key_of(items[i]) + 1];
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    std::vector<std::uint32_t> out(in.size());
    for (const std::uint32_t i : in) out[starts[key_of(items[i])]++] = i;
    return out;
  };
  std::vector<std::uint32_t> order(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  order = counting_sort(order, width, [](const Item& item) { return item.col; });
  return counting_sort(order, end, [](const Item& item) { return item.job; });
}

// Each person's display name numbered on first use, equal names with one
// number: the names of a cell are then told apart without comparing them.
class NameNumbers {
 public:
  explicit NameNumbers(const NameIndex& names) : names_(names), numbers_(names.people(), kNoId) {}
  Id of(Id person) {
    Id& number = numbers_[person];
    if (number == kNoId) {
      const std::string& name = names_.person_name(person);
      const std::uint64_t hash = TextHash{}(name);
      number = by_name_.find(name, hash);
      if (number == TextIds::kNone) {
        number = count_++;
        by_name_.add(name, hash, number);
      }
    }
    return number;
  }

 private:
  const NameIndex& names_;
  std::vector<Id> numbers_;  // by person number
  TextIds by_name_;
  Id count_ = 0;
};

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
  write_item_label(label, assignment, job ? &*job : nullptr);
  return label;
}

WeekView build_week_view(const Reading& reading, const Settings& settings,
                         const MatchResult& matches, const std::vector<Finding>& findings) {
  NameIndex names(reading, matches);
  return build_week_view(reading, settings, findings, names);
}

WeekView build_week_view(const Reading& reading, const Settings& settings,
                         const std::vector<Finding>& findings, NameIndex& names) {
  WeekView view;
  view.dates = reading.dates;
  const DatePlaces columns(view.dates);  // each date's column
  view.working.reserve(view.dates.size());
  for (const Date date : view.dates) {
    view.working.push_back(settings.workdays[date.weekday()] && !settings.days_off.contains(date));
  }
  const std::size_t width = view.dates.size();

  FirstMet people(names.people()), jobs(names.jobs());
  if (reading.roster) {
    for (const std::string& name : *reading.roster) people.add(names.person(name));
  }

  std::vector<std::vector<PersonCell>> person_cells(names.people());  // by person number
  // A job row lists the people of its entries. Those entries are gathered
  // here and filled in a job row at a time: one row's cells and texts are then
  // at hand together, instead of each entry landing in a row of its own.
  // Within a cell the names still come in entry order.
  struct Listed {
    std::uint32_t col;
    Id job;
    Id person;
  };
  std::vector<Listed> listed;
  listed.reserve(reading.assignments.size());
  Id job_end = 0;
  ItemLabels labels;
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    const Assignment& assignment = reading.assignments[i];
    const auto col = columns.find(assignment.date);
    if (!col) continue;

    const Id job = names.entry_job(i);
    // Shop and travel places get no job row of their own from the assignments.
    if (job != kNoId && !names.job_internal(job)) jobs.add(job);
    const Id person = names.entry_person(i);
    if (person == kNoId) continue;
    people.add(person);

    std::vector<PersonCell>& cells = row_cells(person_cells, person, width);
    const std::string_view label = labels.of(assignment, job, names);
    if (!label.empty()) cells[*col].items.push_back_if_new(label);

    if (job != kNoId && !assignment.status) {
      listed.push_back({static_cast<std::uint32_t>(*col), job, person});
      job_end = std::max(job_end, job + 1);
    }
  }
  std::vector<std::vector<JobCell>> job_cells(std::max<std::size_t>(names.jobs(), job_end));
  {
    // A cell at a time: its names, each once, are gathered and then written
    // in one block of the size they need.
    NameNumbers numbers(names);
    std::vector<std::uint32_t> last_cell(names.people(), 0);  // by name number; cells count from 1
    std::uint32_t cell = 0;
    std::vector<std::string_view> cell_names;
    const std::vector<std::uint32_t> order = grouped_by_cell(listed, job_end, width);
    for (std::size_t k = 0; k < order.size();) {
      const Listed& first = listed[order[k]];
      ++cell;
      cell_names.clear();
      for (; k < order.size(); ++k) {
        const Listed& l = listed[order[k]];
        if (l.job != first.job || l.col != first.col) break;
        const Id number = numbers.of(l.person);
        if (last_cell[number] == cell) continue;
        last_cell[number] = cell;
        cell_names.push_back(names.person_name(l.person));
      }
      row_cells(job_cells, first.job, width)[first.col].people.assign(cell_names);
    }
  }
  for (const std::string& job : reading.jobs) jobs.add(names.job(job));

  view.people.reserve(people.order().size());
  for (const Id id : people.order()) {
    PersonRow& row = view.people.emplace_back();
    row.name = names.person_name(id);
    row.kind = names.person_kind(id);
    if (id < person_cells.size() && !person_cells[id].empty()) {
      row.cells = std::move(person_cells[id]);
    } else {
      row.cells.resize(width);
    }
  }
  view.jobs.reserve(jobs.order().size());
  for (const Id id : jobs.order()) {
    JobRow& row = view.jobs.emplace_back();
    row.name = names.job_name(id);
    if (id < job_cells.size() && !job_cells[id].empty()) {
      row.cells = std::move(job_cells[id]);
    } else {
      row.cells.resize(width);
    }
  }

  // A finding marks the first row of its name; the rows are looked up by name
  // once, not searched for each finding.
  const auto first_rows = [](const auto& rows) {
    TextIds first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::uint64_t hash = TextHash{}(rows[i].name);
      if (first.find(rows[i].name, hash) == TextIds::kNone)
        first.add(rows[i].name, hash, static_cast<TextIds::Id>(i));
    }
    return first;
  };
  const TextIds job_row = first_rows(view.jobs);
  const TextIds person_row = first_rows(view.people);
  for (const Finding& finding : findings) {
    const auto col = columns.find(finding.date);
    if (!col) continue;
    if (finding.kind == FindingKind::Unstaffed) {
      if (!finding.site) continue;
      const TextIds::Id row = job_row.find(*finding.site);
      if (row != TextIds::kNone) view.jobs[row].cells[*col].unstaffed = true;
      continue;
    }
    if (!finding.person) continue;
    const TextIds::Id row = person_row.find(*finding.person);
    if (row == TextIds::kNone) continue;
    std::optional<CellMark>& mark = view.people[row].cells[*col].mark;
    if (mark == CellMark::Red) continue;  // red is never taken back
    mark = finding.kind == FindingKind::NotBooked ? CellMark::Amber : CellMark::Red;
  }

  std::stable_partition(view.people.begin(), view.people.end(),
                        [](const PersonRow& r) { return r.kind == PersonKind::Employee; });

  view.entry_names.reserve(reading.assignments.size());
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    EntryNames& entry = view.entry_names.emplace_back();
    if (const Id person = names.entry_person(i); person != kNoId)
      entry.person = names.person_name(person);
    if (const Id job = names.entry_job(i); job != kNoId) entry.job = names.job_name(job);
  }
  return view;
}

}  // namespace kestrova
