/*
 * Scores how much a text reads as a person's name and how much as a job or site, and sorts a
 * display name into employee, placeholder or subcontractor. Both scores read one ScoreParts, which
 * folds the text once and works out each lexicon test on first use, then keeps the answer, so
 * text_scores_of_folded pays for each test at most once. Each score is an ordered list of rules
 * where the first rule that matches returns its constant, so moving a rule changes results. The
 * job-number and street-address regexes are built once, on first use.
 */
#include "core/text/classify.h"

#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// No chance at all. The other scores are written where each rule returns them: the rule is their
// meaning, and callers compare them with thresholds of their own.
constexpr float kZero = 0.0f;

// Longer texts are sentences or notes, not names.
constexpr std::size_t kMaxPersonBytes = 40;

bool has_ascii_digit(std::string_view word) {
  for (char c : word) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

bool any_has_ascii_digit(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (has_ascii_digit(w)) return true;
  }
  return false;
}

bool street_word_after_first(const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    // Starts at index 1, so a street word counts only after another word, as "street" does in "oak
    // street".
    if (kStreetWords.contains(words[i])) return true;
  }
  return false;
}

// Marks a day off, an open slot or a part of the day: neither a person nor a job.
bool is_non_name_marker(std::string_view folded) {
  return off_kind(folded).has_value() || is_unassigned(folded) ||
         part_of_day_word(folded).has_value();
}

// Only letters, spaces, apostrophes, periods and hyphens, as written.
bool has_only_name_characters(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // next_code_point moves i past the code point, so the continue below still moves the loop on.
    const char32_t c = next_code_point(text, i);
    if (c == U' ' || c == U'\'' || c == U'.' || c == U'-') continue;
    if (c < 0x80) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    } else if (!is_alphabetic(c)) {
      return false;
    }
  }
  return true;
}

bool is_street_address(std::string_view folded) {
  if (folded.empty()) return false;
  const auto b = static_cast<unsigned char>(folded.front());
  // A quick check that runs before the regex: an address must open with a digit, or with a byte
  // above ASCII because \d may match non-ASCII digits.
  if (!((b >= '0' && b <= '9') || b >= 0x80)) return false;
  return kStreetAddressPattern.is_match(folded);
}

// Both patterns need a digit.
bool has_job_number(std::string_view folded) {
  return may_hold_digit(folded) && kJobNumberPattern.is_match(folded);
}

bool has_possessive(std::string_view text) {
  // Catches an ASCII apostrophe, a right single quotation mark, and a plural possessive at the end
  // ("smiths'").
  return text.find("'s") != std::string_view::npos ||
         text.find("\u2019s") != std::string_view::npos || text.ends_with("s'");
}

}  // namespace

std::string_view person_kind_name(PersonKind kind) {
  switch (kind) {
    case PersonKind::Employee:
      return "employee";
    case PersonKind::Placeholder:
      return "placeholder";
    case PersonKind::Subcontractor:
      return "subcontractor";
  }
  // Reached only by a value outside the three enumerators, which reads as "employee".
  return "employee";
}

namespace detail {

const Regex& job_number_regex() {
  // There are three alternatives: a marker word or "#" and then at least two digits, as in "job
  // #4512"; two digit groups joined by "-" at the start, as in "24-118"; or "#" and digits at the
  // start.
  static const Regex re(R"((^|\s)(j|job|#|no\.?|wo|po)\s*-?\s*#?\d{2,}|^\d{2,}-\d{2,}(\s|$)|^#\d+)",
                        "regex");
  return re;
}

const Regex& street_address_regex() {
  static const Regex re(R"(^\d{1,6}[a-z]?\s+[a-z])", "regex");
  return re;
}

}  // namespace detail

namespace {

// What both scores ask of one folded text, each worked out on first use.
class ScoreParts {
 public:
  explicit ScoreParts(std::string_view text) : text_(text), folded_(fold_text(text)) {}
  // Takes a fold the caller has already made, which must be fold_text of text for the scores to
  // equal person_score and site_score.
  ScoreParts(std::string_view text, std::string folded) : text_(text), folded_(std::move(folded)) {}

  std::string_view text() const { return text_; }
  const std::string& folded() const { return folded_; }
  bool marker() {
    return get(marker_, [&] { return is_non_name_marker(folded_); });
  }
  bool shop_or_travel() {
    return get(shop_or_travel_, [&] { return is_shop(folded_) || is_travel(folded_); });
  }
  bool role() {
    return get(role_, [&] { return is_role_word(folded_); });
  }
  bool crew() {
    return get(crew_, [&] { return is_crew_name(folded_); });
  }
  const std::vector<std::string>& words() {
    if (!have_words_) {
      words_ = folded_words(folded_);
      have_words_ = true;
    }
    return words_;
  }
  bool company() {
    return get(company_, [&] { return looks_like_company_words(words()); });
  }
  bool digit() {
    return get(digit_, [&] { return any_has_ascii_digit(words()); });
  }
  bool street_address() {
    return get(street_address_, [&] { return is_street_address(folded_); });
  }
  bool job_number() {
    return get(job_number_, [&] { return has_job_number(folded_); });
  }
  bool street_after() {
    return get(street_after_, [&] { return street_word_after_first(words()); });
  }
  bool first_is_first_name() {
    // Needs a non-empty words(); both score functions return before this call when the text has no
    // words.
    return get(first_first_, [&] { return is_first_name(words().front()); });
  }
  bool first_is_surname() {
    return get(first_surname_, [&] { return is_surname(words().front()); });
  }

 private:
  template <typename Compute>
  static bool get(signed char& memo, Compute compute) {
    // The memo is -1 while unknown, then 0 for false and 1 for true, so compute runs at most once.
    if (memo < 0) memo = compute() ? 1 : 0;
    return memo == 1;
  }

  // This is a view of the caller's text, so a ScoreParts must not outlive that text; here each one
  // lives only within one call.
  std::string_view text_;
  std::string folded_;
  std::vector<std::string> words_;
  bool have_words_ = false;
  signed char marker_ = -1, shop_or_travel_ = -1, role_ = -1, crew_ = -1, company_ = -1,
              digit_ = -1, street_address_ = -1, job_number_ = -1, street_after_ = -1,
              first_first_ = -1, first_surname_ = -1;
};

// The person score's steps, over parts the site score may share.
float person_score_of(ScoreParts& p) {
  const std::string& folded = p.folded();
  // The limit counts folded bytes, so a name with non-ASCII letters reaches 40 sooner than its
  // letter count suggests.
  if (folded.empty() || folded.size() > kMaxPersonBytes) return kZero;
  if (p.marker() || p.shop_or_travel()) return kZero;
  if (p.role()) return 0.8f;
  if (p.crew()) return 0.6f;

  const std::vector<std::string>& words = p.words();
  // This comes before the word-count check, so a firm name of five or more words still scores 0.7.
  if (p.company()) return 0.7f;
  if (words.empty() || words.size() > 4) return 0.05f;
  if (p.digit()) return 0.05f;
  if (p.street_address() || p.job_number()) return 0.05f;
  if (p.street_after()) return 0.1f;
  for (const std::string& w : words) {
    // A job word that is also a first name or a surname does not pull the score down here.
    if (kJobWords.contains(w) && !is_first_name(w) && !is_surname(w)) return 0.1f;
  }

  const std::size_t count = words.size();
  // If the lexicon lists the first word as a first name, a two-word text such as "maria lopez"
  // gives 0.95 and a one-word text gives 0.85.
  if (p.first_is_first_name()) return count >= 2 ? 0.95f : 0.85f;
  // An initial and then a surname or a longer word: "J. Smith", "J Robertson".
  if (words.front().size() == 1 && count >= 2 && (is_surname(words[1]) || words[1].size() > 2)) {
    return 0.85f;
  }
  if (count >= 2) {
    if (is_surname(words.back())) return 0.7f;
  } else if (p.first_is_surname()) {
    return 0.45f;
  }
  // This check reads the text as written, so any character besides letters, spaces, apostrophes,
  // periods and hyphens drops the score from 0.4 to 0.1.
  return has_only_name_characters(p.text()) ? 0.4f : 0.1f;
}

// The site score's steps, over parts the person score may share.
float site_score_of(ScoreParts& p) {
  const std::string& folded = p.folded();
  if (folded.empty()) return kZero;
  if (p.marker()) return kZero;
  // A shop, travel or address text outranks every rule below, including the person-like rules.
  if (p.shop_or_travel() || p.street_address()) return 0.95f;
  if (p.job_number()) return 0.9f;

  const std::vector<std::string>& words = p.words();
  if (words.empty()) return kZero;
  if (p.street_after()) return 0.85f;
  for (const std::string& w : words) {
    if (kJobWords.contains(w)) return 0.85f;
  }
  if (has_possessive(p.text())) return 0.7f;
  // Role and crew names reach this rule only after the job words and possessives have been ruled
  // out.
  if (p.role() || p.crew()) return 0.05f;
  if (p.company()) return 0.3f;
  if (p.digit()) return 0.5f;

  const std::size_t count = words.size();
  const bool first_is_first_name = p.first_is_first_name();
  if (first_is_first_name && !p.first_is_surname()) return count >= 2 ? 0.15f : 0.1f;
  // A lone word that is both a first name and a surname scores 0.3, a surname alone 0.45, and a
  // first name alone returns 0.1 one line earlier.
  if (count == 1 && p.first_is_surname()) return first_is_first_name ? 0.3f : 0.45f;
  if (count >= 2 && first_is_first_name) return 0.15f;
  return 0.4f;
}

}  // namespace

float person_score(std::string_view text) {
  ScoreParts parts(text);
  return person_score_of(parts);
}

float site_score(std::string_view text) {
  ScoreParts parts(text);
  return site_score_of(parts);
}

TextScores text_scores(std::string_view text) {
  return text_scores_of_folded(text, fold_text(text));
}

TextScores text_scores_of_folded(std::string_view text, std::string folded) {
  ScoreParts parts(text, std::move(folded));
  TextScores scores;
  // The memos make the results the same whichever score runs first.
  scores.person = person_score_of(parts);
  scores.site = site_score_of(parts);
  return scores;
}

PersonKind person_kind(std::string_view name) {
  const std::string folded = fold_text(name);
  // A role word is a placeholder even when its words also look like a company.
  if (is_role_word(folded)) return PersonKind::Placeholder;
  // The name's words are those of its comparison form: folded once for both.
  return looks_like_company_words(folded_words(folded)) ? PersonKind::Subcontractor
                                                        : PersonKind::Employee;
}

// The words must be folded_words of this same folded form for the result to equal person_kind of
// the original name.
PersonKind person_kind_of_folded(std::string_view folded, const std::vector<std::string>& words) {
  if (is_role_word(folded)) return PersonKind::Placeholder;
  if (looks_like_company_words(words)) return PersonKind::Subcontractor;
  return PersonKind::Employee;
}

}  // namespace kestrova
