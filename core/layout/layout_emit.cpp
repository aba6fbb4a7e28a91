#include "core/layout/layout_emit.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/number_text.h"
#include "core/text/dates.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// A weekday's name alone that is a first name too ("Domingo"): where a
// reader put it as a name, it is that person, not the day.
bool is_weekday_first_name(std::string_view text) {
  const auto date = parse_date(text);
  return date && std::holds_alternative<WeekdayOnly>(*date) &&
         is_first_name(fold_text(trim_white_space(text)));
}

// A person or job text that is really a date, a number or a clock time. Only
// plain decimal numbers count: "Nan" is a first name, and "0x1A" or "inf" are
// nobody's job. A time counts only alone: "Oak St 7:00" is a job.
bool is_refused_name(std::string_view text) {
  return (looks_like_date(text) && !is_weekday_first_name(text)) ||
         decimal_number(trim_white_space(text)).has_value() || is_clock_time(text);
}

// A job written as a number alone that no reader could give a job: asked
// about ("I couldn't tell what "3105" means"), never left out unsaid.
void ask_job_number(SheetReading& reading, std::string_view job) {
  if (!is_job_number_text(job)) return;
  const Question question = CellMeaning{collapse_spaces(job)};
  if (!find_question(reading.questions, question)) reading.questions.push_back(question);
}

// The names a person text stands for: its crew's members, or the text itself.
std::vector<std::string> names_for(const std::vector<std::string>* members,
                                   std::string_view person) {
  return members != nullptr ? *members : std::vector<std::string>{collapse_spaces(person)};
}

}  // namespace

CellRef cell_ref(const Grid& grid, std::size_t row, std::size_t col) {
  const SheetPosition at = source_position(grid, row, col);
  return {at.row, at.col, grid.sheet_index};
}

std::optional<std::string> merge_notes(const std::optional<std::string>& a,
                                       const std::optional<std::string>& b) {
  if (a && b) return *a == *b ? *a : *a + "; " + *b;
  return a ? a : b;
}

const RefusedNames::Facts& RefusedNames::facts(std::string_view text) {
  return known_.get(text, [](std::string_view t) {
    return Facts{is_refused_name(t), collapse_spaces(t)};
  });
}

const std::vector<std::string>* find_crew(const CrewMap& crews, std::string_view text) {
  if (crews.empty()) return nullptr;
  auto it = crews.find(fold_text(text));
  if (it == crews.end()) {
    // A crew is written where it works as it is written over its members:
    // "Crew A:" in a row label or a cell is crew "Crew A".
    const std::string_view label = crew_label(text);
    if (label.size() != trim_white_space(text).size()) it = crews.find(fold_text(label));
  }
  return it == crews.end() ? nullptr : &it->second.members;
}

namespace {

// The work entries of a person text (a crew's members, or the text itself)
// at a job, given both texts with white space collapsed. The texts are
// strings of the caller's to move from, or kept ones to copy from: either way
// each reaches its entry in one step.
template <typename PersonText, typename JobText>
void emit_work(SheetReading& reading, const CrewMap& crews, std::string_view person,
               PersonText&& person_text, JobText&& job_text, Date date, const CellEntry& entry,
               const CellDefaults& defaults, CellRef cell) {
  const std::vector<std::string>* members = find_crew(crews, person);
  const std::optional<TimePair> time = entry.time ? entry.time : defaults.time;
  // Each entry is filled in its place in the list: a long list's entries are
  // neither built aside nor moved.
  const auto push = [&]<typename Name, typename Job>(Name&& name, Job&& job) {
    Assignment& a = reading.assignments.emplace_back();
    a.person = std::forward<Name>(name);
    a.job = std::forward<Job>(job);
    a.note = merge_notes(entry.note, defaults.note);
    if (time) {
      a.start = time->first;
      a.end = time->second;
    }
    a.date = date;
    a.cell = cell;
    a.part_of_day = entry.part_of_day ? entry.part_of_day : defaults.part_of_day;
  };
  // A crew that the sheet's crew lists leave out is nobody known: its job
  // is listed, with no person on it.
  if (members == nullptr && !crews.empty() && is_crew_label(person)) {
    if constexpr (!std::is_same_v<std::remove_cvref_t<JobText>, std::nullopt_t>)
      push_open_slot(reading.assignments, job_text, date, cell);
    return;
  }
  // Most cells name one person, not a crew: that one is read without copies.
  if (members == nullptr) {
    push(std::forward<PersonText>(person_text), std::forward<JobText>(job_text));
    return;
  }
  for (const std::string& name : *members) push(name, std::as_const(job_text));
  // The schedule is only "crews with a crew list" when a crew really was
  // expanded into something read.
  if (!members->empty()) reading.crew_used = true;
}

}  // namespace

void push_work(SheetReading& reading, const CrewMap& crews, std::string_view person,
               std::string_view job, Date date, const CellEntry& entry,
               const CellDefaults& defaults, CellRef cell, RefusedNames* refusals) {
  // The person's and the job's text, white space collapsed; with `refusals`
  // both tests and both texts come from there (each copied before the next
  // lookup).
  std::string person_text;
  std::string job_text;
  if (refusals != nullptr) {
    const RefusedNames::Facts& p = refusals->facts(person);
    if (p.refused) {
      ++reading.unread;
      return;
    }
    person_text = p.collapsed;
    const RefusedNames::Facts& j = refusals->facts(job);
    if (j.refused) {
      ask_job_number(reading, job);
      ++reading.unread;
      return;
    }
    job_text = j.collapsed;
  } else {
    if (is_refused_name(person) || is_refused_name(job)) {
      if (!is_refused_name(person)) ask_job_number(reading, job);
      ++reading.unread;
      return;
    }
    person_text = collapse_spaces(person);
    job_text = collapse_spaces(job);
  }
  emit_work(reading, crews, person, std::move(person_text), std::move(job_text), date, entry,
            defaults, cell);
}

void push_work(SheetReading& reading, const CrewMap& crews, std::string_view person,
               const RefusedNames::Facts& person_facts, const RefusedNames::Facts& job_facts,
               Date date, const CellEntry& entry, const CellDefaults& defaults, CellRef cell) {
  if (person_facts.refused || job_facts.refused) {
    if (!person_facts.refused && job_facts.refused) ask_job_number(reading, job_facts.collapsed);
    ++reading.unread;
    return;
  }
  emit_work(reading, crews, person, person_facts.collapsed, job_facts.collapsed, date, entry,
            defaults, cell);
}

void push_shift(SheetReading& reading, const CrewMap& crews, std::string_view person, Date date,
                std::optional<TimePair> time, const CellDefaults& defaults, CellRef cell,
                RefusedNames* refusals) {
  const bool refused = refusals != nullptr ? refusals->refused(person) : is_refused_name(person);
  if (refused) {
    ++reading.unread;
    return;
  }
  CellEntry entry;
  entry.time = time;
  const std::size_t first = reading.assignments.size();
  emit_work(reading, crews, person, collapse_spaces(person), std::nullopt, date, entry, defaults,
            cell);
  // Without hours, the entry says only that the person works.
  if (!time) {
    for (std::size_t i = first; i < reading.assignments.size(); ++i)
      reading.assignments[i].marked = true;
  }
}

void push_absence(std::vector<Assignment>& assignments, const CrewMap& crews,
                  std::string_view person, Date date, OffKind status,
                  std::optional<PartOfDay> part_of_day, const std::optional<std::string>& note,
                  CellRef cell) {
  for (std::string& name : names_for(find_crew(crews, person), person)) {
    Assignment& a = assignments.emplace_back();
    a.person = std::move(name);
    a.note = note;
    a.date = date;
    a.cell = cell;
    a.part_of_day = part_of_day;
    a.status = status;
  }
}

void push_open_slot(std::vector<Assignment>& assignments, std::string_view job, Date date,
                    CellRef cell) {
  Assignment& slot = assignments.emplace_back();
  slot.job = collapse_spaces(job);
  slot.date = date;
  slot.cell = cell;
  slot.unstaffed = true;
}

void push_cell(SheetReading& reading, const CrewMap& crews, std::string_view job, Date date,
               const CellParse& parse, const CellDefaults& defaults, CellRef cell,
               RefusedNames* refusals) {
  if (parse.status && !parse.entries.empty()) {
    for (const CellEntry& e : parse.entries) {
      push_absence(reading.assignments, crews, e.text, date, parse.status->kind, parse.status->part,
                   e.note, cell);
    }
    ++reading.read;
    return;
  }

  const CellDefaults own{merge_notes(parse.note, defaults.note),
                         parse.time ? parse.time : defaults.time,
                         parse.part_of_day ? parse.part_of_day : defaults.part_of_day};
  for (const CellEntry& e : parse.entries) {
    if (e.doubtful_pair) {
      // Neither one person nor two on any evidence: asked, not guessed.
      const Question question = CellMeaning{*e.doubtful_pair};
      if (!find_question(reading.questions, question)) reading.questions.push_back(question);
    } else if (e.status) {
      push_absence(reading.assignments, crews, e.text, date, e.status->kind, e.status->part, e.note,
                   cell);
    } else {
      push_work(reading, crews, e.text, job, date, e, own, cell, refusals);
    }
  }

  if (parse.unassigned) push_open_slot(reading.assignments, job, date, cell);

  if (parse.job_status && parse.entries.empty()) {
    reading.job_status_days.push_back({collapse_spaces(job), date});
    ++reading.read;
  } else if (parse.unassigned || !parse.entries.empty()) {
    ++reading.read;
  } else if (parse.status) {
    ++reading.unread;
  }
}

std::set<Date> days_spanned(std::span<const Assignment> assignments) {
  std::set<Date> days;
  if (assignments.empty()) return days;
  const auto [first, last] =
      std::minmax_element(assignments.begin(), assignments.end(),
                          [](const Assignment& a, const Assignment& b) { return a.date < b.date; });
  if (days_between(first->date, last->date) > kDateSpanLimit) {
    for (const Assignment& a : assignments) days.insert(a.date);
    return days;
  }
  // Every day between two dates that exist exists too.
  for (Date d = first->date;; d = *d.add_days(1)) {
    days.insert(days.end(), d);
    if (d == last->date) break;
  }
  return days;
}

namespace {

template <typename Cell>
void fill_cells_down(std::span<Cell> cells, std::string_view column, std::uint32_t block_row,
                     SheetReading& reading, const Answers& answers) {
  const Question question = FillDown{std::string(column), block_row};
  const auto list_question = [&] {
    if (!find_question(reading.questions, question)) reading.questions.push_back(question);
  };
  const Answer* answer = find_answer(answers, question);
  if (answer != nullptr && std::holds_alternative<AnswerNo>(*answer)) {
    list_question();
    return;
  }
  if (cells.size() < 2) return;

  // A stretch of blank rows with data directly under a label counts once.
  std::size_t runs = 0;
  bool continuing = false;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const bool continues =
        cells[i].text.empty() && cells[i].has_data && (!cells[i - 1].text.empty() || continuing);
    if (continues && !continuing) ++runs;
    continuing = continues;
  }
  if (runs == 0) return;

  const decltype(Cell::text)* carried = nullptr;
  for (Cell& cell : cells) {
    if (!cell.text.empty()) {
      carried = &cell.text;
    } else if (cell.has_data && carried != nullptr) {
      cell.text = *carried;
    }
  }
  if (runs == 1) list_question();
}

}  // namespace

void fill_down(std::span<FillCell> cells, std::string_view column, std::uint32_t block_row,
               SheetReading& reading, const Answers& answers) {
  fill_cells_down(cells, column, block_row, reading, answers);
}

void fill_down(std::span<FillView> cells, std::string_view column, std::uint32_t block_row,
               SheetReading& reading, const Answers& answers) {
  fill_cells_down(cells, column, block_row, reading, answers);
}

}  // namespace kestrova
