#pragma once
// Saving a file the user chose: the bytes go to a temporary file beside the
// target, are flushed to disk, and replace the target by one rename, so the
// target holds either its old content or the whole new content. Failures come
// back as the sentence the page shows. Blocking; any thread; takes no lock.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

// A file operation that failed: the system's error number, or none for a write
// that reported no bytes written.
struct FileError {
  std::optional<int> os_error;
  bool operator==(const FileError&) const = default;
};

// What the user is told about: the four kinds with sentences of their own, and
// every other failure.
enum class FileErrorKind : std::uint8_t {
  NotFound = 0,
  PermissionDenied = 1,
  ReadOnly = 2,
  StorageFull = 3,
  Other = 4,
};

FileErrorKind file_error_kind(const FileError& error);
// The system's message with " (os error N)", or "failed to write whole buffer".
std::string file_error_description(const FileError& error);
// "That folder no longer exists.", ..., "The file couldn't be saved (...)."
std::string save_error_message(const FileError& error);

// Writes all bytes to fd, flushes them to disk and closes fd; fd is closed on
// every road. An interrupted write is repeated.
std::expected<void, FileError> write_and_flush(std::span<const std::uint8_t> bytes, int fd);

// The temporary file used for saving to path from this process:
// ".{name}.{pid}.saving" in the path's folder ("." for a bare file name).
std::filesystem::path saving_path(const std::filesystem::path& path);

// Saves bytes to path through saving_path(path) and a rename over the target.
// A path that is a symbolic link saves to the file the link leads to, and the
// link stays. The new file keeps the replaced file's permissions (and its
// owner where the system allows). The temporary file is created exclusively
// and never through a symbolic link; a leftover regular file of ours under
// that name is replaced, anything else there fails the save. Temporary files
// that saves of processes no longer running left in the folder are removed
// first. A folder that refuses new files fails the save however writable the
// target is, which then keeps its content: the target is never written in
// place. The error is a sentence of save_error_message.
std::expected<void, std::string> save_atomically(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes);
inline std::expected<void, std::string> save_atomically(const std::filesystem::path& path,
                                                        std::string_view text) {
  return save_atomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kestrova
