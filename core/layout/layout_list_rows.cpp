// The row pass of the list reader: each data row with its date and whether
// it names a person; the jobs (a Job # column's pairs, fill-down, a job
// written by its number); names carried down; and each row's values read into
// assignments through the shared emitters.
#include <algorithm>
#include <cstdlib>

#include "base/number_text.h"
#include "core/layout/layout_list_internal.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// Rows without a name among the dated rows, in tenths, from which names are
// carried down: 3 in 10.
constexpr std::size_t kCarryTenths = 3;
// A range of dates on one row spans at most this many days after its first,
// as a header does.
constexpr std::int64_t kMaxRangeDays = 62;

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

}  // namespace

void ListReader::row_pass() {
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
    std::optional<Date> last;
    if (date_col_) {
      if (const auto parsed = row_date(r, *date_col_)) {
        date = column_date(r, *date_col_, *parsed);
        if (date) date = check_weekday(r, *parsed, *date);
      } else if (const GridRowView view(grid_, numbers_, r);
                 is_date_range(view.number(*date_col_), view.text(*date_col_))) {
        // A range in one cell books each of its days, as a start and an end
        // column do.
        if (const auto range = read_date_range(view.text(*date_col_), ctx_.today, day_first_)) {
          date = range->first;
          last = range->second;
        }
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
    if (date && !last && range_end_col_) last = range_end(r, *date);
    list_rows_.push_back({r, date, has_person, last});
  }
}

void ListReader::fill_jobs() {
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

// Whether the text numbered `number`, the row's cell at c, is a day-off word,
// or names people who are off ("Bo Diaz - PTO"): a row with one takes no job
// by fill-down.
bool ListReader::is_off_word(std::uint32_t number, const GridRowView& row, std::size_t c) {
  std::uint8_t& known = off_words_[number];
  if (known == 0) {
    const TextFacts& f = facts_of(number, row.text(c));
    known = f.off || f.names_off ? 2 : 1;
  }
  return known == 2;
}

// The row's job cell, white space collapsed.
const std::string& ListReader::own_job(const GridRowView& row) {
  return collapsed_.get(row.number(*job_col_), row.text(*job_col_), collapse_spaces);
}

// The row's job before fill-down: its own, else the job its Job # names
// ("Bob Cruz | 2240 | " under "Ann Lee | 2231 | 1412 Oak St" is at the job
// of 2240, not at 1412 Oak St), else the number itself, which names a job
// no row gives (a question when the row is read), else blank.
std::string_view ListReader::job_of_row(const GridRowView& row) {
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
const JobNumberPair* ListReader::paired_job(std::string_view number) const {
  const auto& pairs = reading_.job_numbers;
  const auto at = std::ranges::lower_bound(pairs, number, std::less<>{}, &JobNumberPair::number);
  return at != pairs.end() && at->number == number ? &*at : nullptr;
}

// The job parse of list row i: by the number of the row's own job text, else
// (a job filled down from above) by its text. Fill-down changes only empty
// texts: a row with a job of its own keeps it.
void ListReader::row_job(std::size_t i, const GridRowView& row, RowValues& v) {
  const std::uint32_t number = row.number(*job_col_);
  const auto job_cell = [&](std::string_view t) { return parsed_job_cell(texts_.jobs(t)); };
  const ParsedCell& job = own_job(row).empty()
                              ? filled_jobs_.get(job_texts_[i].text, job_cell)
                              : job_parses_.get(number, job_texts_[i].text, job_cell);
  v.job = &job.parse;
  v.job_refusals = &job.refusals;
}

ListReader::ParsedCell ListReader::parsed_cell(const CellParse& parse) {
  ParsedCell cell{parse, {}};
  cell.refusals.reserve(parse.entries.size());
  for (const CellEntry& e : parse.entries) cell.refusals.push_back(refused_.facts(e.text));
  return cell;
}

// parsed_cell of a job cell. A job written as a bare number ("2240") is the
// job that number names, which the matching joins it to; a number that names
// no job is asked about rather than left out unsaid. Under a job number's own
// header ("Job #" the only job column) every number is a job.
ListReader::ParsedCell ListReader::parsed_job_cell(const CellParse& parse) {
  ParsedCell cell = parsed_cell(parse);
  const bool numbers_are_jobs = columns_[*job_col_].header == HeaderRole::JobNumber;
  // `parse` may not outlast a lookup of other job texts: the copy is read.
  for (std::size_t k = 0; k < cell.refusals.size(); ++k) {
    if (!cell.refusals[k].refused) continue;
    const std::string& text = cell.parse.entries[k].text;
    const auto number = bare_job_number(text);
    if (!number) continue;
    if (numbers_are_jobs || paired_job(*number) != nullptr || job_ending_in(*number) != nullptr) {
      cell.refusals[k].refused = false;
    } else {
      ask_meaning(text);
    }
  }
  return cell;
}

namespace {

// The number a job's text carries beside its name: at its end ("Hillside
// Dental 2240", "Smith Kitchen #4411", "Westgate Clinic (3105)") or before a
// dash at its start ("3105 - Westgate Clinic"); empty when none. "#2240" and
// "Job 2240" name the job 2240 as well; "2240" itself carries no other name.
std::string_view number_a_job_carries(std::string_view written) {
  constexpr std::size_t kShortest = 3;
  constexpr std::size_t kLongest = 8;
  const auto number = [&](std::string_view w) {
    if (w.starts_with('#')) w.remove_prefix(1);
    return w.size() >= kShortest && w.size() <= kLongest && parse_decimal_digits(w)
               ? w
               : std::string_view();
  };
  const std::size_t space = written.rfind(' ');
  if (space == std::string_view::npos) return {};
  std::string_view last = written.substr(space + 1);
  if (last.size() > 2 && last.front() == '(' && last.back() == ')')
    last = last.substr(1, last.size() - 2);
  if (const std::string_view n = number(last); !n.empty()) return n;
  const std::size_t dash = written.find(" - ");
  if (dash != std::string_view::npos && dash + 3 < written.size())
    return number(written.substr(0, dash));
  return {};
}

}  // namespace

// The one job whose text ends in the number ("Hillside Dental 2240", "Smith
// Kitchen #4411"), if there is one. The jobs are looked through once, when a
// job written by its number alone first asks.
const std::string* ListReader::job_ending_in(std::string_view number) {
  if (!numbers_in_jobs_) {
    numbers_in_jobs_.emplace();
    for (const std::size_t r : data_rows_) {
      const CellParse& job = texts_.jobs(text(r, *job_col_));
      if (job.entries.size() != 1) continue;
      const std::string written = collapse_spaces(job.entries.front().text);
      const std::string_view last = number_a_job_carries(written);
      if (last.empty()) continue;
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
void ListReader::keep_numbers_in_jobs() {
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
void ListReader::carry_names_down() {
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

// The values of list row i, in row_ (valid until the next call).
// The name column holds people: "Easter" there is the person where the row
// books work, hours or a leave of one's own, or where the column writes it on
// rows of several dates (a holiday is one day). "4/5 | Easter | Closed" and
// "12/25 | Christmas" stay the whole crew's day off.
bool ListReader::holiday_names_person(const CellParse& parse, std::string_view text, std::size_t i,
                                      const RowValues& v) {
  if (!parse.status || !parse.entries.empty() || parse.status->kind != OffKind::Holiday ||
      parse.status->part)
    return false;
  const std::string folded = fold_text(text);
  if (!holiday_first_name(folded)) return false;
  const auto personal = [](const std::optional<DayOffStatus>& s) {
    return s && s->kind != OffKind::Holiday && s->kind != OffKind::Off;
  };
  if (v.time || personal(v.status)) return true;
  if (v.job != nullptr) {
    if (!v.job->entries.empty() && !v.job->status) return true;
    if (v.job->entries.empty() && personal(v.job->status)) return true;
  }
  return list_rows_[i].date && on_several_dates(folded);
}

bool ListReader::on_several_dates(const std::string& folded) {
  if (const auto known = several_dates_.find(folded); known != several_dates_.end())
    return known->second;
  std::optional<Date> seen;
  bool found = false;
  for (std::size_t j = 0; j < list_rows_.size() && !found; ++j) {
    const ListRow& row = list_rows_[j];
    if (!row.date || (seen && *seen == *row.date)) continue;
    const GridRowView view(grid_, numbers_, row.row);
    for (const std::size_t c : person_cols_) {
      if (fold_text(view.text(c)) != folded) continue;
      found = seen.has_value();
      seen = row.date;
      break;
    }
  }
  several_dates_.emplace(folded, found);
  return found;
}

const RowValues& ListReader::row_values(std::size_t i) {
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
        own != nullptr
            ? &own->parse
            : &v.borrowed.emplace_back(last_first ? texts_.people_last_first(t) : texts_.people(t));
    // "Omar" then "(Lena)", with Lena on other rows: Lena is here too.
    if (!last_first && !read->asides.empty() && names_booked_person(read->asides)) {
      read = &v.borrowed.emplace_back(parse_cell_naming(
          t, [&](std::string_view folded) { return booked_->contains(folded); },
          texts_.evidence()));
      own = nullptr;
    }
    if (holiday_names_person(*read, t, i, v)) {
      CellParse& person = v.borrowed.emplace_back();
      CellEntry entry;
      entry.text = collapse_spaces(t);
      person.entries.push_back(std::move(entry));
      v.people.emplace_back(&person.entries.front(), c);
      v.people_refusals.push_back(nullptr);
      continue;
    }
    const CellParse& parse = *read;
    if (parse.unassigned) v.open_slot_col = c;
    if (parse.status && parse.entries.empty()) v.person_status = parse.status;
    if (!v.part_of_day) v.part_of_day = parse.part_of_day;
    if (!v.time) v.time = parse.time;
    for (std::size_t k = 0; k < parse.entries.size(); ++k) {
      const CellEntry& e = parse.entries[k];
      if (e.doubtful_pair) {
        // Neither one person nor two on any evidence: asked, not guessed.
        ask_meaning(*e.doubtful_pair);
      } else if (parse.status || e.status) {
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
bool ListReader::names_booked_person(std::span<const std::string> asides) {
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
  return std::ranges::any_of(asides,
                             [&](const std::string& a) { return booked_->contains(fold_text(a)); });
}

// The texts' numbers are the key.
const ListReader::PairTime& ListReader::pair_time(std::string_view start, std::string_view end,
                                                  std::uint32_t start_number,
                                                  std::uint32_t end_number) {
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
void ListReader::ask_meaning(std::string_view text) {
  const Question question = CellMeaning{collapse_spaces(text)};
  if (!find_question(reading_.questions, question)) reading_.questions.push_back(question);
}

// The last day of the range a row books from `first`: its date in the range
// end column, when that lies after the first within a header's span.
std::optional<Date> ListReader::range_end(std::size_t r, Date first) {
  const auto parsed = row_date(r, *range_end_col_);
  if (!parsed) return std::nullopt;
  const auto last = column_date(r, *range_end_col_, *parsed);
  if (!last || *last <= first || days_between(first, *last) > kMaxRangeDays) return std::nullopt;
  return last;
}

void ListReader::read_row(std::size_t i) {
  const ListRow& row = list_rows_[i];
  if (!row.date) {
    ++reading_.unread;
    return;
  }
  if (!row.last) {
    if (!passed_over(*row.date)) read_row_on(i, *row.date);
    return;
  }
  // Every working day of the range: the weekend only where the range starts
  // or ends on it.
  const Date first = *row.date;
  const Date last = *row.last;
  const bool weekends = first.weekday() >= 5 || last.weekday() >= 5;
  for (std::optional<Date> d = first; d && *d <= last; d = d->add_days(1)) {
    if ((weekends || d->weekday() < 5) && !passed_over(*d)) read_row_on(i, *d);
  }
}

void ListReader::read_row_on(std::size_t i, Date date) {
  const ListRow& row = list_rows_[i];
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
                     job.status->part ? job.status->part : e->part_of_day, defaults.note, cell(c));
        made = true;
      }
    } else {
      // A whole-crew row with a day-off word ("ALL | Columbus Day - no
      // work") is everyone's day off, and so is one that says the business
      // is closed ("All Crew | Closed"); what the job cell names is its name.
      std::optional<DayOffStatus> crew_status = job.status;
      if (!crew_status && job.job_status && job.entries.empty() &&
          is_closed_word(fold_text(job_texts_[i].text)))
        crew_status = DayOffStatus{OffKind::Holiday, std::nullopt};
      std::vector<bool> crew_off;  // left empty for most rows
      if (crew_status) {
        crew_off.assign(v.people.size(), false);
        std::optional<std::string> named;
        for (const CellEntry& j : job.entries) named = join_notes(named, j.text);
        for (std::size_t p = 0; p < v.people.size(); ++p) {
          const auto& [e, c] = v.people[p];
          if (!is_whole_crew(fold_text(e->text))) continue;
          crew_off[p] = true;
          push_absence(reading_.assignments, crews, e->text, date, crew_status->kind,
                       crew_status->part ? crew_status->part : e->part_of_day,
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
          const CellEntry entry{std::string(),
                                join_notes(e->note, j.note),
                                e->time ? e->time : j.time,
                                e->part_of_day ? e->part_of_day : j.part_of_day,
                                std::nullopt,
                                std::nullopt};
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
void ListReader::pair_job_numbers() {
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

}  // namespace kestrova
