#pragma once
// Threads of their own with an owner: each thread started here is kept until
// it is joined, so none runs on after what it uses is gone. The application
// state owns one group for the threads that reach it (a dropped file's open,
// the model pass, the self-test's evaluation); a host joins it before the
// state goes.
//
// start() may be called from any thread, including a thread of the group
// (an open that refreshes and starts a model pass). join_all() waits for
// every thread started so far and for every one those start in turn; it must
// not be called from a thread of the group.
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace kestrova {

class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  // Joins every thread, as join_all().
  ~ThreadGroup();

  // Runs `task` on a new thread and returns at once. Threads that have ended
  // are joined here, so the group holds only the running ones. Throws
  // std::system_error when no thread can be started.
  void start(std::move_only_function<void()> task);

  // Waits until every thread of the group has ended.
  void join_all();

 private:
  struct Member {
    std::thread thread;
    bool ended = false;  // read and written with mutex_ held
  };

  std::mutex mutex_;
  std::list<Member> members_;
};

}  // namespace kestrova
