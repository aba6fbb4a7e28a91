#pragma once
// What the application core's tests look at: the events sent to the page and
// the messages of the activity log.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_state.h"

namespace kestrova {

// Records every event as (name, payload JSON). One thread at a time.
struct SentEvents {
  std::vector<std::pair<std::string, std::string>> events;
  EmitEvent emit() {
    return [this](std::string_view name, std::string payload) {
      events.emplace_back(std::string(name), std::move(payload));
    };
  }
};

// The log's messages, without their times.
inline std::vector<std::string> logged_messages(AppState& state) {
  std::vector<std::string> out;
  Guard log(state.log);
  for (const std::string& line : log->lines) out.push_back(line.substr(line.find(" s] ") + 4));
  return out;
}

}  // namespace kestrova
