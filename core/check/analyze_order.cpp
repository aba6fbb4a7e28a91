#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "base/radix_sort.h"
#include "core/check/analyze_internal.h"

namespace kestrova::analyze_detail {

namespace {

// Whether each person's records come in date order (a list by date, a grid
// read a person's row at a time).
template <typename Record>
bool each_person_in_date_order(const std::vector<Record>& records,
                               const std::vector<std::uint32_t>& person_rank) {
  std::vector<std::int64_t> last(person_rank.size(), std::numeric_limits<std::int64_t>::min());
  for (const Record& r : records) {
    std::int64_t& day = last[person_rank[r.person]];
    if (r.date.days() < day) return false;
    day = r.date.days();
  }
  return true;
}

// Puts the records in date order, keeping their order within one day, by a
// counting sort over the days they span, into `sorted` (as large as they
// are); says whether it did. Records spread over far more days than there
// are records are left as they are.
template <typename Record>
bool put_in_date_order(const std::vector<Record>& records, std::vector<Record>& sorted) {
  if (records.empty()) return false;
  const auto by_date = [](const Record& a, const Record& b) { return a.date < b.date; };
  const auto [first, last] = std::minmax_element(records.begin(), records.end(), by_date);
  const auto span = static_cast<std::uint64_t>(last->date.days() - first->date.days()) + 1;
  if (span > 2 * records.size() + 64) return false;
  const std::int64_t day0 = first->date.days();
  const auto day_of = [day0](const Record& r) {
    return static_cast<std::size_t>(r.date.days() - day0);
  };
  std::vector<std::uint32_t> ends(span + 1, 0);  // where each day's run ends
  for (const Record& r : records) ++ends[day_of(r) + 1];
  for (std::size_t day = 1; day < ends.size(); ++day) ends[day] += ends[day - 1];
  for (const Record& r : records) sorted[ends[day_of(r)]++] = r;
  return true;
}

// Sorts the records by person key, then date, keeping the reading's order
// within one day; returns the days, pack(person key rank, date), each once.
// A counting sort by the person's place puts each person's records together
// in the order they come, so runs come in date order when every person's
// records do. Where some person's records are in no date order (a long list,
// its rows in any order), they are all first put in date order, which costs
// two linear passes where sorting each person's run cost a few dozen moves a
// record; only records too far apart in time for that get each run sorted.
//
// The records are moved to their places where they are, each place a number
// of four bytes, not copied into a second list: a long schedule's millions of
// records would take their room twice.
template <typename Record>
std::vector<std::uint64_t> by_person_day(std::vector<Record>& records,
                                         const std::vector<std::uint32_t>& person_rank) {
  std::vector<std::uint32_t> ends(person_rank.size() + 1, 0);  // where each place's run ends
  for (const Record& r : records) ++ends[person_rank[r.person] + 1];
  for (std::size_t place = 1; place < ends.size(); ++place) ends[place] += ends[place - 1];
  bool in_date_order = each_person_in_date_order(records, person_rank);
  if (!in_date_order) {
    std::vector<Record> by_date(records.size());
    if (put_in_date_order(records, by_date)) {
      std::swap(records, by_date);
      in_date_order = true;
    }
  }
  {
    std::vector<std::uint32_t> place_of(records.size());  // by record
    for (std::size_t i = 0; i < records.size(); ++i)
      place_of[i] = ends[person_rank[records[i].person]]++;
    // Each cycle of the places is walked once: every swap puts one record
    // where it belongs.
    for (std::size_t i = 0; i < records.size(); ++i) {
      while (place_of[i] != i) {
        const std::uint32_t to = place_of[i];
        std::swap(records[i], records[to]);
        std::swap(place_of[i], place_of[to]);
      }
    }
  }
  std::vector<Record>& sorted = records;
  const auto by_date = [](const Record& a, const Record& b) { return a.date < b.date; };
  std::uint32_t begin = 0;
  for (std::size_t place = 0; place + 1 < ends.size() && !in_date_order; ++place) {
    const auto first = sorted.begin() + begin;
    const auto last = sorted.begin() + ends[place];
    // A person's records of a few weeks (a long list gives each a few dozen):
    // an insertion sort, stable, with no room to take; the library's stable
    // sort takes a buffer for every run.
    if (last - first <= 64) {
      for (auto it = first; it != last; ++it) {
        for (auto at = it; at != first && by_date(*at, *(at - 1)); --at) std::iter_swap(at, at - 1);
      }
    } else if (!std::is_sorted(first, last, by_date)) {
      std::stable_sort(first, last, by_date);
    }
    begin = ends[place];
  }
  // Counted first, so that the list takes the room it needs and no more.
  const auto each_day = [&](auto visit) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const std::uint64_t day = pack(person_rank[sorted[i].person], sorted[i].date);
      if (i == 0 || day != pack(person_rank[sorted[i - 1].person], sorted[i - 1].date)) visit(day);
    }
  };
  std::size_t day_count = 0;
  each_day([&](std::uint64_t) { ++day_count; });
  std::vector<std::uint64_t> days;
  days.reserve(day_count);
  each_day([&](std::uint64_t day) { days.push_back(day); });
  return days;
}

// The indexes 0 to count - 1 in the order of their words key_of(index), a
// std::array of N std::uint64_t; equal words keep the order of the indexes.
template <std::size_t N, typename KeyOf>
std::vector<std::uint32_t> sorted_indexes(std::size_t count, KeyOf key_of) {
  // The index goes with its word: the sort keeps the order of equal words.
  struct Word {
    std::array<std::uint64_t, N> key;
    std::uint32_t index;
  };
  std::vector<Word> words;
  words.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    words.push_back(Word{key_of(i), static_cast<std::uint32_t>(i)});
  radix_sort(words, [](const Word& w) { return w.key; });
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = words[i].index;
  return order;
}

}  // namespace

void sort_unique(std::vector<std::uint64_t>& words) {
  if (words.empty()) return;
  std::uint32_t last_n = 0;
  std::uint32_t first_day = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t last_day = 0;
  for (const std::uint64_t word : words) {
    last_n = std::max(last_n, static_cast<std::uint32_t>(word >> 32));
    first_day = std::min(first_day, static_cast<std::uint32_t>(word));
    last_day = std::max(last_day, static_cast<std::uint32_t>(word));
  }
  // Words that repeat a lot over few numbers and days (a check's jobs over a
  // few weeks) are marked in a table of a bit for each number and day, then
  // read off in order; others are sorted.
  const std::uint64_t days = std::uint64_t{last_day} - first_day + 1;
  // At most 64 cells a word (and the product never formed where it would
  // not fit in 64 bits).
  const std::uint64_t most_cells = 64 * std::uint64_t{words.size()} + 4096;
  if (days > most_cells || std::uint64_t{last_n} + 1 > most_cells / days) {
    radix_sort(words, [](std::uint64_t word) { return std::array{word}; });
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return;
  }
  const std::uint64_t cells = (std::uint64_t{last_n} + 1) * days;
  std::vector<std::uint64_t> marked((cells + 63) / 64, 0);
  for (const std::uint64_t word : words) {
    const std::uint64_t cell = (word >> 32) * days + (static_cast<std::uint32_t>(word) - first_day);
    marked[cell / 64] |= std::uint64_t{1} << (cell % 64);
  }
  words.clear();
  for (std::size_t i = 0; i < marked.size(); ++i) {
    for (std::uint64_t bits = marked[i]; bits != 0; bits &= bits - 1) {
      const std::uint64_t cell = i * 64 + static_cast<std::uint64_t>(std::countr_zero(bits));
      words.push_back((cell / days) << 32 | (first_day + cell % days));
    }
  }
}

void order(Tables& t, const std::vector<std::uint32_t>& person_rank,
           const std::vector<std::uint32_t>& job_rank) {
  t.work_days = by_person_day(t.work, person_rank);
  t.off_days = by_person_day(t.off, person_rank);
  std::sort(t.open_slots.begin(), t.open_slots.end(), [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : job_rank[a.second] < job_rank[b.second];
  });
  t.open_slots.erase(std::unique(t.open_slots.begin(), t.open_slots.end()), t.open_slots.end());
}

std::vector<std::uint32_t> in_order(const std::vector<Output::Order>& keys,
                                    const std::vector<std::uint32_t>& person_name_rank,
                                    const std::vector<std::uint32_t>& job_name_rank) {
  const auto place = [](const std::vector<std::uint32_t>& rank, Id id) -> std::uint64_t {
    return id == kNoId ? 0 : std::uint64_t{rank[id]} + 1;
  };
  if (keys.empty()) return {};
  // Each part of a key takes the bits its largest value needs: a key mostly
  // fits in one word of a few bytes, and the sort makes a pass for each byte
  // that differs between the keys.
  std::int64_t first_day = keys.front().date.days();
  std::int64_t last_day = first_day;
  std::uint8_t last_kind = 0;
  for (const Output::Order& k : keys) {
    first_day = std::min(first_day, k.date.days());
    last_day = std::max(last_day, k.date.days());
    last_kind = std::max(last_kind, k.kind);
  }
  const int day_bits = std::bit_width(static_cast<std::uint64_t>(last_day - first_day));
  const int kind_bits = std::bit_width(last_kind);
  const int person_bits = std::bit_width(person_name_rank.size());
  const int job_bits = std::bit_width(job_name_rank.size());
  if (day_bits + kind_bits + person_bits + job_bits <= 64) {
    return sorted_indexes<1>(keys.size(), [&](std::size_t i) {
      const Output::Order& k = keys[i];
      const auto day = static_cast<std::uint64_t>(k.date.days() - first_day);
      return std::array{
          ((day << kind_bits | k.kind) << person_bits | place(person_name_rank, k.person))
              << job_bits |
          place(job_name_rank, k.site)};
    });
  }
  return sorted_indexes<2>(keys.size(), [&](std::size_t i) {
    const Output::Order& k = keys[i];
    return std::array{static_cast<std::uint64_t>(ordered_days(k.date)) << 8 | k.kind,
                      place(person_name_rank, k.person) << 32 | place(job_name_rank, k.site)};
  });
}

}  // namespace kestrova::analyze_detail
