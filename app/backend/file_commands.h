#pragma once
// Opening and saving files: the bodies behind the open_file and save commands
// and behind a file dropped on the window, below their dialogs (commands.h
// shows those and runs these on worker threads).
//
// open_path reads a file whole, restores the session of a check workbook this
// program saved, or else opens the file as a new session, and refreshes. save
// writes the open session and its last check as the check workbook, or the
// findings CSV for a name ending in ".csv". Blocking; any thread; locks are
// taken only for a copy or the replacement of the session, never while a file
// is read or written.
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "backend/app_state.h"
#include "backend/command_host.h"
#include "backend/session_commands.h"
#include "platform/read_file.h"

namespace kestrova {

inline constexpr std::string_view kNothingToSave = "Nothing to save yet.";
// A check whose schedule could not be read found nothing, and a saved file
// would say "No problems found": save refuses it.
inline constexpr std::string_view kNothingChecked =
    "The schedule couldn't be read, so there is no check to save.";

// "I couldn't open that file ({reason})."
std::string could_not_open(std::string_view reason);

// The sentence for a file that could not be read: plain words for what a
// user can act on ("That file no longer exists."), could_not_open with the
// reason otherwise.
std::string could_not_open(const FileError& failure);

// The name a file is known by: the path's last component as text (a byte that
// is not UTF-8 becomes U+FFFD); `fallback` when the path has none.
std::string file_name_text(const std::filesystem::path& path, std::string_view fallback);

// The extension as logged: lower-cased in full Unicode, as shown_extension
// shows it ("?" for one the program does not read); empty when none.
std::string logged_extension(const std::filesystem::path& path);

// Reads the file (regular files only, up to kOpenFileLimit) and replaces the
// open session with the session a saved check workbook carries, or with a new
// session on the file with fresh settings; logs which, then refreshes. A file
// that cannot be read gives "I couldn't open that file ({})." and changes
// nothing.
CommandResult open_path(AppState& state, const EmitEvent& emit, const std::filesystem::path& path);

// A dropped file's thread: open_path, then the event "report" with its report
// or "problem" with its error text.
void open_dropped_file(AppState& state, const EmitEvent& emit, const std::filesystem::path& path);

// The dialogs of open_file and save.
FileDialog open_schedule_dialog();
FileDialog save_check_dialog(std::string proposed_name);

// What save writes for the path its dialog gave: the findings CSV for an
// extension "csv" in any ASCII case, else the check workbook; the path as
// chosen when it has an extension, else with `extension` appended (the
// extension of the filter the user had chosen, "xlsx" by default).
struct SaveTarget {
  std::filesystem::path path;
  bool csv = false;
  // ".xlsx" was appended after the dialog closed, so the dialog's own
  // question about replacing a file did not cover this path.
  bool appended = false;
  bool operator==(const SaveTarget&) const = default;
};
SaveTarget save_target(const std::filesystem::path& chosen, std::string_view extension = "xlsx");

// The extension a name typed without one gets: the first extension of the
// dialog's filter at `filter`, or "xlsx" when there is none.
std::string_view filter_extension(const FileDialog& dialog, std::optional<std::size_t> filter);

// The name in a save dialog once the user picks its filter at `filter`: a
// name whose extension is one of the dialog's filters' extensions (in any
// ASCII case) takes the picked filter's first extension ("week.xlsx" becomes
// "week.csv" with the CSV filter); any other name stays as it is.
std::string name_for_filter(std::string_view name, const FileDialog& dialog, std::size_t filter);

// The name the save dialog proposes: default_save_name of the stored analysis
// and the open session's settings (the default settings with none open);
// kNothingChecked when the stored analysis carries a read error, and then no
// dialog is worth showing.
std::expected<std::string, std::string> proposed_save_name(AppState& state);

// The reply of save.
struct SaveResult {
  std::string name;    // the file name written, with its extension
  std::string format;  // "csv" or "xlsx"
  bool operator==(const SaveResult&) const = default;
};
nlohmann::ordered_json save_result_json(const SaveResult& result);

// Writes copies of the open session and the stored analysis, taken now, to the
// target through save_atomically and logs "saved {} ({} bytes)".
// kNothingToSave with no session open, kNothingChecked when the analysis
// carries a read error; a failed write gives the saving sentence and logs
// nothing.
std::expected<SaveResult, std::string> save_to(AppState& state, const SaveTarget& target);

// Whether something (a file, a folder, a link) exists at the path.
bool path_exists(const std::filesystem::path& path);

}  // namespace kestrova
