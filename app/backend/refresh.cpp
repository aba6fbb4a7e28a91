// Everything in the application core that runs a check: refresh and the
// model pass.
#include "backend/refresh.h"

#include <memory>
#include <system_error>
#include <utility>

#include "backend/app_state.h"
#include "base/error.h"
#include "core/check/example.h"
#include "core/check/pipeline.h"

namespace kestrova {
namespace {

// The report of an analysis, with the pages of the week the page shows, which
// is then stored unless a newer one landed first.
Report report_and_store(AppState& state, const Session& session, Analysis analysis,
                        std::uint64_t generation, SmartState smart, std::uint64_t edits) {
  ShownRows shown;
  {
    Guard open(state.session);
    shown = state.shown_rows;
  }
  Report report = render_report(session, analysis, generation, smart, shown);
  store_analysis(state, std::move(analysis), generation, edits);
  return report;
}

}  // namespace

RefreshStart begin_refresh(AppState& state) {
  RefreshStart start;
  start.generation = state.generation.fetch_add(1) + 1;
  Guard session(state.session);
  start.session = *session;
  start.edits = state.session_edits;
  return start;
}

Report no_session_report(std::uint64_t generation) {
  return render_report(example_session(default_settings()), Analysis{}, generation,
                       SmartState::Off);
}

Report finish_refresh(AppState& state, const Session& session, Analysis analysis,
                      std::uint64_t generation, std::uint64_t check_ms, SmartState smart,
                      std::uint64_t edits) {
  log_line(state, "rules: " + std::to_string(analysis.findings.size()) + " findings, " +
                      std::to_string(analysis.questions.size()) + " questions in " +
                      std::to_string(check_ms) + " ms");
  return report_and_store(state, session, std::move(analysis), generation, smart, edits);
}

bool store_analysis(AppState& state, Analysis analysis, std::uint64_t generation,
                    std::uint64_t edits) {
  return store_analysis(state, std::make_shared<const Analysis>(std::move(analysis)), generation,
                        edits);
}

bool store_analysis(AppState& state, std::shared_ptr<const Analysis> analysis,
                    std::uint64_t generation, std::uint64_t edits) {
  // The old analysis is let go after the lock is released.
  std::shared_ptr<const Analysis> replaced;
  {
    Guard stored(state.analysis);
    if (generation < stored->generation) return false;
    replaced = std::exchange(stored->analysis, std::move(analysis));
    stored->generation = generation;
    stored->edits = edits;
  }
  return true;
}

Report refresh_report(AppState& state, const EmitEvent& emit) {
  RefreshStart start = begin_refresh(state);
  if (!start.session) return no_session_report(start.generation);

  const auto t0 = std::chrono::steady_clock::now();
  Analysis analysis = check_own_session(*start.session, NoModel{});
  const std::uint64_t check_ms = elapsed_ms(t0);
  const bool engine = loaded_engine() != nullptr;
  Report report =
      finish_refresh(state, *start.session, std::move(analysis), start.generation, check_ms,
                     engine ? SmartState::Pending : SmartState::Off, start.edits);
  if (engine) {
    ModelPassJob job{&state, emit, std::move(*start.session), start.generation, start.edits};
    try {
      state.threads.start([job = std::move(job)]() mutable { run_model_pass(std::move(job)); });
    } catch (const std::system_error& e) {
      throw InternalError(std::string("model pass thread: ") + e.what());
    }
  }
  return report;
}

void run_model_pass(ModelPassJob job) {
  AppState& state = *job.state;
  // The thread's boundary: a programming error ends the pass, not the
  // program, and leaves its line in the log as a failed command does.
  std::string detail;
  try {
    const auto t0 = std::chrono::steady_clock::now();
    const SmartMatcher* engine = loaded_engine();
    Analysis analysis = engine ? check_own_session(job.session, *engine)
                               : check_own_session(job.session, NoModel{});
    if (state.generation.load() != job.generation) return;  // a newer refresh has begun
    log_line(state, "model: " + std::to_string(analysis.findings.size()) + " findings, " +
                        std::to_string(analysis.questions.size()) + " questions in " +
                        std::to_string(elapsed_ms(t0)) + " ms");
    emit_report(job.emit, report_and_store(state, job.session, std::move(analysis), job.generation,
                                           SmartState::Done, job.edits));
    return;
  } catch (const InternalError& e) {
    detail = e.what();
  } catch (...) {
    // Other exceptions may quote the data they failed on; the log keeps no
    // schedule text.
    detail = "unexpected error";
  }
  log_line(state, "model pass failed: " + detail);
}

CheckedCopy checked_copy(AppState& state) {
  CheckedCopy out;
  std::uint64_t edits = 0;
  {
    Guard open(state.session);
    out.session = *open;
    edits = state.session_edits;
  }
  {
    Guard stored(state.analysis);
    if (!out.session || stored->edits == edits) {
      out.analysis = stored->analysis;
      return out;
    }
  }
  // The stored analysis shows another state of the session than the copy:
  // check the copy itself, as the refresh would (nothing is stored; the
  // refresh of the change stores its own).
  const SmartMatcher* engine = loaded_engine();
  out.analysis =
      std::make_shared<const Analysis>(engine ? check_own_session(*out.session, *engine)
                                              : check_own_session(*out.session, NoModel{}));
  return out;
}

}  // namespace kestrova
