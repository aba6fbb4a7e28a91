#pragma once
// The diagnostics commands: the text the page shows (the program, the open
// session and the last check, every name replaced by a placeholder) and
// saving the text the page sends back. Any thread.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backend/app_state.h"
#include "backend/command_host.h"
#include "backend/model_status.h"

namespace kestrova {

// "Model: variant off, {state}{ ({detail})}{, loaded in {:.1f} s}{ on {device}}".
std::string model_line(const ModelStatus& status);

// The shell's lines of the diagnostics text: the version, the system, the
// model line, the peak memory, an empty line, "Log:" and every log line,
// oldest first (copied also from a log that has stopped taking lines).
std::vector<std::string> diagnostics_app_lines(AppState& state, const ModelStatus& status,
                                               double peak_megabytes);

// The whole diagnostics text of the open session (the example week of the
// default settings when none is open) and the stored analysis. Changes
// nothing and logs nothing.
std::string diagnostics(AppState& state);

// The dialog of save_diagnostics.
FileDialog diagnostics_dialog();

// Writes the text as it was sent to exactly the chosen path, and gives the
// file's name (empty when the name is not UTF-8) or the saving sentence.
std::expected<std::string, std::string> write_diagnostics(const std::filesystem::path& path,
                                                          std::string_view text);

}  // namespace kestrova
