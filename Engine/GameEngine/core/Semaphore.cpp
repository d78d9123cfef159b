// Semaphore: atomic count in front of the system semaphore.
#include "core/Semaphore.h"

#include <algorithm>
#include <chrono>

void Semaphore::Wait() {
  if (mCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 0) mHandle.acquire();
}

bool Semaphore::WaitFor(uint32_t milliseconds) {
  if (mCount.fetch_sub(1, std::memory_order_acq_rel) - 1 >= 0) return true;
  if (mHandle.try_acquire_for(std::chrono::milliseconds(milliseconds))) return true;
  // Giving up returns the place this waiter took in the count, unless a
  // Signal has already counted it as woken: its unit is then on its way
  // through the system object and must be taken, or a later waiter would
  // find one unit too many.
  int32_t count = mCount.load(std::memory_order_acquire);
  while (count < 0) {
    if (mCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return false;
  }
  mHandle.acquire();
  return true;
}

void Semaphore::Signal(int32_t n) {
  if (n <= 0) return;
  const int32_t old = mCount.fetch_add(n, std::memory_order_acq_rel);
  // Only the units that cover blocked threads go through the system object;
  // the rest stay in the count for later Wait and TryWait calls.
  if (old < 0) mHandle.release(std::min(n, -old));
}

int32_t Semaphore::TryWait(int32_t n) {
  int32_t taken = 0;
  for (; taken < n; ++taken) {
    int32_t count = mCount.load(std::memory_order_acquire);
    while (count > 0 && !mCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
    }
    if (count <= 0) break;
  }
  return taken;
}
