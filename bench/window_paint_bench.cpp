// The real window with large schedules: from a user's click until its result
// is on the screen (the window's frame that drew it, not the page's own
// paint), in the program's own GTK window and web view, as the page
// benchmark (page_bench.js) measures the page in Chromium. Each run opens a
// fresh window (a user's first open after start-up), opens the file through
// the page's Open, the program's own open path, with only the file dialog
// answered by the benchmark; then answers the first question No and marks the
// second date a day off. The open is set beside kestrova-check on the same
// file in the same run, started from a small process; the answer and the day
// off beside the program's own reply.
//
// The open is also split into its stages, on the wall clock both processes
// share: the program's work (from the command's arrival to its reply's last
// piece handed to the web view), the channel (from there to that piece's
// arrival in the page), and the drawing (from there to the frame on the
// screen).
// Needs a display (scripts/bench runs it under Xvfb).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backend/commands.h"
#include "gtk/desktop.h"
#include "gtk/tasks.h"
#include "page_inputs.h"
#include "platform/memory.h"
#include "platform/scratch.h"

extern char** environ;

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// As the program does first in main, before any thread starts.
[[maybe_unused]] const bool heap_set_up = (keep_freed_memory(), true);

// Milliseconds on the wall clock, which the page's Date.now() also reads.
double wall_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The folder of this run's inputs and scratch folders, removed at exit.
const fs::path& work_folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "window-paint-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::_Exit(2);
    std::atexit([] { fs::remove_all(work_folder()); });
    return fs::path(pattern);
  }();
  return folder;
}

fs::path input_path(const bench::PageInput& input) {
  const fs::path path = work_folder() / input.name;
  if (!fs::exists(path)) bench::write_page_input(work_folder(), input);
  return path;
}

// kestrova-check on a file, as a user runs it from a shell, timed from a small
// process: this one, grown by the window and its web view to some 180 MB,
// starts a program more slowly, which would swell the check's time and
// flatter the window's ratio to it. The timer is forked before the benchmark
// opens any window; it takes a path a line and answers with the check's
// milliseconds, or "-" when the check failed. Its output is not kept.
class CheckTimer {
 public:
  CheckTimer() {
    int ask[2];
    int answer[2];
    if (pipe(ask) != 0 || pipe(answer) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
      close(ask[1]);
      close(answer[0]);
      serve(ask[0], answer[1]);
      _exit(0);
    }
    close(ask[0]);
    close(answer[1]);
    ask_ = fdopen(ask[1], "w");
    answer_ = fdopen(answer[0], "r");
  }
  CheckTimer(const CheckTimer&) = delete;
  CheckTimer& operator=(const CheckTimer&) = delete;

  std::optional<double> check_ms(const fs::path& file) {
    if (ask_ == nullptr || answer_ == nullptr) return std::nullopt;
    std::fprintf(ask_, "%s\n", file.c_str());
    std::fflush(ask_);
    char line[64] = {};
    if (std::fgets(line, sizeof line, answer_) == nullptr || line[0] == '-') return std::nullopt;
    return std::strtod(line, nullptr);
  }

 private:
  // The timer's loop, in the small process: runs the check on each path
  // until the benchmark closes its end.
  static void serve(int ask_fd, int answer_fd) {
    FILE* ask = fdopen(ask_fd, "r");
    FILE* answer = fdopen(answer_fd, "w");
    std::string program = KESTROVA_CHECK;
    char path[4096];
    while (ask != nullptr && answer != nullptr && std::fgets(path, sizeof path, ask) != nullptr) {
      path[std::strcspn(path, "\n")] = '\0';
      char* argv[] = {program.data(), path, nullptr};
      posix_spawn_file_actions_t quiet;
      posix_spawn_file_actions_init(&quiet);
      posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      const auto start = Clock::now();
      pid_t child = 0;
      int status = 0;
      const bool ran = posix_spawn(&child, argv[0], &quiet, nullptr, argv, environ) == 0 &&
                       waitpid(child, &status, 0) == child;
      const auto end = Clock::now();
      posix_spawn_file_actions_destroy(&quiet);
      if (ran && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::fprintf(answer, "%.3f\n",
                     std::chrono::duration<double, std::milli>(end - start).count());
      } else {
        std::fprintf(answer, "-\n");
      }
      std::fflush(answer);
    }
  }

  FILE* ask_ = nullptr;
  FILE* answer_ = nullptr;
};

// Forked while this process is still small: before main.
CheckTimer& check_timer() {
  static CheckTimer timer;
  return timer;
}
[[maybe_unused]] CheckTimer& check_timer_started = check_timer();

std::optional<double> check_ms(const fs::path& file) {
  return check_timer().check_ms(file);
}

// Runs an async function body in the page and returns its result as JSON.
json page_eval(WebKitWebView* view, const std::string& body) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), res, &error);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          r->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          r->text = "null";
          g_error_free(error);
        }
        r->done = true;
      },
      &result);
  while (!result.done) g_main_context_iteration(nullptr, TRUE);
  return json::parse(result.text, nullptr, false);
}

// The program's commands on the desktop host, except that the file dialog is
// answered at once with the benchmark's file.
class ChosenFileHost final : public CommandHost {
 public:
  ChosenFileHost(CommandHost& desktop, fs::path chosen)
      : desktop_(desktop), chosen_(std::move(chosen)) {}
  void run_worker(std::move_only_function<void()> task) override {
    desktop_.run_worker(std::move(task));
  }
  void run_thread(std::move_only_function<void()> task) override {
    desktop_.run_thread(std::move(task));
  }
  void show_file_dialog(FileDialog, std::move_only_function<void(DialogAnswer)> done) override {
    run_on_main([this, done = std::move(done)]() mutable { done(DialogChoice(chosen_)); });
  }
  void confirm_replace(fs::path path, std::move_only_function<void(bool)> done) override {
    desktop_.confirm_replace(std::move(path), std::move(done));
  }
  void emit(std::string_view name, JsonText payload_json) override {
    desktop_.emit(name, std::move(payload_json));
  }

 private:
  CommandHost& desktop_;
  fs::path chosen_;
};

// When the latest call of the timed command reached the program, and when its
// reply was handed to the web view whole (wall_ms).
struct HostTimes {
  std::atomic<double> called{0};
  std::atomic<double> replied{0};
};

// The desktop's command handler, timing the calls of `timed`.
CommandHandler timed_handler(Commands& commands, const std::string& timed, HostTimes& times) {
  return [&commands, &timed, &times](CommandCall& call) {
    const bool timing = call.name == timed;
    if (timing) times.called = wall_ms();
    dispatch_command(
        commands, call.name, call.args,
        [reply = std::move(call.reply), &times, timing](CommandReplyText text) mutable {
          send_reply(reply, std::move(text));
          if (timing) times.replied = wall_ms();
        });
    return true;
  };
}

// The in-page measuring script shared with the page benchmark
// (page_measure.js): window.kestrovaMeasure.
std::optional<std::string> measuring_script() {
  std::ifstream in(KESTROVA_PAGE_MEASURE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return std::nullopt;
  return text.str();
}

// One action's times in ms: from the click until its result is painted, and
// its stages.
struct ActionTimes {
  double page_ms = 0;     // click to painted
  double host_ms = 0;     // the command's arrival to its reply handed over
  double channel_ms = 0;  // handed over to the reply's last piece in the page
  double draw_ms = 0;     // that piece in the page to painted
};

// The window and the command it times.
struct Window {
  Application& app;
  std::string timed;
  HostTimes host;

  // Clicks `selector` in the page, whose reply to `command` is drawn when
  // `drawn` holds; none when it was not drawn.
  std::optional<ActionTimes> act(const std::string& command, const std::string& selector,
                                 const json& drawn) {
    timed = command;
    host.called = 0;
    host.replied = 0;
    const json seen =
        page_eval(app.shell->view(), "return window.kestrovaMeasure.untilPainted(" +
                                         json(selector).dump() + ", " + drawn.dump() + ");");
    if (!seen.is_object() || !seen["ms"].is_number() || host.replied == 0) return std::nullopt;
    ActionTimes times;
    times.page_ms = seen["ms"].get<double>();
    times.host_ms = host.replied - host.called;
    // A reply of one piece comes with no piece call: it arrives with the reply.
    const double arrived =
        seen["lastPiece"].is_number() ? seen["lastPiece"].get<double>() : host.replied.load();
    times.channel_ms = arrived - host.replied;
    times.draw_ms = seen["painted"].get<double>() - arrived;
    return times;
  }
};

struct RunTimes {
  double check_ms = 0;
  ActionTimes open;
  std::optional<ActionTimes> answer;
  std::optional<ActionTimes> dayoff;
};

// One fresh window: waits for the example week the page starts with, runs the
// measuring script in the page, opens `file` through the page, answers its
// first question No and marks its second date a day off.
std::optional<RunTimes> run_in_window(const fs::path& file, const std::string& script,
                                      double check_ms) {
  auto scratch = create_scratch_folder(work_folder(), getpid());
  if (!scratch) return std::nullopt;
  AppState state;
  state.scratch = *scratch;
  Application app{state, nullptr, nullptr, nullptr};
  DesktopHost desktop(app);
  ChosenFileHost host(desktop, file);
  Commands commands{state, host, nullptr};
  Window window{app, "", {}};
  app.dispatch = timed_handler(commands, window.timed, window.host);
  if (!setup_main_window(app, *scratch, false)) return std::nullopt;
  WebKitWebView* view = app.shell->view();
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  bool ready = false;
  while (!ready && Clock::now() < deadline) {
    ready = page_eval(view, R"~(
        return document.getElementById("source-name")?.textContent === "Example week" &&
            !document.body.hasAttribute("data-busy");)~") == true;
    if (!ready) g_usleep(10'000);
  }
  std::optional<RunTimes> run;
  const auto target = [view](const char* which) -> std::optional<std::string> {
    const json targets = page_eval(view, "return window.kestrovaMeasure.targets();");
    if (!targets.is_object() || !targets[which].is_string()) return std::nullopt;
    return targets[which].get<std::string>();
  };
  if (ready && page_eval(view, script + "\nreturn true;") == true) {
    if (auto open = window.act("open_file", "#open", {{"name", file.filename().string()}})) {
      run.emplace();
      run->check_ms = check_ms;
      run->open = *open;
      if (const auto no = target("answer")) {
        run->answer = window.act("answer", *no, {{"gone", *no}});
      }
      if (const auto day_off = target("dayoff")) {
        run->dayoff = window.act("toggle_day_off", *day_off, {{"pressed", *day_off}});
      }
    }
  }
  app.shell->request_exit(0);
  app.shell->run();
  on_run_event(app);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_WindowUntilPainted(benchmark::State& state, const bench::PageInput& input) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run it under xvfb-run");
    return;
  }
  if (!WebShell::start_toolkit()) {
    state.SkipWithError("cannot open the display");
    return;
  }
  const auto script = measuring_script();
  if (!script) {
    state.SkipWithError("cannot read the measuring script");
    return;
  }
  const fs::path file = input_path(input);
  std::vector<RunTimes> runs;
  for (auto _ : state) {
    const auto checked = check_ms(file);
    const auto run = checked ? run_in_window(file, *script, *checked) : std::nullopt;
    if (!run) {
      state.SkipWithError("kestrova-check failed or the window did not draw the file");
      return;
    }
    state.SetIterationTime(run->open.page_ms / 1000);
    runs.push_back(*run);
  }
  // Medians: one slow start of the engine's processes says little.
  auto counter = [&](const char* name, auto value) {
    std::vector<double> values;
    for (const RunTimes& run : runs) {
      if (const auto v = value(run)) values.push_back(*v);
    }
    if (!values.empty()) state.counters[name] = median(values);
  };
  using Maybe = std::optional<double>;
  counter("open_ms", [](const RunTimes& r) -> Maybe { return r.open.page_ms; });
  counter("check_ms", [](const RunTimes& r) -> Maybe { return r.check_ms; });
  counter("open/check", [](const RunTimes& r) -> Maybe { return r.open.page_ms / r.check_ms; });
  counter("open_host_ms", [](const RunTimes& r) -> Maybe { return r.open.host_ms; });
  counter("open_channel_ms", [](const RunTimes& r) -> Maybe { return r.open.channel_ms; });
  counter("open_draw_ms", [](const RunTimes& r) -> Maybe { return r.open.draw_ms; });
  counter("answer/host", [](const RunTimes& r) -> Maybe {
    return r.answer ? Maybe(r.answer->page_ms / r.answer->host_ms) : std::nullopt;
  });
  counter("dayoff/host", [](const RunTimes& r) -> Maybe {
    return r.dayoff ? Maybe(r.dayoff->page_ms / r.dayoff->host_ms) : std::nullopt;
  });
  counter("answer_ms", [](const RunTimes& r) -> Maybe {
    return r.answer ? Maybe(r.answer->page_ms) : std::nullopt;
  });
  counter("dayoff_ms", [](const RunTimes& r) -> Maybe {
    return r.dayoff ? Maybe(r.dayoff->page_ms) : std::nullopt;
  });
}
BENCHMARK_CAPTURE(BM_WindowUntilPainted, week_2000, bench::kPageInputs[0])
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowUntilPainted, flood_10000, bench::kPageInputs[1])
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowUntilPainted, week_2000_quiet, bench::kPageInputs[2])
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
