// The person pass: every written person name reduced to one entry per person
// key, every two entries compared by a fixed list of rules, the result grouped
// by resolve_groups.
#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "classify.h"
#include "matching.h"
#include "names.h"
#include "text.h"

namespace kestrova {

namespace {

// Jaro-Winkler at or above this makes two names (or first words) look alike.
constexpr double kLookAlike = 0.85;
// A name as the pair rules see it.
struct Person {
  std::string first;
  std::vector<std::string> rest;
  std::string joined;
  std::optional<std::string> suffix;  // jr, sr, ii, iii or iv, taken out of the words
  PersonKind kind = PersonKind::Employee;

  // Worked out once per name rather than once per pair.
  SimilarityText joined_text{""};
  SimilarityText first_text{""};
  std::vector<std::string> long_words;  // words of two bytes or more, sorted, no repeats
  std::span<const std::string_view> first_variants;
  unsigned weight = 0;
  unsigned rest_weight = 0;
};

unsigned word_weight(std::string_view word) {
  return word.size() >= 2 ? 2 : 1;
}

bool is_generation(std::string_view word) {
  return word == "jr" || word == "sr" || word == "ii" || word == "iii" || word == "iv";
}

// "Reyes, Tom" is read as "Tom Reyes" when the part before the comma is one word.
std::string reordered(const std::string& display) {
  const std::size_t comma = display.find(',');
  if (comma == std::string::npos) return display;
  const std::string_view before = trim_white_space(std::string_view(display).substr(0, comma));
  const std::string_view after = trim_white_space(std::string_view(display).substr(comma + 1));
  if (after.empty() || before.find(' ') != std::string_view::npos) return display;
  std::string out(after);
  out += ' ';
  out += before;
  return out;
}

Person person_parts(const std::string& display) {
  Person p;
  std::vector<std::string> words = text_words(reordered(display));
  const auto gen = std::ranges::find_if(words, is_generation);
  if (gen != words.end()) {
    p.suffix = *gen;
    words.erase(gen);
  }
  std::erase_if(words, [](const std::string& w) { return is_company_suffix(w); });
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) p.joined += ' ';
    p.joined += words[i];
    p.weight += word_weight(words[i]);
    if (i > 0) p.rest_weight += word_weight(words[i]);
    if (words[i].size() >= 2) p.long_words.push_back(words[i]);
  }
  std::ranges::sort(p.long_words);
  p.long_words.erase(std::unique(p.long_words.begin(), p.long_words.end()), p.long_words.end());
  if (!words.empty()) {
    p.first = std::move(words.front());
    p.rest.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
  }
  p.kind = person_kind(display);
  p.joined_text = SimilarityText(p.joined);
  p.first_text = SimilarityText(p.first);
  p.first_variants = nickname_variants(p.first);
  return p;
}

// Only pairs with something in common are compared at all. The cheap exact
// tests come first; Jaro-Winkler only when they all fail.
bool worth_a_look(const Person& a, const Person& b) {
  const std::u32string_view fa = a.first_text.scalars();
  const std::u32string_view fb = b.first_text.scalars();
  if (fa.empty() || fb.empty()) {
    if (fa.empty() && fb.empty()) return true;
  } else if (fa[0] == fb[0]) {
    return true;
  }
  return nickname_related(a.first, a.first_variants, b.first, b.first_variants) ||
         share_an_element(a.long_words, b.long_words) ||
         similar_at_least(a.joined_text, b.joined_text, kLookAlike);
}

enum class Outcome { None, Spelling, Nickname, Unsure, Fits };

Outcome compare_people(const Person& a, const Person& b) {
  if (!worth_a_look(a, b)) return Outcome::None;
  if (a.suffix && b.suffix && *a.suffix != *b.suffix) return Outcome::None;
  if (a.joined == b.joined) return Outcome::Spelling;
  if (a.kind != PersonKind::Employee || b.kind != PersonKind::Employee) return Outcome::None;
  const bool a_single = a.rest.empty();
  const bool b_single = b.rest.empty();
  const bool single = a_single || b_single;

  enum class Route { Same, InitialA, InitialB, Other };
  Route route = Route::Other;
  if (a.first == b.first) {
    route = Route::Same;
  } else if (initial_fits(a.first, b.first, !b.rest.empty())) {
    route = Route::InitialA;
  } else if (initial_fits(b.first, a.first, !a.rest.empty())) {
    route = Route::InitialB;
  } else if (nickname_related(a.first, a.first_variants, b.first, b.first_variants)) {
    route = Route::Same;
  }

  if (route != Route::Other) {
    const WordsCompare c = compare_words(a.rest, b.rest);
    if (c == WordsCompare::Close) return Outcome::Unsure;
    if (c == WordsCompare::Different) return Outcome::None;
    if (single) return Outcome::Unsure;
    if (route == Route::Same && c == WordsCompare::Same) {
      if (a.first == b.first) return Outcome::Spelling;
      // A nickname of several names ("Sam": Samuel or Samantha) is asked about.
      return nickname_sure(a.first, a.first_variants, b.first, b.first_variants) ? Outcome::Nickname
                                                                                 : Outcome::Unsure;
    }
    if (a.weight == b.weight) return Outcome::Unsure;
    const bool a_full = a.weight > b.weight;
    if ((route == Route::InitialA && a_full) || (route == Route::InitialB && !a_full)) {
      return Outcome::Unsure;
    }
    const Person& full = a_full ? a : b;
    const Person& short_form = a_full ? b : a;
    if (full.rest_weight < short_form.rest_weight) return Outcome::Unsure;
    return Outcome::Fits;
  }

  // A one-word name that is the other's last word: the surname alone.
  const bool a_last_of_b = a_single && !b_single && a.first == b.rest.back();
  const bool b_last_of_a = b_single && !a_single && a.rest.back() == b.first;
  if (similar_at_least(a.first_text, b.first_text, kLookAlike)) {
    const WordsCompare c = compare_words(a.rest, b.rest);
    if (c == WordsCompare::Same || c == WordsCompare::Initial) {
      if (a_single && !b_single) return a_last_of_b ? Outcome::Fits : Outcome::Unsure;
      if (b_single && !a_single) return b_last_of_a ? Outcome::Fits : Outcome::Unsure;
      return Outcome::Unsure;
    }
  }
  if (a_last_of_b || b_last_of_a) return Outcome::Fits;
  if (single && similar_at_least(a.joined_text, b.joined_text, kLookAlike)) {
    return Outcome::Unsure;
  }
  return Outcome::None;
}

}  // namespace

void match_people(const Reading& reading, const Answers& answers, const SmartMatcher& matcher,
                  MatchResult& result) {
  // Written names: the assignments' people, then the roster.
  std::vector<std::string_view> written;
  for (const Assignment& a : reading.assignments) {
    if (a.person) written.push_back(*a.person);
  }
  if (reading.roster) {
    for (const std::string& name : *reading.roster) written.push_back(name);
  }

  // One entry per person key, in order of first appearance.
  std::vector<std::string> keys;
  std::unordered_map<std::string, NameId> id_of;
  std::vector<NameId> written_ids;
  written_ids.reserve(written.size());
  TextMap forms;
  // A name written again has the key it had the first time, and its form is
  // already noted: only each distinct text is keyed.
  std::unordered_map<std::string_view, NameId> id_of_written;
  for (std::string_view name : written) {
    if (const auto seen = id_of_written.find(name); seen != id_of_written.end()) {
      written_ids.push_back(seen->second);
      continue;
    }
    std::string key = person_key(name);
    const auto [it, inserted] = id_of.try_emplace(key, static_cast<NameId>(keys.size()));
    if (inserted) keys.push_back(key);
    written_ids.push_back(it->second);
    id_of_written.emplace(name, it->second);
    note_written_form(forms, key, name);
  }
  std::vector<std::string> names;
  names.reserve(keys.size());
  for (const std::string& key : keys) names.push_back(display_name(forms, key));

  // Names read from one cell are different people: never compared.
  std::unordered_set<std::uint64_t> same_cell;
  {
    std::map<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>, std::vector<NameId>> cells;
    std::size_t w = 0;
    for (const Assignment& a : reading.assignments) {
      if (!a.person) continue;
      cells[{a.cell.sheet, a.cell.row, a.cell.col}].push_back(written_ids[w++]);
    }
    for (auto& [cell, ids] : cells) {
      std::ranges::sort(ids);
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      for (std::size_t x = 0; x < ids.size(); ++x) {
        for (std::size_t y = x + 1; y < ids.size(); ++y)
          same_cell.insert(id_pair_code(ids[x], ids[y]));
      }
    }
  }

  std::vector<Person> people;
  people.reserve(names.size());
  for (const std::string& name : names) people.push_back(person_parts(name));

  PairLists pairs;
  for (NameId i = 0; i < people.size(); ++i) {
    for (NameId j = i + 1; j < people.size(); ++j) {
      const Outcome outcome = compare_people(people[i], people[j]);
      if (outcome == Outcome::None || same_cell.contains(id_pair_code(i, j))) continue;
      switch (outcome) {
        case Outcome::Spelling:
          pairs.sure.push_back({i, j, MatchReason::Spelling});
          break;
        case Outcome::Nickname:
          pairs.sure.push_back({i, j, MatchReason::Nickname});
          break;
        case Outcome::Unsure:
          pairs.unsure.emplace_back(i, j);
          break;
        case Outcome::Fits: {
          const bool i_short = people[i].weight < people[j].weight;
          pairs.fits[i_short ? i : j].push_back(i_short ? j : i);
          break;
        }
        case Outcome::None:
          break;
      }
    }
  }

  GroupResult groups = resolve_groups(ChipKind::Person, names, std::move(pairs), answers,
                                      judge_same_person_call(matcher, names));
  write_group_maps(groups, keys, result.person_keys, result.person_names);
  std::ranges::move(groups.chips, std::back_inserter(result.chips));
  std::ranges::move(groups.questions, std::back_inserter(result.questions));
}

}  // namespace kestrova
