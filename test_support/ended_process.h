#pragma once
// A process id that no running process has, for the tests of what waits for
// or looks at another process.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::testing {

// The id of a child that has ended and been waited for.
inline pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace kestrova::testing
