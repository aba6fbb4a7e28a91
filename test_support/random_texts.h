#pragma once
// Random texts made of given pieces, for the tests that compare a fast path
// with the slower path it stands for. A seed gives the same texts every run.
#include <cstddef>
#include <random>
#include <string>

namespace kestrova::testing {

template <typename Pieces>
class RandomTexts {
 public:
  // Texts of 0 to `most_pieces` pieces, each drawn from `pieces` (kept by
  // reference).
  RandomTexts(const Pieces& pieces, int most_pieces, unsigned seed = 36)
      : pieces_(pieces), piece_(0, pieces.size() - 1), length_(0, most_pieces), random_(seed) {}

  std::string next() {
    std::string text;
    for (int n = length_(random_); n > 0; --n) text += pieces_[piece_(random_)];
    return text;
  }

 private:
  const Pieces& pieces_;
  std::uniform_int_distribution<std::size_t> piece_;
  std::uniform_int_distribution<int> length_;
  std::mt19937 random_;
};

}  // namespace kestrova::testing
