#include "backend/report.h"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/json_writer.h"
#include "base/text_hash.h"
#include "base/text_numbering.h"
#include "core/layout/layout.h"
#include "core/match/matching.h"
#include "core/save/export.h"
#include "core/session/session_json.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// The finding kind as the page names it.
std::string_view finding_kind_value(FindingKind kind) {
  switch (kind) {
    case FindingKind::DoubleBooked:
      return "double_booked";
    case FindingKind::AssignedWhileOff:
      return "assigned_while_off";
    case FindingKind::NotBooked:
      return "not_booked";
    case FindingKind::Unstaffed:
      return "unstaffed";
  }
  return "double_booked";
}

// The answers the layout select records carry a question without options; the
// page shows that choice in its select, not among the answers.
bool recorded_by_layout_select(const Question& question) {
  if (const auto* q = std::get_if<PickLayout>(&question)) return q->options.empty();
  return false;
}

// A choice made with a column's role select. It is listed among the answers
// all the same: a role that loses the whole reading also takes the selects
// away, and the answer's Change is then the one way back.
const ColumnRole* role_select_choice(const Question& question) {
  const auto* q = std::get_if<ColumnRole>(&question);
  return q != nullptr && q->options.empty() ? q : nullptr;
}

bool is_pair_question(const Question& question) {
  return std::holds_alternative<SamePerson>(question) || std::holds_alternative<SameSite>(question);
}

// The subject of every answer, the latest first: an answer hides the older
// answers to its subject.
std::vector<std::pair<std::string, const AnswerItem*>> latest_answers(const Answers& answers) {
  std::vector<std::pair<std::string, const AnswerItem*>> out;
  std::set<std::string> met;
  for (auto item = answers.items.rbegin(); item != answers.items.rend(); ++item) {
    std::string subject = subject_key(item->question);
    if (met.insert(subject).second) out.emplace_back(std::move(subject), &*item);
  }
  return out;
}

// The check's questions split by their subjects: those no answer covers yet,
// and the answered subjects the check still asks about. Subject keys are
// worked out only when there are answers to compare them with.
struct AskedQuestions {
  std::vector<const Question*> open;
  std::set<std::string> answered;  // answered subjects that are still asked
  std::set<std::string> asked;     // every subject asked, when there are answers
};

AskedQuestions asked_questions(const std::vector<Question>& questions,
                               const std::set<std::string>& answered_subjects) {
  AskedQuestions out;
  out.open.reserve(questions.size());
  for (const Question& q : questions) {
    if (answered_subjects.empty()) {
      out.open.push_back(&q);
      continue;
    }
    std::string subject = subject_key(q);
    if (answered_subjects.contains(subject)) {
      out.answered.insert(subject);
    } else {
      out.open.push_back(&q);
    }
    out.asked.insert(std::move(subject));
  }
  return out;
}

// The latest answer per subject, oldest first, each at the place of the latest
// answer to its subject.
std::vector<AnsweredQuestion> answered_questions(
    const std::vector<std::pair<std::string, const AnswerItem*>>& latest,
    const AskedQuestions& asked) {
  std::vector<AnsweredQuestion> out;
  for (const auto& [subject, item] : latest) {
    // A newer answer on the subject hides the older ones, also when that
    // newer answer is itself left out here.
    if (recorded_by_layout_select(item->question)) continue;
    AnsweredQuestion& a = out.emplace_back();
    a.undid_chip = is_pair_question(item->question) &&
                   std::holds_alternative<AnswerNo>(item->answer) && !asked.asked.contains(subject);
    a.still_asked = asked.answered.contains(subject);
    if (const ColumnRole* role = role_select_choice(item->question)) {
      a.text = "What \u201c" + role->header + "\u201d holds";
    } else {
      a.text = question_view(item->question).text;
    }
    a.answer = answer_label(item->answer);
    a.subject = subject;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Whether a name stands in a finding, compared by folded form. Many findings
// and questions name the same person or job: each name is numbered in an open
// table, and folded once.
class FindingNames {
 public:
  explicit FindingNames(const std::vector<Finding>& findings) {
    for (const Finding& f : findings) {
      if (f.person) add(*f.person);
      if (f.site) add(*f.site);
      for (const std::string& site : f.sites) add(site);
    }
  }

  bool contains(const std::string& name) {
    std::int8_t& known = known_of(name);
    if (known == kUnknown) known = !folded_.empty() && folded_.contains(fold_text(name));
    return known == 1;
  }

 private:
  static constexpr std::int8_t kUnknown = -1;

  void add(const std::string& name) {
    std::int8_t& known = known_of(name);
    if (known != 1) {
      known = 1;
      folded_.insert(fold_text(name));
    }
  }

  std::int8_t& known_of(const std::string& name) {
    const auto [number, is_new] = numbers_.number(name);
    if (is_new) known_.push_back(kUnknown);
    return known_[number];
  }

  // The names, which outlive this, by number (the empty name is 0), and
  // whether each stands in a finding: 1 yes, 0 no, or not yet known.
  TextNumbering numbers_;
  std::vector<std::int8_t> known_ = {kUnknown};
  std::unordered_set<std::string, TextHash, std::equal_to<>> folded_;
};

// The names of a pair question, or none for any other question.
std::optional<std::pair<const std::string*, const std::string*>> pair_names(
    const Question& question) {
  if (const auto* q = std::get_if<SamePerson>(&question)) return std::pair(&q->a, &q->b);
  if (const auto* q = std::get_if<SameSite>(&question)) return std::pair(&q->a, &q->b);
  return std::nullopt;
}

// The open questions the report carries, the most useful first, and how many
// are left out. Answering the reading's own questions decides how the whole
// schedule is read; a pair with a name that stands in a finding may settle
// that finding; any other pair only tidies the names. Within one kind of
// usefulness the check's order holds. Pairs are looked at only until enough
// useful ones are found: a list of many names asks thousands.
std::vector<QuestionView> carried_questions(const std::vector<const Question*>& open,
                                            const std::vector<Finding>& findings,
                                            std::uint64_t& left_out) {
  const std::size_t kept = std::min(open.size(), kReportQuestions);
  left_out = open.size() - kept;
  std::vector<const Question*> chosen, tidy;
  chosen.reserve(kept);
  for (const Question* q : open) {
    if (chosen.size() == kept) break;
    if (!pair_names(*q)) chosen.push_back(q);
  }
  if (chosen.size() < kept) {
    FindingNames finding_names(findings);
    for (const Question* q : open) {
      if (chosen.size() == kept) break;
      const auto names = pair_names(*q);
      if (!names) continue;
      if (finding_names.contains(*names->first) || finding_names.contains(*names->second)) {
        chosen.push_back(q);
      } else if (tidy.size() < kept) {
        tidy.push_back(q);
      }
    }
    tidy.resize(std::min(tidy.size(), kept - chosen.size()));
    chosen.insert(chosen.end(), tidy.begin(), tidy.end());
  }
  std::vector<QuestionView> out;
  out.reserve(kept);
  for (const Question* q : chosen) out.push_back(question_view(*q));
  return out;
}

ReadingView reading_view(const Analysis& analysis) {
  const Reading& reading = analysis.reading;
  ReadingView view;
  view.sheet = reading.sheet;
  if (reading.layout) view.layout = std::string(layout_sentence(*reading.layout));
  view.layout_options = reading.layout_options;
  for (const Column& column : reading.columns) {
    view.columns.push_back({column.header, column.role, column.day});
  }
  view.roles_editable = reading.layout == LayoutKind::LongList;
  for (const Role role : kRoles) view.roles.emplace_back(role_label(role));
  for (const Question& q : analysis.questions) {
    if (const auto* pick = std::get_if<PickSheet>(&q)) {
      view.sheets = pick->options;
      break;
    }
  }
  return view;
}

void write_texts(JsonWriter& w, const TextList& texts) {
  w.open_array();
  for (const std::string_view text : texts) w.text(text);
  w.close_array();
}

// The compact text of a person cell without items: unmarked, then marked red
// and amber.
std::array<std::string, 3> bare_person_cells() {
  std::array<std::string, 3> out;
  for (std::size_t k = 0; k < out.size(); ++k) {
    JsonWriter w;
    w.open_object();
    w.key("items");
    w.open_array();
    w.close_array();
    if (k > 0) {
      w.key("mark");
      w.text(cell_mark_name(static_cast<CellMark>(k - 1)));
    }
    w.close_object();
    out[k] = w.take();
  }
  return out;
}

// The end of the run of cells that starts at `from`: the cells after it that
// `alike` finds written as it is.
template <typename Cell, typename Alike>
std::size_t run_end(const std::vector<Cell>& cells, std::size_t from, Alike alike) {
  std::size_t end = from + 1;
  while (end < cells.size() && alike(cells[from], cells[end])) ++end;
  return end;
}

// Where a long report goes out in pieces: after each row of its long lists,
// the text written so far is handed on once it is a piece long. Without a
// sink the text is kept whole.
struct HandOn {
  const std::function<void(std::string_view)>* sink = nullptr;
  void operator()(JsonWriter& w) const {
    if (sink != nullptr) w.hand_on(*sink, kReportPiece);
  }
};

template <typename Row>
using RowSpan = std::span<const Row>;

void write_person_rows(JsonWriter& w, RowSpan<PersonRow> rows, const HandOn& hand_on) {
  const std::array<std::string, 3> bare_cells = bare_person_cells();
  w.open_array();
  for (const PersonRow& row : rows) {
    w.open_object();
    w.key("name");
    w.text(row.name);
    w.key("kind");
    w.text(person_kind_name(row.kind));
    w.key("cells");
    w.open_array();
    const std::vector<PersonCell>& cells = row.cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Most of a large week is days without items, empty or only marked (a
      // person not booked): each is one of three texts (in the compact
      // layout, the only one the report is written in), and a run of the
      // same one is written at once.
      if (cells[i].items.empty()) {
        const std::optional<CellMark> mark = cells[i].mark;
        const std::size_t end = run_end(cells, i, [](const PersonCell& a, const PersonCell& b) {
          return b.items.empty() && b.mark == a.mark;
        });
        w.raw_repeated(bare_cells[mark ? 1 + static_cast<std::size_t>(*mark) : 0], end - i);
        i = end - 1;
        continue;
      }
      const PersonCell& cell = cells[i];
      w.open_object();
      w.key("items");
      write_texts(w, cell.items);
      if (cell.mark) {
        w.key("mark");
        w.text(cell_mark_name(*cell.mark));
      }
      w.close_object();
    }
    w.close_array();
    w.close_object();
    hand_on(w);
  }
  w.close_array();
}

void write_job_rows(JsonWriter& w, RowSpan<JobRow> rows, const HandOn& hand_on) {
  w.open_array();
  for (const JobRow& row : rows) {
    w.open_object();
    w.key("name");
    w.text(row.name);
    w.key("cells");
    w.open_array();
    const std::vector<JobCell>& cells = row.cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const JobCell& cell = cells[i];
      if (cell.people.empty()) {
        const std::size_t end = run_end(cells, i, [](const JobCell& a, const JobCell& b) {
          return b.people.empty() && b.unstaffed == a.unstaffed;
        });
        w.raw_repeated(cell.unstaffed ? R"({"people":[],"unstaffed":true})"
                                      : R"({"people":[],"unstaffed":false})",
                       end - i);
        i = end - 1;
        continue;
      }
      w.open_object();
      w.key("people");
      write_texts(w, cell.people);
      w.key("unstaffed");
      w.boolean(cell.unstaffed);
      w.close_object();
    }
    w.close_array();
    w.close_object();
    hand_on(w);
  }
  w.close_array();
}

void write_week(JsonWriter& w, const WeekPage& week, const HandOn& hand_on) {
  w.open_object();
  w.key("dates");
  w.open_array();
  for (Date date : week.dates) w.text(iso(date));
  w.close_array();
  w.key("working");
  w.open_array();
  for (bool working : week.working) w.boolean(working);
  w.close_array();
  w.key("people_from");
  w.number(week.people_from);
  w.key("people_total");
  w.number(week.people_total);
  w.key("people");
  write_person_rows(w, week.people, hand_on);
  w.key("jobs_from");
  w.number(week.jobs_from);
  w.key("jobs_total");
  w.number(week.jobs_total);
  w.key("jobs");
  write_job_rows(w, week.jobs, hand_on);
  w.close_object();
}

void write_reading(JsonWriter& w, const ReadingView& reading) {
  w.open_object();
  w.key("sheet");
  w.text(reading.sheet);
  w.key("layout");
  w.optional(reading.layout);
  w.key("layout_options");
  w.texts(reading.layout_options);
  w.key("columns");
  w.open_array();
  for (const ColumnView& column : reading.columns) {
    w.open_object();
    w.key("header");
    w.text(column.header);
    w.key("role");
    w.text(column.role);
    w.key("day");
    w.boolean(column.day);
    w.close_object();
  }
  w.close_array();
  w.key("roles_editable");
  w.boolean(reading.roles_editable);
  w.key("roles");
  w.texts(reading.roles);
  w.key("sheets");
  w.texts(reading.sheets);
  w.close_object();
}

}  // namespace

std::string_view smart_state_name(SmartState state) {
  switch (state) {
    case SmartState::Off:
      return "off";
    case SmartState::Pending:
      return "pending";
    case SmartState::Done:
      return "done";
  }
  return "off";
}

std::string source_name(const Source& source) {
  if (const auto* file = std::get_if<FileSource>(&source)) return file->name;
  if (const auto* table = std::get_if<TableSource>(&source)) return table->name;
  return "Pasted schedule";
}

std::string_view read_error_sentence(ReadError error) {
  switch (error) {
    case ReadError::EmptyFile:
      return "That file is empty.";
    case ReadError::NotASchedule:
      return "I couldn't find a schedule in that file: no column or row of dates or weekdays next "
             "to names. If it's a picture or a PDF, copy the cells from the spreadsheet instead "
             "and "
             "paste them here.";
    case ReadError::Unreadable:
      return "I can't read that file. Save it from your spreadsheet as .xlsx or .csv, or copy the "
             "cells and paste them here.";
    case ReadError::TooLarge:
      return "That file is too large for me to check. Keep only the schedule in it, or copy "
             "the schedule's cells and paste them here.";
  }
  return "I can't read that file.";
}

std::uint64_t page_start(std::uint64_t from, std::uint64_t total) {
  const std::uint64_t last = total == 0 ? 0 : (total - 1) / kReportRows * kReportRows;
  return std::min(from / kReportRows * kReportRows, last);
}

WeekPage week_page(const WeekView& week, ShownRows shown) {
  WeekPage page;
  page.dates = week.dates;
  page.working = week.working;
  const auto rows = [](const auto& all, std::uint64_t from, std::uint64_t& start,
                       std::uint64_t& total) {
    total = all.size();
    start = page_start(from, total);
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(start);
    return std::vector(first, first + static_cast<std::ptrdiff_t>(
                                          std::min<std::uint64_t>(kReportRows, total - start)));
  };
  page.people = rows(week.people, shown.people, page.people_from, page.people_total);
  page.jobs = rows(week.jobs, shown.jobs, page.jobs_from, page.jobs_total);
  return page;
}

namespace {

// The chips the page shows with the first `flags` findings: those the carried
// findings name, then the first kReportItems that no finding names at all (a
// chip named only by a finding left out shows nowhere). Counts the chips no
// finding names that are left out.
std::vector<ChipView> carried_chips(const Analysis& analysis, std::size_t flags,
                                    std::uint64_t& left_out) {
  enum class Named : std::uint8_t { No, Carried, LeftOut };
  std::vector<Named> named(analysis.chips.size(), Named::No);
  for (std::size_t i = 0; i < analysis.findings.size(); ++i) {
    for (const std::uint64_t chip : analysis.findings[i].chips) {
      if (chip >= named.size()) continue;
      if (i < flags) {
        named[chip] = Named::Carried;
      } else if (named[chip] == Named::No) {
        named[chip] = Named::LeftOut;
      }
    }
  }
  std::vector<ChipView> out;
  std::size_t loose = 0;
  left_out = 0;
  for (std::size_t i = 0; i < analysis.chips.size(); ++i) {
    if (named[i] == Named::LeftOut) continue;
    if (named[i] == Named::No && ++loose > kReportItems) {
      ++left_out;
      continue;
    }
    const Chip& chip = analysis.chips[i];
    out.push_back({i, chip.kind, "Treating " + chip.written + " as " + chip.treated,
                   std::string(match_reason_label(chip.reason))});
  }
  return out;
}

}  // namespace

Report render_report(const Session& session, const Analysis& analysis, std::uint64_t generation,
                     SmartState smart, ShownRows shown) {
  Report report;
  report.generation = generation;
  report.smart = smart;
  report.status_line = kStatusLine;
  report.name = source_name(session.source);
  if (analysis.error) report.error = std::string(read_error_sentence(*analysis.error));
  report.notes = analysis.reading.notes;

  const std::size_t flags = std::min(analysis.findings.size(), kReportItems);
  report.flags.assign(analysis.findings.begin(),
                      analysis.findings.begin() + static_cast<std::ptrdiff_t>(flags));
  report.flags_more = analysis.findings.size() - flags;
  const std::size_t notes = std::min(analysis.info.size(), kReportItems);
  report.info.reserve(notes);
  for (std::size_t i = 0; i < notes; ++i) {
    const InfoNote& note = analysis.info[i];
    report.info.push_back({std::string(overlap_label(note.kind)), note.date, note.message});
  }
  report.info_more = analysis.info.size() - notes;
  report.chips = carried_chips(analysis, flags, report.chips_more);
  const auto latest = latest_answers(session.answers);
  std::set<std::string> answered_subjects;
  for (const auto& answer : latest) answered_subjects.insert(answer.first);
  AskedQuestions asked = asked_questions(analysis.questions, answered_subjects);
  report.questions = carried_questions(asked.open, analysis.findings, report.questions_more);
  report.questions_more += analysis.questions_more;
  report.answered = answered_questions(latest, asked);

  report.week = week_page(analysis.week, shown);
  report.reading = reading_view(analysis);
  report.workdays = session.settings.workdays;
  report.days_off.assign(session.settings.days_off.begin(), session.settings.days_off.end());
  report.save_name = default_save_name(analysis, session.settings);
  report.editable = !analysis.error && analysis.reading.assignments.size() <= kEditableAssignments;
  return report;
}

namespace {

// A little more than the length of the report's text, as if none of it needed
// escaping: its texts and the bytes around each. A large week is megabytes,
// and written into room made once it is not copied again at each doubling.
std::size_t report_size_hint(const Report& report) {
  std::size_t n = 4096 + report.name.size() + report.save_name.size();
  for (const std::string& note : report.notes) n += note.size() + 3;
  for (const Finding& f : report.flags) {
    n += 160 + finding_label(f.kind).size() + f.message.size() + (f.person ? f.person->size() : 0) +
         (f.site ? f.site->size() : 0) + 21 * f.chips.size();
    for (const std::string& site : f.sites) n += site.size() + 3;
  }
  for (const InfoView& note : report.info) n += 60 + note.label.size() + note.message.size();
  for (const ChipView& chip : report.chips) n += 80 + chip.text.size() + chip.reason.size();
  for (const QuestionView& view : report.questions) {
    n += 512 + view.subject.size() + view.text.size();
    for (const std::string& option : view.options) n += option.size() + 3;
  }
  for (const AnsweredQuestion& a : report.answered)
    n += 100 + a.subject.size() + a.text.size() + a.answer.size();
  const WeekPage& week = report.week;
  n += 20 * week.dates.size();
  // A cell's texts are written as about twice their bytes at most (quotes and
  // a comma around each, one length byte each in the list).
  for (const PersonRow& row : week.people) {
    n += 48 + row.name.size();
    for (const PersonCell& cell : row.cells) n += 28 + 2 * cell.items.bytes();
  }
  for (const JobRow& row : week.jobs) {
    n += 32 + row.name.size();
    for (const JobCell& cell : row.cells) n += 32 + 2 * cell.people.bytes();
  }
  for (const ColumnView& column : report.reading.columns)
    n += 40 + column.header.size() + column.role.size();
  for (const std::string& option : report.reading.layout_options) n += option.size() + 3;
  for (const std::string& sheet : report.reading.sheets) n += sheet.size() + 3;
  return n;
}

// The kind and label members of a flag of each kind, as they are written
// in a compact object.
std::array<std::string, 4> flag_kind_members() {
  static_assert(static_cast<std::size_t>(FindingKind::Unstaffed) == 3, "one text for each kind");
  std::array<std::string, 4> out;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto kind = static_cast<FindingKind>(k);
    JsonWriter w;
    w.open_object();
    const std::size_t from = w.size();
    w.key("kind");
    w.text(finding_kind_value(kind));
    w.key("label");
    w.text(finding_label(kind));
    out[k] = std::string(w.written_since(from));
  }
  return out;
}

// A question as the page shows it; only the question itself, a few members
// led by its type, goes through the tree of its session form.
void write_question_view(JsonWriter& w, const QuestionView& view) {
  w.open_object();
  w.key("subject");
  w.text(view.subject);
  w.key("text");
  w.text(view.text);
  w.key("options");
  w.texts(view.options);
  if (view.current) {
    w.key("current");
    w.text(*view.current);
  }
  w.key("question");
  w.raw(json_text(question_json(view.question)));
  w.close_object();
}

void write_report_json(JsonWriter& w, const Report& report, const HandOn& hand_on) {
  w.open_object();
  w.key("generation");
  w.number(report.generation);
  w.key("smart");
  w.text(smart_state_name(report.smart));
  w.key("status_line");
  w.text(report.status_line);
  w.key("name");
  w.text(report.name);
  w.key("error");
  w.optional(report.error);
  w.key("notes");
  w.texts(report.notes);
  w.key("flags");
  w.open_array();
  // A flag's kind and label are the same words for every flag of its kind,
  // and flags come in date order: each is written once and copied.
  const auto kind_members = flag_kind_members();
  std::optional<Date> last_date;
  std::string date_text;
  for (const Finding& f : report.flags) {
    w.open_object();
    // Two members as compact text: the object's first, so no comma before.
    w.raw(kind_members[static_cast<std::size_t>(f.kind)]);
    w.key("date");
    if (f.date != last_date) {
      last_date = f.date;
      date_text = iso(f.date);
    }
    w.text(date_text);
    w.key("message");
    w.text(f.message);
    w.key("person");
    w.optional(f.person);
    w.key("site");
    w.optional(f.site);
    if (f.sites.empty() && f.chips.empty()) {
      // Most flags list no other jobs and no matches: both members at once.
      w.raw(R"("sites":[],"chips":[])");
    } else {
      w.key("sites");
      w.texts(f.sites);
      w.key("chips");
      w.open_array();
      for (std::uint64_t chip : f.chips) w.number(chip);
      w.close_array();
    }
    w.close_object();
    hand_on(w);
  }
  w.close_array();
  w.key("flags_more");
  w.number(report.flags_more);
  w.key("info");
  w.open_array();
  for (const InfoView& note : report.info) {
    w.open_object();
    w.key("label");
    w.text(note.label);
    w.key("date");
    w.text(iso(note.date));
    w.key("message");
    w.text(note.message);
    w.close_object();
    hand_on(w);
  }
  w.close_array();
  w.key("info_more");
  w.number(report.info_more);
  w.key("chips");
  w.open_array();
  for (const ChipView& chip : report.chips) {
    w.open_object();
    w.key("index");
    w.number(chip.index);
    w.key("kind");
    w.text(chip.kind == ChipKind::Person ? "person" : "site");
    w.key("text");
    w.text(chip.text);
    w.key("reason");
    w.text(chip.reason);
    w.close_object();
    hand_on(w);
  }
  w.close_array();
  w.key("chips_more");
  w.number(report.chips_more);
  w.key("questions");
  w.open_array();
  for (const QuestionView& view : report.questions) write_question_view(w, view);
  w.close_array();
  w.key("questions_more");
  w.number(report.questions_more);
  w.key("answered");
  w.open_array();
  for (const AnsweredQuestion& a : report.answered) {
    w.open_object();
    w.key("subject");
    w.text(a.subject);
    w.key("text");
    w.text(a.text);
    w.key("answer");
    w.text(a.answer);
    w.key("undid_chip");
    w.boolean(a.undid_chip);
    w.key("still_asked");
    w.boolean(a.still_asked);
    w.close_object();
  }
  w.close_array();
  w.key("week");
  write_week(w, report.week, hand_on);
  w.key("reading");
  write_reading(w, report.reading);
  w.key("workdays");
  w.open_array();
  for (bool workday : report.workdays) w.boolean(workday);
  w.close_array();
  w.key("days_off");
  w.open_array();
  for (Date date : report.days_off) w.text(iso(date));
  w.close_array();
  w.key("save_name");
  w.text(report.save_name);
  w.key("editable");
  w.boolean(report.editable);
  w.close_object();
}

}  // namespace

std::string report_text(const Report& report) {
  JsonWriter w;
  w.reserve(report_size_hint(report));
  write_report_json(w, report, HandOn{});
  return w.take();
}

void write_report(const Report& report, const std::function<void(std::string_view)>& piece) {
  JsonWriter w;
  w.reserve(2 * kReportPiece);
  write_report_json(w, report, HandOn{&piece});
  w.hand_on(piece, 1);
}

std::string week_rows_text(const WeekView& week, WeekList list, std::uint64_t from,
                           std::uint64_t generation) {
  const bool people = list == WeekList::People;
  const std::uint64_t total = people ? week.people.size() : week.jobs.size();
  const std::uint64_t start = page_start(from, total);
  const std::uint64_t count = std::min<std::uint64_t>(kReportRows, total - start);
  JsonWriter w;
  w.open_object();
  w.key("generation");
  w.number(generation);
  w.key("list");
  w.text(people ? "people" : "jobs");
  w.key("from");
  w.number(start);
  w.key("total");
  w.number(total);
  w.key("rows");
  if (people) {
    write_person_rows(w, RowSpan<PersonRow>(week.people).subspan(start, count), HandOn{});
  } else {
    write_job_rows(w, RowSpan<JobRow>(week.jobs).subspan(start, count), HandOn{});
  }
  w.close_object();
  return w.take();
}

std::string json_text(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrova
