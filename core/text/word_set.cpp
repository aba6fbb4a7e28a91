/*
 * Keeps a set of words as one shared text plus an open-addressing table of offset and length
 * slots, probed linearly from the slot TextHash gives. A set either lies over a text and table
 * made beforehand, or owns its own; reserve and insert first call own, which copies a table into
 * owned storage. Insert doubles the table before it would pass half full, so find_slot always
 * meets an empty slot and its loop ends.
 */
#include "core/text/word_set.h"

#include <algorithm>

#include "base/text_hash.h"
#include "core/text/text.h"

namespace kestrova {

WordSet WordSet::over_table(std::string_view text, std::span<const Slot> slots, std::size_t count) {
  WordSet set;
  set.table_ = true;
  set.table_text_ = text;
  set.table_slots_ = slots;
  set.count_ = count;
  return set;
}

std::size_t WordSet::find_slot(std::string_view word, std::size_t hash) const {
  const std::span<const Slot> slots = table_slots();
  // The mask works only because the size is a power of two: with 16 slots, hash 37 starts the
  // probe at slot 5.
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (slot.length == kEmpty || word_at(slot) == word) return i;
  }
}

void WordSet::own() {
  if (!table_) return;
  text_.assign(table_text_);
  slots_.assign(table_slots_.begin(), table_slots_.end());
  table_ = false;
  table_text_ = {};
  table_slots_ = {};
}

void WordSet::reserve(std::size_t n) {
  own();
  std::size_t size = 16;
  while (size < n * 2) size *= 2;
  // Size is the least power of two, from 16 up, that holds n at most half full: n = 20 gives 64.
  if (size > slots_.size()) grow(size);
}

void WordSet::grow(std::size_t size) {
  // Each word is placed again because its slot depends on the mask; its offset in the text is
  // unchanged.
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{});
  for (const Slot& slot : old) {
    if (slot.length != kEmpty) slots_[find_slot(word_at(slot), TextHash{}(word_at(slot)))] = slot;
  }
}

void WordSet::insert(std::string_view word) {
  own();
  // The first insert makes 16 slots.
  if ((count_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? 16 : slots_.size() * 2);
  const std::size_t i = find_slot(word, TextHash{}(word));
  // A word already present is left as it is.
  if (slots_[i].length != kEmpty) return;
  slots_[i] =
      Slot{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(word.size())};
  text_.append(word);
  ++count_;
}

bool WordSet::contains(std::string_view word) const {
  // An empty set may have no slots, leaving find_slot nothing to probe.
  if (count_ == 0) return false;
  return table_slots()[find_slot(word, TextHash{}(word))].length != kEmpty;
}

WordSet word_set_from_text(std::string_view doc) {
  WordSet set;
  // Each line gives at most one word, so the line count bounds the size.
  set.reserve(static_cast<std::size_t>(std::count(doc.begin(), doc.end(), '\n')) + 1);
  std::size_t pos = 0;
  while (pos < doc.size()) {
    std::size_t end = doc.find('\n', pos);
    if (end == std::string_view::npos) end = doc.size();
    std::string_view line = doc.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_white_space(line);
    if (line.empty() || line.front() == '#') continue;
    // The lists are written lower-case, one word a line: such a line is its
    // own folded form.
    const bool folded_already = std::all_of(line.begin(), line.end(), [](char ch) {
      const auto b = static_cast<unsigned char>(ch);
      return b > ' ' && b < 0x7f && !(b >= 'A' && b <= 'Z');
    });
    if (folded_already) {
      set.insert(line);
      continue;
    }
    const std::string folded = fold_text(line);
    // A line of nothing but marks folds to nothing; an empty entry would make
    // every empty lookup succeed.
    if (!folded.empty()) set.insert(folded);
  }
  return set;
}

WordSet word_set_from_list(std::initializer_list<std::string_view> words) {
  WordSet set;
  set.reserve(words.size());
  for (std::string_view w : words) set.insert(w);
  return set;
}

}  // namespace kestrova
