#pragma once
// The list reader's own parts, shared by its files: what it counts of each
// column, what it keeps of a row and of a text, and the reader itself, its
// steps declared by the file that defines them. Only the list reader's files
// include it; the steps others may call are in layout_list.h.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text_hash.h"
#include "base/text_memo.h"
#include "core/layout/cells.h"
#include "core/layout/layout_emit.h"
#include "core/layout/layout_list.h"
#include "core/text/classify.h"
#include "core/text/lexicon.h"

namespace kestrova {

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
  // The last day of a range the row books ("Start Date | End Date"), after date.
  std::optional<Date> last;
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
  bool names_off = false;         // names people who are all off ("Bo Diaz - PTO")
  bool unassigned = false;        // an open-slot word
  float person = 0;               // the mean person score of the names in it
  float site = 0;
};

// The parses and facts of the texts of one read; the parses are those every
// reader of the sheet shares when the context carries them.
class TextCache {
 public:
  explicit TextCache(const SheetContext& context)
      : parses_(context.parses ? *context.parses : own_parses_) {
    if (context.parses == nullptr) own_parses_.set_schedule(context.grid);
  }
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
  const CellParse& people_last_first(std::string_view text);
  // The text's facts, worked out once.
  const TextFacts& facts(std::string_view text);
  // What the schedule writes of its people (CellParses::evidence).
  const EvidenceSource* evidence() { return parses_.evidence(); }

 private:
  CellParses own_parses_;
  CellParses& parses_;
  TextMemo<CellParse> last_first_;
  TextMemo<TextFacts> facts_;
};
// The list reading of one sheet: run() takes the steps of read_list in order
// over the reader's state (layout_list.h).
class ListReader {
 public:
  explicit ListReader(const SheetContext& context);

  std::optional<SheetReading> run();

 private:
  // A cell's parse with what push_work asks of each entry's text.
  struct ParsedCell {
    CellParse parse;
    std::vector<RefusedNames::Facts> refusals;  // one per entry
  };

  // The hours of a start and an end cell, and whether they read twelve hours
  // written alike; a list repeats a few start and end times on every row.
  struct PairTime {
    std::optional<TimePair> time;
    bool alike = false;
  };

  std::string_view text(std::size_t r, std::size_t c) const { return cell_text(grid_, r, c); }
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

  // The list's extent and room (layout_list.cpp).
  void reserve_assignments(std::size_t done);
  std::size_t list_end() const;

  // Column roles (layout_list_columns.cpp).
  void gather_stats();
  std::optional<Role> answered_role(std::size_t c) const;
  std::optional<std::size_t> first_answered(Role role) const;
  std::optional<std::size_t> column_with(Role role) const;
  void choose_date_column();
  void choose_day_column();
  void choose_time_columns();
  void pair_clock_columns();
  void find_name_halves();
  bool choose_name_columns();
  std::vector<std::string> samples(std::size_t c) const;
  void find_last_first_columns();
  std::string_view person_text(std::size_t r, std::size_t c, std::string& joined) const;
  std::string_view person_text(const GridRowView& row, std::size_t c, std::string& joined) const;
  void list_columns();

  // Dates, week headings and sections (layout_list_dates.cpp).
  bool has_dates_somewhere() const;
  bool dated_line() const;
  bool may_have_date_column();
  // Whether a cell's text is a range of dates alone ("10/12-10/16", "Oct
  // 12-16"), by its number: a list's date column repeats a few ranges, and
  // every cell is asked, so a known number is answered here.
  bool is_date_range(std::uint32_t number, std::string_view text) {
    if (number == 0) return false;  // an empty cell
    if (number < date_ranges_.size() && date_ranges_[number] != 0) return date_ranges_[number] == 2;
    return read_as_date_range(number, text);
  }
  bool read_as_date_range(std::uint32_t number, std::string_view text);
  bool list_day_first() const;
  const WeekHeading* heading_at(std::size_t row);
  std::optional<WeekOf> heading_over(std::size_t r);
  Date section_week(std::size_t r, const ParsedDate& parsed);
  bool section_names(std::size_t r, Weekday day);
  std::optional<Date> cell_date(std::size_t r, const ParsedDate& parsed);
  std::optional<Date> column_date(std::size_t r, std::size_t c, const ParsedDate& parsed);
  std::optional<ParsedDate> row_date(std::size_t r, std::size_t c) const;
  std::optional<WeekOf> week_heading_line(std::size_t r, std::size_t c) const;
  Date check_weekday(std::size_t r, const ParsedDate& parsed, Date date);
  std::string fill_column_name(std::size_t c, std::string_view without_header) const;
  void fill_dates();
  void limit_weeks();
  bool passed_over(Date date) const;

  // The row pass, jobs and the reading of each row (layout_list_rows.cpp).
  void row_pass();
  void pair_job_numbers();
  void fill_jobs();
  bool is_off_word(std::uint32_t number, const GridRowView& row, std::size_t c);
  const std::string& own_job(const GridRowView& row);
  std::string_view job_of_row(const GridRowView& row);
  const JobNumberPair* paired_job(std::string_view number) const;
  void row_job(std::size_t i, const GridRowView& row, RowValues& v);
  ParsedCell parsed_cell(const CellParse& parse);
  ParsedCell parsed_job_cell(const CellParse& parse);
  const std::string* job_ending_in(std::string_view number);
  void keep_numbers_in_jobs();
  void carry_names_down();
  const RowValues& row_values(std::size_t i);
  bool names_booked_person(std::span<const std::string> asides);
  // Whether a person cell that reads as a holiday's name that is also a
  // first name ("Easter") names the person on row i.
  bool holiday_names_person(const CellParse& parse, std::string_view text, std::size_t i,
                            const RowValues& v);
  // Whether the person columns hold a folded text on rows of two dates or more.
  bool on_several_dates(const std::string& folded);
  const PairTime& pair_time(std::string_view start, std::string_view end,
                            std::uint32_t start_number, std::uint32_t end_number);
  void ask_meaning(std::string_view text);
  void read_row(std::size_t i);
  void read_row_on(std::size_t i, Date date);
  std::optional<Date> range_end(std::size_t r, Date first);

  const SheetContext& ctx_;
  const Grid& grid_;
  SheetReading reading_;
  std::vector<ListColumn> columns_;
  TextNumbers own_numbers_;  // when the context carries none
  const TextNumbers& numbers_;
  ByTextNumber<TextFacts> facts_;
  RowValues row_;                        // row_values' result, reused from row to row
  std::vector<std::uint8_t> off_words_;  // by text number: 0 not known, 1 no, 2 is_off_word
  // By text number, once asked: 0 not known, 1 no, 2 a range of dates alone.
  std::vector<std::uint8_t> date_ranges_;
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
  // The column of the last days of ranges, beside the date column of their
  // first days ("Start Date | End Date", "From | To").
  std::optional<std::size_t> range_end_col_;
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
  std::unordered_map<std::string, bool> several_dates_;  // on_several_dates, by text
  TextCache texts_;
  std::unordered_map<std::uint64_t, PairTime> pair_times_;  // by the start's and end's numbers
  RefusedNames refused_;  // person and job texts that read as dates or numbers
};

}  // namespace kestrova
