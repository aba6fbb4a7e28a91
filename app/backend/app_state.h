#pragma once
// The desktop program's one shared state, the events it sends, the engine
// slot and the command boundary. Refresh, which checks the open session and
// keeps the analysis, is in refresh.h.
//
// AppState is built once by start-up and reached by every command, event
// handler and background thread; the threads of its own that reach it are in
// its ThreadGroup, joined before it goes. Its three locks
// (session, analysis, log) are each held only to copy, replace or append,
// never two at once, and never while a check or render_report runs.
#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backend/activity_log.h"
#include "backend/command_host.h"
#include "backend/locked.h"
#include "backend/report.h"
#include "backend/report_json.h"
#include "backend/thread_group.h"
#include "core/check/analysis.h"
#include "core/model/matcher.h"
#include "core/model/session.h"

namespace kestrova {

// Where the self-test's verdict stands. The watchdog, a page error and the
// evaluation race for it, and each moves it with one atomic step, so exactly
// one of them prints a verdict:
//   Open -> Evaluating      the evaluation has begun (a second one is ignored)
//   Evaluating -> Given     the evaluation prints its verdict
//   Open -> Given           a page error gives the verdict
//   Open/Evaluating -> Given the watchdog gives it: an evaluation that has not
//                           printed by the time limit (it hangs) loses it
enum class VerdictState : std::uint8_t { Open = 0, Evaluating = 1, Given = 2 };

// The self-test's settings, present only with "--self-test".
struct SelfTest {
  std::optional<std::filesystem::path> json_out;
  std::chrono::seconds linger{0};
  // Milliseconds from `start` to the page's first mode request; stored once.
  Locked<std::optional<std::uint64_t>> page_ready_ms;
  // Shared with the watchdog thread.
  std::shared_ptr<std::atomic<VerdictState>> done =
      std::make_shared<std::atomic<VerdictState>>(VerdictState::Open);
};

// The edit count of an analysis whose session copy is not known: whoever needs
// the analysis of one particular session state checks that session again.
inline constexpr std::uint64_t kUnknownEdits = UINT64_MAX;

// The analysis of the last check to land, with the generation of the refresh
// (or model pass) that made it; 0 for the empty analysis before the first.
// Never changed once stored: the reports made from it share its findings and
// week, and a newer check replaces it whole.
struct StoredAnalysis {
  std::shared_ptr<const Analysis> analysis = std::make_shared<const Analysis>();
  std::uint64_t generation = 0;
  // AppState::session_edits of the session copy it was made from.
  std::uint64_t edits = kUnknownEdits;
};

struct AppState {
  // Taken first thing at start-up; log times count from it.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::optional<SelfTest> self_test;  // absent outside self-test mode
  std::filesystem::path scratch;
  Locked<StoredAnalysis> analysis;  // the empty analysis until the first check
  Locked<ActivityLog> log;
  Locked<std::optional<Session>> session;  // none until the first session is opened
  // Sessions opened so far (edits of an open one do not count): the tag of the
  // table editor's rows, so that rows made for an earlier session are refused.
  // Read and written only with the session lock held.
  std::uint64_t sessions_opened = 0;
  // Changes of the open session so far, opening one included: which state of
  // the session a copy (and a check of it) shows. Read and written only with
  // the session lock held.
  std::uint64_t session_edits = 0;
  // The pages of the week's people and jobs the page shows, which every
  // report carries: moved by week_rows, back to the first for each session
  // opened. Read and written only with the session lock held.
  ShownRows shown_rows;
  // Refreshes begun so far; raised by one at the start of each, never lowered.
  std::atomic<std::uint64_t> generation{0};
  // The threads that reach this state: dropped files' opens, model passes,
  // the self-test's evaluation. Last, so that it is destroyed first: its
  // threads are joined before the rest of the state goes.
  ThreadGroup threads;
};

// All seven weekdays working, no days off, today 2026-10-10: the settings
// wherever no session is open.
Settings default_settings();

// Replaces the open session (if any) with a newly opened one under the session
// lock, and counts it as opened. The former session is freed after the lock is
// released.
void open_session(AppState& state, Session session);

// Runs `change` on the open session under the session lock and counts the
// change; with none open, nothing. Every change of an open session goes
// through here (or open_session), so that session_edits tells its states apart.
void edit_session(AppState& state, const std::function<void(Session&)>& change);

// Sends one event to the page: its name and its payload as JSON text. Any
// thread; an event that cannot be sent is dropped, and nobody is told.
using EmitEvent = std::function<void(std::string_view name, JsonText payload_json)>;

// The report's JSON text, written in pieces as it is sent; its week is left
// out when its id is `held_week` (report_json.h).
JsonText report_json_text(Report report, std::string held_week = {});

// The event "report" with the report as its payload.
void emit_report(const EmitEvent& emit, Report report);

// Whole milliseconds from `from` to now; 0 when the clock reads earlier.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point from);

// ---------------------------------------------------------------------------
// The engine slot

// The model-backed matcher, once one is loaded; null until then, which in this
// program is always. Read without a lock.
const SmartMatcher* loaded_engine();
// Fills the slot; only the first call succeeds. The engine stays for the life
// of the process.
bool fill_engine_slot(std::unique_ptr<const SmartMatcher> engine);

// ---------------------------------------------------------------------------
// The command boundary

// The error text the page gets when a command aborted with a programming error.
inline constexpr std::string_view kCommandFailedText =
    "Something went wrong inside Kestrova, so that didn't finish. Please try again.";

// A command's reply as the compact JSON text the page gets. A report is
// written straight into its text; any other value is dumped.
struct ReplyJson {
  template <class T>
  requires std::constructible_from<nlohmann::ordered_json, T> ReplyJson(
      T&& value)  // NOLINT(google-explicit-constructor): any JSON value is a reply
      : text(json_text(nlohmann::ordered_json(std::forward<T>(value)))) {}
  explicit ReplyJson(Report report, std::string held_week = {})
      : text(report_json_text(std::move(report), std::move(held_week))) {}
  // A reply already written as JSON text.
  explicit ReplyJson(JsonText written) : text(std::move(written)) {}

  JsonText text;
};

// A command body's outcome: its reply, or one of its own error sentences.
using CommandOutcome = std::expected<ReplyJson, std::string>;

// Runs a command's body and always answers, so the page never waits for ever:
// an exception that escapes the body (a programming error) becomes
// kCommandFailedText and the log line "{name} failed: {detail}". A lock the
// body held when it aborted is left marked broken by its guard.
CommandReplyText run_command(AppState& state, std::string_view name,
                             const std::function<CommandOutcome()>& body);

// Inside a catch block at a thread's or a command's boundary: logs "{name}
// failed: {detail}" for the exception being handled, an InternalError with its
// text and any other as "unexpected error" (its text may quote schedule data).
void log_failure(AppState& state, std::string_view name);

}  // namespace kestrova
