#pragma once
// The report: everything the page draws after a check, built from the session
// the check ran on and its analysis, and sent as JSON (keys in field order;
// dates as YYYY-MM-DD; an absent value is null, except a question's "current"
// and a week cell's "mark", which are left out).
//
// Pure: render_report takes no lock, touches no file and cannot fail; any
// thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/check/analysis.h"
#include "core/check/analyze.h"
#include "core/check/view.h"
#include "core/session/chip.h"
#include "core/session/session.h"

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
// nobody reads past the first few hundred, and each answer brings the next
// ones up in the following check, so the rest are only counted.
inline constexpr std::size_t kReportQuestions = 200;

// A part of an analysis the report sends as it stands: shared with the
// stored analysis, not copied (a large schedule's findings and week are
// megabytes). Read-only; equal when the parts are equal.
template <typename T>
class SharedPart {
 public:
  // An empty part, shared by every report without one.
  SharedPart() : part_(std::shared_ptr<const T>(), &empty()) {}
  // A part of what `owner` holds, which it keeps alive.
  template <typename Owner>
  SharedPart(std::shared_ptr<const Owner> owner, const T& part) : part_(std::move(owner), &part) {}
  const T& operator*() const { return *part_; }
  const T* operator->() const { return part_.get(); }
  friend bool operator==(const SharedPart& a, const SharedPart& b) { return *a == *b; }

 private:
  static const T& empty() {
    static const T none;
    return none;
  }
  std::shared_ptr<const T> part_;
};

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
  // One flag a finding; a finding's chips are positions in the report's chips.
  SharedPart<std::vector<Finding>> flags;
  std::vector<InfoView> info;
  std::vector<ChipView> chips;
  // The open questions (the check asks them and no answer on their subject
  // exists), the most useful first, at most kReportQuestions of them.
  std::vector<QuestionView> questions;
  std::uint64_t questions_more = 0;        // open questions beyond those carried
  std::vector<AnsweredQuestion> answered;  // oldest first, each where its latest answer stands
  SharedPart<WeekView> week;               // written without its entry names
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

// The report shares the findings and the week of the analysis.
Report render_report(const Session& session, std::shared_ptr<const Analysis> analysis,
                     std::uint64_t generation, SmartState smart);
// The same of an analysis that is not kept: the report shares a copy of it.
Report render_report(const Session& session, const Analysis& analysis, std::uint64_t generation,
                     SmartState smart);

// The report as compact JSON text, written without building a tree.
std::string report_text(const Report& report);
// The same text handed to `piece` in order, in pieces of at least
// kReportPiece bytes but the last, each ending between two characters: a
// report of a long schedule runs to megabytes and goes out without being
// held whole.
inline constexpr std::size_t kReportPiece = std::size_t{128} << 10;
void write_report(const Report& report, const std::function<void(std::string_view)>& piece);
// Compact JSON text; a text that is not UTF-8 has its bad bytes replaced.
std::string json_text(const nlohmann::ordered_json& json);

}  // namespace kestrova
