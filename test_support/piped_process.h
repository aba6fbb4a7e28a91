#pragma once
// A program started as a child with pipes on its standard input and output,
// for the tests and benchmarks that talk to the headless host line by line.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace kestrova::testing {

// The child and the parent's ends of its pipes; pid is -1 and the ends -1
// when the pipes could not be made.
struct PipedProcess {
  pid_t pid = -1;
  int to = -1;    // the child's standard input
  int from = -1;  // the child's standard output
};

// Starts `program` with no arguments. The parent's ends are closed on exec,
// so a later child does not hold them open.
inline PipedProcess start_piped(const char* program) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {pid, in[1], out[0]};
}

}  // namespace kestrova::testing
