#pragma once
// Which texts of a list are alike by Jaro-Winkler, without scoring every two:
// the candidate indexes of the matching passes build on it.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

class SimilarityText;

// How the alike texts are found: by the way that suits the number of pairs, or
// (for the tests) by one way.
enum class AlikeSearch : std::uint8_t {
  Chosen,
  Bounded,  // every pair through a cheap bound, the few it lets through scored
  Indexed,  // only the pairs a prefix index gives, scored
};

// Per text, the positions of the other texts whose jaro_winkler with it, one
// way round or the other, is at least the threshold (ascending). Equal texts
// are alike.
std::vector<std::vector<std::uint32_t>> alike_texts(std::span<const std::string_view> texts,
                                                    double threshold,
                                                    AlikeSearch search = AlikeSearch::Chosen);
// The same, or nothing once the index has more than most_candidates pairs to
// score: a list of thousands of texts all alike has tens of millions, and
// the caller gives up rather than compare them all. With asked (one entry per
// text), only the pairs with at least one asked text.
std::optional<std::vector<std::vector<std::uint32_t>>> alike_texts_within(
    std::span<const std::string_view> texts, double threshold, std::size_t most_candidates,
    const std::vector<bool>* asked = nullptr);
// The same lists from scoring every two texts: the reference the index is
// tested against.
std::vector<std::vector<std::uint32_t>> alike_texts_every_pair(
    std::span<const std::string_view> texts, double threshold);

// The pairs (i < j, ascending) of texts, at least one of them asked about,
// that similar_either_way finds alike at the threshold. A list of up to about
// a million pairs goes through the bound similar_either_way starts with, each
// pair in a few vector steps; in a longer one only pairs whose
// lengths, common prefix and shared characters leave the threshold within
// reach are scored: with common prefix p (at most four) and lengths m and n,
// Jaro-Winkler can only reach t when Jaro reaches (t - p/10) / (1 - p/10),
// which needs at least that many characters in common; two texts with k
// characters in common share one of the first few of their characters taken
// rarest first (prefix filtering). A list with few pairs to score is scored
// pair by pair. asked has one entry per text.
std::vector<std::pair<std::uint32_t, std::uint32_t>> alike_pairs(
    std::span<const SimilarityText* const> texts, const std::vector<bool>& asked, double threshold,
    AlikeSearch search = AlikeSearch::Chosen);
// The same, or nothing once there are more than most_candidates pairs to
// score.
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> alike_pairs_within(
    std::span<const SimilarityText* const> texts, const std::vector<bool>& asked, double threshold,
    std::size_t most_candidates, AlikeSearch search = AlikeSearch::Chosen);
// The same pairs from scoring every two texts.
std::vector<std::pair<std::uint32_t, std::uint32_t>> alike_pairs_every_pair(
    std::span<const SimilarityText* const> texts, const std::vector<bool>& asked, double threshold);

}  // namespace kestrova
