#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/fd.h"

namespace kestrova {

namespace {

std::unexpected<FileError> os_reason(int code) {
  return std::unexpected(os_error(code));
}

std::unexpected<FileError> refused(std::string reason) {
  return std::unexpected(FileError(FileErrorKind::Other, std::move(reason)));
}

std::unexpected<FileError> too_large(std::uint64_t limit) {
  return refused("it is larger than " + std::to_string(limit >> 20) + " MB");
}

}  // namespace

std::expected<std::vector<std::uint8_t>, FileError> read_regular_file(
    const std::filesystem::path& path, std::uint64_t limit) {
  // The system takes a path up to its first NUL: a name holding one would
  // open another, shorter, file.
  if (path.native().find('\0') != std::string::npos) {
    return refused("its name holds a NUL character");
  }
  // Non-blocking, so that opening a named pipe does not wait for a writer.
  const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (raw < 0) return os_reason(errno);
  const Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_reason(errno);
  if (S_ISDIR(st.st_mode)) return refused("it is a folder");
  if (!S_ISREG(st.st_mode)) return refused("it is not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > limit) return too_large(limit);

  // The size is a hint: the file may change while it is read, and some
  // regular files (under /proc) report 0. One buffer of the stated size and a
  // byte more takes the whole file in place (the extra byte tells its end from
  // a file that grew); it grows only for a file longer than it said. Reading
  // stops one byte past the limit at the latest.
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done > limit) return too_large(limit);
      bytes.resize(std::min<std::uint64_t>(std::max(2 * done, done + kChunk), limit + 1));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_reason(errno);
    }
    if (n == 0) {
      bytes.resize(done);
      return bytes;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace kestrova
