// The person pass: every written person name reduced to one entry per person
// key, the entries compared two by two by a fixed list of rules, the result
// grouped by resolve_groups. Only the pairs a candidate index proposes are
// compared: every pair the rules can join shares one of its keys.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text_hash.h"
#include "core/match/alike_texts.h"
#include "core/match/match_pairs.h"
#include "core/match/matching.h"
#include "core/match/names.h"
#include "core/match/written_texts.h"
#include "core/text/classify.h"
#include "core/text/text.h"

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

  // Worked out once per name rather than once per pair, and only once the
  // pass is sure to compare (see ScoredPeople): kept apart from the name.
  const SimilarityText* joined_text = nullptr;
  const SimilarityText* first_text = nullptr;
  std::vector<std::string> long_words;  // words of two bytes or more, sorted, no repeats
  std::span<const std::string_view> first_variants;
  bool first_is_first_name = false;  // asked only of first words of two bytes or more
  bool initials = false;             // written as two or three capitals alone ("TR", "J.A.M.")
  unsigned weight = 0;
  unsigned rest_weight = 0;
};

unsigned word_weight(std::string_view word) {
  return word.size() >= 2 ? 2 : 1;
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

// Whether a name opens with a subcontractor label ("Sub: ABC Plumbing",
// "Subcontractor - Reyes Roofing"): the label names no part of the firm.
bool opens_with_sub_label(std::string_view display, const std::vector<std::string>& words) {
  if (words.size() < 2) return false;
  const std::string& first = words.front();
  if (first != "sub" && first != "subs" && first != "subcontractor" && first != "subcon") {
    return false;
  }
  const std::string_view text = trim_white_space(display);
  if (text.size() <= first.size()) return false;
  const std::string_view after = trim_white_space(text.substr(first.size()));
  return !after.empty() && (after.front() == ':' || after.front() == '-');
}

// The words of a name with the short form its first name is known by taken
// out: "Robert "Bobby" Smith" and "Bobby (Robert) Smith" are Robert Smith and
// Bobby Smith. A bracketed or quoted word that no nickname relates to the
// first name stays ("Ann (Lee) Park").
void drop_known_as(std::string_view display, std::vector<std::string>& words) {
  if (words.size() < 3 || display.find_first_of("\"(\xE2") == std::string_view::npos) return;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kMarks = {
      {{"\"", "\""}, {"(", ")"}, {"\u201C", "\u201D"}}};
  for (const auto& [open, close] : kMarks) {
    const std::size_t start = display.find(open);
    if (start == std::string_view::npos) continue;
    const std::size_t end = display.find(close, start + open.size());
    if (end == std::string_view::npos) continue;
    const std::vector<std::string> inner =
        text_words(display.substr(start + open.size(), end - start - open.size()));
    // The bracket's place among the words: the words of the text before it.
    const std::size_t at = text_words(display.substr(0, start)).size();
    if (inner.size() != 1 || at == 0 || at + 1 >= words.size() || words[at] != inner[0]) continue;
    if (nickname_related(words[0], inner[0])) {
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
      return;
    }
  }
}

// Whether a name is written as a person's initials: two or three capital
// letters, with or without full stops, and nothing else.
bool written_as_initials(std::string_view display) {
  std::size_t letters = 0;
  for (char c : trim_white_space(display)) {
    if (c >= 'A' && c <= 'Z') {
      ++letters;
    } else if (c != '.') {
      return false;
    }
  }
  return letters >= 2 && letters <= 3;
}

// The initials of a name of two or three words: the first letter of each.
std::string initials_of(const Person& p) {
  if (p.rest.empty() || p.rest.size() > 2 || p.first.empty()) return {};
  std::string out(1, p.first[0]);
  for (const std::string& w : p.rest) {
    if (w.empty()) return {};
    out += w[0];
  }
  return out;
}

Person person_parts(const std::string& display) {
  Person p;
  p.initials = written_as_initials(display);
  std::vector<std::string> words;
  if (display.find(',') == std::string::npos) {
    // Not reordered: the kind is read from the same folded form and words.
    const std::string folded = fold_text(display);
    words = folded_words(folded);
    p.kind = person_kind_of_folded(folded, words);
    drop_known_as(display, words);
  } else {
    words = text_words(reordered(display));
    p.kind = person_kind(display);
  }
  if (opens_with_sub_label(display, words)) words.erase(words.begin());
  const auto gen = std::ranges::find_if(words, is_generational_word);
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
  p.first_variants = nickname_variants(p.first);
  p.first_is_first_name = p.first.size() >= 2 && is_first_name(p.first);
  return p;
}

// Only pairs with something in common are compared at all. The cheap exact
// tests come first; Jaro-Winkler only when they all fail.
bool worth_a_look(const Person& a, const Person& b) {
  const std::u32string_view fa = a.first_text->scalars();
  const std::u32string_view fb = b.first_text->scalars();
  if (fa.empty() || fb.empty()) {
    if (fa.empty() && fb.empty()) return true;
  } else if (fa[0] == fb[0]) {
    return true;
  }
  return nickname_related(a.first, a.first_variants, b.first, b.first_variants) ||
         share_an_element(a.long_words, b.long_words) ||
         similar_at_least(*a.joined_text, *b.joined_text, kLookAlike);
}

// LooksAlike is an unsure pair whose names only look alike (a letter or two
// apart), rather than one a short form of the other: what the schedule
// writes elsewhere can part those (see match_people).
enum class Outcome { None, Spelling, Nickname, Unsure, LooksAlike, Fits, MiddleInitial };

// How two first words can be one name.
enum class Route { Same, InitialA, InitialB, Other };

// Surnames this long or longer that differ in one letter are asked about;
// shorter ones ("Li", "Ng", "Lee") differ too often between two people.
constexpr std::size_t kOneLetterApartMin = 4;

// Words that begin a surname of more than one word ("Mc Donald", "de la
// Cruz", "Van Dyke"): no middle name.
bool is_surname_particle(std::string_view word) {
  static constexpr std::array<std::string_view, 14> kParticles = {
      "mc", "mac", "de", "del", "della", "la", "le", "di", "da", "du", "van", "von", "der", "st"};
  return std::ranges::find(kParticles, word) != kParticles.end();
}

// Whether a word put in before the last word can be a middle name or initial.
bool is_middle_word(std::string_view word) {
  return word.size() == 1 || !is_surname_particle(word);
}

// Whether `longer` is `shorter` with one word put in before its last word: a
// middle initial or name ("l gomez", "elena gomez" and "gomez").
bool middle_initial_apart(std::span<const std::string> longer,
                          std::span<const std::string> shorter) {
  if (shorter.empty() || longer.size() != shorter.size() + 1) return false;
  for (std::size_t p = 0; p + 1 < longer.size(); ++p) {
    if (!is_middle_word(longer[p])) continue;
    if (std::equal(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(p),
                   shorter.begin()) &&
        std::equal(longer.begin() + static_cast<std::ptrdiff_t>(p) + 1, longer.end(),
                   shorter.begin() + static_cast<std::ptrdiff_t>(p))) {
      return true;
    }
  }
  return false;
}

// Whether two words differ in exactly one letter: one changed, added or left
// out ("dias" and "diaz", "smith" and "smyth"). Words with digits are numbers,
// not names.
bool one_letter_apart(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() - b.size() > 1 || b.size() < kOneLetterApartMin) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (std::ranges::any_of(a, digit) || std::ranges::any_of(b, digit)) return false;
  std::size_t front = 0;
  while (front < b.size() && a[front] == b[front]) ++front;
  if (a.size() == b.size()) {
    return front < a.size() && a.substr(front + 1) == b.substr(front + 1);
  }
  return a.substr(front + 1) == b.substr(front);
}

// Whether two word lists are the same but for one word, which differs in
// one letter.
bool one_word_one_letter_apart(std::span<const std::string> a, std::span<const std::string> b) {
  if (a.size() != b.size()) return false;
  std::size_t differing = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k]) continue;
    if (++differing > 1 || !one_letter_apart(a[k], b[k])) return false;
  }
  return differing == 1;
}

// initial_fits from what the names already know of the other first word
// rather than looked up again for every pair.
bool initial_fits_person(const Person& initial, const Person& other, bool has_more_words) {
  return initial_fits(initial.first, other.first, other.first_variants, other.first_is_first_name,
                      has_more_words);
}

// First words that can be one name, further words that differ. Only a middle
// initial, present on one side, is matched: the name without it stands for the
// one with it, when that name is the only one it fits. Further words that
// differ in one letter of one word, with the same first word, may be a typo:
// asked about.
Outcome further_words_apart(const Person& a, const Person& b, Route route) {
  if (route != Route::Same) return Outcome::None;
  if (middle_initial_apart(a.rest, b.rest) || middle_initial_apart(b.rest, a.rest)) {
    if (a.first == b.first || nickname_sure(a.first, a.first_variants, b.first, b.first_variants))
      return Outcome::MiddleInitial;
    return Outcome::Unsure;
  }
  if (a.first == b.first && one_word_one_letter_apart(a.rest, b.rest)) return Outcome::LooksAlike;
  return Outcome::None;
}

// A name's words with no space between them.
std::string squashed(std::string_view joined) {
  std::string out;
  out.reserve(joined.size());
  for (char c : joined) {
    if (c != ' ') out += c;
  }
  return out;
}

// Whether two names of three words or more on one side, and fewer on the
// other, are the same letters split otherwise ("Sean Mc Donald", "Sean
// McDonald").
bool split_otherwise(const Person& a, const Person& b) {
  if (a.rest.size() == b.rest.size() || std::max(a.rest.size(), b.rest.size()) < 2) return false;
  std::size_t i = 0;
  std::size_t j = 0;
  const std::string_view x = a.joined;
  const std::string_view y = b.joined;
  while (true) {
    while (i < x.size() && x[i] == ' ') ++i;
    while (j < y.size() && y[j] == ' ') ++j;
    if (i == x.size() || j == y.size()) return i == x.size() && j == y.size();
    if (x[i++] != y[j++]) return false;
  }
}

// Whether `with` is `without` with one initial before its first word.
bool initial_before(const Person& with, const Person& without) {
  return with.first.size() == 1 && !without.rest.empty() &&
         with.rest.size() == without.rest.size() + 1 && with.rest.front() == without.first &&
         std::equal(without.rest.begin(), without.rest.end(), with.rest.begin() + 1);
}

// The rules. Every pair with an outcome other than None must be among the
// candidates below: a rule that joins names by something new needs its key
// in candidate_pairs too (the pair tests compare the two on random names).
Outcome compare_people(const Person& a, const Person& b) {
  if (!worth_a_look(a, b)) return Outcome::None;
  if (a.suffix && b.suffix && *a.suffix != *b.suffix) return Outcome::None;
  if (a.joined == b.joined) return Outcome::Spelling;
  // The same letters split otherwise: "Mc Donald", "O Neil", "de la Cruz".
  if (split_otherwise(a, b)) return Outcome::Spelling;
  if (a.kind != PersonKind::Employee || b.kind != PersonKind::Employee) return Outcome::None;
  // Initials alone ("TR") may be the one person they fit: asked about.
  if ((a.initials && !b.initials && a.joined == initials_of(b)) ||
      (b.initials && !a.initials && b.joined == initials_of(a)))
    return Outcome::Unsure;
  // A first initial before the name the person goes by: "J. Carlos Rivera"
  // and "Carlos Rivera".
  if (initial_before(a, b) || initial_before(b, a)) return Outcome::MiddleInitial;
  const bool a_single = a.rest.empty();
  const bool b_single = b.rest.empty();
  const bool single = a_single || b_single;

  // Only a one-byte word is an initial: the size test spares most pairs the
  // call to initial_fits.
  Route route = Route::Other;
  if (a.first == b.first) {
    route = Route::Same;
  } else if (a.first.size() == 1 && initial_fits_person(a, b, !b.rest.empty())) {
    route = Route::InitialA;
  } else if (b.first.size() == 1 && initial_fits_person(b, a, !a.rest.empty())) {
    route = Route::InitialB;
  } else if (nickname_related(a.first, a.first_variants, b.first, b.first_variants)) {
    route = Route::Same;
  }

  if (route != Route::Other) {
    const WordsCompare c = compare_words(a.rest, b.rest);
    if (c == WordsCompare::Close) return a.first == b.first ? Outcome::LooksAlike : Outcome::Unsure;
    if (c == WordsCompare::Different) return further_words_apart(a, b, route);
    if (single) return Outcome::Unsure;
    if (route == Route::Same && c == WordsCompare::Same) {
      if (a.first == b.first) return Outcome::Spelling;
      // A nickname of different names ("Sam": Samuel or Samantha) is asked
      // about; one of a name spelt several ways ("Steve": Stephen or Steven)
      // is sure.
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

  // A one-word name that is the other's last word: the surname alone, unless
  // the word is a first name too ("Moses" beside "Tyree Moses"), which may
  // be another person's first name: asked about.
  const bool a_last_of_b = a_single && !b_single && a.first == b.rest.back();
  const bool b_last_of_a = b_single && !a_single && a.rest.back() == b.first;
  const auto surname_alone = [&](const Person& lone) {
    return lone.first_is_first_name ? Outcome::Unsure : Outcome::Fits;
  };
  if (similar_at_least(*a.first_text, *b.first_text, kLookAlike)) {
    const WordsCompare c = compare_words(a.rest, b.rest);
    if (c == WordsCompare::Same || c == WordsCompare::Initial) {
      if (a_single && !b_single) return a_last_of_b ? surname_alone(a) : Outcome::LooksAlike;
      if (b_single && !a_single) return b_last_of_a ? surname_alone(b) : Outcome::LooksAlike;
      return Outcome::LooksAlike;
    }
  }
  if (a_last_of_b) return surname_alone(a);
  if (b_last_of_a) return surname_alone(b);
  if (single && similar_at_least(*a.joined_text, *b.joined_text, kLookAlike)) {
    return Outcome::LooksAlike;
  }
  return Outcome::None;
}

// The index's own margin under the rules' thresholds, so that rounding can
// only add a candidate, never lose one.
constexpr double kIndexSlack = 1e-6;

// Gives each distinct text a small number, in order of first sight.
class WordIds {
 public:
  std::uint32_t id(std::string_view word) {
    const auto [it, inserted] = ids_.try_emplace(word, static_cast<std::uint32_t>(words_.size()));
    if (inserted) words_.push_back(word);
    return it->second;
  }
  std::span<const std::string_view> words() const { return words_; }

 private:
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  std::vector<std::string_view> words_;
};

constexpr std::uint32_t kNoWord = UINT32_MAX;

// What the index knows of one name.
struct NameKeys {
  std::uint32_t first = kNoWord;   // the first word
  std::uint32_t next = kNoWord;    // the second word, when there is one
  std::uint32_t last = kNoWord;    // the last word, when there are two or more
  std::uint32_t rest = kNoWord;    // every word after the first, as one text
  std::int16_t next_initial = -1;  // the second word's first byte
  std::int16_t initial_rest = -1;  // the byte when the rest is one one-byte word
  // The rest without a middle initial, one text per one-byte word before the
  // last word (most names have none).
  std::vector<std::uint32_t> rest_without_initial;
};

std::uint64_t pair_key(std::uint64_t a, std::uint64_t b) {
  return (a << 32) | b;
}

// Collects candidate pairs (smaller id first) as pair codes.
class Candidates {
 public:
  explicit Candidates(std::size_t most) : most_(most) {}
  void add(NameId a, NameId b) {
    if (a == b || added_ > most_) return;
    ++added_;
    if (blocks_.empty() || blocks_.back().size() == kBlock) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlock);
    }
    blocks_.back().push_back(a < b ? id_pair_code(a, b) : id_pair_code(b, a));
  }
  template <class Range>
  void add_all(NameId a, const Range& others) {
    for (NameId b : others) add(a, b);
  }
  // For a relation that finds each pair from both of its names: only from
  // the smaller id, so the pair is added once rather than twice.
  void add_from_smaller(NameId a, NameId b) {
    if (a < b) add(a, b);
  }
  // Whether more pairs were added than the most allowed (the rest were
  // dropped).
  bool over() const { return added_ > most_; }

  // Visits every pair once, ascending (smaller id, then larger), and gives
  // back the pairs keep(i, j) is true of, in the same order. names: one more
  // than the largest id. The codes are put in runs by their smaller id (a
  // counting sort), then each short run is sorted by its larger id: cheaper
  // than comparing whole codes. No list of all pairs is made: a pair is often
  // added two or three times, thousands of names alike give millions, and the
  // kept pairs are written over the larger ids already visited.
  template <class Keep>
  std::vector<IdPair> keep_pairs(std::size_t names, Keep keep) && {
    std::vector<std::uint32_t> start(names + 1, 0);
    std::size_t added = 0;
    for (const std::vector<std::uint64_t>& block : blocks_) {
      added += block.size();
      for (std::uint64_t code : block) ++start[(code >> 32) + 1];
    }
    for (std::size_t i = 0; i < names; ++i) start[i + 1] += start[i];
    std::vector<NameId> larger(added);
    {
      std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
      for (std::vector<std::uint64_t>& block : blocks_) {
        for (std::uint64_t code : block) larger[next[code >> 32]++] = code & UINT32_MAX;
        std::vector<std::uint64_t>().swap(block);
      }
    }
    blocks_.clear();
    // Each run sorted and visited without its repeats; the kept larger ids
    // of run i then end at kept_end[i].
    std::vector<std::uint32_t> kept_end(names, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names; ++i) {
      const auto run = std::span(larger).subspan(start[i], start[i + 1] - start[i]);
      std::ranges::sort(run);
      const auto end = std::unique(run.begin(), run.end());
      std::uint32_t write = start[i];
      for (auto j = run.begin(); j != end; ++j) {
        if (keep(static_cast<NameId>(i), *j)) larger[write++] = *j;
      }
      kept_end[i] = write;
      kept += write - start[i];
    }
    std::vector<IdPair> out;
    out.reserve(kept);
    for (std::size_t i = 0; i < names; ++i) {
      for (std::uint32_t k = start[i]; k < kept_end[i]; ++k) {
        out.emplace_back(static_cast<NameId>(i), larger[k]);
      }
    }
    return out;
  }

 private:
  // Thousands of names alike add tens of millions of codes, most of them two
  // or three times over. Kept in blocks of a fixed size, so that the list
  // never holds its old and its doubled copy at once (half again the codes'
  // own size, the read's peak), and each block is freed once its codes are
  // placed.
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::vector<std::uint64_t>> blocks_;
  std::size_t most_;
  std::size_t added_ = 0;
};

using Members = std::vector<NameId>;

// Names by a number key, in one list sorted once all are in: a name's
// partners under one key are a run, with no hash node and no list per key.
// Each key's run is found in an open table made once sorted: most keys looked
// up are missing (a first name alike with another, with the other's surname),
// and a missing key is told in a probe or two, where halving the list took a
// dozen steps through memory.
class KeyedNames {
 public:
  void add(std::uint64_t key, NameId name) { entries_.emplace_back(key, name); }
  void sort() {
    std::ranges::sort(entries_);
    std::size_t runs = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      runs += i == 0 || entries_[i].first != entries_[i - 1].first;
    std::size_t size = 16;
    while (size < 2 * runs) size *= 2;
    slots_.assign(size, Slot{});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (i > 0 && entries_[i].first == entries_[i - 1].first) continue;
      std::size_t at = slot_of(entries_[i].first);
      while (slots_[at].end != 0) at = (at + 1) & (slots_.size() - 1);
      std::size_t end = i + 1;
      while (end < entries_.size() && entries_[end].first == entries_[i].first) ++end;
      slots_[at] = {entries_[i].first, static_cast<std::uint32_t>(i),
                    static_cast<std::uint32_t>(end)};
    }
  }
  template <class Visit>
  void visit(std::uint64_t key, Visit visit) const {
    if (slots_.empty()) return;
    for (std::size_t at = slot_of(key);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.end == 0) return;
      if (slot.key != key) continue;
      for (std::uint32_t i = slot.begin; i < slot.end; ++i) visit(entries_[i].second);
      return;
    }
  }

 private:
  // One key's run of entries; an end of 0 marks a free slot.
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  std::size_t slot_of(std::uint64_t key) const {
    return static_cast<std::size_t>(TextHash::mix(key, key >> 32)) & (slots_.size() - 1);
  }

  std::vector<std::pair<std::uint64_t, NameId>> entries_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
};

template <class Key>
const Members* members_of(const std::unordered_map<Key, Members>& map, Key key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// A word with one of its letters taken out (none when `cut` is its size),
// read in place.
struct CutWord {
  std::string_view word;
  std::uint32_t cut = 0;

  std::size_t size() const { return word.size() - (cut < word.size() ? 1 : 0); }
  char operator[](std::size_t k) const { return word[k < cut ? k : k + 1]; }
  friend bool operator==(const CutWord& a, const CutWord& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }
};

// The pairs of words (positions in words) that may be one_letter_apart, and
// some more: two such words share the text left when one letter is taken out
// of each, or of the longer one. Each word and each of its cuts is keyed by
// the hash of its text, the word and the cut in one sorted list: no table of
// texts is built. Texts of one hash are compared before they are paired.
std::vector<std::pair<std::uint32_t, std::uint32_t>> one_letter_apart_pairs(
    std::span<const std::string_view> words) {
  struct Keyed {
    std::uint64_t hash;
    std::uint64_t word_and_cut;  // the word's position, then the cut
  };
  std::vector<Keyed> keyed;
  std::string text;
  for (std::uint32_t w = 0; w < words.size(); ++w) {
    const std::string_view word = words[w];
    if (word.size() < kOneLetterApartMin) continue;
    for (std::size_t cut = 0; cut <= word.size(); ++cut) {
      text.assign(word);
      if (cut < word.size()) text.erase(cut, 1);
      keyed.push_back({TextHash()(text), std::uint64_t{w} << 32 | cut});
    }
  }
  std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.word_and_cut < b.word_and_cut;
  });
  const auto cut_word = [&](const Keyed& k) {
    return CutWord{words[k.word_and_cut >> 32], static_cast<std::uint32_t>(k.word_and_cut)};
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  // Per text within a run of one hash, its words once each, ascending (a
  // word may give one text twice: "ll" cut at either "l").
  std::vector<bool> grouped;
  std::vector<std::uint32_t> members;
  for (std::size_t begin = 0; begin < keyed.size();) {
    std::size_t end = begin + 1;
    while (end < keyed.size() && keyed[end].hash == keyed[begin].hash) ++end;
    if (end - begin == 1) {  // one text of one word: no pair
      begin = end;
      continue;
    }
    grouped.assign(end - begin, false);
    for (std::size_t i = begin; i < end; ++i) {
      if (grouped[i - begin]) continue;
      const CutWord first = cut_word(keyed[i]);
      members.clear();
      for (std::size_t j = i; j < end; ++j) {
        if (grouped[j - begin] || !(cut_word(keyed[j]) == first)) continue;
        grouped[j - begin] = true;
        const auto w = static_cast<std::uint32_t>(keyed[j].word_and_cut >> 32);
        if (members.empty() || members.back() != w) members.push_back(w);
      }
      for (std::size_t x = 0; x < members.size(); ++x) {
        for (std::size_t y = x + 1; y < members.size(); ++y)
          out.emplace_back(members[x], members[y]);
      }
    }
    begin = end;
  }
  return out;
}

// Within a group of names whose first words can be one name (the same word, a
// nickname, an initial), the pairs whose remaining words do not differ: one
// side has none, the second words are equal or alike, or one side is a lone
// initial of the other's second word. queries are paired with members. In a
// group paired with itself, every key but the middle initial's finds a pair
// from both its names: it is added from the smaller one only.
void pairs_in_group(std::span<const NameId> queries, std::span<const NameId> members,
                    std::span<const NameKeys> keys,
                    const std::vector<std::vector<std::uint32_t>>& alike_next, Candidates& out) {
  const bool itself = queries.data() == members.data() && queries.size() == members.size();
  const auto add_both_ways = [&](NameId q, NameId m) {
    if (itself) {
      out.add_from_smaller(q, m);
    } else {
      out.add(q, m);
    }
  };
  const auto add_all_both_ways = [&](NameId q, std::span<const NameId> others) {
    for (NameId m : others) add_both_ways(q, m);
  };
  // Small groups are simply paired whole.
  constexpr std::size_t kSmallGroup = 8;
  if (queries.size() * members.size() <= kSmallGroup * kSmallGroup) {
    for (NameId q : queries) add_all_both_ways(q, members);
    return;
  }
  Members alone;
  KeyedNames by_rest;
  KeyedNames by_next;
  KeyedNames by_next_initial;
  KeyedNames by_initial_rest;
  for (NameId m : members) {
    const NameKeys& k = keys[m];
    if (k.next == kNoWord) {
      alone.push_back(m);
      continue;
    }
    by_rest.add(k.rest, m);
    by_next.add(k.next, m);
    if (k.next_initial >= 0) by_next_initial.add(static_cast<std::uint64_t>(k.next_initial), m);
    if (k.initial_rest >= 0) by_initial_rest.add(static_cast<std::uint64_t>(k.initial_rest), m);
  }
  by_rest.sort();
  by_next.sort();
  by_next_initial.sort();
  by_initial_rest.sort();
  for (NameId q : queries) {
    const NameKeys& k = keys[q];
    if (k.next == kNoWord) {
      add_all_both_ways(q, members);
      continue;
    }
    const auto pair_with = [&](NameId m) { add_both_ways(q, m); };
    add_all_both_ways(q, alone);
    // The name with the middle initial finds the one without, not the other
    // way round.
    for (std::uint32_t r : k.rest_without_initial) {
      by_rest.visit(r, [&](NameId m) { out.add(q, m); });
    }
    by_next.visit(k.next, pair_with);
    for (std::uint32_t w : alike_next[k.next]) by_next.visit(w, pair_with);
    if (k.initial_rest >= 0) {
      by_next_initial.visit(static_cast<std::uint64_t>(k.initial_rest), pair_with);
    }
    if (k.next_initial >= 0) {
      by_initial_rest.visit(static_cast<std::uint64_t>(k.next_initial), pair_with);
    }
  }
}

// The names' first words, second words and last words by number, and which
// first (second) words are alike: the part of the index that needs only the
// words. Thousands of names alike are given up on here, before the names'
// texts for scoring and the rest of the index take memory. Nothing once the
// alike words give more than most pairs.
struct AlikeWords {
  WordIds words;
  std::vector<NameKeys> keys;  // first, next and last only
  std::vector<std::vector<std::uint32_t>> alike_first;
  std::vector<std::vector<std::uint32_t>> alike_next;
};

std::optional<AlikeWords> alike_words(std::span<const Person> people, std::size_t most) {
  AlikeWords alike;
  WordIds& words = alike.words;
  std::vector<NameKeys>& keys = alike.keys;
  keys.resize(people.size());
  for (NameId i = 0; i < people.size(); ++i) {
    const Person& p = people[i];
    NameKeys& k = keys[i];
    k.first = words.id(p.first);
    if (p.rest.empty()) continue;
    k.next = words.id(p.rest.front());
    k.last = words.id(p.rest.back());
  }

  // Alike first words (the rules' look-alike test on first words) and alike
  // second words (their near-same-word test), over distinct words only.
  std::vector<std::string_view> firsts;
  std::vector<std::string_view> nexts;
  std::vector<std::uint32_t> first_slot(words.words().size(), kNoWord);
  std::vector<std::uint32_t> next_slot(words.words().size(), kNoWord);
  for (const NameKeys& k : keys) {
    if (first_slot[k.first] == kNoWord) {
      first_slot[k.first] = static_cast<std::uint32_t>(firsts.size());
      firsts.push_back(words.words()[k.first]);
    }
    if (k.next != kNoWord && next_slot[k.next] == kNoWord) {
      next_slot[k.next] = static_cast<std::uint32_t>(nexts.size());
      nexts.push_back(words.words()[k.next]);
    }
  }
  const auto alike_first_slots = alike_texts_within(firsts, kLookAlike - kIndexSlack, most);
  if (!alike_first_slots) return std::nullopt;
  auto alike_next_slots = alike_texts_within(nexts, kNearlySameWord - kIndexSlack, most);
  if (!alike_next_slots) return std::nullopt;
  // Back to word ids.
  std::vector<std::vector<std::uint32_t>>& alike_first = alike.alike_first;
  std::vector<std::vector<std::uint32_t>>& alike_next = alike.alike_next;
  alike_first.resize(words.words().size());
  alike_next.resize(words.words().size());
  // Second words one letter apart are alike too (the rules ask about them),
  // however unlike Jaro-Winkler finds them.
  for (const auto& [x, y] : one_letter_apart_pairs(nexts)) {
    (*alike_next_slots)[x].push_back(y);
    (*alike_next_slots)[y].push_back(x);
  }
  for (std::uint32_t w = 0; w < words.words().size(); ++w) {
    if (first_slot[w] != kNoWord) {
      for (std::uint32_t s : (*alike_first_slots)[first_slot[w]]) {
        alike_first[w].push_back(words.id(firsts[s]));
      }
    }
    if (next_slot[w] != kNoWord) {
      for (std::uint32_t s : (*alike_next_slots)[next_slot[w]]) {
        alike_next[w].push_back(words.id(nexts[s]));
      }
    }
  }
  return alike;
}

// The pairs compare_people can give an outcome other than None, and some
// more: the rules decide. Each branch of the rules has its key here:
// - first words that can be one name (equal, nickname-related, an initial and
//   a word it begins, directly or through a nickname), with remaining words
//   that do not differ;
// - first words alike, with the same remaining words, or a lone initial for
//   the other's second word;
// - a one-word name and any name: first words alike, the one word being the
//   other's last word, or the whole names alike.
// alike: what alike_words found of the same names.
std::optional<Candidates> candidate_pairs(std::span<const Person> people, AlikeWords alike,
                                          std::size_t most) {
  const WordIds& words = alike.words;
  std::vector<NameKeys>& keys = alike.keys;
  const std::vector<std::vector<std::uint32_t>>& alike_first = alike.alike_first;
  const std::vector<std::vector<std::uint32_t>>& alike_next = alike.alike_next;
  WordIds rests;
  std::deque<std::string> rests_without_initial;          // the texts rests' views point into
  std::unordered_map<std::string_view, Members> by_name;  // first word or a full name for it
  std::unordered_map<char, Members> initials;             // one-byte first words
  std::unordered_map<char, Members> by_letter;  // first words of two bytes or more, by letters
  for (NameId i = 0; i < people.size(); ++i) {
    const Person& p = people[i];
    NameKeys& k = keys[i];
    by_name[p.first].push_back(i);
    for (std::string_view full : p.first_variants) {
      if (full != p.first) by_name[full].push_back(i);
    }
    if (p.first.size() == 1) {
      initials[p.first[0]].push_back(i);
    } else if (p.first.size() >= 2) {
      std::string letters(1, p.first[0]);
      for (std::string_view full : p.first_variants) {
        if (!full.empty() && letters.find(full[0]) == std::string::npos) letters += full[0];
      }
      for (char c : letters) by_letter[c].push_back(i);
    }
    if (p.rest.empty()) continue;
    k.rest = rests.id(std::string_view(p.joined).substr(p.first.size() + 1));
    if (!p.rest.front().empty()) k.next_initial = static_cast<unsigned char>(p.rest.front()[0]);
    if (p.rest.size() == 1 && p.rest.front().size() == 1) k.initial_rest = k.next_initial;
    for (std::size_t at = 0; at + 1 < p.rest.size(); ++at) {
      if (!is_middle_word(p.rest[at])) continue;
      std::string& text = rests_without_initial.emplace_back();
      for (std::size_t w = 0; w < p.rest.size(); ++w) {
        if (w == at) continue;
        if (!text.empty()) text += ' ';
        text += p.rest[w];
      }
      k.rest_without_initial.push_back(rests.id(text));
    }
  }

  Candidates out(most);
  // First words that can be one name.
  for (const auto& [name, members] : by_name) {
    pairs_in_group(members, members, keys, alike_next, out);
  }
  for (const auto& [letter, queries] : initials) {
    if (const Members* members = members_of(by_letter, letter)) {
      pairs_in_group(queries, *members, keys, alike_next, out);
    }
  }

  // First words alike: the same remaining words, or a lone initial for the
  // other's second word; a one-word name with any name.
  // Per word id (ids are dense): no hash node per word.
  std::vector<Members> by_first(words.words().size());
  KeyedNames by_first_and_rest;
  KeyedNames by_first_and_next_initial;
  std::vector<Members> by_last(words.words().size());
  for (NameId i = 0; i < people.size(); ++i) {
    const NameKeys& k = keys[i];
    by_first[k.first].push_back(i);
    if (k.next == kNoWord) continue;
    by_first_and_rest.add(pair_key(k.first, k.rest), i);
    if (k.next_initial >= 0) {
      by_first_and_next_initial.add(pair_key(k.first, static_cast<std::uint64_t>(k.next_initial)),
                                    i);
    }
    by_last[k.last].push_back(i);
  }
  by_first_and_rest.sort();
  by_first_and_next_initial.sort();
  std::vector<NameId> one_word;
  for (NameId i = 0; i < people.size(); ++i) {
    const NameKeys& k = keys[i];
    // The first word itself and each word alike with it.
    const auto with_first = [&](std::uint32_t f) {
      if (k.next == kNoWord) {
        out.add_all(i, by_first[f]);
        return;
      }
      // Alike first words and equal rests: found from both names.
      by_first_and_rest.visit(pair_key(f, k.rest), [&](NameId j) { out.add_from_smaller(i, j); });
      if (k.initial_rest >= 0) {
        const std::uint64_t key = pair_key(f, static_cast<std::uint64_t>(k.initial_rest));
        by_first_and_next_initial.visit(key, [&](NameId j) { out.add(i, j); });
      }
    };
    for (std::uint32_t f : alike_first[k.first]) with_first(f);
    with_first(k.first);
    if (k.next != kNoWord) continue;
    one_word.push_back(i);
    out.add_all(i, by_last[k.first]);
  }
  // The same letters split otherwise, and a name with a first initial before
  // the name without it: a few names each, by their texts.
  {
    // Initials alone and the names they are the initials of.
    std::unordered_map<std::string_view, Members> by_initials;
    for (NameId i = 0; i < people.size(); ++i) {
      if (people[i].initials) by_initials[people[i].joined].push_back(i);
    }
    if (!by_initials.empty()) {
      for (NameId i = 0; i < people.size(); ++i) {
        if (const Members* m = members_of(by_initials, std::string_view(initials_of(people[i]))))
          out.add_all(i, *m);
      }
    }
    // The side with more words has three or more: only those are keyed.
    std::unordered_map<std::string, Members> split;
    for (NameId i = 0; i < people.size(); ++i) {
      if (people[i].rest.size() >= 2) split[squashed(people[i].joined)].push_back(i);
    }
    std::unordered_map<std::string_view, Members> initial_led;  // by the text after the initial
    for (NameId i = 0; i < people.size(); ++i) {
      const Person& p = people[i];
      if (p.first.size() == 1 && p.rest.size() >= 2)
        initial_led[std::string_view(p.joined).substr(2)].push_back(i);
    }
    if (!split.empty()) {
      for (NameId i = 0; i < people.size(); ++i) {
        const auto it = split.find(squashed(people[i].joined));
        if (it != split.end()) out.add_all(i, it->second);
      }
    }
    if (!initial_led.empty()) {
      for (NameId i = 0; i < people.size(); ++i) {
        if (const Members* led = members_of(initial_led, std::string_view(people[i].joined)))
          out.add_all(i, *led);
      }
    }
  }
  // A one-word name and any name alike as a whole.
  std::vector<const SimilarityText*> joined;
  joined.reserve(people.size());
  for (const Person& p : people) joined.push_back(p.joined_text);
  std::vector<bool> single(people.size(), false);
  for (NameId i : one_word) single[i] = true;
  const auto alike_whole = alike_pairs_within(joined, single, kLookAlike - kIndexSlack, most);
  if (!alike_whole) return std::nullopt;
  for (const auto& [i, j] : *alike_whole) out.add(i, j);
  if (out.over()) return std::nullopt;
  return out;
}

// Adds the outcome of comparing names i < j to the pass's lists.
void note_outcome(std::span<const Person> people, NameId i, NameId j, Outcome outcome,
                  PairLists& pairs) {
  switch (outcome) {
    case Outcome::Spelling:
      pairs.sure.push_back({i, j, MatchReason::Spelling});
      break;
    case Outcome::Nickname:
      pairs.sure.push_back({i, j, MatchReason::Nickname});
      break;
    case Outcome::Unsure:
    case Outcome::LooksAlike:
      pairs.unsure.emplace_back(i, j);
      break;
    case Outcome::Fits:
    case Outcome::MiddleInitial: {
      const bool i_short = people[i].weight < people[j].weight;
      const NameId short_form = i_short ? i : j;
      auto [fits, first] = pairs.fits.try_emplace(short_form);
      fits->second.push_back(i_short ? j : i);
      // The short name's match is a middle initial's only when every name
      // it fits has one more than it.
      if (outcome == Outcome::Fits) {
        pairs.middle_initial.erase(short_form);
      } else if (first) {
        pairs.middle_initial.insert(short_form);
      }
      break;
    }
    case Outcome::None:
      break;
  }
}

// Two rows of one people grid are two employees: two full names on them
// that a nickname or a middle initial would join are asked about. A short form
// ("Rick K" for "Richard Keller") still stands for the one name it fits.
Outcome between_rows(Outcome outcome, const GridDays* grid_days, NameId i, NameId j) {
  if (grid_days == nullptr || (outcome != Outcome::Nickname && outcome != Outcome::MiddleInitial)) {
    return outcome;
  }
  return share_an_element((*grid_days)[i], (*grid_days)[j]) ? Outcome::Unsure : outcome;
}

std::vector<Person> people_of(std::span<const std::string> names) {
  std::vector<Person> people;
  people.reserve(names.size());
  for (const std::string& name : names) people.push_back(person_parts(name));
  return people;
}

// The names with their texts for scoring, which the names point into.
struct ScoredPeople {
  explicit ScoredPeople(std::vector<Person> named) : people(std::move(named)) {
    texts.reserve(2 * people.size());
    for (Person& p : people) {
      p.joined_text = &texts.emplace_back(p.joined);
      p.first_text = &texts.emplace_back(p.first);
    }
  }
  ScoredPeople(const ScoredPeople&) = delete;
  ScoredPeople& operator=(const ScoredPeople&) = delete;

  std::vector<Person> people;
  std::vector<SimilarityText> texts;
};

}  // namespace

std::optional<PairLists> person_pairs(std::span<const std::string> names,
                                      const KeptApart& kept_apart, std::vector<PersonKind>* kinds,
                                      const GridDays* grid_days, std::size_t most_candidates) {
  std::vector<Person> named = people_of(names);
  if (kinds) {
    kinds->clear();
    kinds->reserve(named.size());
    for (const Person& p : named) kinds->push_back(p.kind);
  }
  std::optional<AlikeWords> alike = alike_words(named, most_candidates);
  if (!alike) return std::nullopt;
  const auto shared_people = std::make_shared<const ScoredPeople>(std::move(named));
  const std::vector<Person>& people = shared_people->people;
  std::optional<Candidates> candidates =
      candidate_pairs(people, std::move(*alike), most_candidates);
  if (!candidates) return std::nullopt;
  PairLists pairs;
  pairs.unsure = std::move(*candidates).keep_pairs(people.size(), [&](NameId i, NameId j) {
    const Outcome outcome = between_rows(compare_people(people[i], people[j]), grid_days, i, j);
    if (outcome == Outcome::None || kept_apart.contains(id_pair_code(i, j))) return false;
    if (outcome == Outcome::LooksAlike) pairs.looks_alike.emplace_back(i, j);
    if (outcome == Outcome::Unsure || outcome == Outcome::LooksAlike) return true;
    note_outcome(people, i, j, outcome, pairs);
    return false;
  });
  std::ranges::sort(pairs.looks_alike);
  // Two names the rules give no pair are two people: their groups are not
  // asked about when they come to be shown by them.
  pairs.unlike = [shared_people](NameId x, NameId y) {
    return compare_people(shared_people->people[x], shared_people->people[y]) == Outcome::None;
  };
  return pairs;
}

PairLists person_pairs_every_pair(std::span<const std::string> names, const KeptApart& kept_apart,
                                  const GridDays* grid_days) {
  const ScoredPeople scored(people_of(names));
  const std::vector<Person>& people = scored.people;
  PairLists pairs;
  for (NameId i = 0; i < people.size(); ++i) {
    for (NameId j = i + 1; j < people.size(); ++j) {
      const Outcome outcome = between_rows(compare_people(people[i], people[j]), grid_days, i, j);
      if (outcome == Outcome::None || kept_apart.contains(id_pair_code(i, j))) continue;
      note_outcome(people, i, j, outcome, pairs);
    }
  }
  return pairs;
}

void match_people(const Reading& reading, const Answers& answers, const SmartMatcher& matcher,
                  MatchResult& result, std::size_t question_room) {
  // Written names: the assignments' people, then the roster. A name written
  // again has the key it had the first time, and its form is already noted:
  // only each distinct text is keyed. Each assignment's number is kept for the
  // check's index of the people.
  std::vector<std::pair<std::string_view, std::uint32_t>> distinct;  // with their numbers
  const std::size_t text_count = number_written_texts(
      reading.assignments, &Assignment::person,
      reading.roster ? std::span<const std::string>(*reading.roster)
                     : std::span<const std::string>(),
      result.person_texts,
      [&](std::string_view name, std::uint32_t number) { distinct.emplace_back(name, number); });

  // One entry per person key, in order of first appearance.
  std::vector<std::string> keys;
  std::unordered_map<std::string, NameId> id_of;
  // A whole-crew text ("ALL") names no one person: the check gives its row
  // to every person, and it is matched with nobody.
  constexpr NameId kNoName = UINT32_MAX;
  std::vector<NameId> id_of_number(text_count);
  TextMap forms;
  for (const auto& [name, number] : distinct) {
    if (name.size() <= kLongestWholeCrew && is_whole_crew(fold_text(name))) {
      id_of_number[number] = kNoName;
      continue;
    }
    std::string key = person_key(name);
    const auto [it, inserted] = id_of.try_emplace(key, static_cast<NameId>(keys.size()));
    if (inserted) keys.push_back(key);
    id_of_number[number] = it->second;
    note_written_form(forms, key, name);
  }
  result.person_text_count = text_count;
  std::vector<std::string> names;
  names.reserve(keys.size());
  for (const std::string& key : keys) names.push_back(display_name(forms, key));

  // Names read from one cell are different people: never compared.
  KeptApart same_cell;
  {
    // One flat list sorted by cell, then name: each cell's names are a run.
    // A cell and a name are one 128-bit number (row and column, then sheet
    // and name), which sorts far faster than a tuple of four.
    using CellName = unsigned __int128;
    std::vector<CellName> cell_names;
    cell_names.reserve(reading.assignments.size());
    for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
      const Assignment& a = reading.assignments[i];
      if (!a.person) continue;
      const std::uint64_t place = (std::uint64_t{a.cell.row} << 32) | a.cell.col;
      const NameId name = id_of_number[result.person_texts[i]];
      if (name == kNoName) continue;
      const std::uint64_t sheet_name = (std::uint64_t{a.cell.sheet} << 32) | name;
      cell_names.push_back((CellName{place} << 64) | sheet_name);
    }
    // The readers give each cell's names together and the cells mostly in
    // order; then only each cell's run needs sorting (below) to give the same
    // order as sorting the whole list.
    const auto place_of = [](CellName a) { return static_cast<std::uint64_t>(a >> 64); };
    if (!std::ranges::is_sorted(cell_names, {}, place_of)) std::ranges::sort(cell_names);
    // The low 32 bits are the name; the rest is the cell.
    const auto same_place = [](CellName a, CellName b) { return (a >> 32) == (b >> 32); };
    const auto name_of = [](CellName a) { return static_cast<NameId>(a & 0xFFFF'FFFFu); };
    // A crew named in many cells gives each of them the same names: a large
    // run's pairs are noted once, for the first cell that holds just those
    // names (a thousand members in a thousand cells would otherwise be half
    // a billion pairs noted again).
    constexpr std::ptrdiff_t kRunNotedOnce = 8;
    std::set<std::vector<std::uint64_t>> runs_noted;
    // Pairs only come from a run of two or more: a list's cells hold one name
    // each, and are passed over in one step.
    for (auto run = cell_names.begin(); run != cell_names.end();) {
      auto run_end = std::next(run);
      while (run_end != cell_names.end() && place_of(*run_end) == place_of(*run)) ++run_end;
      if (std::distance(run, run_end) > 1) {
        std::sort(run, run_end);
        const auto names_end = std::unique(run, run_end);
        if (std::distance(run, names_end) >= kRunNotedOnce) {
          // The sheets and names of the run, without its cell.
          std::vector<std::uint64_t> sheet_names(static_cast<std::size_t>(names_end - run));
          std::transform(run, names_end, sheet_names.begin(),
                         [](CellName a) { return static_cast<std::uint64_t>(a); });
          if (!runs_noted.insert(std::move(sheet_names)).second) {
            run = run_end;
            continue;
          }
        }
        for (auto x = run; x != names_end; ++x) {
          for (auto y = std::next(x); y != names_end && same_place(*x, *y); ++y) {
            same_cell.insert(id_pair_code(name_of(*x), name_of(*y)));
          }
        }
      }
      run = run_end;
    }
  }

  // In a people grid, the days each name labels a row on.
  std::optional<GridDays> grid_days;
  if (reading.layout == LayoutKind::PersonByDay || reading.layout == LayoutKind::DayByPerson) {
    grid_days.emplace(names.size());
    for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
      const Assignment& a = reading.assignments[i];
      const NameId name = a.person ? id_of_number[result.person_texts[i]] : kNoName;
      if (name == kNoName) continue;
      (*grid_days)[name].push_back(static_cast<std::int32_t>(a.date.days()));
    }
    for (std::vector<std::int32_t>& days : *grid_days) {
      std::ranges::sort(days);
      days.erase(std::unique(days.begin(), days.end()), days.end());
    }
  }

  std::vector<PersonKind> kinds;
  std::optional<PairLists> pairs =
      person_pairs(names, same_cell, &kinds, grid_days ? &*grid_days : nullptr);
  if (!pairs) {
    result.too_many_alike = "person names";
    return;
  }
  // Two names that only look alike ("Chung", "Hung"; "Rhea Wiley", "Reva
  // Wiley"; "Rosalind", "Rosa Reyna"), or two one-word names, each written
  // on two days or more and both on one day, are two people the schedule
  // writes apart, not one name spelt two ways: not asked about. A name
  // written once beside another may be its slip, and two names never on one
  // day may be one person written two ways: those are still asked. So are
  // a short form and a full name ("Ted Lund", "Edward Lund"), which one
  // person may be written as on one day. The days are gathered only where
  // there is an unsure pair.
  if (!pairs->unsure.empty()) {
    const auto one_word = [&](NameId id) { return names[id].find(' ') == std::string::npos; };
    std::optional<GridDays> list_days;
    // In a list, a name and its other spellings ("Gary López", "Gary Lopez")
    // are one name on their days: each id stands for the first of its
    // spellings.
    std::vector<NameId> spelt(names.size());
    std::iota(spelt.begin(), spelt.end(), NameId{0});
    if (!grid_days) {
      const auto first_of = [&](NameId id) {
        while (spelt[id] != id) id = spelt[id] = spelt[spelt[id]];
        return id;
      };
      for (const SurePair& sure : pairs->sure) {
        if (sure.reason != MatchReason::Spelling) continue;
        const NameId a = first_of(sure.i);
        const NameId b = first_of(sure.j);
        spelt[std::max(a, b)] = std::min(a, b);
      }
      for (NameId id = 0; id < names.size(); ++id) spelt[id] = first_of(id);
      std::vector<bool> unsure(names.size(), false);
      for (const auto& [a, b] : pairs->unsure) unsure[spelt[a]] = unsure[spelt[b]] = true;
      list_days.emplace(names.size());
      for (std::size_t i = 0; i < reading.assignments.size(); ++i) {
        const Assignment& a = reading.assignments[i];
        const NameId name = a.person ? id_of_number[result.person_texts[i]] : kNoName;
        if (name != kNoName && unsure[spelt[name]])
          (*list_days)[spelt[name]].push_back(static_cast<std::int32_t>(a.date.days()));
      }
      for (std::vector<std::int32_t>& d : *list_days) {
        std::ranges::sort(d);
        d.erase(std::unique(d.begin(), d.end()), d.end());
      }
    }
    const GridDays& days = grid_days ? *grid_days : *list_days;
    const auto written_apart = [&](const IdPair& p) {
      const std::vector<std::int32_t>& x = days[spelt[p.first]];
      const std::vector<std::int32_t>& y = days[spelt[p.second]];
      if (x.size() < 2 || y.size() < 2 || !share_an_element(x, y)) return false;
      if (one_word(p.first) && one_word(p.second)) return true;
      return std::ranges::binary_search(pairs->looks_alike, p);
    };
    std::erase_if(pairs->unsure, written_apart);
  }

  GroupResult groups = resolve_groups(ChipKind::Person, names, std::move(*pairs), answers,
                                      judge_same_person_call(matcher, names), question_room);
  write_group_maps(groups, keys, result.person_keys, result.person_names);
  // The kind of each group's display name, which is one of the names: the
  // check asks it of every person, and it is a function of the text alone.
  for (NameId id = 0; id < names.size(); ++id) {
    if (names[id] == groups.display[id])
      result.person_kinds.try_emplace(keys[groups.roots[id]], kinds[id]);
  }
  append_moved(result.chips, std::move(groups.chips));
  append_moved(result.questions, std::move(groups.questions));
  result.questions_more += groups.questions_more;
  for (const auto& [a, b] : groups.unlisted)
    result.unlisted_people.emplace_back(names[a], names[b]);
}

}  // namespace kestrova
