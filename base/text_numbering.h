#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_hash.h"

namespace kestrova {

// Numbers for texts, in the order they are first seen, the empty text 0: an
// open-addressing table of views (the texts must outlive it), as every cell
// of a sheet is looked up and most are repeats.
class TextNumbering {
 public:
  TextNumbering() : slots_(kFirstSlots), mask_(kFirstSlots - 1) {}

  // The text's number, and whether it was new.
  std::pair<std::uint32_t, bool> number(std::string_view text) {
    if (text.empty()) return {0, false};
    std::size_t i = TextHash()(text) & mask_;
    while (true) {
      Slot& slot = slots_[i];
      if (slot.number == 0) break;
      if (slot.size == text.size() && same_text_bytes(slot.data, text.data(), text.size()))
        return {slot.number, false};
      i = (i + 1) & mask_;
    }
    const auto n = static_cast<std::uint32_t>(count_);
    slots_[i] = {text.data(), text.size(), n};
    ++count_;
    // At most half full, so that probes stay short.
    if (2 * count_ > slots_.size()) grow();
    return {n, true};
  }
  // One more than the greatest number given.
  std::size_t count() const { return count_; }

 private:
  static constexpr std::size_t kFirstSlots = 64;

  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t number = 0;  // 0: free
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.number == 0) continue;
      std::size_t i = TextHash()({slot.data, slot.size}) & mask_;
      while (slots_[i].number != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  // slots_.size() - 1, kept: the size of a vector of 24-byte slots is a
  // division away, and every lookup needs it.
  std::size_t mask_;
  std::size_t count_ = 1;  // the empty text is 0
};

// Which texts, the empty one too, are seen for the first time: the distinct
// texts of a long column, which repeats a few on many rows. As TextNumbering,
// the texts must outlive it.
class FirstSeen {
 public:
  bool operator()(std::string_view text) {
    return text.empty() ? !std::exchange(empty_seen_, true) : numbers_.number(text).second;
  }

 private:
  TextNumbering numbers_;
  bool empty_seen_ = false;
};

}  // namespace kestrova
