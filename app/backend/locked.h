#pragma once
// A value with the lock that guards it, and the guard that holds the lock.
//
// A holder that leaves by an exception (a command that aborted with a
// programming error) marks the lock broken on its way out. What a broken lock
// means is up to its owner: the session and the analysis are used as found, the
// activity log stops taking lines, and the model status answers Off.
//
// Hold a lock only to copy, replace or append, never two at once, and never
// while a check runs.
#include <exception>
#include <mutex>

namespace kestrova {

template <class T>
struct Locked {
  mutable std::mutex mutex;
  T value{};
  bool broken = false;  // read and written with the mutex held
};

// Holds a Locked's mutex for its lifetime; any thread, one guard at a time.
template <class T>
class Guard {
 public:
  explicit Guard(Locked<T>& locked)
      : locked_(locked), lock_(locked.mutex), exceptions_(std::uncaught_exceptions()) {}
  // Runs before lock_ is released, so the flag is set while the lock is held.
  ~Guard() {
    if (std::uncaught_exceptions() > exceptions_) locked_.broken = true;
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  T& operator*() const { return locked_.value; }
  T* operator->() const { return &locked_.value; }
  // Whether an earlier holder failed while holding the lock.
  bool broken() const { return locked_.broken; }

 private:
  Locked<T>& locked_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

}  // namespace kestrova
