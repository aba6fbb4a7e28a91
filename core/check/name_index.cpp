#include "core/check/name_index.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "core/text/text.h"

namespace kestrova {

bool is_internal_place(std::string_view text) {
  const std::string folded = fold_text(text);
  return is_shop(folded) || is_travel(folded);
}

namespace {

// Each entry's place in the order of the texts that text_of gives; equal texts
// share a place.
template <typename Entries, typename TextOf>
std::vector<std::uint32_t> ranks(const Entries& entries, TextOf text_of) {
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return text_of(entries[a]) < text_of(entries[b]);
  });
  std::vector<std::uint32_t> rank(entries.size());
  std::uint32_t place = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && text_of(entries[order[i - 1]]) != text_of(entries[order[i]]))
      place = static_cast<std::uint32_t>(i);
    rank[order[i]] = place;
  }
  return rank;
}

}  // namespace

NameIndex::NameIndex(const Reading& reading, const MatchResult& matches) : matches_(matches) {
  entry_people_.reserve(reading.assignments.size());
  entry_jobs_.reserve(reading.assignments.size());
  for (const Assignment& a : reading.assignments) {
    entry_people_.push_back(a.person ? person(*a.person) : kNone);
    entry_jobs_.push_back(a.job ? job(*a.job) : kNone);
  }
}

NameIndex::Id NameIndex::number(std::vector<Entry>& entries, Ids& by_key, std::string key,
                                const TextMap& names) {
  if (const auto found = by_key.find(key); found != by_key.end()) return found->second;
  const Id id = static_cast<Id>(entries.size());
  std::string name = display_name(names, key);
  by_key.emplace(key, id);
  entries.push_back(Entry{std::move(key), std::move(name)});
  return id;
}

NameIndex::Id NameIndex::person(std::string_view written) {
  if (const auto found = written_people_.find(written); found != written_people_.end())
    return found->second;
  const Id id =
      number(people_, person_keys_, canonical_person(matches_, written), matches_.person_names);
  written_people_.emplace(std::string(written), id);
  return id;
}

NameIndex::Id NameIndex::job(std::string_view written) {
  if (const auto found = written_jobs_.find(written); found != written_jobs_.end())
    return found->second;
  const Id id = number(jobs_, job_keys_, canonical_site(matches_, written), matches_.site_names);
  written_jobs_.emplace(std::string(written), id);
  return id;
}

PersonKind NameIndex::person_kind(Id id) {
  Entry& entry = people_[id];
  if (entry.trait == 0)
    entry.trait =
        static_cast<std::uint8_t>(1 + static_cast<int>(kestrova::person_kind(entry.name)));
  return static_cast<PersonKind>(entry.trait - 1);
}

bool NameIndex::job_internal(Id id) {
  Entry& entry = jobs_[id];
  if (entry.trait == 0) entry.trait = is_internal_place(entry.name) ? 2 : 1;
  return entry.trait == 2;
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
