// With an engine in the slot, refresh says "pending" and the model pass sends
// the "done" report. The slot is filled for the rest of the process, so these
// tests have a program of their own.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "backend/app_state.h"
#include "backend/refresh.h"
#include "base/regex.h"
#include "fake_matcher.h"

namespace kestrova {
namespace {

using testing::FakeMatcher;

TEST(EngineSlot, FilledOnce) {
  ASSERT_EQ(loaded_engine(), nullptr);
  auto engine = std::make_unique<FakeMatcher>();
  const SmartMatcher* address = engine.get();
  EXPECT_TRUE(fill_engine_slot(std::move(engine)));
  EXPECT_EQ(loaded_engine(), address);
  EXPECT_FALSE(fill_engine_slot(std::make_unique<FakeMatcher>()));
  EXPECT_EQ(loaded_engine(), address);
}

TEST(EngineSlot, RefreshStartsTheModelPass) {
  if (!loaded_engine()) fill_engine_slot(std::make_unique<FakeMatcher>());
  std::promise<std::string> done;
  AppState state;  // its thread group joins the model pass before it goes
  Session session;
  session.source = FileSource{"week.csv", {}};
  *Guard(state.session) = session;

  const Report first = refresh_report(state, [&done](std::string_view name, JsonText payload) {
    if (name == "report") done.set_value(payload.whole());
  });
  EXPECT_EQ(first.smart, SmartState::Pending);
  const auto report = nlohmann::json::parse(done.get_future().get());
  EXPECT_EQ(report["smart"], "done");
  EXPECT_EQ(report["generation"], first.generation);

  const std::vector<std::string> lines = Guard(state.log)->lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Regex(R"(\] model: 0 findings, 0 questions in \d+ ms$)").is_match(lines[1]))
      << lines[1];
}

}  // namespace
}  // namespace kestrova
