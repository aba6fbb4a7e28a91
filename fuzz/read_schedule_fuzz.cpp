// The whole read step over any bytes: as a file, every sheet through every
// layout reader and the sheet and layout choices; as pasted text, the same and
// then the free-text path, with a matcher that claims a model and replies to
// every line from its own words. Traps on a broken invariant of the Reading.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/layout/read_schedule.h"
#include "core/model/layout_kind.h"
#include "core/text/text.h"
#include "layout_fuzzing.h"

namespace {

using namespace kestrova;
using fuzzing::check;

// A model that reads "who ... where" from a line: its first word works at its
// last word on Monday and on the day its second word names, from 7 to 3:30.
// Sometimes it names a site the line does not hold, which must be refused.
class WordMatcher final : public SmartMatcher {
 public:
  Verdict judge_same_person(std::string_view, std::string_view,
                            std::span<const std::string>) const override {
    return Verdict::NoOpinion;
  }
  Verdict judge_same_site(std::string_view, std::string_view,
                          std::span<const std::string>) const override {
    return Verdict::NoOpinion;
  }
  std::optional<CellGuess> guess_cell_meaning(std::string_view, std::string_view,
                                              std::span<const std::string>) const override {
    return std::nullopt;
  }
  std::optional<ColumnGuess> guess_column_role(std::string_view,
                                               std::span<const std::string>) const override {
    return std::nullopt;
  }
  std::optional<std::vector<FreeTextEntry>> read_free_text(
      std::string_view line, std::span<const std::string> known_people,
      std::span<const std::string>) const override {
    const std::vector<std::string> words = text_words(line);
    if (words.size() < 2) return std::nullopt;
    std::vector<FreeTextEntry> entries = {{words.front(), "mon", words.back(), "7-3:30"},
                                          {words.front(), words[1], words.back(), std::nullopt}};
    if (known_people.size() % 3 == 2) entries.push_back({words.front(), "tue", "Nowhere", {}});
    return entries;
  }
  bool is_available() const override { return true; }
};

void check_reading(const Reading& r) {
  check(r.layout.has_value() == r.arrangement.has_value());
  check(std::adjacent_find(r.dates.begin(), r.dates.end(), [](Date a, Date b) { return a >= b; }) ==
        r.dates.end());
  for (const Assignment& a : r.assignments) fuzzing::check_shape(a);
  const bool nothing = r.assignments.empty() && r.jobs.empty();
  if (nothing) {
    // Only a paste comes back empty, and then with the one question alone.
    check(r == Reading{.questions = {PasteAsTable{}}});
    return;
  }
  if (!r.layout) {
    // Free text: work on the days from the first to the last date.
    check(r.sheet == kestrova::kPastedSheetName && !r.roster && r.questions.empty() &&
          r.notes.size() <= 1);
    check(!r.dates.empty() && r.dates.front().add_days(
                                  static_cast<std::int64_t>(r.dates.size() - 1)) == r.dates.back());
    return;
  }
  if (*r.layout != LayoutKind::CrewBased) {
    check(!r.layout_options.empty() && r.layout_options.front().size() > 0);
    check(std::find(r.layout_options.begin(), r.layout_options.end(), layout_sentence(*r.layout)) !=
          r.layout_options.end());
  }
  for (std::size_t i = 0; i < r.questions.size(); ++i) {
    check(!std::holds_alternative<PasteAsTable>(r.questions[i]));
    if (std::holds_alternative<PickSheet>(r.questions[i])) check(i == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Settings settings;
  settings.today = *Date::from_ymd(2026, 10, 10);
  const Answers none;
  const WordMatcher model;
  const NoModel no_model;

  const SourceFile file{"fuzz.xlsx", Bytes(data, data + size)};
  if (const auto r = read_schedule(file, settings, none, no_model)) {
    check(!r->assignments.empty() || !r->jobs.empty());
    check_reading(*r);
  }
  const SourceText text{std::string(reinterpret_cast<const char*>(data), size)};
  for (const SmartMatcher* matcher :
       {static_cast<const SmartMatcher*>(&no_model), static_cast<const SmartMatcher*>(&model)}) {
    if (const auto r = read_schedule(text, settings, none, *matcher)) check_reading(*r);
  }
  return 0;
}
