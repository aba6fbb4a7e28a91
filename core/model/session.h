#pragma once
// A check's session as plain values: the source, the settings, the user's
// questions and answers (its file form is in session_file.h). Every type owns
// its text and bytes; nothing here keeps a pointer into a caller's data. The
// calls are pure functions of their arguments, except the setters that change
// the Session they are given. find_answer's pointer stays valid while the
// Answers it points into are not changed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.h"
#include "core/model/chip.h"

namespace kestrova {

// ---------------------------------------------------------------------------
// Questions and answers

// Are two written names one person?
struct SamePerson {
  std::string a;
  std::string b;
  bool operator==(const SamePerson&) const = default;
};
// Are two written job names one job?
struct SameSite {
  std::string a;
  std::string b;
  bool operator==(const SameSite&) const = default;
};
// Which sheet of a workbook to check: the names offered and the one used.
struct PickSheet {
  std::vector<std::string> options;
  std::string chosen;
  bool operator==(const PickSheet&) const = default;
};
// Which of two readings of the layout is right: the sentences offered and the one used.
struct PickLayout {
  std::vector<std::string> options;
  std::string chosen;
  bool operator==(const PickLayout&) const = default;
};
// A day header whose weekday word disagrees with its date: the header as
// written and the date used.
struct WeekdayMismatch {
  std::string text;
  Date used;
  bool operator==(const WeekdayMismatch&) const = default;
};
// Do the blank cells of a column repeat the cell above? The column's header and
// the block's row as the layout reader numbers it.
struct FillDown {
  std::string column;
  std::uint32_t block_row = 0;
  bool operator==(const FillDown&) const = default;
};
// Does a column list people or jobs? The column as named to the user, the roles
// offered and the role used.
struct ColumnRole {
  std::string header;
  std::vector<std::string> options;
  std::string chosen;
  bool operator==(const ColumnRole&) const = default;
};

// What the list reader takes a column to hold, in the order the roles are
// offered to the user. Several columns may be Person; at most one is Job, Date
// or Day. StartTime and EndTime are the two ends of one time range.
enum class Role : std::uint8_t {
  Person = 0,
  Job = 1,
  Date = 2,
  Day = 3,
  Time = 4,
  StartTime = 5,
  EndTime = 6,
  Status = 7,
  Note = 8,
  Ignore = 9,
};

// Every role, in the order offered to the user.
inline constexpr std::array<Role, 10> kRoles = {
    Role::Person,    Role::Job,     Role::Date,   Role::Day,  Role::Time,
    Role::StartTime, Role::EndTime, Role::Status, Role::Note, Role::Ignore};

// The label a Column record carries and the user picks: "Person", "Job",
// "Date", "Day", "Time", "Start time", "End time", "Status", "Note", "Ignore".
std::string_view role_label(Role role);
// The role a picked text means: the role whose folded label equals the folded
// pick; "site" also means Job; anything else means none.
std::optional<Role> role_from_pick(std::string_view pick);
// A cell text that could not be placed and was left out.
struct CellMeaning {
  std::string text;
  bool operator==(const CellMeaning&) const = default;
};
// Pasted free-form text that cannot be read.
struct PasteAsTable {
  bool operator==(const PasteAsTable&) const = default;
};

// Every text holds exactly what the reader or the matcher found; only the
// subject key normalises.
using Question = std::variant<SamePerson, SameSite, PickSheet, PickLayout, WeekdayMismatch,
                              FillDown, ColumnRole, CellMeaning, PasteAsTable>;

struct AnswerYes {
  bool operator==(const AnswerYes&) const = default;
};
struct AnswerNo {
  bool operator==(const AnswerNo&) const = default;
};
struct AnswerPick {
  std::string text;
  bool operator==(const AnswerPick&) const = default;
};
using Answer = std::variant<AnswerYes, AnswerNo, AnswerPick>;

// One answer with a full copy of the question as it stood when it was answered.
struct AnswerItem {
  Question question;
  Answer answer;
  bool operator==(const AnswerItem&) const = default;
};

// The user's answers, oldest first. Several items may share a subject; the
// latest of them counts.
struct Answers {
  std::vector<AnswerItem> items;
  bool operator==(const Answers&) const = default;
};

// Each question kind's tag, in the order of Question's alternatives: its name
// in JSON and the first part of its subject key.
inline constexpr std::array<std::string_view, std::variant_size_v<Question>> kQuestionTags = {
    "same_person", "same_site",   "pick_sheet",   "pick_layout",   "weekday_mismatch",
    "fill_down",   "column_role", "cell_meaning", "paste_as_table"};
// The question's tag.
std::string_view question_tag(const Question& question);

// The text that identifies a question across checks.
std::string subject_key(const Question& question);
// A text as it stands in a subject key: spaces collapsed, lower case, accents kept.
std::string normal_form(std::string_view text);
// The pair part of a same-person or same-job key: both names normalised, the
// smaller (bytewise) first, joined by "|".
std::string pair_key(std::string_view a, std::string_view b);
// The answer of the latest item on the question's subject, or null.
const Answer* find_answer(const Answers& answers, const Question& question);
// Whether the list holds a question equal field by field to the given one.
bool find_question(std::span<const Question> questions, const Question& question);
// The question a match chip stands for: same job for a job chip, otherwise same
// person, with the written form first.
Question chip_question(const Chip& chip);
Question clone_question(const Question& question);
// Removes every item whose question has the given subject key.
void forget_answer(Answers& answers, std::string_view subject);

// ---------------------------------------------------------------------------
// Question texts

// A question as shown to the user. The text carries schedule text as written:
// whoever shows it must show it as text, never as markup.
struct QuestionView {
  std::string subject;
  std::string text;
  std::vector<std::string> options;
  std::optional<std::string> current;
  Question question;
  bool operator==(const QuestionView&) const = default;
};

QuestionView question_view(const Question& question);
// What a question says (its view's text, options and current choice) without
// its subject key or a copy of the question.
struct QuestionWording {
  std::string text;
  std::vector<std::string> options;
  std::optional<std::string> current;
};
QuestionWording question_wording(const Question& question);
// The same wording written into `view` in place of what it held, its texts'
// room kept: for writing many questions one after another.
void question_wording(const Question& question, QuestionWording& view);
std::string answer_label(const Answer& answer);
std::vector<std::string> yes_no_options();

// ---------------------------------------------------------------------------
// Session, source and settings

// A file the user opened or dropped: its name and its whole contents.
struct FileSource {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool operator==(const FileSource&) const = default;
};
// Text the user pasted, as given.
struct PasteSource {
  std::string text;
  bool operator==(const PasteSource&) const = default;
};
// The example week or a schedule edited in the table editor: a name to show and
// the rows as tab-separated lines (rows_to_tsv).
struct TableSource {
  std::string name;
  std::string text;
  bool operator==(const TableSource&) const = default;
};
using Source = std::variant<FileSource, PasteSource, TableSource>;

struct Settings {
  std::array<bool, 7> workdays{};  // Monday first
  std::set<Date> days_off;         // off for everyone, whatever the weekday
  Date today;
  // A working date: its weekday is a workday and it is no day off for everyone.
  bool is_working_date(Date date) const {
    return workdays[date.weekday()] && !days_off.contains(date);
  }
  bool operator==(const Settings&) const = default;
};

inline constexpr std::uint32_t kSessionVersion = 1;

struct Session {
  std::uint32_t version = kSessionVersion;
  Source source;
  Answers answers;
  Settings settings;
  bool operator==(const Session&) const = default;
};

// Rows for the table editor.
using TableRows = std::vector<std::vector<std::string>>;

// Turns the source into a table of the edited rows, named after what it was.
void edited_source(Source& source, const TableRows& rows);
inline void edited_source(Session& session, const TableRows& rows) {
  edited_source(session.source, rows);
}
// Tab-separated rows, each ending "\n"; cells with a tab, a line break or a
// double quote are quoted.
std::string rows_to_tsv(const TableRows& rows);
// Adds the date to the days off, or removes it when it is there.
void flip_day_off(Session& session, Date date);
void set_sheet_answer(Session& session, std::string_view sheet);
void set_layout_answer(Session& session, std::string_view layout);
void set_role_answer(Session& session, std::string_view header, std::string_view role);

}  // namespace kestrova
