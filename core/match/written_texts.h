#pragma once
// The texts a matching pass works on: the assignments' person (or job) texts,
// then the extra ones the reading lists (the roster, the job list). A long
// list repeats a few texts on thousands of rows, so each is numbered in an
// open table and the pass keys each distinct text once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/text_numbering.h"
#include "core/match/matching.h"
#include "core/model/reading.h"

namespace kestrova {

// Numbers the assignments' `field` texts, then `extra`: equal texts get equal
// numbers, the empty text 0. Each assignment's number goes to `numbers`
// (MatchResult::kNoText where it has no text). `first(text, number)` is called
// the first time a text is met, the empty one too, in order of first
// appearance. Returns one more than the greatest number given.
template <class First>
std::size_t number_written_texts(std::span<const Assignment> assignments,
                                 std::optional<std::string> Assignment::*field,
                                 std::span<const std::string> extra,
                                 std::vector<std::uint32_t>& numbers, First&& first) {
  TextNumbering numbering;
  bool seen_empty = false;  // the table leaves the empty text out, as number 0
  const std::size_t listed = assignments.size();
  numbers.resize(listed);
  // One loop over both, so that the table's look-up is written out once.
  for (std::size_t w = 0; w < listed + extra.size(); ++w) {
    const std::string* text = nullptr;
    if (w >= listed) {
      text = &extra[w - listed];
    } else if (const std::optional<std::string>& written = assignments[w].*field) {
      text = &*written;
    }
    if (!text) {
      numbers[w] = MatchResult::kNoText;
      continue;
    }
    const auto [number, added] = numbering.number(*text);
    if (text->empty() ? !std::exchange(seen_empty, true) : added) first(*text, number);
    if (w < listed) numbers[w] = number;
  }
  return numbering.count();
}

}  // namespace kestrova
