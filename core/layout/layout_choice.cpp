#include "core/layout/layout_choice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/text_numbering.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/layout/cells.h"
#include "core/text/classify.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// The ranking's weights, all 32-bit: half the score rides on how much the
// people look like people; n / (n + 2) damps small counts.
constexpr float kConfidenceWeight = 0.5f;
constexpr float kConfidenceFloor = 0.5f;
constexpr float kCountDamping = 2.0f;
// Two readings of different kinds closer than this, the second above the
// floor, are worth a question.
constexpr float kLayoutQuestionGap = 0.03f;
constexpr float kLayoutQuestionFloor = 0.5f;
// What makes a sheet a plausible schedule.
constexpr float kPlausibleScore = 0.5f;
constexpr std::size_t kPlausibleAssignments = 3;
constexpr float kPlausibleConfidence = 0.6f;
// Only the top rows are searched for an inventory header.
constexpr std::size_t kInventoryRows = 6;

constexpr std::array<std::string_view, 21> kInventoryWords = {
    "po",       "qty",      "sku",      "item",      "cost",      "part",       "items",
    "price",    "vendor",   "amount",   "precio",    "part no",   "quantity",   "supplier",
    "material", "order no", "cantidad", "materials", "proveedor", "unit price", "description",
};

constexpr std::array<std::string_view, 9> kScheduleWords = {
    "schedule", "horario", "calendar", "calendario", "crew", "week", "semana", "dispatch", "board",
};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& words, std::string_view text) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

// The folded cell text an inventory word is compared with: trailing spaces,
// "#", "." and ":" removed, then white space trimmed.
std::string inventory_form(std::string_view text) {
  const std::string folded = fold_text(text);
  return std::string(trim_white_space(trim_ascii(folded, " #.:", TextEnds::Back)));
}

// `confidence` is person_confidence of the candidate's reading.
bool plausible(const SheetCandidate& candidate, float score, float confidence) {
  return !candidate.inventory && score >= kPlausibleScore &&
         candidate.reading.assignments.size() >= kPlausibleAssignments &&
         confidence >= kPlausibleConfidence;
}

// layout_score with the reading's person_confidence at hand.
float score_with(const SheetReading& reading, float confidence) {
  const std::size_t n = reading.assignments.size();
  if (n == 0) return 0.0f;
  const bool has_person = std::any_of(reading.assignments.begin(), reading.assignments.end(),
                                      [](const Assignment& a) { return a.person.has_value(); });
  const float c = has_person ? kConfidenceWeight * confidence + kConfidenceFloor : 1.0f;
  const std::uint64_t met = reading.read + reading.unread;
  const float ratio = met == 0 ? 0.0f : static_cast<float>(reading.read) / static_cast<float>(met);
  const float count = static_cast<float>(n);
  return c * ((count / (count + kCountDamping)) * ratio);
}

const std::string& sheet_name(const Workbook& workbook, std::size_t sheet) {
  if (sheet >= workbook.sheets.size()) throw InternalError("sheet candidate outside the workbook");
  return workbook.sheets[sheet].name;
}

// The distinct person texts of the assignments, in no set order (a list of
// 64,000 rows names 16,000 people).
std::vector<std::string_view> distinct_people(std::span<const Assignment> assignments) {
  std::vector<std::string_view> people;
  FirstSeen first;
  for (const Assignment& a : assignments) {
    if (a.person && first(*a.person)) people.push_back(*a.person);
  }
  return people;
}

}  // namespace

float person_confidence(const SheetReading& reading, CellParses* parses) {
  // Distinct names gathered by hash, then put in byte order: the order the
  // scores are summed in. A long list repeats each name on many rows.
  std::vector<std::string_view> people = distinct_people(reading.assignments);
  if (people.empty()) return 0.0f;
  std::sort(people.begin(), people.end());
  float sum = 0.0f;
  for (std::string_view person : people)
    sum += parses ? parses->person(person) : person_score(person);
  return sum / static_cast<float>(people.size());
}

float layout_score(const SheetReading& reading, CellParses* parses) {
  // Without assignments there is no person to score.
  if (reading.assignments.empty()) return 0.0f;
  return score_with(reading, person_confidence(reading, parses));
}

std::optional<SheetReading> rank_layouts(std::vector<SheetReading> candidates,
                                         const Answers& answers,
                                         const std::optional<std::vector<std::string>>& roster,
                                         CellParses* parses) {
  std::erase_if(candidates,
                [](const SheetReading& r) { return r.assignments.empty() && r.jobs.empty(); });
  if (candidates.empty()) return std::nullopt;

  struct Ranked {
    std::size_t index;
    float score;
    LayoutKind layout;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(candidates.size());
  // A reading without a rival is kept whatever it scores, and a question
  // needs two: its score, which looks at every name it read, is not worked
  // out.
  const bool alone = candidates.size() == 1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const float score = alone ? 0.0f : layout_score(candidates[i], parses);
    ranked.push_back({i, score, candidates[i].layout});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.score > b.score; });

  // The user's pick, when a candidate still has the picked layout.
  std::size_t chosen = 0;
  bool answered = false;
  if (const Answer* answer = find_answer(answers, PickLayout{})) {
    if (const auto* pick = std::get_if<AnswerPick>(answer)) {
      for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (layout_sentence(ranked[i].layout) == pick->text) {
          chosen = i;
          answered = true;
          break;
        }
      }
    }
  }

  std::vector<std::string> options;
  for (const Ranked& r : ranked) {
    const std::string_view sentence = layout_sentence(r.layout);
    if (std::find(options.begin(), options.end(), sentence) == options.end()) {
      options.emplace_back(sentence);
    }
  }

  SheetReading kept = std::move(candidates[ranked[chosen].index]);
  kept.layout_options = std::move(options);

  // Without a pick the kept reading is the first; the runner-up is the second.
  if (!answered && ranked.size() > 1) {
    const Ranked& top = ranked[0];
    const Ranked& second = ranked[1];
    if (top.score - second.score < kLayoutQuestionGap && second.score > kLayoutQuestionFloor &&
        layout_family(top.layout) != layout_family(second.layout)) {
      const std::string top_sentence(layout_sentence(top.layout));
      Question question =
          PickLayout{{top_sentence, std::string(layout_sentence(second.layout))}, top_sentence};
      if (!find_question(kept.questions, question)) kept.questions.push_back(std::move(question));
    }
  }

  if (roster) {
    kept.notes.push_back("Using the roster block (" + std::to_string(roster->size()) +
                         " names) as the full crew list.");
    kept.roster = *roster;
  }
  if (kept.crew_used) kept.layout = LayoutKind::CrewBased;
  return kept;
}

bool is_inventory_sheet(const Grid& grid) {
  const std::size_t rows = std::min(grid.row_map.size(), kInventoryRows);
  for (std::size_t row = 0; row < rows; ++row) {
    std::string first;  // the row's first inventory word
    for (std::size_t col = 0; col < grid.col_map.size(); ++col) {
      std::string word = inventory_form(cell_text(grid, row, col));
      if (!is_one_of(kInventoryWords, word)) continue;
      if (first.empty()) {
        first = std::move(word);
      } else if (word != first) {
        return true;
      }
    }
  }
  return false;
}

bool plausible_sheet(const SheetCandidate& candidate, CellParses* parses) {
  const float confidence = person_confidence(candidate.reading, parses);
  return plausible(candidate, score_with(candidate.reading, confidence), confidence);
}

bool sheet_name_says_schedule(std::string_view name) {
  const std::string folded = fold_text(name);
  const std::string_view text = folded;
  // Words are runs of letters and digits; everything else, the apostrophe and
  // the underscore too, separates them.
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const bool word = is_word_char(next_code_point(text, i));
    if (word && !in_word) start = at;
    if (!word && in_word && is_one_of(kScheduleWords, text.substr(start, at - start))) return true;
    in_word = word;
  }
  return in_word && is_one_of(kScheduleWords, text.substr(start));
}

Reading rank_sheets(const Workbook& workbook, std::vector<SheetCandidate> candidates,
                    const Answers& answers, CellParses* parses) {
  Reading out;
  if (candidates.empty()) {
    out.notes = workbook.notes;
    return out;
  }

  struct Ranked {
    SheetCandidate* candidate;
    float score;
    float confidence;  // person_confidence, which the plausibility test needs again
  };
  std::vector<Ranked> ranked;
  ranked.reserve(candidates.size());
  // One candidate is chosen whatever it scores, and is never asked about:
  // its score and confidence are not worked out.
  const bool alone = candidates.size() == 1;
  for (SheetCandidate& c : candidates) {
    const float confidence = alone ? 0.0f : person_confidence(c.reading, parses);
    ranked.push_back({&c, alone ? 0.0f : score_with(c.reading, confidence), confidence});
  }
  // A total order: inventory lists last, then by score, then by sheet index.
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.candidate->inventory != b.candidate->inventory) return b.candidate->inventory;
    if (a.score != b.score) return a.score > b.score;
    return a.candidate->sheet < b.candidate->sheet;
  });

  std::size_t plausible_count = 0;
  std::vector<std::size_t> named;  // positions in ranked
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    if (!plausible(*ranked[i].candidate, ranked[i].score, ranked[i].confidence)) continue;
    ++plausible_count;
    if (sheet_name_says_schedule(sheet_name(workbook, ranked[i].candidate->sheet))) {
      named.push_back(i);
    }
  }
  bool ask = false;
  if (named.size() == 1) {
    std::rotate(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(named.front()),
                ranked.begin() + static_cast<std::ptrdiff_t>(named.front()) + 1);
  } else {
    ask = plausible_count >= 2;
  }

  // An earlier pick, compared folded; a pick that names no candidate falls
  // back to the first. The question stays while its conditions hold.
  std::size_t chosen = 0;
  if (const Answer* answer = find_answer(answers, PickSheet{})) {
    if (const auto* pick = std::get_if<AnswerPick>(answer)) {
      const std::string picked = fold_text(pick->text);
      for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (fold_text(sheet_name(workbook, ranked[i].candidate->sheet)) == picked) {
          chosen = i;
          break;
        }
      }
    }
  }

  SheetCandidate& c = *ranked[chosen].candidate;
  SheetReading& r = c.reading;
  out.sheet = sheet_name(workbook, c.sheet);
  out.columns = std::move(r.columns);
  out.assignments = std::move(r.assignments);
  out.dates.assign(r.dates.begin(), r.dates.end());
  out.jobs = std::move(r.jobs);
  out.job_status_days = std::move(r.job_status_days);
  out.job_numbers = std::move(r.job_numbers);
  if (ask) {
    PickSheet question;
    question.options.reserve(workbook.sheets.size());
    for (const Sheet& sheet : workbook.sheets) question.options.push_back(sheet.name);
    question.chosen = out.sheet;
    out.questions.push_back(std::move(question));
  }
  for (Question& q : r.questions) out.questions.push_back(std::move(q));
  out.notes = workbook.notes;
  for (std::string& note : r.notes) out.notes.push_back(std::move(note));
  out.layout_options = std::move(r.layout_options);
  out.roster = std::move(r.roster);
  out.arrangement = r.arrangement;
  out.layout = r.layout;
  return out;
}

}  // namespace kestrova
