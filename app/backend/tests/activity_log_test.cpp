/*
 * Checks log_line and its helpers against AppState's log: the time prefix, the cut of long
 * messages, the folding of consecutive repeats into one counted line, whole lines under concurrent
 * writers, and a log lock left broken by an exception. Each test builds its own AppState and reads
 * the log back through lines, which copies the lines under the log's lock.
 */
#include "backend/activity_log.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backend/app_state.h"
#include "base/regex.h"

namespace kestrova {
namespace {

std::vector<std::string> lines(AppState& state) {
  // Returns a copy, so the lock is released before the caller compares.
  return Guard(state.log)->lines;
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(LogLineText, SecondsRightAlignedWithOneDecimal) {
  // Seconds are rounded to one decimal and right-aligned in a seven-character field: 0.049 gives
  // "0.0", 2.35 gives "2.4", and 99999.94 exactly fills the field as "99999.9".
  const struct {
    double seconds;
    std::string_view line;
  } cases[] = {
      {0.0, "[    0.0 s] m"},       {0.049, "[    0.0 s] m"},  {2.35, "[    2.4 s] m"},
      {59.96, "[   60.0 s] m"},     {1000.0, "[ 1000.0 s] m"}, {99999.94, "[99999.9 s] m"},
      {123456.7, "[123456.7 s] m"},  // a longer number widens the field
  };
  for (const auto& c : cases) EXPECT_EQ(log_line_text(c.seconds, "m"), c.line);
}

TEST(LogLine, TimedFromTheStart) {
  AppState state;
  // A start an hour ahead makes the elapsed time negative, which is clamped to 0.
  state.start = std::chrono::steady_clock::now() + std::chrono::hours(1);
  log_line(state, "a clock that reads earlier than the start gives 0");
  state.start = std::chrono::steady_clock::now();
  log_line(state, "opened the example");
  // A start 1,000 seconds back; the pattern accepts 1000.0 to 1009.9 because some time passes
  // before the line is stamped.
  state.start = std::chrono::steady_clock::now() - std::chrono::seconds(1000);
  log_line(state, "later");

  const std::vector<std::string> got = lines(state);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "[    0.0 s] a clock that reads earlier than the start gives 0");
  EXPECT_EQ(got[1], "[    0.0 s] opened the example");
  EXPECT_TRUE(Regex(R"(^\[ 100\d\.\d s\] later$)").is_match(got[2])) << got[2];
}

TEST(CutLogMessage, KeepsTheFirstTwoThousandCharacters) {
  // With two bytes each, 2,000 of them are 4,000 bytes and still not cut, because the limit counts
  // characters; the cut adds U+2026 at the end.
  const std::string e_acute = "\u00E9";  // two bytes
  const struct {
    const char* what;
    std::string message;
    std::string logged;
  } cases[] = {
      {"short", "page error: x", "page error: x"},
      {"exactly the limit", repeat("a", 2'000), repeat("a", 2'000)},
      {"one over", repeat("a", 2'001), repeat("a", 2'000) + "\u2026"},
      {"a whole document", repeat("a", 1'000'000), repeat("a", 2'000) + "\u2026"},
      {"characters, not bytes", repeat(e_acute, 2'000), repeat(e_acute, 2'000)},
      {"never inside a character", repeat(e_acute, 2'001), repeat(e_acute, 2'000) + "\u2026"},
      {"four-byte characters", repeat("\U0001F600", 2'001), repeat("\U0001F600", 2'000) + "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cut_log_message(c.message), c.logged);
  }
}

TEST(LogLine, RepeatsAreCounted) {
  // These differ only in their 2,001st character, so both are cut to the same text and fold into
  // one line counted twice.
  const std::string long_a = repeat("x", 2'000) + "a";
  const std::string long_b = repeat("x", 2'000) + "b";
  const struct {
    const char* what;
    std::vector<std::string> logged;
    std::vector<std::string> messages;
  } cases[] = {
      {"no repeat", {"a", "b", "a"}, {"a", "b", "a"}},
      {"three in a row", {"a", "a", "a", "b"}, {"a (repeated 3 times)", "b"}},
      {"runs apart are counted apart",
       {"a", "a", "b", "a", "a"},
       {"a (repeated 2 times)", "b", "a (repeated 2 times)"}},
      {"compared once cut", {long_a, long_b}, {repeat("x", 2'000) + "\u2026 (repeated 2 times)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppState state;
    for (const std::string& m : c.logged) log_line(state, m);
    std::vector<std::string> got;
    for (const std::string& line : lines(state)) {
      // Every line here carries the twelve-character prefix "[    0.0 s] ", which substr(12)
      // strips.
      ASSERT_EQ(line.rfind("[    0.0 s] ", 0), 0u) << line;
      got.push_back(line.substr(12));
    }
    EXPECT_EQ(got, c.messages);
  }
}

TEST(LogLine, AHundredThousandRepeatsStayOneLine) {
  AppState state;
  // Each of the 100,000 identical messages only raises the count on one line.
  for (int i = 0; i < 100'000; ++i) log_line(state, "page error: ResizeObserver loop");
  EXPECT_EQ(lines(state),
            (std::vector<std::string>{
                "[    0.0 s] page error: ResizeObserver loop (repeated 100000 times)"}));
}

TEST(LogLine, LinesStayWholeUnderConcurrentWriters) {
  constexpr int kThreads = 8;
  constexpr int kLines = 500;
  AppState state;
  state.start = std::chrono::steady_clock::now();
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&state, t] {
      for (int i = 0; i < kLines; ++i) {
        log_line(state, "writer " + std::to_string(t) + " line " + std::to_string(i) + " " +
                            std::string(100, static_cast<char>('a' + t)));
      }
    });
  }
  for (std::thread& w : writers) w.join();

  const std::vector<std::string> got = lines(state);
  ASSERT_EQ(got.size(), std::size_t{kThreads * kLines});
  // A line is whole only with its writer digit, its line number, and 100 copies of one letter, the
  // backreference repeating the first letter 99 times; the letter must then be 'a' plus the writer
  // number.
  const Regex whole(R"(^\[ *\d+\.\d s\] writer (\d) line (\d+) ([a-h])\3{99}$)");
  // next counts the lines seen per writer; at the end each must have reached kLines.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : got) {
    const std::optional<Captures> m = whole.captures(line);
    ASSERT_TRUE(m) << line;
    const int t = std::stoi(std::string(*m->get(1)));
    EXPECT_EQ((*m->get(3))[0], 'a' + t);
    // Each writer's lines keep its order.
    EXPECT_EQ(std::stoi(std::string(*m->get(2))), next[t]++);
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
}

TEST(LogLine, ABrokenLogDropsLines) {
  AppState state;
  log_line(state, "kept");
  try {
    // Throwing while the guard is held leaves the log broken; later log_line calls change nothing,
    // so the second "kept" is not even counted as a repeat.
    Guard log(state.log);
    throw std::runtime_error("failed while holding the log");
  } catch (const std::runtime_error&) {
  }
  log_line(state, "dropped");
  log_line(state, "kept");  // not even counted as a repeat
  EXPECT_EQ(lines(state), (std::vector<std::string>{"[    0.0 s] kept"}));
}

}  // namespace
}  // namespace kestrova
