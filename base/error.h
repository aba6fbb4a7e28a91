#pragma once
// The one exception type of the program's own faults. Failures a user can meet
// (a file that cannot be read, a bad argument) are values, never exceptions.
#include <stdexcept>
#include <string>

namespace kestrova {

// A programming error (a built-in pattern that does not compile, a session that
// cannot be serialised). The command or thread boundary catches it; the program
// keeps running.
class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace kestrova
