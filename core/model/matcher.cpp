/*
 * Gives the model-free matcher its answers: each judgement is NoOpinion, each guess or free-text
 * read is nothing, and availability is false, so every unsure item falls to the user. Arguments go
 * unused and no state is kept.
 */
#include "core/model/matcher.h"

namespace kestrova {

Verdict NoModel::judge_same_person(std::string_view, std::string_view,
                                   std::span<const std::string>) const {
  return Verdict::NoOpinion;
}

Verdict NoModel::judge_same_site(std::string_view, std::string_view,
                                 std::span<const std::string>) const {
  return Verdict::NoOpinion;
}

std::optional<CellGuess> NoModel::guess_cell_meaning(std::string_view, std::string_view,
                                                     std::span<const std::string>) const {
  return std::nullopt;
}

std::optional<ColumnGuess> NoModel::guess_column_role(std::string_view,
                                                      std::span<const std::string>) const {
  return std::nullopt;
}

std::optional<std::vector<FreeTextEntry>> NoModel::read_free_text(
    std::string_view, std::span<const std::string>, std::span<const std::string>) const {
  return std::nullopt;
}

// False tells callers this matcher never answers, in line with the replies above.
bool NoModel::is_available() const {
  return false;
}

}  // namespace kestrova
