#include "core/layout/read_schedule.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/join.h"
#include "base/text_numbering.h"
#include "core/layout/cells.h"
#include "core/layout/freetext.h"
#include "core/layout/grid.h"
#include "core/layout/layout.h"
#include "core/layout/layout_calendar.h"
#include "core/layout/layout_choice.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_list.h"
#include "core/layout/layout_sheet.h"
#include "core/read/read_source.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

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

}  // namespace

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher) {
  CellParses parses;
  return choose_layout(grid, today, answers, matcher, parses);
}

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses) {
  return choose_layout(grid, today, answers, matcher, parses, number_texts(grid));
}

std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses,
                                          const TextNumbers& numbers) {
  // Every reader, in either orientation, parses a cell text once; the texts
  // were hashed once, to number them.
  // What the crew search learns of a text serves both orientations.
  CrewSearchMemo crew_memo(numbers.count());
  SheetContext context = find_crews(grid, today, answers, matcher, &numbers, &crew_memo);
  context.parses = &parses;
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
        find_crews(turned, today, answers, matcher, &turned_numbers, &crew_memo);
    turned_context.parses = &parses;
    add_all(read_grid(turned_context, Orientation::Transposed));
  }
  add(read_list(context));
  for (SheetReading& candidate : candidates) split_joined_jobs(candidate);

  // A roster block speaks for the sheet as the user wrote it.
  std::optional<std::vector<std::string>> roster;
  if (!grid.transposed) roster = context.roster;
  return rank_layouts(std::move(candidates), answers, roster, &parses);
}

std::expected<Reading, std::string> choose_sheet(const Workbook& workbook, const Settings& settings,
                                                 const Answers& answers,
                                                 const SmartMatcher& matcher) {
  std::vector<SheetCandidate> candidates;
  // Parses and scores depend on the text alone: one memo serves every sheet.
  CellParses parses;
  // What the sheets without a reading held, for the reason when none gave one.
  bool any_cell = false;
  bool any_date = false;
  const std::size_t sheets = std::min(workbook.sheets.size(), kMaxSheets);
  for (std::size_t i = 0; i < sheets; ++i) {
    TextNumbers numbers;
    const Grid grid = build_grid(workbook.sheets[i], static_cast<std::uint16_t>(i), numbers);
    if (grid.row_map.empty()) continue;
    any_cell = true;
    const bool inventory = is_inventory_sheet(grid);
    if (std::optional<SheetReading> r =
            choose_layout(grid, settings.today, answers, matcher, parses, numbers)) {
      candidates.push_back({i, std::move(*r), inventory});
    } else if (!any_date) {
      any_date = has_date(grid);
    }
  }
  if (candidates.empty()) {
    if (!any_cell) return std::unexpected(std::string(kNoScheduleBlank));
    if (!any_date) return std::unexpected(std::string(kNoScheduleDates));
    return std::unexpected(std::string(kNoScheduleNames));
  }
  return rank_sheets(workbook, std::move(candidates), answers, &parses);
}

std::expected<Reading, ReadFailure> read_schedule(const SourceInput& input,
                                                  const Settings& settings, const Answers& answers,
                                                  const SmartMatcher& matcher) {
  ReadResult workbook = read_source(input);
  if (!workbook) return std::unexpected(std::move(workbook.error()));
  auto reading = settle_reading(choose_sheet(*workbook, settings, answers, matcher), input,
                                settings.today, matcher);
  if (!reading) return std::unexpected(std::move(reading.error()));
  // A file's sheets carry names from its author; a pasted text's one sheet
  // has the program's own name.
  if (std::holds_alternative<SourceFile>(input)) {
    reading->sheet_names.reserve(workbook->sheets.size() + workbook->skipped_sheets.size());
    for (const Sheet& sheet : workbook->sheets) reading->sheet_names.push_back(sheet.name);
    for (const std::string& name : workbook->skipped_sheets) reading->sheet_names.push_back(name);
  }
  return reading;
}

}  // namespace kestrova
