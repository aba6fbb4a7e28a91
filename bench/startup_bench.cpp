// Start-up of the desktop program: from the first step of start-up to the
// page's first command reaching the backend, and the process's peak memory
// then. The browser engine's own processes are not counted, as in the
// self-test. Needs a display (scripts/bench runs it under Xvfb).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench_util.h"
#include "desktop.h"
#include "platform/scratch.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BM_StartUpToFirstCommand(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run it under xvfb-run");
    return;
  }
  double first_command_ms = 0;
  double toolkit_ms = 0;
  double window_ms = 0;
  double peak_mib = 0;
  for (auto _ : state) {
    std::string pattern = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
    const fs::path temp = mkdtemp(pattern.data());

    // The steps of start-up after the command line, as the program runs them.
    const auto start = Clock::now();
    sweep_stale_scratch(temp, getpid());
    auto scratch = create_scratch_folder(temp, getpid());
    if (!scratch) {
      state.SkipWithError(scratch.error().c_str());
      return;
    }
    AppState app_state;
    app_state.start = start;
    app_state.scratch = *scratch;
    std::optional<Clock::time_point> first;
    Application app{app_state,
                    [&first](CommandCall&) {
                      if (!first) first = Clock::now();
                      return false;
                    },
                    nullptr};
    if (auto toolkit = WebShell::start_toolkit(); !toolkit) {
      state.SkipWithError(toolkit.error().c_str());
      return;
    }
    toolkit_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (auto window = setup_main_window(app, *scratch, false); !window) {
      state.SkipWithError(window.error().c_str());
      return;
    }
    window_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    while (!first) g_main_context_iteration(nullptr, TRUE);
    first_command_ms = std::chrono::duration<double, std::milli>(*first - start).count();
    peak_mib = bench::peak_rss_mib();

    app.shell->request_exit(0);
    app.shell->run();
    on_run_event(app);
    fs::remove_all(temp);
  }
  // Where the time goes: the toolkit ready, the window and web view made (the
  // page is loading), the first command.
  state.counters["toolkit_ms"] = toolkit_ms;
  state.counters["window_ms"] = window_ms;
  state.counters["first_command_ms"] = first_command_ms;
  state.counters["peak_rss_mib"] = peak_mib;
}
// One cold start per process: the toolkit starts only once.
BENCHMARK(BM_StartUpToFirstCommand)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kestrova
