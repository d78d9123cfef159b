// SyncEvent: a manual-reset event.
//
// Once set, the event stays signalled (releasing every waiter, present and
// future) until it is reset. Used to hand completion from one thread to
// another: job counters, asynchronous streams, the audio thread.
// Ownership: embedded in the object that signals through it.
// Threads: any thread may set, reset, wait or poll. Never throws.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class SyncEvent {
 public:
  explicit SyncEvent(bool initialState = false);  // manual-reset, signalled when initialState
  ~SyncEvent();
  SyncEvent(const SyncEvent&) = delete;
  SyncEvent& operator=(const SyncEvent&) = delete;

  void Set();                                     // signal; wakes every waiter
  void Reset();                                   // unsignal
  void Wait();                                    // until signalled, without time limit
  bool WaitTimeout(uint32_t milliseconds);        // true when signalled within the time
  bool IsSet();                                   // poll (a wait with time-out 0)

 private:
  std::mutex mMutex;
  std::condition_variable mCondition;
  bool mbSignalled;
};
