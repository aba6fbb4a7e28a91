/*
 * Reads, opens and saves files for the open_file and save commands and for dropped files.
 * open_path reads the bytes and first tries to restore a saved check from them; it reuses that
 * session under the new file's name, or else starts a fresh session with the bytes as its source.
 * Either way open_session replaces the state before refresh_report builds the reply. Saving runs
 * proposed_save_name, the dialog helpers, save_target and then save_to, which copies session and
 * analysis together before writing.
 */
#include "backend/file_commands.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "backend/refresh.h"
#include "base/ascii.h"
#include "base/file_name.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/read/read.h"
#include "core/save/export.h"
#include "core/save/session_file.h"
#include "platform/read_file.h"
#include "platform/save.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

std::optional<std::string_view> extension_of_path(const fs::path& path) {
  const auto component = last_path_component(path.native());
  // No last component means no extension; component_extension may also give none.
  if (!component) return std::nullopt;
  return component_extension(*component);
}

}  // namespace

std::string could_not_open(std::string_view reason) {
  return "I couldn't open that file (" + std::string(reason) + ").";
}

std::string could_not_open(const FileError& failure) {
  switch (failure.error) {
    case FileErrorKind::NotFound:  // also a folder on the way that is gone or is now a file
      return "That file no longer exists.";
    case FileErrorKind::PermissionDenied:
      return "You don't have permission to open that file.";
    case FileErrorKind::ReadOnly:
    case FileErrorKind::StorageFull:
    case FileErrorKind::Other:
      break;
  }
  // ReadOnly, StorageFull and Other offer nothing the user can act on, so they get the reader's
  // detail in parentheses.
  return could_not_open(failure.detail);
}

std::string file_name_text(const fs::path& path, std::string_view fallback) {
  const auto component = last_path_component(path.native());
  return component ? utf8_lossy(*component) : std::string(fallback);
}

std::string logged_extension(const fs::path& path) {
  const auto extension = extension_of_path(path);
  // For "Week.XLSX" the extension is lower-cased to "xlsx" before shown_extension maps it.
  return extension ? std::string(shown_extension(to_lower(utf8_lossy(*extension)))) : std::string();
}

CommandResult open_path(AppState& state, const EmitEvent& emit, const fs::path& path) {
  // Taken before the read, so the logged time covers reading and the failed restore attempt.
  const auto t0 = std::chrono::steady_clock::now();
  auto bytes = read_regular_file(path);
  // Returns before any state is touched, so a failed read leaves the open session as it was.
  if (!bytes) return std::unexpected(could_not_open(bytes.error()));
  const std::string extension = logged_extension(path);

  // Every file is tried as a saved check first; a failure here does not fail the open.
  auto restored = restore_session(*bytes);
  std::optional<Session> session;
  if (restored) {
    session = std::move(*restored);
    // Shown under the name of the file just opened, not of the one the check
    // was first made from. A pasted schedule has no name to replace.
    const std::string opened = file_name_text(path, "Schedule");
    if (auto* file = std::get_if<FileSource>(&session->source)) file->name = opened;
    if (auto* table = std::get_if<TableSource>(&session->source)) table->name = opened;
    log_line(state, "reopened a saved check (." + extension + ")");
  } else {
    // A saved check whose state does not read is opened as a schedule; say why.
    if (restored.error().error != SessionError::NotAWorkbook &&
        restored.error().error != SessionError::NoStateSheet) {
      log_line(state, "saved state not restored: " +
                          std::string(session_error_name(restored.error().error)) + " (" +
                          restored.error().detail + ")");
    }
    log_line(state, "opened ." + extension + " (" + std::to_string(bytes->size()) + " bytes) in " +
                        std::to_string(elapsed_ms(t0)) + " ms");
    session.emplace();
    session->settings = fresh_settings(state);
    session->source = FileSource{file_name_text(path, "Schedule"), std::move(*bytes)};
  }
  // The session must be replaced before refresh_report, or the report would describe the previous
  // session.
  open_session(state, std::move(*session));
  return refresh_report(state, emit);
}

void open_dropped_file(AppState& state, const EmitEvent& emit, const fs::path& path) {
  CommandResult opened = open_path(state, emit, path);
  // Without an emitter the file is still opened but nothing is sent.
  if (!emit) return;
  if (opened) {
    emit_report(emit, std::move(*opened));
  } else {
    emit("problem", json_text(nlohmann::ordered_json(opened.error())));
  }
}

FileDialog open_schedule_dialog() {
  return {
      DialogKind::Open,
      "Open a schedule",
      "",
      {{"Schedules", {kScheduleExtensions.begin(), kScheduleExtensions.end()}}, {"All files", {}}}};
}

FileDialog save_check_dialog(std::string proposed_name) {
  return {
      DialogKind::Save,
      "Save the schedule check",
      std::move(proposed_name),
      {{"Excel workbook (reopens with your answers)", {"xlsx"}}, {"CSV, findings only", {"csv"}}}};
}

SaveTarget save_target(const fs::path& chosen, std::string_view extension) {
  SaveTarget target;
  const auto typed = extension_of_path(chosen);
  if (typed) {
    target.path = chosen;
  } else {
    target.path = chosen.native() + "." + std::string(extension);
    target.appended = true;
  }
  // A typed extension decides the format; otherwise the appended one does. "week" with "csv" gives
  // "week.csv", csv and appended; "Week.CSV" keeps its path, csv, not appended; "week.txt" keeps
  // its path and gets the workbook.
  target.csv = equal_ignoring_ascii_case(typed ? *typed : extension, "csv");
  return target;
}

std::string_view filter_extension(const FileDialog& dialog, std::optional<std::size_t> filter) {
  // No filter, an index past the list or a filter with no extensions (like "All files") falls back
  // to "xlsx".
  if (filter && *filter < dialog.filters.size() && !dialog.filters[*filter].extensions.empty()) {
    return dialog.filters[*filter].extensions.front();
  }
  return "xlsx";
}

std::string name_for_filter(std::string_view name, const FileDialog& dialog, std::size_t filter) {
  const auto extension = component_extension(name);
  if (!extension || filter >= dialog.filters.size() || dialog.filters[filter].extensions.empty()) {
    return std::string(name);
  }
  // Only names ending in one of this dialog's own extensions are renamed; "notes.txt" with the CSV
  // filter stays "notes.txt".
  bool ours = false;
  for (const FileFilter& f : dialog.filters) {
    for (const std::string& e : f.extensions)
      ours = ours || equal_ignoring_ascii_case(*extension, e);
  }
  if (!ours) return std::string(name);
  std::string renamed(component_stem(name));
  renamed += '.';
  renamed += dialog.filters[filter].extensions.front();
  return renamed;
}

std::expected<std::string, std::string> proposed_save_name(AppState& state) {
  Settings settings = default_settings();
  {
    // The session lock is released before the analysis lock is taken, so the two are never held
    // together here.
    Guard session(state.session);
    if (session->has_value()) settings = (*session)->settings;
  }
  Guard stored(state.analysis);
  // A schedule that could not be read has no findings to name a file after, so no dialog is
  // offered.
  if (stored->analysis->error) return std::unexpected(std::string(kNothingChecked));
  return default_save_name(*stored->analysis, settings);
}

nlohmann::ordered_json save_result_json(const SaveResult& result) {
  return {{"name", result.name}, {"format", result.format}};
}

std::expected<SaveResult, std::string> save_to(AppState& state, const SaveTarget& target) {
  // The session and the analysis of that same state: a change sent just
  // before the save must not give a workbook half of one check and half of
  // another.
  const CheckedCopy copy = checked_copy(state);
  if (!copy.session) return std::unexpected(std::string(kNothingToSave));
  if (copy.analysis->error) return std::unexpected(std::string(kNothingChecked));
  // The CSV holds the findings only; the workbook also carries the session, so it can be reopened
  // with its answers.
  const Bytes bytes =
      target.csv ? findings_csv(*copy.analysis) : check_workbook(*copy.session, *copy.analysis);
  if (auto saved = save_atomically(target.path, bytes); !saved) {
    return std::unexpected(save_error_message(saved.error()));
  }
  log_line(state, std::string(target.csv ? "saved findings CSV (" : "saved workbook (") +
                      std::to_string(bytes.size()) + " bytes)");
  // Named from the target path, so an appended extension shows in the reply.
  return SaveResult{file_name_text(target.path, ""), target.csv ? "csv" : "xlsx"};
}

bool path_exists(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as existing; any error counts
  // as not existing.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace kestrova
