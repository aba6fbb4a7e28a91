// The real window with large schedules: from a click on the page's Open until
// the page has painted the opened file, in the program's own GTK window and
// web view, beside kestrova-check on the same file in the same run. The file
// comes through the program's own open path (the page's open_file command);
// only the file dialog is answered by the benchmark. Each run opens a fresh
// window, as a user's first open after start-up.
//
// Besides the ratio it splits the open into its stages, on the wall clock both
// processes share: the program's own work (from the command's arrival to its
// reply's last piece handed to the web view), the channel (from there to that
// piece's arrival in the page), and the page's drawing (from there to the
// painted frame).
// Needs a display (scripts/bench runs it under Xvfb).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/commands.h"
#include "gtk/desktop.h"
#include "gtk/tasks.h"
#include "page_inputs.h"
#include "platform/memory.h"
#include "platform/scratch.h"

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
    fs::path made = mkdtemp(pattern.data());
    std::atexit([] { fs::remove_all(work_folder()); });
    return made;
  }();
  return folder;
}

fs::path input_path(const bench::PageInput& input) {
  const fs::path path = work_folder() / input.name;
  if (!fs::exists(path)) bench::write_page_input(work_folder(), input);
  return path;
}

// kestrova-check on the file, as a user runs it; its output is not kept.
std::optional<double> check_ms(const fs::path& file) {
  const std::string program = KESTROVA_CHECK;
  const std::string path = file.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
  int status = 0;
  const auto start = Clock::now();
  const bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                                nullptr, nullptr, nullptr, &status, nullptr);
  const auto end = Clock::now();
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
  return std::chrono::duration<double, std::milli>(end - start).count();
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

// When open_file reached the program, and when its reply was handed to the
// web view whole (wall_ms; 0 until then).
struct HostTimes {
  std::atomic<double> called{0};
  std::atomic<double> replied{0};
};

// The desktop's command handler, timing open_file.
CommandHandler timed_handler(Commands& commands, HostTimes& times) {
  return [&commands, &times](CommandCall& call) {
    const bool timed = call.name == "open_file";
    if (timed) times.called = wall_ms();
    dispatch_command(commands, call.name, call.args,
                     [reply = std::move(call.reply), &times, timed](CommandReplyText text) mutable {
                       if (!text) {
                         reply.reject(std::move(text.error()));
                       } else if (text->writer()) {
                         reply.resolve_written(text->writer());
                       } else {
                         reply.resolve(std::move(text->text()));
                       }
                       if (timed) times.replied = wall_ms();
                     });
    return true;
  };
}

// Clicks Open and waits, frame by frame, until the opened file's name is shown
// and the page is no longer busy, as the page benchmark does; the pieces of
// the reply are timed on their way in.
constexpr const char* kOpenUntilPainted = R"~(
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const drawn = () => !document.body.hasAttribute("data-busy") &&
      document.getElementById("source-name").textContent === name;
  const piece = window.kestrovaPiece;
  let lastPiece = null;
  window.kestrovaPiece = (key, text, end) => {
    lastPiece = Date.now();
    piece(key, text, end);
  };
  const start = performance.now();
  document.getElementById("open").click();
  do await frame();
  while (!drawn() && performance.now() < start + 120000);
  window.kestrovaPiece = piece;
  return {ms: drawn() ? performance.now() - start : null, lastPiece, painted: Date.now()};)~";

struct OpenTimes {
  double page_ms = 0;  // click to painted
  double host_ms = 0;  // the command's arrival to its reply handed over
  double channel_ms = 0;  // handed over to its last piece in the page
  double draw_ms = 0;  // last piece in the page to painted
};

// One fresh window: waits for the example week the page starts with, then
// opens `file` through the page.
std::optional<OpenTimes> open_in_window(const fs::path& file) {
  auto scratch = create_scratch_folder(work_folder(), getpid());
  if (!scratch) return std::nullopt;
  AppState state;
  state.scratch = *scratch;
  Application app{state, nullptr, nullptr, nullptr};
  DesktopHost desktop(app);
  ChosenFileHost host(desktop, file);
  Commands commands{state, host, nullptr};
  HostTimes host_times;
  app.dispatch = timed_handler(commands, host_times);
  if (!setup_main_window(app, *scratch, false)) return std::nullopt;
  WebKitWebView* view = app.shell->view();
  while (page_eval(view, R"~(
      return document.getElementById("source-name")?.textContent === "Example week" &&
          !document.body.hasAttribute("data-busy");)~") != true) {
    g_usleep(10'000);
  }
  const json name = file.filename().string();
  const json seen = page_eval(view, "const name = " + name.dump() + ";" + kOpenUntilPainted);
  std::optional<OpenTimes> times;
  if (seen.is_object() && seen["ms"].is_number()) {
    times.emplace();
    times->page_ms = seen["ms"].get<double>();
    times->host_ms = host_times.replied - host_times.called;
    // A reply of one piece comes with no piece call: it arrives with the reply.
    const double arrived =
        seen["lastPiece"].is_number() ? seen["lastPiece"].get<double>() : host_times.replied.load();
    times->channel_ms = arrived - host_times.replied;
    times->draw_ms = seen["painted"].get<double>() - arrived;
  }
  app.shell->request_exit(0);
  app.shell->run();
  on_run_event(app);
  return times;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_WindowOpensUntilPainted(benchmark::State& state, const bench::PageInput& input) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run it under xvfb-run");
    return;
  }
  if (!WebShell::start_toolkit()) {
    state.SkipWithError("cannot open the display");
    return;
  }
  const fs::path file = input_path(input);
  std::vector<double> page, check, ratio, host, channel, draw;
  for (auto _ : state) {
    const auto checked = check_ms(file);
    const auto opened = open_in_window(file);
    if (!checked || !opened) {
      state.SkipWithError("kestrova-check failed or the window did not draw the file");
      return;
    }
    state.SetIterationTime((opened->page_ms + *checked) / 1000);
    page.push_back(opened->page_ms);
    check.push_back(*checked);
    ratio.push_back(opened->page_ms / *checked);
    host.push_back(opened->host_ms);
    channel.push_back(opened->channel_ms);
    draw.push_back(opened->draw_ms);
  }
  // Medians: one slow start of the engine's processes says little.
  state.counters["window_ms"] = median(page);
  state.counters["check_ms"] = median(check);
  state.counters["window/check"] = median(ratio);
  state.counters["host_ms"] = median(host);
  state.counters["channel_ms"] = median(channel);
  state.counters["draw_ms"] = median(draw);
}
BENCHMARK_CAPTURE(BM_WindowOpensUntilPainted, week_2000, bench::kPageInputs[0])
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowOpensUntilPainted, flood_10000, bench::kPageInputs[1])
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
