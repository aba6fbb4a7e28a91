#pragma once
// Saving a file the user chose: the bytes go to a temporary file beside the
// target, are flushed to disk, and replace the target by one rename, so the
// target holds either its old content or the whole new content. Blocking; any
// thread; takes no lock.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace kestrova {

// The sentence the page shows for a failed save: "That folder no longer
// exists.", ..., "The file couldn't be saved ({the error's reason})."
std::string save_error_message(const FileError& error);

// Writes all bytes to fd, flushes them to disk and closes fd; fd is closed on
// every road. An interrupted write is repeated.
std::expected<void, FileError> write_and_flush(std::span<const std::uint8_t> bytes, int fd);

// The temporary file used for saving to path from this process:
// ".{name}.{pid}.saving" in the path's folder ("." for a bare file name). A
// name over 100 bytes is cut to its first bytes and "~" with a tag of the
// whole name, so that the temporary name stays within the system's limit
// for any name the system allows.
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
// place. A target that is not a regular file or a folder (a pipe, a device),
// or a file without any write permission (read-only, whoever saves), is
// refused before anything is written: "it is not a regular file", "it is
// read-only" (kind Other). save_error_message gives the failure's sentence.
std::expected<void, FileError> save_atomically(const std::filesystem::path& path,
                                               std::span<const std::uint8_t> bytes);
inline std::expected<void, FileError> save_atomically(const std::filesystem::path& path,
                                                      std::string_view text) {
  return save_atomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kestrova
