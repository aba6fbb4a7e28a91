#include "core/match/alike_texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/match/names.h"

namespace kestrova {

namespace {

using TextPair = std::pair<std::uint32_t, std::uint32_t>;

// As in jaro_winkler: at most this many leading equal characters earn a bonus
// of a tenth each.
constexpr std::size_t kMaxPrefix = 4;
constexpr double kPrefixScale = 0.1;
// The index's margin on the characters a pair needs in common, so that
// rounding can only add a pair to score, never lose one.
constexpr double kMargin = 1e-6;

// Every character occurrence of every text as a token: the character and how
// many times it came before in the text, so that the tokens two texts share
// are as many as their characters in common. Tokens are ranked rarest first
// over all texts. Two texts with the same first p characters have the same
// first p tokens, so the tokens of the rest they share are as many as the
// characters of the rest they have in common, with the occurrences still
// counted from the start of each text.
class Tokens {
 public:
  explicit Tokens(std::span<const SimilarityText* const> texts) : start_(texts.size() + 1) {
    std::vector<std::uint32_t> seen;  // per slot, occurrences so far in this text
    std::vector<std::uint32_t> touched;
    std::vector<std::uint32_t> slots;  // per token, its character's slot
    std::vector<std::uint32_t> occurrences;
    for (std::size_t t = 0; t < texts.size(); ++t) {
      start_[t] = static_cast<std::uint32_t>(slots.size());
      for (char32_t c : texts[t]->scalars()) {
        const std::uint32_t s = slot_of(c);
        if (s >= seen.size()) {
          seen.resize(s + 1, 0);
          counts_.resize(s + 1);
        }
        if (seen[s] == 0) touched.push_back(s);
        const std::uint32_t occurrence = seen[s]++;
        if (occurrence >= counts_[s].size()) counts_[s].resize(occurrence + 1, 0);
        ++counts_[s][occurrence];
        slots.push_back(s);
        occurrences.push_back(occurrence);
      }
      for (std::uint32_t s : touched) seen[s] = 0;
      touched.clear();
    }
    start_[texts.size()] = static_cast<std::uint32_t>(slots.size());
    // Rank every (slot, occurrence) by how many texts have it, rarest first.
    struct Entry {
      std::uint32_t count;
      std::uint32_t slot;
      std::uint32_t occurrence;
    };
    std::vector<Entry> entries;
    for (std::uint32_t s = 0; s < counts_.size(); ++s) {
      for (std::uint32_t o = 0; o < counts_[s].size(); ++o)
        entries.push_back({counts_[s][o], s, o});
    }
    std::ranges::sort(entries, [](const Entry& a, const Entry& b) {
      if (a.count != b.count) return a.count < b.count;
      if (a.slot != b.slot) return a.slot < b.slot;
      return a.occurrence < b.occurrence;
    });
    for (std::uint32_t r = 0; r < entries.size(); ++r) {
      counts_[entries[r].slot][entries[r].occurrence] = r;  // now the rank
    }
    ranks_ = static_cast<std::uint32_t>(entries.size());
    // Each text's ranks in text order, and sorted once for every class.
    rank_at_.resize(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) rank_at_[i] = counts_[slots[i]][occurrences[i]];
    sorted_ = rank_at_;
    for (std::size_t t = 0; t < texts.size(); ++t) {
      std::sort(sorted_.begin() + start_[t], sorted_.begin() + start_[t + 1]);
    }
  }

  std::uint32_t ranks() const { return ranks_; }

  // Appends the ranks of text t's tokens after its first `skip` characters
  // (at most kMaxPrefix), ascending. A text's tokens are all different.
  void append_suffix_ranks(std::size_t t, std::size_t skip, std::vector<std::uint32_t>& out) const {
    const std::uint32_t begin = start_[t];
    const std::uint32_t end = start_[t + 1];
    const std::uint32_t* skipped = rank_at_.data() + begin;
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::uint32_t rank = sorted_[i];
      if (std::find(skipped, skipped + skip, rank) == skipped + skip) out.push_back(rank);
    }
  }

 private:
  std::uint32_t slot_of(char32_t c) {
    if (c < kAscii) {
      if (ascii_[c] == 0) ascii_[c] = ++next_slot_;
      return ascii_[c] - 1;
    }
    const auto [it, inserted] = other_.try_emplace(c, next_slot_);
    if (inserted) ++next_slot_;
    return it->second;
  }

  static constexpr char32_t kAscii = 128;
  std::uint32_t ascii_[kAscii] = {};  // slot + 1, 0 for none yet
  std::unordered_map<char32_t, std::uint32_t> other_;
  std::uint32_t next_slot_ = 0;
  std::vector<std::uint32_t> start_;  // per text, its first token; one more at the end
  // Per slot and occurrence: the count of texts while counting, then the rank.
  std::vector<std::vector<std::uint32_t>> counts_;
  std::uint32_t ranks_ = 0;
  std::vector<std::uint32_t> rank_at_;  // per token, its rank, each text in text order
  std::vector<std::uint32_t> sorted_;   // the same, each text's ranks ascending
};

// The pairs of one prefix class: texts whose first p characters are equal
// (and, for p below four, whose next differ), among which Jaro-Winkler can
// only reach the threshold with at least need(m, n) characters in common
// after the prefix.
class PrefixClass {
 public:
  PrefixClass(std::span<const SimilarityText* const> texts, const std::vector<bool>& asked,
              const Tokens& tokens, std::size_t p, double threshold)
      : texts_(texts),
        asked_(asked),
        tokens_(tokens),
        p_(p),
        lists_(2 * std::size_t{tokens.ranks()}),
        stamp_(texts.size(), UINT32_MAX),
        start_(texts.size(), 0),
        after_prefix_(texts.size(), kNoCharacter) {
    const double bonus = static_cast<double>(p) * kPrefixScale;
    const double min_jaro = (threshold - bonus) / (1.0 - bonus);
    // Jaro <= (1 + c/m + c/n) / 3, so c/m + c/n >= 3 * min_jaro - 1.
    sum_ = 3.0 * min_jaro - 1.0;
    std::size_t longest = 0;
    for (const SimilarityText* t : texts) longest = std::max(longest, t->scalars().size());
    short_ = std::min(kShort, longest + 1);
    for (std::size_t m = 0; m < short_; ++m) {
      for (std::size_t n = 0; n < short_; ++n) short_need_[m * kShort + n] = computed_need(m, n);
    }
    shortest_.assign(longest + 1, kNotYet);
  }

  // Adds the candidate pairs among members (first p characters equal).
  bool gave_up() const { return gave_up_; }

  // Gives up (see gave_up), with the members' own entries cleared, once out
  // holds more than most pairs or more than most texts were looked at.
  void pairs_in(std::vector<std::uint32_t>& members, std::vector<TextPair>& out, std::size_t most) {
    const auto give_up = [&] {
      gave_up_ = gave_up_ || out.size() > most || looked_ > most;
      return gave_up_;
    };
    // By length, then position: one number per member compares for less
    // than looking both lengths up at every step.
    by_length_.clear();
    for (std::uint32_t x : members) by_length_.push_back((std::uint64_t{length(x)} << 32) | x);
    std::ranges::sort(by_length_);
    for (std::size_t i = 0; i < members.size(); ++i) {
      members[i] = static_cast<std::uint32_t>(by_length_[i] & UINT32_MAX);
    }
    bool any_other = false;
    for (std::uint32_t x : members) {
      start_[x] = static_cast<std::uint32_t>(store_.size());
      const std::u32string_view scalars = texts_[x]->scalars();
      after_prefix_[x] = scalars.size() > p_ ? scalars[p_] : kNoCharacter;
      tokens_.append_suffix_ranks(x, p_, store_);
      any_other = any_other || !asked_[x];
    }
    // Asked texts with one another, shortest first: each probes the texts
    // before it (no longer than itself), then joins them.
    for (std::uint32_t x : members) {
      if (give_up()) break;
      if (!asked_[x]) continue;
      const std::size_t m = length(x);
      probe(x, need(m, shortest_partner(m)), kToLonger, 0, m, out);
      add(x, need(m, m), kToLonger);
    }
    clear();
    // The other texts with the asked ones, of any length: only the asked are
    // indexed, once for longer partners and once (by more tokens) for shorter.
    if (any_other && !give_up()) {
      std::size_t shortest_asked = SIZE_MAX;
      std::size_t longest_asked = 0;
      for (std::uint32_t y : members) {
        if (!asked_[y]) continue;
        const std::size_t n = length(y);
        shortest_asked = std::min(shortest_asked, n);
        longest_asked = n;  // members are in length order
        add(y, need(n, n), kToLonger);
        add(y, need(n, shortest_partner(n)), kToShorter);
      }
      // A probe meets only asked texts, so one for partners no asked text's
      // length falls among is left out.
      for (std::uint32_t x : members) {
        if (give_up()) break;
        if (asked_[x]) continue;
        const std::size_t m = length(x);
        if (shortest_asked <= m) probe(x, need(m, shortest_partner(m)), kToLonger, 0, m, out);
        if (longest_asked > m) probe(x, need(m, m), kToShorter, m + 1, SIZE_MAX, out);
      }
      clear();
    }
    store_.clear();
  }

 private:
  // The two indexes: texts put in for partners at least as long as
  // themselves, and for shorter partners.
  static constexpr std::size_t kToLonger = 0;
  static constexpr std::size_t kToShorter = 1;

  std::size_t length(std::uint32_t t) const { return texts_[t]->scalars().size(); }

  // The shortest text that can be alike with one of m characters: of n <= m
  // characters at most n can be in common, and that must reach need(m, n),
  // which holds from some n on.
  // Asked of every member more than once: worked out once per length.
  std::size_t shortest_partner(std::size_t m) {
    if (shortest_[m] == kNotYet) shortest_[m] = computed_shortest_partner(m);
    return shortest_[m];
  }
  std::size_t computed_shortest_partner(std::size_t m) const {
    const double lowest = std::floor((sum_ - 1.0) * static_cast<double>(m) - kMargin);
    std::size_t n = std::min(
        m, std::max({p_, std::size_t{1}, static_cast<std::size_t>(std::max(0.0, lowest))}));
    while (n < m && need(m, n) > static_cast<long>(n - p_)) ++n;
    return n;
  }

  // Puts x in an index under the first of its tokens: enough that a partner
  // needing `needed` tokens in common shares one of them.
  void add(std::uint32_t x, long needed, std::size_t which) {
    const std::size_t rest = length(x) - p_;
    added_[which].push_back(x);
    if (needed <= 0) {
      always_[which].push_back(x);
    } else if (static_cast<std::size_t>(needed) <= rest) {
      const std::uint32_t* ranks = store_.data() + start_[x];
      for (std::size_t r = 0; r < rest - static_cast<std::size_t>(needed) + 1; ++r) {
        const std::size_t at = 2 * std::size_t{ranks[r]} + which;
        if (lists_[at].empty()) touched_.push_back(at);
        lists_[at].push_back(
            {x, static_cast<std::uint32_t>(length(x)), static_cast<std::uint32_t>(rest - r)});
      }
    }
  }

  // Meets the texts of an index, of lengths from `shortest` to `longest`,
  // that share one of x's first tokens (enough for partners needing `needed`
  // in common), or every one when none is needed. Every index is in the order
  // texts were put in, shortest first.
  void probe(std::uint32_t x, long needed, std::size_t which, std::size_t shortest,
             std::size_t longest, std::vector<TextPair>& out) {
    const std::size_t m = length(x);
    const std::size_t rest = m - p_;
    shortest = std::max(shortest, shortest_partner(m));
    const auto too_short = [&](std::uint32_t y) { return length(y) < shortest; };
    const auto too_long = [&](std::uint32_t y) { return length(y) > longest; };
    // need(m, n) for this m: one row of the table when both are short.
    const long* row = m < short_ ? short_need_.data() + m * kShort : nullptr;
    const auto need_of = [&](std::size_t n) {
      return row != nullptr && n < short_ ? row[n] : computed_need(m, n);
    };
    if (needed <= 0) {
      for (auto it = std::ranges::partition_point(added_[which], too_short);
           it != added_[which].end() && !too_long(*it); ++it) {
        consider(x, *it, need_of(length(*it)), out);
      }
      return;
    }
    if (static_cast<std::size_t>(needed) > rest) return;
    for (auto it = std::ranges::partition_point(always_[which], too_short);
         it != always_[which].end() && !too_long(*it); ++it) {
      consider(x, *it, need_of(length(*it)), out);
    }
    const std::uint32_t* ranks = store_.data() + start_[x];
    for (std::size_t r = 0; r < rest - static_cast<std::size_t>(needed) + 1; ++r) {
      // Skip the partners too short to reach, stop at those too long for what
      // is left of x after r (the need grows with the partner's length).
      const auto& list = lists_[2 * std::size_t{ranks[r]} + which];
      auto it = std::ranges::partition_point(
          list, [&](const Entry& entry) { return entry.length < shortest; });
      for (; it != list.end(); ++it) {
        const Entry& e = *it;
        ++looked_;
        // A text already met is passed by before its need is worked out: the
        // stops below only grow with the length, so a later text meets them.
        if (stamp_[e.text] == x) continue;
        if (e.length > longest) break;
        const long y_need = need_of(e.length);
        if (y_need > static_cast<long>(rest - r)) break;
        // Met first through their rarest common token: x's tokens before r
        // and y's before this one are not in common, which caps the rest.
        if (static_cast<long>(e.left) < y_need) {
          stamp_[e.text] = x;
          continue;
        }
        consider(x, e.text, y_need, out);
      }
    }
  }

  void clear() {
    for (std::size_t list : touched_) lists_[list].clear();
    touched_.clear();
    for (auto& texts : added_) texts.clear();
    for (auto& texts : always_) texts.clear();
  }

  // The characters after the prefix two texts of lengths m and n must have in
  // common (the margin only ever lowers it).
  long need(std::size_t m, std::size_t n) const {
    if (m < short_ && n < short_) return short_need_[m * kShort + n];
    return computed_need(m, n);
  }
  long computed_need(std::size_t m, std::size_t n) const {
    if (m + n == 0) return 0;
    const double md = static_cast<double>(m);
    const double nd = static_cast<double>(n);
    return static_cast<long>(
        std::ceil(sum_ * md * nd / (md + nd) - static_cast<double>(p_) - kMargin));
  }

  // Whether two members' suffixes share at least `needed` tokens: as many
  // characters in common.
  bool share(std::uint32_t x, std::uint32_t y, long needed) const {
    const std::uint32_t* a = store_.data() + start_[x];
    const std::uint32_t* a_end = a + (length(x) - p_);
    const std::uint32_t* b = store_.data() + start_[y];
    const std::uint32_t* b_end = b + (length(y) - p_);
    if (needed <= 0) return true;
    // Stop as soon as what is left of either side cannot make up the rest:
    // only a step past an unshared token lowers what can still be met, and
    // only on that side.
    if (std::min(a_end - a, b_end - b) < needed) return false;
    long common = 0;
    while (true) {
      if (*a == *b) {
        if (++common == needed) return true;
        // One met for one token less on each side: the bound still holds,
        // so neither side has run out.
        ++a;
        ++b;
      } else if (*a < *b) {
        if (common + (a_end - ++a) < needed) return false;
      } else {
        if (common + (b_end - ++b) < needed) return false;
      }
    }
  }

  // y_need: need() of the two lengths.
  void consider(std::uint32_t x, std::uint32_t y, long y_need, std::vector<TextPair>& out) {
    ++looked_;
    if (stamp_[y] == x) return;
    stamp_[y] = x;
    // A pair with a longer common prefix belongs to a later class. Members
    // share their first p characters, so only the next one can make it longer.
    if (p_ < kMaxPrefix && after_prefix_[x] == after_prefix_[y] &&
        after_prefix_[x] != kNoCharacter) {
      return;
    }
    if (!share(x, y, y_need)) return;
    out.emplace_back(std::min(x, y), std::max(x, y));
  }

  std::span<const SimilarityText* const> texts_;
  const std::vector<bool>& asked_;
  const Tokens& tokens_;
  std::size_t p_;
  // Texts met by probes, and whether pairs_in gave up.
  std::size_t looked_ = 0;
  bool gave_up_ = false;
  double sum_ = 0.0;
  // need() of lengths below short_ (at most kShort, and no longer than the
  // texts), worked out once.
  static constexpr std::size_t kShort = 32;
  std::size_t short_ = 0;
  std::array<long, kShort * kShort> short_need_{};
  // shortest_partner() per length, once asked.
  static constexpr std::size_t kNotYet = SIZE_MAX;
  std::vector<std::size_t> shortest_;
  // A member put in under one of its tokens.
  struct Entry {
    std::uint32_t text;
    std::uint32_t length;
    std::uint32_t left;  // its tokens from this one on
  };
  // Per token rank and index, the members put in under that token.
  std::vector<std::vector<Entry>> lists_;
  std::vector<std::size_t> touched_;
  std::vector<std::uint32_t> added_[2];   // per index, every member put in
  std::vector<std::uint32_t> always_[2];  // per index, members needing nothing in common
  std::vector<std::uint32_t> stamp_;      // per text, the last prober that met it
  std::vector<std::uint32_t> start_;      // per member, where its ranks begin in store_
  std::vector<std::uint32_t> store_;      // the members' suffix token ranks, ascending each
  std::vector<std::uint64_t> by_length_;  // pairs_in's scratch: length and position per member
  // Per member, its character after the prefix (none: the text is the prefix).
  static constexpr char32_t kNoCharacter = UINT32_MAX;
  std::vector<char32_t> after_prefix_;
};

// The pairs of empty texts with one asked: alike only with one another, the
// threshold being above zero.
// How many pairs empty_pairs makes: every two empty texts, one of them asked.
std::size_t empty_pair_count(std::span<const SimilarityText* const> texts,
                             const std::vector<bool>& asked) {
  std::size_t empty = 0;
  std::size_t unasked = 0;
  for (std::uint32_t t = 0; t < texts.size(); ++t) {
    if (!texts[t]->scalars().empty()) continue;
    ++empty;
    if (!asked[t]) ++unasked;
  }
  const auto pairs = [](std::size_t n) { return n < 2 ? 0 : n * (n - 1) / 2; };
  return pairs(empty) - pairs(unasked);
}

std::vector<TextPair> empty_pairs(std::span<const SimilarityText* const> texts,
                                  const std::vector<bool>& asked) {
  std::vector<TextPair> pairs;
  std::vector<std::uint32_t> empty;
  for (std::uint32_t t = 0; t < texts.size(); ++t) {
    if (texts[t]->scalars().empty()) empty.push_back(t);
  }
  for (std::size_t x = 0; x < empty.size(); ++x) {
    for (std::size_t y = x + 1; y < empty.size(); ++y) {
      if (asked[empty[x]] || asked[empty[y]]) pairs.emplace_back(empty[x], empty[y]);
    }
  }
  return pairs;
}

// The bound similar_either_way starts with (the characters two texts can have
// in common, from their counts per bucket of SimilarityText, and their common
// prefix), worked out for every pair from a compact copy of each text: its
// counts a byte each, its first characters in one number, and per pair of
// lengths and prefix the least count in common that can reach the threshold.
// A pair then costs a few vector steps, a small part of similar_either_way:
// up to about a million pairs, less than building the index. The bound only
// ever lets more pairs through than similar_either_way's own, which scores
// them after.
class CountBound {
 public:
  CountBound(std::span<const SimilarityText* const> texts, const std::vector<bool>& asked,
             double threshold) {
    std::size_t longest = 0;
    for (const SimilarityText* t : texts) longest = std::max(longest, t->scalars().size());
    const std::size_t lengths = std::min(kLongest, longest + 1);
    rows_.reserve(texts.size());
    for (std::uint32_t t = 0; t < texts.size(); ++t) {
      const std::u32string_view s = texts[t]->scalars();
      if (s.empty()) continue;
      Row row{};
      row.text = t;
      row.asked = asked[t];
      any_unasked_ = any_unasked_ || !row.asked;
      // A text too long for the table (length 0 in it) is never turned down,
      // and its counts, which may not fit a byte, are never read.
      row.length = s.size() < kLongest ? static_cast<std::uint8_t>(s.size()) : 0;
      for (char32_t c : s) ++row.counts[c % SimilarityText::kBuckets];
      // Each of the first characters as fifteen of its bits and a bit that is
      // set for every character, none for a missing one: characters alike in
      // those bits make the prefix seem longer, which only lets more through.
      for (std::size_t k = 0; k < std::min(kMaxPrefix, s.size()); ++k) {
        row.head |= std::uint64_t{(s[k] & 0x7FFFu) | 0x8000u} << (16 * k);
      }
      rows_.push_back(row);
    }
    // Per length m, prefix p and length n (0: no bound), the least count.
    least_.assign(lengths * kRow, 0);
    for (std::size_t m = 1; m < lengths; ++m) {
      for (std::size_t p = 0; p <= kMaxPrefix; ++p) {
        for (std::size_t n = 1; n < lengths; ++n) {
          least_[m * kRow + (p << kLengthBits) + n] =
              least_common(m, n, std::min({p, m, n}), threshold);
        }
      }
    }
  }

  // The non-empty texts, in list order.
  std::size_t size() const { return rows_.size(); }
  std::uint32_t text(std::size_t r) const { return rows_[r].text; }

  // Calls out(text) for each row the bound lets through with row r: the rows
  // after it, and those before it that are not asked.
  template <class Out>
  void partners(std::size_t r, Out out) const {
    const Row& x = rows_[r];
    const std::uint8_t* least = least_.data() + std::size_t{x.length} * kRow;
    const auto through = [&](const Row& y) {
      const std::uint64_t differ = x.head ^ y.head;
      const unsigned p = differ == 0 ? kMaxPrefix : std::countr_zero(differ) / 16;
      return common(x, y) >= least[(p << kLengthBits) | y.length];
    };
    if (any_unasked_) {
      for (std::size_t s = 0; s < r; ++s) {
        if (!rows_[s].asked && through(rows_[s])) out(rows_[s].text);
      }
    }
    for (std::size_t s = r + 1; s < rows_.size(); ++s) {
      if (through(rows_[s])) out(rows_[s].text);
    }
  }

  bool asked(std::size_t r) const { return rows_[r].asked; }

 private:
  // Lengths from this on are left out of the table.
  static constexpr unsigned kLengthBits = 6;
  static constexpr std::size_t kLongest = std::size_t{1} << kLengthBits;
  // The table's entries for one length: per prefix, one per length.
  static constexpr std::size_t kRow = (kMaxPrefix + 1) * kLongest;

  struct alignas(16) Row {
    std::uint8_t counts[SimilarityText::kBuckets];
    std::uint64_t head;
    std::uint32_t text;
    std::uint8_t length;  // below kLongest, or 0 for a text too long
    bool asked;
  };

  // The characters two texts can have in common: per bucket, the smaller
  // count.
  static unsigned common(const Row& x, const Row& y) {
    static_assert(SimilarityText::kBuckets == 32);
#if defined(__SSE2__)
    const auto load = [](const std::uint8_t* at) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_sad_epu8(_mm_min_epu8(load(x.counts), load(y.counts)), zero);
    const __m128i high = _mm_sad_epu8(_mm_min_epu8(load(x.counts + 16), load(y.counts + 16)), zero);
    const __m128i sum = _mm_add_epi64(low, high);
    return static_cast<unsigned>(_mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4));
#else
    unsigned sum = 0;
    for (std::size_t k = 0; k < SimilarityText::kBuckets; ++k)
      sum += std::min(x.counts[k], y.counts[k]);
    return sum;
#endif
  }

  // The least count in common with which Jaro-Winkler of texts of lengths m
  // and n and common prefix p can reach the threshold (with no transposition),
  // less a margin for rounding; one more than either length when none can.
  static std::uint8_t least_common(std::size_t m, std::size_t n, std::size_t p, double threshold) {
    const double md = static_cast<double>(m);
    const double nd = static_cast<double>(n);
    const double bonus = static_cast<double>(p) * kPrefixScale;
    const auto reaches = [&](std::size_t c) {
      const double cd = static_cast<double>(c);
      const double jaro = (1.0 + cd / nd + cd / md) / 3.0;
      return jaro + (1.0 - jaro) * bonus >= threshold - kMargin;
    };
    // From a little below where the bound crosses the threshold.
    const double min_jaro = (threshold - bonus) / (1.0 - bonus);
    const double crossing = (3.0 * min_jaro - 1.0) * md * nd / (md + nd);
    std::size_t c = crossing > 2.0 ? static_cast<std::size_t>(crossing) - 2 : 0;
    const std::size_t most = std::min(m, n);
    while (c <= most && !reaches(c)) ++c;
    return static_cast<std::uint8_t>(std::min(c, most + 1));
  }

  bool any_unasked_ = false;
  std::vector<Row> rows_;
  std::vector<std::uint8_t> least_;
};

// The pairs with an asked text that CountBound lets through, and those of
// empty texts.
std::vector<TextPair> bounded_candidates(std::span<const SimilarityText* const> texts,
                                         const std::vector<bool>& asked, double threshold) {
  std::vector<TextPair> candidates = empty_pairs(texts, asked);
  const CountBound bound(texts, asked, threshold);
  for (std::size_t r = 0; r < bound.size(); ++r) {
    if (!bound.asked(r)) continue;
    const std::uint32_t x = bound.text(r);
    bound.partners(
        r, [&](std::uint32_t y) { candidates.emplace_back(std::min(x, y), std::max(x, y)); });
  }
  return candidates;
}

std::vector<TextPair> scored(std::span<const SimilarityText* const> texts,
                             std::vector<TextPair> candidates, double threshold) {
  std::erase_if(candidates, [&](const TextPair& pair) {
    return !similar_either_way(*texts[pair.first], *texts[pair.second], threshold);
  });
  std::ranges::sort(candidates);
  return candidates;
}

std::vector<std::vector<std::uint32_t>> alike_lists(std::size_t count,
                                                    const std::vector<TextPair>& pairs) {
  std::vector<std::vector<std::uint32_t>> alike(count);
  for (const auto& [a, b] : pairs) {
    alike[a].push_back(b);
    alike[b].push_back(a);
  }
  for (auto& list : alike) std::ranges::sort(list);
  return alike;
}

// The pairs with an asked text that the prefix classes find, and those of
// empty texts.
// Nothing once there are more than most, or the search looked at more texts.
std::optional<std::vector<TextPair>> indexed_candidates(
    std::span<const SimilarityText* const> texts, const std::vector<bool>& asked, double threshold,
    std::size_t most) {
  std::vector<TextPair> candidates = empty_pairs(texts, asked);
  const Tokens tokens(texts);
  // The non-empty texts in the order of their first kMaxPrefix characters:
  // the texts of at least p characters whose first p are equal are then a
  // run, with no shorter text inside it.
  // Compared as two numbers: each of the first four characters as its value
  // plus one (none: zero, so a shorter head comes first), two to a number.
  struct Head {
    std::uint64_t first_two;
    std::uint64_t next_two;
    std::uint32_t text;
  };
  std::vector<Head> heads;
  heads.reserve(texts.size());
  for (std::uint32_t t = 0; t < texts.size(); ++t) {
    const std::u32string_view s = texts[t]->scalars();
    if (s.empty()) continue;
    std::uint64_t at[kMaxPrefix] = {};
    for (std::size_t k = 0; k < std::min(s.size(), kMaxPrefix); ++k)
      at[k] = std::uint64_t{s[k]} + 1;
    heads.push_back({(at[0] << 32) | at[1], (at[2] << 32) | at[3], t});
  }
  std::ranges::sort(heads, [](const Head& a, const Head& b) {
    return a.first_two != b.first_two ? a.first_two < b.first_two : a.next_two < b.next_two;
  });
  std::vector<std::uint32_t> order;
  order.reserve(heads.size());
  for (const Head& h : heads) order.push_back(h.text);
  std::vector<std::uint32_t> members;
  for (std::size_t p = 0; p <= kMaxPrefix; ++p) {
    std::optional<PrefixClass> by_prefix;
    for (std::size_t i = 0; i < order.size();) {
      const std::u32string_view first = texts[order[i]]->scalars();
      if (first.size() < p) {
        ++i;
        continue;
      }
      const std::u32string_view key = first.substr(0, p);
      members.clear();
      bool any_asked = false;
      for (; i < order.size(); ++i) {
        const std::u32string_view s = texts[order[i]]->scalars();
        if (s.size() < p || s.substr(0, p) != key) break;
        members.push_back(order[i]);
        any_asked = any_asked || asked[order[i]];
      }
      if (members.size() < 2 || !any_asked) continue;
      if (!by_prefix) by_prefix.emplace(texts, asked, tokens, p, threshold);
      by_prefix->pairs_in(members, candidates, most);
      if (by_prefix->gave_up()) return std::nullopt;
    }
  }
  return candidates;
}

}  // namespace

std::optional<std::vector<TextPair>> alike_pairs_within(
    std::span<const SimilarityText* const> texts, const std::vector<bool>& asked, double threshold,
    std::size_t most_candidates, AlikeSearch search) {
  const auto asked_count = static_cast<std::size_t>(std::ranges::count(asked, true));
  if (asked_count == 0) return std::vector<TextPair>{};
  // Below zero every pair is alike: nothing to index. A few pairs are scored
  // sooner than bounded; up to about a million are bounded sooner than
  // indexed. Neither way has more candidates than pairs.
  const std::size_t pairs = asked_count * texts.size();
  constexpr std::size_t kFewPairs = 4096;
  constexpr std::size_t kBoundedPairs = std::size_t{1} << 20;
  if (threshold <= 0.0 && pairs / 2 > most_candidates) return std::nullopt;
  if (threshold <= 0.0 || (search == AlikeSearch::Chosen && pairs <= kFewPairs))
    return alike_pairs_every_pair(texts, asked, threshold);
  // Every two empty texts are candidates, made before any other: counted
  // first, so that thousands of names of punctuation alone are given up on
  // before their pairs take gigabytes.
  if (empty_pair_count(texts, asked) > most_candidates) return std::nullopt;
  if (search == AlikeSearch::Chosen)
    search = pairs <= kBoundedPairs ? AlikeSearch::Bounded : AlikeSearch::Indexed;
  std::optional<std::vector<TextPair>> candidates =
      search == AlikeSearch::Bounded ? bounded_candidates(texts, asked, threshold)
                                     : indexed_candidates(texts, asked, threshold, most_candidates);
  if (!candidates || candidates->size() > most_candidates) return std::nullopt;
  return scored(texts, std::move(*candidates), threshold);
}

std::vector<TextPair> alike_pairs(std::span<const SimilarityText* const> texts,
                                  const std::vector<bool>& asked, double threshold,
                                  AlikeSearch search) {
  return *alike_pairs_within(texts, asked, threshold, SIZE_MAX, search);
}

std::vector<TextPair> alike_pairs_every_pair(std::span<const SimilarityText* const> texts,
                                             const std::vector<bool>& asked, double threshold) {
  std::vector<TextPair> pairs;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    if (!asked[i]) continue;
    for (std::uint32_t j = 0; j < texts.size(); ++j) {
      // Two asked texts once, from the earlier.
      if (j == i || (asked[j] && j < i)) continue;
      if (similar_either_way(*texts[i], *texts[j], threshold)) {
        pairs.emplace_back(std::min(i, j), std::max(i, j));
      }
    }
  }
  std::ranges::sort(pairs);
  return pairs;
}

namespace {

// Finds alike pairs with find(texts, asked, threshold) over the texts made
// ready for scoring; every text asked unless asked is given.
template <class Find>
auto alike_texts_with(std::span<const std::string_view> texts, double threshold, Find find,
                      const std::vector<bool>* asked = nullptr) {
  std::vector<SimilarityText> prepared;
  prepared.reserve(texts.size());
  for (std::string_view t : texts) prepared.emplace_back(t);
  std::vector<const SimilarityText*> pointers;
  pointers.reserve(texts.size());
  for (const SimilarityText& t : prepared) pointers.push_back(&t);
  if (asked != nullptr) return find(pointers, *asked, threshold);
  return find(pointers, std::vector<bool>(texts.size(), true), threshold);
}

}  // namespace

std::optional<std::vector<std::vector<std::uint32_t>>> alike_texts_within(
    std::span<const std::string_view> texts, double threshold, std::size_t most_candidates,
    const std::vector<bool>* asked) {
  std::optional<std::vector<TextPair>> pairs = alike_texts_with(
      texts, threshold,
      [most_candidates](const auto& t, const auto& a, double th) {
        return alike_pairs_within(t, a, th, most_candidates, AlikeSearch::Chosen);
      },
      asked);
  if (!pairs) return std::nullopt;
  return alike_lists(texts.size(), *pairs);
}

std::vector<std::vector<std::uint32_t>> alike_texts(std::span<const std::string_view> texts,
                                                    double threshold, AlikeSearch search) {
  return alike_lists(
      texts.size(),
      alike_texts_with(texts, threshold, [search](const auto& t, const auto& a, double th) {
        return alike_pairs(t, a, th, search);
      }));
}

std::vector<std::vector<std::uint32_t>> alike_texts_every_pair(
    std::span<const std::string_view> texts, double threshold) {
  return alike_lists(
      texts.size(), alike_texts_with(texts, threshold, [](const auto& t, const auto& a, double th) {
        return alike_pairs_every_pair(t, a, th);
      }));
}

}  // namespace kestrova
