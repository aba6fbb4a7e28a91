#pragma once
// The month calendar reader: a header row of weekday names, under it one row
// of day numbers (or of full dates) per week, and under each day its box of
// free text ("Lena @ Oak St", "Omar - off", "Oak St - tbd").
//
// read_calendar is the one entry point the layout choice needs: it reads the
// sheet context of a grid as read (never of its transposed copy) and gives one
// CalendarMonth reading, or nothing when the sheet is not a calendar. The
// reading competes with the other readers' readings on its layout score;
// readings without assignments are the chooser's to drop.
//
// Positions are grid indexes (rows and columns after blank ones were dropped).
// Everything here is pure over its arguments and never fails: lines the reader
// cannot use only raise the reading's unread count. Nothing keeps state between
// calls; the month pattern is compiled once and read-only afterwards.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/layout/grid.h"
#include "core/layout/layout.h"
#include "core/layout/layout_sheet.h"
#include "core/text/dates.h"

namespace kestrova {

// One column of a calendar with the weekday its header names.
struct WeekColumn {
  std::size_t column = 0;
  Weekday weekday = 0;
  bool operator==(const WeekColumn&) const = default;
};

// The day numbers of one row, one per week column; a column without one is none.
using DayNumbers = std::vector<std::optional<unsigned>>;

// The calendar reading of a sheet: assignments from every dated day's box, the
// weekday columns (sheet column numbers, three-letter weekday names), every day
// from the earliest to the latest assignment date, layout CalendarMonth,
// arrangement Single. Nothing when no row is a weekday header of five names or
// more, when fewer than two week rows stand under it, or when neither a title
// above the header (or the sheet's name) nor the first week's weekdays fix the
// month.
std::optional<SheetReading> read_calendar(const SheetContext& ctx);

// The day a cell shows: a whole Number from 1 to 31, or a first line that is an
// unsigned decimal from 1 to 31 with an optional '+' ("07"; not "3rd", "-3",
// "3.0"). Long digit runs give none, never an overflow. None beyond the grid.
std::optional<unsigned> day_number(const Grid& grid, std::size_t row, std::size_t col);

// The day numbers of a week cut short at the start or end of the month: one
// day, or two consecutive days, with every other week column blank and nothing
// filled outside the week columns. None for any other row.
std::optional<DayNumbers> partial_week_row(const Grid& grid, std::span<const WeekColumn> columns,
                                           std::size_t row);

// Reads one day's box into the reading: the day cell's lines after its first,
// then the cells of the column below it up to end_row (exclusive), passing over
// cells of crew lists and the roster. The last week's box also ends at a blank
// sheet row or at a lone footer line that names nobody. Each line becomes work
// ("Lena @ Oak St"), a day off ("Lena: off", "Lena sick") or an open slot ("Oak
// St - tbd"); a line that gives nothing adds 1 to unread, as does a date whose
// weekday differs from the column's.
void read_day_box(SheetReading& reading, const SheetContext& ctx, std::size_t week_row,
                  std::size_t end_row, bool last_week, const WeekColumn& column, Date date);

// How much a box line's side reads as people: the mean person score of the
// names the cell parser finds in it (people mode), 0 without names.
float mean_person_score(std::string_view text);

}  // namespace kestrova
