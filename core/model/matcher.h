#pragma once
// The seam for a model that helps where the rules cannot decide, and the
// matcher without one. Arguments are views valid for the call only: a matcher
// keeps none of them, and every reply is an owned value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

enum class Verdict : std::uint8_t { Same, Different, NoOpinion };

// What a cell the rules cannot classify holds: a day-off status, a note, or
// nothing that counts.
enum class CellGuess : std::uint8_t { Status, Note, Empty };

// What a column too close to call holds: people's names or jobs.
enum class ColumnGuess : std::uint8_t { Person, Site };

// One (day, person) pair that a free-form line puts at a job.
struct FreeTextEntry {
  std::string person;
  std::string day;  // as written in the line: a weekday word or a date
  std::string site;
  std::optional<std::string> time;  // the working time as written, when the line gives one
  bool operator==(const FreeTextEntry&) const = default;
};

// What the layout readers and name matching may consult where their rules
// cannot decide. Implementations are shared between concurrent checks: every
// operation must be safe to call from any thread at any time, and none reports
// an error (a matcher that cannot answer gives NoOpinion, nothing or false).
class SmartMatcher {
 public:
  virtual ~SmartMatcher() = default;

  // Whether two written names are one person; others is every name of the pass.
  virtual Verdict judge_same_person(std::string_view a, std::string_view b,
                                    std::span<const std::string> others) const = 0;
  // Whether two written job names are one job; others is every job of the pass.
  virtual Verdict judge_same_site(std::string_view a, std::string_view b,
                                  std::span<const std::string> others) const = 0;
  // What a cell the rules cannot classify holds, or nothing.
  virtual std::optional<CellGuess> guess_cell_meaning(
      std::string_view cell, std::string_view column,
      std::span<const std::string> neighbors) const = 0;
  // What a column too close to call holds, or nothing.
  virtual std::optional<ColumnGuess> guess_column_role(
      std::string_view header, std::span<const std::string> samples) const = 0;
  // The entries of one free-form line, or nothing when it was not read.
  virtual std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view line, std::span<const std::string> known_people,
      std::span<const std::string> known_sites) const = 0;
  // Whether the matcher can answer at all.
  virtual bool is_available() const = 0;
};

// The matcher without a model: no opinion on anything, so every unsure item
// becomes a question to the user. Stateless; one instance serves any number of
// checks at once.
class NoModel final : public SmartMatcher {
 public:
  Verdict judge_same_person(std::string_view a, std::string_view b,
                            std::span<const std::string> others) const override;
  Verdict judge_same_site(std::string_view a, std::string_view b,
                          std::span<const std::string> others) const override;
  std::optional<CellGuess> guess_cell_meaning(
      std::string_view cell, std::string_view column,
      std::span<const std::string> neighbors) const override;
  std::optional<ColumnGuess> guess_column_role(std::string_view header,
                                               std::span<const std::string> samples) const override;
  std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view line, std::span<const std::string> known_people,
      std::span<const std::string> known_sites) const override;
  bool is_available() const override;
};

}  // namespace kestrova
