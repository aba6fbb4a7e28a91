#include "backend/report.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/text_hash.h"
#include "base/text_numbering.h"
#include "core/match/matching.h"
#include "core/model/layout_kind.h"
#include "core/save/export.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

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

RowPage people_page(std::uint64_t from, std::uint64_t total) {
  const std::uint64_t last = total == 0 ? 0 : (total - 1) / kReportRows * kReportRows;
  const std::uint64_t start = std::min(from / kReportRows * kReportRows, last);
  return {start, std::min<std::uint64_t>(kReportRows, total - start)};
}

RowPage jobs_page(const std::vector<JobRow>& jobs, std::uint64_t from) {
  RowPage page;
  std::uint64_t names = 0;
  for (std::uint64_t i = 0; i < jobs.size(); ++i) {
    std::uint64_t row_names = 0;
    for (const JobCell& cell : jobs[i].cells) row_names += cell.people.size();
    if (page.count > 0 && (page.count == kReportJobRows || names + row_names > kReportJobNames)) {
      if (from < i) return page;
      page = {i, 0};
      names = 0;
    }
    ++page.count;
    names += row_names;
  }
  return page;
}

WeekPage week_page(const WeekView& week, ShownRows shown) {
  WeekPage page;
  page.dates = week.dates;
  page.working = week.working;
  const auto rows = [](const auto& all, RowPage at, std::uint64_t& start, std::uint64_t& total) {
    total = all.size();
    start = at.start;
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(at.start);
    return std::vector(first, first + static_cast<std::ptrdiff_t>(at.count));
  };
  page.people = rows(week.people, people_page(shown.people, week.people.size()), page.people_from,
                     page.people_total);
  page.jobs = rows(week.jobs, jobs_page(week.jobs, shown.jobs), page.jobs_from, page.jobs_total);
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
  if (analysis.error) report.error = std::string(read_error_sentence(analysis.error->error));
  report.notes = analysis.reading.notes;

  const std::size_t flags = std::min(analysis.findings.size(), kReportItems);
  report.flags.assign(analysis.findings.begin(),
                      analysis.findings.begin() + static_cast<std::ptrdiff_t>(flags));
  report.flags_more = analysis.findings.size() - flags + analysis.findings_more;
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
  report.editable = !analysis.error && entry_count(analysis) <= kEditableAssignments;
  return report;
}

}  // namespace kestrova
