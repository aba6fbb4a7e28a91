/*
 * Both judge calls share one lookup keyed by the two texts in the order given, so a verdict
 * scripted for (a, b) does not answer (b, a). An unscripted pair gives NoOpinion, the guessing
 * calls give nothing, and is_available is always true.
 */
#pragma once
// A matcher for tests that answers same-person and same-job questions from a
// script and records every question it is asked, in order. Not thread-safe:
// one check at a time.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matcher.h"

namespace kestrova {

class FakeMatcher final : public SmartMatcher {
 public:
  std::map<std::pair<std::string, std::string>, Verdict> verdicts;
  // Mutable so the const judge calls can append each pair as asked, letting a test check both
  // which pairs reached the matcher and in what order.
  mutable std::vector<std::pair<std::string, std::string>> asked;

  Verdict judge_same_person(std::string_view a, std::string_view b,
                            std::span<const std::string>) const override {
    return judge(a, b);
  }
  Verdict judge_same_site(std::string_view a, std::string_view b,
                          std::span<const std::string>) const override {
    return judge(a, b);
  }
  std::optional<std::string> guess_cell_meaning(std::string_view, std::string_view,
                                                std::span<const std::string>) const override {
    return std::nullopt;
  }
  std::optional<std::string> guess_column_role(std::string_view,
                                               std::span<const std::string>) const override {
    return std::nullopt;
  }
  std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view, std::span<const std::string>, std::span<const std::string>) const override {
    return std::nullopt;
  }
  bool is_available() const override { return true; }

 private:
  // The question is recorded before the lookup, so unscripted pairs are recorded too.
  Verdict judge(std::string_view a, std::string_view b) const {
    asked.emplace_back(a, b);
    const auto it = verdicts.find({std::string(a), std::string(b)});
    return it == verdicts.end() ? Verdict::NoOpinion : it->second;
  }
};

}  // namespace kestrova
