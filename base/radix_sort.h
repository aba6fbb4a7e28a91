#pragma once
// A stable sort of small records by unsigned words, a byte at a time from the
// least significant (a least-significant-digit radix sort). A check sorts
// thousands of packed keys (its findings, the jobs and dates covered); each
// pass is a count and a move of every record, with no comparison, and a byte
// that is the same in every record takes no pass.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova {

// Sorts the records by words_of(record), a std::array of std::uint64_t
// compared in order, the first the most significant; records of equal words
// keep their order. Records are copied between two buffers on each pass, so
// they should be cheap to copy.
template <typename Record, typename WordsOf>
void radix_sort(std::vector<Record>& records, WordsOf words_of) {
  if (records.size() < 2) return;
  using Words = decltype(words_of(records.front()));
  constexpr std::size_t kWords = std::tuple_size_v<Words>;
  Words any{};  // the bits set in some record
  Words all;    // the bits set in every record
  all.fill(~std::uint64_t{0});
  for (const Record& r : records) {
    const Words w = words_of(r);
    for (std::size_t i = 0; i < kWords; ++i) {
      any[i] |= w[i];
      all[i] &= w[i];
    }
  }
  std::vector<Record> other;
  for (std::size_t i = kWords; i-- > 0;) {
    const std::uint64_t differ = any[i] ^ all[i];
    for (unsigned shift = 0; shift < 64; shift += 8) {
      if (((differ >> shift) & 0xFF) == 0) continue;
      const auto byte = [&](const Record& r) { return (words_of(r)[i] >> shift) & 0xFF; };
      std::array<std::size_t, 257> start{};
      for (const Record& r : records) ++start[byte(r) + 1];
      for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
      other.resize(records.size());
      for (const Record& r : records) other[start[byte(r)]++] = r;
      records.swap(other);
    }
  }
}

}  // namespace kestrova
