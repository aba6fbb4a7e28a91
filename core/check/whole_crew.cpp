/*
 * Marks the assignments whose person names the whole crew, gathers the employee display names such
 * a row expands to, and compacts the reading in place. find_whole_crew_rows marks the rows,
 * collects the people, and gives each whole-crew day-off cell its name from the crew work rows in
 * the same cell. It then counts the expanded entries against the cap before changing anything.
 * Only then does it drop those work rows, moving the rest down and keeping the matching's
 * per-assignment text numbers in step.
 */
#include "core/check/whole_crew.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text/classify.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

bool names_whole_crew(const std::string& person) {
  // The length test comes first, so an overlong text is never folded.
  return person.size() <= kLongestWholeCrew && is_whole_crew(fold_text(person));
}

// Per assignment, whether its person is the whole crew; each distinct text is
// asked once where the matching numbered them.
std::vector<bool> whole_crew_rows(const Reading& reading, const MatchResult& matches,
                                  bool numbered) {
  std::vector<bool> rows(reading.assignments.size(), false);
  enum class Seen : std::uint8_t { Not, Crew, Person };
  // When not numbered, this is empty, so every t fails the bound test below and each row is asked
  // directly.
  std::vector<Seen> by_text(numbered ? matches.person_text_count : 0, Seen::Not);
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    const std::optional<std::string>& person = reading.assignments[i].person;
    if (!person) continue;
    const std::uint32_t t = numbered ? matches.person_texts[i] : MatchResult::kNoText;
    if (t < by_text.size()) {
      // The first row with a given text number decides for every later row with that number.
      if (by_text[t] == Seen::Not)
        by_text[t] = names_whole_crew(*person) ? Seen::Crew : Seen::Person;
      rows[i] = by_text[t] == Seen::Crew;
    } else {
      rows[i] = names_whole_crew(*person);
    }
  }
  return rows;
}

// The display name of every employee group, in order of first appearance in
// the assignments (whole-crew rows left out), then in the roster.
std::vector<std::string> everyone(const Reading& reading, const MatchResult& matches,
                                  const std::vector<bool>& crew_rows) {
  std::vector<std::string> out;
  std::unordered_set<std::string> roots;
  std::unordered_set<std::string_view> texts;
  const auto add = [&](const std::string& written) {
    // Each written text is looked up once; roots then merges different spellings of one person.
    if (!texts.insert(written).second) return;
    std::string root = canonical_person(matches, written);
    if (roots.contains(root)) return;
    std::string name = display_name(matches.person_names, root);
    const auto kind = matches.person_kinds.find(root);
    // A root is recorded whatever its kind, so a later spelling of a non-employee is skipped too.
    const PersonKind k = kind != matches.person_kinds.end() ? kind->second : person_kind(name);
    roots.insert(std::move(root));
    if (k == PersonKind::Employee) out.push_back(std::move(name));
  };
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    const Assignment& a = reading.assignments[i];
    if (a.person && !crew_rows[i]) add(*a.person);
  }
  if (reading.roster) {
    for (const std::string& name : *reading.roster) {
      if (!names_whole_crew(name)) add(name);
    }
  }
  return out;
}

}  // namespace

std::uint64_t entry_count(const Reading& reading, const CrewRows& crew) {
  // Each crew row is replaced by one entry per person: 10 assignments with 2 crew rows over 50
  // people give 10 - 2 + 2 * 50 = 108.
  return reading.assignments.size() - crew.rows.size() +
         static_cast<std::uint64_t>(crew.rows.size()) * crew.people.size();
}

std::optional<CrewRows> find_whole_crew_rows(Reading& reading, MatchResult& matches,
                                             std::uint64_t most_entries) {
  // Both numberings must cover every assignment; otherwise they are left untouched.
  const bool numbered = matches.person_texts.size() == reading.assignments.size() &&
                        matches.job_texts.size() == reading.assignments.size();
  const std::vector<bool> crew_rows = whole_crew_rows(reading, matches, numbered);
  CrewRows crew;
  // With no crew row, an empty CrewRows is returned and nothing is changed.
  if (std::ranges::none_of(crew_rows, [](bool row) { return row; })) return crew;
  crew.people = everyone(reading, matches, crew_rows);

  // The cells of whole-crew days off: what else they name is the day's name.
  const auto place = [](const Assignment& a) {
    return std::tuple(a.date, a.cell.sheet, a.cell.row, a.cell.col);
  };
  std::map<decltype(place(reading.assignments.front())), std::optional<std::string>> days_off;
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    // operator[] inserts the cell with no name yet.
    if (crew_rows[i] && reading.assignments[i].status) days_off[place(reading.assignments[i])];
  }
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    const Assignment& a = reading.assignments[i];
    if (!crew_rows[i] || a.status || !a.job) continue;
    const auto day = days_off.find(place(a));
    // Only the first work text met in the cell becomes its name.
    if (day != days_off.end() && !day->second) day->second = a.job;
  }
  const auto dropped = [&](std::size_t i) {
    const Assignment& a = reading.assignments[i];
    return crew_rows[i] && !a.status && days_off.contains(place(a));
  };

  // The entries the rows stand for, counted before anything is changed.
  std::uint64_t entries = 0;
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    if (!crew_rows[i])
      ++entries;
    else if (!dropped(i))
      entries += crew.people.size();
  }
  // Returning here leaves the reading and the matching exactly as they came.
  if (entries > most_entries) return std::nullopt;

  std::size_t kept = 0;
  for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
    if (dropped(i)) continue;
    Assignment& a = reading.assignments[i];
    if (crew_rows[i]) {
      // A note already written on the day-off row is kept over the cell's name.
      if (a.status && !a.note) a.note = days_off[place(a)];
      // kept is the row's place after compaction, so rows come out ascending.
      crew.rows.push_back(static_cast<std::uint32_t>(kept));
    }
    if (kept != i) {
      // kept never exceeds i, so moving down never overwrites an assignment not yet visited.
      reading.assignments[kept] = std::move(a);
      if (numbered) {
        matches.person_texts[kept] = matches.person_texts[i];
        matches.job_texts[kept] = matches.job_texts[i];
      }
    }
    ++kept;
  }
  reading.assignments.resize(kept);
  if (numbered) {
    matches.person_texts.resize(kept);
    matches.job_texts.resize(kept);
  }
  return crew;
}

}  // namespace kestrova
