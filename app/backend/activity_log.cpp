#include "backend/activity_log.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "backend/app_state.h"
#include "base/utf8.h"

namespace kestrova {

std::string log_line_text(double seconds, std::string_view message) {
  char time[64];
  const int n = std::snprintf(time, sizeof time, "[%7.1f s] ", seconds);
  std::string line(time, n > 0 ? static_cast<std::size_t>(n) : 0);
  line += message;
  return line;
}

std::string cut_log_message(std::string message) {
  if (message.size() <= kLogMessageChars) return message;  // a character is at least one byte
  std::size_t at = 0;
  for (std::size_t chars = 0; at < message.size() && chars < kLogMessageChars; ++chars) {
    next_code_point(message, at);
  }
  if (at < message.size()) {
    message.resize(at);
    message += "\u2026";
  }
  return message;
}

void log_line(AppState& state, std::string message) {
  // The time is taken before waiting for the lock.
  const auto elapsed = std::chrono::steady_clock::now() - state.start;
  double seconds = 0;
  if (elapsed.count() > 0) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
  }
  try {
    message = cut_log_message(std::move(message));
    Guard log(state.log);
    if (log.broken()) return;
    if (log->times > 0 && message == log->last_message) {
      ++log->times;
      log->lines.back() = log->last_line + " (repeated " + std::to_string(log->times) + " times)";
      return;
    }
    log->last_line = log_line_text(seconds, message);
    log->lines.push_back(log->last_line);
    log->last_message = std::move(message);
    log->times = 1;
  } catch (...) {
    // Out of memory while appending: the guard has marked the log broken, and
    // logging never stops the caller's work.
  }
}

}  // namespace kestrova
