#include "core/match/alike_texts.h"

#include <algorithm>

#include "core/match/names.h"

namespace kestrova {

std::vector<std::vector<std::uint32_t>> alike_texts(std::span<const std::string_view> texts,
                                                    double threshold) {
  std::vector<SimilarityText> prepared;
  prepared.reserve(texts.size());
  for (std::string_view t : texts) prepared.emplace_back(t);
  const auto length = [&](std::uint32_t t) { return prepared[t].scalars().size(); };
  std::vector<std::uint32_t> by_length(texts.size());
  for (std::uint32_t t = 0; t < texts.size(); ++t) by_length[t] = t;
  std::ranges::stable_sort(by_length, {}, length);
  // The margin keeps rounding from ruling out a pair the full value keeps.
  constexpr double kSlack = 1e-9;
  const double min_jaro = (threshold - 0.4) / 0.6;
  const double min_ratio = std::max(0.0, 3.0 * min_jaro - 2.0) - kSlack;
  std::vector<std::vector<std::uint32_t>> alike(texts.size());
  for (std::size_t x = 0; x < by_length.size(); ++x) {
    const std::uint32_t a = by_length[x];
    const double longer = static_cast<double>(length(a));
    for (std::size_t y = x; y-- > 0;) {
      const std::uint32_t b = by_length[y];
      if (static_cast<double>(length(b)) < min_ratio * longer) break;
      if (similar_either_way(prepared[a], prepared[b], threshold)) {
        alike[a].push_back(b);
        alike[b].push_back(a);
      }
    }
  }
  for (auto& list : alike) std::ranges::sort(list);
  return alike;
}

}  // namespace kestrova
