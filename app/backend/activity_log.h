#pragma once
// The activity log: what the program did in this process (sources opened,
// checks and their timings, saves, the model status, the page's errors), kept
// in memory and read only by the diagnostics. It holds no file names and no
// names from a schedule.
//
// Each line is "[", the seconds since start right-aligned in 7 characters with
// one decimal, " s] " and the message. Two things keep a noisy page from
// growing it without end: a message is cut after kLogMessageChars characters,
// and a message equal to the one before is not added again: the earlier line
// ends in " (repeated N times)" instead, N counting every time it came.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct AppState;

struct ActivityLog {
  std::vector<std::string> lines;  // oldest first
  // The last line as first written, its message, and how many times in a row
  // that message has come; for counting repeats.
  std::string last_line;
  std::string last_message;
  std::uint64_t times = 0;
};

// Characters (Unicode scalar values) of a message that are kept; the rest is
// cut and "…" put in its place. Far longer than any message of ours, and short
// enough that a page error carrying a whole document stays small.
inline constexpr std::size_t kLogMessageChars = 2'000;

// "[{:7.1f} s] {message}".
std::string log_line_text(double seconds, std::string_view message);
// The message as logged: cut after kLogMessageChars characters.
std::string cut_log_message(std::string message);

// Appends a line to the state's log, timed from its start. Any thread; never
// fails from the caller's side. A log whose lock was broken drops the message.
void log_line(AppState& state, std::string message);

}  // namespace kestrova
