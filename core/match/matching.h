#pragma once
// Name and site matching: every spelling of one person, and every way of
// writing one job, grouped under one canonical key and one display name.
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text_hash.h"
#include "core/match/groups.h"
#include "core/model/chip.h"
#include "core/model/matcher.h"
#include "core/model/reading.h"
#include "core/model/session.h"
#include "core/text/classify.h"

namespace kestrova {

// A hash map from an owned text to an owned text, compared byte for byte and
// searched with a string_view. Only looked up, never walked: its order reaches
// no output.
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The result of matching one reading. The check sees names only through the
// lookups below; the chips' order is their identity (the page undoes a chip by
// its index, findings list the indexes they rely on).
struct MatchResult {
  std::vector<Chip> chips;          // person pass first, then site pass
  std::vector<Question> questions;  // open SamePerson and SameSite questions
  // Open questions the passes asked but did not list (kMaxPassQuestions), and
  // the people (jobs) those link: pairs that link them as the questions do,
  // at most one a name.
  std::uint64_t questions_more = 0;
  // Which names ("person names", "job names") were so many alike that their
  // pass gave up comparing them; empty when none. When set, the rest of the
  // result is not to be used.
  std::string_view too_many_alike;
  std::vector<std::pair<std::string, std::string>> unlisted_people;
  std::vector<std::pair<std::string, std::string>> unlisted_jobs;
  TextMap person_keys;   // person key -> canonical person key
  TextMap site_keys;     // site key -> canonical site key
  TextMap site_texts;    // collapsed job text -> its own site key, when kept apart
  TextMap person_names;  // canonical person key -> display name
  TextMap site_names;    // canonical site key -> display name
  // canonical person key -> person_kind of its display name in person_names
  std::unordered_map<std::string, PersonKind, TextHash, std::equal_to<>> person_kinds;
  // Per assignment of the reading matched, a number for its written person
  // (job) text, equal for equal texts and below the count the pass gives,
  // kNoText without one; empty when not worked out. The passes number every
  // text anyway, and the check then keys each distinct text once instead of
  // looking up every assignment's texts again.
  static constexpr std::uint32_t kNoText = UINT32_MAX;
  std::vector<std::uint32_t> person_texts;
  std::vector<std::uint32_t> job_texts;
  std::size_t person_text_count = 0;
  std::size_t job_text_count = 0;
};

// "same name, different spelling", "nickname", ...
std::string_view match_reason_label(MatchReason reason);
// "Spelling", "Nickname", ...
std::string_view match_reason_name(MatchReason reason);

// The canonical key of a written person's group.
std::string canonical_person(const MatchResult& result, std::string_view written);
// The canonical key of a written job's group.
std::string canonical_site(const MatchResult& result, std::string_view written);
// The name shown for a key: the map's entry (even an empty one), or the key
// itself.
std::string display_name(const TextMap& names, std::string_view key);

// Records a written form under a key, keeping per key the form to show: the
// longest (white space collapsed), on equal length the one with more
// characters above U+007F, else the first recorded.
void note_written_form(TextMap& forms, std::string_view key, std::string_view written);
// Stores the value under the key, replacing an earlier one.
void set_text(TextMap& map, std::string_view key, std::string_view value);

// Writes a pass's groups into its two maps: every key to its group's root
// key, and every root key to its group's display name. keys holds the key of
// each name id.
void write_group_maps(const GroupResult& groups, std::span<const std::string> keys,
                      TextMap& key_roots, TextMap& root_names);

// Moves a pass's chips or questions onto the end of the result's: the whole
// list when the result has none yet and no room for them, so a large list is
// not moved item by item.
template <class T>
void append_moved(std::vector<T>& to, std::vector<T>&& from) {
  if (to.empty() && to.capacity() < from.size()) {
    to = std::move(from);
    return;
  }
  // Room for exactly both: growing by doubling would ask for twice a long
  // list's size.
  if (to.capacity() - to.size() < from.size()) to.reserve(to.size() + from.size());
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The judges the passes hand to group resolution: each asks the matcher about
// two texts, with others (every name, or every site, of the pass) as context.
// A matcher that cannot answer gives no judge: its every verdict would be
// NoOpinion.
Judge judge_same_person_call(const SmartMatcher& matcher, std::vector<std::string> others);
Judge judge_same_site_call(const SmartMatcher& matcher, std::vector<std::string> others);

// The person pass: groups the spellings of every person of the reading (its
// assignments, then its roster) and fills person_keys and person_names, and
// appends its chips and questions, leaving room for question_room more.
void match_people(const Reading& reading, const Answers& answers, const SmartMatcher& matcher,
                  MatchResult& result, std::size_t question_room = 0);
// The site pass: groups the written forms of every job of the reading (its
// assignments, then its job list) and fills site_keys, site_texts and
// site_names, and appends its chips and questions after the person pass's.
// before_grouping, if given, is called before the pass asks the matcher or
// adds a chip or question, with the most questions it can add.
void match_sites(const Reading& reading, const Answers& answers, const SmartMatcher& matcher,
                 MatchResult& result,
                 const std::function<void(std::size_t)>& before_grouping = nullptr);

// Groups the people and jobs of a reading, honouring the answers, then asking
// the matcher, then leaving a question. Never fails.
MatchResult match_names(const Reading& reading, const Answers& answers,
                        const SmartMatcher& matcher);

}  // namespace kestrova
