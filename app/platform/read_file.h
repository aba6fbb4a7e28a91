#pragma once
// Reading a file the user opened or dropped, whole, into memory. Only a
// regular file is read, and only up to a limit: a named pipe or a device never
// ends, and a huge file picked by mistake would exhaust memory (and be carried
// in every saved check). Blocking; any thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "platform/file_error.h"

namespace kestrova {

// No schedule comes near it; the largest real exports are a few megabytes.
// The open session keeps the bytes and the check works on a copy of them: at
// this size the two stay within a quarter of the memory a whole check may
// take (512 MiB), leaving the rest to the read. A paste is held to the same
// size.
inline constexpr std::uint64_t kOpenFileLimit = std::uint64_t{64} << 20;

// The file's bytes, or why it was not read: a system error (os_error), or of
// kind Other "it is a folder", "it is not a regular file", "it is larger than
// 64 MB" or "its name holds a NUL character" (the system would open the name
// cut there, another file). A pipe is refused without waiting for a writer,
// and nothing is read from a file larger than the limit.
std::expected<std::vector<std::uint8_t>, FileError> read_regular_file(
    const std::filesystem::path& path, std::uint64_t limit = kOpenFileLimit);

}  // namespace kestrova
