#pragma once
// The model status: what became of the on-device language model. One record
// per process behind a lock of its own (never held with a lock of AppState).
// It starts as Loading; nothing in this program loads a model, so it goes
// straight to Off, "this build has no model".
//
// A holder that failed while holding the record's lock leaves it broken: from
// then on new values are dropped and the status reads Off with no detail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/app_state.h"
#include "backend/locked.h"

namespace kestrova {

enum class ModelState : std::uint8_t { Loading = 0, Ready = 1, Off = 2 };

// "Loading", "Ready", "Off": what the log and the diagnostics show.
std::string_view model_state_name(ModelState state);

struct ModelStatus {
  ModelState state = ModelState::Loading;
  std::string detail;  // empty when there is nothing to say
  std::optional<double> load_seconds;
  std::optional<std::string> device;
  bool operator==(const ModelStatus&) const = default;
};

// Off, "this build has no model": the status this program always ends up in.
ModelStatus no_model_status();

// The process's record. Any thread.
void set_model_status(ModelStatus status);
ModelStatus current_model_status();

// The same on a record of the caller's own.
void set_model_status(Locked<ModelStatus>& record, ModelStatus status);
ModelStatus current_model_status(Locked<ModelStatus>& record);

// Announces the status: logs "model: {state}", sends the "model" event (whose
// text does not depend on the status) and, when a session is open and its lock
// is not broken, refreshes and sends the report.
void report_model_status(AppState& state, const EmitEvent& emit);

// The setup hook's part, once the window exists: outside self-test mode,
// records no_model_status() and announces it; in self-test mode nothing (the
// page's self_test_done sets the status there).
void setup_model_status(AppState& state, const EmitEvent& emit);

}  // namespace kestrova
