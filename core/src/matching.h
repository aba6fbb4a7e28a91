#pragma once
// Name and site matching: every spelling of one person, and every way of
// writing one job, grouped under one canonical key and one display name.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chip.h"
#include "layout.h"
#include "matcher.h"
#include "session.h"

namespace kestrova {

// A hash map from an owned text to an owned text, compared byte for byte.
using TextMap = std::unordered_map<std::string, std::string>;

// The result of matching one reading. The check sees names only through the
// lookups below; the chips' order is their identity (the page undoes a chip by
// its index, findings list the indexes they rely on).
struct MatchResult {
  std::vector<Chip> chips;          // person pass first, then site pass
  std::vector<Question> questions;  // open SamePerson and SameSite questions
  TextMap person_keys;              // person key -> canonical person key
  TextMap site_keys;                // site key -> canonical site key
  TextMap site_texts;               // collapsed job text -> its own site key, when kept apart
  TextMap person_names;             // canonical person key -> display name
  TextMap site_names;               // canonical site key -> display name
};

// "same name, different spelling", "nickname", ...
std::string_view match_reason_label(MatchReason reason);
// "Spelling", "Nickname", ...
std::string_view match_reason_name(MatchReason reason);

// The canonical key of a written person's group.
std::string canonical_person(const MatchResult& result, std::string_view written);
// The canonical key of a written job's group.
std::string canonical_site(const MatchResult& result, std::string_view written);
// The name shown for a key: the map's entry, or the key itself.
std::string display_name(const TextMap& names, std::string_view key);

// Groups the people and jobs of a reading, honouring the answers, then asking
// the matcher, then leaving a question. Never fails.
MatchResult match_names(const Reading& reading, const Answers& answers,
                        const SmartMatcher& matcher);

}  // namespace kestrova
