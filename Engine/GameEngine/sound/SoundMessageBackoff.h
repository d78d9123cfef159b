// SpinWaitBackoff: how a thread waits for the other side of a sound queue.
//
// Try after try, counted from 0: tries 0-999 spin one processor pause each,
// tries 1000-1009 give the processor to another ready thread, 1010-1019
// yield again (the old "sleep 0"), and from 1020 on each try sleeps 1 ms.
// Every wait of the sound queues has a time limit: a hung audio thread must
// not hang the main thread with it.
//
// Ownership: a plain value on the waiting thread's stack.
// Threads: the waiting thread. Never allocates, locks or throws.
#pragma once

#include <chrono>
#include <cstdint>

class SpinWaitBackoff {
 public:
  enum Step { kPause, kSwitchThread, kSleepZero, kSleepOne };
  using Clock = std::chrono::steady_clock;

  static Step StepFor(uint32_t tryNumber);          // the step of a try
  void Wait();                                      // the step of the next try, then counts it
  uint32_t GetTries() const { return mTries; }

  // Waits, try after try, until done() answers true (true) or the deadline
  // has passed (false). done() is asked once more at the deadline.
  template <class Done>
  static bool WaitUntil(Done done, Clock::time_point deadline) {
    SpinWaitBackoff backoff;
    while (!done()) {
      // The clock is read every 64 spins while spinning, every try after.
      if ((backoff.GetTries() >= 1000 || (backoff.GetTries() & 63) == 0) && Clock::now() >= deadline)
        return done();
      backoff.Wait();
    }
    return true;
  }
  static Clock::time_point DeadlineIn(double seconds);  // now + seconds

 private:
  uint32_t mTries = 0;
};
