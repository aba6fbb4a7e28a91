#pragma once
// What is true of one sheet as a whole, gathered once before any layout reader
// looks at it: the week headings, the crew lists, the roster block, the cells
// those lists occupy and whether numeric dates are written day first. Beside
// it, the tests for lines that are not schedule data (titles, footers) and the
// choice of the week heading that governs a block or a row.
//
// Positions here are grid indexes: rows and columns of the Grid, after blank
// rows and columns were dropped, in the grid's own orientation. Texts are taken
// as written unless a line says "folded" (fold_text). Everything here is pure
// and never fails; none of it keeps state between calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/date.h"
#include "base/text_hash.h"
#include "core/layout/grid.h"
#include "core/model/matcher.h"
#include "core/model/session.h"
#include "core/text/dates.h"
#include "core/text/lexicon.h"

namespace kestrova {

class CellParses;

// A cell that reads as a week heading ("Week of 10/12"), with the date its text
// gives as written and whether it names the week's last day ("W/E 10/16";
// read_week_heading). Readers place weekdays from a heading through
// weekday_run_start (layout_dates.h), never from this date directly.
struct WeekHeading {
  std::size_t row = 0;
  std::size_t col = 0;
  Date date;
  bool ending = false;
  bool operator==(const WeekHeading&) const = default;

  WeekOf week() const { return {date, ending}; }
};

// A title that names a month and its year ("March 2027"), at its cell.
struct MonthHeading {
  std::size_t row = 0;
  std::size_t col = 0;
  YearMonth month;
  bool operator==(const MonthHeading&) const = default;
};

// One crew: its label (white space collapsed) and its members in the order
// found (each white space collapsed; never empty).
struct CrewList {
  std::string name;
  std::vector<std::string> members;
  bool operator==(const CrewList&) const = default;
};

// The crews of a sheet under the folded label. Only ever looked up by key
// (find_crew in layout_emit.h); the order of the map means nothing.
using CrewMap = std::unordered_map<std::string, CrewList>;

// What a mark of the sheet's key box means ("X = working", "V = vacation"):
// a day off of its kind, or work when `off` is absent.
struct MarkMeaning {
  std::optional<OffKind> off;
  bool operator==(const MarkMeaning&) const = default;
};
// The key's marks under their folded text.
using MarkKey = std::unordered_map<std::string, MarkMeaning, TextHash, std::equal_to<>>;

// A day off that a time-off table of the sheet lists ("Employee | Date |
// Type"): the person as written, the day, its kind and the grid cell of the
// person.
struct ListedDayOff {
  std::string person;
  Date date;
  OffKind kind = OffKind::Off;
  std::size_t row = 0;
  std::size_t col = 0;
  bool operator==(const ListedDayOff&) const = default;
};

// A grid position, for sets of cells.
struct GridPos {
  std::size_t row = 0;
  std::size_t col = 0;
  bool operator==(const GridPos&) const = default;
};
struct GridPosHash {
  std::size_t operator()(const GridPos& p) const noexcept {
    return std::hash<std::size_t>{}(p.row * 0x9E3779B97F4A7C15ull ^ p.col);
  }
};
using CellSet = std::unordered_set<GridPos, GridPosHash>;

// The sheet context of one grid in one orientation. It refers to the grid, the
// answers and the matcher it was built with: those must outlive it. The
// readers take the answers, the matcher and today from here.
struct SheetContext {
  // Every cell that reads as a week heading, row by row, left to right.
  std::vector<WeekHeading> week_headings;
  // The names of the roster block in sheet order; absent without one, never
  // empty when present.
  std::optional<std::vector<std::string>> roster;
  const Grid& grid;
  CrewMap crews;
  // The cells the crew lists and the roster block occupy (labels, members,
  // headings, names): readers do not read them as entries.
  CellSet used_cells;
  const Answers& answers;
  const SmartMatcher& matcher;
  Date today;  // the settings' reference date
  // Numeric dates on this sheet put the day first: some numeric pair has a
  // first number above 12 and none a second number above 12.
  bool day_first = false;
  // The cell parses the readers of this sheet share, when the caller keeps
  // them (the layout choice does); each reader keeps its own otherwise.
  CellParses* parses = nullptr;
  // The numbers of the grid's texts, when the caller keeps them (the layout
  // choice does, for both orientations); readers number the texts themselves
  // otherwise.
  const TextNumbers* numbers = nullptr;
  // Whether the crew search of this grid turned could mark cells used; when
  // not, the turned grid's header runs follow from its cells alone.
  bool turned_may_use_cells = true;
  // Every title cell that names a month and its year, row by row: day
  // headers written without their month ("Mon 1") fall in it.
  std::vector<MonthHeading> month_headings{};
  // Set by the grid reader, when given, if the grid has more header blocks
  // than it reads: a size limit, which the sheet choice reports as such when
  // no sheet gives a reading.
  bool* too_many_blocks = nullptr;
  // What the marks of the sheet's key box mean; empty without a key. A key
  // wins over what the words would say alone.
  MarkKey marks{};
  // The days off the sheet's time-off tables list, in sheet order.
  std::vector<ListedDayOff> days_off{};
};

// What the crew search learns of a text alone, kept by the text's number
// (TextNumbers). One serves both orientations of a sheet: a text keeps its
// number when the grid is turned.
struct CrewSearchMemo {
  explicit CrewSearchMemo(std::size_t texts)
      : weeks(texts), crew_texts(texts), headings(texts), cell_kinds(texts, 0) {}
  // What the roster search asks of a heading text: both from one fold.
  struct Heading {
    bool roster_title = false;
    std::optional<HeaderRole> role;
  };
  ByTextNumber<std::optional<WeekOf>> weeks;       // read_week_heading
  ByTextNumber<std::pair<bool, bool>> crew_texts;  // a crew with members, a crew label
  ByTextNumber<Heading> headings;
  // Which searches act on a cell of the text, as bits; 0 until worked out.
  std::vector<std::uint8_t> cell_kinds;
};

// Scans a grid once for its week headings, crew lists, roster block and day
// order. A cell is tried as a crew in three forms: label and members in one
// cell ("Crew 2: Rosa Vidal, Omar Quinn"), a label first in its row with its
// members in the cells beside it, or a row of labels each over a column of
// names. The roster is a roster heading alone on its row over names, else a
// roster or name header over a column of two or more names.
SheetContext find_crews(const Grid& grid, Date today, const Answers& answers,
                        const SmartMatcher& matcher);
// The same with the numbers of the grid's texts (number_texts), null for none
// (the context keeps the pointer, so they must outlive it), a memo of what
// the search learns of each text by those numbers, null for a memo of its own,
// and the parses of the schedule the grid belongs to, whose evidence reads a
// crew's "X, Y" members as the schedule's other cells are read; null for the
// evidence of the grid alone.
SheetContext find_crews(const Grid& grid, Date today, const Answers& answers,
                        const SmartMatcher& matcher, const TextNumbers* numbers,
                        CrewSearchMemo* memo = nullptr, CellParses* parses = nullptr);
// The context refers to its grid and answers; temporaries would leave it dangling.
SheetContext find_crews(Grid&& grid, Date today, const Answers& answers,
                        const SmartMatcher& matcher) = delete;
SheetContext find_crews(const Grid& grid, Date today, Answers&& answers,
                        const SmartMatcher& matcher) = delete;

// A crew label as a foreman writes it before its members, without the colon,
// dash or "=" that introduces them: "Crew A:", "Crew A -", "Team 2 –" give
// "Crew A", "Crew A", "Team 2". Trims white space; any other text comes back
// trimmed.
std::string_view crew_label(std::string_view text);
// Whether a text is a crew name once crew_label has dropped its ending, or a
// crew called after its lead ("Mike's crew").
bool is_crew_label(std::string_view text);

// Adds a crew under the folded label with its members (white space collapsed;
// members that become empty are dropped). Nothing is added when no member
// remains or the key is already there: the first list under a name wins.
void register_crew(std::string_view label, std::span<const std::string> members, CrewMap& crews);

// The run of a cell: its column and the columns of the filled cells beside it
// that stood side by side on the sheet as read (cells_adjacent), ascending. A
// cell that is not filled, or lies outside the grid, is a run of itself alone.
std::vector<std::size_t> adjacent_run(const Grid& grid, std::size_t row, std::size_t col);

// A sheet or block title ("Crew schedule", "Week of 3/9", "March 2026"); today
// is the reference date for a week heading's date. A short text with a month
// name and a digit is a title ("Oct 5 2026") only when month_titles is set:
// the label of a row that holds data is an address ("12 March St"), not a
// title.
bool is_title_line(std::string_view text, Date today, bool month_titles = true);
// Which half of a person's name a column header names: "First name" or
// "Last name" ("Surname", "Apellido"), also with whose name it is before it
// ("Emp First", "Employee Last Name"). Takes a folded header text.
enum class NamePart : std::uint8_t { First, Last };
std::optional<NamePart> name_part_header(std::string_view folded);
// Whether a column header says its names are written surname first: a
// last-name word before a comma and a first-name word after it ("Name (Last,
// First)", "Last name, first name", "Apellido, Nombre"). Takes a folded text.
bool header_lists_surname_first(std::string_view folded);
// One person's name from a first-name and a last-name cell, in that order;
// either alone when the other is blank.
std::string join_name_parts(std::string_view first, std::string_view last);

// Whether grid row `row` may head a table of another kind in the columns
// [left, right) than the one above it: a row of column headings (two or more
// filled cells, none a date, each a header word such as "Employee", "Start"
// or "First name", or a short text without a digit that reads as neither a
// person's name nor a job, such as "Phone", "Truck" or "Rate"; at least one a
// header word or a heading of the crew's own tables: "Vehicle", "Driver",
// "Phone", "Expires", "Rate"), one of whose cells is not `own_heading` (the table's own words: a
// repeated header heads nothing new). The caller asks it of a row after a blank row, and looks at
// the row under it for rows of its own kind. Takes folded texts in `own_heading`.
bool heads_another_table(const Grid& grid, std::size_t row, std::size_t left, std::size_t right,
                         const std::function<bool(std::string_view)>& own_heading);

// Whether a folded heading names what a schedule's column never holds: a
// truck, a phone, a certificate, a pay rate ("Hire Date", "Phone #").
bool is_other_table_word(std::string_view folded);

// Whether a folded line alone on its row titles a table of such things:
// "Phone List", "Emergency contacts", "Vehicles:".
bool is_other_table_title(std::string_view folded);

// A footer, signature or remark line ("Signed off by ...", "Page 2 of 3", a
// row of underscores, a text over 70 bytes or of nine words or more).
bool is_footer_line(std::string_view text);

// The week heading that governs a block or a row: of the headings at or above
// the row (row-major order, as find_crews lists them), the nearest one whose
// column lies in [first_col - 2, end_col), else the nearest one left of
// end_col, else the nearest one at all; the first heading of the sheet when
// none stands at or above the row; null without headings. The grid reader
// passes a block's date row and its run of date columns, the list reader a
// row, 0 and the grid's width. The pointer is into the headings.
const WeekHeading* governing_week_heading(std::span<const WeekHeading> headings, std::size_t row,
                                          std::size_t first_col, std::size_t end_col);
// The Monday of the governing heading's week (week_start_of), so "W/E 10/16"
// gives the same week as "Week of 10/12".
std::optional<Date> week_heading_date(std::span<const WeekHeading> headings, std::size_t row,
                                      std::size_t first_col, std::size_t end_col);

// The date a day header without its month ("Mon 1") stands for under the
// nearest month title at or above the row ("March 2027"): that month's day,
// when it falls on the written weekday; none without such a title.
std::optional<Date> day_in_month_title(std::span<const MonthHeading> titles, std::size_t row,
                                       const WeekdayDay& day);

}  // namespace kestrova
