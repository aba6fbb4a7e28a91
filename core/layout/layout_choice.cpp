#include "core/layout/layout_choice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/join.h"
#include "base/text_numbering.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/layout/cells.h"
#include "core/layout/grid.h"
#include "core/layout/layout_calendar.h"
#include "core/layout/layout_emit.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_list.h"
#include "core/layout/layout_sheet.h"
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

namespace {

// A sheet too large to read whole is read from its top; the reading says
// where it stopped, so that the people and days below are not taken as
// checked.
std::string cut_sheet_note(std::uint32_t first_row_left_out) {
  return "This sheet is too large to read whole: only its first " +
         std::to_string(first_row_left_out) + " rows were read.";
}

// A job cell such as "Smith kitchen and Jones bath" names two jobs when the
// schedule names each of them on its own elsewhere; the cell alone cannot
// tell that from a description ("Roof and HVAC replacement project"), so the
// cell parse leaves it whole and this step splits it. Job labels (the rows or
// columns of a jobs grid) are names as written and stay whole.
void split_joined_jobs(SheetReading& reading) {
  // The distinct job texts: a long list names a few jobs on many rows.
  std::vector<std::string_view> texts;
  {
    FirstSeen first;
    for (const Assignment& a : reading.assignments) {
      if (a.job && first(*a.job)) texts.push_back(*a.job);
    }
  }
  // Most readings join no jobs: without a text that holds a joining word
  // there is nothing to split, and nothing to fold.
  const auto joins = [](std::string_view text) {
    for (const std::string_view sep : {" & ", " and ", " And ", " y "}) {
      if (text.find(sep) != std::string_view::npos) return true;
    }
    return false;
  };
  if (std::none_of(texts.begin(), texts.end(), joins)) return;
  // A job is known by its words, whatever its case and stops ("Hillside
  // Dental." is the job "Hillside Dental").
  const auto words_of = [](std::string_view folded) { return join(folded_words(folded), " "); };
  // Keyed by copies: the assignments below are moved while it is read.
  std::unordered_map<std::string, std::vector<std::string>> splits;
  {
    std::unordered_set<std::string> known;  // words_of the folded texts
    std::unordered_set<std::string> labels;
    for (const std::string& label : reading.jobs) labels.insert(fold_text(label));
    std::vector<std::string_view> joined;
    for (const std::string_view text : texts) {
      std::string folded = fold_text(text);
      const bool label = labels.contains(folded);
      known.insert(words_of(folded));
      if (label) continue;
      if (joins(text)) joined.push_back(text);
    }
    if (joined.empty()) return;
    for (const std::string& label : labels) known.insert(words_of(label));
    const auto is_known = [&](std::string_view folded) {
      const std::string words = words_of(folded);
      return !words.empty() && known.contains(words);
    };
    for (const std::string_view text : joined) {
      std::vector<std::string> parts = split_joined_job(text, is_known);
      if (!parts.empty()) splits.emplace(std::string(text), std::move(parts));
    }
  }
  if (splits.empty()) return;
  std::vector<Assignment> out;
  out.reserve(reading.assignments.size() + splits.size());
  for (Assignment& a : reading.assignments) {
    const auto split = a.job ? splits.find(*a.job) : splits.end();
    if (split == splits.end()) {
      out.push_back(std::move(a));
      continue;
    }
    for (const std::string& part : split->second) {
      Assignment& one = out.emplace_back(a);
      one.job = part;
    }
  }
  reading.assignments = std::move(out);
}

// Whether any cell of the grid reads as a date or a weekday.
bool has_date(const Grid& grid) {
  for (const GridDates::Row row : grid.dates) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row.has(c)) return true;
    }
  }
  return false;
}

// Whether a column holds dates in two of its cells.
bool some_column_has_two_dates(const Grid& grid) {
  std::vector<std::uint8_t> dated(col_count(grid), 0);
  for (const GridDates::Row row : grid.dates) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row.has(c) && ++dated[c] == 2) return true;
    }
  }
  return false;
}

// The days off the sheet's time-off tables list, on the reading's days: a
// table reaches back and forth over months, the schedule over its week.
void add_listed_days_off(const SheetContext& context, SheetReading& reading) {
  for (const ListedDayOff& off : context.days_off) {
    if (!reading.dates.contains(off.date)) continue;
    push_absence(reading.assignments, context.crews, off.person, off.date, off.kind, std::nullopt,
                 std::nullopt, cell_ref(context.grid, off.row, off.col));
  }
}

}  // namespace

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher) {
  CellParses parses;
  parses.set_schedule(grid);
  return choose_layout(grid, today, answers, matcher, parses);
}

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses) {
  return choose_layout(grid, today, answers, matcher, parses, number_texts(grid));
}

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses,
                                          const TextNumbers& numbers, bool* too_many_blocks) {
  static const WorkbookLists kNoLists;
  return choose_layout(grid, today, answers, matcher, parses, numbers, kNoLists, too_many_blocks);
}

WorkbookLists workbook_lists(const Workbook& workbook, Date today, const Answers& answers,
                             const SmartMatcher& matcher, CellParses* parses) {
  WorkbookLists lists;
  const std::size_t sheets = std::min(workbook.sheets.size(), kMaxSheets);
  if (sheets < 2) return lists;
  for (std::size_t i = 0; i < sheets; ++i) {
    TextNumbers numbers;
    const Grid grid = build_grid(workbook.sheets[i], static_cast<std::uint16_t>(i), numbers);
    if (grid.row_map.empty()) continue;
    const SheetContext context =
        find_crews(grid, today, answers, matcher, &numbers, nullptr, parses);
    for (const auto& [key, crew] : context.crews) lists.crews.try_emplace(key, crew);
    for (const ListedDayOff& off : context.days_off)
      lists.days_off.push_back({off.person, off.date, off.kind, cell_ref(grid, off.row, off.col)});
  }
  return lists;
}

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses,
                                          const TextNumbers& numbers, const WorkbookLists& lists,
                                          bool* too_many_blocks) {
  // Every reader, in either orientation, parses a cell text once; the texts
  // were hashed once, to number them.
  // What the crew search learns of a text serves both orientations.
  CrewSearchMemo crew_memo(numbers.count());
  SheetContext context = find_crews(grid, today, answers, matcher, &numbers, &crew_memo, &parses);
  context.parses = &parses;
  context.too_many_blocks = too_many_blocks;
  for (const auto& [key, crew] : lists.crews) context.crews.try_emplace(key, crew);
  // Reader order breaks ties: calendar, grid as read, grid transposed, list.
  std::vector<SheetReading> candidates;
  const auto add = [&](std::optional<SheetReading> reading) {
    if (reading) candidates.push_back(std::move(*reading));
  };
  const auto add_all = [&](std::vector<SheetReading> readings) {
    for (SheetReading& r : readings) candidates.push_back(std::move(r));
  };
  add(read_calendar(context));
  add_all(read_grid(context, Orientation::AsRead));
  // The grid turned finds a header only on a row with two dates: a column of
  // this grid. Without one it is neither made nor searched; nor is it where
  // no crew or roster search over it could use a cell and no column holds a
  // run of dates short enough to head it (a list's column of dates is one run
  // of thousands). It is gone before the list reader runs, which then takes
  // the turned grid's memory for its own instead of fresh pages.
  if (some_column_has_two_dates(grid) &&
      (context.turned_may_use_cells || turned_grid_may_head(grid))) {
    const Grid turned = transpose(grid);
    const TextNumbers turned_numbers = transpose_numbers(numbers, turned);
    SheetContext turned_context =
        find_crews(turned, today, answers, matcher, &turned_numbers, &crew_memo, &parses);
    turned_context.parses = &parses;
    turned_context.too_many_blocks = too_many_blocks;
    for (const auto& [key, crew] : lists.crews) turned_context.crews.try_emplace(key, crew);
    add_all(read_grid(turned_context, Orientation::Transposed));
  }
  add(read_list(context));
  for (SheetReading& candidate : candidates) split_joined_jobs(candidate);

  // A roster block speaks for the sheet as the user wrote it.
  std::optional<std::vector<std::string>> roster;
  if (!grid.transposed) roster = context.roster;
  std::optional<SheetReading> kept = rank_layouts(std::move(candidates), answers, roster, &parses);
  if (kept) {
    add_listed_days_off(context, *kept);
    // The days off other sheets list (this sheet's own are read above).
    for (const WorkbookLists::DayOff& off : lists.days_off) {
      if (off.cell.sheet == grid.sheet_index || !kept->dates.contains(off.date)) continue;
      push_absence(kept->assignments, context.crews, off.person, off.date, off.kind, std::nullopt,
                   std::nullopt, off.cell);
    }
  }
  return kept;
}

std::expected<Reading, std::string> choose_sheet(const Workbook& workbook, const Settings& settings,
                                                 const Answers& answers,
                                                 const SmartMatcher& matcher) {
  std::vector<SheetCandidate> candidates;
  // Parses and scores depend on the text alone: one memo serves every sheet,
  // and what the workbook writes of its people is read from every sheet.
  CellParses parses;
  const std::size_t sheets = std::min(workbook.sheets.size(), kMaxSheets);
  const CellParses::ScheduleTexts workbook_texts =
      [&](const std::function<void(std::string_view)>& take) {
        for (std::size_t i = 0; i < sheets; ++i) {
          for (const Row& row : workbook.sheets[i].rows) {
            for (const Cell& cell : row) {
              if (cell.kind == CellKind::Text) take(cell.text.view());
            }
          }
        }
      };
  parses.set_schedule(workbook_texts);
  // What the sheets without a reading held, for the reason when none gave one.
  bool any_cell = false;
  bool any_date = false;
  bool too_many_blocks = false;
  // A crew list or a time-off table on a sheet of its own serves the schedule
  // on another.
  const WorkbookLists lists = workbook_lists(workbook, settings.today, answers, matcher, &parses);
  for (std::size_t i = 0; i < sheets; ++i) {
    TextNumbers numbers;
    const Grid grid = build_grid(workbook.sheets[i], static_cast<std::uint16_t>(i), numbers);
    // A workbook of one sheet is that sheet's grid, whose texts are numbered
    // (each is looked at once); the grid lasts only while it is laid out.
    if (sheets == 1) parses.set_schedule(grid, &numbers);
    if (grid.row_map.empty()) continue;
    any_cell = true;
    const bool inventory = is_inventory_sheet(grid);
    if (std::optional<SheetReading> r = choose_layout(grid, settings.today, answers, matcher,
                                                      parses, numbers, lists, &too_many_blocks)) {
      if (grid.cut_at_row) r->notes.push_back(cut_sheet_note(*grid.cut_at_row));
      candidates.push_back({i, std::move(*r), inventory});
    } else if (!any_date) {
      any_date = has_date(grid);
    }
  }
  parses.set_schedule(workbook_texts);
  if (candidates.empty()) {
    if (too_many_blocks) return std::unexpected(std::string(kNoScheduleTooManyBlocks));
    if (!any_cell) return std::unexpected(std::string(kNoScheduleBlank));
    if (!any_date) return std::unexpected(std::string(kNoScheduleDates));
    return std::unexpected(std::string(kNoScheduleNames));
  }
  return rank_sheets(workbook, std::move(candidates), answers, &parses);
}

}  // namespace kestrova
