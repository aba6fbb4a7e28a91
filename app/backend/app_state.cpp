/*
 * Holds the process-wide engine slot and the helpers the commands share: replacing or editing the
 * open session under its lock while counting each change, wrapping a report as JSON written piece
 * by piece, timing from a start point, and turning a command body's reply, error sentence or
 * escaped exception into what the page gets. run_command calls log_failure from inside its catch
 * block, where the bare rethrow in log_failure can still find the exception being handled.
 */
#include "backend/app_state.h"

#include <utility>

#include "base/error.h"

namespace kestrova {

namespace {

std::atomic<const SmartMatcher*> engine_slot{nullptr};

}  // namespace

Settings default_settings() {
  Settings settings;
  settings.workdays.fill(true);
  settings.today = *Date::from_ymd(2026, 10, 10);
  return settings;
}

void open_session(AppState& state, Session session) {
  // Declared outside the locked block so the replaced session is destroyed only when the function
  // returns, after the guard has released the lock.
  std::optional<Session> former;
  {
    Guard open(state.session);
    former = std::exchange(*open, std::move(session));
    ++state.sessions_opened;
    ++state.session_edits;
    // Each newly opened session starts from the first pages of its people and jobs.
    state.shown_rows = {};
  }
}

void edit_session(AppState& state, const std::function<void(Session&)>& change) {
  Guard session(state.session);
  if (!session->has_value()) return;
  ++state.session_edits;  // counted first: a change that aborts half-way is a change too
  change(**session);
}

JsonText report_json_text(Report report, std::string held_week) {
  // Moving the report behind a shared pointer lets the writer be copied and called more than once
  // without copying the report itself.
  return JsonText::written([report = std::make_shared<const Report>(std::move(report)),
                            held_week = std::move(held_week)](const JsonText::Sink& sink) {
    write_report(*report, sink, held_week);
  });
}

void emit_report(const EmitEvent& emit, Report report) {
  if (emit) emit("report", report_json_text(std::move(report)));
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point from) {
  const auto elapsed = std::chrono::steady_clock::now() - from;
  // A zero or negative count, from a clock that reads earlier, gives 0 instead of a huge value
  // from the cast to unsigned.
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

const SmartMatcher* loaded_engine() {
  return engine_slot.load(std::memory_order_acquire);
}

bool fill_engine_slot(std::unique_ptr<const SmartMatcher> engine) {
  const SmartMatcher* empty = nullptr;
  // Stores only while the slot still holds null; on failure the unique_ptr keeps ownership and
  // deletes this engine as it goes out of scope.
  if (!engine_slot.compare_exchange_strong(empty, engine.get(), std::memory_order_acq_rel)) {
    return false;
  }
  engine.release();  // owned by the slot for the life of the process
  return true;
}

void log_failure(AppState& state, std::string_view name) {
  std::string detail;
  try {
    // Rethrows the active exception so its type can be told apart; outside a catch block this
    // would call std::terminate.
    throw;
  } catch (const InternalError& e) {
    detail = e.what();
  } catch (...) {
    // Other exceptions may quote the data they failed on; the log keeps no
    // schedule text.
    detail = "unexpected error";
  }
  log_line(state, std::string(name) + " failed: " + detail);
}

CommandReplyText run_command(AppState& state, std::string_view name,
                             const std::function<CommandOutcome()>& body) {
  try {
    CommandOutcome outcome = body();
    // A body's own error sentence reaches the page unchanged; only escaped exceptions become
    // kCommandFailedText.
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return std::move(outcome->text);
  } catch (...) {
    log_failure(state, name);
  }
  return std::unexpected(std::string(kCommandFailedText));
}

}  // namespace kestrova
