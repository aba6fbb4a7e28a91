// Kestrova's entry point: the clean-up helper, the model-install
// acknowledgement, or the desktop application.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "backend/app_state.h"
#include "backend/command_line.h"
#include "backend/self_test.h"
#include "gtk/desktop.h"
#include "platform/memory.h"
#include "platform/scratch.h"

namespace {

// A fatal start-up error: one line on standard error and exit code 101.
[[noreturn]] void fail_start(const char* what, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", what, why.c_str());
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova;
  const auto start = std::chrono::steady_clock::now();
  keep_freed_memory();  // before any thread starts
  // Tests read our output line by line.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const std::vector<std::string> args(argv, argv + argc);
  const Invocation invocation = read_command_line(args);
  if (const auto* helper = std::get_if<HelperRequest>(&invocation)) {
    return static_cast<int>(remove_scratch_helper(helper->folder, helper->owner, temp_folder()));
  }
  const auto& options = std::get<DesktopOptions>(invocation);
  if (options.install_model) {
    std::puts("This build of Kestrova has no model, so there is nothing to install.");
    return 0;
  }

  AppState state;
  state.start = start;
  if (options.self_test) {
    SelfTest& self_test = state.self_test.emplace();
    if (options.json_out) self_test.json_out = *options.json_out;
    self_test.linger = options.linger;
    // Started before anything that could hang (the sweep, the window, the
    // page), so that a run always ends with a verdict. It holds copies, none
    // of the state, and ends the process itself when it fires, so it is left
    // to run rather than joined.
    try {
      std::thread(self_test_watchdog, self_test.json_out, kVerdictTimeLimit, self_test.done)
          .detach();
    } catch (const std::system_error& e) {
      fail_start("Kestrova failed to start the self-test's watchdog", e.what());
    }
  }

  const auto temp = temp_folder();
  sweep_stale_scratch(temp, getpid());
  auto scratch = create_scratch_folder(temp, getpid());
  if (!scratch) fail_start("Kestrova needs its temp folder", scratch.error().detail);
  state.scratch = *scratch;

  Desktop desktop(state);
  Application& app = desktop.app;
  if (auto toolkit = WebShell::start_toolkit(); !toolkit) {
    fail_start("Kestrova failed to start", toolkit.error());
  }
  if (auto window = setup_main_window(app, state.scratch, options.self_test); !window) {
    fail_start("Kestrova failed to start", window.error());
  }
  const int code = app.shell->run();
  on_run_event(app);
  // The state's own threads have been joined; a command may still run on
  // GLib's thread pool, which cannot be joined, so end without running
  // destructors under it.
  std::fflush(nullptr);
  std::_Exit(code);
}
