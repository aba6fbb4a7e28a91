#pragma once
// Sets of folded words: the name lists, street and job words. The two long
// lists are made into tables when the program is built (word_table.cpp), so
// that no process builds them again before its first cell.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// A read-only set of folded words. Membership is an exact byte comparison:
// nothing is trimmed, folded or lower-cased inside the test, so callers pass a
// `fold_text` / `text_words` form.
// The words share one text and an open-addressing table of their places, a
// few allocations in all instead of a node and a string per word. A set is
// either built here, word by word, or laid over such a table made beforehand.
class WordSet {
 public:
  // One place of the table: where a word lies in the text, or empty.
  struct Slot {
    std::uint32_t offset = 0;
    std::uint32_t length = kEmpty;
  };
  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  WordSet() = default;
  // The set a table holds: `slots` (a power of two in size, at most half full,
  // placed by TextHash as insert places them) over `text`. Both are kept where
  // they are and must outlive the set.
  static WordSet over_table(std::string_view text, std::span<const Slot> slots, std::size_t count);

  // Room for `n` words without growing.
  void reserve(std::size_t n);
  // Adds a word unless it is already in the set.
  void insert(std::string_view word);
  bool contains(std::string_view word) const;
  std::size_t size() const { return count_; }

  // The table the set is kept in, as over_table takes it.
  std::string_view table_text() const { return table_ ? table_text_ : std::string_view(text_); }
  std::span<const Slot> table_slots() const {
    return table_ ? table_slots_ : std::span<const Slot>(slots_);
  }

 private:
  std::string_view word_at(const Slot& slot) const {
    return {table_text().data() + slot.offset, slot.length};
  }
  // The slot holding `word`, or the empty slot where it would go.
  std::size_t find_slot(std::string_view word, std::size_t hash) const;
  void grow(std::size_t size);
  // Copies a table's words into the set's own text and slots.
  void own();

  std::string text_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t count_ = 0;
  // A table made beforehand, when the set lies over one.
  bool table_ = false;
  std::string_view table_text_;
  std::span<const Slot> table_slots_;
};

// Builds a set from a word-list document: one entry per line (LF or CR LF),
// trimmed; empty lines and lines starting with "#" are skipped; every entry is
// folded, so an accented and an unaccented spelling make one entry.
WordSet word_set_from_text(std::string_view document);
// Builds a set from a fixed list, inserting every word exactly as given.
WordSet word_set_from_list(std::initializer_list<std::string_view> words);

}  // namespace kestrova
