#pragma once
// Refresh: the road from the open session to the page. It checks a copy of
// the session with no lock held, logs its timing, renders the report and keeps
// the analysis; with an engine loaded, a model pass checks the copy again on a
// thread of its own.
#include <cstdint>
#include <optional>

#include "backend/app_state.h"

namespace kestrova {

// Raises the generation, checks a copy of the open session with NoModel (no
// lock held), logs "rules: {} findings, {} questions in {} ms", renders the
// report and stores the analysis unless a newer one landed first; with an
// engine loaded it then starts the model pass. With no session open it renders
// the example week of the default settings with the empty analysis, and stores
// and logs nothing. Any thread; several may run at once.
Report refresh_report(AppState& state, const EmitEvent& emit);

// Refresh in its steps, for callers that run the check themselves.
struct RefreshStart {
  std::uint64_t generation = 0;
  std::optional<Session> session;  // a copy of the open session
  std::uint64_t edits = 0;         // session_edits when it was copied
};
RefreshStart begin_refresh(AppState& state);
// The report of a refresh that found no session open.
Report no_session_report(std::uint64_t generation);
// After the check of `session`: the rules line, the report, the store.
Report finish_refresh(AppState& state, const Session& session, Analysis analysis,
                      std::uint64_t generation, std::uint64_t check_ms, SmartState smart,
                      std::uint64_t edits = kUnknownEdits);

// Replaces the stored analysis when `generation` is not older than the stored
// one's, and says whether it did. A slow check that ends after a newer one
// must not put back an analysis older than the report the page shows: the
// commands that find a question or a chip by its place read the stored one.
// `edits` is the session_edits of the session copy the analysis was made from.
bool store_analysis(AppState& state, std::shared_ptr<const Analysis> analysis,
                    std::uint64_t generation, std::uint64_t edits = kUnknownEdits);
bool store_analysis(AppState& state, Analysis analysis, std::uint64_t generation,
                    std::uint64_t edits = kUnknownEdits);

// A copy of the open session together with an analysis of that very session
// state, for what writes both out (a save, the diagnostics): the stored
// analysis when it was made from the session as copied, else a new check of
// the copy (a change whose refresh has not landed yet, or a newer check than
// the copy, would mix two states). With no session open: none and the stored
// analysis. The stored analysis is shared, not copied: it never changes once
// stored. Blocking; any thread; each lock is held only to copy.
struct CheckedCopy {
  std::optional<Session> session;
  std::shared_ptr<const Analysis> analysis;  // never null
};
CheckedCopy checked_copy(AppState& state);

// What refresh hands the model-pass thread.
struct ModelPassJob {
  AppState* state = nullptr;
  EmitEvent emit;
  Session session;  // the copy refresh checked
  std::uint64_t generation = 0;
  std::uint64_t edits = kUnknownEdits;  // session_edits of that copy
};

// Checks the job's session again with the loaded engine (NoModel when none).
// Still current when its check ends, it logs "model: {} findings, {} questions
// in {} ms", stores its analysis and emits a "report" with smart state done;
// otherwise it ends without a trace. A programming error ends the pass with
// the log line "model pass failed: {detail}" (as run_command words it). The
// body of the model-pass thread.
void run_model_pass(ModelPassJob job);

}  // namespace kestrova
