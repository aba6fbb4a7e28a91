#include "platform/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/text_hash.h"
#include "platform/fd.h"
#include "platform/process.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

// New files get read and write for everyone, less the process's umask.
constexpr mode_t kNewFileMode = 0666;

// The most of the chosen name a temporary file's name keeps. Systems refuse a
// folder entry longer than 255 bytes (some encrypted folders 143), and the
// temporary name adds its dot, the process id and ".saving" to the name: a
// longer name keeps its beginning and a tag of the whole name, so two long
// names that begin alike still save through files of their own.
constexpr std::size_t kKeptNameBytes = 100;

// Links followed from the chosen path to the file saved, as many as the
// system itself follows when opening a path.
constexpr int kMaxLinkHops = 40;

std::unexpected<FileError> os_failure(int code) {
  return std::unexpected(os_error(code));
}
std::unexpected<FileError> last_failure() {
  return os_failure(errno);
}

std::unexpected<FileError> refused(std::string reason) {
  return std::unexpected(FileError(FileErrorKind::Other, std::move(reason)));
}

// The name as the temporary file's name carries it: whole when short, else
// its first bytes (never half a UTF-8 character) and "~" with eight hex
// digits of the whole name's hash.
std::string kept_name(const std::string& name) {
  if (name.size() <= kKeptNameBytes) return name;
  const auto hash = static_cast<std::uint32_t>(TextHash{}(name));
  char tag[10];
  std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
  std::size_t cut = kKeptNameBytes - (sizeof tag - 1);
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + tag;
}

// Refuses to replace what the user cannot mean to overwrite with a saved
// file: a pipe, a device or a socket (the rename would put a regular file in
// its place), and a file that nobody may write, which its owner marked so to
// keep it as it is. The mode bits are read rather than asking access(),
// which grants everything to root. A folder is left to the rename, which
// refuses it.
std::expected<void, FileError> replaceable(const struct stat& target) {
  if (S_ISDIR(target.st_mode)) return {};
  if (!S_ISREG(target.st_mode)) return refused("it is not a regular file");
  if ((target.st_mode & 0222) == 0) return refused("it is read-only");
  return {};
}

// Writes every byte at the file's current offset.
std::expected<void, FileError> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_failure();
    }
    if (n == 0) return std::unexpected(write_zero_error());
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, FileError> flush(int fd) {
  if (::fsync(fd) != 0) return last_failure();
  return {};
}

// Creates the temporary file exclusively, never through a symbolic link, so a
// name planted in a shared folder cannot redirect the save. A regular file of
// ours under the name is a leftover of an earlier save from a process with the
// same id: it is removed and the name created again.
std::expected<int, FileError> create_saving_file(const fs::path& temp, mode_t mode) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kFlags, mode);
  if (fd >= 0) return fd;
  if (errno != EEXIST) return last_failure();
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) return last_failure();
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return os_failure(EEXIST);
  if (::unlink(temp.c_str()) != 0) return last_failure();
  fd = ::open(temp.c_str(), kFlags, mode);
  if (fd < 0) return last_failure();
  return fd;
}

// The file a save to path writes: path itself, or for a symbolic link the
// file it leads to (through every further link), so that the link stays and
// the file it names is the one replaced. A dangling link leads to the name it
// holds, which the save then creates.
std::expected<fs::path, FileError> saved_file(fs::path path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return os_failure(error.value());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return os_failure(ELOOP);
}

// Whether a folder entry's name has the form of a temporary saving file,
// ".{name}.{pid}.saving", and which process id it carries.
std::optional<pid_t> saving_file_owner(std::string_view name) {
  constexpr std::string_view kSuffix = ".saving";
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < 2) return std::nullopt;  // no name before the id
  const std::string_view digits = name.substr(dot + 1);
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

// Removes the temporary files that saves of ended processes left in the
// folder (a save killed before its rename). Only regular files of this user
// whose process no longer runs are removed; a link of that name is removed as
// a link at most, never followed. Everything that fails is skipped.
void remove_stale_saving_files(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  const pid_t self = ::getpid();
  for (const auto& entry : entries) {
    const fs::path& path = entry.path();
    const auto owner = saving_file_owner(path.filename().native());
    if (!owner || *owner == self || process_running(*owner)) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    ::unlink(path.c_str());
  }
}

// Gives the new file the owner and permissions of the file it replaces, so a
// save never widens who may read it. The owner is kept where the system lets
// us (the group alone when only that is allowed). Best effort: the file was
// created with no more permissions than the old one had, so a refusal here
// can only leave it narrower.
void copy_owner_and_mode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  // After the owner: a change of owner clears the set-id bits.
  (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

std::string save_error_message(const FileError& error) {
  switch (error.error) {
    case FileErrorKind::NotFound:
      return "That folder no longer exists.";
    case FileErrorKind::PermissionDenied:
    case FileErrorKind::ReadOnly:
      return "That folder can't be written to. Choose another place, such as Documents.";
    case FileErrorKind::StorageFull:
      return "The disk is full.";
    case FileErrorKind::Other:
      break;
  }
  return "The file couldn't be saved (" + error.detail + ").";
}

std::expected<void, FileError> write_and_flush(std::span<const std::uint8_t> bytes, int fd) {
  const Fd owned(fd);
  if (auto w = write_all(owned.get(), bytes); !w) return w;
  return flush(owned.get());
}

fs::path saving_path(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") name = "schedule-check";
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  return folder / ("." + kept_name(name.string()) + "." + std::to_string(::getpid()) + ".saving");
}

std::expected<void, FileError> save_atomically(const fs::path& chosen,
                                               std::span<const std::uint8_t> bytes) {
  const auto resolved = saved_file(chosen);
  if (!resolved) return std::unexpected(resolved.error());
  const fs::path& path = *resolved;
  // The file replaced, when there is one: its owner and permissions pass to
  // the new file before any byte is written to it.
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists) {
    if (auto allowed = replaceable(old); !allowed) return allowed;
  }
  const bool replacing = exists && S_ISREG(old.st_mode);
  const fs::path temp = saving_path(path);
  remove_stale_saving_files(temp.parent_path());

  auto fd = create_saving_file(temp, replacing ? (old.st_mode & 0777) : kNewFileMode);
  if (fd && replacing) copy_owner_and_mode(*fd, old);
  std::expected<void, FileError> written =
      fd ? write_and_flush(bytes, *fd) : std::unexpected(fd.error());
  if (written) {
    if (::rename(temp.c_str(), path.c_str()) == 0) return {};
    const FileError failed = os_error(errno);
    ::unlink(temp.c_str());
    return std::unexpected(failed);
  }
  // Only a file this save created is removed: whatever stopped the creation
  // under that name belongs to someone else. A folder that refuses new files
  // is said to be one that can't be written to, even where the target itself
  // could be: writing over the only copy in place would leave a file that is
  // neither old nor new if the program stopped half-way, so the target stays
  // as it was and the user saves elsewhere.
  if (fd) ::unlink(temp.c_str());
  return std::unexpected(written.error());
}

}  // namespace kestrova
