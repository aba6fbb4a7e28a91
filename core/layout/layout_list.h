#pragma once
// The list reader: a sheet laid out one row per assignment ("one row per
// assignment"), with a header row of column titles in any order, English or
// Spanish, or none at all, then one row per line of work naming a date or a
// weekday, one or more people, a job, and perhaps times, a status and a note.
//
// read_list finds the header row and the data rows, counts what each column
// holds, gives every column a Role (the user's answers first, then header words
// and counts; the smart matcher or a ColumnRole question only for a header-less
// name column too close to call), then reads each data row into assignments
// through the shared emitters (layout_emit.h). Dates come from a date column, a
// weekday column placed in its week, or a date heading above the rows; "week
// of" lines move the week on; blank date and job cells may repeat the cell
// above (fill_down); a grid of kListRowLimit + 1 rows or more is read for its
// first four weeks only, with a note.
//
// Positions are grid indexes unless a line says "in the sheet" (the grid's
// row_map and col_map). Everything here is pure over its arguments: it reads
// the context (and through it the grid, the answers and the matcher) and keeps
// nothing between calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/layout/grid.h"
#include "core/layout/layout.h"
#include "core/layout/layout_sheet.h"
#include "core/text/dates.h"

namespace kestrova {

// Grids with more rows than this (after blank rows were dropped) are read only
// for their four earliest weeks: the largest exports we read whole.
inline constexpr std::size_t kListRowLimit = 20'000;

// The rows of [start, end) that hold a line of the list, ascending: not blank,
// not a lone cell in a grid of two or more columns (a heading), not a repeated
// header row (two or more header words when there is a header row), not a
// totals, roster, footer or signature line, and not made only of cells the
// crew lists and roster block occupy. end is clamped to the grid.
std::vector<std::size_t> list_data_rows(const SheetContext& context,
                                        std::optional<std::size_t> header_row, std::size_t start,
                                        std::size_t end);

// A column's name for the user: its header cell with white space collapsed,
// or "Column N" (N its position in the sheet, from 1) without a header row or
// for a blank header cell.
std::string column_label(const Grid& grid, std::optional<std::size_t> header_row, std::size_t col);

// The calendar date of a list cell's parsed date: a weekday or day code is
// placed in the week starting at week_start (the default week of today when
// none; no date when that week runs past the calendar), any other date is
// pinned with the day order and a year near today.
std::optional<Date> resolve_cell_date(Date today, const ParsedDate& parsed, bool day_first,
                                      std::optional<Date> week_start);

// The list reading of a sheet: layout LongList, arrangement Single, with the
// assignments, questions (weekday mismatches, fill-downs, column roles), the
// four-week note, the columns with their roles, the dates from the earliest to
// the latest assignment, and the read and unread row counts. None when the
// sheet does not look like a list: no data rows, no column of people, or no
// dates anywhere. The context must be the grid as read, never its transposed
// copy; the answers and the matcher are taken from it, and the matcher is only
// asked about a header-less name column.
std::optional<SheetReading> read_list(const SheetContext& context);

}  // namespace kestrova
