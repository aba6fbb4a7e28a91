#pragma once
// Owns one open file descriptor and closes it at the end of its scope.
#include <unistd.h>

namespace kestrova {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    // Callers that must know whether closing failed flush first; after that a
    // failing close has nothing left to report.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace kestrova
