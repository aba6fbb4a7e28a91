// Refresh and the model pass, on sessions whose check ends in a read error; the
// example week's real check is in refresh_check_test.
#include "backend/refresh.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/app_state.h"
#include "base/error.h"
#include "core/check/example.h"
#include "events_and_log.h"

namespace kestrova {
namespace {

// A file with no bytes and default settings, so every check of it ends in the empty-file read
// error.
Session empty_file_session() {
  Session session;
  session.source = FileSource{"week.csv", {}};
  session.settings = default_settings();
  return session;
}

// Replaces whatever session is open, under the session lock.
void open(AppState& state, Session session) {
  *Guard(state.session) = std::move(session);
}

// Every call takes the next generation, even one made with no session open (the first gives 1).
TEST(RefreshReport, GenerationsCountEveryRefresh) {
  AppState state;
  EXPECT_EQ(refresh_report(state, nullptr).generation, 1u);
  open(state, empty_file_session());
  // The generation comes from the state's counter, not from the session, so opening a session does
  // not reset it.
  EXPECT_EQ(refresh_report(state, nullptr).generation, 2u);
  EXPECT_EQ(refresh_report(state, nullptr).generation, 3u);
  EXPECT_EQ(state.generation.load(), 3u);
}

// With no session, the report shows the example week rendered against an empty Analysis. Nothing
// is stored, logged or sent.
TEST(RefreshReport, NoSessionShowsTheExampleAndKeepsNothing) {
  AppState state;
  SentEvents sent;
  const Report report = refresh_report(state, sent.emit());

  // The example week of the default settings, with the empty analysis.
  Report expected =
      render_report(example_session(default_settings()), Analysis{}, 1, SmartState::Off);
  EXPECT_EQ(report, expected);
  EXPECT_EQ(report.name, "Example week");
  EXPECT_TRUE(report.flags.empty() && report.questions.empty() && report.week.dates.empty());
  // Default settings give all seven days as workdays and no days off.
  EXPECT_EQ(report.workdays, (std::array<bool, 7>{true, true, true, true, true, true, true}));
  EXPECT_TRUE(report.days_off.empty());
  // The save name comes from the example week's own date, because no dates were read.
  EXPECT_EQ(report.save_name, "Schedule check - week of 2026-10-05.xlsx");

  EXPECT_TRUE(logged_messages(state).empty());
  EXPECT_TRUE(sent.events.empty());
  EXPECT_FALSE(Guard(state.session)->has_value());
  // Generation 0 and an empty analysis in the store: this refresh wrote nothing.
  EXPECT_EQ(Guard(state.analysis)->generation, 0u);
  EXPECT_EQ(*Guard(state.analysis)->analysis, Analysis{});
}

TEST(RefreshReport, AReadErrorIsStoredAndLogged) {
  AppState state;
  open(state, empty_file_session());
  SentEvents sent;
  const Report report = refresh_report(state, sent.emit());

  // The report shows only the read error's sentence. The stored failure keeps its detail, "no
  // bytes".
  EXPECT_EQ(report.error, "That file is empty.");
  EXPECT_EQ(report.name, "week.csv");
  EXPECT_EQ(report.smart, SmartState::Off);  // no engine, so no model pass
  // A null emit is passed, and no event is sent, since no model pass starts.
  EXPECT_TRUE(sent.events.empty());
  {
    Guard stored(state.analysis);
    EXPECT_EQ(stored->generation, 1u);
    // The store holds this refresh's generation and the full failure, detail included.
    EXPECT_EQ(stored->analysis->error, ReadFailure(ReadError::EmptyFile, "no bytes"));
  }
  const std::vector<std::string> logged = logged_messages(state);
  ASSERT_EQ(logged.size(), 1u);
  // Even a failed read logs the rules line, with zero counts.
  EXPECT_TRUE(Regex(R"(^rules: 0 findings, 0 questions in \d+ ms$)").is_match(logged[0]))
      << logged[0];
}

// Runs once with the pass's generation still the newest, and once after another refresh has taken
// the next one.
TEST(RunModelPass, LandsOnlyWhileCurrent) {
  for (bool current : {true, false}) {
    SCOPED_TRACE(current ? "current" : "stale");
    AppState state;
    open(state, empty_file_session());
    refresh_report(state, nullptr);
    if (!current) state.generation.fetch_add(1);  // a newer refresh has begun

    SentEvents sent;
    Session changed = empty_file_session();
    std::get<FileSource>(changed.source).name = "model.csv";
    // The pass carries its own session and generation 1. The renamed session proves that the sent
    // report is rendered from the pass's session, not the stored one.
    run_model_pass({&state, sent.emit(), std::move(changed), 1});

    const std::vector<std::string> logged = logged_messages(state);
    Guard stored(state.analysis);
    if (!current) {
      EXPECT_EQ(logged.size(), 1u);  // the refresh's line only
      EXPECT_TRUE(sent.events.empty());
      continue;
    }
    // The second line is the pass's own count line, logged under "model:".
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_TRUE(Regex(R"(^model: 0 findings, 0 questions in \d+ ms$)").is_match(logged[1]))
        << logged[1];
    // Storing keeps the pass's generation, 1.
    EXPECT_EQ(stored->generation, 1u);
    ASSERT_EQ(sent.events.size(), 1u);
    EXPECT_EQ(sent.events[0].first, "report");
    const auto report = nlohmann::json::parse(sent.events[0].second);
    EXPECT_EQ(report["generation"], 1u);
    // A report sent by a finished pass is marked "done".
    EXPECT_EQ(report["smart"], "done");
    EXPECT_EQ(report["name"], "model.csv");
  }
}

TEST(RunModelPass, AFailureEndsThePassAndIsLogged) {
  // The pass fails at its last step, sending the report; what it failed on
  // reaches the log only when it is a programming error's own text.
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"programming error", [] { throw InternalError("report event: no channel"); },
       "model pass failed: report event: no channel"},
      {"other exception, which may quote the schedule",
       [] { throw std::runtime_error("cannot send Dana Whitfield"); },
       "model pass failed: unexpected error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppState state;
    // Generation 1 matches the pass's generation, so the pass is current and reaches its send.
    state.generation = 1;
    run_model_pass(
        {&state, [&c](std::string_view, JsonText) { c.fail(); }, empty_file_session(), 1});
    const std::vector<std::string> logged = logged_messages(state);
    ASSERT_EQ(logged.size(), 2u);
    // The pass logs its count line before the send fails.
    EXPECT_TRUE(logged[0].starts_with("model: 0 findings")) << logged[0];
    // Only an InternalError's text is logged. Any other exception is logged as "unexpected error",
    // whatever its message.
    EXPECT_EQ(logged[1], c.logged);
  }
}

TEST(RunModelPass, NeverPutsBackAnOlderAnalysis) {
  // A model pass that compared its generation just before a newer refresh
  // began, and stores after that refresh stored.
  AppState state;
  Analysis newer;
  newer.reading.sheet = "newer";
  // A newer refresh stored at generation 2 after the pass had compared against generation 1.
  store_analysis(state, newer, 2);
  // The state's counter is set back to 1 so that the pass's generation check passes. Only the
  // store itself can then refuse the older analysis.
  state.generation = 1;
  run_model_pass({&state, nullptr, empty_file_session(), 1});
  EXPECT_EQ(Guard(state.analysis)->analysis->reading.sheet, "newer");
}

}  // namespace
}  // namespace kestrova
