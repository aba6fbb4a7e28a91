/*
 * Builds the diagnostics text and writes it to disk. diagnostics takes the session and its
 * analysis from one checked copy, describes the example week of the default settings when no
 * session is open, and passes diagnostics_text the shell's own lines: version, system, model line,
 * peak memory and the log. write_diagnostics saves through save_atomically and answers with just
 * the file's name, or the saving sentence when the write fails.
 */
#include "backend/diagnostics_commands.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "backend/refresh.h"
#include "base/file_name.h"
#include "base/utf8.h"
#include "core/check/example.h"
#include "core/save/diagnostics.h"
#include "platform/process.h"
#include "platform/save.h"
#include "product.h"

namespace kestrova {

namespace {

// Formats with a fixed count of decimals, so fixed(12.34, 1) gives "12.3" and fixed(12.34, 0)
// gives "12"; a negative snprintf result gives an empty string.
std::string fixed(double value, int decimals) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::string model_line(const ModelStatus& status) {
  std::string line = "Model: variant off, " + std::string(model_state_name(status.state));
  // Each optional part is appended only when present, always in this order: detail, load time,
  // device.
  if (!status.detail.empty()) line += " (" + status.detail + ")";
  if (status.load_seconds) line += ", loaded in " + fixed(*status.load_seconds, 1) + " s";
  if (status.device) line += " on " + *status.device;
  return line;
}

std::vector<std::string> diagnostics_app_lines(AppState& state, const ModelStatus& status,
                                               double peak_megabytes) {
  std::vector<std::string> lines = {
      "Version " + std::string(kVersion),
      "System: " + std::string(kSystemFamily) + " " + std::string(kArchitecture),
      model_line(status),
      "Peak memory: " + fixed(peak_megabytes, 0) + " MB",
      "",
      "Log:",
  };
  // The log lock is held only while its lines are copied behind the fixed header lines.
  Guard log(state.log);
  lines.insert(lines.end(), log->lines.begin(), log->lines.end());
  return lines;
}

std::string diagnostics(AppState& state) {
  CheckedCopy copy = checked_copy(state);
  // The stored analysis from the copy is still used when the example week is described.
  if (!copy.session) copy.session = example_session(default_settings());
  const ModelStatus status = current_model_status();
  return diagnostics_text(*copy.session, *copy.analysis,
                          diagnostics_app_lines(state, status, peak_memory_mb_or_zero()));
}

FileDialog diagnostics_dialog() {
  return {DialogKind::Save, "Save diagnostics", "Kestrova diagnostics.txt", {{"Text", {"txt"}}}};
}

std::expected<std::string, std::string> write_diagnostics(const std::filesystem::path& path,
                                                          std::string_view text) {
  if (auto saved = save_atomically(path, text); !saved) {
    return std::unexpected(save_error_message(saved.error()));
  }
  const auto component = last_path_component(path.native());
  // The file is already written here, so a path with no last component or a name that is not UTF-8
  // still succeeds, with an empty name.
  if (!component || !is_valid_utf8(*component)) return std::string();
  return std::string(*component);
}

}  // namespace kestrova
