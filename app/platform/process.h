#pragma once
// Process services of the desktop program: our own executable, whether a
// process runs, waiting for one to end, starting a detached process, and our
// peak memory. Every function may be called from any thread.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"

namespace kestrova {

// The id of a process we may wait for: none for 0, for our own id, and for a
// value that is not a Linux process id (0 and negative ids name process
// groups and every process, so they must never reach kill or waitpid).
std::optional<pid_t> waitable_process(std::uint32_t id);

// True when a process with this id exists (it may belong to another user).
bool process_running(pid_t pid);

// Waits until the process has ended or the limit has passed, whichever comes
// first. Returns at once when the process does not exist.
void wait_for_process_end(pid_t pid, std::chrono::milliseconds limit);

// The path of the running program's executable; none when the system cannot
// tell (for example when the file has been deleted).
std::optional<std::filesystem::path> own_executable();

// Starts a program in a new session with its standard streams on /dev/null and
// no other inherited descriptors; it is not waited for. The failure is the
// system's error when it could not be started (a missing program is NotFound).
std::expected<void, FileError> start_detached(const std::filesystem::path& program,
                                              const std::vector<std::string>& args);

// Our own child processes whose command name begins with `name_prefix`;
// processes that have ended (zombies) are left out.
std::vector<pid_t> child_processes(std::string_view name_prefix);

// The process's peak resident memory in bytes (VmHWM); none when unreadable.
std::optional<std::uint64_t> peak_memory_bytes();

// The same in MB of 1,048,576 bytes, as the diagnostics and the self-test
// show it; 0 when unreadable.
double peak_memory_mb_or_zero();

}  // namespace kestrova
