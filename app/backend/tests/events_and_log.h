#pragma once
// What the application core's tests look at: the events sent to the page and
// the messages of the activity log.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/app_state.h"
#include "base/regex.h"

namespace kestrova {

// Records every event as (name, payload JSON). One thread at a time.
struct SentEvents {
  std::vector<std::pair<std::string, std::string>> events;
  EmitEvent emit() {
    return [this](std::string_view name, JsonText payload) {
      events.emplace_back(std::string(name), payload.whole());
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

// The text with every match of the pattern replaced by the given text.
inline std::string replaced(std::string_view text, const Regex& pattern, std::string_view with) {
  std::string out;
  std::size_t done = 0;
  for (const Span& span : pattern.find_all(text)) {
    out.append(text.substr(done, span.start - done));
    out.append(with);
    done = span.end;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace kestrova
