#pragma once
// The self-test: the page draws the built-in example week and sends what it
// drew; the evaluation checks the same example itself, compares, adds the
// limits on memory and on how soon the page asked for its mode, and prints a
// verdict as one JSON line (keys in ascending order) on standard output and,
// when asked, to a file. A watchdog gives a failing verdict when none has been
// printed within its time limit, and a page error fails the test at once
// (commands.cpp). Who prints is settled by SelfTest::done (app_state.h).
//
// Exit codes: 0 pass, 1 fail, 3 the watchdog's verdict or a self_test_done
// that came after the verdict.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backend/app_state.h"
#include "platform/process.h"

namespace kestrova {

// What the page drew of the example week in self-test mode.
struct Rendered {
  std::uint64_t flags = 0;
  std::uint64_t questions = 0;
  std::uint64_t people = 0;
  bool operator==(const Rendered&) const = default;
};

// The backend's own counts of the example, in the page's terms: findings,
// questions and person rows of the week.
using CoreCounts = Rendered;

// The verdict must come within this time of the watchdog's start.
inline constexpr std::chrono::seconds kVerdictTimeLimit{90};
// The program's own peak memory (the browser engine's processes are not
// counted) with no model loaded; one MB is 1,048,576 bytes. Exactly the limit
// passes.
inline constexpr double kPeakMemoryLimitMb = 300;
// From the start instant to the page's first mode request.
inline constexpr std::uint64_t kPageReadyLimitMs = 15000;

inline constexpr int kSelfTestPassed = 0;
inline constexpr int kSelfTestFailed = 1;
inline constexpr int kSelfTestNoVerdict = 3;

// Everything the full verdict is made of.
struct SelfTestFigures {
  CoreCounts core;
  Rendered rendered;
  double peak_mb = 0;
  std::optional<std::uint64_t> page_ready_ms;  // none: the page never asked
  std::uint64_t total_ms = 0;
};

// The failure texts, in the order they are looked for: memory, page ready,
// an example without findings or questions, then the page's counts against
// the backend's (findings, questions, week-grid rows).
std::vector<std::string> self_test_failures(const SelfTestFigures& figures);

// The fifteen-key verdict of the evaluation.
nlohmann::json full_verdict(const SelfTestFigures& figures);

// {"failures": [failure], "self_test": "fail"}: the verdict of a page error,
// of the watchdog, or of an evaluation that failed inside.
nlohmann::json short_verdict(std::string failure);

// Writes the verdict as compact JSON with its keys in ascending order and a
// line feed, to standard output and, when given, to json_out (written
// directly, replacing it). A json_out that cannot be written gets "could not
// write {path}: {reason}" on standard error; nothing else changes.
void print_self_test_result(const nlohmann::json& verdict,
                            const std::optional<std::filesystem::path>& json_out);

// The backend's check of the example week for 2026-10-10, all seven weekdays
// working, no days off, with NoModel. Touches no lock of AppState.
CoreCounts example_core_counts();

// What the evaluation takes from the program around it; tests replace the
// measurements and see the exit.
struct SelfTestHooks {
  std::function<CoreCounts()> check_example = example_core_counts;
  std::function<double()> peak_memory_mb = peak_memory_mb_or_zero;
  // Asks the application to close and end with this code. Any thread.
  std::function<void(int)> exit;
};

// The evaluation, on a thread of its own, started by self_test_done. Outside
// self-test mode it does nothing. The first evaluation takes the verdict: it
// measures, prints the verdict, waits the linger time and exits with 0 or 1;
// a programming error inside it becomes a failing verdict with the error's
// text. An evaluation that finds another still running ends without a trace;
// one that comes after the verdict exits with 3 after the linger time and
// prints nothing. When the watchdog took the verdict first, it ends quietly.
void evaluate_self_test(AppState& state, const Rendered& rendered, const SelfTestHooks& hooks);

// The body of the watchdog thread: after `limit`, unless a verdict has been
// printed, prints {"failures":["no result within {limit}"],"self_test":"fail"},
// the limit as time_limit_text gives it
// and ends the process at once with 3 (no exit event: the scratch folder is
// left for the next start's sweep).
// A time limit as the verdict names it: whole seconds as "90 s"; any other
// (a test's shorter limit) in milliseconds, "20 ms".
std::string time_limit_text(std::chrono::milliseconds limit);

void self_test_watchdog(std::optional<std::filesystem::path> json_out,
                        std::chrono::milliseconds limit,
                        std::shared_ptr<std::atomic<VerdictState>> done);

// Prints the verdict and ends the process at once with `code`: flushes the
// standard streams and leaves without running destructors or exit handlers,
// while worker threads may still run.
[[noreturn]] void give_verdict_and_end(const nlohmann::json& verdict,
                                       const std::optional<std::filesystem::path>& json_out,
                                       int code);

}  // namespace kestrova
