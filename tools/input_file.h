#pragma once
// Reading the input of a developer tool whole.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace kestrova {

// The bytes of the file at path, or of standard input for "-", in a Buffer of
// bytes (std::string, or a vector of bytes to hand on without a copy); nothing
// when the file cannot be opened or read, or when the path holds a NUL (the
// system would open the path cut there, another file).
template <typename Buffer = std::string>
std::optional<Buffer> read_input(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  Buffer bytes;
  // A file's size is known: one buffer of that size, filled once.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  std::size_t got = 0;
  do {
    const std::size_t have = bytes.size();
    bytes.resize(std::max(bytes.capacity(), have + (std::size_t{1} << 20)));
    got = std::fread(bytes.data() + have, 1, bytes.size() - have, f);
    bytes.resize(have + got);
  } while (got > 0);
  const bool failed = std::ferror(f) != 0;
  if (f != stdin) std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace kestrova
