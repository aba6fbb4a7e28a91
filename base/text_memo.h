#pragma once
// A memo of work done on texts: the value computed for each distinct text,
// kept for the life of the memo. Readers of a sheet meet the same names, jobs
// and times on row after row; each is worked out once. The memo stops growing
// at a fixed number of texts, so input of all-different texts costs time, not
// memory. Not thread-safe: one memo belongs to one computation.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/text_hash.h"

namespace kestrova {

template <typename Value>
class TextMemo {
 public:
  // Texts kept at most; far more than the distinct texts of a real schedule.
  static constexpr std::size_t kLimit = 1 << 14;

  // The value for the text, computed by compute(text) on first use. The
  // reference is valid until the next call of get.
  template <typename Compute>
  const Value& get(std::string_view text, Compute compute) {
    if (const auto it = values_.find(text); it != values_.end()) return it->second;
    if (values_.size() >= kLimit) return spill_ = compute(text);
    return values_.emplace(std::string(text), compute(text)).first->second;
  }

  std::size_t size() const { return values_.size(); }

 private:
  std::unordered_map<std::string, Value, TextHash, std::equal_to<>> values_;
  Value spill_{};
};

}  // namespace kestrova
