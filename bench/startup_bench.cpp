// Start-up of the desktop program: from the first step of start-up to the
// page's first command reaching the backend, and the process's peak memory
// then (the browser engine's own processes are not counted, as in the
// self-test). Each start runs in a fresh child process, beside a reference
// start in the same run: the smallest WebKit window that loads a one-line page
// from a custom scheme and posts one message. The ratio shows what our shell
// adds over the engine itself, whatever the machine's load.
// Needs a display (scripts/bench runs it under Xvfb).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench_util.h"
#include "gtk/desktop.h"
#include "platform/scratch.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct StartTimes {
  double first_command_ms = 0;
  double peak_mib = 0;
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Kestrova's start-up after the command line, as main runs it.
StartTimes kestrova_start() {
  std::string pattern = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
  const fs::path temp = mkdtemp(pattern.data());
  const auto start = Clock::now();
  sweep_stale_scratch(temp, getpid());
  auto scratch = create_scratch_folder(temp, getpid());
  if (!scratch) std::_Exit(2);
  AppState state;
  state.start = start;
  state.scratch = *scratch;
  std::optional<double> first;
  Application app{state,
                  [&](CommandCall&) {
                    if (!first) first = ms_since(start);
                    return false;
                  },
                  nullptr, nullptr};
  if (!WebShell::start_toolkit() || !setup_main_window(app, *scratch, false)) std::_Exit(2);
  while (!first) g_main_context_iteration(nullptr, TRUE);
  const StartTimes times{*first, bench::peak_rss_mib()};
  app.shell->request_exit(0);
  app.shell->run();
  on_run_event(app);
  fs::remove_all(temp);
  return times;
}

// The engine alone: default context, one custom scheme, one message handler.
StartTimes reference_start() {
  static const char* const kPage =
      "<!doctype html><script type=module>"
      "window.webkit.messageHandlers.invoke.postMessage({cmd: 'app_mode'})</script>";
  static std::optional<double> first;
  static Clock::time_point start;
  start = Clock::now();
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(
      context, "ref",
      [](WebKitURISchemeRequest* request, gpointer) {
        GInputStream* stream = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
        webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
        g_object_unref(stream);
      },
      nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::invoke",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                  gpointer) -> gboolean {
                     if (!first) first = ms_since(start);
                     return TRUE;
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke",
                                                                         nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "ref://page/index.html");
  gtk_widget_show_all(window);
  while (!first) g_main_context_iteration(nullptr, TRUE);
  return {*first, bench::peak_rss_mib()};
}

// Runs one start in a fresh process, so each pays for the toolkit and the
// engine's processes as a real start does.
std::optional<StartTimes> in_child(StartTimes (*start)()) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const StartTimes times = start();
    (void)!write(fds[1], &times, sizeof times);
    std::_Exit(0);
  }
  close(fds[1]);
  StartTimes times;
  const bool read_all = read(fds[0], &times, sizeof times) == sizeof times;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read_all) return std::nullopt;
  return times;
}

void BM_StartUpToFirstCommand(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run it under xvfb-run");
    return;
  }
  StartTimes ours_sum;
  StartTimes reference_sum;
  for (auto _ : state) {
    const auto reference = in_child(reference_start);
    const auto ours = in_child(kestrova_start);
    if (!reference || !ours) {
      state.SkipWithError("a start failed");
      return;
    }
    reference_sum.first_command_ms += reference->first_command_ms;
    reference_sum.peak_mib += reference->peak_mib;
    ours_sum.first_command_ms += ours->first_command_ms;
    ours_sum.peak_mib += ours->peak_mib;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_command_ms"] = ours_sum.first_command_ms / n;
  state.counters["peak_rss_mib"] = ours_sum.peak_mib / n;
  state.counters["reference_ms"] = reference_sum.first_command_ms / n;
  state.counters["reference_rss_mib"] = reference_sum.peak_mib / n;
  state.counters["time_ratio"] = ours_sum.first_command_ms / reference_sum.first_command_ms;
  state.counters["rss_ratio"] = ours_sum.peak_mib / reference_sum.peak_mib;
}
BENCHMARK(BM_StartUpToFirstCommand)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kestrova
