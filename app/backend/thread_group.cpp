#include "backend/thread_group.h"

#include <utility>

namespace kestrova {

ThreadGroup::~ThreadGroup() {
  join_all();
}

void ThreadGroup::start(std::move_only_function<void()> task) {
  std::lock_guard lock(mutex_);
  // An ended member's thread has nothing left to do but return.
  members_.remove_if([](Member& member) {
    if (!member.ended) return false;
    member.thread.join();
    return true;
  });
  auto member = members_.emplace(members_.end());
  try {
    member->thread = std::thread([this, member, task = std::move(task)]() mutable {
      task();
      std::lock_guard ended(mutex_);
      member->ended = true;
    });
  } catch (...) {
    members_.erase(member);
    throw;
  }
}

void ThreadGroup::join_all() {
  for (;;) {
    std::list<Member> joining;
    {
      std::lock_guard lock(mutex_);
      if (members_.empty()) return;
      // Spliced members stay where they are, so a thread still running marks
      // its own member.
      joining.splice(joining.end(), members_);
    }
    for (Member& member : joining) member.thread.join();
  }
}

}  // namespace kestrova
