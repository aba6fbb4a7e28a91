#pragma once
// The records the layout readers hand to the rest of the check: one reading of
// a schedule, its assignments and where each came from, and the layout it was
// read in. Plain values: every record owns its texts and lists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "core/model/layout_kind.h"
#include "core/model/session.h"
#include "core/text/lexicon.h"
#include "core/text/times.h"

namespace kestrova {

// Where an assignment came from: the cell's row and column in the sheet as the
// source reader delivered it (also when the reader worked on the transposed
// grid), and the sheet's index. For pasted free text, row is the line's index.
struct CellRef {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint16_t sheet = 0;
  bool operator==(const CellRef&) const = default;
};

// One line of the schedule as read. Three shapes: work (person and job), a day
// off (person and status, no job, no times) and an open slot (job, unstaffed,
// no person).
struct Assignment {
  std::optional<std::string> person;  // as written, white space collapsed
  std::optional<std::string> job;     // as written, white space collapsed
  std::optional<std::string> note;
  std::optional<Minutes> start;  // start and end are both present or both absent
  std::optional<Minutes> end;
  Date date;
  CellRef cell;
  bool unstaffed = false;
  std::optional<PartOfDay> part_of_day;
  std::optional<OffKind> status;  // present only for a day off
  // A mark that only says the person works that day ("X" in a grid with no
  // jobs): work at no job and no hours. Never set with a job or a time.
  bool marked = false;
  bool operator==(const Assignment&) const = default;
};

// A job whose cell on a date held only a job-status word ("done", "rain day").
struct JobDay {
  std::string job;  // white space collapsed
  Date date;
  bool operator==(const JobDay&) const = default;
};

// A job number and the job text a Job # column gives it on other rows, so
// that a job written by its number alone ("Job 2231") is that job.
struct JobNumberPair {
  std::string number;  // lower case, as a site's job number reads
  std::string job;     // white space collapsed
  bool operator==(const JobNumberPair&) const = default;
};

// A column the chosen reader recognised: its header, the role it gave it, and
// its position in the sheet as read (the sheet row for a transposed grid).
// `day` marks a column that says on which day its entries are: a grid's day
// column, or a list's date or weekday column. (A month calendar's weekday
// columns are not: each shows as its own weekday.)
struct Column {
  std::string header;
  std::string role;
  std::uint32_t index = 0;
  bool day = false;
  bool operator==(const Column&) const = default;
};

// The result of the read step: the chosen sheet in its chosen layout. The empty
// reading has an empty sheet name, empty lists and no roster, arrangement or
// layout.
struct Reading {
  std::string sheet;
  std::vector<Column> columns;
  std::vector<Assignment> assignments;
  std::vector<Date> dates;  // ascending, no date twice
  std::vector<std::string> jobs;
  std::vector<JobDay> job_status_days;
  std::vector<JobNumberPair> job_numbers;  // ascending by number, one job each
  std::vector<Question> questions;
  // Reader notes. What a note quotes from the schedule (a sheet's name, a line
  // as written) stands in curly quotes, “...”: the diagnostics keep it out.
  std::vector<std::string> notes;
  std::vector<std::string> layout_options;
  std::optional<std::vector<std::string>> roster;
  std::optional<BlockArrangement> arrangement;
  std::optional<LayoutKind> layout;
  // The name of every sheet of the source, the unused, hidden and unreadable
  // ones too (read ones first, in their order): schedule text that the
  // diagnostics must keep out.
  std::vector<std::string> sheet_names;
  bool operator==(const Reading&) const = default;
};

}  // namespace kestrova
