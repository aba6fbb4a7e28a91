// The site pass and the matching run: written job texts gathered per address
// key, kept apart where the user said so, compared two by two by house number,
// job number and words, and grouped by resolve_groups. Only the pairs that
// share a key of the rules are compared.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/match/alike_texts.h"
#include "core/match/match_pairs.h"
#include "core/match/matching.h"
#include "core/match/names.h"
#include "core/match/sites.h"
#include "core/match/written_texts.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// Two site keys this alike (and not two different house numbers) are asked about.
constexpr double kKeysAlike = 0.92;
// Joins an address key and a written text into the key of a site of its own.
constexpr char kOverrideMark = '\x01';

bool answered_no(const Answers& answers, const std::string& a, const std::string& b) {
  const Answer* answer = find_answer(answers, SameSite{a, b});
  return answer != nullptr && std::holds_alternative<AnswerNo>(*answer);
}

enum class SitePair { None, Address, JobNumber, Unsure };

// The numbered streets among a site's words ("2nd"), ascending, each once.
std::vector<std::string> street_ordinals(const SiteRecord& record) {
  std::vector<std::string> out;
  for (const std::string& w : record.words) {
    if (is_street_ordinal(w)) out.push_back(w);
  }
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The units within a site's address ("apt 4b", "ste 200"), ascending: the
// word after each unit word of its key; and its wings ("e wing"): the word
// before each wing word.
std::vector<std::string> unit_designators(const SiteRecord& record) {
  static constexpr std::array<std::string_view, 10> unit_words = {
      "unit", "ste", "apt", "lot", "bldg", "room", "rm", "space", "floor", "fl"};
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < record.key.size();) {
    std::size_t end = record.key.find(' ', start);
    if (end == std::string::npos) end = record.key.size();
    if (end > start) words.push_back(std::string_view(record.key).substr(start, end - start));
    start = end + 1;
  }
  static constexpr std::array<std::string_view, 2> wing_words = {"wing", "tower"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + 1 < words.size() && std::ranges::find(unit_words, words[i]) != unit_words.end()) {
      out.emplace_back(words[i]).append(" ").append(words[i + 1]);
    }
    if (i > 0 && std::ranges::find(wing_words, words[i]) != wing_words.end()) {
      out.emplace_back(words[i - 1]).append(" ").append(words[i]);
    }
  }
  std::ranges::sort(out);
  return out;
}

// The kinds of building a place's name may end in ("Westgate Clinic",
// "Westgate Library"): one place's buildings of two kinds are two jobs.
bool is_building_kind(std::string_view word) {
  static constexpr std::array<std::string_view, 31> kKinds = {
      "clinic",   "library",    "school",    "elementary", "church",  "hospital",  "plaza",
      "apts",     "apartments", "mall",      "store",      "tower",   "hotel",     "motel",
      "bank",     "restaurant", "station",   "dental",     "medical", "warehouse", "lofts",
      "condos",   "townhomes",  "center",    "centre",     "office",  "offices",   "dealership",
      "pharmacy", "gym",        "university"};
  return std::ranges::find(kKinds, word) != kKinds.end();
}

// The words of a site that say what kind of street or building it is, each
// tagged by its class ("s st", "b clinic"), in order.
std::vector<std::string> site_kinds(const SiteRecord& record) {
  std::vector<std::string> out;
  for (const std::string& w : record.words) {
    if (w != "ste" && w != "suite" && kStreetWords.contains(w)) {
      out.push_back("s " + w);
    } else if (is_building_kind(w)) {
      out.push_back("b " + w);
    }
  }
  std::ranges::sort(out);
  return out;
}

// Whether two sites name streets of two types ("Oak St", "Oak Ave") or
// buildings of two kinds ("Westgate Clinic", "Westgate Library"): both
// have words of a class, and none in common.
bool other_kinds(std::span<const std::string> a, std::span<const std::string> b) {
  for (const char tag : {'s', 'b'}) {
    const auto of = [tag](const std::string& w) { return w.front() == tag; };
    if (std::ranges::none_of(a, of) || std::ranges::none_of(b, of)) continue;
    const bool shared = std::ranges::any_of(
        a, [&](const std::string& w) { return of(w) && std::ranges::binary_search(b, w); });
    if (!shared) return true;
  }
  return false;
}

// Whether two house numbers may be one number written with one slip: a digit
// changed, two neighbouring digits swapped, or one digit added ("12" and
// "14", "412" and "421", "412" and "4412"), as they are then asked about.
bool one_slip_apart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (a.size() + 1 == b.size()) return a.substr(i) == b.substr(i + 1);
  if (a.size() != b.size() || i == a.size()) return a.size() == b.size();
  if (a.substr(i + 1) == b.substr(i + 1)) return true;
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);
}

// A site's record with what every comparison of it needs, worked out once.
struct Site {
  SiteRecord record;
  std::set<std::string> distinctive;
  SimilarityText key;
  std::vector<std::string> ordinals;
  std::vector<std::string> units;
  std::vector<std::string> kinds;
  explicit Site(std::string_view name)
      : record(site_record(name)),
        distinctive(site_words(record.words)),
        key(record.key),
        ordinals(street_ordinals(record)),
        units(unit_designators(record)),
        kinds(site_kinds(record)) {}
};

// Whether the key's first words are all of `start` ("lot 12 phase 2" begins
// with "lot 12").
bool key_begins(std::string_view key, std::string_view start) {
  return !start.empty() && key.size() > start.size() && key.starts_with(start) &&
         key[start.size()] == ' ';
}

// The rules. Every pair with an outcome other than None must be among
// candidate_pairs' (the pair tests compare the two on random sites).
SitePair compare_sites(const Site& sa, const Site& sb) {
  const SiteRecord& a = sa.record;
  const SiteRecord& b = sb.record;
  if (a.place != b.place) return SitePair::None;
  // Two units of one building are two jobs ("12 Oak St, Apt 4" and "Apt 5").
  if (!sa.units.empty() && !sb.units.empty() && sa.units != sb.units) return SitePair::None;
  const bool both_houses = a.house_number && b.house_number;
  if (both_houses && *a.house_number == *b.house_number && a.words == b.words) {
    return SitePair::Address;
  }
  if (a.job_number && b.job_number && *a.job_number != *b.job_number) {
    // "Lot 12" and "Lot 12 Phase 2": the one may be a part of the other, or
    // a job of its own; asked about.
    return key_begins(a.key, b.key) || key_begins(b.key, a.key) ? SitePair::Unsure : SitePair::None;
  }
  // Like two job numbers, two numbered streets tell sites apart ("100 1st Ave",
  // "100 2nd Ave"), however alike the rest of their keys.
  if (!sa.ordinals.empty() && !sb.ordinals.empty() && sa.ordinals != sb.ordinals) {
    return SitePair::None;
  }
  if (a.job_number.has_value() != b.job_number.has_value() && a.house_number == b.house_number &&
      !a.words.empty() && a.words == b.words) {
    return SitePair::JobNumber;
  }
  // Two house numbers are two addresses ("412 Oak St", "88 Oak St"), and a
  // street's or a place's name alone joins nothing: streets of two types
  // ("Oak St", "Oak Ave") and buildings of two kinds ("Westgate Clinic",
  // "Westgate Library") are two jobs.
  if (both_houses && *a.house_number != *b.house_number &&
      !one_slip_apart(*a.house_number, *b.house_number))
    return SitePair::None;
  if (other_kinds(sa.kinds, sb.kinds)) return SitePair::None;
  if (share_an_element(sa.distinctive, sb.distinctive)) return SitePair::Unsure;
  if (similar_at_least(sa.key, sb.key, kKeysAlike)) return SitePair::Unsure;
  return SitePair::None;
}

// The site of the job that a Job # column pairs with the job number of a
// site written as that number alone ("Job 2231", "#2231"), if any.
template <typename Sites>
const NameId* numbered_job(const SiteRecord& record, std::span<const JobNumberPair> numbers,
                           const MatchResult& result, const Sites& sites) {
  if (!record.job_number || record.house_number || !record.words.empty()) return nullptr;
  const auto pair =
      std::ranges::lower_bound(numbers, *record.job_number, std::less<>{}, &JobNumberPair::number);
  if (pair == numbers.end() || pair->number != *record.job_number) return nullptr;
  const auto own = result.site_texts.find(pair->job);
  const std::string key = own != result.site_texts.end() ? own->second : address_key(pair->job);
  const auto site = sites.find(key);
  return site == sites.end() ? nullptr : &site->second.id;
}

// A No to a site chip names a written variant and the group it was put in;
// the match it undoes is that of the variant's own site. So a No between a
// variant and a text of another address counts as a No for the site's name
// too, right after it, so that a later answer still wins.
Answers with_variant_answers(const Answers& answers,
                             const std::unordered_map<std::string_view, NameId>& variant_site,
                             std::span<const std::string> names,
                             std::span<const std::string> site_keys,
                             const std::unordered_map<std::string_view, NameId>& name_site) {
  Answers out;
  out.items.reserve(answers.items.size());
  for (const AnswerItem& item : answers.items) {
    out.items.push_back(item);
    const auto* same = std::get_if<SameSite>(&item.question);
    if (same == nullptr || !std::holds_alternative<AnswerNo>(item.answer)) continue;
    for (const auto& [variant, other] :
         {std::pair{&same->a, &same->b}, std::pair{&same->b, &same->a}}) {
      const auto it = variant_site.find(*variant);
      if (it == variant_site.end()) continue;
      const NameId site = it->second;
      // Within one address the forms are told apart by their own keys.
      const auto other_site = name_site.find(*other);
      const auto other_variant = variant_site.find(*other);
      const auto origin = [&](NameId id) {
        const std::string_view key = site_keys[id];
        return key.substr(0, key.find(kOverrideMark));
      };
      if ((other_site != name_site.end() && origin(other_site->second) == origin(site)) ||
          (other_variant != variant_site.end() && origin(other_variant->second) == origin(site))) {
        continue;
      }
      out.items.push_back({SameSite{names[site], *other}, AnswerNo{}});
    }
  }
  return out;
}

// The index's margin under the rules' threshold: rounding may only add a
// candidate.
constexpr double kIndexSlack = 1e-6;

// The pairs compare_sites can give an outcome other than None, and some more:
// sites of one kind (a place or not) with the same remaining words, with a
// distinctive word in common, or with alike keys. Nothing once there are
// more than most.
std::optional<std::vector<std::uint64_t>> candidate_pairs(std::span<const Site> sites,
                                                          std::size_t most) {
  std::vector<std::uint64_t> codes;
  const auto pair_all = [&](const std::vector<NameId>& ids) {
    for (std::size_t x = 0; x < ids.size() && codes.size() <= most; ++x) {
      for (std::size_t y = x + 1; y < ids.size(); ++y)
        codes.push_back(id_pair_code(ids[x], ids[y]));
    }
  };
  // Two job numbers that differ are two jobs, however alike the rest, unless
  // both name one house on one street (a group below holds sites of the
  // same words): in a group, the sites with a number are paired with those
  // without, with those of their own house, and with others of their own
  // number (by_job_number below).
  const auto pair_group = [&](const std::vector<NameId>& ids) {
    std::vector<NameId> without;
    std::map<std::string_view, std::vector<NameId>> by_house;
    for (NameId i : ids) {
      const SiteRecord& r = sites[i].record;
      if (!r.job_number) {
        without.push_back(i);
      } else if (r.house_number) {
        by_house[*r.house_number].push_back(i);
      }
    }
    if (without.size() == ids.size()) return pair_all(ids);
    pair_all(without);
    for (const auto& [house, numbered] : by_house) pair_all(numbered);
    for (NameId i : without) {
      for (NameId j : ids) {
        if (codes.size() > most) return;
        if (sites[j].record.job_number)
          codes.push_back(i < j ? id_pair_code(i, j) : id_pair_code(j, i));
      }
    }
  };
  std::map<std::pair<bool, std::vector<std::string>>, std::vector<NameId>> by_words;
  std::map<std::pair<bool, std::string_view>, std::vector<NameId>> by_word;
  std::unordered_map<std::string_view, std::uint32_t> key_slot;
  std::vector<std::string_view> keys;
  std::vector<std::vector<NameId>> with_key;
  for (NameId i = 0; i < sites.size(); ++i) {
    const SiteRecord& r = sites[i].record;
    by_words[{r.place, r.words}].push_back(i);
    for (const std::string& w : sites[i].distinctive) by_word[{r.place, w}].push_back(i);
    const auto [it, inserted] =
        key_slot.try_emplace(r.key, static_cast<std::uint32_t>(keys.size()));
    if (inserted) {
      keys.push_back(r.key);
      with_key.emplace_back();
    }
    with_key[it->second].push_back(i);
  }
  for (const auto& [words, ids] : by_words) pair_group(ids);
  for (const auto& [word, ids] : by_word) pair_group(ids);
  // Keys that each carry a job number are only paired by their number, and
  // the alike keys of a key with one are sought among the keys without. A
  // list of thousands of numbered jobs ("Job 10412") then has no alike pairs
  // among its numbers, where every two of them are alike as texts.
  std::map<std::string_view, std::vector<NameId>> by_job_number;
  for (NameId i = 0; i < sites.size(); ++i) {
    if (const auto& number = sites[i].record.job_number) by_job_number[*number].push_back(i);
  }
  for (const auto& [number, ids] : by_job_number) pair_all(ids);
  std::vector<bool> without_number(keys.size(), false);
  for (std::uint32_t k = 0; k < keys.size(); ++k) {
    for (NameId i : with_key[k])
      without_number[k] = without_number[k] || !sites[i].record.job_number;
  }
  // A key and the keys that begin it.
  for (std::uint32_t k = 0; k < keys.size() && codes.size() <= most; ++k) {
    for (std::size_t space = keys[k].find(' '); space != std::string_view::npos;
         space = keys[k].find(' ', space + 1)) {
      const auto start = key_slot.find(keys[k].substr(0, space));
      if (start == key_slot.end()) continue;
      for (NameId i : with_key[k]) {
        for (NameId j : with_key[start->second])
          codes.push_back(i < j ? id_pair_code(i, j) : id_pair_code(j, i));
      }
    }
  }
  const auto alike = alike_texts_within(keys, kKeysAlike - kIndexSlack, most, &without_number);
  if (!alike) return std::nullopt;
  for (std::uint32_t k = 0; k < keys.size() && codes.size() <= most; ++k) {
    pair_all(with_key[k]);
    for (std::uint32_t other : (*alike)[k]) {
      if (other < k) continue;
      for (NameId i : with_key[k]) {
        for (NameId j : with_key[other]) {
          codes.push_back(i < j ? id_pair_code(i, j) : id_pair_code(j, i));
        }
      }
    }
  }
  if (codes.size() > most) return std::nullopt;
  std::ranges::sort(codes);
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

void note_outcome(NameId i, NameId j, SitePair outcome, PairLists& pairs) {
  switch (outcome) {
    case SitePair::Address:
      pairs.sure.push_back({i, j, MatchReason::Address});
      break;
    case SitePair::JobNumber:
      pairs.sure.push_back({i, j, MatchReason::JobNumber});
      break;
    case SitePair::Unsure:
      pairs.unsure.emplace_back(i, j);
      break;
    case SitePair::None:
      break;
  }
}

std::vector<Site> sites_of(std::span<const std::string> names) {
  std::vector<Site> sites;
  sites.reserve(names.size());
  for (const std::string& name : names) sites.emplace_back(name);
  return sites;
}

}  // namespace

std::optional<PairLists> site_pairs(std::span<const std::string> names,
                                    std::size_t most_candidates) {
  const std::vector<Site> sites = sites_of(names);
  const std::optional<std::vector<std::uint64_t>> candidates =
      candidate_pairs(sites, most_candidates);
  if (!candidates) return std::nullopt;
  PairLists pairs;
  for (std::uint64_t code : *candidates) {
    const auto i = static_cast<NameId>(code >> 32);
    const auto j = static_cast<NameId>(code & UINT32_MAX);
    note_outcome(i, j, compare_sites(sites[i], sites[j]), pairs);
  }
  return pairs;
}

PairLists site_pairs_every_pair(std::span<const std::string> names) {
  const std::vector<Site> sites = sites_of(names);
  PairLists pairs;
  for (NameId i = 0; i < sites.size(); ++i) {
    for (NameId j = i + 1; j < sites.size(); ++j) {
      note_outcome(i, j, compare_sites(sites[i], sites[j]), pairs);
    }
  }
  return pairs;
}

void match_sites(const Reading& reading, const Answers& answers, const SmartMatcher& matcher,
                 MatchResult& result, const std::function<void(std::size_t)>& before_grouping) {
  // Written texts: the assignments' jobs, then the job list, each distinct
  // text once, in order of first appearance. A repeat would change nothing
  // below: its key and collapsed form are already in every set, and a noted
  // form is only replaced by a better one. Each assignment's text number is
  // kept for the check's index of the jobs.
  std::vector<std::string_view> written;
  result.job_text_count =
      number_written_texts(reading.assignments, &Assignment::job, reading.jobs, result.job_texts,
                           [&](std::string_view text, std::uint32_t) { written.push_back(text); });
  std::vector<std::string> collapsed;
  std::vector<std::string> address;
  collapsed.reserve(written.size());
  address.reserve(written.size());
  for (std::string_view t : written) {
    collapsed.push_back(collapse_spaces(t));
    address.push_back(address_key(t));
  }

  // First grouping by address key.
  std::map<std::string, std::set<std::string>> by_address;
  TextMap address_best;
  for (std::size_t w = 0; w < written.size(); ++w) {
    by_address[address[w]].insert(collapsed[w]);
    note_written_form(address_best, address[w], written[w]);
  }

  // A form the user said is not the same job as another form of its address
  // gets a site of its own.
  if (!answers.items.empty()) {
    for (const auto& [key, texts] : by_address) {
      const std::string& best = address_best.at(key);
      for (const std::string& c : texts) {
        if (c == best) continue;
        for (const std::string& other : texts) {
          if (other == c || !answered_no(answers, c, other)) continue;
          set_text(result.site_texts, c, key + kOverrideMark + c);
          break;
        }
      }
    }
  }

  // Sites, in order of first appearance.
  struct SiteTexts {
    NameId id = 0;
    std::set<std::string> texts;  // collapsed
  };
  std::map<std::string, SiteTexts> sites;  // by site key
  std::vector<std::string> site_keys;
  TextMap site_best;
  for (std::size_t w = 0; w < written.size(); ++w) {
    const auto own = result.site_texts.find(collapsed[w]);
    const std::string& key = own != result.site_texts.end() ? own->second : address[w];
    const auto [it, inserted] = sites.try_emplace(key);
    if (inserted) {
      it->second.id = static_cast<NameId>(site_keys.size());
      site_keys.push_back(key);
    }
    it->second.texts.insert(collapsed[w]);
    note_written_form(site_best, key, written[w]);
  }
  std::vector<std::string> names;
  names.reserve(site_keys.size());
  for (const std::string& key : site_keys) names.push_back(site_best.at(key));

  std::optional<PairLists> found = site_pairs(names);
  if (!found) {
    result.too_many_alike = "job names";
    return;
  }
  PairLists& pairs = *found;

  // A job written by its number alone is the job that a Job # column gives
  // that number on other rows.
  if (!reading.job_numbers.empty()) {
    for (NameId i = 0; i < names.size(); ++i) {
      const NameId* job = numbered_job(site_record(names[i]), reading.job_numbers, result, sites);
      if (job != nullptr && *job != i) {
        pairs.sure.push_back({std::min(i, *job), std::max(i, *job), MatchReason::JobNumber});
      }
    }
  }

  // Forms of one address that the user told apart stay apart, even where each
  // is a sure match for a third form of that address.
  if (!result.site_texts.empty()) {
    std::map<std::string_view, std::vector<NameId>> by_origin;
    for (NameId i = 0; i < site_keys.size(); ++i) {
      const std::string_view key = site_keys[i];
      by_origin[key.substr(0, key.find(kOverrideMark))].push_back(i);
    }
    for (const auto& [origin, ids] : by_origin) {
      for (std::size_t x = 0; x < ids.size(); ++x) {
        for (std::size_t y = x + 1; y < ids.size(); ++y) {
          if (answered_no(answers, names[ids[x]], names[ids[y]])) {
            pairs.apart.emplace_back(ids[x], ids[y]);
          }
        }
      }
    }
  }

  // The written variants of each site's name, for the answers given to their chips.
  std::unordered_map<std::string_view, NameId> variant_site;
  std::unordered_map<std::string_view, NameId> name_site;
  bool any_no = false;
  for (const AnswerItem& item : answers.items)
    any_no = any_no || std::holds_alternative<AnswerNo>(item.answer);
  if (any_no) {
    for (const auto& [key, site] : sites) {
      name_site.emplace(names[site.id], site.id);
      for (const std::string& c : site.texts) {
        if (c != names[site.id]) variant_site.emplace(c, site.id);
      }
    }
  }
  const Answers widened = variant_site.empty() ? Answers{}
                                               : with_variant_answers(answers, variant_site, names,
                                                                      site_keys, name_site);
  if (before_grouping) before_grouping(most_questions(pairs));
  GroupResult groups = resolve_groups(ChipKind::Job, names, std::move(pairs),
                                      variant_site.empty() ? answers : widened,
                                      judge_same_site_call(matcher, names));
  write_group_maps(groups, site_keys, result.site_keys, result.site_names);

  // Every written variant of a site's address is chipped to its group's name;
  // the site's own name is left to the grouping, with the reason it was joined.
  // A variant of a site joined to another takes the reason of that join: the
  // variant is only the same address as its site's name.
  std::unordered_map<std::string_view, MatchReason> joined_by;
  for (const Chip& chip : groups.chips) joined_by.emplace(chip.written, chip.reason);
  std::unordered_set<std::string> chipped;
  for (const auto& [key, site] : sites) {
    const std::string& treated = groups.display[site.id];
    MatchReason reason = MatchReason::Address;
    if (const auto join = joined_by.find(names[site.id]); join != joined_by.end()) {
      reason = join->second;
    }
    for (const std::string& c : site.texts) {
      if (c == names[site.id] || c == treated || !chipped.insert(c).second) continue;
      result.chips.push_back({c, treated, ChipKind::Job, reason});
    }
  }
  for (Chip& chip : groups.chips) {
    if (chipped.insert(chip.written).second) result.chips.push_back(std::move(chip));
  }
  append_moved(result.questions, std::move(groups.questions));
  result.questions_more += groups.questions_more;
  for (const auto& [a, b] : groups.unlisted) result.unlisted_jobs.emplace_back(names[a], names[b]);
}

}  // namespace kestrova
