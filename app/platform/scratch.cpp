#include "platform/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_error.h"
#include "platform/process.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Our own folders are a few levels deep (the web view's cache); a deeper tree
// is left for a later sweep rather than risking the stack or the descriptors.
constexpr int kMaxRemovalDepth = 128;

std::unexpected<FileError> refused(std::string reason) {
  return std::unexpected(FileError(FileErrorKind::Other, std::move(reason)));
}

// A system error about a path: the place, then the system's description.
std::unexpected<FileError> failed_at(std::string place, int code) {
  FileError error = os_error(code);
  error.detail = place + ": " + error.detail;
  return std::unexpected(std::move(error));
}

// The path's components without the empty one that a trailing separator adds.
std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> parts;
  for (const auto& part : p) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Removes the folder `name` inside the open folder `parent` with everything in
// it. Entries are looked at without following links: a link is removed as a
// link, and a folder swapped for a link between the look and the open is
// refused by O_NOFOLLOW. Returns 0 or the first error.
int remove_tree_at(int parent, const char* name, int depth) {
  if (depth > kMaxRemovalDepth) return ENOTEMPTY;
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    close(fd);
    return error;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view n = entry->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  int first = 0;
  for (const auto& n : names) {
    struct stat st {};
    int error = 0;
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
    } else if (S_ISDIR(st.st_mode)) {
      error = remove_tree_at(fd, n.c_str(), depth + 1);
    } else if (unlinkat(fd, n.c_str(), 0) != 0) {
      error = errno;
    }
    if (error != 0 && error != ENOENT && first == 0) first = error;
  }
  closedir(dir);
  if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0) first = errno;
  return first;
}

// Removes the entry `name` of the open folder `parent` when it is a folder of
// ours (not a link, not a file, not another user's).
std::expected<void, FileError> remove_entry(int parent, const char* name) {
  struct stat st {};
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(os_error(errno));
  if (S_ISLNK(st.st_mode)) return refused("it is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return refused("it is not a folder");
  if (st.st_uid != geteuid()) return refused("it belongs to another user");
  if (const int error = remove_tree_at(parent, name, 0); error != 0) {
    return std::unexpected(os_error(error));
  }
  return {};
}

// The owner id in a scratch folder's name, when the name carries one.
std::optional<pid_t> owner_of(std::string_view name) {
  std::string_view digits = name.substr(kScratchPrefix.size());
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  long long id = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  if (id <= 0 || id > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(id);
}

// The path without trailing separators (the root stays the root).
fs::path without_trailing_separator(const fs::path& p) {
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

fs::path temp_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    return runtime;
  }
  if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] != '\0') return tmp;
  return P_tmpdir;  // the system default
}

std::string scratch_name(pid_t pid) {
  return std::string(kScratchPrefix) + std::to_string(pid);
}

void sweep_stale_scratch(const fs::path& temp, pid_t self) {
  DIR* dir = opendir(temp.c_str());
  if (dir == nullptr) return;
  const std::string own = scratch_name(self);
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kScratchPrefix) || name == own) continue;
    // A folder whose owner still runs belongs to another open window.
    if (const auto owner = owner_of(name); owner && process_running(*owner)) continue;
    stale.emplace_back(name);
  }
  for (const auto& name : stale) (void)remove_entry(dirfd(dir), name.c_str());
  closedir(dir);
}

std::expected<fs::path, FileError> create_scratch_folder(const fs::path& temp, pid_t self) {
  std::error_code ec;
  fs::create_directories(temp, ec);
  if (ec) return failed_at("cannot create " + temp.string(), ec.value());
  const fs::path folder = temp / scratch_name(self);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failed_at("cannot create " + folder.string(), errno);
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return failed_at(folder.string(), errno);
  if (S_ISLNK(st.st_mode)) return refused(folder.string() + " is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return refused(folder.string() + " is not a folder");
  // Checked again on the open folder itself, so a swap after lstat is caught.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failed_at(folder.string(), errno);
  std::expected<fs::path, FileError> result = folder;
  if (fstat(fd, &st) != 0) {
    result = failed_at(folder.string(), errno);
  } else if (st.st_uid != geteuid()) {
    result = refused(folder.string() + " belongs to another user");
  } else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    result = failed_at(folder.string(), errno);
  }
  close(fd);
  return result;
}

std::expected<void, FileError> remove_folder(const fs::path& folder) {
  const fs::path p = without_trailing_separator(folder);
  const fs::path name = p.filename();
  if (name.empty() || name == "." || name == "..") return refused("not a folder name");
  const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  auto result = remove_entry(fd, name.c_str());
  close(fd);
  return result;
}

bool is_scratch_path(std::string_view folder, const fs::path& temp) {
  auto parts = components(fs::path(folder));
  if (parts.size() < 2) return false;
  const fs::path name = parts.back();
  parts.pop_back();
  if (!name.string().starts_with(kScratchPrefix)) return false;
  return parts == components(temp);
}

HelperResult remove_scratch_helper(std::string_view folder, std::uint32_t owner,
                                   const fs::path& temp, const HelperTiming& timing) {
  if (!is_scratch_path(folder, temp)) return HelperResult::Refused;
  if (const auto pid = waitable_process(owner)) wait_for_process_end(*pid, timing.owner_wait);
  const fs::path path(folder);
  for (int attempt = 0; attempt < timing.attempts; ++attempt) {
    if (remove_folder(path)) return HelperResult::Removed;
    struct stat st {};
    if (lstat(without_trailing_separator(path).c_str(), &st) != 0) return HelperResult::Removed;
    std::this_thread::sleep_for(timing.pause);
  }
  return HelperResult::Stuck;
}

std::expected<void, FileError> remove_scratch_at_exit(const fs::path& scratch) {
  (void)remove_folder(scratch);
  struct stat st {};
  if (lstat(scratch.c_str(), &st) != 0) return {};
  const auto program = own_executable();
  if (!program) return {};
  return start_detached(*program, {"--remove-scratch", scratch.string(), std::to_string(getpid())});
}

}  // namespace kestrova
