// Refresh with the real check: the example week that the page opens first.
#include <gtest/gtest.h>

#include <string>

#include "backend/app_state.h"
#include "backend/refresh.h"
#include "base/regex.h"
#include "core/check/example.h"
#include "core/check/pipeline.h"

namespace kestrova {
namespace {

// Runs the full rules check on the example week with no model engine, then compares the report
// with what was stored and logged.
TEST(RefreshCheck, TheExampleWeek) {
  AppState state;
  *Guard(state.session) = example_session(default_settings());
  const Report report = refresh_report(state, nullptr);

  EXPECT_EQ(report.generation, 1u);
  // There is no engine, so no model pass is pending and the report stays Off.
  EXPECT_EQ(report.smart, SmartState::Off);
  EXPECT_EQ(report.name, "Example week");
  EXPECT_FALSE(report.error);
  EXPECT_FALSE(report.flags.empty());
  EXPECT_FALSE(report.questions.empty());
  EXPECT_FALSE(report.week.people.empty());
  EXPECT_TRUE(report.editable);

  // What was stored is what the report shows.
  const Analysis stored = *Guard(state.analysis)->analysis;
  // The report equals a fresh render of the example at generation 1, so refresh_report renders
  // exactly the analysis it stored.
  EXPECT_EQ(report, render_report(example_session(default_settings()), stored, 1, SmartState::Off));
  // The stored analysis is what a rules-only check (NoModel) gives for the same session.
  EXPECT_EQ(stored, check_session(example_session(default_settings()), NoModel{}));

  const std::vector<std::string> lines = Guard(state.log)->lines;
  ASSERT_EQ(lines.size(), 1u);
  const std::string counts = "rules: " + std::to_string(report.flags.size()) + " findings, " +
                             std::to_string(report.questions.size()) + " questions in ";
  // The one log line counts the report's own findings and questions.
  EXPECT_NE(lines[0].find(counts), std::string::npos) << lines[0];
  // The line ends with the elapsed time in whole milliseconds.
  EXPECT_TRUE(Regex(R"( questions in \d+ ms$)").is_match(lines[0])) << lines[0];
}

TEST(RefreshCheck, AnAnsweredPairIsNoLongerAsked) {
  AppState state;
  *Guard(state.session) = example_session(default_settings());
  const Report first = refresh_report(state, nullptr);
  // Finds the first open question that asks whether two names are one person or one job.
  const QuestionView* pair = nullptr;
  for (const QuestionView& q : first.questions) {
    if (std::holds_alternative<SamePerson>(q.question) ||
        std::holds_alternative<SameSite>(q.question)) {
      pair = &q;
      break;
    }
  }
  ASSERT_NE(pair, nullptr) << "the example week asks about a pair of names";
  {
    // The block ends the Guard, releasing the session lock before the second refresh reads the
    // session.
    Guard session(state.session);
    (*session)->answers.items.push_back({pair->question, AnswerNo{}});
  }
  const Report second = refresh_report(state, nullptr);
  EXPECT_EQ(second.generation, 2u);
  ASSERT_EQ(second.answered.size(), 1u);
  EXPECT_EQ(second.answered[0].subject, pair->subject);
  EXPECT_EQ(second.answered[0].answer, "No");
  // No open question is left on the answered subject: the answer closes it.
  for (const QuestionView& q : second.questions) EXPECT_NE(q.subject, pair->subject);
}

}  // namespace
}  // namespace kestrova
