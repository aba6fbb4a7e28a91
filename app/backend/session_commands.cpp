/*
 * Implements the session commands on top of AppState's two locks: each command copies or edits
 * under state.session or state.analysis in a short scope, lets it go, and then calls
 * refresh_report outside any lock. Questions and chips are looked up in the stored analysis, which
 * is what the page was last shown, while answers are written into the session, so an answer is
 * always checked against the latest stored analysis. Commands that can refuse return their
 * std::unexpected sentence before edit_session, open_session or log_line runs.
 */
#include "backend/session_commands.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "backend/refresh.h"
#include "core/check/example.h"
#include "core/check/pipeline.h"
#include "core/read/read_source.h"
#include "core/text/text.h"
#include "platform/read_file.h"

namespace kestrova {

namespace {

// The first question of the stored analysis with this subject, copied.
std::optional<Question> stored_question(AppState& state, std::string_view subject) {
  // Returning a copy lets the analysis lock go before append_answer takes the session lock, so the
  // two are never held together.
  Guard stored(state.analysis);
  for (const Question& q : stored->analysis->questions) {
    // Only the first question with this subject_key is used; later ones with the same subject are
    // never reached.
    if (subject_key(q) == subject) return q;
  }
  return std::nullopt;
}

// These kinds take the option text itself as the answer; every other question kind is treated as
// yes or no.
bool answered_by_pick(const Question& question) {
  return std::holds_alternative<PickSheet>(question) ||
         std::holds_alternative<PickLayout>(question) ||
         std::holds_alternative<ColumnRole>(question);
}

// Appends rather than replaces, so an earlier answer on the same subject stays in the list behind
// the new one.
void append_answer(AppState& state, Question question, Answer answer) {
  edit_session(state, [&](Session& session) {
    session.answers.items.push_back({std::move(question), std::move(answer)});
  });
}

}  // namespace

Settings fresh_settings(AppState& state) {
  // The copy is made under the session lock and released on return, before paste calls
  // open_session.
  Guard session(state.session);
  if (!session->has_value()) return default_settings();
  Settings settings = (*session)->settings;
  settings.days_off.clear();
  return settings;
}

Date example_date(const AppState& state, std::string_view today_iso) {
  // Self-test mode ignores today_iso so the page draws the same week the evaluation checks; an
  // unparsable date also falls through to the default today.
  if (!state.self_test) {
    if (const auto date = Date::parse_iso(today_iso)) return *date;
  }
  return default_settings().today;
}

namespace {

Settings example_settings(const AppState& state, std::string_view today_iso) {
  // Only today changes: workdays and days off are the defaults, not the open session's, unlike
  // fresh_settings.
  Settings settings = default_settings();
  settings.today = example_date(state, today_iso);
  return settings;
}

}  // namespace

Report start(AppState& state, const EmitEvent& emit, std::string_view today_iso) {
  {
    // Testing and opening under one lock means two start calls at once open a single example; the
    // second sees the session and only refreshes.
    Guard session(state.session);
    if (!session->has_value()) {
      *session = example_session(example_settings(state, today_iso));
      // Raising sessions_opened makes set_table refuse rows tagged with the count from before this
      // opening.
      ++state.sessions_opened;
      ++state.session_edits;
    }
  }
  // Runs after the session lock is released.
  return refresh_report(state, emit);
}

Report example(AppState& state, const EmitEvent& emit, std::string_view today_iso) {
  // Unlike start, this replaces whatever session is open.
  open_session(state, example_session(example_settings(state, today_iso)));
  log_line(state, "opened the example");
  return refresh_report(state, emit);
}

// For "a\nb" the loop counts one line feed and the tail "b" adds one, giving 2; "a\n" gives 1
// because begin reaches the size; "\n\n" gives 2; "" gives 0.
std::size_t pasted_lines(std::string_view text) {
  std::size_t lines = 0;
  std::size_t begin = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
       lf = text.find('\n', begin)) {
    ++lines;
    begin = lf + 1;
  }
  // Counts a last line that has no line feed after it.
  if (begin < text.size()) ++lines;
  return lines;
}

std::string too_much_to_paste() {
  // Shifting by 20 turns the byte limit into whole MB, rounding down.
  return "That's too much text to paste (over " + std::to_string(kOpenFileLimit >> 20) + " MB).";
}

CommandResult paste(AppState& state, const EmitEvent& emit, std::string text) {
  // The size check comes first, so an oversized text of only white space gets too_much_to_paste
  // and is never trimmed.
  if (text.size() > kOpenFileLimit) return std::unexpected(too_much_to_paste());
  if (trim_white_space(text).empty()) return std::unexpected(std::string(kNothingToPaste));
  Session session;
  // Read before open_session replaces the session whose settings are copied.
  session.settings = fresh_settings(state);
  // Logged while text still holds the paste, before it is moved into the source.
  log_line(state, "pasted " + std::to_string(pasted_lines(text)) + " lines");
  session.source = PasteSource{std::move(text)};
  open_session(state, std::move(session));
  return refresh_report(state, emit);
}

CommandResult answer(AppState& state, const EmitEvent& emit, std::string_view subject,
                     std::string_view option) {
  std::optional<Question> question = stored_question(state, subject);
  if (!question) return std::unexpected(std::string(kAlreadySettled));
  // The comparison is exact: "yes" or "YES" records AnswerNo.
  Answer given = answered_by_pick(*question) ? Answer{AnswerPick{std::string(option)}}
                 : option == "Yes"           ? Answer{AnswerYes{}}
                                             : Answer{AnswerNo{}};
  append_answer(state, std::move(*question), std::move(given));
  return refresh_report(state, emit);
}

CommandResult undo_chip(AppState& state, const EmitEvent& emit, std::uint64_t index) {
  std::optional<Chip> chip;
  {
    Guard stored(state.analysis);
    // An index from an older report that is now past the end of chips leaves chip empty instead of
    // reading outside the vector.
    if (index < stored->analysis->chips.size()) chip = stored->analysis->chips[index];
  }
  if (!chip) return std::unexpected(std::string(kMatchGone));
  // Undoing a chip is recorded as a No to the chip's question, not by removing any answer.
  append_answer(state, chip_question(*chip), AnswerNo{});
  return refresh_report(state, emit);
}

Report forget_answer(AppState& state, const EmitEvent& emit, std::string_view subject) {
  edit_session(state, [&](Session& session) { forget_answer(session.answers, subject); });
  return refresh_report(state, emit);
}

Report set_role(AppState& state, const EmitEvent& emit, std::string_view header,
                std::string_view role) {
  edit_session(state, [&](Session& session) { set_role_answer(session, header, role); });
  return refresh_report(state, emit);
}

Report set_layout(AppState& state, const EmitEvent& emit, std::string_view layout) {
  edit_session(state, [&](Session& session) { set_layout_answer(session, layout); });
  return refresh_report(state, emit);
}

Report set_sheet(AppState& state, const EmitEvent& emit, std::string_view sheet) {
  edit_session(state, [&](Session& session) { set_sheet_answer(session, sheet); });
  return refresh_report(state, emit);
}

Report set_workdays(AppState& state, const EmitEvent& emit, const std::array<bool, 7>& days) {
  edit_session(state, [&](Session& session) { session.settings.workdays = days; });
  return refresh_report(state, emit);
}

CommandResult toggle_day_off(AppState& state, const EmitEvent& emit, std::string_view date) {
  const std::optional<Date> day = Date::parse_iso(date);
  // A bad date is refused before the session is touched.
  if (!day) return std::unexpected(std::string(kBadDate));
  edit_session(state, [&](Session& session) { flip_day_off(session, *day); });
  return refresh_report(state, emit);
}

std::optional<TableRows> editable_table(const Source& source, std::string_view sheet_name) {
  // The source is read afresh on every call; nothing is kept between calls.
  const ReadResult book = read_source(source_input(source));
  if (!book || book->sheets.empty()) return std::nullopt;
  const auto named = std::find_if(book->sheets.begin(), book->sheets.end(),
                                  [&](const Sheet& s) { return s.name == sheet_name; });
  // A sheet name that matches no sheet, such as an empty one, falls back to the first sheet.
  const Sheet& sheet = named != book->sheets.end() ? *named : book->sheets.front();
  // Exactly kEditableRows rows still pass; one more is refused.
  if (sheet.rows.size() > kEditableRows) return std::nullopt;
  std::size_t width = 0;
  for (const Row& row : sheet.rows) width = std::max(width, row.size());
  if (width > kEditableCells) return std::nullopt;
  TableRows rows;
  rows.reserve(sheet.rows.size());
  for (const Row& row : sheet.rows) {
    // Each row is made width cells long before its own cells are copied in, so shorter rows come
    // out padded: rows of 2 and 5 cells both come out 5 wide.
    auto& out = rows.emplace_back(width);
    for (std::size_t c = 0; c < row.size(); ++c) out[c] = row[c].text;
  }
  return rows;
}

std::string too_big_to_edit() {
  return "This schedule is too big to edit here (over " + std::to_string(kEditableRows) +
         " rows or " + std::to_string(kEditableCells) +
         " columns). Edit it in your spreadsheet and open it again.";
}

EditableTable table(AppState& state) {
  EditableTable out;
  std::optional<Session> session;
  {
    Guard open(state.session);
    // The session and its sessions_opened tag are copied under the same lock, so the tag names the
    // session the rows are built from.
    session = *open;
    out.session = state.sessions_opened;
  }
  std::string sheet;
  {
    Guard stored(state.analysis);
    // Taken under the other lock after the session copy, so another command may change the
    // analysis in between.
    sheet = stored->analysis->reading.sheet;
  }
  if (session) out.rows = editable_table(session->source, sheet);
  // Every case without rows gets this same text, including no session and a source that does not
  // read.
  if (!out.rows) out.why = too_big_to_edit();
  return out;
}

nlohmann::ordered_json editable_table_json(const EditableTable& table) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // Absent rows or why become JSON null rather than a missing key; ordered_json keeps the keys in
  // insertion order.
  out["rows"] = table.rows ? nlohmann::ordered_json(*table.rows) : nullptr;
  out["why"] = table.why ? nlohmann::ordered_json(*table.why) : nullptr;
  out["session"] = table.session;
  return out;
}

std::string week_rows(AppState& state, WeekList list, std::uint64_t from) {
  {
    Guard open(state.session);
    (list == WeekList::People ? state.shown_rows.people : state.shown_rows.jobs) = from;
  }
  std::shared_ptr<const Analysis> analysis;
  std::uint64_t generation = 0;
  {
    Guard stored(state.analysis);
    analysis = stored->analysis;
    generation = stored->generation;
  }
  // The shared_ptr keeps that analysis alive while the text is built with no lock held.
  return week_rows_text(analysis->week, list, from, generation);
}

CommandResult set_table(AppState& state, const EmitEvent& emit, const TableRows& rows,
                        std::uint64_t session) {
  {
    Guard open(state.session);
    if (open->has_value()) {
      // A session counter from an earlier opening refuses the edit without changing anything.
      if (session != state.sessions_opened) {
        return std::unexpected(std::string(kTableOutdated));
      }
      ++state.session_edits;
      // Edited in place under the lock; with no session open nothing changes, no error is given
      // and the refresh still runs.
      edited_source(**open, rows);
    }
  }
  return refresh_report(state, emit);
}

}  // namespace kestrova
