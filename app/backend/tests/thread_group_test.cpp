// The state's own threads: every thread started, and every thread those start,
// has ended once the group is joined or destroyed.
#include "backend/thread_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace kestrova {
namespace {

TEST(ThreadGroup, JoinWaitsForThreadsStartedByItsThreads) {
  struct Case {
    const char* what;
    int width;  // threads started from the test
    int depth;  // each starts a chain of this many in turn
  };
  for (const Case& c : {Case{"none", 0, 0}, Case{"side by side", 8, 1},
                        Case{"chains, as an open that starts a model pass", 3, 5}}) {
    SCOPED_TRACE(c.what);
    ThreadGroup group;
    std::atomic<int> ran{0};
    std::function<void(int)> chain = [&](int left) {
      ++ran;
      if (left > 1) group.start([&chain, left] { chain(left - 1); });
    };
    for (int i = 0; i < c.width; ++i) group.start([&chain, &c] { chain(c.depth); });
    group.join_all();
    EXPECT_EQ(ran.load(), c.width * c.depth);
  }
}

TEST(ThreadGroup, DestroyingTheGroupJoinsItsThreads) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  bool finished = false;  // written by the thread, read after the group is gone
  {
    ThreadGroup group;
    group.start([released, &finished] {
      released.wait();
      finished = true;
    });
    go.set_value();
  }
  EXPECT_TRUE(finished);
}

TEST(ThreadGroup, StartingAfterAJoinStillRuns) {
  ThreadGroup group;
  std::atomic<int> ran{0};
  group.start([&ran] { ++ran; });
  group.join_all();
  group.start([&ran] { ++ran; });
  group.start([&ran] { ++ran; });  // reaps the first of these once it ended
  group.join_all();
  EXPECT_EQ(ran.load(), 3);
}

}  // namespace
}  // namespace kestrova
