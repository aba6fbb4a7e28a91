#include "core/layout/cells.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/text/classify.h"
#include "core/text/dates.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// One pass into a new text, so a cell full of matches stays linear.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = text.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t begin = 0;
  for (; pos != std::string::npos; pos = text.find(from, begin)) {
    out.append(text, begin, pos - begin);
    out.append(to);
    begin = pos + from.size();
  }
  out.append(text, begin, std::string::npos);
  text = std::move(out);
}

// Appends every part between the occurrences of sep, left to right; parts may be empty.
void append_parts(std::string_view text, std::string_view sep, std::vector<std::string_view>& out) {
  std::size_t begin = 0;
  while (true) {
    const std::size_t at = text.find(sep, begin);
    if (at == std::string_view::npos) break;
    out.push_back(text.substr(begin, at - begin));
    begin = at + sep.size();
  }
  out.push_back(text.substr(begin));
}

std::vector<std::string_view> split_at(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> parts;
  append_parts(text, sep, parts);
  return parts;
}

// Replaces every piece by its parts at sep, in place and in order.
void split_pieces(std::vector<std::string_view>& pieces, std::string_view sep) {
  std::vector<std::string_view> out;
  out.reserve(pieces.size());
  for (const auto piece : pieces) append_parts(piece, sep, out);
  pieces = std::move(out);
}

std::vector<std::string> trimmed_non_empty(const std::vector<std::string_view>& pieces) {
  std::vector<std::string> names;
  names.reserve(pieces.size());
  for (const auto piece : pieces) {
    const std::string_view t = trim_white_space(piece);
    if (!t.empty()) names.emplace_back(t);
  }
  return names;
}

bool has_ascii_digit(std::string_view text) {
  for (char c : text) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

bool all_ascii_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A folded text that stands for an absence or an open slot on its own.
bool is_absence_or_open(const std::string& folded) {
  return off_kind(folded).has_value() || is_unassigned(folded);
}

// "Springfield", "IL 62704": the town, state or postcode after a street address.
bool looks_like_address_tail(std::string_view part) {
  const std::string folded = fold_text(part);
  if (!has_ascii_digit(folded)) return true;
  for (const auto word : split_at(folded, " ")) {
    if (word.size() != 2 && !all_ascii_digits(word)) return false;
  }
  return true;
}

// The words that name a unit of an address.
constexpr std::array<std::string_view, 13> kUnitWords = {
    "unit",     "suite", "ste", "apt",   "apartment", "lot", "bldg",
    "building", "room",  "rm",  "space", "floor",     "fl"};
// Further words that name a part of a site ("East Wing", "Phase 2").
constexpr std::array<std::string_view, 8> kSitePartWords = {"wing",  "tower",   "phase", "level",
                                                            "block", "section", "annex", "units"};

// "Unit 4", "Suite 200", "Apt. 3B", "#12": the unit of the address before it.
bool is_unit_part(std::string_view part) {
  if (part.starts_with('#')) return has_ascii_digit(part);
  const std::string folded = fold_text(part);
  const std::vector<std::string_view> words = split_at(folded, " ");
  if (words.size() != 2) return false;
  const std::string_view word = trim_chars(words[0], ".");
  if (std::find(kUnitWords.begin(), kUnitWords.end(), word) == kUnitWords.end()) return false;
  const std::string_view designator = trim_chars(words[1], "#");
  return has_ascii_digit(designator) || designator.size() == 1;
}

// Joins each unit part to the part before it: one address, not two jobs.
// A part that is or already holds a unit takes no other: "Lot 7, Lot 9" and
// "Oak St, Unit 4, Unit 5" name two units, two jobs.
void join_unit_parts(std::vector<std::string_view>& parts) {
  std::vector<std::string_view> joined;
  joined.reserve(parts.size());
  bool holds_unit = false;
  for (const auto part : parts) {
    const bool unit = is_unit_part(part);
    if (!joined.empty() && !joined.back().empty() && unit && !holds_unit) {
      const char* begin = joined.back().data();
      joined.back() = std::string_view(begin, part.data() + part.size() - begin);
    } else {
      joined.push_back(part);
    }
    holds_unit = unit;
  }
  parts = std::move(joined);
}

constexpr float kSiteThreshold = 0.45f;
constexpr float kCertainSite = 0.85f;
constexpr float kAddressSite = 0.9f;

// The ways a cell joins two jobs with "and". Unlike a list's comma, "and"
// also joins the words of one description ("Roof and HVAC replacement
// project"), so a job text is split here only between places (see
// reads_as_place), and the layout step splits it between the jobs the
// schedule names on their own (split_joined_job).
constexpr std::array<std::string_view, 4> kAndSeparators = {" & ", " and ", " And ", " y "};

bool is_and_separator(std::string_view sep) {
  return std::find(kAndSeparators.begin(), kAndSeparators.end(), sep) != kAndSeparators.end();
}

}  // namespace

bool reads_as_place(std::string_view text) {
  const float score = site_score(text);
  if (score >= kAddressSite) return true;  // an address, the shop, travel, a job number
  if (score < kCertainSite) return false;
  // A street name ("Oak Ave") scores as high as a job word ("roof", "kitchen"):
  // only the street makes it a place.
  for (const std::string& word : folded_words(fold_text(text))) {
    if (kJobWords.contains(word)) return false;
  }
  return true;
}

namespace {

// Splits one jobs-mode piece at sep only where every part reads as a job, an
// absence or an open slot on its own (at an "and", as a place); otherwise the
// piece stays whole.
void guarded_split(std::string_view piece, std::string_view sep, float threshold,
                   std::vector<std::string_view>& out) {
  std::vector<std::string_view> parts = split_at(piece, sep);
  if (parts.size() < 2) {
    out.push_back(piece);
    return;
  }
  for (auto& part : parts) part = trim_white_space(part);
  const bool comma = sep == ",";
  if (comma) {
    join_unit_parts(parts);
    if (parts.size() < 2) {
      out.push_back(piece);
      return;
    }
  }

  // "Lee & Sons Construction": a one-word firm name before a job word.
  if (!comma && parts.size() == 2 && parts[0].find(' ') == std::string_view::npos &&
      parts[1].find(' ') != std::string_view::npos) {
    const std::string_view last_word = parts[1].substr(parts[1].rfind(' ') + 1);
    if (kJobWords.contains(fold_text(last_word)) && site_score(parts[0]) < kCertainSite) {
      out.push_back(piece);
      return;
    }
  }

  std::vector<float> scores;
  std::vector<bool> absences;
  scores.reserve(parts.size());
  absences.reserve(parts.size());
  for (const auto part : parts) {
    if (part.empty()) {
      out.push_back(piece);
      return;
    }
    const bool absence = is_absence_or_open(fold_text(part));
    const float score = site_score(part);
    if (!absence && (score < threshold || (is_and_separator(sep) && !reads_as_place(part)))) {
      out.push_back(piece);
      return;
    }
    scores.push_back(score);
    absences.push_back(absence);
  }

  // "123 Main St, Springfield, IL 62704": one address, not three jobs.
  if (comma && scores[0] >= kCertainSite) {
    bool address = true;
    for (std::size_t i = 1; i < parts.size() && address; ++i) {
      address = looks_like_address_tail(parts[i]) && scores[i] < kCertainSite && !absences[i];
    }
    if (address) {
      out.push_back(piece);
      return;
    }
  }

  for (const auto part : parts) out.push_back(part);
}

// Letters (accented ones and the typographic apostrophe above ASCII),
// apostrophes, hyphens and full stops, with at least one letter.
bool is_name_word(std::string_view w) {
  bool letter = false;
  for (const char ch : w) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) {
      letter = true;
    } else if (c != '\'' && c != '-' && c != '.') {
      return false;
    }
  }
  return letter;
}

// A middle initial: one letter, perhaps with a full stop ("M.", "A").
bool is_initial(std::string_view w) {
  if (w.ends_with('.')) w.remove_suffix(1);
  return w.size() == 1 && ((w[0] >= 'a' && w[0] <= 'z') || (w[0] >= 'A' && w[0] <= 'Z'));
}

}  // namespace

std::optional<CommaName> comma_name(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  const std::size_t comma = t.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  CommaName name;
  name.left = trim_white_space(t.substr(0, comma));
  name.right = trim_white_space(t.substr(comma + 1));
  name.first = name.right;
  if (const std::size_t space = name.first.rfind(' '); space != std::string_view::npos) {
    if (!is_initial(name.first.substr(space + 1))) return std::nullopt;
    name.initial = true;
    name.first = trim_white_space(name.first.substr(0, space));
  }
  if (!is_name_word(name.first)) return std::nullopt;
  std::string_view surname = name.left;
  if (const std::size_t space = surname.rfind(' '); space != std::string_view::npos) {
    const std::string suffix =
        fold_text(trim_chars(surname.substr(space + 1), ".", TextEnds::Back));
    if (!is_generational_word(suffix)) return std::nullopt;
    name.suffix = true;
    surname = trim_white_space(surname.substr(0, space));
  }
  if (!is_name_word(surname)) return std::nullopt;
  // "O'Neil" is the listed "oneil"; each part of "Garcia-Lopez" a surname.
  const std::vector<std::string> left = text_words(surname);
  const std::vector<std::string> right = text_words(name.first);
  if (left.empty() || right.size() != 1) return std::nullopt;
  name.left_surname = std::ranges::all_of(left, [](const std::string& w) { return is_surname(w); });
  name.left_first = left.size() == 1 && is_first_name(left.front());
  name.right_surname = is_surname(right.front());
  name.right_first = is_first_name(right.front());
  return name;
}

PairOrder pair_order(const CommaName& name) {
  if (name.suffix) return PairOrder::Either;
  if (!name.left_first && (name.left_surname || name.right_first)) return PairOrder::SurnameFirst;
  return name.left_first && !name.left_surname ? PairOrder::FirstNameFirst : PairOrder::Either;
}

bool surely_surname_first(const CommaName& name) {
  // "Mike Jr., Dan": a generational word after a first name that is no
  // surname names Mike Jr., and Dan beside him.
  if (name.suffix) return name.left_surname || !name.left_first;
  return name.left_surname && !name.left_first && name.right_first;
}

namespace {

// What the schedule itself says of "X, Y", if anything: one person where it
// writes "Y X" elsewhere or writes every pair surname first, two where X or
// Y stands alone in another cell.
std::optional<PairReading> schedule_reading(const CommaName& name, const NameEvidence& evidence) {
  const std::string left = fold_text(name.left);
  const std::string first = fold_text(name.first);
  // "Ben Okafor" elsewhere: "Okafor, Ben" is he, whoever else is called Ben.
  if (evidence.writes(first + " " + left)) return PairReading::OnePerson;
  if (name.initial && evidence.writes(fold_text(name.right) + " " + left))
    return PairReading::OnePerson;
  if (evidence.stands_alone(left) || evidence.stands_alone(first)) return PairReading::TwoPeople;
  // A pair the lists leave open in a schedule that writes its names surname
  // first, unless the lists put a first name first or a surname where the
  // first name goes ("Smith, Jones").
  if (evidence.writes_surname_first() && pair_order(name) != PairOrder::FirstNameFirst &&
      (name.right_first || !name.right_surname))
    return PairReading::OnePerson;
  return std::nullopt;
}

}  // namespace

PairReading read_comma_pair(const CommaName& name, const NameEvidence* evidence) {
  const auto by_lists = [&] {
    return surely_surname_first(name) ? PairReading::OnePerson : PairReading::TwoPeople;
  };
  if (name.suffix || evidence == nullptr) return by_lists();
  if (const auto said = schedule_reading(name, *evidence)) return *said;
  const bool left_unknown = !name.left_first && !name.left_surname;
  const bool right_unknown = !name.right_first && !name.right_surname;
  if ((left_unknown && (name.right_first || right_unknown)) ||
      (name.left_surname && !name.left_first && right_unknown))
    return PairReading::Doubtful;
  return by_lists();
}

void NameEvidence::add(const CellParse& parse) {
  surname_first_.reset();
  first_words_.reset();
  // Whether the cell names someone whose name is no weekday or month, asked
  // only of a cell that writes one.
  const auto names_someone = [&] {
    return std::ranges::any_of(parse.entries,
                               [](const CellEntry& e) { return !looks_like_date(e.text); });
  };
  for (const CellEntry& e : parse.entries) {
    std::string folded = fold_text(e.text);
    const bool one_word = folded.find(' ') == std::string::npos;
    // A weekday or a month alone is a heading ("Sun" over a calendar's
    // column), not a name standing alone: "Sun, Pansy" stays one person. Among
    // the names of people a cell joins it is a name ("Janina & Domingo"). A
    // holiday's name alone is a person only by what other cells write
    // ("Lee, Easter"), so it says nothing of them either.
    const bool heading = one_word && looks_like_date(folded) && !names_someone();
    if (one_word && (heading || holiday_first_name(folded))) continue;
    auto& names = one_word ? alone_ : full_;
    ++names[std::move(folded)];
  }
}

void NameEvidence::add_pair(const CommaName& name) {
  Pair pair{fold_text(name.left), fold_text(name.first)};
  std::string key = pair.left + "," + fold_text(name.right);
  const auto [at, added] = pair_keys_.try_emplace(std::move(key), std::string::npos);
  if (!added) {
    if (at->second != std::string::npos) {
      ++open_pairs_[at->second].texts;
      surname_first_.reset();
    }
    return;
  }
  surname_first_.reset();
  // A generational word after a surname ("Peña Sr., Orlando") is a sign of
  // surname first; after a first name ("Mike Jr., Dan") it says only that
  // its own cell is one person.
  if (name.suffix) {
    if (surely_surname_first(name)) ++suffix_pairs_;
    return;
  }
  // "Gerard, Gerard" reads the same either way round, so says nothing of
  // which side a first name goes.
  if (pair.left != pair.first) {
    pair_lefts_.insert(pair.left);
    pair_firsts_.insert(pair.first);
  }
  if (surely_surname_first(name)) {
    ++surname_first_pairs_;
  } else if (pair_order(name) == PairOrder::FirstNameFirst) {
    first_name_pair_ = true;
  } else {
    pair.leans_surname_first = name.left_surname && name.right_first && !name.right_surname;
    at->second = open_pairs_.size();
    open_pairs_.push_back(std::move(pair));
  }
}

void NameEvidence::add_pairs_of_one_text(std::span<const CommaName> names) {
  if (names.size() < 2) {
    for (const CommaName& name : names) add_pair(name);
    return;
  }
  // Each left with the pairs it stands in, so that "Chang, Chang" alone
  // shares nothing.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> lefts;
  for (const CommaName& name : names) {
    add_pair(name);
    if (!name.suffix) ++lefts[fold_text(name.left)];
  }
  for (const CommaName& name : names) {
    if (name.suffix) continue;
    std::string first = fold_text(name.first);
    const auto left = lefts.find(first);
    if (left != lefts.end() && (left->second > 1 || fold_text(name.left) != first)) {
      shared_in_a_text_.insert(std::move(first));
      surname_first_.reset();
    }
  }
}

bool NameEvidence::writes_surname_first() const {
  if (!surname_first_) surname_first_ = works_out_surname_first();
  return *surname_first_;
}

bool NameEvidence::works_out_surname_first() const {
  if (first_name_pair_ || std::ranges::any_of(open_pairs_, [&](const Pair& p) {
        return stands_alone(p.left) || stands_alone(p.first);
      }))
    return false;
  if (surname_first_pairs_ >= kSurnameFirstPairs) return true;
  // The weaker signs count only where no word stands both where a surname
  // goes and where a first name goes ("Ray, Luis" beside "Jose, Ray"): an
  // open pair whose "First Last" some cell writes ("Reed Jeffrey" beside
  // "Jeffrey, Reed"), and a generational word after a surname.
  // A word both ways in one cell is a name two people share ("Moses, Chang"
  // beside "Chang, Andres").
  if (std::ranges::any_of(pair_lefts_, [&](const std::string& w) {
        return pair_firsts_.contains(w) && !shared_in_a_text_.contains(w);
      }))
    return false;
  const auto written_first_last = static_cast<std::size_t>(std::ranges::count_if(
      open_pairs_, [&](const Pair& p) { return writes(p.first + " " + p.left); }));
  const std::size_t sure = surname_first_pairs_ + suffix_pairs_ + written_first_last;
  if (sure >= kSurnameFirstPairs) return true;
  return sure > 0 && sure + leaning_signs() >= kLeaningSigns;
}

std::size_t NameEvidence::leaning_signs() const {
  // The open pairs each word stands in, by side.
  std::unordered_map<std::string_view, std::size_t> lefts;
  std::unordered_map<std::string_view, std::size_t> firsts;
  for (const Pair& p : open_pairs_) {
    ++lefts[p.left];
    ++firsts[p.first];
  }
  // A word on the left of two pairs is as likely the one man written first
  // beside two others ("Joe, Ben", "Joe, Dan") as a surname two people
  // share: the pairs lean neither way.
  if (std::ranges::any_of(lefts, [](const auto& left) { return left.second > 1; })) return 0;
  // Nor do they where other cells write people "First Last" ("Bo Diaz"
  // beside "Cruz, Bob"), but for the person of a pair ("Reed Jeffrey"); a
  // name holds no digit ("June 2026" over a calendar is none), and a job
  // named after someone ("Joseph remodel" heading a row) is no person.
  const auto person_of_a_pair = [&](std::string_view name) {
    return std::ranges::any_of(open_pairs_,
                               [&](const Pair& p) { return name == p.first + " " + p.left; });
  };
  if (std::ranges::any_of(full_, [&](const auto& written) {
        const std::string_view name = written.first;
        return is_first_name(name.substr(0, name.find(' '))) &&
               std::ranges::none_of(name, [](char c) { return c >= '0' && c <= '9'; }) &&
               !looks_like_company(name) && !person_of_a_pair(name) &&
               site_score(name) <= person_score(name);
      }))
    return 0;
  const auto leaning = static_cast<std::size_t>(
      std::ranges::count_if(open_pairs_, [](const Pair& p) { return p.leans_surname_first; }));
  // Two people are not always written together, in one order, day after
  // day: a pair written so in two texts or more is one person's name.
  const auto written_again = static_cast<std::size_t>(
      std::ranges::count_if(open_pairs_, [](const Pair& p) { return p.texts >= 2; }));
  // Each word on the right of two open pairs, their lefts differing as no
  // left repeats; the caller has made sure no such word stands on a left.
  const auto shared_firsts = static_cast<std::size_t>(
      std::ranges::count_if(firsts, [](const auto& first) { return first.second > 1; }));
  return leaning + written_again + shared_firsts;
}

bool NameEvidence::opens_a_name(std::string_view folded_word) const {
  if (!first_words_) {
    first_words_.emplace();
    for (const auto& [name, count] : full_) {
      const std::string_view first = std::string_view(name).substr(0, name.find(' '));
      if (is_first_name(first) && !looks_like_company(name)) first_words_->emplace(first);
    }
  }
  return first_words_->contains(folded_word);
}

std::size_t NameEvidence::texts_writing_firm(std::string_view folded_firm) const {
  const auto it = firms_.find(folded_firm);
  return it == firms_.end() ? 0 : it->second.texts;
}

std::size_t NameEvidence::texts_writing_firm_apart_from(std::string_view folded_firm,
                                                        std::string_view folded_word) const {
  const auto it = firms_.find(folded_firm);
  if (it == firms_.end()) return 0;
  const auto after_word = it->second.before.find(folded_word);
  return it->second.texts - (after_word == it->second.before.end() ? 0 : after_word->second);
}

std::size_t NameEvidence::texts_naming(std::string_view folded_name) const {
  const auto& names = folded_name.find(' ') == std::string_view::npos ? alone_ : full_;
  const auto it = names.find(folded_name);
  return it == names.end() ? 0 : it->second;
}

namespace {

// The evidence a split reads "X, Y" against: given, gathered on first use
// from a source, or none.
struct Evidence {
  const NameEvidence* given = nullptr;
  const EvidenceSource* source = nullptr;
  const NameEvidence* get() const {
    if (given != nullptr) return given;
    return source != nullptr ? &(*source)() : nullptr;
  }
};

PairReading pair_reading(std::string_view text, const Evidence& evidence) {
  const auto name = comma_name(text);
  return name ? read_comma_pair(*name, evidence.get()) : PairReading::TwoPeople;
}

// An "X, Y" among other names ("Smith, John & Ken"): one person where a
// generational word or the schedule says so, two on the word lists alone.
bool stretch_is_one_person(std::string_view text, const Evidence& evidence) {
  const auto name = comma_name(text);
  if (!name) return false;
  if (name->suffix) return surely_surname_first(*name);
  const NameEvidence* given = evidence.get();
  return given != nullptr && schedule_reading(*name, *given) == PairReading::OnePerson;
}

std::string cut_span(std::string_view text, Span span);

// The separators a cell's names are joined by, in the order they split. The
// marks that only ever part names come first: whether what is left between
// them reads as a firm is asked of the piece a firm could be.
constexpr std::array<std::string_view, 12> kPeopleSeparators = {
    ",", ";", " w/ ", "/", "+", " with ", "&", " and ", " And ", " AND ", " y ", " Y "};

// The stretches of a line between its separators other than the comma, where
// one "X, Y" may stand among other names ("Delacruz, Vivian 8a-3p / Tsai,
// Pierre"); the line itself when it has no other separator.
std::vector<std::string_view> comma_stretches(std::string_view line) {
  std::vector<std::string_view> pieces{line};
  for (const auto sep : std::span(kPeopleSeparators).subspan(1)) {
    if (line.find(sep) != std::string_view::npos) split_pieces(pieces, sep);
  }
  std::erase_if(pieces, [](std::string_view p) { return p.find(',') == std::string_view::npos; });
  return pieces;
}

// A stretch as the name it may be: without its own time range and its note
// in brackets ("Delacruz, Vivian 8a-3p (roof)").
std::string stretch_name(std::string_view stretch) {
  std::string name(trim_white_space(stretch));
  if (const auto named = split_note(name)) name = named->first;
  if (const auto range = find_time_range(name)) name = cut_span(name, range->span);
  return std::string(trim_white_space(name));
}

// How a stretch of words joined by commas reads as "Last, First" pairs
// ("Holloway, Barney, Alley, Nelson", a crew's members joined as its other
// names are): the offsets of the commas inside the pairs, when there are two
// pairs or more, the schedule reads none as two people and the word lists
// none where it says nothing; `doubtful` set unless the schedule reads every
// pair as one person. Nothing otherwise, and nothing without the schedule:
// as for one pair among other names, the lists alone join none.
struct PairedCommas {
  std::vector<std::size_t> inner;
  bool doubtful = false;
};
// `scanned` is the stretch with its brackets masked (outside_brackets),
// `written` the same bytes as written.
PairedCommas paired_commas(std::string_view scanned, std::string_view written,
                           const Evidence& evidence) {
  std::vector<std::size_t> commas;
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    if (scanned[i] == ',') commas.push_back(i);
  }
  // An even number of words, four or more: an odd number of commas.
  if (commas.size() < 3 || commas.size() % 2 == 0) return {};
  // The pairs' texts stay alive while their names, views of them, are read.
  std::vector<std::string> texts;
  for (std::size_t k = 0; k < commas.size(); k += 2) {
    const std::size_t begin = k == 0 ? 0 : commas[k - 1] + 1;
    const std::size_t end = k + 1 < commas.size() ? commas[k + 1] : written.size();
    texts.push_back(stretch_name(written.substr(begin, end - begin)));
  }
  std::vector<CommaName> names;
  for (const std::string& text : texts) {
    auto name = comma_name(text);
    if (!name) return {};
    names.push_back(*name);
  }
  // The schedule is gathered only for a line that may be pairs.
  const NameEvidence* given = evidence.get();
  if (given == nullptr) return {};
  PairedCommas paired;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const CommaName& name = names[i];
    // A generational word says its own pair is one person ("Cruz Jr., Bob").
    const auto said =
        name.suffix ? std::optional(read_comma_pair(name, given)) : schedule_reading(name, *given);
    if (said == PairReading::TwoPeople) return {};
    if (!said && read_comma_pair(name, given) == PairReading::TwoPeople) return {};
    paired.doubtful = paired.doubtful || !said;
    paired.inner.push_back(commas[2 * i]);
  }
  return paired;
}

// The text with every byte inside brackets, "(...)" or "[...]", made a mark
// no separator holds, so that a split never cuts inside them; the text itself
// when it holds no bracket.
std::string_view outside_brackets(std::string_view text, std::string& masked) {
  if (text.find_first_of("([") == std::string_view::npos) return text;
  masked.assign(text);
  int depth = 0;
  for (char& c : masked) {
    if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth > 0) {
      c = '\x01';
    }
  }
  return masked;
}

// A word that ends a firm's name after "&" or "and": "Sons", "Bros", "Co",
// "Inc" and their like.
bool ends_a_firm(std::string_view folded_word) {
  return is_company_suffix(folded_word) || folded_word == "sons" || folded_word == "son" ||
         folded_word == "bros" || folded_word == "brothers" || folded_word == "company" ||
         folded_word == "associates";
}

// A part of a text cut at "&" or "and" without the time after it, which is
// the name's ("Ann Lee 7a-3p & Apex Electric").
std::string_view without_own_time(std::string_view part) {
  std::string_view name = trim_white_space(part);
  if (const auto range = find_time_range(name); range && range->span.end == name.size())
    name = trim_white_space(name.substr(0, range->span.start));
  return name;
}

// Whether a part of a text that reads as a firm, cut at "&" or "and", is a
// person the schedule writes on their own elsewhere ("Ann Lee" of "Ann Lee &
// Apex Electric Inc"): a name of several words it writes or that opens with
// a first name, or a first name that stands alone in some cell. A part that reads as a firm itself,
// or a word the schedule never writes alone ("Sons", "Smith"), is none. A
// holiday's name that is a first name too ("Easter & Apex Electric Inc") is
// a person where the schedule writes it as someone's elsewhere.
bool written_person(std::string_view part, const NameEvidence& evidence) {
  const std::string_view name = without_own_time(part);
  if (name.empty() || looks_like_company(name)) return false;
  const std::string folded = fold_text(name);
  const std::size_t space = folded.find(' ');
  // A first name and more is a person's name however it is spelt here
  // ("Jonathan L. O'Connor", "Manny See").
  if (space != std::string::npos)
    return evidence.writes(folded) || is_first_name(std::string_view(folded).substr(0, space));
  if (evidence.stands_alone(folded)) return is_first_name(folded);
  return holiday_first_name(folded) && evidence.names_person(folded);
}

// Whether a part of a firm-like piece beside a word that may close a firm's
// name ("Son", "Sons") is a person: written_person, or a first name the
// schedule writes with hours of its own before another name ("Son 7a-3:30p &
// Angelo"), where a firm's closing word never stands.
bool person_beside_firm_end(std::string_view part, const NameEvidence& evidence) {
  if (written_person(part, evidence)) return true;
  const std::string folded = fold_text(without_own_time(part));
  return evidence.writes_with_own_hours(folded) && is_first_name(folded);
}

// Whether a part and the word after it that may close a firm's name are two
// people: both persons by person_beside_firm_end ("Linwood & Son" beside
// "Linwood" and "Son" alone), or a closing word the schedule writes after
// several people's names ("Deann & Son", "Inés & Son"), which no firm does.
bool people_beside_firm_end(std::string_view part, std::string_view end,
                            const NameEvidence& evidence) {
  return evidence.follows_several_names(fold_text(trim_white_space(end))) ||
         (person_beside_firm_end(end, evidence) && person_beside_firm_end(part, evidence));
}

// Whether part i of a firm-like piece is a first name alone before a firm:
// a first name some person's name the schedule writes opens ("Bennett" beside
// "Bennett Gladden"; two people may share it, and it may stand alone nowhere
// else), before a run of the next parts that another cell writes as a firm
// ("Bennett & Gary Painting Inc" beside "Trent Jensen & Gary Painting Inc");
// or any first name before a run that two other cells write as a firm without
// it ("Jose & Griggs Drywall Co" beside "Velda & Griggs Drywall Co" and
// "Ruby & Griggs Drywall Co"), or that another cell names on its own, joined
// to nobody ("Barb & Triplett Painting Inc" beside "Triplett Painting Inc").
// Both the person and the firm must be the schedule's: "Smith & Wesson
// Electric" is one firm, and so is "Morgan & Kline Electric" however often it
// is written.
bool first_name_before_firm(const std::vector<std::string_view>& parts, std::size_t i,
                            const NameEvidence& evidence) {
  if (i + 1 >= parts.size()) return false;
  const std::string folded = fold_text(without_own_time(parts[i]));
  if (folded.empty() || folded.find(' ') != std::string::npos || !is_first_name(folded))
    return false;
  const bool opens_a_name = evidence.opens_a_name(folded);
  // The text being read writes the firm once itself. A first name written
  // with hours of its own elsewhere is someone's: one other cell that writes
  // the firm without it will do ("Alesia & Priest Drywall & Sons" beside
  // "Alesia 7a-3:30p & Sid & Priest Drywall & Sons").
  constexpr std::size_t kTexts = 2;
  const std::size_t texts_apart = evidence.writes_with_own_hours(folded) ? 1 : kTexts;
  const char* begin = parts[i + 1].data();
  for (std::size_t j = i + 1; j < parts.size(); ++j) {
    const char* end = parts[j].data() + parts[j].size();
    const std::string_view run =
        trim_white_space(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    const std::string firm = fold_text(run);
    if (opens_a_name ? evidence.texts_writing_firm(firm) >= kTexts
                     : evidence.texts_writing_firm_apart_from(firm, folded) >= texts_apart)
      return true;
    const std::string_view named = without_own_time(run);
    if (looks_like_company(named) && evidence.texts_naming(fold_text(named)) > 0) return true;
  }
  return false;
}

// The parts of a firm-like piece joined by sep: each person the schedule
// writes on their own elsewhere is a part of its own, and the words between
// them stay one firm ("Ann Lee & Kowalski Drywall & Sons": Ann Lee and
// Kowalski Drywall & Sons). Appended to out as views of the piece.
void split_people_from_firm(std::string_view piece, std::string_view sep,
                            const NameEvidence& evidence, std::vector<std::string_view>& out) {
  std::vector<std::string_view> parts;
  append_parts(piece, sep, parts);
  const char* run = nullptr;  // where the firm's words begin
  const auto close_run = [&](const char* end) {
    if (run != nullptr) out.emplace_back(run, static_cast<std::size_t>(end - run));
    run = nullptr;
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A part before a firm's closing word ("Grant Thornton & Co") is the
    // firm's, unless both are people the schedule writes on their own
    // ("Linwood & Son" beside "Linwood" and "Son" alone).
    const bool before_firm_end = i + 1 < parts.size() &&
                                 ends_a_firm(fold_text(trim_white_space(parts[i + 1]))) &&
                                 !people_beside_firm_end(parts[i], parts[i + 1], evidence);
    // A "Last, First" the schedule reads as one person has its comma masked.
    const bool one_pair = parts[i].find('\x01') != std::string_view::npos;
    if (!before_firm_end && (one_pair || written_person(parts[i], evidence) ||
                             first_name_before_firm(parts, i, evidence))) {
      close_run(parts[i].data() - (i > 0 ? sep.size() : 0));
      out.push_back(parts[i]);
    } else if (run == nullptr) {
      run = parts[i].data();
    }
  }
  close_run(piece.data() + piece.size());
}

// The separators of names that also join the words of a firm's name
// ("Smith & Sons Plumbing", "Lee and Sons").
constexpr std::array<std::string_view, 6> kFirmJoins = {"&",     " and ", " And ",
                                                        " AND ", " y ",   " Y "};

// Whether a text holds a separator that also joins the words of a firm's
// name, which split_people reads against the evidence.
bool may_join_a_firm(std::string_view text) {
  return std::ranges::any_of(
      kFirmJoins, [&](std::string_view sep) { return text.find(sep) != std::string_view::npos; });
}

}  // namespace

void NameEvidence::add_firms(std::string_view text) {
  std::unordered_map<std::string, std::string> runs;  // each run, and the part before it
  std::vector<std::string_view> parts;
  for (const std::string_view sep : kFirmJoins) {
    if (text.find(sep) == std::string_view::npos) continue;
    parts.clear();
    append_parts(text, sep, parts);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string_view part = trim_white_space(parts[i]);
      if (const std::string_view name = without_own_time(part);
          i + 1 < parts.size() && name.size() < part.size() && !name.empty() &&
          name.find(' ') == std::string_view::npos &&
          !ends_a_firm(fold_text(trim_white_space(parts[i + 1]))))
        timed_.insert(fold_text(name));
      if (i + 1 < parts.size()) {
        std::string next = fold_text(trim_white_space(parts[i + 1]));
        const std::string before = fold_text(without_own_time(part));
        if (ends_a_firm(next) && is_first_name(next) &&
            is_first_name(std::string_view(before).substr(0, before.find(' '))))
          firm_end_after_[std::move(next)].insert(before);
      }
      for (std::size_t j = i; j < parts.size(); ++j) {
        const char* end = parts[j].data() + parts[j].size();
        const std::string_view run = without_own_time(
            std::string_view(parts[i].data(), static_cast<std::size_t>(end - parts[i].data())));
        if (looks_like_company(run))
          runs.try_emplace(fold_text(run), i == 0 ? "" : fold_text(without_own_time(parts[i - 1])));
      }
    }
  }
  for (auto& [run, before] : runs) {
    FirmRuns& firm = firms_[run];
    ++firm.texts;
    ++firm.before[std::move(before)];
  }
}

namespace {

// The parts of a piece at sep, as append_parts gives them, but a part that is
// one word that ends a firm's name ("Sons", "Co", "Bros") stays with the part
// before it: "Ann Lee & Kowalski Drywall & Sons" is Ann Lee and Kowalski
// Drywall & Sons. Where the schedule writes both on their own ("Linwood" and
// "Son" alone), they are two people.
void append_parts_keeping_firm_ends(std::string_view piece, std::string_view sep,
                                    const NameEvidence* evidence,
                                    std::vector<std::string_view>& out) {
  const std::size_t first = out.size();
  append_parts(piece, sep, out);
  std::size_t kept = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    const std::string_view part = trim_white_space(out[i]);
    if (i > first && part.find(' ') == std::string_view::npos && !part.empty() &&
        ends_a_firm(fold_text(part)) &&
        !(evidence != nullptr && people_beside_firm_end(out[kept - 1], part, *evidence))) {
      const std::string_view before = out[kept - 1];
      out[kept - 1] = std::string_view(
          before.data(), static_cast<std::size_t>(out[i].data() + out[i].size() - before.data()));
      continue;
    }
    out[kept++] = out[i];
  }
  out.resize(kept);
}

// `doubtful`, when given, is set to the text when it is a doubtful "X, Y".
std::vector<std::string> split_people(std::string_view text, const Evidence& evidence,
                                      std::optional<std::string>* doubtful = nullptr) {
  // A note in parentheses after the name ("Smith, John (shop)") must not turn
  // one person into two: the rule is tried on the name without it as well.
  PairReading pair = pair_reading(text, evidence);
  if (pair == PairReading::TwoPeople) {
    if (const auto named = split_note(text)) pair = pair_reading(named->first, evidence);
  }
  if (pair == PairReading::OnePerson) return {std::string(trim_white_space(text))};
  if (pair == PairReading::Doubtful && doubtful != nullptr)
    *doubtful = std::string(trim_white_space(text));
  const auto& separators = kPeopleSeparators;
  // A firm's name joins its words with "&" or "and" too, and names one firm.
  const auto joins_a_firm = [](std::string_view sep) {
    return std::ranges::find(kFirmJoins, sep) != kFirmJoins.end();
  };
  std::string masked;
  std::string_view scan = outside_brackets(text, masked);
  // The text's own bytes where a piece of the scanned text stands.
  const auto as_written = [&](std::string_view piece) {
    return text.substr(static_cast<std::size_t>(piece.data() - scan.data()), piece.size());
  };
  // "Delacruz, Vivian / Tsai, Pierre": each "X, Y" among other names is read
  // on its own, and the comma of one person is no separator.
  if (pair == PairReading::TwoPeople && scan.find(',') != std::string_view::npos) {
    const std::string_view scanned = scan;
    for (const std::string_view stretch : comma_stretches(scanned)) {
      const auto from = static_cast<std::size_t>(stretch.data() - scanned.data());
      const std::string name = stretch_name(text.substr(from, stretch.size()));
      if (stretch_is_one_person(name, evidence)) {
        if (masked.empty()) masked.assign(text);
        for (std::size_t i = from; i < from + stretch.size(); ++i) {
          if (masked[i] == ',') masked[i] = '\x01';
        }
        scan = masked;
        continue;
      }
      const PairedCommas paired =
          paired_commas(stretch, text.substr(from, stretch.size()), evidence);
      if (paired.inner.empty()) continue;
      // Neither reading is sure of some pair: asked, as one "X, Y" is.
      if (paired.doubtful && doubtful != nullptr) *doubtful = std::string(trim_white_space(text));
      if (masked.empty()) masked.assign(text);
      for (const std::size_t at : paired.inner) masked[from + at] = '\x01';
      scan = masked;
    }
  }
  std::vector<std::string_view> pieces{scan};
  // The pieces are parts of the text: a separator it lacks splits none.
  for (const auto sep : separators) {
    if (scan.find(sep) == std::string_view::npos) continue;
    if (!joins_a_firm(sep)) {
      split_pieces(pieces, sep);
      continue;
    }
    std::vector<std::string_view> out;
    out.reserve(pieces.size());
    for (const auto piece : pieces) {
      if (looks_like_company(as_written(piece))) {
        // A person and a firm may be joined so too: the schedule says who
        // its people are.
        const NameEvidence* given = evidence.get();
        if (given != nullptr) {
          split_people_from_firm(piece, sep, *given, out);
        } else {
          out.push_back(piece);
        }
      } else {
        append_parts_keeping_firm_ends(piece, sep, evidence.get(), out);
      }
    }
    pieces = std::move(out);
  }
  for (auto& piece : pieces) piece = as_written(piece);
  return trimmed_non_empty(pieces);
}

// Whether two parts of a text cut at "/" are two of the contractor's own
// places, which name one place together ("Shop / Yard").
bool places_joined(std::string_view left, std::string_view right) {
  return is_shop(fold_text(trim_white_space(left))) && is_shop(fold_text(trim_white_space(right)));
}

std::vector<std::string> split_jobs(std::string_view text) {
  std::vector<std::string_view> pieces{text};
  // The pieces are parts of the text: a separator it lacks splits none.
  for (const std::string_view sep : {"/", ";", " + "}) {
    if (text.find(sep) == std::string_view::npos) continue;
    split_pieces(pieces, sep);
    if (sep != "/") continue;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (kept > 0 && places_joined(pieces[kept - 1], pieces[i])) {
        const std::string_view before = pieces[kept - 1];
        pieces[kept - 1] = std::string_view(
            before.data(),
            static_cast<std::size_t>(pieces[i].data() + pieces[i].size() - before.data()));
        continue;
      }
      pieces[kept++] = pieces[i];
    }
    pieces.resize(kept);
  }
  for (const std::string_view sep : {",", " & ", " and ", " And ", " y "}) {
    if (text.find(sep) == std::string_view::npos) continue;
    std::vector<std::string_view> out;
    out.reserve(pieces.size());
    for (const auto piece : pieces) guarded_split(piece, sep, kSiteThreshold, out);
    pieces = std::move(out);
  }
  return trimmed_non_empty(pieces);
}

struct PartOfDayForm {
  std::string_view word;
  std::size_t words;  // how many space-separated words it covers
  PartOfDay part;
};

constexpr std::array<PartOfDayForm, 13> kPartOfDayForms = {{
    {"am only", 2, PartOfDay::Morning},
    {"pm only", 2, PartOfDay::Afternoon},
    {"half day", 2, PartOfDay::HalfDay},
    {"half-day", 1, PartOfDay::HalfDay},
    {"am", 1, PartOfDay::Morning},
    {"pm", 1, PartOfDay::Afternoon},
    {"a.m.", 1, PartOfDay::Morning},
    {"p.m.", 1, PartOfDay::Afternoon},
    {"morning", 1, PartOfDay::Morning},
    {"afternoon", 1, PartOfDay::Afternoon},
    {"manana", 1, PartOfDay::Morning},
    {"tarde", 1, PartOfDay::Afternoon},
    {"medio dia", 2, PartOfDay::HalfDay},
}};

// cell_status of a text whose folded form the caller has at hand.
std::optional<DayOffStatus> status_of(std::string_view text, std::string_view folded);

// Whether a status came from a holiday's own name that is also a first name
// ("Easter"): a word that may be the day off or a person.
bool may_be_named_person(const DayOffStatus& status, std::string_view folded) {
  return status.kind == OffKind::Holiday && !status.part && holiday_first_name(folded);
}

// Whether the schedule writes such a word as a person's name elsewhere
// (NameEvidence::names_person).
bool schedule_names_person(std::string_view folded, const EvidenceSource* evidence) {
  return evidence != nullptr && (*evidence)().names_person(folded);
}

// Whether split_part_of_day finds a part of day in a text of this folded
// form: a form that is the whole text, or a word of it at its end or start.
bool has_part_of_day_form(std::string_view f) {
  for (const auto& form : kPartOfDayForms) {
    const std::string_view w = form.word;
    if (f == w) return true;
    // The space first: it rules out most forms without comparing words.
    if (f.size() > w.size() && f[f.size() - w.size() - 1] == ' ' && f.ends_with(w)) return true;
    if (f.size() > w.size() && f[w.size()] == ' ' && f.starts_with(w)) return true;
  }
  return false;
}

// The text with the time range's span cut out: before, one space, after. A
// range in brackets of its own ("Oak St (7-11)") takes its brackets with it.
std::string cut_span(std::string_view text, Span span) {
  std::string_view before = trim_chars(text.substr(0, span.start), "", TextEnds::Back);
  std::string_view after = trim_chars(text.substr(span.end), "", TextEnds::Front);
  if (!before.empty() && !after.empty() &&
      ((before.back() == '(' && after.front() == ')') ||
       (before.back() == '[' && after.front() == ']'))) {
    before.remove_suffix(1);
    after.remove_prefix(1);
  }
  std::string joined(before);
  joined.push_back(' ');
  joined.append(after);
  return collapse_spaces(joined);
}

// The inside of a line that is one bracketed aside, "(bring ladder)" or
// "[gate code 1234]"; none for "Oak St (shop)" or "(a) and (b)".
std::optional<std::string_view> bracketed(std::string_view line) {
  if (line.size() < 3) return std::nullopt;
  const char open = line.front();
  const char close = open == '(' ? ')' : open == '[' ? ']' : '\0';
  if (close == '\0' || line.back() != close) return std::nullopt;
  const std::string_view inner = line.substr(1, line.size() - 2);
  if (inner.find(open) != std::string_view::npos || inner.find(close) != std::string_view::npos)
    return std::nullopt;
  const std::string_view trimmed = trim_white_space(inner);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<PartOfDay> part_of_day_of(std::string_view text) {
  return part_of_day_word(fold_text(text));
}

void set_status(CellParse& cell, DayOffStatus status) {
  cell.status = status;
}

void take_part_of_day(CellParse& cell, std::optional<PartOfDay> part) {
  if (part && !cell.part_of_day) cell.part_of_day = part;
}

// Half-day forms become the words "half day" so that the part-of-day tests see them.
std::string rewrite_half_days(std::string_view line) {
  // Every form holds "1/2" or the one-character half.
  if (line.find("1/2") == std::string_view::npos && line.find("\u00bd") == std::string_view::npos)
    return collapse_spaces(line);
  std::string text(line);
  replace_all(text, "1/2 day", "half day");
  replace_all(text, "1/2 Day", "half day");
  replace_all(text, "\u00bd day", "half day");
  replace_all(text, "\u00bd", "half day");
  return collapse_spaces(text);
}

// "All day", "full day": the whole day, which is what an entry without a part
// of day stands for. Such words are never a job, a person or a note.
constexpr std::array<std::string_view, 7> kAllDayPhrases = {
    "all day", "all-day", "full day", "full-day", "whole day", "todo el dia", "dia completo"};

bool is_all_day(std::string_view folded) {
  const std::string_view words = trim_chars(folded, "()[]-,.!");
  return std::find(kAllDayPhrases.begin(), kAllDayPhrases.end(), words) != kAllDayPhrases.end();
}

// Whether a folded text is an all-day phrase or has one at its end or start.
bool has_all_day_form(std::string_view f) {
  if (f.find("day") == std::string_view::npos && f.find("dia") == std::string_view::npos)
    return false;
  if (is_all_day(f)) return true;
  for (const std::string_view phrase : kAllDayPhrases) {
    if (f.size() <= phrase.size()) continue;
    if (f.ends_with(phrase) && f[f.size() - phrase.size() - 1] == ' ') return true;
    if (f.starts_with(phrase) && f[phrase.size()] == ' ') return true;
  }
  return false;
}

// The name without an all-day phrase at its end or start ("Oak St all day"),
// white space collapsed; the name as it is when it has none. Folding keeps
// every space, so the words of the folded form stand where the name's do.
std::string without_all_day(std::string name) {
  const std::string folded = fold_text(name);
  if (!has_all_day_form(folded)) return name;
  if (is_all_day(folded)) return {};
  const std::vector<std::string_view> parts = split_at(name, " ");
  for (const std::string_view phrase : kAllDayPhrases) {
    const auto words = static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
    if (parts.size() <= words) continue;
    if (folded.size() > phrase.size() && folded.ends_with(phrase) &&
        folded[folded.size() - phrase.size() - 1] == ' ') {
      std::string rest;
      for (std::size_t i = 0; i + words < parts.size(); ++i) {
        if (!rest.empty()) rest.push_back(' ');
        rest.append(parts[i]);
      }
      return std::string(trim_chars(rest, ",-", TextEnds::Back));
    }
    if (folded.size() > phrase.size() && folded.starts_with(phrase) &&
        folded[phrase.size()] == ' ') {
      std::string rest;
      for (std::size_t i = words; i < parts.size(); ++i) {
        if (!rest.empty()) rest.push_back(' ');
        rest.append(parts[i]);
      }
      return std::string(trim_chars(rest, "-:", TextEnds::Front));
    }
  }
  return name;
}

// A text's dash part: what follows the first " - ", " – ", " — " or " -- "
// that has text on both sides, and what comes before it.
struct DashPart {
  std::string_view before;
  std::string_view after;
};
std::optional<DashPart> dash_part(std::string_view text) {
  for (const std::string_view sep : {" - ", " \u2013 ", " \u2014 ", " -- "}) {
    const std::size_t at = text.find(sep);
    if (at == std::string_view::npos) continue;
    const std::string_view before = trim_white_space(text.substr(0, at));
    const std::string_view after = trim_white_space(text.substr(at + sep.size()));
    if (before.empty() || after.empty()) continue;
    return DashPart{before, after};
  }
  return std::nullopt;
}

// Whether a job's dash part names a part of the site ("Riverside Hospital -
// East Wing", "Oak Ridge - Phase 2"): then it is the job's name, not a note.
bool names_part_of_site(std::string_view after_folded) {
  for (const std::string_view word : split_at(after_folded, " ")) {
    const std::string_view w = trim_chars(word, ".,");
    if (std::ranges::find(kUnitWords, w) != kUnitWords.end() ||
        std::ranges::find(kSitePartWords, w) != kSitePartWords.end())
      return true;
  }
  return false;
}

// Whether a dash's first part is a job's number ("3105 - Westgate Clinic",
// "#3105 - ...", "Job 3105 - ..."): then the dash joins the number and the
// job's name, and parts no note from the job.
bool numbers_the_job(std::string_view before) {
  std::string_view t = before;
  if (t.size() > 3 && ascii_lower(t[0]) == 'j' && ascii_lower(t[1]) == 'o' &&
      ascii_lower(t[2]) == 'b')
    t = trim_white_space(t.substr(3));
  if (t.starts_with('#')) t = trim_white_space(t.substr(1));
  constexpr std::size_t kShortest = 3;
  constexpr std::size_t kLongest = 8;
  return t.size() >= kShortest && t.size() <= kLongest &&
         std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a jobs-mode text holds a mark that parts two jobs unconditionally.
bool holds_job_separator(std::string_view text) {
  return text.find('/') != std::string_view::npos || text.find(';') != std::string_view::npos ||
         text.find(" + ") != std::string_view::npos;
}

// The last job of a jobs-mode text, after the last mark that parts two jobs
// ("3889" of "Shop 7a-8a / 3889").
std::string_view last_job_part(std::string_view text) {
  std::size_t from = 0;
  if (const std::size_t mark = text.find_last_of("/;"); mark != std::string_view::npos)
    from = mark + 1;
  if (const std::size_t plus = text.rfind(" + "); plus != std::string_view::npos && plus >= from)
    from = plus + 3;
  return trim_white_space(text.substr(from));
}

// The two numbers of a text that is a time range written in four digits a
// side ("0700-1530", "2034 - 1912", "2034 – 1912"), when it is one.
struct FourDigitPair {
  std::string_view first;
  std::string_view second;
};
std::optional<FourDigitPair> four_digit_pair(std::string_view text) {
  constexpr std::size_t kDigits = 4;
  if (text.size() < 2 * kDigits + 1 || !all_ascii_digits(text.substr(0, kDigits)) ||
      !all_ascii_digits(text.substr(text.size() - kDigits)))
    return std::nullopt;
  const std::string_view between =
      trim_white_space(text.substr(kDigits, text.size() - 2 * kDigits));
  if (between != "-" && between != "\u2013" && between != "\u2014") return std::nullopt;
  return FourDigitPair{text.substr(0, kDigits), text.substr(text.size() - kDigits)};
}

// Whether a time range of a job cell's line may as well be a job's number
// and the house number of the street after it ("2034 - 1912 Cedar Ct", "Job
// 2034-1912 Cedar Ct"): four digits a side, neither starting with a zero (a
// time before ten does, a job or house number does not), nothing but a job's
// number before it, and a street's name after it.
bool may_number_an_address(std::string_view line, Span span) {
  const auto pair = four_digit_pair(line.substr(span.start, span.end - span.start));
  if (!pair || pair->first.front() == '0' || pair->second.front() == '0') return false;
  const std::string_view before = last_job_part(line.substr(0, span.start));
  if (!before.empty() && !numbers_the_job(std::string(before) + " " + std::string(pair->first)))
    return false;
  std::string_view after = line.substr(span.end);
  if (after.empty() || after.front() != ' ') return false;
  after = after.substr(0, after.find_first_of("/;+(,\n"));
  const std::vector<std::string> words = folded_words(fold_text(after));
  return std::ranges::any_of(words, [](const std::string& w) { return kStreetWords.contains(w); });
}

// More than this is no one's day of work, however a schedule writes it.
constexpr Minutes kLongestShift = 16 * 60;

// Whether a time range found in a job cell's line is a job's number and a
// house number instead: it may be one (may_number_an_address), and it is too
// long for a day's work, or the schedule writes no time range of that form
// that is surely one. Without the schedule's word the reading that adds no
// time is taken: a time read from a job's number makes a night's work, and
// the night's work an overlap, that no one booked.
bool numbers_an_address(std::string_view line, const TimeRange& range,
                        const EvidenceSource* evidence) {
  if (!may_number_an_address(line, range.span)) return false;
  constexpr Minutes kDay = 24 * 60;
  if ((range.end + kDay - range.start) % kDay > kLongestShift) return true;
  return evidence == nullptr || !(*evidence)().writes_four_digit_times();
}

// The first time range of a line from `from` on, with its span in the line;
// in a job cell a job's number before an address is none
// (numbers_an_address).
std::optional<TimeRange> next_time_range(std::string_view line, std::size_t from, bool jobs_mode,
                                         const EvidenceSource* evidence) {
  while (from < line.size()) {
    std::optional<TimeRange> range = find_time_range(line.substr(from));
    if (!range) return std::nullopt;
    range->span.start += from;
    range->span.end += from;
    if (!jobs_mode || !numbers_an_address(line, *range, evidence)) return range;
    from = range->span.end;
  }
  return std::nullopt;
}

}  // namespace

void NameEvidence::add_times(std::string_view text) {
  if (four_digit_times_) return;
  // Most texts hold fewer digits than a four-digit range, and skip the search.
  constexpr std::ptrdiff_t kRangeDigits = 8;
  if (std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; }) < kRangeDigits)
    return;
  const auto range = find_time_range(text);
  four_digit_times_ =
      range &&
      four_digit_pair(text.substr(range->span.start, range->span.end - range->span.start)) &&
      !may_number_an_address(text, range->span);
}

namespace {

// What a dash part says of its entry or line: a part of the day, a day off
// (in a job cell the cell's, never replacing its status; in a people cell the
// line's), or else a note.
void take_dash_part(std::string_view after, std::string_view after_folded, bool jobs_mode,
                    CellParse& cell, std::optional<PartOfDay>& part,
                    std::optional<DayOffStatus>& line_status, std::optional<std::string>& note) {
  if (const auto p = part_of_day_word(after_folded)) {
    part = p;
  } else if (is_all_day(after_folded)) {
    // The whole day: what the entry says without it.
  } else if (const auto kind = off_kind(after_folded)) {
    if (!jobs_mode) {
      line_status = DayOffStatus{*kind, std::nullopt};
    } else if (!cell.status) {
      set_status(cell, {*kind, std::nullopt});
    }
  } else {
    note = std::string(after);
  }
}

// off_tail of a line or name in people mode, but for the marks that also
// stand for a job's status ("Malcolm X", "Ray -"): only a word says off. A
// named holiday after a name is a surname ("Jose Navidad", "Mark Easter");
// only the word holiday itself says the person is off for one.
std::optional<OffTail> names_off_tail(std::string_view text) {
  const auto tail = off_tail(text);
  if (!tail) return std::nullopt;
  const std::string folded = fold_text(text.substr(tail->start));
  if (is_job_status_word(folded)) return std::nullopt;
  if (tail->kind == OffKind::Holiday && folded != "hol" &&
      folded.find("holiday") == std::string::npos)
    return std::nullopt;
  return tail;
}

// A day-off word before a line's names, perhaps with a dash or a colon after
// it ("OFF Hugo Lind", "PTO - Ivy Chen", "Sick: Nina Cole"): where the names
// start, and its kind. `fold` makes each run of first words the form
// off_kind reads. As after the names, the marks that also stand for a job's
// status ("X", "NA") and the named holidays are no day off here.
template <typename Fold>
std::optional<OffTail> off_head_by(std::string_view text, Fold fold) {
  constexpr std::size_t kMaxOffPhraseWords = 3;
  std::array<std::size_t, kMaxOffPhraseWords> ends{};  // of the first word, the first two, ...
  std::size_t found = 0;
  for (std::size_t begin = 0; found < kMaxOffPhraseWords;) {
    const std::size_t space = text.find(' ', begin);
    if (space == std::string_view::npos) break;
    ends[found++] = space;
    begin = space + 1;
  }
  for (std::size_t k = found; k-- > 0;) {
    const auto folded = fold(trim_chars(text.substr(0, ends[k]), ":-"));
    const auto kind = off_kind(folded);
    if (!kind || is_job_status_word(folded)) continue;
    if (*kind == OffKind::Holiday && folded != "hol" &&
        folded.find("holiday") == std::string_view::npos)
      continue;
    std::string_view names = trim_chars(text.substr(ends[k]), ":-");
    for (const std::string_view dash : {"\u2013", "\u2014"}) {
      if (names.starts_with(dash)) names = trim_chars(names.substr(dash.size()), ":-");
    }
    if (names.empty()) continue;
    return OffTail{static_cast<std::size_t>(names.data() - text.data()), *kind};
  }
  return std::nullopt;
}

std::vector<std::string> split_line_names(std::string_view line, bool jobs_mode,
                                          const EvidenceSource* evidence,
                                          std::optional<std::string>* doubtful = nullptr) {
  return jobs_mode ? split_jobs(line) : split_people(line, Evidence{nullptr, evidence}, doubtful);
}

// Whether a line's one time range stands right after a name and before more
// names ("Bob 7-9, Carl"): then it is that name's, not the line's ("Bob, Carl
// 7-3", "7-3 Bob, Carl").
bool follows_a_name(std::string_view line, Span span, bool jobs_mode) {
  const std::string_view before = trim_white_space(line.substr(0, span.start));
  const std::string_view after = trim_white_space(line.substr(span.end));
  if (before.empty() || after.empty()) return false;
  constexpr std::string_view kMarks = ",;&/+";
  if (kMarks.find(before.back()) != std::string_view::npos) return false;
  const std::string_view marks = jobs_mode ? std::string_view(",;/+") : kMarks;
  return marks.find(after.front()) != std::string_view::npos &&
         !trim_white_space(after.substr(1)).empty();
}

// Whether a folded text's first word may begin a day-off phrase: a day-off
// word itself, or the first word of one of several words ("day off", "not
// working", "sick day", "jury duty"). Most names are neither, and skip
// off_head_by.
bool may_start_off_phrase(std::string_view folded) {
  const std::string_view first = folded.substr(0, folded.find(' '));
  if (off_kind(first)) return true;
  static constexpr std::array<std::string_view, 6> kFirstWords = {"day", "not",  "no",
                                                                  "dia", "sick", "jury"};
  return std::ranges::find(kFirstWords, first) != kFirstWords.end();
}

// Work that a line of a people cell may name instead of a person ("final
// insp 2pm", "drywall delivery am"), besides the job words.
constexpr std::array<std::string_view, 10> kWorkWords = {
    "delivery", "deliveries", "insp",  "inspector", "meeting",
    "mtg",      "pickup",     "final", "walkthru",  "dropoff"};

// Whether a people-mode entry reads as a note of the day's work rather than
// a person: it does not start with a first name, and holds a clock time, or
// a job or work word beside a time or a part of the day.
bool reads_as_work_note(const CellEntry& entry) {
  bool clock = false;
  bool words = false;  // a word of letters beside the time
  for (const std::string_view word : split_at(entry.text, " ")) {
    if (may_hold_digit(word) && is_clock_time(word)) {
      clock = true;
    } else if (!word.empty()) {
      words = true;
    }
  }
  if (!words || (!clock && !entry.time && !entry.part_of_day)) return false;
  const std::vector<std::string> folded = text_words(entry.text);
  if (folded.empty() || is_first_name(folded.front())) return false;
  return clock || std::ranges::any_of(folded, [](const std::string& w) {
           return kJobWords.contains(w) || std::ranges::find(kWorkWords, w) != kWorkWords.end();
         });
}

void parse_line(std::string_view raw_line, bool jobs_mode, CellParse& cell,
                const BookedName* booked, const EvidenceSource* evidence);

// A line that is one thing as a whole: a status, an open slot, a job's status
// word, or one bracketed aside. Says whether it was, and took it.
bool took_whole_line(std::string_view line, std::string_view folded, bool jobs_mode,
                     CellParse& cell, const BookedName* booked, const EvidenceSource* evidence) {
  // "Easter" alone is the holiday, unless the schedule writes Easter as
  // someone's name: then it is that person, as any name alone on a line.
  if (const auto status = status_of(line, folded);
      status && !(!jobs_mode && may_be_named_person(*status, folded) &&
                  schedule_names_person(folded, evidence))) {
    set_status(cell, *status);
    return true;
  }
  if (is_unassigned(folded)) {
    cell.unassigned = true;
    return true;
  }
  if (is_job_status_word(folded)) {
    cell.job_status = true;
    return true;
  }
  // A line that is one bracketed aside names nobody: it is the cell's time,
  // part of day or note, not another entry.
  const auto aside = bracketed(line);
  if (!aside) return false;
  if (const auto part = part_of_day_of(*aside)) {
    take_part_of_day(cell, part);
  } else if (const auto time = time_range_only(*aside)) {
    if (!cell.time) cell.time = time;
  } else if (!jobs_mode && booked != nullptr && (*booked)(fold_text(*aside))) {
    parse_line(*aside, jobs_mode, cell, nullptr, evidence);
  } else {
    cell.note = std::string(*aside);
    if (!jobs_mode) cell.asides.push_back(*cell.note);
  }
  return true;
}

// Time ranges: one range belongs to the whole line; with two or more, each
// name looks for its own. Only "one" or "two or more" matters, so counting
// stops at two (a long text of ranges costs no more than two searches).
// The first search runs on the whole line, so its range is the line's.
std::size_t count_time_ranges(std::string_view line, bool jobs_mode, const EvidenceSource* evidence,
                              std::optional<TimeRange>& first_range) {
  std::size_t ranges = 0;
  std::size_t from = 0;
  while (ranges < 2) {
    const auto r = next_time_range(line, from, jobs_mode, evidence);
    if (!r) break;
    if (ranges == 0) first_range = r;
    ++ranges;
    from = r->span.end;
  }
  return ranges;
}

// What the names of one line share, once the line's own parts are cut off.
struct LineParts {
  std::size_t ranges = 0;  // time ranges on the line, counted up to two
  std::optional<TimePair> time;
  std::optional<std::string> note;
  // In people mode a day-off phrase after the line's names (in brackets,
  // after a dash, or just written after them) says those people are off; the
  // cell's other lines may name people at work.
  std::optional<DayOffStatus> status;
  bool dash_per_job = false;  // each job of the line reads its own dash part
  std::optional<std::string> doubtful_pair;
  std::size_t names = 0;  // the names the line splits into
};

// One name of a line, with what the line gave it, becomes an entry of the
// cell (or its status, open slot or part of day). name_folded folds name.
void read_line_name(std::string name, const std::string& name_folded, bool name_is_line,
                    const LineParts& line, bool jobs_mode, CellParse& cell,
                    const EvidenceSource* evidence) {
  if (!name_is_line) {
    // A holiday has no hours of its own and is not listed among names:
    // "Easter 7a-3p" and "Reba, Easter" name a person called Easter.
    if (const auto status = status_of(name, name_folded);
        status &&
        !(!jobs_mode && may_be_named_person(*status, name_folded) &&
          (line.time || line.names >= 2 || schedule_names_person(name_folded, evidence)))) {
      set_status(cell, *status);
      return;
    }
    if (is_unassigned(name_folded)) {
      cell.unassigned = true;
      return;
    }
  }
  if (const auto part = part_of_day_word(name_folded)) {
    take_part_of_day(cell, part);
    return;
  }

  CellEntry entry;
  bool name_cut = false;  // whether name_folded no longer folds name
  if (line.ranges >= 2) {
    if (const auto r = next_time_range(name, 0, jobs_mode, evidence)) {
      entry.time = TimePair{r->start, r->end};
      name = cut_span(name, r->span);
      name_cut = true;
    }
  }
  std::optional<std::string> own_note;
  std::optional<PartOfDay> note_part;
  std::optional<DayOffStatus> own_status;  // "Ray (PTO)", "Lena out sick"
  if (auto named = split_note(name); named && !(jobs_mode && numbers_the_job(named->second))) {
    name = std::move(named->first);
    note_part = part_of_day_of(named->second);
    const auto kind = note_part || jobs_mode ? std::nullopt : off_kind(fold_text(named->second));
    if (kind) {
      own_status = DayOffStatus{*kind, std::nullopt};
    } else if (!note_part && !is_all_day(fold_text(named->second))) {
      own_note = std::move(named->second);
    }
    name_cut = true;
  }
  if (line.dash_per_job) {
    if (const auto dash = dash_part(name)) {
      const std::string after_folded = fold_text(dash->after);
      if (!names_part_of_site(after_folded) && !numbers_the_job(dash->before)) {
        std::optional<std::string> dash_note;
        std::optional<DayOffStatus> no_line_status;  // a job cell's day off is the cell's
        take_dash_part(dash->after, after_folded, jobs_mode, cell, note_part, no_line_status,
                       dash_note);
        if (dash_note) own_note = own_note ? *dash_note + "; " + *own_note : std::move(dash_note);
        name = std::string(dash->before);
        name_cut = true;
      }
    }
  }
  // split_part_of_day folds the collapsed name, which folds as the name
  // does: without a part-of-day form at either end it only collapses.
  auto [rest, part] =
      name_cut || has_part_of_day_form(name_folded)
          ? split_part_of_day(name)
          : std::pair<std::string, std::optional<PartOfDay>>{collapse_spaces(name), std::nullopt};
  entry.part_of_day = note_part ? note_part : part;
  if (!entry.part_of_day) rest = without_all_day(std::move(rest));
  // "Lena off PM": the phrase comes out after the part of the day.
  if (!jobs_mode && !own_status && !line.status) {
    if (const auto tail = names_off_tail(rest)) {
      own_status = DayOffStatus{tail->kind, std::nullopt};
      rest = std::string(trim_white_space(std::string_view(rest).substr(0, tail->start)));
    }
  }
  if (own_status || line.status) {
    entry.status = own_status ? own_status : line.status;
    if (!entry.status->part) entry.status->part = entry.part_of_day;
  }
  if (rest.empty()) {
    take_part_of_day(cell, entry.part_of_day);
    return;
  }
  if (line.note) {
    entry.note = own_note ? *own_note + "; " + *line.note : *line.note;
  } else {
    entry.note = std::move(own_note);
  }
  entry.text = std::move(rest);
  entry.doubtful_pair = line.doubtful_pair;
  cell.entries.push_back(std::move(entry));
}

// After a line's names are read: a line of work naming nobody is a note, and
// the line's time, note and day off go to its entries, or else to the cell.
void give_line_parts(std::string_view raw_line, std::size_t first_entry, LineParts parts,
                     bool jobs_mode, CellParse& cell, const EvidenceSource* evidence) {
  // "final insp 2pm": a line of work and its time, naming no one the
  // schedule names in another cell, is the cell's note.
  if (!jobs_mode && cell.entries.size() > first_entry &&
      std::all_of(cell.entries.begin() + static_cast<std::ptrdiff_t>(first_entry),
                  cell.entries.end(), [&](const CellEntry& e) {
                    return reads_as_work_note(e) &&
                           (evidence == nullptr ||
                            (*evidence)().texts_naming(fold_text(e.text)) < 2);
                  })) {
    cell.entries.resize(first_entry);
    parts.note = collapse_spaces(trim_white_space(raw_line));
    parts.time.reset();
    parts.status.reset();
  }
  const bool named_someone = cell.entries.size() > first_entry;

  if (parts.time) {
    if (named_someone) {
      for (std::size_t i = first_entry; i < cell.entries.size(); ++i) {
        if (!cell.entries[i].time) cell.entries[i].time = parts.time;
      }
    } else if (!cell.time) {
      cell.time = parts.time;
    }
  }
  if (parts.note && !named_someone) cell.note = std::move(parts.note);
  // A day-off phrase after no name at all ("TBD - sick") is the cell's, as a
  // dash note never replaces a status the cell already has.
  if (parts.status && !named_someone && !cell.status) set_status(cell, *parts.status);
}

// One line of a cell: its status or aside as a whole, else its names, each
// with the time, note and day off the line gives them.
void parse_line(std::string_view raw_line, bool jobs_mode, CellParse& cell,
                const BookedName* booked, const EvidenceSource* evidence) {
  std::string line = rewrite_half_days(raw_line);
  if (line.empty()) return;

  std::string folded = fold_text(line);
  // "Off all day" is a day off, "Oak St all day" a job.
  if (has_all_day_form(folded)) {
    line = without_all_day(std::move(line));
    if (line.empty()) return;
    folded = fold_text(line);
  }
  // Whether line still holds the text folded and tested here.
  bool line_as_tested = true;
  if (took_whole_line(line, folded, jobs_mode, cell, booked, evidence)) return;

  LineParts parts;
  // "OFF Hugo Lind", "PTO - Ivy Chen": the day off is the line's, as after
  // the names.
  if (!jobs_mode) {
    if (const auto head = off_head_by(line, [](std::string_view t) { return fold_text(t); })) {
      parts.status = DayOffStatus{head->kind, std::nullopt};
      line = line.substr(head->start);
      folded = fold_text(line);
      line_as_tested = false;
    }
  }

  std::optional<TimeRange> first_range;
  parts.ranges = count_time_ranges(line, jobs_mode, evidence, first_range);
  // One range after a name and before more names ("Bob 7-9, Carl") is that
  // name's alone: each name looks for its own, as with two.
  if (parts.ranges == 1 && follows_a_name(line, first_range->span, jobs_mode)) parts.ranges = 2;
  if (parts.ranges == 1) {
    parts.time = TimePair{first_range->start, first_range->end};
    line = std::string(trim_chars(cut_span(line, first_range->span), ",-@"));
    line_as_tested = false;
  }

  // With a range per name the last name's bracketed time ("Tom (11-3)") is
  // that name's, not a note for the whole line.
  auto named = split_note(line);
  if (named && parts.ranges >= 2 && time_range_only(named->second)) named.reset();
  // A job's number in brackets ("Westgate Clinic (3105)") is part of its name.
  if (named && jobs_mode && numbers_the_job(named->second)) named.reset();
  if (named) {
    if (const auto part = part_of_day_of(named->second)) {
      take_part_of_day(cell, part);
      line = std::move(named->first);
      line_as_tested = false;
    } else if (is_all_day(fold_text(named->second))) {
      line = std::move(named->first);
      line_as_tested = false;
    } else if (jobs_mode || split_line_names(named->first, jobs_mode, evidence).size() >= 2) {
      const auto kind = jobs_mode ? std::nullopt : off_kind(fold_text(named->second));
      if (kind) {
        parts.status = DayOffStatus{*kind, std::nullopt};
      } else {
        parts.note = std::move(named->second);
      }
      line = std::move(named->first);
      line_as_tested = false;
    }
    // Otherwise the note stays on the single name and becomes its own note.
  }

  // A line's dash part is the whole line's, unless in a job cell it names a
  // part of the site, reaches across a mark between two jobs ("Riverside
  // Hospital - East Wing / Oak St") or joins a job's number to its name, also
  // after another job ("Shop / 3889 - Harry Residence"): then each job reads
  // its own below.
  if (const auto dash = dash_part(line)) {
    const std::string after_folded = fold_text(dash->after);
    parts.dash_per_job =
        jobs_mode && (holds_job_separator(dash->after) || names_part_of_site(after_folded) ||
                      numbers_the_job(last_job_part(dash->before)));
    if (!parts.dash_per_job) {
      std::optional<PartOfDay> part;
      take_dash_part(dash->after, after_folded, jobs_mode, cell, part, parts.status, parts.note);
      take_part_of_day(cell, part);
      line = std::string(dash->before);
      line_as_tested = false;
    }
  }

  // "Lena & Omar out sick": the phrase is the line's, as after a dash.
  if (!jobs_mode && !parts.status) {
    if (const auto tail = names_off_tail(line)) {
      parts.status = DayOffStatus{tail->kind, std::nullopt};
      line = std::string(trim_white_space(std::string_view(line).substr(0, tail->start)));
      line_as_tested = false;
    }
  }

  const std::size_t first_entry = cell.entries.size();
  const std::vector<std::string> names =
      split_line_names(line, jobs_mode, evidence, &parts.doubtful_pair);
  parts.names = names.size();
  for (const auto& raw_name : names) {
    std::string name(trim_white_space(raw_name));
    if (name.empty()) continue;
    // A name that is the whole line as tested above (a plain one-name line)
    // has the line's fold and is, like the line, no status and not open.
    const bool name_is_line = line_as_tested && name == line;
    const std::string own_folded = name_is_line ? std::string() : fold_text(name);
    read_line_name(std::move(name), name_is_line ? folded : own_folded, name_is_line, parts,
                   jobs_mode, cell, evidence);
  }
  give_line_parts(raw_line, first_entry, std::move(parts), jobs_mode, cell, evidence);
}

}  // namespace

std::vector<std::string> split_joined_job(std::string_view job,
                                          const std::function<bool(std::string_view)>& known) {
  std::vector<std::string_view> pieces{job};
  for (const std::string_view sep : kAndSeparators) split_pieces(pieces, sep);
  if (pieces.size() < 2) return {};
  std::vector<std::string> parts;
  parts.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    const std::string_view part = trim_white_space(piece);
    if (part.empty() || !(known(fold_text(part)) || reads_as_place(part))) return {};
    parts.emplace_back(part);
  }
  return parts;
}

bool is_job_number_text(std::string_view text) {
  return numbers_the_job(trim_white_space(text));
}

std::vector<std::string> split_names(std::string_view text, bool jobs_mode,
                                     const NameEvidence* evidence) {
  return jobs_mode ? split_jobs(text) : split_people(text, Evidence{evidence, nullptr});
}

std::optional<std::pair<std::string, std::string>> split_note(std::string_view text) {
  const std::string_view t = trim_chars(text, "", TextEnds::Back);
  if (t.empty() || t.back() != ')') return std::nullopt;
  const std::size_t open = t.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view note = trim_white_space(t.substr(open + 1, t.size() - 1 - (open + 1)));
  const std::string_view name = trim_chars(t.substr(0, open), "", TextEnds::Back);
  if (name.empty() || note.empty()) return std::nullopt;
  return std::pair{std::string(name), std::string(note)};
}

std::pair<std::string, std::optional<PartOfDay>> split_part_of_day(std::string_view text) {
  std::string c = collapse_spaces(text);
  const std::string f = fold_text(c);
  for (const auto& form : kPartOfDayForms) {
    const std::string_view w = form.word;
    if (f == w) return {std::string(), form.part};
    // Folding keeps every space, so the words of f and c correspond.
    if (f.size() > w.size() && f[f.size() - w.size() - 1] == ' ' && f.ends_with(w)) {
      std::size_t cut = c.size();
      for (std::size_t k = 0; k < form.words && cut > 0 && cut != std::string::npos; ++k) {
        cut = c.rfind(' ', cut - 1);
      }
      if (cut == std::string::npos) cut = 0;
      return {std::string(trim_chars(std::string_view(c).substr(0, cut), ",-", TextEnds::Back)),
              form.part};
    }
    if (f.size() > w.size() && f[w.size()] == ' ' && f.starts_with(w)) {
      std::size_t cut = 0;
      for (std::size_t k = 0; k < form.words; ++k) {
        const std::size_t space = c.find(' ', cut);
        if (space == std::string::npos) {
          cut = c.size();
          break;
        }
        cut = space + 1;
      }
      return {std::string(trim_chars(std::string_view(c).substr(cut), "-:", TextEnds::Front)),
              form.part};
    }
  }
  return {std::move(c), std::nullopt};
}

bool may_split_part_of_day(std::string_view folded) {
  return has_part_of_day_form(folded);
}

namespace {

// off_tail, with `fold` making each run of last words the form off_kind reads.
template <typename Fold>
std::optional<OffTail> off_tail_by(std::string_view text, Fold fold) {
  constexpr std::size_t kMaxOffPhraseWords = 4;
  std::array<std::size_t, kMaxOffPhraseWords> starts{};  // of the last word, the last two, ...
  std::size_t found = 0;
  for (std::size_t end = text.size(); end > 0 && found < kMaxOffPhraseWords;) {
    const std::size_t space = text.rfind(' ', end - 1);
    if (space == std::string_view::npos) break;
    starts[found++] = space + 1;
    end = space;
  }
  for (std::size_t k = found; k-- > 0;) {
    if (const auto kind = off_kind(fold(text.substr(starts[k])))) return OffTail{starts[k], *kind};
  }
  return std::nullopt;
}

}  // namespace

std::optional<OffTail> off_tail(std::string_view text) {
  return off_tail_by(text, [](std::string_view t) { return fold_text(t); });
}

bool holiday_first_name(std::string_view folded) {
  return folded.find(' ') == std::string_view::npos && is_first_name(folded) &&
         off_kind(folded) == OffKind::Holiday;
}

std::optional<DayOffStatus> cell_status(std::string_view text) {
  return status_of(text, fold_text(text));
}

namespace {

std::optional<DayOffStatus> status_of(std::string_view text, std::string_view folded) {
  if (const auto kind = off_kind(folded)) return DayOffStatus{*kind, std::nullopt};
  // split_part_of_day folds the collapsed text, which folds as the text does:
  // without a part-of-day form at either end it finds no part.
  if (!has_part_of_day_form(folded)) return std::nullopt;
  const auto [rest, part] = split_part_of_day(text);
  if (!part) return std::nullopt;
  const std::string rest_folded = fold_text(rest);
  if (const auto kind = off_kind(trim_chars(rest_folded, "()-"))) {
    return DayOffStatus{*kind, *part};
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The words that join two names in people mode when spaces stand around them
// (" and ", " y ", " with ", in any of the cases the separators list).
bool is_joining_word(std::string_view folded_word) {
  return folded_word == "and" || folded_word == "y" || folded_word == "with";
}

// Whether a folded part of a cell is words of ASCII letters and digits parted
// by single spaces, none of them a joining word (nor, where the cell holds a
// "/", the "w" of " w/ ").
bool plain_words(std::string_view folded, bool slash) {
  std::size_t word = 0;  // where the current word starts
  for (std::size_t i = 0; i <= folded.size(); ++i) {
    if (i < folded.size() && folded[i] != ' ') continue;
    // No space at the start, at the end or after another.
    if (i == word) return false;
    const std::string_view w = folded.substr(word, i - word);
    if (is_joining_word(w) || (slash && w == "w")) return false;
    word = i + 1;
  }
  return true;
}

// Whether the full reading finds nothing in a folded text that stands alone
// (a line, or one name of it): no day-off word, open slot, job status or part
// of the day, and no part-of-day form at either end.
bool names_nothing_else(std::string_view folded) {
  return !off_kind(folded) && !is_unassigned(folded) && !is_job_status_word(folded) &&
         !part_of_day_word(folded) && !has_part_of_day_form(folded) && !has_all_day_form(folded);
}

// Whether a last word may be a time range alone ("1-5", "6-2:30"): digits,
// colons and a dash. find_time_range then says whether it is one.
bool may_be_range_word(std::string_view word) {
  if (word.find('-') == std::string_view::npos) return false;
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == ':'; });
}

// The parse of a cell that is one plain name or job, or a few joined by "/"
// ("1358 Maple Dr / 1247 Elm Ave"), perhaps followed by one time range as its
// last word ("655 Cedar Ln 1-5"), in either mode: each part words of ASCII
// letters and digits parted by single spaces (a single space may stand on
// either side of a "/"), none of them a joining word; the whole text and each
// part no day-off word, open slot, job status or part of the day; no time
// range but the last word, nor the "1/2" of a half day. Such a text has
// nothing else the full reading cuts off (a note, an aside, a dash part and
// every separator but "/" need a mark; "/" splits in both modes), so its
// entries are its parts as written, each with the range. None for any other
// text: the full reading decides.
std::optional<CellParse> plain_entries(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Lower case is the fold of such a text and of each of its parts.
  std::string folded(text.size(), '\0');
  bool slash = false;
  bool digit = false;
  std::size_t first_mark = std::string_view::npos;  // of a time range: "-" or ":"
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == ' ') {
      folded[i] = ascii_lower(ch);
    } else if (ch >= '0' && ch <= '9') {
      folded[i] = ch;
      digit = true;
    } else if (ch == '/') {
      folded[i] = ch;
      slash = true;
    } else if (ch == '-' || ch == ':') {
      folded[i] = ch;
      if (first_mark == std::string_view::npos) first_mark = i;
    } else {
      return std::nullopt;
    }
  }
  // The text without its range, and the range: only its last word may hold
  // the marks, and no "/".
  std::string_view body = text;
  std::optional<TimePair> time;
  if (first_mark != std::string_view::npos) {
    const std::size_t space = text.rfind(' ');
    if (space == std::string_view::npos || first_mark < space ||
        !may_be_range_word(text.substr(space + 1)))
      return std::nullopt;
    // The full reading takes the first range of the line; it must be the last word.
    const auto range = find_time_range(text);
    if (!range || range->span != Span{space + 1, text.size()}) return std::nullopt;
    body = text.substr(0, space);
    time = TimePair{range->start, range->end};
  }
  if (!names_nothing_else(folded)) return std::nullopt;
  // A range needs a digit: most names skip the search for one.
  if (!time && digit && may_hold_time_range(text)) return std::nullopt;
  // "final insp 2pm": a clock time after words in a people cell may make it
  // a note. Only a word with a digit and a letter or colon may be one.
  if (digit && body.find(' ') != std::string_view::npos) {
    for (std::size_t begin = 0; begin < body.size();) {
      std::size_t end = body.find(' ', begin);
      if (end == std::string_view::npos) end = body.size();
      const std::string_view w = body.substr(begin, end - begin);
      if (may_hold_digit(w) && w.find_first_not_of("0123456789") != std::string_view::npos &&
          is_clock_time(w))
        return std::nullopt;
      begin = end + 1;
    }
  }
  if (slash && folded.find("1/2") != std::string::npos) return std::nullopt;
  // The full reading tests each name on its own once the line was cut.
  const bool part_alone = slash || time;
  const std::string_view folded_body = std::string_view(folded).substr(0, body.size());
  CellParse cell;
  std::size_t begin = 0;
  while (true) {
    const std::size_t slash_at = slash ? folded_body.find('/', begin) : std::string_view::npos;
    const bool last = slash_at == std::string_view::npos;
    std::size_t part_begin = begin;
    std::size_t part_end = last ? folded_body.size() : slash_at;
    if (begin > 0 && part_begin < part_end && folded_body[part_begin] == ' ') ++part_begin;
    if (!last && part_end > part_begin && folded_body[part_end - 1] == ' ') --part_end;
    const std::string_view part = folded_body.substr(part_begin, part_end - part_begin);
    if (!plain_words(part, slash) || (part_alone && !names_nothing_else(part))) return std::nullopt;
    // "Shop / Yard" is one place: the full reading keeps it whole.
    if (!cell.entries.empty() && is_shop(part) && is_shop(fold_text(cell.entries.back().text)))
      return std::nullopt;
    // "Lena Ortiz out sick", "Off Hugo Lind": in people mode a name and a day off.
    const auto as_folded = [](std::string_view t) { return t; };
    if (off_tail_by(part, as_folded) ||
        (may_start_off_phrase(part) && off_head_by(part, as_folded)))
      return std::nullopt;
    cell.entries.push_back(CellEntry{std::string(text.substr(part_begin, part.size())),
                                     std::nullopt, time, std::nullopt, std::nullopt, std::nullopt});
    if (last) break;
    begin = slash_at + 1;
  }
  return cell;
}

// What one line of a cell of several lines gave: its entries [first, last),
// the time that is all it holds, and whether it gave the cell its time.
struct LineRead {
  std::size_t first = 0;
  std::size_t last = 0;
  std::optional<TimePair> time_alone;
  bool set_cell_time = false;
};

// A line that is nothing but a time range, bracketed or not ("(7-11)", "7-3").
std::optional<TimePair> time_alone(std::string_view line) {
  const std::string collapsed = collapse_spaces(line);
  if (!may_hold_digit(collapsed)) return std::nullopt;
  const auto inner = bracketed(collapsed);
  return time_range_only(inner ? *inner : std::string_view(collapsed));
}

// A day split between jobs, each with its time on the line under it: when
// two or more lines that name someone are each followed by a line that is
// only a time, each such time is that line's, not the whole cell's. With one
// such pair the time stays the cell's, as it is for every entry above it
// ("Ray" / "Tom" / "7-3").
void give_lines_their_times(const std::vector<LineRead>& reads, CellParse& cell) {
  std::vector<std::size_t> owners;  // the lines whose next line is their time
  for (std::size_t i = 0; i + 1 < reads.size(); ++i) {
    const LineRead& next = reads[i + 1];
    if (reads[i].last > reads[i].first && next.time_alone && next.last == next.first)
      owners.push_back(i);
  }
  if (owners.size() < 2) return;
  std::vector<bool> taken(reads.size(), false);
  for (const std::size_t i : owners) {
    for (std::size_t e = reads[i].first; e < reads[i].last; ++e) {
      if (!cell.entries[e].time) cell.entries[e].time = reads[i + 1].time_alone;
    }
    taken[i + 1] = true;
  }
  // The cell's time came from a line now taken: the first time line left over
  // is the cell's, if any.
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (!reads[i].set_cell_time || !taken[i]) continue;
    cell.time.reset();
    for (std::size_t k = i + 1; k < reads.size() && !cell.time; ++k) {
      if (!taken[k] && reads[k].time_alone && reads[k].last == reads[k].first)
        cell.time = reads[k].time_alone;
    }
  }
}

}  // namespace

CellParse parse_cell(std::string_view text, bool jobs_mode) {
  // Most cells hold one plain name or job.
  if (std::optional<CellParse> plain = plain_entries(text)) return std::move(*plain);
  return detail::parse_cell_in_full(text, jobs_mode);
}

CellParse parse_cell_naming(std::string_view text, const BookedName& booked,
                            const EvidenceSource* evidence) {
  return detail::parse_cell_in_full(text, false, &booked, evidence);
}

CellParses::ModeParses* CellParses::node(std::string_view text) {
  auto it = parses_.find(text);
  if (it == parses_.end()) {
    if (parses_.size() >= TextMemo<CellParse>::kLimit) return nullptr;
    it = parses_.try_emplace(std::string(text)).first;
    if (std::optional<CellParse> plain = plain_entries(text)) {
      it->second.by_mode[0] = std::move(*plain);
      it->second.same = true;
    }
  }
  return &it->second;
}

const CellParse& CellParses::parse_in(ModeParses& parses, std::string_view text, bool jobs_mode) {
  if (parses.same) return *parses.by_mode[0];
  // Not plain: plain_entries was asked when the text came in.
  const std::size_t mode = jobs_mode ? 1 : 0;
  if (!parses.by_mode[mode]) {
    parses.by_mode[mode] = detail::parse_cell_in_full(text, jobs_mode, nullptr, evidence());
  }
  return *parses.by_mode[mode];
}

const CellParse& CellParses::get(std::string_view text, bool jobs_mode) {
  if (ModeParses* parses = node(text)) return parse_in(*parses, text, jobs_mode);
  const std::size_t mode = jobs_mode ? 1 : 0;
  std::optional<CellParse> plain = plain_entries(text);
  return spill_[mode] = plain ? std::move(*plain)
                              : detail::parse_cell_in_full(text, jobs_mode, nullptr, evidence());
}

void CellParses::set_schedule(const Grid& grid, const TextNumbers* numbers) {
  set_schedule([&grid, numbers](const std::function<void(std::string_view)>& take) {
    std::vector<std::uint8_t> seen(numbers != nullptr ? numbers->count() : 0, 0);
    for (std::size_t r = 0; r < grid.cells.size(); ++r) {
      const CellRow row = grid.cells[r];
      // The texts the numbers reach are handed over once each; 0 is the
      // empty text, which names nobody.
      const std::span<const std::uint32_t> ids =
          numbers != nullptr ? numbers->row(r) : std::span<const std::uint32_t>();
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c < ids.size()) {
          if (ids[c] == 0 || seen[ids[c]] != 0) continue;
          seen[ids[c]] = 1;
        }
        take(row[c].text.view());
      }
    }
  });
}

namespace {

// Takes in each "X, Y" a cell text writes as one stretch of a line, also
// beside a job or a day off ("Tyree, George @ Oak St", "PTO - Otis, Artie").
void add_comma_pairs(std::string_view text, NameEvidence& evidence) {
  std::vector<std::string> written;
  for (const std::string_view line : split_at(text, "\n")) {
    std::vector<std::string_view> sides{line};
    for (const std::string_view sep : {" @ ", " - ", ": "}) {
      if (line.find(sep) != std::string_view::npos) split_pieces(sides, sep);
    }
    for (const std::string_view side : sides) {
      for (const std::string_view stretch : comma_stretches(side)) {
        written.push_back(stretch_name(stretch));
      }
    }
  }
  // The names view the texts, which stay where they are from here on.
  std::vector<CommaName> names;
  for (const std::string& name_text : written) {
    if (const auto name = comma_name(name_text)) names.push_back(*name);
  }
  evidence.add_pairs_of_one_text(names);
}

}  // namespace

// Gathered from the texts that read one way only: a text with a comma may
// hold "X, Y", which is what the evidence is for. While it is being
// gathered the evidence is empty, so a text read meanwhile that asks for it
// is read by the word lists. Each distinct text counts once: the memo marks
// it, so that a text is looked up once per cell.
namespace {
// "wednesday", "miercoles": longer texts are no weekday alone.
constexpr std::size_t kLongestWeekdayBytes = 10;
}  // namespace

const NameEvidence& CellParses::gathered() {
  if (evidence_) return *evidence_;
  const auto person_word = [this](std::string_view word) { return this->person_word(word); };
  const auto holiday_phrase_word = [this](std::string_view word) {
    return this->holiday_phrase_word(word);
  };
  evidence_.emplace();
  evidence_->set_person_word(person_word);
  evidence_->set_holiday_phrase_word(holiday_phrase_word);
  NameEvidence evidence;
  evidence.set_person_word(person_word);
  evidence.set_holiday_phrase_word(holiday_phrase_word);
  std::unordered_set<std::string_view> past_limit;
  texts_([&](std::string_view text) {
    evidence.add_times(text);
    // A text that starts with a digit names nobody: dates, times, numbers.
    if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return;
    // Nor does a weekday heading ("Sun"), which a surname may spell.
    if (text.size() <= kLongestWeekdayBytes && looks_like_date(text)) return;
    // Its "X, Y" say in which order the schedule writes names.
    if (text.find(',') != std::string_view::npos) {
      add_comma_pairs(text, evidence);
      return;
    }
    // A text that may join a person and a firm ("Ann Lee & Apex Electric
    // Inc") is read against the evidence once it is gathered: its reading
    // meanwhile is not kept.
    if (may_join_a_firm(text)) {
      if (past_limit.insert(text).second) {
        evidence.add(detail::parse_cell_in_full(text, false, nullptr, nullptr));
        evidence.add_firms(text);
      }
      return;
    }
    ModeParses* parses = node(text);
    if (parses == nullptr) {
      if (past_limit.insert(text).second) evidence.add(get(text, false));
      return;
    }
    if (parses->in_evidence) return;
    parses->in_evidence = true;
    evidence.add(parse_in(*parses, text, false));
  });
  *evidence_ = std::move(evidence);
  return *evidence_;
}

namespace {

// Whether a text holds a folded ASCII word, in any letter case.
bool holds_ignoring_case(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (equal_ignoring_ascii_case(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

// Whether a line books a person by a folded word at a job: "Easter @ Oak St
// 7a-3p". A holiday is at no job; a day-off word or a name after the "@" is
// no job ("Easter @ Off").
bool books_at_job(std::string_view line, std::string_view word) {
  const std::size_t at = line.find(" @ ");
  if (at == std::string_view::npos || fold_text(line.substr(0, at)) != word) return false;
  const std::string_view job = trim_white_space(line.substr(at + 3));
  return !job.empty() && !off_kind(fold_text(job)) && site_score(job) > person_score(job);
}

// Whether a cell text names a person by a folded word: as a name of its own
// ("Easter 7a-3p", "Reba, Easter"), the first name of a full name whose next
// word is a surname ("Easter Holloway"), after a surname ("Holloway,
// Easter"), or at a job ("Easter @ Oak St"). Read by the word lists alone, so
// that no cell's reading waits on another's.
bool names_person_by(std::string_view text, std::string_view word, bool lines_count) {
  const std::vector<std::string_view> lines = split_at(text, "\n");
  if (std::ranges::any_of(lines, [&](std::string_view line) { return books_at_job(line, word); }))
    return true;
  // The word alone on a line is what is being decided, not evidence of it,
  // unless other lines of the cell name people too ("Ina 4a-12:30p" above
  // "Easter") and the schedule writes no holiday phrase of it ("Easter
  // Monday"): then it is one of them.
  const bool alone_on_a_line =
      std::ranges::any_of(lines, [&](std::string_view line) { return fold_text(line) == word; });
  const CellParse parse = detail::parse_cell_in_full(text, false);
  const bool among_others = lines_count && parse.entries.size() >= 2;
  for (const CellEntry& e : parse.entries) {
    const std::string folded = fold_text(e.text);
    if (folded == word && (!alone_on_a_line || among_others)) return true;
    if (folded.size() > word.size() && folded.starts_with(word) && folded[word.size()] == ' ') {
      const std::string_view rest = std::string_view(folded).substr(word.size() + 1);
      if (is_surname(rest.substr(0, rest.find(' ')))) return true;
    }
    if (const auto name = comma_name(e.text); name && fold_text(name->first) == word) return true;
  }
  return false;
}

}  // namespace

// Most schedules never ask: only a cell that holds such a word alone does,
// and each word is looked for once, in the texts that hold it.
bool CellParses::person_word(std::string_view folded_word) {
  if (const auto known = person_words_.find(folded_word); known != person_words_.end())
    return known->second;
  bool found = false;
  if (texts_) {
    const bool lines_count = !holiday_phrase_word(folded_word);
    texts_([&](std::string_view text) {
      if (!found && holds_ignoring_case(text, folded_word))
        found = names_person_by(text, folded_word, lines_count);
    });
  }
  person_words_.emplace(std::string(folded_word), found);
  return found;
}

bool CellParses::holiday_phrase_word(std::string_view folded_word) {
  if (const auto known = holiday_phrase_words_.find(folded_word);
      known != holiday_phrase_words_.end())
    return known->second;
  bool found = false;
  if (texts_) {
    texts_([&](std::string_view text) {
      if (found || !holds_ignoring_case(text, folded_word)) return;
      for (const std::string_view line : split_at(text, "\n")) {
        const std::string folded = fold_text(line);
        if (folded.size() > folded_word.size() && folded.starts_with(folded_word) &&
            folded[folded_word.size()] == ' ' && off_kind(folded) == OffKind::Holiday)
          found = true;
      }
    });
  }
  holiday_phrase_words_.emplace(std::string(folded_word), found);
  return found;
}

namespace detail {

CellParse parse_cell_in_full(std::string_view text, bool jobs_mode, const BookedName* booked,
                             const EvidenceSource* evidence) {
  std::string source(text);
  std::erase(source, '\r');
  const std::string folded = fold_text(source);
  CellParse cell;
  if (folded.empty()) return cell;
  if (is_job_status_word(folded)) cell.job_status = true;

  // A cell that holds nothing but one bracketed text ("(Shop)", "[Oak St]")
  // names the day's job or person, brackets or not: only a line beside
  // another is an aside. A bracketed time or part of day stays what it is.
  const std::string_view trimmed = trim_white_space(source);
  const std::string whole = collapse_spaces(trimmed);
  const auto lone = trimmed.find('\n') == std::string_view::npos ? bracketed(whole) : std::nullopt;
  if (lone && !part_of_day_of(*lone) && !time_range_only(*lone)) {
    parse_line(*lone, jobs_mode, cell, booked, evidence);
  } else {
    const std::vector<std::string_view> lines = split_at(source, "\n");
    // Two jobs each over a time of its own ("Oak St" / "(7-11)" / "Elm St" /
    // "(11:30-3:30)") need four lines at least.
    std::vector<LineRead> reads;
    if (lines.size() >= 4) reads.reserve(lines.size());
    // A line that is only a holiday's name that is also a first name
    // ("Easter"), read as the cell's holiday.
    std::optional<std::string> holiday_name;
    for (const auto line : lines) {
      const std::size_t first = cell.entries.size();
      const bool timed = cell.time.has_value();
      const bool had_status = cell.status.has_value();
      parse_line(line, jobs_mode, cell, booked, evidence);
      if (!jobs_mode && lines.size() >= 2 && !had_status && cell.status &&
          may_be_named_person(*cell.status, fold_text(line)))
        holiday_name = collapse_spaces(line);
      if (lines.size() >= 4 && !trim_white_space(line).empty()) {
        reads.push_back(
            {first, cell.entries.size(), time_alone(line), !timed && cell.time.has_value()});
      }
    }
    give_lines_their_times(reads, cell);
    // On its own line among other people's lines, it is one more person: a
    // holiday is not written as one of the day's crew. Where the schedule
    // writes the holiday's longer name ("Easter Monday"), it is the holiday.
    if (holiday_name && !cell.entries.empty() && cell.status &&
        may_be_named_person(*cell.status, fold_text(*holiday_name)) &&
        !(evidence != nullptr && (*evidence)().writes_holiday_phrase(fold_text(*holiday_name)))) {
      cell.status.reset();
      CellEntry entry;
      entry.text = std::move(*holiday_name);
      cell.entries.push_back(std::move(entry));
    }
  }

  if (cell.job_status && cell.entries.empty() && !cell.status) {
    if (const auto kind = off_kind(folded)) set_status(cell, {*kind, std::nullopt});
  }
  return cell;
}

}  // namespace detail

}  // namespace kestrova
