#include "platform/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fd.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

// The direct write holds the target's earlier content in memory to put it back
// after a failed write; a larger file (far beyond any check workbook or
// diagnostics text) is not written in place at all.
constexpr std::uint64_t kKeepOldContentLimit = std::uint64_t{256} << 20;

// New files get read and write for everyone, less the process's umask.
constexpr mode_t kNewFileMode = 0666;

std::unexpected<FileError> os_failure(int code) {
  return std::unexpected(FileError{code});
}
std::unexpected<FileError> last_failure() {
  return os_failure(errno);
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
    if (n == 0) return std::unexpected(FileError{});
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
std::expected<int, FileError> create_saving_file(const fs::path& temp) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kFlags, kNewFileMode);
  if (fd >= 0) return fd;
  if (errno != EEXIST) return last_failure();
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) return last_failure();
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return os_failure(EEXIST);
  if (::unlink(temp.c_str()) != 0) return last_failure();
  fd = ::open(temp.c_str(), kFlags, kNewFileMode);
  if (fd < 0) return last_failure();
  return fd;
}

// Reads the whole file from offset 0.
std::expected<std::vector<std::uint8_t>, FileError> read_whole(int fd, std::uint64_t size) {
  std::vector<std::uint8_t> out(size);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_failure();
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

// Replaces the content of the file open on fd with bytes and flushes it.
std::expected<void, FileError> overwrite(int fd, std::span<const std::uint8_t> bytes,
                                         std::uint64_t old_size) {
  // Reserving the new length first makes a full disk fail before any byte of
  // the old content changed. Where reserving is not supported (or refused for
  // another reason) the write below meets the same condition itself.
  if (bytes.size() > old_size && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    return last_failure();
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return last_failure();
  if (auto w = write_all(fd, bytes); !w) return w;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return last_failure();
  return flush(fd);
}

// Writes bytes over the target in place, for a folder that refuses new files.
// The earlier content is read first and written back when the new content
// cannot be written whole; a file created here is removed again instead. A
// target that is not a regular file, or too large to keep, is not touched and
// gives refused.
std::expected<void, FileError> write_in_place(const fs::path& path,
                                              std::span<const std::uint8_t> bytes,
                                              const FileError& refused) {
  // O_NONBLOCK only keeps the open itself from waiting on a special file,
  // which is refused right after; it does nothing for a regular file.
  bool created = false;
  int raw = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0 && errno == ENOENT) {
    raw = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    created = raw >= 0;
  }
  if (raw < 0) return last_failure();
  const Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_failure();
  const auto old_size = static_cast<std::uint64_t>(st.st_size);
  if (!S_ISREG(st.st_mode) || old_size > kKeepOldContentLimit) return std::unexpected(refused);
  auto old = read_whole(fd.get(), old_size);
  if (!old) return std::unexpected(old.error());

  auto written = overwrite(fd.get(), bytes, old->size());
  if (written) return {};
  if (created) {
    ::unlink(path.c_str());
  } else if (::lseek(fd.get(), 0, SEEK_SET) == 0 && write_all(fd.get(), *old)) {
    // Best effort: what could not be put back is beyond repair here.
    if (::ftruncate(fd.get(), static_cast<off_t>(old->size())) == 0) (void)flush(fd.get());
  }
  return written;
}

}  // namespace

FileErrorKind file_error_kind(const FileError& error) {
  if (!error.os_error) return FileErrorKind::Other;
  switch (*error.os_error) {
    case ENOENT:
    case ENOTDIR:
      return FileErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return FileErrorKind::PermissionDenied;
    case EROFS:
      return FileErrorKind::ReadOnly;
    case ENOSPC:
    case EDQUOT:
      return FileErrorKind::StorageFull;
    default:
      return FileErrorKind::Other;
  }
}

std::string file_error_description(const FileError& error) {
  if (!error.os_error) return "failed to write whole buffer";
  const int code = *error.os_error;
  std::string message = std::system_category().message(code);
  while (!message.empty() && (message.back() == ' ' || message.back() == '\n' ||
                              message.back() == '\r' || message.back() == '\t')) {
    message.pop_back();
  }
  return message + " (os error " + std::to_string(code) + ")";
}

std::string save_error_message(const FileError& error) {
  switch (file_error_kind(error)) {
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
  return "The file couldn't be saved (" + file_error_description(error) + ").";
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
  return folder / ("." + name.string() + "." + std::to_string(::getpid()) + ".saving");
}

std::expected<void, std::string> save_atomically(const fs::path& path,
                                                 std::span<const std::uint8_t> bytes) {
  const fs::path temp = saving_path(path);
  auto fd = create_saving_file(temp);
  std::expected<void, FileError> written =
      fd ? write_and_flush(bytes, *fd) : std::unexpected(fd.error());
  if (written) {
    if (::rename(temp.c_str(), path.c_str()) == 0) return {};
    const FileError failed{errno};
    ::unlink(temp.c_str());
    return std::unexpected(save_error_message(failed));
  }
  // Only a file this save created is removed: whatever stopped the creation
  // under that name belongs to someone else.
  if (fd) ::unlink(temp.c_str());
  if (file_error_kind(written.error()) != FileErrorKind::PermissionDenied) {
    return std::unexpected(save_error_message(written.error()));
  }
  if (auto direct = write_in_place(path, bytes, written.error()); !direct) {
    return std::unexpected(save_error_message(direct.error()));
  }
  return {};
}

}  // namespace kestrova
