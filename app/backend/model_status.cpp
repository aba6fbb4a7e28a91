/*
 * Keeps one model status per process in a lazily created locked record, read and replaced by copy
 * with the lock held only for that. A broken record drops new values and reads as Off with no
 * detail. Announcing logs the state's name, emits the fixed "model" event and, only when a session
 * is open, refreshes and emits the report.
 */
#include "backend/model_status.h"

#include <string>
#include <utility>

#include "backend/activity_log.h"
#include "backend/refresh.h"
#include "backend/report.h"
#include "backend/report_json.h"

namespace kestrova {

namespace {

Locked<ModelStatus>& process_record() {
  static Locked<ModelStatus> record;
  return record;
}

}  // namespace

std::string_view model_state_name(ModelState state) {
  switch (state) {
    case ModelState::Loading:
      return "Loading";
    case ModelState::Ready:
      return "Ready";
    case ModelState::Off:
      return "Off";
  }
  // Reached only by a value outside the three enumerators, such as one cast from a number.
  return "Off";
}

ModelStatus no_model_status() {
  return {ModelState::Off, "this build has no model", std::nullopt, std::nullopt};
}

void set_model_status(Locked<ModelStatus>& record, ModelStatus status) {
  // Declared before the guard, so it is destroyed after the guard unlocks and the old strings are
  // freed outside the lock.
  ModelStatus replaced;  // freed after the lock is released
  Guard held(record);
  if (held.broken()) return;
  replaced = std::exchange(*held, std::move(status));
}

ModelStatus current_model_status(Locked<ModelStatus>& record) {
  Guard held(record);
  if (held.broken()) return {ModelState::Off, "", std::nullopt, std::nullopt};
  return *held;
}

void set_model_status(ModelStatus status) {
  set_model_status(process_record(), std::move(status));
}

ModelStatus current_model_status() {
  return current_model_status(process_record());
}

void report_model_status(AppState& state, const EmitEvent& emit) {
  log_line(state, "model: " + std::string(model_state_name(current_model_status().state)));
  if (emit) emit("model", json_text(nlohmann::ordered_json(kStatusLine)));
  {
    Guard session(state.session);
    if (session.broken() || !session->has_value()) return;
  }
  emit_report(emit, refresh_report(state, emit));
}

void setup_model_status(AppState& state, const EmitEvent& emit) {
  if (state.self_test) return;
  set_model_status(no_model_status());
  report_model_status(state, emit);
}

}  // namespace kestrova
