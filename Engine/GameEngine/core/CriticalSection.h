// CriticalSection: the engine's lock for short locked regions.
//
// A re-entrant mutual-exclusion lock: the thread that holds it may enter it
// again and must leave it as many times as it entered. Locked regions that
// call back into their own owner (a table deleting an object whose destructor
// asks the same table, a registry lookup that recurses) rely on that.
// Ownership: embedded in the object whose data it guards.
// Threads: any thread; Leave only by the thread that entered.
// Never allocates; never throws.
#pragma once

#include <mutex>

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mMutex.lock(); }                   // waits until held by this thread
  bool TryEnter() { return mMutex.try_lock(); }     // true when now held
  void Leave() { mMutex.unlock(); }                 // one level of holding

 private:
  std::recursive_mutex mMutex;
};
