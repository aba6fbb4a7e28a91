// The site pass and the matching run: written job texts gathered per address
// key, kept apart where the user said so, compared two by two by house number,
// job number and words, and grouped by resolve_groups. Only the pairs that
// share a key of the rules are compared.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "alike_texts.h"
#include "match_pairs.h"
#include "matching.h"
#include "names.h"
#include "sites.h"
#include "text.h"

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

// A site's record with what every comparison of it needs, worked out once.
struct Site {
  SiteRecord record;
  std::set<std::string> distinctive;
  SimilarityText key;
  explicit Site(std::string_view name)
      : record(site_record(name)), distinctive(site_words(record.words)), key(record.key) {}
};

// The rules. Every pair with an outcome other than None must be among
// candidate_pairs' (the pair tests compare the two on random sites).
SitePair compare_sites(const Site& sa, const Site& sb) {
  const SiteRecord& a = sa.record;
  const SiteRecord& b = sb.record;
  if (a.place != b.place) return SitePair::None;
  const bool both_houses = a.house_number && b.house_number;
  if (both_houses && *a.house_number == *b.house_number && a.words == b.words) {
    return SitePair::Address;
  }
  if (a.job_number && b.job_number && *a.job_number != *b.job_number) return SitePair::None;
  if (a.job_number.has_value() != b.job_number.has_value() && a.house_number == b.house_number &&
      !a.words.empty() && a.words == b.words) {
    return SitePair::JobNumber;
  }
  if (share_an_element(sa.distinctive, sb.distinctive)) return SitePair::Unsure;
  const bool other_house = both_houses && *a.house_number != *b.house_number;
  if (other_house && a.words == b.words) return SitePair::Unsure;
  if (!other_house && similar_at_least(sa.key, sb.key, kKeysAlike)) return SitePair::Unsure;
  return SitePair::None;
}

// The index's margin under the rules' threshold: rounding may only add a
// candidate.
constexpr double kIndexSlack = 1e-6;

// The pairs compare_sites can give an outcome other than None, and some more:
// sites of one kind (a place or not) with the same remaining words, with a
// distinctive word in common, or with alike keys.
std::vector<std::uint64_t> candidate_pairs(std::span<const Site> sites) {
  std::vector<std::uint64_t> codes;
  const auto pair_all = [&](const std::vector<NameId>& ids) {
    for (std::size_t x = 0; x < ids.size(); ++x) {
      for (std::size_t y = x + 1; y < ids.size(); ++y)
        codes.push_back(id_pair_code(ids[x], ids[y]));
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
  for (const auto& [words, ids] : by_words) pair_all(ids);
  for (const auto& [word, ids] : by_word) pair_all(ids);
  const auto alike = alike_texts(keys, kKeysAlike - kIndexSlack);
  for (std::uint32_t k = 0; k < keys.size(); ++k) {
    pair_all(with_key[k]);
    for (std::uint32_t other : alike[k]) {
      if (other < k) continue;
      for (NameId i : with_key[k]) {
        for (NameId j : with_key[other]) {
          codes.push_back(i < j ? id_pair_code(i, j) : id_pair_code(j, i));
        }
      }
    }
  }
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

PairLists site_pairs(std::span<const std::string> names) {
  const std::vector<Site> sites = sites_of(names);
  PairLists pairs;
  for (std::uint64_t code : candidate_pairs(sites)) {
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
                 MatchResult& result) {
  // Written texts: the assignments' jobs, then the job list, each distinct
  // text once, in order of first appearance. A repeat would change nothing
  // below: its key and collapsed form are already in every set, and a noted
  // form is only replaced by a better one.
  std::vector<std::string_view> written;
  std::unordered_set<std::string_view> seen;
  const auto add = [&](std::string_view text) {
    if (seen.insert(text).second) written.push_back(text);
  };
  for (const Assignment& a : reading.assignments) {
    if (a.job) add(*a.job);
  }
  for (const std::string& job : reading.jobs) add(job);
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

  PairLists pairs = site_pairs(names);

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

  GroupResult groups = resolve_groups(ChipKind::Job, names, std::move(pairs), answers,
                                      judge_same_site_call(matcher, names));
  write_group_maps(groups, site_keys, result.site_keys, result.site_names);

  // Every written variant of a site's address is chipped to its group's name;
  // the site's own name is left to the grouping, with the reason it was joined.
  std::unordered_set<std::string> chipped;
  for (const auto& [key, site] : sites) {
    const std::string& treated = groups.display[site.id];
    for (const std::string& c : site.texts) {
      if (c == names[site.id] || c == treated || !chipped.insert(c).second) continue;
      result.chips.push_back({c, treated, ChipKind::Job, MatchReason::Address});
    }
  }
  for (Chip& chip : groups.chips) {
    if (chipped.insert(chip.written).second) result.chips.push_back(std::move(chip));
  }
  std::ranges::move(groups.questions, std::back_inserter(result.questions));
}

MatchResult match_names(const Reading& reading, const Answers& answers,
                        const SmartMatcher& matcher) {
  MatchResult result;
  match_people(reading, answers, matcher, result);
  match_sites(reading, answers, matcher, result);
  return result;
}

}  // namespace kestrova
