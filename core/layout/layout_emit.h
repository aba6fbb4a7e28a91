#pragma once
// How the layout readers turn what they found in one cell into assignments of
// the reading they build. This is the one place where crew names are expanded
// into their members, where person and job texts that really are dates,
// numbers or clock times are refused, and where a reading's read and unread
// counts and its crew flag change. Readers decide what is a person, a job, a date and a cell;
// these operations decide what lands in the reading. Beside them, fill-down:
// the repair of a column whose labels are written once over several rows.
//
// The cell parse is parse_cell in people mode (jobs_mode false). A day-off
// status with no part is a whole day; a part of day that is absent is none.
// Nothing here fails or keeps state; all of it is pure over its arguments.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/text_memo.h"
#include "core/layout/cells.h"
#include "core/layout/grid.h"
#include "core/layout/layout.h"
#include "core/layout/layout_sheet.h"
#include "core/model/session.h"

namespace kestrova {

// What every entry of one cell inherits when it carries no value of its own,
// built by the reader from the cell's surroundings (a day's note or time
// column, a Morning or Afternoon column, a list row's note and time).
struct CellDefaults {
  std::optional<std::string> note;
  std::optional<TimePair> time;
  std::optional<PartOfDay> part_of_day;
  bool operator==(const CellDefaults&) const = default;
};

// Where a grid cell stood in the sheet as read: its sheet row and column (also
// for a transposed grid) and the grid's sheet index. A position outside the
// grid is a programming error (InternalError).
CellRef cell_ref(const Grid& grid, std::size_t row, std::size_t col);

// The room a reader reserves for the assignments of `parts` cells or rows
// that give about one each: a sixteenth more, for the few that name two, and
// a little over. Growing the list entry by entry would copy it over and over,
// and a doubling at the end would take a block twice its size.
constexpr std::size_t assignment_room(std::size_t parts) {
  return parts + parts / 16 + 8;
}

// Two notes as one: "a; b" when both are there and differ, else the one there.
std::optional<std::string> merge_notes(const std::optional<std::string>& a,
                                       const std::optional<std::string>& b);

// The members of the crew a text names (looked up by its folded form, and else
// without a closing colon or dash: "Crew A:" names crew "Crew A"), or null.
// The pointer lives as long as the map is unchanged.
const std::vector<std::string>* find_crew(const CrewMap& crews, std::string_view text);

// Which person and job texts push_work refuses (a date, a plain number, a
// clock time), remembered for one reading: a reader meets the same labels and
// job names on row after row, and the test is pure. Keep one per reading being
// built.
class RefusedNames {
 public:
  // What push_work needs of a person or job text: whether it is refused, and
  // the text with white space collapsed.
  struct Facts {
    bool refused = false;
    std::string collapsed;
  };
  bool refused(std::string_view text) { return facts(text).refused; }
  // Valid until the next call.
  const Facts& facts(std::string_view text);

 private:
  TextMemo<Facts> known_;
};

// One work entry: a person (or a crew, expanded into its members) at a job.
// A person or job text that reads as a date ("Tue", "3/4") or is a plain
// decimal number ("1234", "2.5"; not "#1234", not "Nan") or one clock time
// alone ("07:00", "3pm"; not "Oak St 7:00") adds 1 to unread and emits
// nothing. Note: the entry's and the defaults' joined; time and part of
// day: the entry's, else the defaults'. Sets crew_used only when a crew was
// expanded into emitted assignments. Never adds to read: the caller counts
// the cell. With `refusals`, the date and number tests are looked up there.
void push_work(SheetReading& reading, const CrewMap& crews, std::string_view person,
               std::string_view job, Date date, const CellEntry& entry,
               const CellDefaults& defaults, CellRef cell, RefusedNames* refusals = nullptr);
// push_work with what RefusedNames::facts gives for the person and the job
// text at hand (a reader keeps them with the cells it parsed); `person` is the
// person text, for its crew.
void push_work(SheetReading& reading, const CrewMap& crews, std::string_view person,
               const RefusedNames::Facts& person_facts, const RefusedNames::Facts& job_facts,
               Date date, const CellEntry& entry, const CellDefaults& defaults, CellRef cell);

// Work at hours that name no job ("7-3" alone in a person's day), or a mark
// that says the person works (no time): the person (or each member of a
// crew) works then, at no job. Note and part of day: the defaults'. A person
// text push_work refuses adds 1 to unread and emits nothing. Never adds to
// read.
void push_shift(SheetReading& reading, const CrewMap& crews, std::string_view person, Date date,
                std::optional<TimePair> time, const CellDefaults& defaults, CellRef cell,
                RefusedNames* refusals = nullptr);

// One day-off entry per person (or per member of a crew): no job, no times.
// Appends only; no counter or flag changes.
void push_absence(std::vector<Assignment>& assignments, const CrewMap& crews,
                  std::string_view person, Date date, OffKind status,
                  std::optional<PartOfDay> part_of_day, const std::optional<std::string>& note,
                  CellRef cell);

// An open slot: the job (white space collapsed) still needs someone on that
// date. No person, note, times or part of day; appends only.
void push_open_slot(std::vector<Assignment>& assignments, std::string_view job, Date date,
                    CellRef cell);

// One parsed cell of a row that names a job. A day-off cell naming people gives
// their day-off entries; otherwise each entry is work at the job, or a day off
// for an entry written with one ("Lena out sick"), an open-slot
// word adds an open slot, and a cell with only a job-status word adds a JobDay.
// Adds 1 to read for a cell that named someone, an open slot or a job status;
// 1 to unread for a day-off word with nobody named; nothing for a blank cell.
void push_cell(SheetReading& reading, const CrewMap& crews, std::string_view job, Date date,
               const CellParse& parse, const CellDefaults& defaults, CellRef cell,
               RefusedNames* refusals = nullptr);

// A reading whose assignments lie more than this many days apart (ten years)
// gets only the dates it names: a stray year (a cell dated 1900 beside one
// dated 9999) must not make millions of empty days for the findings and the
// week view to walk.
constexpr std::int64_t kDateSpanLimit = 3660;

// Every calendar day from the earliest to the latest assignment date, both
// included, when they lie at most kDateSpanLimit days apart; otherwise only
// the dates that have assignments. Empty without assignments. Every reader
// that fills in the days between its assignments gives its reading these.
std::set<Date> days_spanned(std::span<const Assignment> assignments);

// One row's cell of a column being filled down: its text as the caller gives it
// (empty when blank), its row in the caller's numbering (not read here), and
// whether the rest of its row holds something to read (the caller's rule).
struct FillCell {
  std::string text;
  std::size_t row = 0;
  bool has_data = false;
  bool operator==(const FillCell&) const = default;
};
// The same with a view of a text the caller keeps, which must outlive the
// cells: a long list's column is filled without a string per row.
struct FillView {
  std::string_view text;
  std::size_t row = 0;
  bool has_data = false;
};

// Repairs a column in place: a blank cell with data under a label repeats the
// label above it. The guess concerns the FillDown question {column, block_row}:
// after the answer "no" nothing is filled and the question is listed; otherwise
// blanks are filled, and the question is listed when exactly one stretch of
// blanks directly under a label was filled. A question already in the
// reading's questions is not listed twice.
void fill_down(std::span<FillCell> cells, std::string_view column, std::uint32_t block_row,
               SheetReading& reading, const Answers& answers);
void fill_down(std::span<FillView> cells, std::string_view column, std::uint32_t block_row,
               SheetReading& reading, const Answers& answers);

}  // namespace kestrova
