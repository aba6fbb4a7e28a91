#pragma once
// Which texts of a list are alike by Jaro-Winkler, without scoring every two:
// the candidate indexes of the matching passes build on it.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kestrova {

// Per text, the positions of the other texts whose jaro_winkler with it, one
// way round or the other, is at least the threshold (ascending). Equal texts
// are alike. Texts whose lengths alone rule the threshold out are never
// scored: of lengths m <= n, Jaro is at most (2 + m / n) / 3 and the prefix
// bonus adds at most 0.4 of what is left.
std::vector<std::vector<std::uint32_t>> alike_texts(std::span<const std::string_view> texts,
                                                    double threshold);

}  // namespace kestrova
