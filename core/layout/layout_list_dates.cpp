// The dates of the list reader: the day order of the date column, each
// row's date from that column, a weekday column placed in its section's week,
// or a date heading; week headings and the sections under them; weekday
// questions; fill-down of dates; and the four-week limit of a long list.
#include <algorithm>
#include <array>
#include <variant>

#include "base/ascii.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_list_internal.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// Weeks read of a list longer than kListRowLimit rows.
constexpr std::size_t kWeekLimit = 4;
// How many rows repeating a day's text are passed over to find the day
// before or after it.
constexpr std::size_t kRepeatedDayRows = 50;
// The longest month word ("septiembre").
constexpr std::size_t kLongestMonthWord = 10;

// Whether a text may be a range of dates: a digit, a dash or a range word,
// a "/" or a letter (a month's number or its word), and no word of letters
// but a month or a range word, so that hours ("7-3") and jobs with their
// hours ("1200 Oak St 7-3") are turned away unread.
bool may_be_date_range(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() < 3 || !may_hold_digit(text)) return false;
  bool mark = false;
  bool dated = false;
  for (const char ch : text) {
    mark = mark || ch == '-';
    dated = dated || ch == '/' || (ascii_lower(ch) >= 'a' && ascii_lower(ch) <= 'z');
  }
  if (!dated) return false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = trim_ascii(text.substr(at, end - at), ".,", TextEnds::Both);
    at = end + 1;
    if (word.empty() || (word.front() >= '0' && word.front() <= '9') || word == "-") continue;
    const std::string lower = ascii_lower(word);
    if (lower == "thru" || lower == "through" || lower == "to" || lower == "al" ||
        lower == "hasta" || lower == "de") {
      mark = true;
      continue;
    }
    if (word.size() > kLongestMonthWord || !month_number(lower)) return false;
  }
  return mark || text.find("\u2013") != std::string_view::npos;
}

}  // namespace

// A list without a date or day column is dated by headings: a lone cell on
// its row that holds a date.
bool ListReader::has_dates_somewhere() const {
  return column_with(Role::Date) || column_with(Role::Day) || dated_line();
}

// A row whose one filled cell holds a date.
bool ListReader::dated_line() const {
  for (std::size_t r = 0; r < row_count(grid_); ++r) {
    if (filled_count(grid_, r) != 1) continue;
    const auto c = first_filled(grid_, r);
    if (c && date_at(r, *c)) return true;
  }
  return false;
}

// Whether a column may be read as dates or days (choose_date_column,
// choose_day_column): one with two dates in its data rows, or one under a
// date header, or a weekday anywhere.
bool ListReader::may_have_date_column() {
  std::vector<std::uint8_t> dates(columns_.size(), 0);
  for (const std::size_t r : data_rows_) {
    if (r < grid_.dates.size()) {
      const GridDates::Row row = grid_.dates[r];
      for (std::size_t c = 0; c < std::min(row.size(), columns_.size()); ++c) {
        if (!row.has(c)) continue;
        if (is_weekday_kind(*row[c]) || ++dates[c] == 2) return true;
        if (columns_[c].header == HeaderRole::Date) return true;
      }
    }
  }
  // Ranges of dates alone in their cells ("10/12-10/16").
  std::fill(dates.begin(), dates.end(), 0);
  for (const std::size_t r : data_rows_) {
    const GridRowView row(grid_, numbers_, r);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (row.date(c) || !is_date_range(row.number(c), row.text(c))) continue;
      if (++dates[c] == 2 || columns_[c].header == HeaderRole::Date) return true;
    }
  }
  return false;
}

// is_date_range of a number not yet known, kept. Most texts are turned away
// without a reading: a range has a digit and a dash or a range word.
bool ListReader::read_as_date_range(std::uint32_t number, std::string_view text) {
  if (date_ranges_.empty()) date_ranges_.assign(numbers_.count(), 0);
  std::uint8_t& known = date_ranges_[number];
  known = may_be_date_range(text) && read_date_range(text, ctx_.today, false) ? 2 : 1;
  return known == 2;
}

// The day order of the date column's numeric dates. When every number is 12
// or less, the order whose dates lie close together, as for a header run
// ("5/10/2026" to "9/10/2026" are five days in October, not five months).
bool ListReader::list_day_first() const {
  if (!date_col_) return false;
  DayOrder order;
  bool pairs = false;
  for (const std::size_t r : data_rows_) {
    if (const auto& date = date_at(r, *date_col_)) {
      order.add(*date);
      pairs = pairs || std::holds_alternative<NumericPair>(*date);
    }
  }
  if (!pairs || !order.open()) return order.day_first();
  // The sheet may settle what the column leaves open: a heading's range, a
  // date elsewhere, Spanish headings.
  if (ctx_.day_first) return true;
  struct Span {
    std::optional<Date> first;
    std::optional<Date> last;
    void add(Date d) {
      if (!first || d < *first) first = d;
      if (!last || d > *last) last = d;
    }
    std::int64_t days() const { return first ? days_between(*first, *last) : 0; }
  };
  Span month_first;
  Span day_first;
  bool every_day_first = true;
  for (const std::size_t r : data_rows_) {
    const auto& date = date_at(r, *date_col_);
    if (!date || is_weekday_kind(*date)) continue;
    if (const auto d = to_date(*date, false, ctx_.today)) month_first.add(*d);
    const auto d = to_date(*date, true, ctx_.today);
    every_day_first = every_day_first && d.has_value();
    if (d) day_first.add(*d);
  }
  return closer_day_first(month_first.days(),
                          every_day_first ? std::optional(day_first.days()) : std::nullopt);
}

// The week heading that governs a row: the last one at or above it, else the
// sheet's first. Only that heading is looked at, so a sheet with a week
// column on every row stays linear.
const WeekHeading* ListReader::heading_at(std::size_t row) {
  const auto& headings = ctx_.week_headings;
  while (next_heading_ < headings.size() && headings[next_heading_].row <= row) ++next_heading_;
  if (headings.empty()) return nullptr;
  const std::size_t pick = next_heading_ == 0 ? 0 : next_heading_ - 1;
  return governing_week_heading(std::span(headings).subspan(pick, 1), row, 0, col_count(grid_));
}

// The heading over row r: one inside the list, else the sheet's.
std::optional<WeekOf> ListReader::heading_over(std::size_t r) {
  if (list_week_) return list_week_;
  const WeekHeading* governing = heading_at(r);
  if (governing != section_heading_) {
    section_heading_ = governing;
    section_start_.reset();
  }
  if (governing == nullptr) return std::nullopt;
  return governing->week();
}

// Where the weekdays of row r's section of the list (the rows under one
// week heading) start. The first weekday the section names begins its week
// when the heading names that day ("Week of 10/11" over a Sunday) or, ending
// the week, the day before it. A "week of" heading dated on a Saturday or
// Sunday the section never names begins the week the day after it ("Week of
// Sun 10/11" over Monday to Friday rows is 10/12 to 10/16). Otherwise the
// week runs from the heading's Monday, or from the default week without a
// heading.
Date ListReader::section_week(std::size_t r, const ParsedDate& parsed) {
  const std::optional<WeekOf> heading = heading_over(r);
  if (section_start_) return *section_start_;
  Date start = heading ? week_start_of(heading->date) : default_week_start(ctx_.today);
  if (const auto first = resolve_weekday_run(std::span(&parsed, 1)); first && heading) {
    const Weekday named = heading->date.weekday();
    std::array<Weekday, 7> week{};
    for (std::size_t i = 0; i < week.size(); ++i)
      week[i] = static_cast<Weekday>((first->front() + i) % 7);
    const Weekday pinned = heading->ending ? week.back() : week.front();
    if (named == pinned) {
      start = weekday_run_start(week, heading, ctx_.today);
    } else if (!heading->ending && named >= 5 && !section_names(r, named)) {
      std::array<Weekday, 6> after{};
      for (std::size_t i = 0; i < after.size(); ++i)
        after[i] = static_cast<Weekday>((named + 1 + i) % 7);
      start = weekday_run_start(after, heading, ctx_.today);
    }
  }
  section_start_ = start;
  return start;
}

// Whether row r's section, from r to the next week heading, names the
// weekday `day` where row_pass reads a row's day: a date alone on its row,
// or a data row's date or day column.
bool ListReader::section_names(std::size_t r, Weekday day) {
  const auto& headings = ctx_.week_headings;
  const std::size_t end = !list_week_ && next_heading_ < headings.size()
                              ? headings[next_heading_].row
                              : row_count(grid_);
  const auto names = [&](const std::optional<ParsedDate>& parsed) {
    if (!parsed || !is_weekday_kind(*parsed)) return false;
    const auto weekday = resolve_weekday_run(std::span(&*parsed, 1));
    return weekday && weekday->front() == day;
  };
  auto next_data = std::lower_bound(data_rows_.begin(), data_rows_.end(), r);
  for (std::size_t row = r; row < end; ++row) {
    if (filled_count(grid_, row) == 1) {
      const std::size_t c = first_filled(grid_, row).value_or(0);
      if (read_week_heading(text(row, c), ctx_.today)) break;
      if (const auto& parsed = date_at(row, c)) {
        if (names(parsed)) return true;
        continue;
      }
    }
    while (next_data != data_rows_.end() && *next_data < row) ++next_data;
    if (next_data == data_rows_.end() || *next_data != row) continue;
    if (date_col_) {
      if (names(date_at(row, *date_col_))) return true;
    } else if (read_day_col_ && names(date_at(row, *read_day_col_))) {
      return true;
    }
  }
  return false;
}

// The date of a parsed cell on row r: weekdays go into the row's section,
// a weekday with a day of the month ("Mon 12") nearest the heading's week.
std::optional<Date> ListReader::cell_date(std::size_t r, const ParsedDate& parsed) {
  std::optional<Date> week;
  if (is_weekday_kind(parsed)) {
    week = section_week(r, parsed);
  } else if (const auto* day = std::get_if<WeekdayDay>(&parsed)) {
    if (const auto heading = heading_over(r)) {
      week = week_start_of(heading->date);
    } else if (const auto in_month = day_in_month_title(ctx_.month_headings, r, *day)) {
      return in_month;
    }
  }
  return resolve_cell_date(ctx_.today, parsed, day_first_, week);
}

// cell_date of the cell at (r, c). A date with no weekday to place is the
// same on every row: a list's date column repeats a few dates on thousands
// of rows, each worked out once by its number in the grid.
std::optional<Date> ListReader::column_date(std::size_t r, std::size_t c,
                                            const ParsedDate& parsed) {
  if (is_weekday_kind(parsed) || std::holds_alternative<WeekdayDay>(parsed))
    return cell_date(r, parsed);
  const std::uint32_t id = grid_.dates.ids(r)[c];
  if (id >= plain_dates_.size()) plain_dates_.resize(id + 1);
  std::optional<std::optional<Date>>& known = plain_dates_[id];
  if (!known) known = cell_date(r, parsed);
  return *known;
}

// A data row's date in column c, with "Mar 13" (13 March, or martes 13)
// read as a weekday with its day when the data row before or after it
// writes one in that column ("Lun 12", "Mie 14").
std::optional<ParsedDate> ListReader::row_date(std::size_t r, std::size_t c) const {
  const auto& parsed = date_at(r, c);
  if (!parsed || !std::holds_alternative<MonthDay>(*parsed)) return parsed;
  const auto alike = weekday_day_reading(text(r, c));
  if (!alike) return parsed;
  // The data rows before and after it, past those that repeat its text (a
  // day's several rows: "Mar 13", "Mar 13"), a few at most.
  const auto at = std::lower_bound(data_rows_.begin(), data_rows_.end(), r);
  const std::string_view own = text(r, c);
  const auto beside = [&](auto from, auto to) {
    std::size_t looked = 0;
    for (auto it = from; it != to && looked < kRepeatedDayRows; ++it, ++looked) {
      if (text(*it, c) == own) continue;
      const auto& d = date_at(*it, c);
      return d && std::holds_alternative<WeekdayDay>(*d);
    }
    return false;
  };
  const auto here = static_cast<std::size_t>(at - data_rows_.begin());
  const bool weekday_days =
      (at != data_rows_.end() &&
       beside(data_rows_.begin() + static_cast<std::ptrdiff_t>(here + 1), data_rows_.end())) ||
      beside(data_rows_.rbegin() + static_cast<std::ptrdiff_t>(data_rows_.size() - here),
             data_rows_.rend());
  return weekday_days ? ParsedDate(*alike) : *parsed;
}

// The week a line alone on its row heads: the sheet's reading of it (a
// "week of" heading in the sheet's order of day and month, or a title that
// names its dates, "Oct 19-23"), else a "week of" heading too long for the
// sheet's search. A line that is one date is the date of the rows under it.
std::optional<WeekOf> ListReader::week_heading_line(std::size_t r, std::size_t c) const {
  const auto& headings = ctx_.week_headings;
  auto it = std::lower_bound(headings.begin(), headings.end(), r,
                             [](const WeekHeading& h, std::size_t row) { return h.row < row; });
  for (; it != headings.end() && it->row == r; ++it) {
    if (it->col == c && !date_at(r, c)) return it->week();
  }
  return read_week_heading(text(r, c), ctx_.today);
}

// A date written with a weekday that is not its own: the question is listed
// once per text and date; "no" moves the date to the written weekday of its
// week.
Date ListReader::check_weekday(std::size_t r, const ParsedDate& parsed, Date date) {
  const std::optional<Weekday> written = written_weekday(parsed);
  if (!written || *written == date.weekday()) return date;
  // Only this step lists weekday questions, so a text and date seen before
  // is listed already, and its answer is known.
  std::string text_seen = collapse_spaces(text(r, *date_col_));
  auto [seen, first] = mismatches_.try_emplace(text_seen + '\n' + iso(date));
  if (first) {
    const Question question = WeekdayMismatch{std::move(text_seen), date};
    const Answer* answer = find_answer(ctx_.answers, question);
    seen->second = answer != nullptr && std::holds_alternative<AnswerNo>(*answer);
    reading_.questions.push_back(question);
  }
  if (!seen->second) return date;
  return week_start_of(date).add_days(*written).value_or(date);
}

// The header cell's text as the fill-down question names the column.
std::string ListReader::fill_column_name(std::size_t c, std::string_view without_header) const {
  return header_row_ ? collapse_spaces(text(*header_row_, c)) : std::string(without_header);
}

void ListReader::fill_dates() {
  const std::optional<std::size_t> col = date_col_ ? date_col_ : read_day_col_;
  if (!col) return;
  // With a date on every row there is no blank to fill: only an answer "no"
  // to the question still lists it, which fill_down does for no cells too.
  if (std::all_of(list_rows_.begin(), list_rows_.end(),
                  [](const ListRow& row) { return row.date.has_value(); })) {
    fill_down(std::span<FillCell>(), fill_column_name(*col, "Date"), block_row_, reading_,
              ctx_.answers);
    return;
  }
  std::vector<FillCell> cells;
  cells.reserve(list_rows_.size());
  // A list repeats a few dates on many rows: each is written out once.
  std::map<Date, std::string> written;
  for (const ListRow& row : list_rows_) {
    std::string text;
    if (row.date) {
      auto [at, added] = written.try_emplace(*row.date);
      if (added) at->second = iso(*row.date);
      text = at->second;
    }
    cells.push_back({std::move(text), row.row, row.has_person});
  }
  fill_down(cells, fill_column_name(*col, "Date"), block_row_, reading_, ctx_.answers);
  for (std::size_t i = 0; i < list_rows_.size(); ++i) {
    if (!list_rows_[i].date) list_rows_[i].date = Date::parse_iso(cells[i].text);
  }
}

// A very long list is read for its four earliest weeks only.
void ListReader::limit_weeks() {
  if (row_count(grid_) <= kListRowLimit) return;
  // Only the earliest weeks are kept, and whether there are more: the
  // kWeekLimit + 1 earliest distinct weeks, in order. Rows of one day run
  // together, and a row in a later week changes nothing.
  std::vector<Date> mondays;
  mondays.reserve(kWeekLimit + 1);
  std::optional<Date> last_date;
  for (const ListRow& row : list_rows_) {
    if (!row.date || row.date == last_date) continue;
    last_date = row.date;
    const Date monday = week_start_of(*row.date);
    const auto at = std::lower_bound(mondays.begin(), mondays.end(), monday);
    if (at != mondays.end() && *at == monday) continue;
    const auto place = at - mondays.begin();
    if (mondays.size() == kWeekLimit + 1) {
      if (at == mondays.end()) continue;
      mondays.pop_back();
    }
    mondays.insert(mondays.begin() + place, monday);
  }
  if (mondays.size() <= kWeekLimit) return;
  mondays.resize(kWeekLimit);
  // The last day of the calendar when the fourth week runs past it.
  const Date last_day =
      mondays.back().add_days(6).value_or(*Date::from_ymd(Date::kMaxYear, 12, 31));
  reading_.notes.push_back("This file has " + std::to_string(row_count(grid_)) +
                           " rows. Only the first " + std::to_string(kWeekLimit) +
                           " weeks found (" + mondays.front().format("%-m/%-d/%Y") + " to " +
                           last_day.format("%-m/%-d/%Y") + ") were read.");
  kept_weeks_ = std::move(mondays);
}

bool ListReader::passed_over(Date date) const {
  return !kept_weeks_.empty() &&
         !std::binary_search(kept_weeks_.begin(), kept_weeks_.end(), week_start_of(date));
}

std::optional<Date> resolve_cell_date(Date today, const ParsedDate& parsed, bool day_first,
                                      std::optional<Date> week_start) {
  // A weekday with a day of the month lies nearest its week, when one is known.
  if (std::holds_alternative<WeekdayDay>(parsed))
    return to_date(parsed, day_first, week_start.value_or(today));
  if (!is_weekday_kind(parsed)) return to_date(parsed, day_first, today);
  const auto weekdays = resolve_weekday_run(std::span(&parsed, 1));
  if (!weekdays) return std::nullopt;
  const Date start = week_start.value_or(default_week_start(today));
  // A week that would run past the end of the calendar has no dates.
  if (!start.add_days(6)) return std::nullopt;
  return dates_from_weekdays(*weekdays, start).front();
}

}  // namespace kestrova
