// The column roles of the list reader: what each column holds over the data
// rows, and the role each column takes from the user's answers, its header
// word and those counts, with the smart matcher asked only about a
// header-less name column too close to call.
#include <algorithm>
#include <cmath>
#include <compare>

#include "core/layout/layout_dates.h"
#include "core/layout/layout_list_internal.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// At most this many cells of a column are shown to the smart matcher.
constexpr std::size_t kSampleLimit = 8;

// Column ratios. Every ratio is a count over another as 32-bit floats.
constexpr float kDateRatio = 0.5f;
constexpr float kHeadedDateRatio = 0.3f;
constexpr float kDateHeaderBonus = 1.0f;
constexpr float kWeekdayRatio = 0.5f;
constexpr float kHeadedTimeRatio = 0.3f;
constexpr float kHoursRatio = 0.5f;
constexpr float kStartEndRatio = 0.5f;
constexpr float kBareTimeRatio = 0.6f;
constexpr float kBareStatusRatio = 0.9f;
constexpr float kClockPairRatio = 0.8f;
// Name columns: a header word adds this to its mean; an answer or the smart
// matcher sets a mean to kDecided.
constexpr float kHeaderBonus = 0.5f;
constexpr float kDecided = 9.0f;
// The matcher is asked about a header-less column whose person mean passes
// kAskPersonMean and whose two means lie closer than kAskMargin.
constexpr float kAskPersonMean = 0.3f;
constexpr float kAskMargin = 0.08f;
constexpr float kPersonMean = 0.45f;
constexpr float kSiteMean = 0.35f;

float ratio(std::uint64_t count, std::uint64_t of) {
  return static_cast<float>(count) / static_cast<float>(of);
}

void count_cell(ColumnStats& s, const Cell& cell, const std::optional<ParsedDate>& date,
                const TextFacts& f, bool date_range) {
  ++s.cells;
  if (date_range) ++s.dates;
  if (date) {
    switch (date_kind(*date)) {
      case DateKind::WeekdayOnly:
      case DateKind::DayCode:
        ++s.weekdays;
        break;
      case DateKind::Serial:
        if (cell.kind == CellKind::Text || cell.kind == CellKind::Number) ++s.dates;
        break;
      default:
        ++s.dates;
    }
  }
  if (f.time_range) ++s.time_ranges;
  if (f.part) ++s.parts_of_day;
  if (f.time) ++s.times;
  if (f.clock) ++s.clock_times;
  if (f.off) ++s.off_words;
  if (!f.off && !f.unassigned && !date) {
    ++s.names;
    s.person_sum += f.person;
    s.site_sum += f.site;
  }
}

// A column headed as hours or times ("Hours", "Horario", "Start") holds
// times, whatever else its cells read as: "7-15" there is 7:00 to 15:00, not
// 15 July.
bool headed_as_times(const ListColumn& col) {
  return col.header == HeaderRole::Time || col.header == HeaderRole::Hours;
}

// Whether a column's header names the first or the last day of a range of
// dates ("Start Date", "From", "Desde"; "End Date", "To", "Thru", "Hasta"):
// 1 for the first, 2 for the last, 0 for neither.
int range_side(std::string_view header) {
  const std::string folded = fold_text(header);
  const std::string_view word = std::string_view(folded).substr(0, folded.find(' '));
  for (const std::string_view w :
       {"start", "starts", "from", "begin", "begins", "desde", "inicio"}) {
    if (word == w) return 1;
  }
  for (const std::string_view w :
       {"end", "ends", "to", "thru", "through", "until", "finish", "hasta", "fin"}) {
    if (word == w) return 2;
  }
  return 0;
}

// Whether each date of a column also reads as a time range ("7-15", "9-13").
bool dates_are_time_ranges(const ColumnStats& s) {
  return s.dates > 0 && s.time_ranges >= s.dates;
}

}  // namespace

// People mode in a column written "Last, First": a cell of one word, a comma
// and one word is one person, unless its words are known to name two
// people: two first names ("Mike, Dave") or a surname where the first name
// goes ("Smith, Jones").
const CellParse& TextCache::people_last_first(std::string_view text) {
  return last_first_.get(text, [&](std::string_view t) {
    CellParse parse = people(t);
    const auto name = comma_name(t);
    const auto two_people = [&] {
      return (name->right_first && name->left_first && !name->left_surname) ||
             (!name->right_first && name->right_surname);
    };
    if (name && parse.entries.size() == 2 && !parse.status && !parse.unassigned && !two_people() &&
        parse.entries[0].text == name->left && parse.entries[1].text == name->right) {
      CellEntry whole = std::move(parse.entries[1]);
      whole.text = std::string(name->left) + ", " + std::string(name->right);
      whole.doubtful_pair.reset();  // the column says how to read it
      parse.entries = {std::move(whole)};
    }
    return parse;
  });
}

const TextFacts& TextCache::facts(std::string_view text) {
  return facts_.get(text, [&](std::string_view t) {
    TextFacts f;
    f.time_range = time_range_only(t).has_value();
    f.time = parse_time(t).has_value();
    f.clock = f.time && written_as_clock_time(t);
    const std::string folded = fold_text(t);
    if (!f.time_range) f.part = part_of_day_word(folded);
    f.off = off_kind(folded).has_value();
    f.unassigned = is_unassigned(folded);
    if (!f.off && !f.unassigned) {
      // The text's own scores first, from the fold above: a plain name is
      // its one entry, whose score is then looked up, not worked out again.
      f.site = parses_.site_of_folded(t, folded);
      const CellParse& parse = people(t);
      float sum = 0;
      for (const CellEntry& e : parse.entries) sum += parses_.person(e.text);
      if (!parse.entries.empty()) f.person = sum / static_cast<float>(parse.entries.size());
      f.names_off = !parse.entries.empty() &&
                    (parse.status || std::ranges::all_of(parse.entries, [](const CellEntry& e) {
                       return e.status.has_value();
                     }));
    }
    return f;
  });
}

// A person column lists every person surname first, even where the surname
// is also a first name ("Harris, William"), when its header says so ("Name
// (Last, First)") or when most of its names are written "Word, Word" and
// those whose words say which ("Nguyen, Katherine", "O'Neil, Pat") mostly say
// surname first. A word that is a first name and a surname too ("Tom, Ray")
// says nothing: a column of such pairs keeps the cell rule, as does a lone
// such cell and a column that mostly pairs first names ("Mike, Dave").
void ListReader::find_last_first_columns() {
  last_first_.assign(columns_.size(), false);
  for (const std::size_t c : person_cols_) {
    // A name read from two columns is joined without a comma.
    if (name_halves_ && c == name_halves_->owner) continue;
    if (header_row_ && header_lists_surname_first(fold_text(text(*header_row_, c)))) {
      last_first_[c] = true;
      continue;
    }
    std::uint64_t shaped = 0;
    std::uint64_t surname_first = 0;
    std::uint64_t first_names = 0;
    // What a text says, by its number: 0 not yet known, 1 not so shaped,
    // 2 either way, 3 a first name first, 4 a surname first.
    std::vector<std::uint8_t> shapes(numbers_.count(), 0);
    for (const std::size_t r : data_rows_) {
      const std::uint32_t number = numbers_.at(r, c);
      if (number == 0 || used(r, c)) continue;
      std::uint8_t& shape = shapes[number];
      if (shape == 0) {
        const auto name = comma_name(text(r, c));
        // A word that can be a first name says nothing of the column, nor
        // does a generational word, which says only that its own cell is one
        // person ("Ortiz Jr., Hector" among "Jose, Dan" and "Ray, Luis").
        const PairOrder order = name ? pair_order(*name) : PairOrder::Either;
        shape = !name || name->suffix                ? 1
                : order == PairOrder::SurnameFirst   ? 4
                : order == PairOrder::FirstNameFirst ? 3
                                                     : 2;
      }
      if (shape == 1) continue;
      ++shaped;
      if (shape == 4) ++surname_first;
      if (shape == 3) ++first_names;
    }
    last_first_[c] = shaped >= 2 && shaped * 2 > columns_[c].stats.names && surname_first >= 2 &&
                     surname_first > first_names;
  }
}

std::optional<std::size_t> ListReader::column_with(Role role) const {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].role == role) return c;
  }
  return std::nullopt;
}

void ListReader::gather_stats() {
  const std::size_t cols = columns_.size();
  const bool any_used = !ctx_.used_cells.empty();
  for (const std::size_t r : data_rows_) {
    const GridRowView row(grid_, numbers_, r);
    for (std::size_t c = 0; c < cols; ++c) {
      const Cell& cell = row.cell(c);
      if (cell.text.empty() || (any_used && used(r, c))) continue;
      const std::uint32_t number = row.number(c);
      count_cell(columns_[c].stats, cell, row.date(c), facts_of(number, cell.text.view()),
                 !row.date(c) && is_date_range(number, cell.text.view()));
    }
  }
}

std::optional<Role> ListReader::answered_role(std::size_t c) const {
  const Question question = ColumnRole{column_label(grid_, header_row_, c), {}, {}};
  const Answer* answer = find_answer(ctx_.answers, question);
  const auto* pick = answer != nullptr ? std::get_if<AnswerPick>(answer) : nullptr;
  return pick != nullptr ? role_from_pick(pick->text) : std::nullopt;
}

// The first column answered with the role, if any.
std::optional<std::size_t> ListReader::first_answered(Role role) const {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].answered == role) return c;
  }
  return std::nullopt;
}

void ListReader::choose_date_column() {
  std::optional<std::size_t> chosen = first_answered(Role::Date);
  if (!chosen) {
    // Beside a column of dates or weekdays that are no times, a column whose
    // dates all read as time ranges holds the hours of those days.
    const bool other_dates = std::any_of(columns_.begin(), columns_.end(), [](const ListColumn& c) {
      return !headed_as_times(c) &&
             ((c.stats.dates >= 2 && !dates_are_time_ranges(c.stats)) || c.stats.weekdays >= 2);
    });
    float best = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const ListColumn& col = columns_[c];
      const ColumnStats& s = col.stats;
      const bool headed = col.header == HeaderRole::Date;
      if (col.answered || s.cells == 0 || headed_as_times(col)) continue;
      if (!headed && other_dates && dates_are_time_ranges(s)) continue;
      if (!(s.dates >= 2 || (s.dates == 1 && headed))) continue;
      const float r = ratio(s.dates, s.cells);
      if (!(r >= kDateRatio || (headed && r >= kHeadedDateRatio))) continue;
      const float score = r + (headed ? kDateHeaderBonus : 0.0f);
      if (!chosen || score >= best) {
        chosen = c;
        best = score;
      }
    }
  }
  if (!chosen) return;
  columns_[*chosen].role = Role::Date;
  // A range of dates in two columns: the first day's column is the date
  // column, the last day's is read with it.
  if (!header_row_ || first_answered(Role::Date)) return;
  const auto dated = [&](std::size_t c) {
    const ColumnStats& s = columns_[c].stats;
    return !columns_[c].answered && s.dates >= 1 && ratio(s.dates, s.cells) >= kHeadedDateRatio;
  };
  std::optional<std::size_t> first;
  std::optional<std::size_t> last;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!dated(c)) continue;
    const int side = range_side(text(*header_row_, c));
    if (side == 1 && !first) first = c;
    if (side == 2 && first && !last) last = c;
  }
  if (!first || !last) return;
  columns_[*chosen].role = Role::Ignore;
  columns_[*first].role = Role::Date;
  range_end_col_ = last;
}

void ListReader::choose_day_column() {
  const bool has_date = column_with(Role::Date).has_value();
  if (const auto answered = first_answered(Role::Day)) {
    found_day_col_ = answered;
    columns_[*answered].role = Role::Day;
    return;
  }
  float best = 0;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const ListColumn& col = columns_[c];
    if (col.answered || col.role != Role::Ignore || col.stats.cells == 0) continue;
    const float r = ratio(col.stats.weekdays, col.stats.cells);
    if (r < kWeekdayRatio) continue;
    if (!found_day_col_ || r >= best) {
      found_day_col_ = c;
      best = r;
    }
  }
  // Beside a date column a weekday column is not read: the dates come from
  // the date column.
  if (found_day_col_) columns_[*found_day_col_].role = has_date ? Role::Ignore : Role::Day;
}

// Time, start, end, status and note columns.
void ListReader::choose_time_columns() {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    ListColumn& col = columns_[c];
    if (col.role != Role::Ignore || c == found_day_col_) continue;
    if (col.answered) {
      switch (*col.answered) {
        case Role::Time:
        case Role::StartTime:
        case Role::EndTime:
        case Role::Status:
        case Role::Note:
        case Role::Ignore:
          col.role = *col.answered;
          break;
        default:
          break;  // names and further dates: the name columns decide
      }
      continue;
    }
    const ColumnStats& s = col.stats;
    if (s.cells == 0) continue;
    const float ranges = ratio(s.time_ranges, s.cells);
    // A time column may give a part of the day instead of hours ("AM").
    const float times_of_day = ratio(s.time_ranges + s.parts_of_day, s.cells);
    const float times = ratio(s.times, s.cells);
    if (!col.header) {
      if (times_of_day >= kBareTimeRatio) {
        col.role = Role::Time;
      } else if (ratio(s.off_words, s.cells) >= kBareStatusRatio) {
        col.role = Role::Status;
      }
      continue;
    }
    switch (*col.header) {
      case HeaderRole::Time:
        if (times_of_day >= kHeadedTimeRatio) col.role = Role::Time;
        break;
      case HeaderRole::Hours:
        if (ranges >= kHoursRatio) col.role = Role::Time;
        break;
      case HeaderRole::Start:
        if (times >= kStartEndRatio) col.role = Role::StartTime;
        break;
      case HeaderRole::End:
        if (times >= kStartEndRatio) col.role = Role::EndTime;
        break;
      case HeaderRole::Status:
        col.role = Role::Status;
        break;
      case HeaderRole::Note:
        col.role = Role::Note;
        break;
      default:
        break;
    }
  }
}

// Two header-less columns of clock times side by side: start and end.
void ListReader::pair_clock_columns() {
  const auto clock_column = [&](std::size_t c) {
    const ListColumn& col = columns_[c];
    return !col.header && !col.answered && col.role == Role::Ignore && col.stats.cells > 0 &&
           ratio(col.stats.clock_times, col.stats.cells) >= kClockPairRatio;
  };
  for (std::size_t c = 0; c + 1 < columns_.size(); ++c) {
    if (clock_column(c) && clock_column(c + 1)) {
      columns_[c].role = Role::StartTime;
      columns_[c + 1].role = Role::EndTime;
    }
  }
}

// Two neighbouring columns headed "First name" and "Last name" (in either
// order) hold one person's name: the left one reads as the Person column,
// its cells joined with the other's.
void ListReader::find_name_halves() {
  if (!header_row_) return;
  for (std::size_t c = 0; c + 1 < columns_.size(); ++c) {
    const auto left = name_part_header(fold_text(text(*header_row_, c)));
    const auto right = name_part_header(fold_text(text(*header_row_, c + 1)));
    if (!left || !right || *left == *right) continue;
    const auto free = [&](std::size_t k) {
      return columns_[k].role == Role::Ignore && !columns_[k].answered && k != found_day_col_;
    };
    if (!free(c) || !free(c + 1)) continue;
    name_halves_ = NameHalves{c, c + 1, *left == NamePart::First};
    return;
  }
}

// The text of a person cell: for the left column of a first and last name
// pair, the two cells joined.
std::string_view ListReader::person_text(std::size_t r, std::size_t c, std::string& joined) const {
  return person_text(GridRowView(grid_, numbers_, r), c, joined);
}

std::string_view ListReader::person_text(const GridRowView& row, std::size_t c,
                                         std::string& joined) const {
  if (!name_halves_ || c != name_halves_->owner) return row.text(c);
  const std::string_view own = row.text(c);
  const std::string_view other = row.text(name_halves_->partner);
  joined = name_halves_->owner_first ? join_name_parts(own, other) : join_name_parts(other, own);
  return joined;
}

// The samples shown to the smart matcher: the column's texts top to bottom.
std::vector<std::string> ListReader::samples(std::size_t c) const {
  std::vector<std::string> out;
  for (const std::size_t r : data_rows_) {
    if (out.size() == kSampleLimit) break;
    const std::string_view t = text(r, c);
    if (!t.empty()) out.emplace_back(t);
  }
  return out;
}

// Person and job columns; false when no column holds people.
bool ListReader::choose_name_columns() {
  std::vector<std::size_t> people;
  std::vector<std::pair<float, std::size_t>> jobs;
  std::vector<std::size_t> roster_titles;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const ListColumn& col = columns_[c];
    if (col.role != Role::Ignore || c == found_day_col_) continue;
    if (name_halves_ && c == name_halves_->partner) continue;
    if (name_halves_ && c == name_halves_->owner) {
      people.push_back(c);
      continue;
    }
    const ColumnStats& s = col.stats;
    if (!col.answered && s.names == 0) continue;
    if (col.answered == Role::Ignore) continue;
    if (!col.answered && (col.header == HeaderRole::Hours || col.header == HeaderRole::JobNumber))
      continue;
    if (!col.answered && header_row_ && is_roster_title(fold_text(text(*header_row_, c)))) {
      roster_titles.push_back(c);
      continue;
    }

    const float n = static_cast<float>(s.names == 0 ? 1 : s.names);
    float person = s.person_sum / n;
    float site = s.site_sum / n;
    if (col.header == HeaderRole::Person || col.header == HeaderRole::Crew) person += kHeaderBonus;
    if (col.header == HeaderRole::Job) site += kHeaderBonus;
    if (col.answered == Role::Job) {
      jobs.emplace_back(kDecided, c);
      continue;
    }
    if (col.answered == Role::Person) person = kDecided;

    bool unanswered_ask = false;
    if (!header_row_ && !col.answered && person > kAskPersonMean &&
        std::fabs(person - site) < kAskMargin) {
      const std::string label = column_label(grid_, header_row_, c);
      const std::optional<ColumnGuess> reply = ctx_.matcher.guess_column_role(label, samples(c));
      if (reply == ColumnGuess::Person) {
        person = kDecided;
      } else if (reply == ColumnGuess::Site) {
        person = 0;
        site = kDecided;
      } else {
        unanswered_ask = true;
      }
    }

    if (person > site && person >= kPersonMean) {
      people.push_back(c);
    } else if (site >= kSiteMean) {
      jobs.emplace_back(site - person, c);
    }

    if (unanswered_ask) {
      const Question question =
          ColumnRole{column_label(grid_, header_row_, c),
                     {std::string(role_label(Role::Person)), std::string(role_label(Role::Job))},
                     std::string(role_label(person > site ? Role::Person : Role::Job))};
      if (!find_question(reading_.questions, question)) reading_.questions.push_back(question);
    }
  }

  for (const std::size_t c : people) columns_[c].role = Role::Person;
  if (people.empty()) {
    for (const std::size_t c : roster_titles) {
      const ColumnStats& s = columns_[c].stats;
      if (s.names > 0 && s.person_sum / static_cast<float>(s.names) >= kPersonMean) {
        columns_[c].role = Role::Person;
        people.push_back(c);
        break;
      }
    }
  }
  if (people.empty()) return false;

  std::stable_sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.first, b.first) == std::strong_ordering::greater;
  });
  if (!jobs.empty()) {
    columns_[jobs.front().second].role = Role::Job;
  } else {
    for (ListColumn& col : columns_) {
      if (col.header == HeaderRole::JobNumber) {
        col.role = Role::Job;
        break;
      }
    }
  }
  return true;
}

// Every column with its role, but empty columns nobody gave a role.
void ListReader::list_columns() {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const ListColumn& col = columns_[c];
    if (col.role == Role::Ignore && col.stats.cells == 0) continue;
    // The second half of a name is read with the first: both are Person.
    const Role role = name_halves_ && c == name_halves_->partner ? Role::Person : col.role;
    reading_.columns.push_back({column_label(grid_, header_row_, c), std::string(role_label(role)),
                                grid_.col_map[c], role == Role::Date || role == Role::Day});
  }
}

std::string column_label(const Grid& grid, std::optional<std::size_t> header_row, std::size_t col) {
  if (header_row) {
    std::string header = collapse_spaces(cell_text(grid, *header_row, col));
    if (!header.empty()) return header;
  }
  const std::uint32_t index = col < grid.col_map.size() ? grid.col_map[col] : 0;
  return "Column " + std::to_string(static_cast<std::uint64_t>(index) + 1);
}

}  // namespace kestrova
