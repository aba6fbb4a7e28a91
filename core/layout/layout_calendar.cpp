#include "core/layout/layout_calendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/number_text.h"
#include "base/regex.h"
#include "core/layout/cells.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_emit.h"
#include "core/text/classify.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// A header names at least this many weekdays: a Monday-to-Friday calendar
// qualifies, a row with a few weekday words in it does not.
constexpr std::size_t kMinHeaderDays = 5;
// A header of dated days heads a board of one week: seven days at most.
constexpr std::size_t kMaxBoardDays = 7;
// A week row holds at least this many days (dates or day numbers); shorter
// rows are the partial weeks at a month's ends.
constexpr std::size_t kMinWeekDays = 3;
// A calendar has at least this many week rows.
constexpr std::size_t kMinWeeks = 2;
constexpr unsigned kMaxDay = 31;
// A 1 after a day of at least this number starts the next month.
constexpr unsigned kMonthEndFrom = 28;
// A partial week row shows one day or two.
constexpr std::size_t kMaxPartialDays = 2;
// The first week's days up to this number fix an untitled month.
constexpr unsigned kPatternDays = 7;
// An untitled month is searched this many months either side of today's.
constexpr std::int64_t kMonthSearchReach = 12;
// The day that stands for a whole month when months are compared with today.
constexpr unsigned kMidMonth = 15;
// A box line's side that scores this much names people.
constexpr float kPersonLike = 0.4f;
// A calendar is written one way round when its work lines that read that way
// alone outnumber those that read the other way at least this many times over.
constexpr std::size_t kCalendarOrderShare = 3;
// A line whose two ways round score less than this apart reads either way
// alone: the calendar's way decides it. A job written first before a first
// name ("Oak St - Lena", "Hillside Church - Lena") is 0.9 apart or more.
constexpr float kNearThing = 0.8f;

// The texts that split a box line into a person side and a job side, in the
// order they are tried.
constexpr std::array<std::string_view, 9> kBoxSeparators = {
    " @ ", " at ", ": ", " - ", " \u2013 ", " \u2014 ", " -> ", " \u2192 ", " = "};

const Regex& month_year_regex() {
  static const Regex re(R"((?i)\b([a-záéíóú]{3,10})\.?\s*,?\s*(\d{4})?\b)", "month and year");
  return re;
}

std::size_t column_count(const Grid& grid) {
  return grid.col_map.size();
}

// A month of the calendar. The year is 64 bits and the month is moved by index
// arithmetic, so no offset a grid can produce overflows; dates are only built
// through Date::from_ymd, which refuses years outside the calendar's range.
struct Month {
  std::int64_t year = 0;
  std::int64_t month = 1;  // 1..12
};

Month shifted(Month m, std::int64_t offset) {
  const std::int64_t index = m.year * 12 + (m.month - 1) + offset;
  std::int64_t year = index / 12;
  std::int64_t month0 = index % 12;
  if (month0 < 0) {
    month0 += 12;
    --year;
  }
  return {year, month0 + 1};
}

// That day of the month moved by offset months; none when it does not exist.
std::optional<Date> day_of(Month m, std::int64_t offset, unsigned day) {
  const Month at = shifted(m, offset);
  return Date::from_ymd(at.year, at.month, day);
}

// A day number in its column.
struct ColumnDay {
  Weekday weekday = 0;
  unsigned day = 0;
};

// Every day exists in the month (moved by offset) and falls on its column's
// weekday.
bool falls_on_weekdays(Month m, std::int64_t offset, std::span<const ColumnDay> days) {
  return std::all_of(days.begin(), days.end(), [&](const ColumnDay& d) {
    const auto date = day_of(m, offset, d.day);
    return date && date->weekday() == d.weekday;
  });
}

// The header: its row and week columns, and, for a header of dated days
// ("Mon 11/2", "Tue 11/3", ...), the date of each column: that row is then
// the calendar's first week.
struct Header {
  std::size_t row = 0;
  std::vector<WeekColumn> columns;
  std::vector<std::optional<Date>> dates;
};

// The row's dates in order of day and month as the row itself shows it (day
// first when some numeric pair's first number is above 12 and no second one
// is), else as the sheet writes them; one per entry, none for an entry that
// is no full date.
std::vector<std::optional<Date>> row_dates(std::span<const ParsedDate* const> full, Date today,
                                           bool sheet_day_first) {
  bool first_above_12 = false;
  bool second_above_12 = false;
  for (const ParsedDate* date : full) {
    if (const auto* pair = date ? std::get_if<NumericPair>(date) : nullptr) {
      first_above_12 = first_above_12 || pair->first > 12;
      second_above_12 = second_above_12 || pair->second > 12;
    }
  }
  const bool day_first = (first_above_12 || sheet_day_first) && !second_above_12;
  std::vector<std::optional<Date>> days;
  days.reserve(full.size());
  for (const ParsedDate* date : full)
    days.push_back(date ? to_date(*date, day_first, today) : std::nullopt);
  return days;
}

bool consecutive(const std::vector<std::optional<Date>>& days);

// A header of five to seven dated days running day by day, each on the
// weekday written beside it if one is ("Mon 11/2" to "Fri 11/6"), and nothing
// else on its row: a board of one week, whose boxes stand under the header.
// A row of more days heads a grid of a month; a row with a "Name" cell heads
// a grid of people.
std::optional<Header> dated_header(const Grid& grid, std::size_t row, Date today,
                                   bool sheet_day_first) {
  const GridDates::Row dates = row < grid.dates.size() ? grid.dates[row] : GridDates::Row();
  const std::size_t width = std::min(column_count(grid), dates.size());
  const std::size_t filled = filled_count(grid, row);
  if (filled < kMinHeaderDays || filled > kMaxBoardDays) return std::nullopt;
  // Most rows (a list's: a date beside a name) fail here, before anything is kept.
  for (std::size_t col = 0; col < width; ++col) {
    if (!dates.has(col) && is_filled(grid, row, col)) return std::nullopt;
  }
  std::vector<const ParsedDate*> full;
  std::vector<std::size_t> cols;
  for (std::size_t col = 0; col < width; ++col) {
    if (!dates.has(col)) continue;
    const ParsedDate& date = *dates[col];
    if (!std::holds_alternative<NumericPair>(date) && !std::holds_alternative<MonthDay>(date))
      return std::nullopt;
    full.push_back(&date);
    cols.push_back(col);
  }
  if (full.size() < kMinHeaderDays || full.size() != filled_count(grid, row)) return std::nullopt;
  const std::vector<std::optional<Date>> days = row_dates(full, today, sheet_day_first);
  if (std::any_of(days.begin(), days.end(), [](const auto& d) { return !d; }) || !consecutive(days))
    return std::nullopt;
  Header header{row, {}, {}};
  for (std::size_t i = 0; i < full.size(); ++i) {
    const auto written = written_weekday(*full[i]);
    if (written && *written != days[i]->weekday()) return std::nullopt;
    header.columns.push_back({cols[i], static_cast<Weekday>(days[i]->weekday())});
    header.dates.push_back(days[i]);
  }
  return header;
}

// The first row from the top whose dated cells are five or more weekday words
// in weekday order, nothing else dated among them, or five or more dated days
// (dated_header).
std::optional<Header> find_header(const Grid& grid, Date today, bool sheet_day_first) {
  // Kept from row to row: a long list has a date on every row.
  std::vector<ParsedDate> run;
  std::vector<std::size_t> cols;
  for (std::size_t row = 0; row < row_count(grid); ++row) {
    run.clear();
    cols.clear();
    // The row's dates looked up once; past a short row a cell has none.
    const GridDates::Row dates = row < grid.dates.size() ? grid.dates[row] : GridDates::Row();
    const std::size_t width = std::min(column_count(grid), dates.size());
    bool only_weekdays = true;
    for (std::size_t col = 0; col < width; ++col) {
      if (!dates.has(col)) continue;
      const ParsedDate& date = *dates[col];
      // Any other date rules the row out: it is not kept, and the rest of
      // the row is not looked at.
      if (!std::holds_alternative<WeekdayOnly>(date)) {
        only_weekdays = false;
        break;
      }
      run.push_back(date);
      cols.push_back(col);
    }
    if (!only_weekdays) {
      if (auto dated = dated_header(grid, row, today, sheet_day_first)) return dated;
      continue;
    }
    if (run.size() < kMinHeaderDays) continue;
    const auto weekdays = resolve_weekday_run(run);
    if (!weekdays) continue;
    Header header{row, {}, {}};
    for (std::size_t i = 0; i < std::min(cols.size(), weekdays->size()); ++i)
      header.columns.push_back({cols[i], (*weekdays)[i]});
    return header;
  }
  return std::nullopt;
}

// A week row with a date per column, or none for a column without a day.
struct CalendarWeek {
  std::size_t row = 0;
  std::vector<std::optional<Date>> days;
};

// A week row found by its day numbers.
struct NumberWeek {
  std::size_t row = 0;
  DayNumbers days;
};

// The present dates follow one another day by day.
bool consecutive(const std::vector<std::optional<Date>>& days) {
  std::optional<Date> previous;
  for (const auto& day : days) {
    if (!day) continue;
    if (previous && previous->add_days(1) != day) return false;
    previous = day;
  }
  return true;
}

// The rows under the header that hold three or more full dates (numeric pairs,
// month and day, spreadsheet dates and serials) running day by day. Each row
// decides its own day order.
std::vector<CalendarWeek> dated_weeks(const Grid& grid, const Header& header, Date today,
                                      bool sheet_day_first) {
  std::vector<CalendarWeek> weeks;
  for (std::size_t row = header.row + 1; row < row_count(grid); ++row) {
    std::vector<const ParsedDate*> full(header.columns.size(), nullptr);
    std::size_t count = 0;
    for (std::size_t i = 0; i < header.columns.size(); ++i) {
      const auto& date = grid_date(grid, row, header.columns[i].column);
      if (!date || is_weekday_kind(*date)) continue;
      full[i] = &*date;
      ++count;
    }
    if (count < kMinWeekDays) continue;
    CalendarWeek week{row, row_dates(full, today, sheet_day_first)};
    if (consecutive(week.days)) weeks.push_back(std::move(week));
  }
  return weeks;
}

DayNumbers row_day_numbers(const Grid& grid, std::span<const WeekColumn> columns, std::size_t row) {
  DayNumbers days;
  days.reserve(columns.size());
  for (const WeekColumn& c : columns) days.push_back(day_number(grid, row, c.column));
  return days;
}

// Three or more day numbers, each the one before plus 1, or a 1 after the end
// of a month.
bool is_week_of_numbers(const DayNumbers& days) {
  std::size_t count = 0;
  std::optional<unsigned> previous;
  for (const auto& day : days) {
    if (!day) continue;
    if (previous && *day != *previous + 1 && !(*day == 1 && *previous >= kMonthEndFrom))
      return false;
    previous = day;
    ++count;
  }
  return count >= kMinWeekDays;
}

std::vector<NumberWeek> number_weeks(const Grid& grid, const Header& header) {
  std::vector<NumberWeek> weeks;
  for (std::size_t row = header.row + 1; row < row_count(grid); ++row) {
    DayNumbers days = row_day_numbers(grid, header.columns, row);
    if (is_week_of_numbers(days)) weeks.push_back({row, std::move(days)});
  }
  return weeks;
}

std::optional<unsigned> first_day(const DayNumbers& days) {
  const auto it =
      std::find_if(days.begin(), days.end(), [](const auto& d) { return d.has_value(); });
  return it == days.end() ? std::nullopt : *it;
}

std::optional<unsigned> last_day(const DayNumbers& days) {
  const auto it =
      std::find_if(days.rbegin(), days.rend(), [](const auto& d) { return d.has_value(); });
  return it == days.rend() ? std::nullopt : *it;
}

// The short rows of one or two days that end and begin the month. Each search
// looks only at the first partial row it meets.
void add_partial_weeks(const Grid& grid, const Header& header, std::vector<NumberWeek>& weeks) {
  for (std::size_t row = weeks.back().row + 1; row < row_count(grid); ++row) {
    auto days = partial_week_row(grid, header.columns, row);
    if (!days) continue;
    const auto before = last_day(weeks.back().days);
    if (days->front() && before && *days->front() == *before + 1)
      weeks.push_back({row, std::move(*days)});
    break;
  }
  // Upwards from the row above the first week to the row under the header; the
  // range is empty when the first week stands right under the header.
  for (std::size_t row = weeks.front().row; row > header.row + 1;) {
    --row;
    auto days = partial_week_row(grid, header.columns, row);
    if (!days) continue;
    const auto after = first_day(weeks.front().days);
    if (days->back() && after && *after == *days->back() + 1)
      weeks.insert(weeks.begin(), {row, std::move(*days)});
    break;
  }
}

// A written year: four ASCII digits. Other digits that the pattern's \d admits
// do not read as a year.
std::optional<std::int64_t> year_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto year = parse_decimal_digits(*text);
  if (!year || *year > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(*year);
}

// The first month a text names ("May 2026", "Crew plan May 2026", "March").
std::optional<Month> month_named_in(std::string_view text, Date today) {
  if (trim_white_space(text).empty()) return std::nullopt;
  const std::string folded = fold_text(text);
  for (const Captures& m : month_year_regex().captures_all(folded)) {
    const auto month = month_number(m.get(1).value_or(""));
    if (!month) continue;
    if (const auto year = year_number(m.get(2))) return Month{*year, *month};
    const auto mid = nearest_year(static_cast<std::uint32_t>(*month), kMidMonth, today);
    return Month{mid ? mid->year() : today.year(), *month};
  }
  return std::nullopt;
}

// The month a title names: the cells above the header, nearest row first, each
// row left to right, then the sheet's name.
std::optional<Month> titled_month(const Grid& grid, std::size_t header_row, Date today) {
  for (std::size_t row = header_row; row-- > 0;) {
    for (std::size_t col = 0; col < column_count(grid); ++col) {
      if (auto month = month_named_in(cell_text(grid, row, col), today)) return month;
    }
  }
  return month_named_in(grid.name, today);
}

// An untitled calendar's month: of the months within a year of today's in
// which the first week's days up to the 7th fall on their weekdays, the one
// whose middle lies nearest today; the earliest on a tie.
std::optional<Month> month_of_pattern(std::span<const WeekColumn> columns, const DayNumbers& first,
                                      Date today) {
  std::vector<ColumnDay> pattern;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (first[i] && *first[i] <= kPatternDays) pattern.push_back({columns[i].weekday, *first[i]});
  }
  const Month current{today.year(), today.month()};
  std::optional<Month> best;
  std::int64_t best_distance = 0;
  for (std::int64_t k = -kMonthSearchReach; k <= kMonthSearchReach; ++k) {
    const Month candidate = shifted(current, k);
    const auto mid = day_of(candidate, 0, kMidMonth);
    if (!mid || !falls_on_weekdays(candidate, 0, pattern)) continue;
    const std::int64_t distance = std::abs(days_between(today, *mid));
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

// Whether the first week's leading days belong to the month itself (0), the
// month before (-1) or the month after (+1): "29 30 31 1 2 3 4" under "April"
// gives its 29, 30 and 31 to March.
std::int64_t first_week_offset(Month month, std::span<const WeekColumn> columns,
                               const DayNumbers& first) {
  std::vector<ColumnDay> run;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!first[i]) continue;
    if (!run.empty() && *first[i] <= run.back().day) break;
    run.push_back({columns[i].weekday, *first[i]});
  }
  for (const std::int64_t offset : {0, -1, 1}) {
    if (falls_on_weekdays(month, offset, run)) return offset;
  }
  return 0;
}

// Whether every day of a lone week row falls on its column's weekday, some
// of them in the titled month and the others in the month next to it that
// the week crosses into (29 30 31 1 2 3 4).
bool fits_month(Month month, std::span<const WeekColumn> columns, const DayNumbers& days) {
  std::int64_t shift = first_week_offset(month, columns, days);
  bool in_month = false;
  unsigned previous = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!days[i]) continue;
    if (*days[i] < previous) ++shift;
    previous = *days[i];
    const auto date = day_of(month, shift, *days[i]);
    if (!date || date->weekday() != columns[i].weekday) return false;
    in_month = in_month || shift == 0;
  }
  return in_month;
}

// Whether a lone dated week row puts each date on its column's weekday.
bool on_their_weekdays(const CalendarWeek& week, std::span<const WeekColumn> columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (week.days[i] && week.days[i]->weekday() != columns[i].weekday) return false;
  }
  return true;
}

// Dates for the day numbers: a number smaller than the one before starts the
// next month.
std::vector<CalendarWeek> date_numbers(const std::vector<NumberWeek>& weeks, Month month,
                                       std::int64_t offset) {
  std::vector<CalendarWeek> dated;
  unsigned previous = 0;
  for (const NumberWeek& week : weeks) {
    CalendarWeek out{week.row, {}};
    for (const auto& day : week.days) {
      if (!day) {
        out.days.emplace_back();
        continue;
      }
      if (*day < previous) ++offset;
      previous = *day;
      out.days.push_back(day_of(month, offset, *day));
    }
    dated.push_back(std::move(out));
  }
  return dated;
}

// A box line cut at its first separator, both sides trimmed.
struct BoxSides {
  std::string_view left;
  std::string_view right;
};

std::optional<BoxSides> split_box_line(std::string_view line) {
  for (const std::string_view sep : kBoxSeparators) {
    const std::size_t at = line.find(sep);
    if (at == std::string_view::npos) continue;
    return BoxSides{trim_white_space(line.substr(0, at)),
                    trim_white_space(line.substr(at + sep.size()))};
  }
  return std::nullopt;
}

// A side of one name written surname first ("Chávez, Ngoc") is scored as the
// name it writes, not as a text with a comma in it.
std::string as_name(std::string_view side) {
  const auto name = comma_name(side);
  return name ? std::string(name->right) + " " + std::string(name->left) : std::string(side);
}

// What one side of a work line tells of itself: how much it reads as people
// and as a job, and the names it gives in people mode, folded.
struct SideFacts {
  float person = 0.0f;
  float site = 0.0f;
  std::vector<std::string> names;
};

SideFacts side_facts(std::string_view side) {
  const std::string text = as_name(side);
  const CellParse parse = parse_cell(text, false);
  SideFacts facts;
  facts.site = site_score(text);
  if (parse.entries.empty()) return facts;
  float sum = 0.0f;
  facts.names.reserve(parse.entries.size());
  for (const CellEntry& e : parse.entries) {
    sum += person_score(e.text);
    facts.names.push_back(fold_text(e.text));
  }
  facts.person = sum / static_cast<float>(parse.entries.size());
  return facts;
}

// The left side names the people unless the right side reads more as people
// and the left more as a job; a tie goes to the left.
bool left_names_people(const SideFacts& left, const SideFacts& right) {
  return left.person + right.site >= right.person + left.site;
}

bool left_names_people(const BoxSides& sides) {
  return left_names_people(side_facts(sides.left), side_facts(sides.right));
}

// A lone footer-like line of the last week still belongs to the box when it
// splits into a side that names people ("Page 2" does not).
bool names_people(std::string_view text) {
  const std::string line = collapse_spaces(text);
  const auto sides = split_box_line(line);
  if (!sides) return false;
  const std::string_view people = left_names_people(*sides) ? sides->left : sides->right;
  return mean_person_score(people) >= kPersonLike;
}

// The people a line's side names; an "X, Y" among them, or a holiday's name
// that is a first name too, is read against the schedule's evidence, when
// there is one ("Tyree, George" where the calendar writes every name surname
// first; "Easter - Off" where it books Easter at a job on other days).
CellParse people_of_side(std::string_view text, const EvidenceSource* evidence) {
  const std::string_view side = trim_white_space(text);
  if (evidence == nullptr ||
      (side.find(',') == std::string_view::npos &&
       !(side.find(' ') == std::string_view::npos && holiday_first_name(fold_text(side)))))
    return parse_cell(text, false);
  return detail::parse_cell_in_full(text, false, nullptr, evidence);
}

void push_absences(SheetReading& reading, const CrewMap& crews, std::string_view names, Date date,
                   OffKind kind, CellRef cell, const EvidenceSource* evidence) {
  // "Easter - Sick": a holiday is not sick nor on leave, so a holiday's name
  // that is also a first name is the person who is. "Easter - Off" is the
  // person off only where the schedule writes Easter as someone's elsewhere
  // (people_of_side); "Easter - Holiday" stays the day.
  if (kind != OffKind::Holiday && kind != OffKind::Off) {
    const std::string name = collapse_spaces(names);
    if (holiday_first_name(fold_text(name))) {
      push_absence(reading.assignments, crews, name, date, kind, std::nullopt, std::nullopt, cell);
      return;
    }
  }
  for (const CellEntry& e : people_of_side(names, evidence).entries)
    push_absence(reading.assignments, crews, e.text, date, kind, e.part_of_day, e.note, cell);
}

// An open slot needs a job to be open at: ": tbd" names none and reads as
// nothing.
void push_slot(SheetReading& reading, std::string_view job, Date date, CellRef cell) {
  if (job.empty()) {
    ++reading.unread;
    return;
  }
  push_open_slot(reading.assignments, job, date, cell);
  ++reading.read;
}

// Work: every person of the person side (the left one when `left`) at every
// job of the job side. `one_name` says the person side is a holiday's name
// read as the person's ("Easter @ Oak St"): that side is the one name it writes.
void push_box_work(SheetReading& reading, const CrewMap& crews, const BoxSides& sides, bool left,
                   Date date, CellRef cell, const EvidenceSource* evidence, bool one_name = false) {
  CellParse people;
  if (one_name) {
    CellEntry entry;
    entry.text = collapse_spaces(left ? sides.left : sides.right);
    people.entries.push_back(std::move(entry));
  } else {
    people = people_of_side(left ? sides.left : sides.right, evidence);
  }
  const CellParse jobs = parse_cell(left ? sides.right : sides.left, true);
  if (people.entries.empty() || jobs.entries.empty()) {
    ++reading.unread;
    return;
  }
  const CellDefaults defaults{jobs.note ? jobs.note : people.note,
                              people.time ? people.time : jobs.time,
                              people.part_of_day ? people.part_of_day : jobs.part_of_day};
  for (const CellEntry& person : people.entries) {
    // "Lena out sick: Oak St" names no work for Lena.
    if (person.status) {
      push_absence(reading.assignments, crews, person.text, date, person.status->kind,
                   person.status->part, person.note, cell);
    }
  }
  for (const CellEntry& job : jobs.entries) {
    for (const CellEntry& person : people.entries) {
      if (person.status) continue;
      const CellEntry entry{person.text,
                            person.note ? person.note : job.note,
                            person.time ? person.time : job.time,
                            person.part_of_day ? person.part_of_day : job.part_of_day,
                            std::nullopt,
                            std::nullopt};
      push_work(reading, crews, person.text, job.text, date, entry, defaults, cell);
    }
  }
  ++reading.read;
}

// A day the calendar marks closed ("CHRISTMAS - OFFICE CLOSED"): everyone of
// the calendar is off then, for the holiday when the line names one.
struct ClosedDay {
  Date date;
  OffKind kind = OffKind::Off;
  std::string note;
  CellRef cell;
  std::size_t note_index = 0;  // the day's note in the reading's notes
};

// A line read as a name and a day-off phrase without a separator ("Lena out
// sick"): the line as written and the entries it gave, [first, last).
struct OffTailLine {
  std::string line;
  std::size_t first = 0;
  std::size_t last = 0;
};

// What the boxes of a calendar leave to settle once every box is read.
struct BoxLog {
  std::vector<ClosedDay> closed;
  std::vector<OffTailLine> off_tails;
};

// How a line, or one side of it, speaks of the day as a whole.
enum class DayWords : std::uint8_t {
  None,
  Closed,         // "closed" alone: a job's status unless the day is a holiday
  PlaceClosed,    // "office closed", "shop closed today"
  Holiday,        // "Christmas", "Thanksgiving Day", "Holiday"
  HolidayClosed,  // "closed for Christmas"
};

// Words that may stand around "closed" when a line says the business is.
bool is_closure_word(std::string_view word) {
  static constexpr std::array<std::string_view, 22> kWords = {
      "office", "shop", "yard",    "company", "business", "plant",   "warehouse", "store",
      "all",    "is",   "the",     "our",     "today",    "closing", "for",       "day",
      "el",     "la",   "oficina", "taller",  "todo",     "dia"};
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

bool is_place_word(std::string_view word) {
  return word == "office" || word == "shop" || word == "yard" || word == "company" ||
         word == "business" || word == "plant" || word == "warehouse" || word == "store" ||
         word == "oficina" || word == "taller";
}

// What a folded text says of the day: a holiday's name, a closure, or neither.
DayWords day_words(std::string_view folded) {
  const std::string_view text = trim_chars(folded, "!.*");
  if (text.empty()) return DayWords::None;
  if (off_kind(text) == OffKind::Holiday) return DayWords::Holiday;
  bool closed = false;
  bool place = false;
  std::string rest;  // the words that are neither closure words nor "closed"
  for (const std::string& word : folded_words(text)) {
    if (is_closed_word(word)) {
      closed = true;
    } else if (is_closure_word(word)) {
      place = place || is_place_word(word);
    } else {
      if (!rest.empty()) rest.push_back(' ');
      rest.append(word);
    }
  }
  if (!closed) return DayWords::None;
  if (rest.empty()) return place ? DayWords::PlaceClosed : DayWords::Closed;
  if (off_kind(rest) == OffKind::Holiday) return DayWords::HolidayClosed;
  return DayWords::None;
}

bool says_closed(DayWords w) {
  return w == DayWords::PlaceClosed || w == DayWords::HolidayClosed;
}

bool names_holiday(DayWords w) {
  return w == DayWords::Holiday || w == DayWords::HolidayClosed;
}

// A line about the whole day rather than about people: a holiday's name, a
// closure, or the two together ("HOLIDAY - SHOP CLOSED"). It becomes the day's
// note; a closure also closes the day. Lines that name people ("Lena -
// holiday") are not day lines.
bool read_day_line(SheetReading& reading, std::string_view line, Date date, CellRef cell,
                   std::vector<ClosedDay>* closed) {
  // The whole line first ("OFFICE CLOSED", "Christmas Day", a lone "CLOSED"),
  // then its two sides.
  DayWords left = day_words(fold_text(line));
  DayWords right = DayWords::None;
  const bool whole = left != DayWords::None;
  if (!whole) {
    const auto sides = split_box_line(line);
    if (!sides) return false;
    left = day_words(fold_text(sides->left));
    right = day_words(fold_text(sides->right));
    const bool left_day = left != DayWords::None;
    const bool right_day = right != DayWords::None;
    // Both sides speak of the day, or one side says a place is closed
    // whatever the other calls the day ("Company picnic - office closed").
    const bool strong = says_closed(left) || says_closed(right);
    if (!(left_day && right_day) && !strong) return false;
  }
  const bool shut = says_closed(left) || says_closed(right) ||
                    (left == DayWords::Closed && (whole || names_holiday(right))) ||
                    (right == DayWords::Closed && names_holiday(left));
  const std::string label = date_label(date);
  if (shut) {
    const OffKind kind =
        names_holiday(left) || names_holiday(right) ? OffKind::Holiday : OffKind::Off;
    reading.notes.push_back(label + ": \u201c" + std::string(line) +
                            "\u201d; read as a day off for everyone.");
    if (closed != nullptr)
      closed->push_back({date, kind, std::string(line), cell, reading.notes.size() - 1});
  } else {
    reading.notes.push_back(label + ": \u201c" + std::string(line) + "\u201d.");
  }
  ++reading.read;
  return true;
}

// One line of a box, white space collapsed and not empty; `person_left`, when
// given, says which side of a work line names the people.
void read_box_line(SheetReading& reading, const CrewMap& crews, std::string_view line, Date date,
                   CellRef cell, BoxLog* log, const EvidenceSource* evidence,
                   std::optional<bool> person_left) {
  if (read_day_line(reading, line, date, cell, log != nullptr ? &log->closed : nullptr)) return;
  if (const auto sides = split_box_line(line)) {
    const std::string left = fold_text(sides->left);
    const std::string right = fold_text(sides->right);
    // "Easter @ Oak St": a holiday's name that is a first name too, beside a
    // job, is the person at that job; beside a person ("Lena - Easter") it is
    // still the holiday. A day-off word is never the job, and beside one it
    // is the person off: "Sick - Easter" is Easter off sick.
    const auto job_side = [](std::string_view side, std::string_view folded) {
      return !off_kind(folded) && site_score(side) > mean_person_score(side);
    };
    if (holiday_first_name(left) && job_side(sides->right, right)) {
      push_box_work(reading, crews, *sides, true, date, cell, evidence, true);
    } else if (holiday_first_name(right) && job_side(sides->left, left)) {
      push_box_work(reading, crews, *sides, false, date, cell, evidence, true);
    } else if (const auto kind =
                   holiday_first_name(right) && off_kind(left) ? std::nullopt : off_kind(right)) {
      push_absences(reading, crews, sides->left, date, *kind, cell, evidence);
      ++reading.read;
    } else if (const auto kind = off_kind(left)) {
      push_absences(reading, crews, sides->right, date, *kind, cell, evidence);
      ++reading.read;
    } else if (is_unassigned(right)) {
      push_slot(reading, sides->left, date, cell);
    } else if (is_unassigned(left)) {
      push_slot(reading, sides->right, date, cell);
    } else {
      const bool left = person_left ? *person_left : left_names_people(*sides);
      push_box_work(reading, crews, *sides, left, date, cell, evidence);
    }
    return;
  }
  // Without a separator only "Name off-phrase" says anything.
  const auto tail = off_tail(line);
  if (!tail) {
    ++reading.unread;
    return;
  }
  // "Lena & Omar out sick" names two people, as "Lena, Omar: sick" does.
  const std::size_t first = reading.assignments.size();
  push_absences(reading, crews, line.substr(0, tail->start), date, tail->kind, cell, evidence);
  if (log != nullptr)
    log->off_tails.push_back({std::string(line), first, reading.assignments.size()});
  ++reading.read;
}

// One line of a box, white space collapsed and not empty, with its day and
// cell.
struct BoxLine {
  std::string text;
  Date date;
  CellRef cell;
};

void box_lines(SheetReading& reading, const SheetContext& ctx, std::size_t week_row,
               std::size_t end_row, bool last_week, const WeekColumn& column, Date date,
               std::vector<BoxLine>& lines);

// A work line's two sides as the line reads alone.
struct WorkLine {
  SideFacts left;
  SideFacts right;
  bool person_left = true;
};

// Whether a line names people and jobs on its two sides: it splits, and
// neither side is a day off or an open slot.
std::optional<BoxSides> work_sides(std::string_view line) {
  const auto sides = split_box_line(line);
  if (!sides) return std::nullopt;
  const std::string left = fold_text(sides->left);
  const std::string right = fold_text(sides->right);
  if (off_kind(left) || off_kind(right) || is_unassigned(left) || is_unassigned(right))
    return std::nullopt;
  return sides;
}

bool names_any(const std::vector<std::string>& names,
               const std::unordered_set<std::string>& known) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return known.contains(n); });
}

// Which side of each line names the people, read against the whole calendar
// (none for a line that is no work line). A calendar writes its lines one way
// round ("Lena @ Oak St"); a line that reads the other way alone, because a
// surname is a street or place word ("Earl Place Jr. @ Hillside Church") or
// its person side names nobody ("Earl Place Jr. @ Shop"), takes the
// calendar's way when the names the calendar writes on each side elsewhere
// say so, or when its own reading is doubtful: its person side reads as no
// one, or its two ways round score nearly alike. A line whose own
// reading the calendar's names bear out ("12 Oak St - Lena" beside "Lena @
// Elm St") keeps it, as does every line of a calendar written both ways.
std::vector<std::optional<bool>> person_sides(const std::vector<BoxLine>& lines) {
  std::vector<std::optional<WorkLine>> work(lines.size());
  std::size_t left_first = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto sides = work_sides(lines[i].text);
    if (!sides) continue;
    WorkLine& w = work[i].emplace(WorkLine{side_facts(sides->left), side_facts(sides->right)});
    w.person_left = left_names_people(w.left, w.right);
    if (w.person_left) ++left_first;
  }
  std::vector<std::optional<bool>> out(lines.size());
  const std::size_t count = static_cast<std::size_t>(
      std::count_if(work.begin(), work.end(), [](const auto& w) { return w.has_value(); }));
  const std::size_t right_first = count - left_first;
  // The calendar's way round: that of most of its lines by far.
  std::optional<bool> order;
  if (left_first >= kCalendarOrderShare * right_first && left_first > right_first)
    order = true;
  else if (right_first >= kCalendarOrderShare * left_first && right_first > left_first)
    order = false;
  std::unordered_set<std::string> people;
  std::unordered_set<std::string> jobs;
  if (order && count > left_first && count > right_first) {
    for (const auto& w : work) {
      if (!w || w->person_left != *order) continue;
      const SideFacts& person = *order ? w->left : w->right;
      const SideFacts& job = *order ? w->right : w->left;
      people.insert(person.names.begin(), person.names.end());
      jobs.insert(job.names.begin(), job.names.end());
    }
  }
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (!work[i]) continue;
    const WorkLine& w = *work[i];
    out[i] = w.person_left;
    if (!order || w.person_left == *order) continue;
    const SideFacts& own_person = w.person_left ? w.left : w.right;
    const SideFacts& own_job = w.person_left ? w.right : w.left;
    const bool own_borne_out =
        names_any(own_person.names, people) || names_any(own_job.names, jobs);
    const bool order_borne_out =
        names_any(own_job.names, people) || names_any(own_person.names, jobs);
    const float margin = std::abs(w.left.person + w.right.site - w.right.person - w.left.site);
    const bool doubtful = own_person.person < kPersonLike || margin < kNearThing;
    if (!own_borne_out && (order_borne_out || doubtful)) out[i] = *order;
  }
  return out;
}

// A line read as a name and a day-off phrase that is, whole, a person the
// calendar names elsewhere ("Jose Navidad" beside "Jose Navidad @ Oak St")
// is that person's name, not "Jose" off for Christmas: it reads as nothing,
// as a name alone on a line does.
void keep_whole_names(SheetReading& reading, const std::vector<OffTailLine>& lines) {
  if (lines.empty()) return;
  std::unordered_set<std::string> people;
  for (const Assignment& a : reading.assignments) {
    if (a.person) people.insert(fold_text(*a.person));
  }
  for (std::size_t i = lines.size(); i-- > 0;) {
    const OffTailLine& line = lines[i];
    if (!people.contains(fold_text(line.line))) continue;
    const auto begin = reading.assignments.begin();
    reading.assignments.erase(begin + static_cast<std::ptrdiff_t>(line.first),
                              begin + static_cast<std::ptrdiff_t>(line.last));
    --reading.read;
    ++reading.unread;
  }
}

// Every person the calendar names is off on each closed day, unless the day
// already gives them a day off of their own. A closure that names no holiday
// on a day the calendar books work ("Yard closed" over "Lena @ Oak St") speaks
// of a place, not of the crews: it stays the day's note and closes nothing.
void close_days(SheetReading& reading, const CrewMap& crews, const std::vector<ClosedDay>& days) {
  if (days.empty()) return;
  std::vector<std::string> people;
  std::unordered_set<std::string> seen;
  std::set<std::pair<std::string, Date>> off;
  std::set<Date> work_days;
  for (const Assignment& a : reading.assignments) {
    if (!a.person || a.unstaffed) continue;
    std::string folded = fold_text(*a.person);
    if (a.status) {
      off.emplace(folded, a.date);
    } else {
      work_days.insert(a.date);
    }
    if (seen.insert(std::move(folded)).second) people.push_back(*a.person);
  }
  for (const ClosedDay& day : days) {
    if (day.kind != OffKind::Holiday && work_days.contains(day.date)) {
      reading.notes[day.note_index] = date_label(day.date) + ": \u201c" + day.note + "\u201d.";
      continue;
    }
    for (const std::string& person : people) {
      if (!off.emplace(fold_text(person), day.date).second) continue;
      push_absence(reading.assignments, crews, person, day.date, day.kind, std::nullopt, day.note,
                   day.cell);
    }
  }
}

}  // namespace

std::optional<unsigned> day_number(const Grid& grid, std::size_t row, std::size_t col) {
  const Cell& cell = grid_cell(grid, row, col);
  if (cell.kind == CellKind::Number) {
    const double v = cell.number;
    // NaN fails the range test before it is converted.
    if (!(v >= 1 && v <= kMaxDay) || v != std::floor(v)) return std::nullopt;
    return static_cast<unsigned>(v);
  }
  std::string_view text = cell.text;
  text = trim_white_space(text.substr(0, text.find('\n')));
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto day = parse_decimal_digits(text);
  if (!day || *day < 1 || *day > kMaxDay) return std::nullopt;
  return static_cast<unsigned>(*day);
}

std::optional<DayNumbers> partial_week_row(const Grid& grid, std::span<const WeekColumn> columns,
                                           std::size_t row) {
  DayNumbers days = row_day_numbers(grid, columns, row);
  std::vector<unsigned> shown;
  for (const auto& day : days) {
    if (day) shown.push_back(*day);
  }
  if (shown.empty() || shown.size() > kMaxPartialDays) return std::nullopt;
  if (shown.size() == 2 && shown[1] != shown[0] + 1) return std::nullopt;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!days[i] && is_filled(grid, row, columns[i].column)) return std::nullopt;
  }
  for (std::size_t col = 0; col < column_count(grid); ++col) {
    const bool in_week = std::any_of(columns.begin(), columns.end(),
                                     [&](const WeekColumn& c) { return c.column == col; });
    if (!in_week && is_filled(grid, row, col)) return std::nullopt;
  }
  return days;
}

float mean_person_score(std::string_view text) {
  const CellParse parse = parse_cell(text, false);
  if (parse.entries.empty()) return 0.0f;
  float sum = 0.0f;
  for (const CellEntry& e : parse.entries) sum += person_score(e.text);
  return sum / static_cast<float>(parse.entries.size());
}

void read_day_box(SheetReading& reading, const SheetContext& ctx, std::size_t week_row,
                  std::size_t end_row, bool last_week, const WeekColumn& column, Date date) {
  std::vector<BoxLine> lines;
  box_lines(reading, ctx, week_row, end_row, last_week, column, date, lines);
  const EvidenceSource* evidence = ctx.parses != nullptr ? ctx.parses->evidence() : nullptr;
  for (const BoxLine& line : lines)
    read_box_line(reading, ctx.crews, line.text, line.date, line.cell, nullptr, evidence,
                  std::nullopt);
}

namespace {

void box_lines(SheetReading& reading, const SheetContext& ctx, std::size_t week_row,
               std::size_t end_row, bool last_week, const WeekColumn& column, Date date,
               std::vector<BoxLine>& lines) {
  const Grid& grid = ctx.grid;
  if (date.weekday() != column.weekday) ++reading.unread;

  // The box texts with their grid rows: the day cell's lines after its first,
  // then the cells below it.
  std::vector<std::pair<std::string_view, std::size_t>> texts;
  const std::string_view day_cell = cell_text(grid, week_row, column.column);
  if (const std::size_t br = day_cell.find('\n'); br != std::string_view::npos)
    texts.emplace_back(day_cell.substr(br + 1), week_row);
  const std::size_t end = std::min(end_row, row_count(grid));
  for (std::size_t row = week_row + 1; row < end; ++row) {
    const std::string_view text = cell_text(grid, row, column.column);
    if (last_week) {
      // The last box ends at a blank sheet row or a lone footer line: what
      // follows is under the calendar, not in it.
      if (after_blank_row(grid, row)) break;
      const std::size_t filled = row < grid.filled_counts.size() ? grid.filled_counts[row] : 0;
      if (filled == 1 && is_footer_line(text) && !names_people(text)) break;
    }
    if (text.empty() || ctx.used_cells.contains({row, column.column})) continue;
    texts.emplace_back(text, row);
  }

  for (const auto& [text, row] : texts) {
    const CellRef cell = cell_ref(grid, row, column.column);
    for (std::size_t from = 0; from <= text.size();) {
      std::size_t to = text.find('\n', from);
      if (to == std::string_view::npos) to = text.size();
      std::string line = collapse_spaces(text.substr(from, to - from));
      if (!line.empty()) lines.push_back({std::move(line), date, cell});
      from = to + 1;
    }
  }
}

}  // namespace

std::optional<SheetReading> read_calendar(const SheetContext& ctx) {
  const Grid& grid = ctx.grid;
  const auto header = find_header(grid, ctx.today, ctx.day_first);
  if (!header) return std::nullopt;
  const std::vector<WeekColumn>& columns = header->columns;

  std::vector<CalendarWeek> weeks = dated_weeks(grid, *header, ctx.today, ctx.day_first);
  if (!header->dates.empty()) {
    // A header of dated days is its own first week.
    weeks.insert(weeks.begin(), CalendarWeek{header->row, header->dates});
  } else if (weeks.size() < kMinWeeks &&
             !(weeks.size() == 1 && on_their_weekdays(weeks[0], columns))) {
    std::vector<NumberWeek> numbered = number_weeks(grid, *header);
    if (numbered.empty()) return std::nullopt;
    // One week row makes a calendar only under a title that names its month
    // and puts each of its days on its column's weekday.
    const bool one = numbered.size() < kMinWeeks;
    add_partial_weeks(grid, *header, numbered);
    auto month = titled_month(grid, header->row, ctx.today);
    if (one && !(month && fits_month(*month, columns, numbered.front().days))) return std::nullopt;
    if (!month) month = month_of_pattern(columns, numbered.front().days, ctx.today);
    if (!month) return std::nullopt;
    weeks =
        date_numbers(numbered, *month, first_week_offset(*month, columns, numbered.front().days));
  }

  SheetReading reading;
  std::vector<BoxLine> lines;
  for (std::size_t w = 0; w < weeks.size(); ++w) {
    const bool last = w + 1 == weeks.size();
    const std::size_t end = last ? row_count(grid) : weeks[w + 1].row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (const auto& date = weeks[w].days[i])
        box_lines(reading, ctx, weeks[w].row, end, last, columns[i], *date, lines);
    }
  }
  const std::vector<std::optional<bool>> sides = person_sides(lines);
  const EvidenceSource* evidence = ctx.parses != nullptr ? ctx.parses->evidence() : nullptr;
  BoxLog log;
  for (std::size_t i = 0; i < lines.size(); ++i)
    read_box_line(reading, ctx.crews, lines[i].text, lines[i].date, lines[i].cell, &log, evidence,
                  sides[i]);
  keep_whole_names(reading, log.off_tails);
  close_days(reading, ctx.crews, log.closed);

  reading.dates = days_spanned(reading.assignments);
  for (const WeekColumn& c : columns) {
    reading.columns.push_back({collapse_spaces(cell_text(grid, header->row, c.column)),
                               std::string(weekday_short_name(c.weekday)), grid.col_map[c.column],
                               false});
  }
  reading.arrangement = BlockArrangement::Single;
  reading.layout = LayoutKind::CalendarMonth;
  return reading;
}

}  // namespace kestrova
