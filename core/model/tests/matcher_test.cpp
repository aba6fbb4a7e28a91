/*
 * Tests that NoModel, used through the SmartMatcher interface, gives no opinion on any call. The
 * first test calls each method once through an owning base pointer. The second runs a table of
 * cases, including empty texts, identical and clearly different names, job names and a 4096-byte
 * line, through every method with each case's own list. The third shares one const instance among
 * four threads and counts any opinion returned, which must stay zero.
 */
#include "core/model/matcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

TEST(NoModel, HasNoOpinionOnAnything) {
  // Held as a pointer to const SmartMatcher so each call goes through the base interface.
  const std::unique_ptr<const SmartMatcher> owned = std::make_unique<NoModel>();
  const SmartMatcher& matcher = *owned;
  const std::vector<std::string> names = {"Rick K", "Richard Keller", "Dan Lee"};
  const std::vector<std::string> none;

  EXPECT_FALSE(matcher.is_available());
  for (const auto& [a, b] :
       {std::pair{"Rick K", "Richard Keller"}, std::pair{"x", "x"}, std::pair{"", ""}}) {
    EXPECT_EQ(matcher.judge_same_person(a, b, names), Verdict::NoOpinion);
    EXPECT_EQ(matcher.judge_same_site(a, b, none), Verdict::NoOpinion);
  }
  EXPECT_EQ(matcher.guess_cell_meaning("PTO?", "day", names), std::nullopt);
  EXPECT_EQ(matcher.guess_column_role("Column 2", names), std::nullopt);
  EXPECT_EQ(matcher.read_free_text("Dan and Rick at Parker kitchen Mon-Wed", names, none),
            std::nullopt);
}

// Every kind of question the readers may put, including the odd inputs they can pass on: empty
// texts, texts that are not names at all, and empty lists of names.
TEST(NoModel, LeavesEveryKindOfQuestionToTheUser) {
  const NoModel no_model;
  const SmartMatcher& matcher = no_model;
  const std::vector<std::string> people = {"Dan Lee", "Tom Shah", "Zo\xC3\xAB M\xC3\xBCller"};
  const std::vector<std::string> sites = {"Parker kitchen", "12 Oak St"};
  const std::vector<std::string> none;
  struct Case {
    const char* what;
    std::string a;
    std::string b;
    // Points at one of the lists above, which outlive the loop.
    const std::vector<std::string>* names;
  };
  const std::vector<Case> cases = {
      {"a nickname and a full name", "Rick K", "Richard Keller", &people},
      {"the same text twice", "Dan Lee", "Dan Lee", &people},
      {"clearly different names", "Dan Lee", "Tom Shah", &people},
      {"empty texts", "", "", &none},
      {"accented letters", "Zo\xC3\xAB M\xC3\xBCller", "Zoe Muller", &people},
      {"job names", "Parker kitchen", "Parker", &sites},
      {"a long line", std::string(4096, 'x'), "x", &none},
  };
  EXPECT_FALSE(matcher.is_available());
  for (const Case& c : cases) {
    // Names the failing case in any message from the checks below.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(matcher.judge_same_person(c.a, c.b, *c.names), Verdict::NoOpinion);
    EXPECT_EQ(matcher.judge_same_site(c.a, c.b, *c.names), Verdict::NoOpinion);
    EXPECT_EQ(matcher.guess_cell_meaning(c.a, c.b, *c.names), std::nullopt);
    EXPECT_EQ(matcher.guess_column_role(c.a, *c.names), std::nullopt);
    EXPECT_EQ(matcher.read_free_text(c.a, *c.names, sites), std::nullopt);
  }
}

// One instance serves concurrent checks: the same answers come back from several threads at once.
TEST(NoModel, AnswersTheSameFromManyThreads) {
  const NoModel shared;
  const std::vector<std::string> people = {"Dan Lee", "Tom Shah"};
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Each thread writes only its own slot, so the counts need no lock.
  std::vector<int> opinions(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared, &people, &opinions, t] {
      for (int i = 0; i < kRounds; ++i) {
        const SmartMatcher& m = shared;
        if (m.judge_same_person("Dan", "Dan Lee", people) != Verdict::NoOpinion) ++opinions[t];
        if (m.read_free_text("Dan, Tom Parker kitchen Mon", people, {})) ++opinions[t];
        if (m.is_available()) ++opinions[t];
      }
    });
  }
  // Joining first makes every thread's counts visible to the check below.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(opinions, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace kestrova
