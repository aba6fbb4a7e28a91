#pragma once
// The commands that open and change the session. start, example and paste open
// one; answer, undo_chip, forget_answer, set_role, set_layout, set_sheet,
// set_workdays, toggle_day_off and set_table change the open one; table reads
// it for the page's editor, and week_rows turns a page of the week.
//
// Each takes the session lock or the analysis lock only for its copy or its
// change, never both at once, and (except table and week_rows) ends with
// refresh_report, whose report is the reply. With no session open a change
// does nothing and the refresh shows the example week. A command that fails fails before it
// changes anything. Any thread; several may run at once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "backend/app_state.h"
#include "backend/refresh.h"
#include "backend/report.h"
#include "backend/report_json.h"
#include "core/model/session.h"

namespace kestrova {

// A command's report, or one of its own error sentences.
using CommandResult = std::expected<Report, std::string>;

inline constexpr std::string_view kNothingToPaste = "There was nothing to paste.";
inline constexpr std::string_view kAlreadySettled = "That question was already settled.";
inline constexpr std::string_view kMatchGone = "That match is gone.";
inline constexpr std::string_view kBadDate = "bad date";
// set_table with rows the editor took from a session that is no longer open:
// applying them would replace the schedule the user now sees.
inline constexpr std::string_view kTableOutdated =
    "That table belongs to a schedule that is no longer open, so the edit was not applied.";

// The settings of a newly opened session: the open session's workdays and
// today with no days off, or the default settings when none is open.
Settings fresh_settings(AppState& state);

// The example week's date: 2026-10-10 in self-test mode or when `today_iso` is
// not a "YYYY-MM-DD" date, else that date.
Date example_date(const AppState& state, std::string_view today_iso);

// Opens the example week only when no session is open (the test and the
// opening are one step under the lock), then refreshes.
Report start(AppState& state, const EmitEvent& emit, std::string_view today_iso);
// Replaces the open session with the example week, logs "opened the example".
Report example(AppState& state, const EmitEvent& emit, std::string_view today_iso);

// The lines of a pasted text as logged: it is cut after every line feed, and a
// last piece after the final line feed counts only when it is not empty.
std::size_t pasted_lines(std::string_view text);
// "That's too much text to paste (over 64 MB).": a paste is held to the same
// size as an opened file (kOpenFileLimit).
std::string too_much_to_paste();

// Opens the text, exactly as sent, as a new session with fresh settings and
// logs "pasted {} lines"; too_much_to_paste for a text over kOpenFileLimit
// bytes, and kNothingToPaste for a text of white space only, before anything
// is changed or logged.
CommandResult paste(AppState& state, const EmitEvent& emit, std::string text);

// Records the answer to the stored analysis's question with this subject: a
// pick for the sheet, layout and column-role questions, otherwise Yes for
// exactly "Yes" and No for any other option. kAlreadySettled when no open
// question has the subject.
CommandResult answer(AppState& state, const EmitEvent& emit, std::string_view subject,
                     std::string_view option);
// Records No to the question of the stored analysis's chip at `index`;
// kMatchGone when there is no such chip.
CommandResult undo_chip(AppState& state, const EmitEvent& emit, std::uint64_t index);
// Removes every answer on the subject.
Report forget_answer(AppState& state, const EmitEvent& emit, std::string_view subject);

// The choices made in the page's selects, recorded as answers without
// options. The role is a label of kRoles as the page offers them; it is kept
// as sent, and the list reader reads it with role_from_pick.
Report set_role(AppState& state, const EmitEvent& emit, std::string_view header,
                std::string_view role);
Report set_layout(AppState& state, const EmitEvent& emit, std::string_view layout);
Report set_sheet(AppState& state, const EmitEvent& emit, std::string_view sheet);

// The working weekdays, Monday first, as sent (all false included).
Report set_workdays(AppState& state, const EmitEvent& emit, const std::array<bool, 7>& days);
// Adds the "YYYY-MM-DD" date to the days off or removes it; kBadDate for a
// text that is no such date.
CommandResult toggle_day_off(AppState& state, const EmitEvent& emit, std::string_view date);

// The reply of `table`: the rows of the schedule's sheet, or why there are
// none, tagged with the session they were made from (AppState's
// sessions_opened when they were read).
struct EditableTable {
  std::optional<TableRows> rows;
  std::optional<std::string> why;
  std::uint64_t session = 0;
  bool operator==(const EditableTable&) const = default;
};

// The largest sheet the table editor takes: rows, and cells in its longest
// row. A larger schedule is edited in the user's spreadsheet.
inline constexpr std::size_t kEditableRows = 400;
inline constexpr std::size_t kEditableCells = 60;

// The rows of the named sheet (else the first), all of one width; nothing when
// the source does not read, has no sheet, or is larger than kEditableRows rows
// or kEditableCells cells in a row.
std::optional<TableRows> editable_table(const Source& source, std::string_view sheet_name);

// "This schedule is too big to edit here (over 400 rows or 60 columns). ..."
std::string too_big_to_edit();

// The open session's rows for the editor, from the sheet the stored analysis
// read; no rows for no session, a source that does not read, or a sheet over
// the editor's limits. Changes nothing.
EditableTable table(AppState& state);
// {"rows", "why", "session"}.
nlohmann::ordered_json editable_table_json(const EditableTable& table);

// A page of the week's people or jobs, the one that holds row `from` (the
// last for a row past the end), from the stored analysis: week_rows_text,
// which names that analysis's generation. The reports that follow carry the
// same page, until a session is opened. Checks nothing.
std::string week_rows(AppState& state, WeekList list, std::uint64_t from);

// Replaces the open session's source with the edited rows (answers, settings
// and version stay). Rows made for an earlier session than the open one are
// refused with kTableOutdated.
CommandResult set_table(AppState& state, const EmitEvent& emit, const TableRows& rows,
                        std::uint64_t session);

}  // namespace kestrova
