#include "core/check/name_index.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/check/day_rules.h"

namespace kestrova {

namespace {

// The first eight bytes of the text as one number that orders as they do byte
// by byte, a shorter text padded with zero bytes.
std::uint64_t leading_bytes(std::string_view text) {
  std::uint64_t word = 0;
  const std::size_t n = std::min<std::size_t>(text.size(), 8);
  for (std::size_t i = 0; i < n; ++i)
    word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (56 - 8 * i);
  return word;
}

// Each entry's place in the order of the texts that text_of gives; equal texts
// share a place. The texts are sorted by their leading bytes as one number
// and compared whole only where those are equal, which orders them as
// comparing them whole does: a text ordered before another by its leading
// bytes is before it byte by byte too.
template <typename Entries, typename TextOf>
std::vector<std::uint32_t> ranks(const Entries& entries, TextOf text_of) {
  struct Item {
    std::uint64_t leading;
    std::uint32_t index;
  };
  std::vector<Item> order;
  order.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    order.push_back(Item{leading_bytes(text_of(entries[i])), static_cast<std::uint32_t>(i)});
  std::sort(order.begin(), order.end(), [&](const Item& a, const Item& b) {
    if (a.leading != b.leading) return a.leading < b.leading;
    return text_of(entries[a.index]) < text_of(entries[b.index]);
  });
  std::vector<std::uint32_t> rank(entries.size());
  std::uint32_t place = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && (order[i - 1].leading != order[i].leading ||
                  text_of(entries[order[i - 1].index]) != text_of(entries[order[i].index])))
      place = static_cast<std::uint32_t>(i);
    rank[order[i].index] = place;
  }
  return rank;
}

}  // namespace

TextIds::TextIds() : slots_(16) {}

void TextIds::add(std::string_view text, std::uint64_t hash, Id id) {
  if (2 * (used_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].id != kNone) i = (i + 1) & mask;
  slots_[i] = Slot{hash, bytes_.size(), static_cast<std::uint32_t>(text.size()), id};
  bytes_.append(text);
  ++used_;
}

void TextIds::grow() {
  std::vector<Slot> old(2 * slots_.size());
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id == kNone) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].id != kNone) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

namespace {

// The number of a written text, the text before it (nullptr for none) and its
// number: a person's or job's entries often follow one another (the cells of a
// grid's row), and the same text as the one before has the same number without
// a look-up.
template <typename Number>
NameIndex::Id same_or(const std::string*& last, NameIndex::Id& last_id, const std::string& text,
                      Number number) {
  if (!last || *last != text) {
    last_id = number(text);
    last = &text;
  }
  return last_id;
}

// The numbers of the person (or job) of every assignment. Where the matching
// numbered each assignment's text (texts, count), each distinct text is looked
// up once, at its first assignment; else every text is, but a repeat of the
// text before.
// Assignments `passed` says to pass over get no number.
template <typename Number, typename Passed = bool (*)(std::size_t)>
std::vector<NameIndex::Id> entry_ids(
    const std::vector<Assignment>& assignments, std::optional<std::string> Assignment::*field,
    const std::vector<std::uint32_t>& texts, std::size_t count, Number number,
    Passed passed = [](std::size_t) { return false; }) {
  std::vector<NameIndex::Id> ids(assignments.size(), NameIndex::kNone);
  if (texts.size() == assignments.size()) {
    std::vector<NameIndex::Id> id_of_text(count, NameIndex::kNone);
    for (std::size_t i = 0; i < assignments.size(); ++i) {
      const std::optional<std::string>& text = assignments[i].*field;
      if (!text || passed(i)) continue;
      const std::uint32_t t = texts[i];
      if (t >= count) {
        ids[i] = number(*text);
        continue;
      }
      if (id_of_text[t] == NameIndex::kNone) id_of_text[t] = number(*text);
      ids[i] = id_of_text[t];
    }
    return ids;
  }
  const std::string* last = nullptr;
  NameIndex::Id last_id = NameIndex::kNone;
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const std::optional<std::string>& text = assignments[i].*field;
    if (text && !passed(i)) ids[i] = same_or(last, last_id, *text, number);
  }
  return ids;
}

}  // namespace

NameIndex::NameIndex(const Reading& reading, const MatchResult& matches)
    : NameIndex(reading, matches, CrewRows{}) {}

NameIndex::NameIndex(const Reading& reading, const MatchResult& matches, const CrewRows& crew)
    : matches_(matches) {
  if (crew.rows.empty()) {
    entry_people_ = entry_ids(reading.assignments, &Assignment::person, matches.person_texts,
                              matches.person_text_count,
                              [this](std::string_view written) { return person(written); });
    entry_jobs_ =
        entry_ids(reading.assignments, &Assignment::job, matches.job_texts, matches.job_text_count,
                  [this](std::string_view written) { return job(written); });
    return;
  }
  std::vector<bool> crew_row(reading.assignments.size(), false);
  for (const std::uint32_t row : crew.rows) crew_row[row] = true;
  const auto nobody = [&](std::size_t i) { return crew_row[i] && crew.people.empty(); };
  // The rows' people are numbered where their first entry is met, as every
  // written name is: the numbers come in the order of the entries.
  std::vector<Id> crew_ids(crew.people.size(), kNone);
  std::vector<Id> row_people = entry_ids(
      reading.assignments, &Assignment::person, matches.person_texts, matches.person_text_count,
      [&](std::string_view written) { return person(written); },
      [&](std::size_t i) {
        if (!crew_row[i]) return false;
        for (std::size_t k = 0; k < crew.people.size(); ++k) {
          if (crew_ids[k] == kNone) crew_ids[k] = person(crew.people[k]);
        }
        return true;
      });
  // A row that stands for nobody names no job either.
  const std::vector<Id> row_jobs = entry_ids(
      reading.assignments, &Assignment::job, matches.job_texts, matches.job_text_count,
      [this](std::string_view written) { return job(written); }, nobody);
  const std::uint64_t count = entry_count(reading, crew);
  entry_people_.reserve(count);
  entry_jobs_.reserve(count);
  entry_assignments_.reserve(count);
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    if (crew_row[i]) {
      for (const Id id : crew_ids) {
        entry_people_.push_back(id);
        entry_jobs_.push_back(row_jobs[i]);
        entry_assignments_.push_back(static_cast<std::uint32_t>(i));
      }
    } else {
      entry_people_.push_back(row_people[i]);
      entry_jobs_.push_back(row_jobs[i]);
      entry_assignments_.push_back(static_cast<std::uint32_t>(i));
    }
  }
}

NameIndex::Id NameIndex::number(std::vector<Entry>& entries, TextIds& by_key, std::string key,
                                const TextMap& names) {
  const std::uint64_t hash = TextHash{}(key);
  if (const Id found = by_key.find(key, hash); found != kNone) return found;
  const Id id = static_cast<Id>(entries.size());
  std::string name = display_name(names, key);
  by_key.add(key, hash, id);
  entries.push_back(Entry{std::move(key), std::move(name), std::nullopt, std::nullopt});
  return id;
}

NameIndex::Id NameIndex::new_person(std::string_view written, std::uint64_t hash) {
  const Id id =
      number(people_, person_keys_, canonical_person(matches_, written), matches_.person_names);
  written_people_.add(written, hash, id);
  return id;
}

NameIndex::Id NameIndex::new_job(std::string_view written, std::uint64_t hash) {
  const Id id = number(jobs_, job_keys_, canonical_site(matches_, written), matches_.site_names);
  written_jobs_.add(written, hash, id);
  return id;
}

PersonKind NameIndex::person_kind(Id id) {
  Entry& entry = people_[id];
  if (!entry.kind) {
    // The matcher has the kind of every group's display name (the name kept
    // under the group's key) at hand; any other name is classified here.
    const auto known = matches_.person_kinds.find(entry.key);
    entry.kind =
        known != matches_.person_kinds.end() ? known->second : kestrova::person_kind(entry.name);
  }
  return *entry.kind;
}

NameIndex::Id NameIndex::unnamed_shift(Minutes start, Minutes end) {
  std::string key(kUnnamedShiftKey);
  key += std::to_string(start) + "-" + std::to_string(end);
  const std::uint64_t hash = TextHash{}(key);
  if (const Id found = job_keys_.find(key, hash); found != kNone) return found;
  const Id id = static_cast<Id>(jobs_.size());
  job_keys_.add(key, hash, id);
  // No place of the company's own, known here.
  jobs_.push_back(
      Entry{std::move(key), "a " + clock_range_12h(start, end) + " shift", std::nullopt, false});
  return id;
}

NameIndex::Id NameIndex::unnamed_day() {
  std::string key(kUnnamedShiftKey);
  key += "day";
  const std::uint64_t hash = TextHash{}(key);
  if (const Id found = job_keys_.find(key, hash); found != kNone) return found;
  const Id id = static_cast<Id>(jobs_.size());
  job_keys_.add(key, hash, id);
  jobs_.push_back(Entry{std::move(key), "a day\u2019s work", std::nullopt, false});
  unnamed_day_ = id;
  return id;
}

bool NameIndex::job_internal(Id id) {
  Entry& entry = jobs_[id];
  if (!entry.internal) entry.internal = is_internal_place(entry.name);
  return *entry.internal;
}

std::vector<std::uint32_t> NameIndex::person_key_ranks() const {
  return ranks(people_, [](const Entry& e) -> const std::string& { return e.key; });
}

std::vector<std::uint32_t> NameIndex::job_key_ranks() const {
  return ranks(jobs_, [](const Entry& e) -> const std::string& { return e.key; });
}

std::vector<std::uint32_t> NameIndex::person_name_ranks() const {
  return ranks(people_, [](const Entry& e) -> const std::string& { return e.name; });
}

std::vector<std::uint32_t> NameIndex::job_name_ranks() const {
  return ranks(jobs_, [](const Entry& e) -> const std::string& { return e.name; });
}

}  // namespace kestrova
