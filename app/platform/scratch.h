#pragma once
// The per-process scratch folder: its name, the sweep of folders left by
// earlier processes, its creation, its removal at exit, and the clean-up
// helper that removes it once its owner has ended.
//
// Scratch folders live in the temporary folder, which other users may share:
// a folder is created with mode 0700 and is reused only when it is a real
// folder of ours; removal never follows a symbolic link and leaves alone what
// is not a folder of ours.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace kestrova {

inline constexpr std::string_view kScratchPrefix = "kestrova-session-";

// The folder that holds scratch folders: $XDG_RUNTIME_DIR when it is set to an
// absolute path (private to the user), else the system's temporary folder.
std::filesystem::path temp_folder();

// "kestrova-session-" followed by the process id in decimal.
std::string scratch_name(pid_t pid);

// Removes every folder in `temp` whose name begins with the prefix, except
// `self`'s own and those whose owner (the id after the prefix) still runs.
// Everything that fails is skipped silently.
void sweep_stale_scratch(const std::filesystem::path& temp, pid_t self);

// Creates `temp`/kestrova-session-`self` (and `temp` when missing) with mode
// 0700, or reuses it when it is already a folder owned by us. The failure's
// reason names the folder, for the fatal start-up message.
std::expected<std::filesystem::path, FileError> create_scratch_folder(
    const std::filesystem::path& temp, pid_t self);

// Removes a folder with everything in it, never following symbolic links. A
// path that is not a folder owned by us is refused and left as it is. The
// failure is the first one met.
std::expected<void, FileError> remove_folder(const std::filesystem::path& folder);

// True when `folder` names an entry directly inside `temp` (compared component
// by component; a trailing separator makes no difference) whose name begins
// with the prefix.
bool is_scratch_path(std::string_view folder, const std::filesystem::path& temp);

// The clean-up helper's timing.
struct HelperTiming {
  std::chrono::milliseconds owner_wait{30'000};  // longest wait for the owner to end
  int attempts = 120;                            // removal attempts
  std::chrono::milliseconds pause{500};          // after each failed attempt
};

// Exit codes of the clean-up helper.
enum class HelperResult : int {
  Removed = 0,  // removed, or already gone
  Stuck = 1,    // still there after every attempt
  Refused = 2,  // not a scratch folder directly inside `temp`; nothing touched
};

// The clean-up helper run: checks the path, waits for the owner (an id of 0,
// our own or one that is no process id means no owner to wait for), then
// tries to remove the folder.
HelperResult remove_scratch_helper(std::string_view folder, std::uint32_t owner,
                                   const std::filesystem::path& temp,
                                   const HelperTiming& timing = {});

// At exit: removes the scratch folder and, when something of it remains,
// starts the program again as the clean-up helper for it. A removal that
// fails is what the helper is for; the failure given is the helper's start.
std::expected<void, FileError> remove_scratch_at_exit(const std::filesystem::path& scratch);

}  // namespace kestrova
