#include "core/match/names.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// At most this many leading equal characters earn the Winkler bonus.
constexpr std::size_t kMaxPrefix = 4;
// The bonus per leading equal character.
constexpr double kPrefixScale = 0.1;

constexpr NicknameRow kNicknames[] = {
    // English
    {"mike", {"michael"}},
    {"mikey", {"michael"}},
    {"mick", {"michael"}},
    {"bob", {"robert"}},
    {"bobby", {"robert"}},
    {"rob", {"robert"}},
    {"robbie", {"robert"}},
    {"bert", {"robert", "albert"}},
    {"bill", {"william"}},
    {"billy", {"william"}},
    {"will", {"william"}},
    {"willy", {"william"}},
    {"liam", {"william"}},
    {"jim", {"james"}},
    {"jimmy", {"james"}},
    {"jamie", {"james"}},
    {"tony", {"anthony"}},
    {"dave", {"david"}},
    {"davey", {"david"}},
    {"dan", {"daniel"}},
    {"danny", {"daniel"}},
    {"tom", {"thomas"}},
    {"tommy", {"thomas"}},
    {"chris", {"christopher", "christian", "cristian", "christina", "christine"}},
    {"matt", {"matthew"}},
    {"pat", {"patrick", "patricia"}},
    {"rick", {"richard"}},
    {"ricky", {"richard"}},
    {"rich", {"richard"}},
    {"dick", {"richard"}},
    {"steve", {"steven", "stephen"}},
    {"joe", {"joseph"}},
    {"joey", {"joseph"}},
    {"jeff", {"jeffrey", "geoffrey"}},
    {"geoff", {"geoffrey", "jeffrey"}},
    {"jerry", {"gerald", "jerome"}},
    {"larry", {"lawrence"}},
    {"terry", {"terrence"}},
    {"ken", {"kenneth"}},
    {"kenny", {"kenneth"}},
    {"ron", {"ronald"}},
    {"ronnie", {"ronald"}},
    {"don", {"donald"}},
    {"al", {"albert", "alan", "alfred"}},
    {"alex", {"alexander", "alexandra"}},
    {"andy", {"andrew"}},
    {"ben", {"benjamin"}},
    {"charlie", {"charles"}},
    {"chuck", {"charles"}},
    {"ed", {"edward"}},
    {"eddie", {"edward"}},
    {"frank", {"francis"}},
    {"fred", {"frederick"}},
    {"greg", {"gregory"}},
    {"hank", {"henry"}},
    {"jack", {"john"}},
    {"jake", {"jacob"}},
    {"jon", {"jonathan", "john"}},
    {"johnny", {"john"}},
    {"josh", {"joshua"}},
    {"kev", {"kevin"}},
    {"len", {"leonard"}},
    {"lenny", {"leonard"}},
    {"lou", {"louis"}},
    {"manny", {"manuel"}},
    {"marty", {"martin"}},
    {"nate", {"nathan", "nathaniel"}},
    {"nick", {"nicholas"}},
    {"pete", {"peter"}},
    {"phil", {"phillip", "philip"}},
    {"ray", {"raymond"}},
    {"randy", {"randall"}},
    {"sam", {"samuel", "samantha"}},
    {"stan", {"stanley"}},
    {"ted", {"theodore", "edward"}},
    {"teddy", {"theodore", "edward"}},
    {"ned", {"edward"}},
    {"tim", {"timothy"}},
    {"vic", {"victor"}},
    {"vince", {"vincent"}},
    {"walt", {"walter"}},
    {"wes", {"wesley"}},
    {"zach", {"zachary"}},
    {"kate", {"katherine", "catherine", "kathryn", "kathleen"}},
    {"katie", {"katherine", "catherine", "kathryn", "kathleen"}},
    {"kathy", {"katherine", "catherine", "kathryn", "kathleen"}},
    {"cathy", {"catherine", "katherine"}},
    {"liz", {"elizabeth"}},
    {"lizzie", {"elizabeth"}},
    {"beth", {"elizabeth"}},
    {"betty", {"elizabeth"}},
    {"betsy", {"elizabeth"}},
    {"jen", {"jennifer"}},
    {"jenny", {"jennifer"}},
    {"sue", {"susan", "suzanne"}},
    {"susie", {"susan", "suzanne"}},
    {"peggy", {"margaret"}},
    {"maggie", {"margaret"}},
    {"meg", {"margaret"}},
    {"patty", {"patricia"}},
    {"trish", {"patricia"}},
    {"debbie", {"deborah", "debra"}},
    {"deb", {"deborah", "debra"}},
    {"cindy", {"cynthia"}},
    {"vicky", {"victoria"}},
    {"vickie", {"victoria"}},
    {"becky", {"rebecca"}},
    {"mandy", {"amanda"}},
    {"jess", {"jessica"}},
    {"jessie", {"jessica"}},
    {"tina", {"christina"}},
    {"nicky", {"nicole", "nicholas"}},
    {"abby", {"abigail"}},
    {"ally", {"alexandra", "allison"}},
    {"allie", {"alexandra", "allison"}},
    {"sandy", {"sandra"}},
    {"barb", {"barbara"}},
    {"kim", {"kimberly"}},
    {"steph", {"stephanie"}},
    {"angie", {"angela"}},
    {"pam", {"pamela"}},
    {"jackie", {"jacqueline"}},
    {"mel", {"melissa", "melanie"}},
    {"dottie", {"dorothy"}},
    // Spanish
    {"pepe", {"jose"}},
    {"chepe", {"jose"}},
    {"paco", {"francisco"}},
    {"pancho", {"francisco"}},
    {"chuy", {"jesus"}},
    {"chucho", {"jesus"}},
    {"nacho", {"ignacio"}},
    {"lalo", {"eduardo"}},
    {"memo", {"guillermo"}},
    {"beto", {"alberto", "roberto"}},
    {"tono", {"antonio"}},
    {"chava", {"salvador"}},
    {"chema", {"jose maria"}},
    {"goyo", {"gregorio"}},
    {"lupe", {"guadalupe"}},
    {"nando", {"fernando"}},
    {"quique", {"enrique"}},
    {"rafa", {"rafael"}},
};
static_assert(std::size(kNicknames) == 142);

// Full names of the table that are spellings of one name: a nickname of these
// alone names one person's name, however it is spelt. Names not listed here
// are names of their own.
constexpr std::array<std::string_view, 3> kSpellings[] = {
    {"stephen", "steven"},   {"philip", "phillip"},
    {"geoffrey", "jeffrey"}, {"catherine", "katherine", "kathryn"},
    {"deborah", "debra"},    {"christian", "cristian"},
};

// A full name -> the first spelling of its group in kSpellings.
const std::unordered_map<std::string_view, std::string_view>& spelling_groups() {
  static const auto groups = [] {
    std::unordered_map<std::string_view, std::string_view> m;
    for (const auto& group : kSpellings) {
      for (const std::string_view name : group) {
        if (!name.empty()) m.emplace(name, group.front());
      }
    }
    return m;
  }();
  return groups;
}

std::string_view spelling_group(std::string_view full_name) {
  const auto& groups = spelling_groups();
  const auto it = groups.find(full_name);
  return it == groups.end() ? full_name : it->second;
}

// Whether every one of the full names is a spelling of the first one's name.
bool one_name(std::span<const std::string_view> names) {
  return std::ranges::all_of(names, [&](std::string_view name) {
    return spelling_group(name) == spelling_group(names.front());
  });
}

using NicknameMap = std::unordered_map<std::string_view, std::vector<std::string_view>>;

const NicknameMap& nickname_map() {
  static const NicknameMap map = [] {
    NicknameMap m;
    m.reserve(std::size(kNicknames));
    for (const NicknameRow& row : kNicknames) {
      std::vector<std::string_view> full;
      for (std::string_view name : row.full_names) {
        if (!name.empty()) full.push_back(name);
      }
      std::sort(full.begin(), full.end());
      full.erase(std::unique(full.begin(), full.end()), full.end());
      m.emplace(row.nickname, std::move(full));
    }
    return m;
  }();
  return map;
}

bool contains_sorted(std::span<const std::string_view> set, std::string_view word) {
  return std::binary_search(set.begin(), set.end(), word);
}

// Jaro-Winkler from the c characters matched (c > 0), `crossed` of them out of
// order.
double from_matches(std::u32string_view a, std::u32string_view b, std::size_t c,
                    std::size_t crossed) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  const double cd = static_cast<double>(c);
  const double t = static_cast<double>(crossed) / 2.0;
  const double jaro =
      ((cd - t) / cd + (cd / static_cast<double>(m) + cd / static_cast<double>(n))) / 3.0;
  std::size_t prefix = 0;
  const std::size_t limit = std::min({kMaxPrefix, n, m});
  while (prefix < limit && a[prefix] == b[prefix]) ++prefix;
  return jaro + (1.0 - jaro) * (static_cast<double>(prefix) * kPrefixScale);
}

// Jaro-Winkler over two scalar sequences, with the matched flags in one
// caller-provided buffer of n + m entries.
double jaro_winkler_with(std::u32string_view a, std::u32string_view b, unsigned char* flags) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  unsigned char* matched_a = flags;
  unsigned char* matched_b = flags + n;
  std::fill(flags, flags + n + m, 0);
  const std::size_t half = std::max(n, m) / 2;
  const std::size_t window = half > 0 ? half - 1 : 0;
  std::size_t c = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t lo = j > window ? j - window : 0;
    const std::size_t hi = std::min(j + window + 1, m);
    for (std::size_t k = lo; k < hi; ++k) {
      // The characters first: most differ, and then the flag is not read.
      if (b[k] == a[j] && !matched_b[k]) {
        matched_b[k] = 1;
        matched_a[j] = 1;
        ++c;
        break;
      }
    }
  }
  if (c == 0) return 0.0;
  std::size_t crossed = 0;
  std::size_t k = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (!matched_a[j]) continue;
    while (!matched_b[k]) ++k;
    if (a[j] != b[k]) ++crossed;
    ++k;
  }
  return from_matches(a, b, c, crossed);
}

// Jaro-Winkler of two texts of at most 64 characters, the same value as
// jaro_winkler_with's to the bit, with the positions of b as the bits of a
// word: each character of a takes the first free position of its character in
// b within the window, as the loop there does, in a few word steps.
constexpr std::size_t kWordBits = 64;
double jaro_winkler_short(std::u32string_view a, std::u32string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // The positions of each character of b: for ASCII in a table whose entries
  // for the characters of both texts are cleared first, for others by a scan.
  constexpr char32_t kAscii = 128;
  std::uint64_t ascii[kAscii];
  for (char32_t c : a) {
    if (c < kAscii) ascii[c] = 0;
  }
  for (char32_t c : b) {
    if (c < kAscii) ascii[c] = 0;
  }
  for (std::size_t k = 0; k < m; ++k) {
    if (b[k] < kAscii) ascii[b[k]] |= std::uint64_t{1} << k;
  }
  const auto positions = [&](char32_t c) {
    if (c < kAscii) return ascii[c];
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < m; ++k) {
      if (b[k] == c) bits |= std::uint64_t{1} << k;
    }
    return bits;
  };
  // The bits below `end` (at most 64).
  const auto below = [](std::size_t end) {
    return end >= kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1;
  };
  const std::size_t half = std::max(n, m) / 2;
  const std::size_t window = half > 0 ? half - 1 : 0;
  std::uint64_t matched_a = 0;
  std::uint64_t matched_b = 0;
  std::size_t c = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t lo = j > window ? j - window : 0;
    const std::size_t hi = std::min(j + window + 1, m);
    if (lo >= hi) continue;
    const std::uint64_t free = positions(a[j]) & ~matched_b & below(hi) & ~below(lo);
    if (free == 0) continue;
    matched_b |= free & (~free + 1);  // the lowest
    matched_a |= std::uint64_t{1} << j;
    ++c;
  }
  if (c == 0) return 0.0;
  // The matched characters of each text in order, pair by pair.
  std::size_t crossed = 0;
  for (std::uint64_t x = matched_a, y = matched_b; x != 0; x &= x - 1, y &= y - 1) {
    if (a[static_cast<std::size_t>(std::countr_zero(x))] !=
        b[static_cast<std::size_t>(std::countr_zero(y))])
      ++crossed;
  }
  return from_matches(a, b, c, crossed);
}

}  // namespace

std::string person_key(std::string_view text) {
  const std::string collapsed = collapse_spaces(text);
  return to_lower(trim_ascii(collapsed, ",-.*"));
}

std::u32string to_scalars(std::string_view text) {
  // Never more scalars than bytes: written in place, then cut to size.
  std::u32string out(text.size(), U'\0');
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) out[n++] = next_code_point(text, i);
  out.resize(n);
  return out;
}

double jaro_winkler(std::u32string_view a, std::u32string_view b) {
  if (a.empty()) return b.empty() ? 1.0 : 0.0;
  if (b.empty()) return 0.0;
  if (a.size() <= kWordBits && b.size() <= kWordBits) return jaro_winkler_short(a, b);
  // Names are short; a longer pair takes the heap.
  constexpr std::size_t kStackFlags = 256;
  if (a.size() + b.size() <= kStackFlags) {
    unsigned char flags[kStackFlags];
    return jaro_winkler_with(a, b, flags);
  }
  std::vector<unsigned char> flags(a.size() + b.size());
  return jaro_winkler_with(a, b, flags.data());
}

SimilarityText::SimilarityText(std::string_view text) : scalars_(to_scalars(text)) {
  if (scalars_.size() > UINT16_MAX) {
    counted_ = false;
    return;
  }
  for (char32_t c : scalars_) ++counts_[c % kBuckets];
}

namespace {

// Whether the bucket counts and the common prefix leave jaro_winkler of the two
// texts, either way round, able to reach the threshold. Characters in one
// bucket may match one another, so the matches are at most the sum of the
// bucket-wise minimums; with no transposition and the actual common prefix
// that bounds the value from above. The bound is the same either way round (up
// to rounding, which the slack covers).
bool may_reach(const SimilarityText& a, const SimilarityText& b, double threshold,
               const std::array<std::uint16_t, SimilarityText::kBuckets>& a_counts,
               const std::array<std::uint16_t, SimilarityText::kBuckets>& b_counts) {
  const std::u32string_view x = a.scalars();
  const std::u32string_view y = b.scalars();
  // Each count is at most UINT16_MAX, so the sum fits in 32 bits; a plain loop
  // over fixed-size arrays the compiler can do in a few vector steps.
  std::uint32_t common = 0;
  for (std::size_t k = 0; k < SimilarityText::kBuckets; ++k) {
    common += std::min(a_counts[k], b_counts[k]);
  }
  if (common == 0) return threshold <= 0.0;
  std::size_t prefix = 0;
  const std::size_t limit = std::min({kMaxPrefix, x.size(), y.size()});
  while (prefix < limit && x[prefix] == y[prefix]) ++prefix;
  const double c = static_cast<double>(common);
  const double jaro =
      (1.0 + c / static_cast<double>(y.size()) + c / static_cast<double>(x.size())) / 3.0;
  const double bound = jaro + (1.0 - jaro) * (static_cast<double>(prefix) * kPrefixScale);
  // The slack keeps rounding from turning down a pair the full value keeps.
  constexpr double kSlack = 1e-9;
  return bound >= threshold - kSlack;
}

}  // namespace

bool similar_at_least(const SimilarityText& a, const SimilarityText& b, double threshold) {
  const std::u32string_view x = a.scalars_;
  const std::u32string_view y = b.scalars_;
  if (!x.empty() && !y.empty() && a.counted_ && b.counted_ &&
      !may_reach(a, b, threshold, a.counts_, b.counts_)) {
    return false;
  }
  return jaro_winkler(x, y) >= threshold;
}

bool similar_either_way(const SimilarityText& a, const SimilarityText& b, double threshold) {
  const std::u32string_view x = a.scalars_;
  const std::u32string_view y = b.scalars_;
  if (!x.empty() && !y.empty() && a.counted_ && b.counted_ &&
      !may_reach(a, b, threshold, a.counts_, b.counts_)) {
    return false;
  }
  return jaro_winkler(x, y) >= threshold || jaro_winkler(y, x) >= threshold;
}

double jaro_winkler(std::string_view a, std::string_view b) {
  return jaro_winkler(std::u32string_view(to_scalars(a)), std::u32string_view(to_scalars(b)));
}

WordsCompare compare_words(std::span<const std::string> a, std::span<const std::string> b) {
  if (a.empty()) return b.empty() ? WordsCompare::Same : WordsCompare::Initial;
  if (b.empty()) return WordsCompare::Initial;
  if (std::ranges::equal(a, b)) return WordsCompare::Same;
  auto initial_of = [](std::span<const std::string> x, std::span<const std::string> y) {
    return x.size() == 1 && x[0].size() == 1 && !y[0].empty() && y[0][0] == x[0][0];
  };
  if (initial_of(a, b) || initial_of(b, a)) return WordsCompare::Initial;
  const std::size_t shorter = std::min(a.size(), b.size());
  if (std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shorter), b.begin())) {
    return WordsCompare::Close;
  }
  if (a.size() != b.size()) return WordsCompare::Different;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && jaro_winkler(a[i], b[i]) < kNearlySameWord) {
      return WordsCompare::Different;
    }
  }
  return WordsCompare::Close;
}

std::span<const NicknameRow> nickname_table() {
  return kNicknames;
}

std::span<const std::string_view> nickname_variants(std::string_view word) {
  const NicknameMap& map = nickname_map();
  const auto it = map.find(word);
  if (it == map.end()) return {};
  return it->second;
}

bool nickname_related(std::string_view x, std::string_view y) {
  return nickname_related(x, nickname_variants(x), y, nickname_variants(y));
}

bool nickname_related(std::string_view x, std::span<const std::string_view> vx, std::string_view y,
                      std::span<const std::string_view> vy) {
  if (vx.empty() && vy.empty()) return false;
  return contains_sorted(vx, y) || contains_sorted(vy, x) || share_an_element(vx, vy);
}

bool nickname_sure(std::string_view x, std::span<const std::string_view> vx, std::string_view y,
                   std::span<const std::string_view> vy) {
  if (contains_sorted(vx, y)) return one_name(vx);
  if (contains_sorted(vy, x)) return one_name(vy);
  // Two nicknames: sure only when all they stand for is one name.
  return !vx.empty() && !vy.empty() && one_name(vx) && one_name(vy) &&
         spelling_group(vx.front()) == spelling_group(vy.front());
}

bool initial_fits(std::string_view initial, std::string_view first, bool has_more_words) {
  return initial_fits(initial, first, nickname_variants(first),
                      first.size() >= 2 && is_first_name(first), has_more_words);
}

bool initial_fits(std::string_view initial, std::string_view first,
                  std::span<const std::string_view> first_variants, bool first_is_first_name,
                  bool has_more_words) {
  if (initial.size() != 1 || first.size() < 2) return false;
  const char letter = initial.front();
  bool begins = first.front() == letter;
  for (std::string_view full : first_variants) {
    if (begins) break;
    begins = full.front() == letter;
  }
  if (!begins) return false;
  return has_more_words || first_is_first_name;
}

FormRank form_rank(std::string_view text) {
  FormRank rank;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = next_code_point(text, i);
    if (c == 0xFFFD) {
      rank.intact = false;
      continue;
    }
    if (c > 0x7F) ++rank.non_ascii;
    ++rank.chars;
  }
  return rank;
}

}  // namespace kestrova
