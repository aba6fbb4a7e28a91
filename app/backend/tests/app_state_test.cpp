/*
 * Checks AppState's shared parts: its empty start and default settings, the generation rule of
 * store_analysis, refreshes that finish out of order, Guard's broken flag after an exception
 * leaves a lock, run_command turning every outcome into a reply, the empty engine slot, and the
 * clamp in elapsed_ms. Each test builds its own AppState, and the sheet name of an Analysis serves
 * as a marker that tells stored analyses apart.
 */
#include "backend/app_state.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backend/refresh.h"
#include "base/error.h"
#include "check_samples.h"
#include "events_and_log.h"

namespace kestrova {
namespace {

using samples::ymd;

Analysis analysis_with_sheet(std::string sheet) {
  Analysis analysis;
  analysis.reading.sheet = std::move(sheet);
  return analysis;
}

std::string stored_sheet(AppState& state) {
  Guard stored(state.analysis);
  return stored->analysis->reading.sheet;
}

TEST(AppState, StartsEmpty) {
  AppState state;
  EXPECT_EQ(state.generation.load(), 0u);
  EXPECT_FALSE(Guard(state.session)->has_value());
  EXPECT_EQ(*Guard(state.analysis)->analysis, Analysis{});
  EXPECT_TRUE(Guard(state.log)->lines.empty());
}

TEST(AppState, DefaultSettings) {
  const Settings settings = default_settings();
  EXPECT_EQ(settings.workdays, (std::array<bool, 7>{true, true, true, true, true, true, true}));
  EXPECT_TRUE(settings.days_off.empty());
  EXPECT_EQ(settings.today, ymd(2026, 10, 10));
}

TEST(StoreAnalysis, OnlyWhenNotOlder) {
  AppState state;
  // The rule traced: generation 2 is stored, 1 is refused as older, 2 again is accepted as equal,
  // and 3 is accepted as newer.
  EXPECT_TRUE(store_analysis(state, analysis_with_sheet("two"), 2));
  EXPECT_FALSE(store_analysis(state, analysis_with_sheet("one"), 1));
  EXPECT_EQ(stored_sheet(state), "two");
  // The model pass's analysis of the same generation replaces the rules' one.
  EXPECT_TRUE(store_analysis(state, analysis_with_sheet("two, done"), 2));
  EXPECT_EQ(stored_sheet(state), "two, done");
  EXPECT_TRUE(store_analysis(state, analysis_with_sheet("three"), 3));
  EXPECT_EQ(Guard(state.analysis)->generation, 3u);
}

TEST(Refresh, TwoRefreshesFinishingOutOfOrder) {
  AppState state;
  Session session;
  session.source = PasteSource{"x"};
  *Guard(state.session) = session;

  // Generations are handed out in call order, 1 then 2, before either refresh finishes.
  const RefreshStart slow = begin_refresh(state);
  const RefreshStart fast = begin_refresh(state);
  EXPECT_EQ(slow.generation, 1u);
  EXPECT_EQ(fast.generation, 2u);
  ASSERT_TRUE(slow.session && fast.session);

  Analysis fast_analysis = analysis_with_sheet("fast");
  fast_analysis.findings.resize(2);
  const Report fast_report =
      finish_refresh(state, *fast.session, fast_analysis, fast.generation, 5, SmartState::Off);
  // The older refresh finishes last; its store is refused, yet it still logs its own line and
  // replies with its own report.
  const Report slow_report = finish_refresh(state, *slow.session, analysis_with_sheet("slow"),
                                            slow.generation, 900, SmartState::Off);

  // Each refresh replies with its own report, and the page keeps the newer;
  // the stored analysis stays the one behind it.
  EXPECT_EQ(fast_report.generation, 2u);
  EXPECT_EQ(slow_report.generation, 1u);
  EXPECT_EQ(stored_sheet(state), "fast");
  // The log lines come in finish order and carry the milliseconds passed in, 5 then 900.
  EXPECT_EQ(logged_messages(state),
            (std::vector<std::string>{"rules: 2 findings, 0 questions in 5 ms",
                                      "rules: 0 findings, 0 questions in 900 ms"}));
}

TEST(Refresh, BeginWithoutSession) {
  AppState state;
  const RefreshStart start = begin_refresh(state);
  EXPECT_EQ(start.generation, 1u);
  EXPECT_FALSE(start.session);
  // The generation moves on even when there is no session to refresh.
  EXPECT_EQ(begin_refresh(state).generation, 2u);
}

// ---------------------------------------------------------------------------
// Broken locks

TEST(Guard, BrokenOnlyWhenLeftByAnException) {
  Locked<int> locked;
  {
    Guard held(locked);
    *held = 1;
  }
  EXPECT_FALSE(Guard(locked).broken());

  // Held while an exception is already unwinding, and released normally: not
  // broken.
  struct Holder {
    Locked<int>& locked;
    ~Holder() {
      // Taken and released normally inside a destructor that runs while another exception unwinds.
      Guard held(locked);
      *held = 2;
    }
  };
  try {
    Holder holder{locked};
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Guard(locked).broken());

  try {
    Guard held(locked);
    *held = 3;
    // An exception that leaves the guard's own scope marks the lock broken.
    throw InternalError("while holding");
  } catch (const InternalError&) {
  }
  Guard held(locked);
  EXPECT_TRUE(held.broken());
  EXPECT_EQ(*held, 3);  // the value stays as the failed holder left it
}

// ---------------------------------------------------------------------------
// The command boundary

TEST(RunCommand, EveryOutcomeAnswers) {
  const struct {
    const char* what;
    std::function<CommandOutcome()> body;
    CommandReplyText reply;
    std::vector<std::string> logged;
  } cases[] = {
      {"a reply",
       [] {
         // A JSON reply is written out compactly as the reply text.
         return CommandOutcome(nlohmann::ordered_json{{"a", 1}});
       },
       std::string(R"({"a":1})"),
       {}},
      {"null", [] { return CommandOutcome(nullptr); }, std::string("null"), {}},
      {"the command's own error",
       [] { return CommandOutcome(std::unexpected("bad date")); },
       std::unexpected(std::string("bad date")),
       {}},
      {"a programming error",
       []() -> CommandOutcome { throw InternalError("session serializes"); },
       std::unexpected(std::string(kCommandFailedText)),
       {"answer failed: session serializes"}},
      {"another exception does not log its text",
       []() -> CommandOutcome { throw std::out_of_range("Oak Ridge Apts"); },
       std::unexpected(std::string(kCommandFailedText)),
       {"answer failed: unexpected error"}},
      {"not even an exception",
       []() -> CommandOutcome { throw 42; },
       std::unexpected(std::string(kCommandFailedText)),
       {"answer failed: unexpected error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppState state;
    EXPECT_EQ(run_command(state, "answer", c.body), c.reply);
    EXPECT_EQ(logged_messages(state), c.logged);
  }
}

TEST(RunCommand, AbortedWhileHoldingTheSession) {
  AppState state;
  Session session;
  session.source = PasteSource{"x"};
  *Guard(state.session) = session;

  const CommandReplyText reply = run_command(state, "set_workdays", [&]() -> CommandOutcome {
    Guard held(state.session);
    (*held)->settings.workdays[0] = true;
    // Leaves workdays[0] set and the session lock broken.
    throw InternalError("half done");
  });
  EXPECT_EQ(reply, std::unexpected(std::string(kCommandFailedText)));

  // The session lock is broken and used as found: the next command works on
  // what the failed one left.
  const CommandReplyText next = run_command(state, "set_workdays", [&]() -> CommandOutcome {
    Guard held(state.session);
    EXPECT_TRUE(held.broken());
    (*held)->settings.workdays[1] = true;
    // The session began with all workdays false, so the reply shows exactly the two flags the two
    // commands set.
    return nlohmann::ordered_json((*held)->settings.workdays);
  });
  EXPECT_EQ(next, std::string("[true,true,false,false,false,false,false]"));
  EXPECT_EQ(logged_messages(state), (std::vector<std::string>{"set_workdays failed: half done"}));
}

TEST(RunCommand, AbortedWhileHoldingTheLog) {
  AppState state;
  log_line(state, "before");
  const CommandReplyText reply = run_command(state, "diagnostics", [&]() -> CommandOutcome {
    Guard log(state.log);
    // Breaks the log lock while the command is failing, so the failure line itself is dropped.
    throw InternalError("while copying");
  });
  // The page still gets its answer; the log, now broken, keeps what it had and
  // takes nothing more, not even the failure's own line.
  EXPECT_EQ(reply, std::unexpected(std::string(kCommandFailedText)));
  log_line(state, "after");
  EXPECT_EQ(logged_messages(state), (std::vector<std::string>{"before"}));
}

// ---------------------------------------------------------------------------
// The engine slot

TEST(EngineSlot, EmptyInThisProgram) {
  EXPECT_EQ(loaded_engine(), nullptr);
}

TEST(ElapsedMs, NeverNegative) {
  // A start an hour in the future gives 0, not a negative count; one 1.5 s in the past gives at
  // least 1500.
  EXPECT_EQ(elapsed_ms(std::chrono::steady_clock::now() + std::chrono::hours(1)), 0u);
  EXPECT_GE(elapsed_ms(std::chrono::steady_clock::now() - std::chrono::milliseconds(1500)), 1500u);
}

}  // namespace
}  // namespace kestrova
