// Semaphore: a counting semaphore whose count is kept beside the waiting
// object, so that Signal and TryWait need no system call while nobody waits.
//
// The count is the number of units available; a negative count is the number
// of threads blocked in Wait. TryWait takes units only while the count is
// positive and never blocks.
// Ownership: embedded in its owner. Threads: any thread; never allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>

class Semaphore {
 public:
  explicit Semaphore(int32_t initial = 0) : mCount(initial) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void Wait();                           // take one unit, blocking while none is available
  bool WaitFor(uint32_t milliseconds);   // the same, giving up after that long; true when a unit was taken
  void Signal(int32_t n = 1);            // add n units, waking up to n waiters
  int32_t TryWait(int32_t n = 1);        // take up to n units without blocking; the number taken
  int32_t GetCount() const { return mCount.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> mCount;
  std::counting_semaphore<0x7FFFFFFF> mHandle{0};
};
