#include "core/check/view.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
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

// Replaces out with the text of one person-cell item.
void write_item_label(std::string& out, const Assignment& assignment, const std::string* job) {
  out.clear();
  if (assignment.status) {
    out = off_kind_label(*assignment.status);
  } else if (job) {
    out = *job;
  }
  if (assignment.start && assignment.end) {
    // " 7a–3:30p" in one append; a shift with no job shows its hours alone.
    char text[kClockRange12hRoom + 1];
    char* p = text;
    if (!out.empty()) *p++ = ' ';
    p = write_clock_range_12h(p, *assignment.start, *assignment.end);
    out.append(text, p);
  } else if (assignment.part_of_day) {
    out += " (";
    out += part_of_day_label(*assignment.part_of_day);
    out += ')';
  }
}

// The item texts of a week's work entries, each worked out once: a long
// schedule has the same job at the same hours on many rows. A day off's text
// is written each time; days off are few. The texts are numbered and kept
// end to end in one string.
class ItemLabels {
 public:
  ItemLabels() : slots_(kFirstSlots) {}

  // The number of the text of the assignment's item, whose job (when it has
  // no status) is the one numbered `job` in names, or none.
  std::uint32_t of(const Assignment& assignment, Id job, const NameIndex& names) {
    const std::string* job_name = job != kNoId ? &names.job_name(job) : nullptr;
    if (assignment.status) return add(assignment, job_name);
    const Key key = key_of(assignment, job);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = first_slot(key, mask);
    for (; slots_[i].label != kFree; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].label;
    }
    const std::uint32_t label = add(assignment, job_name);
    slots_[i] = {key, label};
    // At most half full, so that probes stay short.
    if (2 * ++used_ > slots_.size()) grow();
    return label;
  }

  // The text numbered `label`; it lasts until the next call of of().
  std::string_view text(std::uint32_t label) const {
    return {texts_.data() + starts_[label], starts_[label + 1] - starts_[label]};
  }

 private:
  // What a work entry's text is written from: its job, then both hours, or,
  // without them, the part of the day.
  struct Key {
    Id job = kNoId;
    std::optional<TimePair> hours;
    std::optional<PartOfDay> part;
    bool operator==(const Key&) const = default;
  };
  // No text is numbered this: it marks a free slot.
  static constexpr std::uint32_t kFree = UINT32_MAX;
  static constexpr std::size_t kFirstSlots = 256;
  struct Slot {
    Key key;
    std::uint32_t label = kFree;
  };

  static Key key_of(const Assignment& assignment, Id job) {
    if (assignment.start && assignment.end)
      return Key{job, TimePair{*assignment.start, *assignment.end}, std::nullopt};
    return Key{job, std::nullopt, assignment.part_of_day};
  }

  // The job, then both hours or the part of the day, in one word; keys
  // without hours may share a word with keys that have them, which only
  // costs a probe.
  static std::size_t first_slot(const Key& key, std::size_t mask) {
    const std::uint64_t rest = key.hours
                                   ? std::uint64_t{key.hours->first} << 16 | key.hours->second
                                   : (key.part ? 1 + static_cast<std::uint64_t>(*key.part) : 0);
    const std::uint64_t word = std::uint64_t{key.job} << 32 | rest;
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15u) >> 32) & mask;
  }

  std::uint32_t add(const Assignment& assignment, const std::string* job_name) {
    write_item_label(scratch_, assignment, job_name);
    texts_ += scratch_;
    starts_.push_back(texts_.size());
    return static_cast<std::uint32_t>(starts_.size() - 2);
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.label == kFree) continue;
      std::size_t i = first_slot(slot.key, mask);
      while (slots_[i].label != kFree) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;  // slots taken
  std::string texts_;
  std::vector<std::size_t> starts_{0};  // by number, and then the end of the last
  std::string scratch_;
};

// The numbers in the order first met, each once.
class FirstMet {
 public:
  // Room for the numbers below `count`, the ones numbered so far.
  explicit FirstMet(std::size_t count) : seen_(count) {}
  // Called for every entry, most of them met before: that test is kept apart
  // from the adding, so that it can be inlined.
  [[gnu::always_inline]] void add(Id id) {
    if (!has(id)) add_new(id);
  }
  bool has(Id id) const { return id < seen_.size() && seen_[id]; }
  const std::vector<Id>& order() const { return order_; }

 private:
  [[gnu::noinline]] void add_new(Id id) {
    if (id >= seen_.size()) seen_.resize(id + 1);
    seen_[id] = 1;
    order_.push_back(id);
  }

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

// Items gathered by cell, for rows each numbered by an Id, then read a cell at
// a time in the order added: a cell's items are then written at once, in one
// block of the size they need, instead of growing it an item at a time.
template <typename Item>
class CellItems {
 public:
  // Room for `rows` rows and `count` items.
  CellItems(std::size_t width, std::size_t rows, std::size_t count) : width_(width) {
    last_.reserve(rows * width);
    items_.reserve(count);
  }

  // Called for each entry: inlined, with its rare parts kept out.
  [[gnu::always_inline]] void add(Id id, std::size_t col, Item item) {
    const std::uint32_t row =
        id < row_of_.size() && row_of_[id] != kNone ? row_of_[id] : add_row(id);
    std::uint32_t& last = last_[row * width_ + col];
    const auto k = static_cast<std::uint32_t>(items_.size());
    // The new item comes after the last and before the first.
    const std::uint32_t first = last == kNone ? k : items_[last].next;
    if (last != kNone) items_[last].next = k;
    items_.push_back({item, first});
    last = k;
  }

  // The Ids of the rows, in the order first added to.
  const std::vector<Id>& ids() const { return ids_; }

  // Calls f with each item of the cell of the row (a place in ids()), in
  // order; returns whether there were any.
  template <typename F>
  bool for_each(std::size_t row, std::size_t col, F f) const {
    const std::uint32_t last = last_[row * width_ + col];
    if (last == kNone) return false;
    for (std::uint32_t k = items_[last].next;; k = items_[k].next) {
      f(items_[k].item);
      if (k == last) return true;
    }
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // A cell's items form a ring: each links to the next, and the last back to
  // the first, so that the cell needs to know only its last.
  struct Linked {
    Item item;
    std::uint32_t next;  // a place in items_
  };

  [[gnu::noinline]] std::uint32_t add_row(Id id) {
    if (id >= row_of_.size()) row_of_.resize(id + 1, kNone);
    const auto row = static_cast<std::uint32_t>(ids_.size());
    row_of_[id] = row;
    ids_.push_back(id);
    last_.resize(last_.size() + width_, kNone);
    return row;
  }

  std::size_t width_;
  std::vector<std::uint32_t> row_of_;  // by Id
  std::vector<Id> ids_;                // by row
  std::vector<std::uint32_t> last_;    // by row, then column: a place in items_, or kNone
  std::vector<Linked> items_;
};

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
                         const std::vector<Finding>& findings, NameIndex& names,
                         const UnlistedDays& not_booked_more) {
  WeekView view;
  view.dates = reading.dates;
  const DatePlaces columns(view.dates);  // each date's column
  view.working.reserve(view.dates.size());
  for (const Date date : view.dates) {
    view.working.push_back(settings.is_working_date(date));
  }
  const std::size_t width = view.dates.size();

  FirstMet people(names.people()), jobs(names.jobs());
  if (reading.roster) {
    for (const std::string& name : *reading.roster) people.add(names.person(name));
  }

  // The entries' items and names are gathered by cell first and written a
  // cell at a time: a cell's texts, each once and in entry order, then take one
  // block of the size they need, and a job row's cells and texts are at hand
  // together instead of each entry landing in a row of its own. The people's
  // cells and the jobs' are gathered in turn, and what gathers each let go
  // once its cells are written: a long schedule's entries would otherwise be
  // gathered twice over at once, beside the cells they make.
  const std::size_t entries = names.entries();
  std::vector<std::vector<PersonCell>> person_cells(names.people());  // by person number
  {
    CellItems<std::uint32_t> person_items(width, names.people(), entries);  // label numbers
    ItemLabels labels;
    for (std::size_t i = 0; i < names.entries(); ++i) {
      const Assignment& assignment = reading.assignments[names.entry_assignment(i)];
      const auto col = columns.find(assignment.date);
      if (!col) continue;
      const Id person = names.entry_person(i);
      if (person == kNoId) continue;
      people.add(person);
      // An empty label adds no item: its row, all empty cells, is the one a
      // person without entries gets.
      const std::uint32_t label = labels.of(assignment, names.entry_job(i), names);
      if (!labels.text(label).empty()) person_items.add(person, *col, label);
    }
    std::vector<std::string_view> texts;
    for (std::size_t row = 0; row < person_items.ids().size(); ++row) {
      std::vector<PersonCell>& cells = row_cells(person_cells, person_items.ids()[row], width);
      for (std::size_t col = 0; col < width; ++col) {
        texts.clear();
        const bool any = person_items.for_each(row, col, [&](std::uint32_t label) {
          const std::string_view text = labels.text(label);
          if (std::ranges::find(texts, text) == texts.end()) texts.push_back(text);
        });
        if (any) cells[col].items.assign(texts);
      }
    }
  }
  std::vector<std::vector<JobCell>> job_cells(names.jobs());  // by job number
  {
    CellItems<Id> job_people(width, names.jobs(), entries);
    for (std::size_t i = 0; i < names.entries(); ++i) {
      const Assignment& assignment = reading.assignments[names.entry_assignment(i)];
      const auto col = columns.find(assignment.date);
      if (!col) continue;
      const Id job = names.entry_job(i);
      if (job == kNoId) continue;
      // Shop and travel places get no job row of their own from the assignments.
      if (!jobs.has(job) && !names.job_internal(job)) jobs.add(job);
      const Id person = names.entry_person(i);
      if (person != kNoId && !assignment.status) job_people.add(job, *col, person);
    }
    // A cell at a time: its names, each once, are gathered and then written
    // in one block of the size they need.
    NameNumbers numbers(names);
    std::vector<std::uint32_t> last_cell(names.people(), 0);  // by name number; cells count from 1
    std::uint32_t cell = 0;
    std::vector<std::string_view> cell_names;
    for (std::size_t row = 0; row < job_people.ids().size(); ++row) {
      std::vector<JobCell>& cells = row_cells(job_cells, job_people.ids()[row], width);
      for (std::size_t col = 0; col < width; ++col) {
        ++cell;
        cell_names.clear();
        const bool any = job_people.for_each(row, col, [&](Id person) {
          const Id number = numbers.of(person);
          if (last_cell[number] == cell) return;
          last_cell[number] = cell;
          cell_names.push_back(names.person_name(person));
        });
        if (any) cells[col].people.assign(cell_names);
      }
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
  if (!not_booked_more.days.empty()) {
    std::vector<TextIds::Id> rows;  // by place in not_booked_more.people
    rows.reserve(not_booked_more.people.size());
    for (const std::string& person : not_booked_more.people)
      rows.push_back(person_row.find(person));
    for (const auto& [person, date] : not_booked_more.days) {
      const auto col = columns.find(date);
      if (!col || rows[person] == TextIds::kNone) continue;
      std::optional<CellMark>& mark = view.people[rows[person]].cells[*col].mark;
      if (!mark) mark = CellMark::Amber;
    }
  }

  std::stable_partition(view.people.begin(), view.people.end(),
                        [](const PersonRow& r) { return r.kind == PersonKind::Employee; });

  // Each person's and job's name is numbered in the list once.
  view.entry_names.reserve(names.entries());
  std::vector<std::uint32_t> person_number(names.people(), EntryNameList::kNone);
  std::vector<std::uint32_t> job_number(names.jobs(), EntryNameList::kNone);
  for (std::size_t i = 0; i < names.entries(); ++i) {
    std::uint32_t person = EntryNameList::kNone;
    std::uint32_t job = EntryNameList::kNone;
    if (const Id id = names.entry_person(i); id != kNoId) {
      if (person_number[id] == EntryNameList::kNone)
        person_number[id] = view.entry_names.number(names.person_name(id));
      person = person_number[id];
    }
    if (const Id id = names.entry_job(i); id != kNoId) {
      if (job_number[id] == EntryNameList::kNone)
        job_number[id] = view.entry_names.number(names.job_name(id));
      job = job_number[id];
    }
    view.entry_names.push_back_numbered(person, job);
  }
  return view;
}

EntryNameList::EntryNameList(std::initializer_list<EntryNames> entries) {
  for (const EntryNames& entry : entries) push_back(entry);
}

void EntryNameList::reserve(std::size_t n) {
  person_.reserve(n);
  job_.reserve(n);
}

void EntryNameList::clear() {
  *this = EntryNameList();
}

std::uint32_t EntryNameList::number(std::string_view name) {
  const auto found = numbers_.find(name);
  if (found != numbers_.end()) return found->second;
  const auto n = static_cast<std::uint32_t>(names_.size());
  names_.emplace_back(name);
  numbers_.emplace(std::string(name), n);
  return n;
}

void EntryNameList::push_back_numbered(std::uint32_t person, std::uint32_t job) {
  person_.push_back(person);
  job_.push_back(job);
}

void EntryNameList::push_back(const EntryNames& entry) {
  push_back_numbered(entry.person ? number(*entry.person) : kNone,
                     entry.job ? number(*entry.job) : kNone);
}

std::optional<std::string> EntryNameList::name(std::uint32_t number) const {
  if (number == kNone) return std::nullopt;
  return names_[number];
}

EntryNames EntryNameList::operator[](std::size_t i) const {
  return EntryNames{name(person_[i]), name(job_[i])};
}

namespace {

// Whether the lists name the same, entry by entry.
template <typename Other>
bool same_entries(const EntryNameList& list, const Other& other) {
  if (list.size() != other.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != other[i]) return false;
  }
  return true;
}

}  // namespace

bool EntryNameList::operator==(const EntryNameList& other) const {
  return same_entries(*this, other);
}

bool EntryNameList::operator==(const std::vector<EntryNames>& other) const {
  return same_entries(*this, other);
}

}  // namespace kestrova
