/*
 * Maps written person and job texts to canonical keys and display names through the maps of a
 * MatchResult, and fills those maps from a pass's groups. Both judges wrap the matcher for group
 * resolution. match_names runs the site pass, which calls the person pass from its callback before
 * it adds anything of its own, so person chips and questions come first in the result.
 */
#include "core/match/matching.h"

#include <array>

#include "core/match/names.h"
#include "core/match/sites.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

struct ReasonText {
  std::string_view name;
  std::string_view label;
};
// Indexed by the numeric value of MatchReason, so the entries must stay in the enum's order.
constexpr std::array<ReasonText, 8> kReasons{{
    {"Spelling", "same name, different spelling"},
    {"Nickname", "nickname"},
    {"OnlyMatch", "the only name it fits"},
    {"Address", "same address, different abbreviation"},
    {"JobNumber", "same job with its job number"},
    {"Model", "smart matching"},
    {"Answered", "you said so"},
    {"MiddleInitial", "middle initial"},
}};

// The pointer points into the map and stays valid only until the map is changed; it is null when
// the key is absent.
const std::string* find_text(const TextMap& map, std::string_view key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::string_view match_reason_label(MatchReason reason) {
  return kReasons[static_cast<std::size_t>(reason)].label;
}

std::string_view match_reason_name(MatchReason reason) {
  return kReasons[static_cast<std::size_t>(reason)].name;
}

std::string canonical_person(const MatchResult& result, std::string_view written) {
  std::string key = person_key(written);
  // A key with no entry is the canonical key of its own group.
  if (const std::string* root = find_text(result.person_keys, key)) return *root;
  return key;
}

std::string canonical_site(const MatchResult& result, std::string_view written) {
  std::string key;
  // A job text kept apart from its address has its own site key, found by its collapsed text
  // before the address key is tried; either key then resolves through site_keys.
  if (const std::string* own = find_text(result.site_texts, collapse_spaces(written))) {
    key = *own;
  } else {
    key = address_key(written);
  }
  if (const std::string* root = find_text(result.site_keys, key)) return *root;
  return key;
}

std::string display_name(const TextMap& names, std::string_view key) {
  if (const std::string* name = find_text(names, key)) return *name;
  return std::string(key);
}

void note_written_form(TextMap& forms, std::string_view key, std::string_view written) {
  std::string form = collapse_spaces(written);
  // try_emplace keeps the first form, which is then replaced only by a strictly higher rank, so
  // equal ranks keep the earlier form.
  const auto [it, inserted] = forms.try_emplace(std::string(key), form);
  if (!inserted && form_rank(form) > form_rank(it->second)) it->second = std::move(form);
}

void write_group_maps(const GroupResult& groups, std::span<const std::string> keys,
                      TextMap& key_roots, TextMap& root_names) {
  // Room for every key at once: the maps are not rehashed as they grow.
  key_roots.reserve(key_roots.size() + keys.size());
  root_names.reserve(root_names.size() + keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // roots[i] is a name id that indexes keys. Each member rewrites its root's display entry, so
    // the last member's value stays.
    const std::string& root = keys[groups.roots[i]];
    set_text(key_roots, keys[i], root);
    set_text(root_names, root, groups.display[i]);
  }
}

Judge judge_same_person_call(const SmartMatcher& matcher, std::vector<std::string> others) {
  // An empty Judge means there is no judge to call.
  if (!matcher.is_available()) return {};
  // The matcher is captured by reference and must outlive the returned judge.
  return [&matcher, others = std::move(others)](std::string_view a, std::string_view b) {
    return matcher.judge_same_person(a, b, others);
  };
}

Judge judge_same_site_call(const SmartMatcher& matcher, std::vector<std::string> others) {
  if (!matcher.is_available()) return {};
  return [&matcher, others = std::move(others)](std::string_view a, std::string_view b) {
    return matcher.judge_same_site(a, b, others);
  };
}

void set_text(TextMap& map, std::string_view key, std::string_view value) {
  map.insert_or_assign(std::string(key), std::string(value));
}

MatchResult match_names(const Reading& reading, const Answers& answers,
                        const SmartMatcher& matcher) {
  MatchResult result;
  // The person pass groups, asks and lists its questions first. Its list can
  // be hundreds of thousands of questions long: it is made with room for the
  // site pass's, which the site pass bounds once it has its pairs. Moved to a
  // larger block for them, it took twice its memory.
  match_sites(reading, answers, matcher, result, [&](std::size_t site_questions) {
    // site_questions is the room the person pass reserves in the question list for the site pass.
    match_people(reading, answers, matcher, result, site_questions);
  });
  return result;
}

}  // namespace kestrova
