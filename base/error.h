#pragma once
// The one exception type of the program's own faults. Failures a user can meet
// (a file that cannot be read, a bad argument) are values, never exceptions.
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrova {

// A programming error (a built-in pattern that does not compile, a session that
// cannot be serialised). The command or thread boundary catches it; the program
// keeps running.
class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& what) : std::runtime_error(what) {}
};

// A refusal a user can meet: the reason (an enum of the boundary that refuses,
// which the user-facing message is chosen by) and, for developers, which check
// fired and where. Neither becomes the other unasked: a bare code is a failure
// only by an explicit construction, and a failure gives its code only through
// `error`, so a reason is never dropped on the way. Two failures are equal in
// reason and detail; a failure never compares equal to a bare code, so a test
// states the detail it expects.
template <typename Code>
struct Failure {
  Code error;
  std::string detail;

  // A code alone is a failure only when named as one: `Failure(code)`.
  explicit Failure(Code e) : error(e) {}
  Failure(Code e, std::string why) : error(e), detail(std::move(why)) {}

  bool operator==(const Failure&) const = default;
  friend bool operator==(const Failure&, Code) = delete;
};

}  // namespace kestrova
