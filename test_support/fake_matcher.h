#pragma once
// A smart matcher for tests: it reports a model, answers from what the test
// sets (no opinion otherwise), and records every question it is asked.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/matcher.h"

namespace kestrova::testing {

class FakeMatcher final : public SmartMatcher {
 public:
  // Same-person and same-job verdicts by the pair as asked.
  std::map<std::pair<std::string, std::string>, Verdict> verdicts;
  // The one reply to every cell-meaning question.
  std::optional<CellGuess> cell_meaning;
  // The one reply to every column-role question.
  std::optional<ColumnGuess> column_role;

  // The pairs judged, in order.
  mutable std::vector<std::pair<std::string, std::string>> asked;
  // The cell-meaning questions, in order.
  struct CellQuestion {
    std::string cell;
    std::string column;
    std::vector<std::string> neighbours;
    bool operator==(const CellQuestion&) const = default;
  };
  mutable std::vector<CellQuestion> cells_asked;
  // The column-role questions, in order: the header and the samples shown.
  mutable std::vector<std::pair<std::string, std::vector<std::string>>> columns_asked;
  // Free-text replies by the line as asked; a line without one gets no reply.
  std::map<std::string, std::vector<FreeTextEntry>> free_text;
  // The free-text lines asked, each with the people and sites it was told of.
  struct FreeTextQuestion {
    std::string line;
    std::vector<std::string> people;
    std::vector<std::string> sites;
    bool operator==(const FreeTextQuestion&) const = default;
  };
  mutable std::vector<FreeTextQuestion> free_text_asked;

  Verdict judge_same_person(std::string_view a, std::string_view b,
                            std::span<const std::string>) const override {
    return judge(a, b);
  }
  Verdict judge_same_site(std::string_view a, std::string_view b,
                          std::span<const std::string>) const override {
    return judge(a, b);
  }
  std::optional<CellGuess> guess_cell_meaning(
      std::string_view cell, std::string_view column,
      std::span<const std::string> neighbours) const override {
    cells_asked.push_back(
        {std::string(cell), std::string(column), {neighbours.begin(), neighbours.end()}});
    return cell_meaning;
  }
  std::optional<ColumnGuess> guess_column_role(
      std::string_view header, std::span<const std::string> samples) const override {
    columns_asked.emplace_back(std::string(header),
                               std::vector<std::string>(samples.begin(), samples.end()));
    return column_role;
  }
  std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view line, std::span<const std::string> known_people,
      std::span<const std::string> known_sites) const override {
    free_text_asked.push_back({std::string(line),
                               {known_people.begin(), known_people.end()},
                               {known_sites.begin(), known_sites.end()}});
    const auto it = free_text.find(std::string(line));
    if (it == free_text.end()) return std::nullopt;
    return it->second;
  }
  bool is_available() const override { return true; }

 private:
  Verdict judge(std::string_view a, std::string_view b) const {
    asked.emplace_back(a, b);
    const auto it = verdicts.find({std::string(a), std::string(b)});
    return it == verdicts.end() ? Verdict::NoOpinion : it->second;
  }
};

}  // namespace kestrova::testing
