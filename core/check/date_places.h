#pragma once
// The place of a date among a reading's dates (its columns): the first of the
// dates equal to it. Entries and findings by the thousand look their dates up
// among a few, so where the dates span little more days than their number, a
// table by day gives the place at once; dates further apart are searched in
// order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/date.h"

namespace kestrova {

class DatePlaces {
 public:
  explicit DatePlaces(std::span<const Date> dates) {
    if (dates.empty()) return;
    const auto [low, high] = std::ranges::minmax(dates);
    const auto span = static_cast<std::uint64_t>(high.days() - low.days()) + 1;
    if (span > 4 * std::uint64_t{dates.size()} + 64 || dates.size() >= kNone) {
      by_date_.reserve(dates.size());
      for (std::size_t i = 0; i < dates.size(); ++i) by_date_.emplace_back(dates[i], i);
      std::stable_sort(by_date_.begin(), by_date_.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      return;
    }
    first_ = low.days();
    by_day_.assign(span, kNone);
    for (std::size_t i = dates.size(); i-- > 0;) {
      by_day_[static_cast<std::size_t>(dates[i].days() - first_)] = i;
    }
  }

  std::optional<std::size_t> find(Date date) const {
    if (by_day_.empty()) return find_sorted(date);
    // A day before the first wraps round to past the table's end.
    const auto day = static_cast<std::uint64_t>(date.days() - first_);
    if (day >= by_day_.size()) return std::nullopt;
    const std::uint32_t place = by_day_[static_cast<std::size_t>(day)];
    if (place == kNone) return std::nullopt;
    return place;
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Kept out of find, which is then small enough to be inlined where the
  // dates are looked up.
  [[gnu::noinline]] std::optional<std::size_t> find_sorted(Date date) const {
    const auto it = std::lower_bound(by_date_.begin(), by_date_.end(), date,
                                     [](const auto& entry, Date d) { return entry.first < d; });
    if (it == by_date_.end() || it->first != date) return std::nullopt;
    return it->second;
  }

  std::int64_t first_ = 0;
  std::vector<std::uint32_t> by_day_;                  // by day from the first date
  std::vector<std::pair<Date, std::size_t>> by_date_;  // or by date, equal dates in order
};

}  // namespace kestrova
