#pragma once
// The grid reader: a sheet laid out as a table with people or jobs down one
// side and days across the other (people or jobs by day, and the transposed
// forms), possibly in several week blocks stacked or side by side, with AM/PM,
// time and note sub-columns, crew rows, totals and notes.
//
// read_grid is the entry point the layout choice calls, once with the context
// of the grid as read (Orientation::AsRead) and once with the context of the
// transposed grid (Orientation::Transposed). The steps it runs are declared
// too, for tests and for readers of the procedure: find the header blocks,
// place blocks of bare weekdays in successive weeks, build each block's grid,
// refuse label columns of headings, choose people or jobs, read the cells.
//
// Rows and columns are those of the context's grid (for the transposed pass,
// the sheet's columns and rows); cell references in the readings are sheet
// positions in the sheet's own orientation. Everything here is pure over the
// context: it reads the grid, the answers and today, calls the smart matcher
// only when it reports a model, keeps nothing between calls and never fails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/layout/layout.h"
#include "core/layout/layout_sheet.h"
#include "core/text/dates.h"
#include "core/text/lexicon.h"

namespace kestrova {

// Which grid the context holds: the sheet as read, or its transposed copy.
enum class Orientation : std::uint8_t { AsRead = 0, Transposed = 1 };

// One week block of a date header: its header cells' columns (strictly
// increasing), each cell's date as written, the date resolved for it, and the
// date used (after the user's weekday answers and, for bare weekdays, after a
// move to a later week). The four lists have one entry per column.
struct HeaderBlock {
  std::vector<std::size_t> columns;
  std::vector<ParsedDate> parsed;
  std::vector<Date> dates;
  std::vector<Date> resolved;
  std::size_t date_row = 0;
  // Per column, whether its header names a holiday instead of the date
  // ("Thanksgiving" between "Wed 11/25" and "Fri 11/27"); empty when none does.
  std::vector<bool> holiday;
  bool operator==(const HeaderBlock&) const = default;
};

// What one column of a day holds. Morning, Afternoon and Entry name people or
// jobs; the others give the day's time, start, end or note.
enum class DayColumnKind : std::uint8_t {
  Morning = 0,
  Afternoon = 1,
  Entry = 3,
  Time = 5,
  Start = 6,
  End = 7,
  Note = 8,
};

struct DayColumn {
  std::size_t column = 0;
  DayColumnKind kind = DayColumnKind::Entry;
  bool operator==(const DayColumn&) const = default;
};

// The columns of one day, left to right (never the name column), and its date.
struct DayColumns {
  std::vector<DayColumn> columns;
  Date date;
  // The header names a holiday: a blank cell of a person's row is that
  // holiday, as if the header's text were written in it.
  bool holiday = false;
  bool operator==(const DayColumns&) const = default;
};

// The grid under one header block: the column of row labels (none when the
// block has none), one DayColumns per header column, the header row, and the
// body rows [first_row, end_row). first_row skips a sub-header row of column
// words ("AM | PM") under the header.
struct GridBlock {
  std::optional<std::size_t> name_column;
  // A column beside the name column whose header names the other half of the
  // name ("First | Last"): each label is the two cells joined, first name
  // first.
  std::optional<std::size_t> name_partner;
  bool partner_first = false;  // the partner holds the first names
  // A column beside the names whose header names the job ("Name | Job |
  // Mon"): the job of each row, which its marks and hours book.
  std::optional<std::size_t> job_column = std::nullopt;
  // A column beside the names of part-of-day words ("Ann Lee | AM", " | PM"):
  // the half of the day each row's cells are for.
  std::optional<std::size_t> part_column = std::nullopt;
  // A column beside the names headed as hours ("Name | Shift | Mon") whose
  // cells are time spans: the hours of each row's days that name none.
  std::optional<std::size_t> time_column = std::nullopt;
  std::vector<DayColumns> days;
  std::size_t date_row = 0;
  std::size_t first_row = 0;
  std::size_t end_row = 0;
  bool operator==(const GridBlock&) const = default;
};

// How much the row labels read as people (with jobs in the day cells) and as
// jobs (with people in the day cells).
struct PeopleOrJobs {
  float people = 0;
  float jobs = 0;
  bool operator==(const PeopleOrJobs&) const = default;
};

// Scores closer than this read the grid both ways, for the layout choice to rank.
inline constexpr float kPeopleOrJobsMargin = 0.15f;

// A sheet with more header blocks than this is no grid of weeks (ten years of
// weekly blocks fit), and each block costs a pass over its part of the sheet.
inline constexpr std::size_t kMaxHeaderBlocks = 520;
// The blocks' body areas together may cover the grid this many times over: on
// a real schedule they do not overlap at all, and every covered cell is read
// once per block that covers it.
inline constexpr std::size_t kBlockAreaFactor = 4;

// The grid reader's readings of the context's grid: none when the grid has no
// header block, too many (then marking the context's too_many_blocks) or too
// overlapping ones, or labels that are mostly
// column headings; one reading with the labels as people or as jobs, whichever
// scores higher (people on a tie); two, the chosen one first, when the scores
// differ by less than kPeopleOrJobsMargin. Every reading has the layout
// PersonByDay, DayByPerson, JobByDay or DayByJob, by the labels and the
// orientation (grid_layout). Questions: weekday mismatches and fill-down.
std::vector<SheetReading> read_grid(const SheetContext& context, Orientation orientation);

// The layout of a grid reading whose labels are jobs (or people), read in
// `orientation`: labels down the side as read, across the top when transposed.
LayoutKind grid_layout(bool jobs, Orientation orientation);

// The header blocks of the grid, rows top to bottom and left to right: each
// row's runs of dates (or of weekdays, or of serial numbers; a filled cell or
// a used cell ends a run, a blank one does not), each resolved with its week
// heading or the default week, the user's weekday answers applied when they
// keep the dates increasing, refused over 63 days, and cut into side-by-side
// blocks where a column repeats the names of the block's label column. The
// scan stops at the first row after which there are more than
// kMaxHeaderBlocks blocks.
std::vector<HeaderBlock> find_header_blocks(const SheetContext& context);
// Whether find_header_blocks, over this grid turned with no cell used, may
// find a block: some column holds a run of two to kMaxHeaderEntries dates, or
// a bare weekday, whose runs are not followed here.
bool turned_grid_may_head(const Grid& grid);
namespace detail {
// find_header_blocks reading every row and keeping every run whole: the
// oracle of its shortcuts.
std::vector<HeaderBlock> find_header_blocks_every_run(const SheetContext& context);
}  // namespace detail

// Moves each block of bare weekdays after the first on by whole weeks until it
// begins after every block before it. A block whose moved dates would leave
// the calendar stays where it is.
void place_weekday_blocks(std::span<HeaderBlock> blocks);

// One GridBlock per header block, in order: body bounds, sub-header row, name
// column (the best-scoring label column left of the dates; a block without one
// borrows the name column of the block before it on the same row) and the
// day columns with their kinds.
std::vector<GridBlock> build_grids(const SheetContext& context,
                                   std::span<const HeaderBlock> blocks);

// Whether at least half of the label texts are column headings (crew labels
// do not count as headings). A heading word that may be a short name or
// initials ("Reg", "OT", "Guy") counts only beside another heading label, or
// on a row that is a heading row by its other cells too.
bool names_look_like_headers(const SheetContext& context, std::span<const GridBlock> grids);

// The people and jobs scores of the labels and the day cells.
PeopleOrJobs choose_people_or_jobs(const SheetContext& context, std::span<const GridBlock> grids);

// Reads the body cells of every block into one reading, with the labels as
// jobs or as people. grids[i] belongs to headers[i].
SheetReading read_grid_cells(const SheetContext& context, std::span<const HeaderBlock> headers,
                             std::span<const GridBlock> grids, bool jobs, Orientation orientation);

// The kind a folded sub-header word names ("am", "time", "notas", ...), by
// whole-text equality.
std::optional<DayColumnKind> day_column_kind(std::string_view folded);

// The kinds of a day's columns [first, end), leaving out the name column: the
// sub-header word when there is one; else Entry for the first column; else
// Time when at least 60 % of the column's texts in the body rows are each one
// time range, else Entry.
std::vector<DayColumn> classify_day_columns(const SheetContext& context, std::size_t first,
                                            std::size_t end, std::optional<std::size_t> name_column,
                                            std::optional<std::size_t> sub_header_row,
                                            std::size_t first_row, std::size_t end_row);

// The texts of the name-column cells with text, grid by grid, in row order.
std::vector<std::string> name_column_texts(const SheetContext& context,
                                           std::span<const GridBlock> grids);

// The day-off kind a row label names ("Vacation", "Vacation / PTO", "Off,
// holiday"): the whole folded label, else its part before the first "&", ","
// or "/".
std::optional<OffKind> label_off_kind(std::string_view label);

// Whether one of the columns holds, on the row, a cell with text that is no
// date, no title line and no column heading.
bool row_has_data_cell(const Grid& grid, std::size_t row, std::span<const DayColumn> columns,
                       Date today);

}  // namespace kestrova
