// The check of each schedule whose entries multiply (multiply_inputs.h), at
// full size, as kestrova-check runs it: each file is written to a private
// folder and checked by the program in a process of its own, whose wall time
// and peak resident memory are reported (a check that runs out of memory
// ends its own process, not the benchmark). The whole check's budget is a few
// seconds and 512 MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "multiply_inputs.h"
#include "temp_dir.h"

extern char** environ;

namespace kestrova {
namespace {

struct Run {
  double seconds = 0;
  double peak_mib = 0;
  int status = 0;
};

// kestrova-check on the file, its output thrown away.
Run check_in_own_process(const std::string& path) {
  std::string program = KESTROVA_CHECK;
  std::string today_flag = "--today";
  std::string today = "2026-10-14";
  std::string file = path;
  char* argv[] = {program.data(), today_flag.data(), today.data(), file.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &quiet, nullptr, argv, environ) == 0) {
    rusage usage{};
    wait4(child, &run.status, 0, &usage);
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  } else {
    run.status = -1;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&quiet);
  return run;
}

void check_multiplying(benchmark::State& state, const bench::MultiplyInput& input) {
  const testing::TempDir dir("kestrova-multiply");
  const std::string path = (dir.path() / input.name).string();
  std::size_t bytes = 0;
  {
    const std::string text = input.build();
    bytes = text.size();
    std::ofstream(path, std::ios::binary) << text;
  }
  // What this process holds counts in the program's peak from its start, as
  // the program starts as a copy of it: the heap goes back before it does.
  malloc_trim(0);
  Run run;
  for (auto _ : state) {
    run = check_in_own_process(path);
    state.SetIterationTime(run.seconds);
  }
  state.SetLabel(WIFEXITED(run.status) ? "exit " + std::to_string(WEXITSTATUS(run.status))
                                       : "ended by a signal");
  state.counters["file_KiB"] = static_cast<double>(bytes) / 1024.0;
  state.counters["peak_rss_MiB"] = run.peak_mib;
}

const int kRegistered = [] {
  static const auto inputs = bench::multiply_inputs();
  for (const auto& input : inputs) {
    benchmark::RegisterBenchmark(("BM_CheckMultiplying/" + input.name).c_str(), check_multiplying,
                                 input)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return 0;
}();

}  // namespace
}  // namespace kestrova
