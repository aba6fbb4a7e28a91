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
// fired and where. It converts to and from its code, so code that only cares
// about the reason switches on it. Two failures are equal in reason and detail;
// a failure never compares equal to a bare code, so a test states the detail it
// expects.
template <typename Code>
struct Failure {
  Code error;
  std::string detail;

  Failure(Code e, std::string why = {}) : error(e), detail(std::move(why)) {}
  operator Code() const { return error; }

  bool operator==(const Failure&) const = default;
  friend bool operator==(const Failure&, Code) = delete;
};

}  // namespace kestrova
