/*
 * Tests the process-wide model status and how it is announced. A status lives in a Locked record:
 * set_model_status replaces the whole record and current_model_status reads it, while the
 * overloads without a record use the process's own. setup_model_status runs at start-up and does
 * nothing in self-test mode. report_model_status logs the state, sends a "model" event, and
 * refreshes the report of any open session that is not broken. The tests share the process's
 * record, so any test that reads it first sets the value it needs, except the first one.
 */
#include "backend/model_status.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/refresh.h"
#include "events_and_log.h"

namespace kestrova {
namespace {

// The payload of every "model" event, whatever the status. It is a JSON string literal, so the
// outer quotes are part of it.
const std::string kModelPayload = "\"I'll ask you about any name or site I'm unsure of\"";

// First in this file: nothing has set the process's status yet.
TEST(ModelStatus, InitiallyLoading) {
  // The overload without an argument reads the process's own record, which no other test has
  // written yet.
  EXPECT_EQ(current_model_status(),
            (ModelStatus{ModelState::Loading, "", std::nullopt, std::nullopt}));
}

// Each state's name is the text that report_model_status puts after "model: " in the log.
TEST(ModelStatus, StateNames) {
  EXPECT_EQ(model_state_name(ModelState::Loading), "Loading");
  EXPECT_EQ(model_state_name(ModelState::Ready), "Ready");
  EXPECT_EQ(model_state_name(ModelState::Off), "Off");
}

// A private record, so this test neither reads nor changes the process's status.
TEST(ModelStatus, SetReplacesTheWholeRecord) {
  Locked<ModelStatus> record;
  set_model_status(record, {ModelState::Ready, "loaded", 2.5, "cpu"});
  EXPECT_EQ(current_model_status(record), (ModelStatus{ModelState::Ready, "loaded", 2.5, "cpu"}));
  // no_model_status() is Off, with its own detail sentence and no numbers. Setting it after a
  // Ready record leaves none of Ready's fields behind.
  set_model_status(record, no_model_status());
  EXPECT_EQ(current_model_status(record),
            (ModelStatus{ModelState::Off, "this build has no model", std::nullopt, std::nullopt}));
}

// Once a holder of the lock throws, the record is broken for good. It then reads as a blank Off
// record, and later sets do not take.
TEST(ModelStatus, ABrokenRecordReadsOff) {
  Locked<ModelStatus> record;
  set_model_status(record, {ModelState::Ready, "loaded", 2.5, "cpu"});
  try {
    // The Guard is still held when the exception leaves this scope, and that is what breaks the
    // record.
    Guard held(record);
    throw std::runtime_error("failed while holding the status");
  } catch (const std::runtime_error&) {
  }
  // The detail is empty and both optional values are absent, not the "loaded" values stored before
  // the break.
  const ModelStatus off{ModelState::Off, "", std::nullopt, std::nullopt};
  EXPECT_EQ(current_model_status(record), off);
  // This set comes after the break, so it is dropped and the next read still gives the blank Off
  // record.
  set_model_status(record, {ModelState::Ready, "again", std::nullopt, std::nullopt});
  EXPECT_EQ(current_model_status(record), off);
}

TEST(SetupModelStatus, NormalStartAnnouncesOff) {
  AppState state;
  SentEvents sent;
  // With no self-test, setup stores no_model_status() in the process record, logs one line and
  // emits one event.
  setup_model_status(state, sent.emit());
  EXPECT_EQ(current_model_status(), no_model_status());
  EXPECT_EQ(logged_messages(state), (std::vector<std::string>{"model: Off"}));
  // No session is open at start-up: the "model" event and no report.
  EXPECT_EQ(sent.events,
            (std::vector<std::pair<std::string, std::string>>{{"model", kModelPayload}}));
  // Start-up with no session runs no refresh, so no generation is taken.
  EXPECT_EQ(state.generation.load(), 0u);
}

TEST(SetupModelStatus, NothingInSelfTestMode) {
  // Resets the process record to its default, Loading, so a later Loading read proves that setup
  // wrote nothing.
  set_model_status(ModelStatus{});
  AppState state;
  // A present self_test value turns setup into a no-op: no status, no log line, no event.
  state.self_test.emplace();
  SentEvents sent;
  setup_model_status(state, sent.emit());
  EXPECT_EQ(current_model_status().state, ModelState::Loading);
  EXPECT_TRUE(logged_messages(state).empty());
  EXPECT_TRUE(sent.events.empty());
}

TEST(ReportModelStatus, PayloadDoesNotDependOnTheStatus) {
  for (ModelState s : {ModelState::Loading, ModelState::Ready, ModelState::Off}) {
    // The detail text differs from the state name, so the check below shows that only the name is
    // logged.
    set_model_status({s, "detail not logged", std::nullopt, std::nullopt});
    AppState state;
    SentEvents sent;
    report_model_status(state, sent.emit());
    EXPECT_EQ(logged_messages(state),
              (std::vector<std::string>{"model: " + std::string(model_state_name(s))}));
    ASSERT_EQ(sent.events.size(), 1u);
    // The same payload for Loading, Ready and Off.
    EXPECT_EQ(sent.events[0].second, kModelPayload);
  }
}

TEST(ReportModelStatus, RefreshesAnOpenSession) {
  set_model_status(no_model_status());
  AppState state;
  Session session;
  // An empty file source, which the check reads as an empty-file error. That is still a session
  // whose report can be refreshed.
  session.source = FileSource{"empty.csv", {}};
  *Guard(state.session) = session;
  // This first refresh takes generation 1, so the report sent below must carry 2.
  EXPECT_EQ(refresh_report(state, nullptr).generation, 1u);

  SentEvents sent;
  report_model_status(state, sent.emit());
  // The "model" event goes out before the refreshed report.
  ASSERT_EQ(sent.events.size(), 2u);
  EXPECT_EQ(sent.events[0].first, "model");
  EXPECT_EQ(sent.events[1].first, "report");
  const auto report = nlohmann::json::parse(sent.events[1].second);
  EXPECT_EQ(report["generation"], 2u);
  EXPECT_EQ(report["name"], "empty.csv");
}

TEST(ReportModelStatus, ABrokenSessionIsNotRefreshed) {
  AppState state;
  *Guard(state.session) = Session{};
  try {
    // Holding the session's Guard while throwing leaves the session lock broken.
    Guard held(state.session);
    throw std::runtime_error("failed while holding the session");
  } catch (const std::runtime_error&) {
  }
  SentEvents sent;
  report_model_status(state, sent.emit());
  // Only the model event is sent. Generation 0 shows that no refresh was even started for the
  // broken session.
  ASSERT_EQ(sent.events.size(), 1u);
  EXPECT_EQ(sent.events[0].first, "model");
  EXPECT_EQ(state.generation.load(), 0u);
}

}  // namespace
}  // namespace kestrova
