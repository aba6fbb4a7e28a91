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
  // A file's size is known: one buffer of that size and a byte more (which
  // tells the end from a file that grew), filled in place. Standard input, or a
  // file longer than it said, grows the buffer by doubling.
  constexpr std::size_t kFirstStep = std::size_t{1} << 16;
  Buffer bytes;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  }
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(std::max(2 * done, kFirstStep));
    const std::size_t want = bytes.size() - done;
    const std::size_t got = std::fread(bytes.data() + done, 1, want, f);
    done += got;
    if (got < want) break;  // the end, or an error
  }
  bytes.resize(done);
  const bool failed = std::ferror(f) != 0;
  if (f != stdin) std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace kestrova
