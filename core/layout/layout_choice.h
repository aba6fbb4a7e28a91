#pragma once
// Which reading of a sheet, and which sheet of a workbook, a check uses. Every
// layout reader gives its candidate readings of a sheet; they are ranked by one
// score, the best is kept (or the one the user picked), and the user is asked
// only when two readings of different kinds are nearly as good. Sheets are
// ranked by the score of their kept reading, with inventory and price lists
// last; a workbook with two or more plausible schedules asks which one.
//
// Scores are 32-bit floats summed in a fixed order, so the same reading always
// ranks the same way. Everything here is pure and keeps nothing between
// calls; nothing fails, except that the sheet choice says why when no sheet
// gives a reading.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/layout/grid.h"
#include "core/layout/layout.h"
#include "core/layout/layout_sheet.h"
#include "core/model/matcher.h"
#include "core/model/session.h"
#include "core/read/read.h"

namespace kestrova {

class CellParses;

// How much a reading's people look like people: the mean person_score over its
// distinct person texts, summed in ascending byte order; 0 without any person.
// With `parses`, the scores come from (and stay in) its person score memo:
// the readers met most of the texts already.
float person_confidence(const SheetReading& reading, CellParses* parses = nullptr);

// A reading's rank, 0 to 1: more assignments, more of the cells met used, and
// person names that look like names score higher. A reading without any person
// (a job list of open slots) is not marked down for it; one without
// assignments scores 0.
float layout_score(const SheetReading& reading, CellParses* parses = nullptr);

// The layout choice of one sheet: every layout reader on the sheet's grid (as
// built, never transposed) and on its transposed copy, each with its sheet
// context, then rank_layouts with the grid's roster block. None when no reader
// found an assignment or a job.
std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher);
// The same, keeping the cell parses and scores in `parses` (the sheet choice
// keeps one for all the sheets of a workbook: a parse depends on the text
// alone).
std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses);
// The same with the numbers of the grid's texts (build_grid or number_texts);
// too_many_blocks, when given, is set when the grid, either way round, has
// more header blocks than the grid reader reads.
std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses,
                                          const TextNumbers& numbers,
                                          bool* too_many_blocks = nullptr);

// What the other sheets of a workbook list for the whole workbook: crews with
// their members, and days off with the cell of each person.
struct WorkbookLists {
  CrewMap crews;
  struct DayOff {
    std::string person;
    Date date;
    OffKind kind = OffKind::Off;
    CellRef cell;
  };
  std::vector<DayOff> days_off;
};
// The crew and time-off tables of every sheet of a workbook (a "Crews" or
// "Time Off" sheet beside the schedule). Empty for a workbook of one sheet.
// `parses`, when given, holds the workbook's texts: its crews' members are
// read against what the whole workbook writes.
WorkbookLists workbook_lists(const Workbook& workbook, Date today, const Answers& answers,
                             const SmartMatcher& matcher, CellParses* parses = nullptr);
// The layout choice of one sheet of a workbook whose other sheets list crews
// and days off: the sheet's own lists come first, then the workbook's.
std::optional<SheetReading> choose_layout(const Grid& grid, Date today, const Answers& answers,
                                          const SmartMatcher& matcher, CellParses& parses,
                                          const TextNumbers& numbers, const WorkbookLists& lists,
                                          bool* too_many_blocks = nullptr);

// The last steps of the layout choice, over one sheet's candidate readings in
// reader order (calendar, grid as read, grid transposed, list). Drops readings
// with neither an assignment nor a job, ranks the rest by layout_score (ties
// keep reader order), keeps the user's pick (a "pick_layout" answer naming a
// layout sentence) or else the best, and sets its layout options. A PickLayout
// question is added when, without a pick, the runner-up scores above 0.5,
// within 0.03 of the best, in another layout family. The roster, when the sheet
// has one, is given to the kept reading with a note. A reading that expanded a
// crew is reported as crew-based after the question and options are settled.
// None when no candidate remains.
std::optional<SheetReading> rank_layouts(std::vector<SheetReading> candidates,
                                         const Answers& answers,
                                         const std::optional<std::vector<std::string>>& roster,
                                         CellParses* parses = nullptr);

// A sheet's reading as the sheet choice sees it: the sheet's index in its
// workbook, its kept reading, and whether it looks like an inventory or price
// list.
struct SheetCandidate {
  std::size_t sheet = 0;
  SheetReading reading;
  bool inventory = false;
};

// One of the grid's first six rows holds two different inventory words
// ("Item", "Qty", "Unit Price:") as whole cells.
bool is_inventory_sheet(const Grid& grid);

// A candidate that could be the schedule: not an inventory list, a score of at
// least 0.5, three assignments or more, person names that look like names
// (person_confidence at least 0.6).
bool plausible_sheet(const SheetCandidate& candidate, CellParses* parses = nullptr);

// A sheet name with a schedule word ("Crew", "Week 2", "semana") among its
// folded words (runs of letters and digits; "Week2" is one word, no match).
bool sheet_name_says_schedule(std::string_view name);

// The sheet choice over the sheets that gave a reading, in any order: ranks
// them (non-inventory first, then by score, then by sheet index), puts the one
// plausible sheet with a schedule name first, asks which sheet (PickSheet over
// every sheet name of the workbook) when that does not settle two or more
// plausible sheets, honours a "pick_sheet" answer, and builds the Reading from
// the chosen one with the workbook's notes first. The empty Reading with the
// workbook's notes when there is no candidate.
Reading rank_sheets(const Workbook& workbook, std::vector<SheetCandidate> candidates,
                    const Answers& answers, CellParses* parses = nullptr);

// Sheet indexes are 16-bit wherever a cell names its sheet; sheets past this
// many are not read. No real workbook comes near it.
inline constexpr std::size_t kMaxSheets = 65'536;

// Why no sheet of a workbook gave a reading: the first of these that holds
// (after kNoScheduleTooManyBlocks below).
// Every sheet is blank (or there is none); no cell of any sheet reads as a
// date or a weekday; or there are dates, but no layout reader read an
// assignment or a job around them.
inline constexpr std::string_view kNoScheduleBlank = "every sheet is blank";
inline constexpr std::string_view kNoScheduleDates = "no date or weekday in any sheet";
inline constexpr std::string_view kNoScheduleNames =
    "dates, but no layout read an assignment or a job";
// No sheet gave a reading and some sheet has more header blocks than the grid
// reader reads (kMaxHeaderBlocks): a schedule too large to read, not a file
// without one. It comes before the reasons above.
inline constexpr std::string_view kNoScheduleTooManyBlocks =
    "more header blocks than the grid reader reads";

// The sheet choice of a workbook: each sheet's grid (sheets without rows are
// skipped), its inventory test and its layout choice with the settings' today,
// then rank_sheets. When no sheet gives a reading, which of the reasons above
// holds.
std::expected<Reading, std::string> choose_sheet(const Workbook& workbook, const Settings& settings,
                                                 const Answers& answers,
                                                 const SmartMatcher& matcher);

}  // namespace kestrova
