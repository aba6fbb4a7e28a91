#pragma once
// The report: everything the page draws after a check, built from the session
// the check ran on and its analysis; report_json.h writes it for the page.
//
// It carries only what the page shows: one page of the week's people and of
// its jobs, the first findings, notes, chips and questions, and how many of
// each are left out. The saves, the diagnostics and kestrova-check work on
// the whole analysis instead.
//
// Pure: render_report takes no lock, touches no file and cannot fail; any
// thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/check/analysis.h"
#include "core/check/analyze.h"
#include "core/check/view.h"
#include "core/model/chip.h"
#include "core/model/session.h"

namespace kestrova {

// Off: a rule-based report with no model pass to follow (always, in this
// program). Pending: a rule-based report while a model pass runs. Done: the
// model pass's report.
enum class SmartState : std::uint8_t { Off = 0, Pending = 1, Done = 2 };

// "off", "pending", "done".
std::string_view smart_state_name(SmartState state);

// The status bar's line, and the payload of the "model" event.
inline constexpr std::string_view kStatusLine = "I'll ask you about any name or site I'm unsure of";

// The most assignments a reading may have for the page to offer its table
// editor; a larger schedule is edited in the user's spreadsheet.
inline constexpr std::size_t kEditableAssignments = 3'200;

// The most open questions a report carries, the most useful first. Thousands
// of near-identical names can raise hundreds of thousands of pair questions:
// nobody reads past the first hundred, and each answer brings the next ones
// up in the following check, so the rest are only counted.
inline constexpr std::size_t kReportQuestions = 100;

// The most findings, information notes and chips that no finding names a
// report carries, the first in the check's order; the rest are counted. The
// page lists no more than this of each, and a long schedule's findings run to
// thousands. A hundred is more than anyone reads on screen before saving the
// check, and each one carried is drawn with every new schedule.
inline constexpr std::size_t kReportItems = 100;

// The rows of the week's people a report carries: the page shows each table
// a page of rows at a time, and asks for another page (week_rows) rather than
// receive thousands of rows with every report.
inline constexpr std::size_t kReportRows = 50;
// The rows of the week's jobs a report carries: at most kReportJobRows, and
// no more than list kReportJobNames names in all. A job's row lists everyone
// on it each day, so a page of a large crew's jobs would carry many times the
// text of a page of people, while a screen shows only a few such rows.
inline constexpr std::size_t kReportJobRows = 25;
inline constexpr std::size_t kReportJobNames = 1'000;

// The first row of the page the page shows of the week's people and of its
// jobs. Any row may be asked for: the page that holds it is shown.
struct ShownRows {
  std::uint64_t people = 0;
  std::uint64_t jobs = 0;
  bool operator==(const ShownRows&) const = default;
};

// One page of a table's rows: where it starts and how many rows it holds.
struct RowPage {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  bool operator==(const RowPage&) const = default;
};

// The page of the week's people that holds row `from`, within `total` rows:
// pages of kReportRows rows. A row past the end gives the last page.
RowPage people_page(std::uint64_t from, std::uint64_t total);

// The page of `jobs` that holds row `from`. The pages run from the first row,
// each ending after kReportJobRows rows, or before the row that would take
// its names past kReportJobNames; a row with more than that stands on a page
// of its own. A row past the end gives the last page.
RowPage jobs_page(const std::vector<JobRow>& jobs, std::uint64_t from);

// The week view as the page shows it: every date, and one page of the
// people's rows and of the jobs' rows, with where each page starts and how
// many rows there are in all.
struct WeekPage {
  std::vector<Date> dates;
  std::vector<bool> working;  // one per date
  std::uint64_t people_from = 0;
  std::uint64_t people_total = 0;
  std::vector<PersonRow> people;
  std::uint64_t jobs_from = 0;
  std::uint64_t jobs_total = 0;
  std::vector<JobRow> jobs;
  bool operator==(const WeekPage&) const = default;
};

// The page of `week` that `shown` asks for, each start moved to its page's.
WeekPage week_page(const WeekView& week, ShownRows shown);

// One information note; its person and jobs are in the message.
struct InfoView {
  std::string label;
  Date date;
  std::string message;
  bool operator==(const InfoView&) const = default;
};

struct ChipView {
  std::uint64_t index = 0;  // its own position in the report's chips
  ChipKind kind = ChipKind::Person;
  std::string text;  // "Treating {written} as {treated}"
  std::string reason;
  bool operator==(const ChipView&) const = default;
};

// One of the user's earlier answers, the latest on its subject.
struct AnsweredQuestion {
  std::string subject;
  std::string text;
  std::string answer;       // "Yes", "No" or the picked text
  bool undid_chip = false;  // a No to a same-person or same-job pair nobody asks about now
  // The check still asks this question (a sheet, a date, a column): the page
  // shows it among the questions, as answered.
  bool still_asked = false;
  bool operator==(const AnsweredQuestion&) const = default;
};

struct ColumnView {
  std::string header;
  std::string role;
  bool day = false;  // a day column: the page shows a run of them as one entry
  bool operator==(const ColumnView&) const = default;
};

struct ReadingView {
  std::string sheet;
  std::optional<std::string> layout;  // the chosen layout's sentence
  std::vector<std::string> layout_options;
  std::vector<ColumnView> columns;
  bool roles_editable = false;
  std::vector<std::string> roles;   // every role label, in the order of kRoles
  std::vector<std::string> sheets;  // the first open sheet question's options
  bool operator==(const ReadingView&) const = default;
};

struct Report {
  std::uint64_t generation = 0;
  SmartState smart = SmartState::Off;
  std::string status_line;
  std::string name;
  std::optional<std::string> error;
  std::vector<std::string> notes;
  // The first kReportItems findings, one flag each; a finding's chips are
  // the indexes of its chips (ChipView::index).
  std::vector<Finding> flags;
  std::uint64_t flags_more = 0;  // findings beyond those carried
  std::vector<InfoView> info;    // the first kReportItems notes
  std::uint64_t info_more = 0;
  // The chips the carried flags name, and the first kReportItems that no
  // finding names, in the check's order; a chip named only by a finding
  // left out is left out too.
  std::vector<ChipView> chips;
  std::uint64_t chips_more = 0;  // chips no finding names, beyond those carried
  // The open questions (the check asks them and no answer on their subject
  // exists), the most useful first, at most kReportQuestions of them.
  std::vector<QuestionView> questions;
  std::uint64_t questions_more = 0;        // open questions beyond those carried
  std::vector<AnsweredQuestion> answered;  // oldest first, each where its latest answer stands
  WeekPage week;
  ReadingView reading;
  std::array<bool, 7> workdays{};  // Monday first
  std::vector<Date> days_off;      // ascending
  std::string save_name;
  bool editable = false;
  bool operator==(const Report&) const = default;
};

// The page's name for a source: "Pasted schedule" for a paste, otherwise the
// name the file or table carries.
std::string source_name(const Source& source);
// The sentence the page shows for a read error.
std::string_view read_error_sentence(ReadError error);

// The report carries the pages of the week that `shown` asks for.
Report render_report(const Session& session, const Analysis& analysis, std::uint64_t generation,
                     SmartState smart, ShownRows shown = {});

}  // namespace kestrova
