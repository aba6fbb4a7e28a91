#include "core/layout/layout_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <deque>
#include <map>
#include <span>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/number_text.h"
#include "base/text_hash.h"
#include "base/text_memo.h"
#include "core/layout/cells.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_emit.h"
#include "core/text/classify.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// The header row is looked for among the first rows only: a title block is
// short, and a header far down a sheet is a second table.
constexpr std::size_t kHeaderSearchRows = 25;
// A header row names at least this many columns.
constexpr std::size_t kMinHeaderWords = 2;
// At most this many cells of a column are shown to the smart matcher.
constexpr std::size_t kSampleLimit = 8;
// Weeks read of a list longer than kListRowLimit rows.
constexpr std::size_t kWeekLimit = 4;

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
// Rows without a name among the dated rows, in tenths, from which names are
// carried down: 3 in 10.
constexpr std::size_t kCarryTenths = 3;

float ratio(std::uint64_t count, std::uint64_t of) {
  return static_cast<float>(count) / static_cast<float>(of);
}

// What one column holds over the data rows (cells with text, not used by the
// crew lists or roster block).
struct ColumnStats {
  std::uint64_t cells = 0;
  std::uint64_t dates = 0;
  std::uint64_t weekdays = 0;
  std::uint64_t time_ranges = 0;
  std::uint64_t parts_of_day = 0;  // "AM", "PM", "half day"
  std::uint64_t times = 0;
  std::uint64_t clock_times = 0;  // of times: written with ":" or an am/pm letter
  std::uint64_t off_words = 0;
  std::uint64_t names = 0;  // no day-off word, no open-slot word, no date
  float person_sum = 0;
  float site_sum = 0;
};

struct ListColumn {
  ColumnStats stats;
  std::optional<HeaderRole> header;  // the header word of its header cell
  std::optional<Role> answered;      // the user's pick for it
  Role role = Role::Ignore;
};

// One data row as the row pass leaves it.
struct ListRow {
  std::size_t row = 0;
  std::optional<Date> date;
  bool has_person = false;
};

// What one row says, gathered from its cells by role.
struct RowValues {
  std::optional<TimePair> time;
  std::optional<PartOfDay> part_of_day;
  std::optional<std::string> note;
  std::optional<DayOffStatus> status;         // the Status column's
  std::optional<DayOffStatus> person_status;  // a person cell naming nobody
  std::optional<std::size_t> open_slot_col;   // a person cell with an open-slot word
  // Entry and its column. An entry lives in the reader's parses by text number
  // (which stay put), else in borrowed: not copied for every row.
  std::vector<std::pair<const CellEntry*, std::size_t>> people;
  // The parses of person texts that have no kept parse (names carried down,
  // joined name halves), copied for the row: moving a parse as the list grows
  // leaves its entries where they are.
  std::vector<CellParse> borrowed;
  static_assert(std::is_nothrow_move_constructible_v<CellParse>);
  // For each of people, what push_work asks of its text, when the reader keeps
  // it with the cell's parse (else null).
  std::vector<const RefusedNames::Facts*> people_refusals;
  // People a person cell names together with a day-off word ("Ann - sick"):
  // they are off, whatever the job column says.
  std::vector<std::tuple<CellEntry, std::size_t, DayOffStatus>> off_people;
  // The job cell's parse, in the shared parses or the reader's parses by text
  // number (not copied for every row): valid until the next job-mode parse,
  // and read_row makes none.
  const CellParse* job = nullptr;
  // What push_work asks of each of the job's entries, when the reader keeps it
  // with the job's parse (else null).
  const std::vector<RefusedNames::Facts>* job_refusals = nullptr;

  // Back to the values of a row that says nothing, keeping the lists' room:
  // one value serves every row of a list.
  void clear() {
    time.reset();
    part_of_day.reset();
    note.reset();
    status.reset();
    person_status.reset();
    open_slot_col.reset();
    people.clear();
    borrowed.clear();
    people_refusals.clear();
    off_people.clear();
    job = nullptr;
    job_refusals = nullptr;
  }
};

std::optional<HeaderRole> header_word(const Grid& grid, std::size_t row, std::size_t col) {
  const std::string_view text = cell_text(grid, row, col);
  if (text.empty()) return std::nullopt;
  return header_role(fold_text(text));
}

// Whether texts are header words, by the number of a text of the grid: 0 not
// known yet, 1 no, 2 yes. A cell's text is read only for a number not known.
using HeaderWords = std::vector<std::uint8_t>;

// The row's cells with a header word, kept in `words`.
std::size_t header_word_count(const Grid& grid, const TextNumbers& numbers, std::size_t row,
                              HeaderWords& words) {
  // The row's numbers reach as far as its cells do; 0 is the empty text.
  std::size_t count = 0;
  const std::span<const std::uint32_t> ids = numbers.row(row);
  const std::size_t cols = std::min(col_count(grid), ids.size());
  for (std::size_t c = 0; c < cols; ++c) {
    if (ids[c] == 0) continue;
    std::uint8_t& known = words[ids[c]];
    if (known == 0) known = header_role(fold_text(cell_text(grid, row, c))) ? 2 : 1;
    count += known == 2 ? 1 : 0;
  }
  return count;
}

// The row with the most header words among the first rows (the earliest on a
// tie), when it has at least two.
std::optional<std::size_t> find_header_row(const Grid& grid, const TextNumbers& numbers) {
  std::optional<std::size_t> best;
  std::size_t best_count = 0;
  HeaderWords words(numbers.count(), 0);
  for (std::size_t r = 0; r < std::min(kHeaderSearchRows, row_count(grid)); ++r) {
    const std::size_t count = header_word_count(grid, numbers, r, words);
    if (count >= kMinHeaderWords && count > best_count) {
      best = r;
      best_count = count;
    }
  }
  return best;
}

// What the reader keeps of some of a grid's texts, by the text's number: a
// slot per number and the values in the order first asked, so that a large
// value takes room only for the texts that have one (a list's people and
// jobs, not every text of the sheet). References stay valid.
template <typename Value>
class SparseByNumber {
 public:
  explicit SparseByNumber(std::size_t count) : slots_(count, nullptr) {}
  // The value for the text numbered `number`, computed by compute(text) on
  // first use.
  template <typename Compute>
  const Value& get(std::uint32_t number, std::string_view text, Compute compute) {
    const Value*& slot = slots_[number];
    if (slot == nullptr) slot = &values_.emplace_back(compute(text));
    return *slot;
  }

 private:
  std::vector<const Value*> slots_;  // the value in values_; null for none yet
  std::deque<Value> values_;
};

// What the column statistics and the row pass need to know of one cell text.
struct TextFacts {
  bool time_range = false;        // the whole text is one time range
  std::optional<PartOfDay> part;  // the whole text names a part of the day
  bool time = false;              // the whole text is one time
  bool clock = false;             // that time is written with ":" or an am/pm letter
  bool off = false;               // a day-off word
  bool unassigned = false;        // an open-slot word
  float person = 0;               // the mean person score of the names in it
  float site = 0;
};

// The job number of a text that is only a job number: "2231", "#2231",
// "Job 2231", "J-2231", "27B"; lower case.
std::optional<std::string> bare_job_number(std::string_view text) {
  std::vector<std::string> words = text_words(text);
  std::erase_if(words, [](const std::string& w) { return w == "job" || w == "j" || w == "no"; });
  if (words.size() != 1 || words.front().size() > 8) return std::nullopt;
  const std::string& w = words.front();
  if (!std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return w;
}

// The parses and facts of the texts of one read; the parses are those every
// reader of the sheet shares when the context carries them.
class TextCache {
 public:
  explicit TextCache(const SheetContext& context)
      : parses_(context.parses ? *context.parses : own_parses_) {}
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // parse_cell in people mode (the cell names people).
  const CellParse& people(std::string_view text) { return parses_.get(text, false); }
  // parse_cell in job mode.
  const CellParse& jobs(std::string_view text) { return parses_.get(text, true); }
  // People mode in a column written "Last, First": a cell of one word, a comma
  // and one word is one person, unless its words are known to name two
  // people: two first names ("Mike, Dave") or a surname where the first name
  // goes ("Smith, Jones").
  const CellParse& people_last_first(std::string_view text) {
    return last_first_.get(text, [&](std::string_view t) {
      CellParse parse = people(t);
      const auto name = comma_name(t);
      const auto two_people = [&] {
        return (name->right_first && name->left_first && !name->left_surname) ||
               (!name->right_first && name->right_surname);
      };
      if (name && parse.entries.size() == 2 && !parse.status && !parse.unassigned &&
          !two_people() && parse.entries[0].text == name->left &&
          parse.entries[1].text == name->right) {
        CellEntry whole = std::move(parse.entries[1]);
        whole.text = std::string(name->left) + ", " + std::string(name->right);
        parse.entries = {std::move(whole)};
      }
      return parse;
    });
  }
  const TextFacts& facts(std::string_view text) {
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
      }
      return f;
    });
  }

 private:
  CellParses own_parses_;
  CellParses& parses_;
  TextMemo<CellParse> last_first_;
  TextMemo<TextFacts> facts_;
};

void count_cell(ColumnStats& s, const Cell& cell, const std::optional<ParsedDate>& date,
                const TextFacts& f) {
  ++s.cells;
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

// Ends written alike ("8-8") are read twelve hours apart; only such a range
// needs the closer look.
bool twelve_hours(const std::optional<TimePair>& time) {
  constexpr int kHalfDay = 12 * 60;
  return time &&
         std::abs(static_cast<int>(time->second) - static_cast<int>(time->first)) == kHalfDay;
}

// "{a}; {b}" when both are there, else the one there. Unlike merge_notes, two
// equal notes are both kept: they came from two different cells of the row.
std::optional<std::string> join_notes(const std::optional<std::string>& a,
                                      const std::optional<std::string>& b) {
  if (a && b) return *a + "; " + *b;
  return a ? a : b;
}

class ListReader {
 public:
  explicit ListReader(const SheetContext& context)
      : ctx_(context),
        grid_(context.grid),
        columns_(col_count(context.grid)),
        own_numbers_(context.numbers ? TextNumbers() : number_texts(context.grid)),
        numbers_(context.numbers ? *context.numbers : own_numbers_),
        facts_(numbers_.count()),
        off_words_(numbers_.count(), 0),
        collapsed_(numbers_.count()),
        job_parses_(numbers_.count()),
        person_parses_{SparseByNumber<ParsedCell>(numbers_.count()),
                       SparseByNumber<ParsedCell>(numbers_.count())},
        texts_(context) {}

  std::optional<SheetReading> run() {
    const std::size_t rows = row_count(grid_);
    const std::size_t cols = col_count(grid_);
    if (cols == 0 || (cols == 1 && rows == 0)) return std::nullopt;

    header_row_ = find_header_row(grid_, numbers_);
    first_row_ = header_row_ ? *header_row_ + 1 : 0;
    data_rows_ = list_data_rows(ctx_, header_row_, first_row_, list_end());
    if (data_rows_.empty()) return std::nullopt;

    for (std::size_t c = 0; c < cols; ++c) {
      if (header_row_) columns_[c].header = header_word(grid_, *header_row_, c);
      columns_[c].answered = answered_role(c);
    }
    // A list needs dates (has_dates_somewhere): in a column of them, in a
    // column the user named, or on a line of their own. A sheet with none of
    // these (a grid, whose dates head its columns) gives no list, and its
    // texts need no closer look.
    if (!first_answered(Role::Date) && !first_answered(Role::Day) && !may_have_date_column() &&
        !dated_line()) {
      return std::nullopt;
    }
    gather_stats();
    choose_date_column();
    choose_day_column();
    choose_time_columns();
    pair_clock_columns();
    find_name_halves();
    if (!choose_name_columns()) return std::nullopt;
    if (!has_dates_somewhere()) return std::nullopt;

    date_col_ = column_with(Role::Date);
    read_day_col_ = column_with(Role::Day);
    job_col_ = column_with(Role::Job);
    for (std::size_t c = 0; c < cols; ++c) {
      const Role role = columns_[c].role;
      if (role == Role::Person) person_cols_.push_back(c);
      // Only the hours, status and note columns are read by row_values for
      // each row, besides the person and job cells: the other cells' texts
      // are not looked at.
      if (role == Role::Time || role == Role::StartTime || role == Role::EndTime ||
          role == Role::Status || role == Role::Note)
        value_cols_.emplace_back(c, role);
    }
    find_last_first_columns();

    day_first_ = list_day_first();
    row_pass();
    // A job's number names its job on every row, also where fill-down would
    // repeat the job above: the pairs are known before the job column is filled.
    pair_job_numbers();
    if (!list_rows_.empty()) {
      block_row_ = grid_.row_map[list_rows_.front().row];
      fill_dates();
      fill_jobs();
    }
    carry_names_down();
    limit_weeks();
    reserve_assignments(0);
    for (std::size_t i = 0; i < list_rows_.size(); ++i) {
      reserve_assignments(i);
      read_row(i);
    }
    reading_.dates = days_spanned(reading_.assignments);
    keep_numbers_in_jobs();
    list_columns();
    reading_.layout = LayoutKind::LongList;
    reading_.arrangement = BlockArrangement::Single;
    return std::move(reading_);
  }

 private:
  std::string_view text(std::size_t r, std::size_t c) const { return cell_text(grid_, r, c); }

  // Room for the assignments of rows `done` on, before row `done` is read: a
  // row gives one assignment as a rule, some rows more (several people, a
  // crew). When the room runs short it grows by what the rows read so far
  // foretell for the rest, not by doubling: the assignments of a long list are
  // megabytes.
  void reserve_assignments(std::size_t done) {
    std::vector<Assignment>& out = reading_.assignments;
    const std::size_t rest = list_rows_.size() - done;
    if (done == 0) {
      out.reserve(assignment_room(rest));
      return;
    }
    constexpr std::size_t kRowRoom = 8;  // more than most rows give
    if (out.capacity() - out.size() >= std::min(rest, kRowRoom)) return;
    // The rows read so far gave out.size() assignments: the rest at the same
    // rate, and an eighth more.
    const std::size_t foretold = (rest * std::max(out.size(), done) + done - 1) / done;
    out.reserve(out.size() + foretold + foretold / 8 + kRowRoom);
  }
  // The facts of a cell's text, kept by the text's number.
  const TextFacts& facts_of(std::uint32_t number, std::string_view text) {
    return facts_.get(number, text, [&](std::string_view t) { return texts_.facts(t); });
  }
  const std::optional<ParsedDate>& date_at(std::size_t r, std::size_t c) const {
    return grid_date(grid_, r, c);
  }
  bool used(std::size_t r, std::size_t c) const {
    return !ctx_.used_cells.empty() && ctx_.used_cells.contains({r, c});
  }
  // A person column lists every person surname first, even where the surname
  // is also a first name ("Harris, William"), when its header says so ("Name
  // (Last, First)") or when most of its names are written "Word, Word" and
  // those whose words say which ("Nguyen, Katherine", "Lee, Ann") mostly say
  // surname first. A word that is a first name and a surname too ("Tom, Ray")
  // says nothing: a column of such pairs keeps the cell rule, as does a lone
  // such cell and a column that mostly pairs first names ("Mike, Dave").
  void find_last_first_columns() {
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
          // A surname, or a word that is no first name before one that is.
          const auto surname_before = [&] {
            return surely_surname_first(*name) ||
                   (!name->left_first && (name->left_surname || name->right_first));
          };
          shape = !name                                     ? 1
                  : surname_before()                        ? 4
                  : name->left_first && !name->left_surname ? 3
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

  std::optional<std::size_t> column_with(Role role) const {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].role == role) return c;
    }
    return std::nullopt;
  }

  void gather_stats() {
    const std::size_t cols = columns_.size();
    const bool any_used = !ctx_.used_cells.empty();
    for (const std::size_t r : data_rows_) {
      const GridRowView row(grid_, numbers_, r);
      for (std::size_t c = 0; c < cols; ++c) {
        const Cell& cell = row.cell(c);
        if (cell.text.empty() || (any_used && used(r, c))) continue;
        count_cell(columns_[c].stats, cell, row.date(c), facts_of(row.number(c), cell.text.view()));
      }
    }
  }

  std::optional<Role> answered_role(std::size_t c) const {
    const Question question = ColumnRole{column_label(grid_, header_row_, c), {}, {}};
    const Answer* answer = find_answer(ctx_.answers, question);
    const auto* pick = answer != nullptr ? std::get_if<AnswerPick>(answer) : nullptr;
    return pick != nullptr ? role_from_pick(pick->text) : std::nullopt;
  }

  // The first column answered with the role, if any.
  std::optional<std::size_t> first_answered(Role role) const {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c].answered == role) return c;
    }
    return std::nullopt;
  }

  void choose_date_column() {
    std::optional<std::size_t> chosen = first_answered(Role::Date);
    if (!chosen) {
      float best = 0;
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        const ListColumn& col = columns_[c];
        const ColumnStats& s = col.stats;
        const bool headed = col.header == HeaderRole::Date;
        if (col.answered || s.cells == 0) continue;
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
    if (chosen) columns_[*chosen].role = Role::Date;
  }

  void choose_day_column() {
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
  void choose_time_columns() {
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
  void pair_clock_columns() {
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
  void find_name_halves() {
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
  std::string_view person_text(std::size_t r, std::size_t c, std::string& joined) const {
    return person_text(GridRowView(grid_, numbers_, r), c, joined);
  }
  std::string_view person_text(const GridRowView& row, std::size_t c, std::string& joined) const {
    if (!name_halves_ || c != name_halves_->owner) return row.text(c);
    const std::string_view own = row.text(c);
    const std::string_view other = row.text(name_halves_->partner);
    joined = name_halves_->owner_first ? join_name_parts(own, other) : join_name_parts(other, own);
    return joined;
  }

  // The samples shown to the smart matcher: the column's texts top to bottom.
  std::vector<std::string> samples(std::size_t c) const {
    std::vector<std::string> out;
    for (const std::size_t r : data_rows_) {
      if (out.size() == kSampleLimit) break;
      const std::string_view t = text(r, c);
      if (!t.empty()) out.emplace_back(t);
    }
    return out;
  }

  // Person and job columns; false when no column holds people.
  bool choose_name_columns() {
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
      if (col.header == HeaderRole::Person || col.header == HeaderRole::Crew)
        person += kHeaderBonus;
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

  // A list without a date or day column is dated by headings: a lone cell on
  // its row that holds a date.
  bool has_dates_somewhere() const {
    return column_with(Role::Date) || column_with(Role::Day) || dated_line();
  }
  // A row whose one filled cell holds a date.
  bool dated_line() const {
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
  bool may_have_date_column() const {
    std::vector<std::uint8_t> dates(columns_.size(), 0);
    for (const std::size_t r : data_rows_) {
      if (r >= grid_.dates.size()) continue;
      const GridDates::Row row = grid_.dates[r];
      for (std::size_t c = 0; c < std::min(row.size(), columns_.size()); ++c) {
        if (!row.has(c)) continue;
        if (is_weekday_kind(*row[c]) || ++dates[c] == 2) return true;
        if (columns_[c].header == HeaderRole::Date) return true;
      }
    }
    return false;
  }

  // The day order of the date column's numeric dates. When every number is 12
  // or less, the order whose dates lie close together, as for a header run
  // ("5/10/2026" to "9/10/2026" are five days in October, not five months).
  bool list_day_first() const {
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
  const WeekHeading* heading_at(std::size_t row) {
    const auto& headings = ctx_.week_headings;
    while (next_heading_ < headings.size() && headings[next_heading_].row <= row) ++next_heading_;
    if (headings.empty()) return nullptr;
    const std::size_t pick = next_heading_ == 0 ? 0 : next_heading_ - 1;
    return governing_week_heading(std::span(headings).subspan(pick, 1), row, 0, col_count(grid_));
  }

  // The heading over row r: one inside the list, else the sheet's.
  std::optional<WeekOf> heading_over(std::size_t r) {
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
  Date section_week(std::size_t r, const ParsedDate& parsed) {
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
  bool section_names(std::size_t r, Weekday day) {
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
  std::optional<Date> cell_date(std::size_t r, const ParsedDate& parsed) {
    std::optional<Date> week;
    if (is_weekday_kind(parsed)) {
      week = section_week(r, parsed);
    } else if (std::holds_alternative<WeekdayDay>(parsed)) {
      if (const auto heading = heading_over(r)) week = week_start_of(heading->date);
    }
    return resolve_cell_date(ctx_.today, parsed, day_first_, week);
  }
  // cell_date of the cell at (r, c). A date with no weekday to place is the
  // same on every row: a list's date column repeats a few dates on thousands
  // of rows, each worked out once by its number in the grid.
  std::optional<Date> column_date(std::size_t r, std::size_t c, const ParsedDate& parsed) {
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
  std::optional<ParsedDate> row_date(std::size_t r, std::size_t c) const {
    const auto& parsed = date_at(r, c);
    if (!parsed || !std::holds_alternative<MonthDay>(*parsed)) return parsed;
    const auto at = std::lower_bound(data_rows_.begin(), data_rows_.end(), r);
    const auto weekday_day = [&](std::size_t row) {
      const auto& d = date_at(row, c);
      return d && std::holds_alternative<WeekdayDay>(*d);
    };
    const bool beside =
        (at != data_rows_.begin() && weekday_day(*(at - 1))) ||
        (at != data_rows_.end() && at + 1 != data_rows_.end() && weekday_day(*(at + 1)));
    if (!beside) return parsed;
    if (const auto alike = weekday_day_reading(text(r, c))) return ParsedDate(*alike);
    return parsed;
  }

  // The week a line alone on its row heads: the sheet's reading of it (a
  // "week of" heading in the sheet's order of day and month, or a title that
  // names its dates, "Oct 19-23"), else a "week of" heading too long for the
  // sheet's search. A line that is one date is the date of the rows under it.
  std::optional<WeekOf> week_heading_line(std::size_t r, std::size_t c) const {
    const auto& headings = ctx_.week_headings;
    auto it = std::lower_bound(headings.begin(), headings.end(), r,
                               [](const WeekHeading& h, std::size_t row) { return h.row < row; });
    for (; it != headings.end() && it->row == r; ++it) {
      if (it->col == c && !date_at(r, c)) return it->week();
    }
    return read_week_heading(text(r, c), ctx_.today);
  }

  // Where the list's rows end: at a table of another kind under it, after a
  // blank row ("Employee | Phone | Truck" over rows without a date), else at
  // the grid's end. Headings over a row with a date head more of the list.
  std::size_t list_end() const {
    const std::size_t rows = row_count(grid_);
    const std::size_t cols = col_count(grid_);
    const auto own = [&](std::string_view folded) {
      if (!header_row_) return false;
      for (std::size_t c = 0; c < cols; ++c) {
        if (fold_text(text(*header_row_, c)) == folded) return true;
      }
      return false;
    };
    const auto dated = [&](std::size_t r) {
      for (std::size_t c = 0; c < cols; ++c) {
        if (grid_date(grid_, r, c)) return true;
      }
      return false;
    };
    for (std::size_t r = first_row_ + 1; r < rows; ++r) {
      if (after_blank_row(grid_, r) && heads_another_table(grid_, r, 0, cols, own) && !dated(r + 1))
        return r;
    }
    return rows;
  }

  void row_pass() {
    std::optional<Date> heading_date;
    auto next_data = data_rows_.begin();
    // A list row for each data row at most.
    list_rows_.reserve(list_rows_.size() + data_rows_.size());
    const std::size_t rows = row_count(grid_);
    for (std::size_t r = first_row_; r < rows; ++r) {
      if (filled_count(grid_, r) == 1) {
        const std::size_t c = first_filled(grid_, r).value_or(0);
        if (const auto week = week_heading_line(r, c)) {
          list_week_ = week;
          section_start_.reset();
          continue;
        }
        if (const auto& parsed = date_at(r, c)) {
          heading_date = cell_date(r, *parsed);
          continue;
        }
      }
      while (next_data != data_rows_.end() && *next_data < r) ++next_data;
      if (next_data == data_rows_.end() || *next_data != r) continue;

      std::optional<Date> date;
      if (date_col_) {
        if (const auto parsed = row_date(r, *date_col_)) {
          date = column_date(r, *date_col_, *parsed);
          if (date) date = check_weekday(r, *parsed, *date);
        }
      } else {
        date = heading_date;
        if (read_day_col_) {
          const auto parsed = row_date(r, *read_day_col_);
          date = parsed ? column_date(r, *read_day_col_, *parsed) : std::nullopt;
        }
      }

      const bool has_person = std::any_of(person_cols_.begin(), person_cols_.end(),
                                          [&](std::size_t c) { return is_filled(grid_, r, c); }) ||
                              (name_halves_ && is_filled(grid_, r, name_halves_->partner));
      list_rows_.push_back({r, date, has_person});
    }
  }

  // A date written with a weekday that is not its own: the question is listed
  // once per text and date; "no" moves the date to the written weekday of its
  // week.
  Date check_weekday(std::size_t r, const ParsedDate& parsed, Date date) {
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
  std::string fill_column_name(std::size_t c, std::string_view without_header) const {
    return header_row_ ? collapse_spaces(text(*header_row_, c)) : std::string(without_header);
  }

  void fill_dates() {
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

  void fill_jobs() {
    if (!job_col_) return;
    // Views of the collapsed texts, which the reader keeps.
    job_texts_.reserve(list_rows_.size());
    const std::size_t cols = columns_.size();
    for (const ListRow& row : list_rows_) {
      // A cell's text is empty exactly where its number is 0.
      bool off_word = false;
      const GridRowView cells(grid_, numbers_, row.row);
      // The row's numbers reach as far as its cells do.
      const std::span<const std::uint32_t> ids = numbers_.row(row.row);
      for (std::size_t c = 0; c < std::min(cols, ids.size()) && !off_word; ++c) {
        const std::uint32_t number = ids[c];
        off_word = number != 0 && is_off_word(number, cells, c);
      }
      job_texts_.push_back({job_of_row(cells), row.row, row.has_person && !off_word});
    }
    fill_down(job_texts_, fill_column_name(*job_col_, "Job"), block_row_, reading_, ctx_.answers);
  }

  // Whether the text numbered `number`, the row's cell at c, is a day-off word.
  bool is_off_word(std::uint32_t number, const GridRowView& row, std::size_t c) {
    std::uint8_t& known = off_words_[number];
    if (known == 0) known = facts_of(number, row.text(c)).off ? 2 : 1;
    return known == 2;
  }

  // The row's job cell, white space collapsed.
  const std::string& own_job(const GridRowView& row) {
    return collapsed_.get(row.number(*job_col_), row.text(*job_col_), collapse_spaces);
  }

  // The row's job before fill-down: its own, else the job its Job # names
  // ("Bob Cruz | 2240 | " under "Ann Lee | 2231 | 1412 Oak St" is at the job
  // of 2240, not at 1412 Oak St), else the number itself, which names a job
  // no row gives (a question when the row is read), else blank.
  std::string_view job_of_row(const GridRowView& row) {
    const std::string& own = own_job(row);
    if (!own.empty() || !number_col_) return own;
    const std::string_view cell = row.text(*number_col_);
    if (cell.empty()) return own;
    const auto number = bare_job_number(cell);
    if (!number) return own;
    // The pairs stay put while the list is read: a view of a job lasts.
    if (const JobNumberPair* pair = paired_job(*number)) return pair->job;
    return collapsed_.get(row.number(*number_col_), cell, collapse_spaces);
  }

  // The pair of a job number (lower case, as bare_job_number gives it), if
  // the rows give that number one job.
  const JobNumberPair* paired_job(std::string_view number) const {
    const auto& pairs = reading_.job_numbers;
    const auto at = std::ranges::lower_bound(pairs, number, std::less<>{}, &JobNumberPair::number);
    return at != pairs.end() && at->number == number ? &*at : nullptr;
  }

  // The job parse of list row i: by the number of the row's own job text, else
  // (a job filled down from above) by its text. Fill-down changes only empty
  // texts: a row with a job of its own keeps it.
  void row_job(std::size_t i, const GridRowView& row, RowValues& v) {
    const std::uint32_t number = row.number(*job_col_);
    const auto job_cell = [&](std::string_view t) { return parsed_job_cell(texts_.jobs(t)); };
    const ParsedCell& job = own_job(row).empty()
                                ? filled_jobs_.get(job_texts_[i].text, job_cell)
                                : job_parses_.get(number, job_texts_[i].text, job_cell);
    v.job = &job.parse;
    v.job_refusals = &job.refusals;
  }

  // A cell's parse with what push_work asks of each entry's text.
  struct ParsedCell {
    CellParse parse;
    std::vector<RefusedNames::Facts> refusals;  // one per entry
  };
  ParsedCell parsed_cell(const CellParse& parse) {
    ParsedCell cell{parse, {}};
    cell.refusals.reserve(parse.entries.size());
    for (const CellEntry& e : parse.entries) cell.refusals.push_back(refused_.facts(e.text));
    return cell;
  }

  // parsed_cell of a job cell. A job written as a bare number ("2240") is the
  // job that number names, which the matching joins it to; a number that names
  // no job is asked about rather than left out unsaid.
  ParsedCell parsed_job_cell(const CellParse& parse) {
    ParsedCell cell = parsed_cell(parse);
    // `parse` may not outlast a lookup of other job texts: the copy is read.
    for (std::size_t k = 0; k < cell.refusals.size(); ++k) {
      if (!cell.refusals[k].refused) continue;
      const std::string& text = cell.parse.entries[k].text;
      const auto number = bare_job_number(text);
      if (!number) continue;
      if (paired_job(*number) != nullptr || job_ending_in(*number) != nullptr) {
        cell.refusals[k].refused = false;
      } else {
        ask_meaning(text);
      }
    }
    return cell;
  }

  // The one job whose text ends in the number ("Hillside Dental 2240", "Smith
  // Kitchen #4411"), if there is one. The jobs are looked through once, when a
  // job written by its number alone first asks.
  const std::string* job_ending_in(std::string_view number) {
    if (!numbers_in_jobs_) {
      numbers_in_jobs_.emplace();
      for (const std::size_t r : data_rows_) {
        const CellParse& job = texts_.jobs(text(r, *job_col_));
        if (job.entries.size() != 1) continue;
        const std::string written = collapse_spaces(job.entries.front().text);
        const std::size_t space = written.rfind(' ');
        std::string_view last = std::string_view(written).substr(space + 1);
        if (last.starts_with('#')) last.remove_prefix(1);
        // "#2240" and "Job 2240" name the job 2240 as well; "2240" itself does not.
        if (last.size() < 3 || last.size() > 8 || last.size() == written.size() ||
            !parse_decimal_digits(last))
          continue;
        const auto [it, fresh] = numbers_in_jobs_->try_emplace(std::string(last), written);
        // "#2240" and "Job 2240" are one job; "A St 2240" and "B Rd 2240" are two.
        if (!fresh && it->second && *it->second != written &&
            !(bare_job_number(*it->second) && bare_job_number(written)))
          it->second.reset();
      }
    }
    const auto it = numbers_in_jobs_->find(number);
    return it != numbers_in_jobs_->end() && it->second ? &*it->second : nullptr;
  }

  // The numbers that job texts end in join the Job # column's pairs, where
  // that column does not name them, so the matching finds their jobs.
  void keep_numbers_in_jobs() {
    if (!numbers_in_jobs_) return;
    std::vector<JobNumberPair> more;
    for (auto& [number, job] : *numbers_in_jobs_) {
      // A job written by its number alone is joined by that number already.
      if (job && paired_job(number) == nullptr && !bare_job_number(*job))
        more.push_back({number, std::move(*job)});
    }
    std::vector<JobNumberPair>& pairs = reading_.job_numbers;
    pairs.insert(pairs.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
    std::ranges::sort(pairs, std::less<>{}, &JobNumberPair::number);
  }

  // When many dated rows name nobody, each of them takes the name above it in
  // the first Person column.
  void carry_names_down() {
    std::size_t dated = 0;
    std::size_t nameless = 0;
    for (const ListRow& row : list_rows_) {
      if (!row.date) continue;
      ++dated;
      if (!row.has_person) ++nameless;
    }
    if (dated == 0 || person_cols_.empty() || nameless * 10 < dated * kCarryTenths) return;
    carried_.assign(list_rows_.size(), std::nullopt);
    const std::size_t first = person_cols_.front();
    std::optional<std::string> last;
    for (std::size_t i = 0; i < list_rows_.size(); ++i) {
      const ListRow& row = list_rows_[i];
      if (!row.date) continue;
      if (row.has_person) {
        std::string joined;
        const std::string_view name = person_text(row.row, first, joined);
        if (!trim_white_space(name).empty()) last = std::string(name);
      } else if (last) {
        carried_[i] = last;
      }
    }
  }

  // A very long list is read for its four earliest weeks only.
  void limit_weeks() {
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

  bool passed_over(Date date) const {
    return !kept_weeks_.empty() &&
           !std::binary_search(kept_weeks_.begin(), kept_weeks_.end(), week_start_of(date));
  }

  // The values of list row i, in row_ (valid until the next call).
  const RowValues& row_values(std::size_t i) {
    const std::size_t r = list_rows_[i].row;
    const GridRowView row(grid_, numbers_, r);
    RowValues& v = row_;
    v.clear();
    std::optional<std::string_view> start_text;
    std::optional<std::string_view> end_text;
    std::size_t start_col = 0;
    std::size_t end_col = 0;
    for (const auto& [c, role] : value_cols_) {
      const std::string_view t = row.text(c);
      if (t.empty()) continue;
      switch (role) {
        case Role::Time:
          v.time = time_range_only(t);
          // "AM", "PM", "half day": a part of the day, not hours.
          if (const auto& part = facts_of(row.number(c), t).part) v.part_of_day = part;
          if (twelve_hours(v.time) && ends_written_alike(t)) {
            v.time.reset();
            ask_meaning(t);
          }
          break;
        case Role::StartTime:
          start_text = t;
          start_col = c;
          break;
        case Role::EndTime:
          end_text = t;
          end_col = c;
          break;
        case Role::Status:
          v.status = texts_.jobs(t).status;
          break;
        case Role::Note:
          v.note = collapse_spaces(t);
          break;
        default:
          break;
      }
    }
    if (start_text && end_text) {
      const PairTime& pair =
          pair_time(*start_text, *end_text, row.number(start_col), row.number(end_col));
      v.time = pair.time;
      if (pair.alike) {
        v.time.reset();
        ask_meaning(std::string(trim_white_space(*start_text)) + "-" +
                    std::string(trim_white_space(*end_text)));
      }
    }
    if (job_col_) row_job(i, row, v);

    std::string joined;
    for (const std::size_t c : person_cols_) {
      const bool carried = c == person_cols_.front() && !carried_.empty() && carried_[i];
      const std::string_view t =
          carried ? std::string_view(*carried_[i]) : person_text(row, c, joined);
      if (trim_white_space(t).empty()) continue;
      // A cell's own text is looked up by its number, not hashed again.
      const bool own_text = !carried && !(name_halves_ && c == name_halves_->owner);
      const bool last_first = last_first_[c];
      const auto parse_of = [&](std::string_view text) {
        return parsed_cell(last_first ? texts_.people_last_first(text) : texts_.people(text));
      };
      const ParsedCell* own =
          own_text ? &person_parses_[last_first ? 1 : 0].get(row.number(c), t, parse_of) : nullptr;
      // A parse that is not kept is copied: the memo's value for a text past
      // its limit lasts only until its next call.
      const CellParse* read =
          own != nullptr ? &own->parse
                         : &v.borrowed.emplace_back(last_first ? texts_.people_last_first(t)
                                                               : texts_.people(t));
      // "Omar" then "(Lena)", with Lena on other rows: Lena is here too.
      if (!last_first && !read->asides.empty() && names_booked_person(read->asides)) {
        read = &v.borrowed.emplace_back(parse_cell_naming(
            t, [&](std::string_view folded) { return booked_->contains(folded); }));
        own = nullptr;
      }
      const CellParse& parse = *read;
      if (parse.unassigned) v.open_slot_col = c;
      if (parse.status && parse.entries.empty()) v.person_status = parse.status;
      if (!v.part_of_day) v.part_of_day = parse.part_of_day;
      if (!v.time) v.time = parse.time;
      for (std::size_t k = 0; k < parse.entries.size(); ++k) {
        const CellEntry& e = parse.entries[k];
        if (parse.status || e.status) {
          v.off_people.emplace_back(e, c, e.status ? *e.status : *parse.status);
        } else {
          v.people.emplace_back(&e, c);
          v.people_refusals.push_back(own != nullptr ? &own->refusals[k] : nullptr);
        }
      }
    }
    return v;
  }

  // Whether a bracketed line read as a note names a person the list's person
  // cells name elsewhere. The people are gathered from every row the first
  // time a cell has such a line.
  bool names_booked_person(std::span<const std::string> asides) {
    if (asides.empty()) return false;
    if (!booked_) {
      booked_.emplace();
      for (const ListRow& row : list_rows_) {
        for (const std::size_t c : person_cols_) {
          const std::string_view t = text(row.row, c);
          if (t.empty()) continue;
          for (const CellEntry& e : texts_.people(t).entries) booked_->insert(fold_text(e.text));
        }
      }
    }
    return std::ranges::any_of(
        asides, [&](const std::string& a) { return booked_->contains(fold_text(a)); });
  }

  // The hours of a start and an end cell, and whether they read twelve hours
  // written alike; a list repeats a few start and end times on every row.
  struct PairTime {
    std::optional<TimePair> time;
    bool alike = false;
  };
  // The texts' numbers are the key.
  const PairTime& pair_time(std::string_view start, std::string_view end,
                            std::uint32_t start_number, std::uint32_t end_number) {
    const std::uint64_t key = (std::uint64_t{start_number} << 32) | end_number;
    auto [at, added] = pair_times_.try_emplace(key);
    if (added) {
      at->second.time = time_range_from_pair(start, end);
      at->second.alike = twelve_hours(at->second.time) && pair_written_alike(start, end);
    }
    return at->second;
  }

  // A time written with both ends alike ("8:00-8:00") is twelve hours, a whole
  // day or a start and end left unfilled: it is left out and named once.
  void ask_meaning(std::string_view text) {
    const Question question = CellMeaning{collapse_spaces(text)};
    if (!find_question(reading_.questions, question)) reading_.questions.push_back(question);
  }

  void read_row(std::size_t i) {
    const ListRow& row = list_rows_[i];
    if (!row.date) {
      ++reading_.unread;
      return;
    }
    if (passed_over(*row.date)) return;
    const Date date = *row.date;
    const RowValues& v = row_values(i);
    const CrewMap& crews = ctx_.crews;
    const auto cell = [&](std::size_t c) { return cell_ref(grid_, row.row, c); };
    bool made = false;

    if (v.job) {
      const CellParse& job = *v.job;
      const CellDefaults defaults{join_notes(job.note, v.note), v.time ? v.time : job.time,
                                  v.part_of_day ? v.part_of_day : job.part_of_day};
      if (job.status && job.entries.empty()) {
        // A job cell that holds only a day-off word: the row's people are off.
        for (const auto& [e, c] : v.people) {
          push_absence(reading_.assignments, crews, e->text, date, job.status->kind,
                       job.status->part ? job.status->part : e->part_of_day, defaults.note,
                       cell(c));
          made = true;
        }
      } else {
        // A whole-crew row with a day-off word ("ALL | Columbus Day - no
        // work") is everyone's day off; what the job cell names is its name.
        std::vector<bool> crew_off;  // left empty for most rows
        if (job.status) {
          crew_off.assign(v.people.size(), false);
          std::optional<std::string> named;
          for (const CellEntry& j : job.entries) named = join_notes(named, j.text);
          for (std::size_t p = 0; p < v.people.size(); ++p) {
            const auto& [e, c] = v.people[p];
            if (!is_whole_crew(fold_text(e->text))) continue;
            crew_off[p] = true;
            push_absence(reading_.assignments, crews, e->text, date, job.status->kind,
                         job.status->part ? job.status->part : e->part_of_day,
                         join_notes(named, defaults.note), cell(c));
            made = true;
          }
        }
        for (std::size_t k = 0; k < job.entries.size(); ++k) {
          const CellEntry& j = job.entries[k];
          for (std::size_t p = 0; p < v.people.size(); ++p) {
            if (!crew_off.empty() && crew_off[p]) continue;
            const auto& [e, c] = v.people[p];
            // push_work reads the entry's note, time and part of day, not its text.
            const CellEntry entry{std::string(), join_notes(e->note, j.note),
                                  e->time ? e->time : j.time,
                                  e->part_of_day ? e->part_of_day : j.part_of_day, std::nullopt};
            const RefusedNames::Facts* person = v.people_refusals[p];
            push_work(reading_, crews, e->text, person ? *person : refused_.facts(e->text),
                      (*v.job_refusals)[k], date, entry, defaults, cell(c));
            made = true;
          }
          if (v.open_slot_col) {
            push_open_slot(reading_.assignments, j.text, date, cell(*v.open_slot_col));
            made = true;
          }
        }
      }
    }

    const std::optional<DayOffStatus> status = v.status ? v.status : v.person_status;
    if (status) {
      for (const auto& [e, c] : v.people) {
        push_absence(reading_.assignments, crews, e->text, date, status->kind, status->part, v.note,
                     cell(c));
        made = true;
      }
    }
    // "Ann - sick" is Ann off that day, as the grid reader reads the same cell.
    for (const auto& [e, c, off] : v.off_people) {
      push_absence(reading_.assignments, crews, e.text, date, off.kind, off.part,
                   merge_notes(e.note, v.note), cell(c));
      made = true;
    }
    if (made) {
      ++reading_.read;
    } else {
      ++reading_.unread;
    }
  }

  // Beside the job column, a Job # column pairs numbers with jobs. Each number
  // that the rows give with one job, and only one, is kept, so that a job
  // written by its number alone can be found again.
  void pair_job_numbers() {
    if (!job_col_) return;
    std::optional<std::size_t>& number_col = number_col_;
    for (std::size_t c = 0; c < columns_.size() && !number_col; ++c) {
      if (c != *job_col_ && columns_[c].header == HeaderRole::JobNumber &&
          columns_[c].role == Role::Ignore)
        number_col = c;
    }
    if (!number_col) return;
    std::map<std::string, std::optional<std::string>> jobs;  // number -> its one job
    for (const std::size_t r : data_rows_) {
      const auto number = bare_job_number(text(r, *number_col));
      if (!number) continue;
      const CellParse& job = texts_.jobs(text(r, *job_col_));
      if (job.entries.size() != 1) continue;
      const std::string written = collapse_spaces(job.entries.front().text);
      // A text that is itself only a number names no job to pair with.
      if (bare_job_number(written)) continue;
      const auto [it, fresh] = jobs.try_emplace(*number, written);
      if (!fresh && it->second && *it->second != written) it->second.reset();
    }
    for (auto& [number, job] : jobs) {
      if (job) reading_.job_numbers.push_back({number, std::move(*job)});
    }
  }

  // Every column with its role, but empty columns nobody gave a role.
  void list_columns() {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const ListColumn& col = columns_[c];
      if (col.role == Role::Ignore && col.stats.cells == 0) continue;
      // The second half of a name is read with the first: both are Person.
      const Role role = name_halves_ && c == name_halves_->partner ? Role::Person : col.role;
      reading_.columns.push_back({column_label(grid_, header_row_, c),
                                  std::string(role_label(role)), grid_.col_map[c],
                                  role == Role::Date || role == Role::Day});
    }
  }

  const SheetContext& ctx_;
  const Grid& grid_;
  SheetReading reading_;
  std::vector<ListColumn> columns_;
  TextNumbers own_numbers_;  // when the context carries none
  const TextNumbers& numbers_;
  ByTextNumber<TextFacts> facts_;
  RowValues row_;                          // row_values' result, reused from row to row
  std::vector<std::uint8_t> off_words_;    // by text number: 0 not known, 1 no, 2 a day-off word
  ByTextNumber<std::string> collapsed_;    // job cells with white space collapsed
  SparseByNumber<ParsedCell> job_parses_;  // job-mode parses of those, by the cell's number
  TextMemo<ParsedCell> filled_jobs_;       // those of jobs a row takes from another
  // The folded names of the people the person cells name, once asked.
  std::optional<std::unordered_set<std::string, TextHash, std::equal_to<>>> booked_;
  // Numbers that job texts end in, each with its one job (none: two jobs).
  std::optional<std::map<std::string, std::optional<std::string>, std::less<>>> numbers_in_jobs_;
  // Person cells' parses by text number: [0] people mode, [1] "Last, First".
  SparseByNumber<ParsedCell> person_parses_[2];
  std::optional<std::size_t> header_row_;
  std::size_t first_row_ = 0;
  std::vector<std::size_t> data_rows_;
  std::optional<std::size_t> found_day_col_;  // the weekday column, whatever its role
  std::optional<std::size_t> date_col_;
  std::optional<std::size_t> read_day_col_;  // the weekday column when it is read
  std::optional<std::size_t> job_col_;
  std::optional<std::size_t> number_col_;  // the Job # column beside the job column
  std::vector<std::size_t> person_cols_;
  // The hours, status and note columns, left to right, with their roles.
  std::vector<std::pair<std::size_t, Role>> value_cols_;
  // A first-name and a last-name column side by side: the left one (owner)
  // is read, joined with the other (partner).
  struct NameHalves {
    std::size_t owner = 0;
    std::size_t partner = 0;
    bool owner_first = true;  // the owner holds the first names
  };
  std::optional<NameHalves> name_halves_;
  std::vector<bool> last_first_;  // per column: a person column written "Last, First"
  bool day_first_ = false;
  // column_date's dates by their number in the grid, once worked out.
  std::vector<std::optional<std::optional<Date>>> plain_dates_;
  std::size_t next_heading_ = 0;
  std::optional<WeekOf> list_week_;  // set by a week heading inside the list
  const WeekHeading* section_heading_ = nullptr;
  std::optional<Date> section_start_;  // where the current section's weekdays start
  std::vector<ListRow> list_rows_;
  std::uint32_t block_row_ = 0;
  std::vector<FillView> job_texts_;  // per list row, after fill-down
  // Per list row: the name carried down; empty when no name is carried.
  std::vector<std::optional<std::string>> carried_;
  std::vector<Date> kept_weeks_;  // the Mondays read, when limited
  // Weekday questions listed, by text and date: whether the answer was "no".
  std::unordered_map<std::string, bool> mismatches_;
  TextCache texts_;
  std::unordered_map<std::uint64_t, PairTime> pair_times_;  // by the start's and end's numbers
  RefusedNames refused_;  // person and job texts that read as dates or numbers
};

}  // namespace

std::vector<std::size_t> list_data_rows(const SheetContext& context,
                                        std::optional<std::size_t> header_row, std::size_t start,
                                        std::size_t end) {
  const Grid& grid = context.grid;
  const TextNumbers own_numbers = context.numbers ? TextNumbers() : number_texts(grid);
  const TextNumbers& numbers = context.numbers ? *context.numbers : own_numbers;
  const std::size_t cols = col_count(grid);
  const std::size_t last = std::min(end, row_count(grid));
  std::vector<std::size_t> rows;
  if (start < last) rows.reserve(last - start);
  HeaderWords header_words(numbers.count(), 0);
  ByTextNumber<bool> skipped_leads(numbers.count());  // a totals label or a roster title
  for (std::size_t r = start; r < last; ++r) {
    const std::size_t filled = filled_count(grid, r);
    if (filled == 0 || (filled == 1 && cols >= 2)) continue;
    if (header_row && header_word_count(grid, numbers, r, header_words) > 1) continue;
    const GridRowView cells(grid, numbers, r);
    std::size_t first = 0;
    while (first < cols && !cells.filled(first)) ++first;
    if (first == cols) continue;
    const std::string_view lead = cells.text(first);
    if (skipped_leads.get(cells.number(first), lead, [](std::string_view t) {
          const std::string folded = fold_text(t);
          return is_totals_label(folded) || is_roster_title(folded);
        }))
      continue;
    if (filled <= 2 && is_footer_line(lead)) continue;
    if (!context.used_cells.empty()) {
      bool free_cell = false;
      for (std::size_t c = 0; c < cols && !free_cell; ++c)
        free_cell = cells.filled(c) && !context.used_cells.contains({r, c});
      if (!free_cell) continue;
    }
    rows.push_back(r);
  }
  return rows;
}

std::string column_label(const Grid& grid, std::optional<std::size_t> header_row, std::size_t col) {
  if (header_row) {
    std::string header = collapse_spaces(cell_text(grid, *header_row, col));
    if (!header.empty()) return header;
  }
  const std::uint32_t index = col < grid.col_map.size() ? grid.col_map[col] : 0;
  return "Column " + std::to_string(static_cast<std::uint64_t>(index) + 1);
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

std::optional<SheetReading> read_list(const SheetContext& context) {
  return ListReader(context).run();
}

}  // namespace kestrova
