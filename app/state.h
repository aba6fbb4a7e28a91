#pragma once
// The shared state of the desktop program, built once by start-up and reached
// by every command, event handler and background thread for the rest of the
// process.
//
// For now this holds what start-up puts in; the refresh, the report and the
// activity log that use it are built with the application core.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pipeline.h"
#include "session.h"

namespace kestrova {

// A value with the lock that guards it. Hold the lock only to copy, replace or
// append.
template <class T>
struct Locked {
  mutable std::mutex mutex;
  T value;
};

// The self-test's settings, present only with "--self-test".
struct SelfTest {
  std::optional<std::filesystem::path> json_out;
  std::chrono::seconds linger{0};
  // Milliseconds from `start` to the page's first mode request; stored once.
  Locked<std::optional<std::uint64_t>> page_ready_ms;
  // Whoever changes it from false to true with one exchange gives the verdict;
  // shared with the watchdog thread.
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

struct AppState {
  std::chrono::steady_clock::time_point start;
  std::optional<SelfTest> self_test;  // absent outside self-test mode
  std::filesystem::path scratch;
  Locked<Analysis> analysis;  // the empty analysis until the first check
  Locked<std::vector<std::string>> log;
  Locked<std::optional<Session>> session;
  std::atomic<std::uint64_t> generation{0};
};

}  // namespace kestrova
