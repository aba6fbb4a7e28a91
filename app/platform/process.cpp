/*
 * Process services built on Linux's own interfaces: kill with signal 0 tells whether a process
 * exists, a pidfd or a 50 ms poll waits for one to end, posix_spawn starts a detached program, and
 * text read from /proc gives our executable, our children and our peak memory. waitable_process
 * screens an id before it reaches process_running or wait_for_process_end. No state is shared
 * between the functions.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/fd.h"

// The environment handed unchanged to the program start_detached spawns.
extern char** environ;

namespace kestrova {
namespace {

// Without pidfd (kernels before 5.3) the end of a process we did not start
// can only be seen by asking again; this is how often.
constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

std::optional<pid_t> waitable_process(std::uint32_t id) {
  // A value above INT_MAX would turn negative as a pid_t and name a process group; 2147483648, for
  // example, is refused here.
  if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) return std::nullopt;
  const auto pid = static_cast<pid_t>(id);
  if (pid == getpid()) return std::nullopt;
  return pid;
}

bool process_running(pid_t pid) {
  if (pid <= 0) return false;
  // Signal 0 only checks for the process; EPERM means it exists but belongs to another user.
  return kill(pid, 0) == 0 || errno == EPERM;
}

void wait_for_process_end(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return;
  Fd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.get() >= 0) {
    pollfd p{pidfd.get(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The time left is worked out again each round, so a poll cut short by a signal waits only
      // the rest: with a 1000 ms limit and an interrupt at 300 ms, about 700 ms remain.
      if (left.count() <= 0) return;
      const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
      // Readiness, a timeout and any error other than EINTR all end the wait.
      if (r != -1 || errno != EINTR) return;
    }
  }
  // Reached only when pidfd_open failed, so errno is still its error; only ENOSYS, a kernel
  // without pidfd, falls back to polling.
  if (errno != ENOSYS) return;  // ESRCH: already gone
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // May run past the limit by up to one poll interval.
  while (process_running(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::optional<std::filesystem::path> own_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  // The link of a deleted executable names a path that no longer exists, so the check refuses it.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return path;
}

std::expected<void, FileError> start_detached(const std::filesystem::path& program,
                                              const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  // posix_spawn takes non-const char pointers, so the arguments are copied into strings it may
  // point into.
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
    return std::unexpected(os_error(rc));
  }
  if (const int rc = posix_spawnattr_init(&attr); rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return std::unexpected(os_error(rc));
  }
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // Every inherited descriptor from 3 up is closed in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // An empty mask and default handlers for all signals keep the caller's blocked or ignored
  // signals from passing to the child.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int rc = posix_spawn(&child, program_text.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn gives the error itself, errno is not set.
  if (rc != 0) return std::unexpected(os_error(rc));
  return {};
}

std::vector<pid_t> child_processes(std::string_view name_prefix) {
  std::vector<pid_t> children;
  const pid_t self = getpid();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    // comm may hold ')', so the last one is used; ") S 7" puts the state at close+2 and the parent
    // id at close+4, and the size check keeps both in range.
    if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) {
      continue;
    }
    const std::string_view comm(stat.data() + open + 1, close - open - 1);
    const char state = stat[close + 2];
    const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
    if (parent == self && state != 'Z' && state != 'X' && comm.starts_with(name_prefix)) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

std::optional<std::uint64_t> peak_memory_bytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("VmHWM:")) continue;
    std::uint64_t kib = 0;
    // Index 6 is just past "VmHWM:"; "VmHWM:   20480 kB" gives 20480 × 1024 = 20971520 bytes.
    std::size_t i = 6;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size() || line[i] < '0' || line[i] > '9') return std::nullopt;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
      kib = kib * 10 + (line[i] - '0');
    return kib * 1024;
  }
  return std::nullopt;
}

double peak_memory_mb_or_zero() {
  constexpr double kBytesPerMb = 1048576.0;
  // 20971520 bytes become 20.0.
  return static_cast<double>(peak_memory_bytes().value_or(0)) / kBytesPerMb;
}

}  // namespace kestrova
