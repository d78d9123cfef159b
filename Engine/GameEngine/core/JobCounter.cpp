// JobCounter: atomic counts and the "nothing pending" event.
#include "core/JobCounter.h"

#include <thread>

JobCounter::JobCounter() : mEvent(true) {}

JobCounter::~JobCounter() {
  Wait();
  mJobMemory.FreeAll();
}

void JobCounter::AddPending() {
  if (mPending.fetch_add(1, std::memory_order_acq_rel) == 0) mEvent.Reset();
}

void JobCounter::Complete(bool success) {
  if (!success) mFailures.fetch_add(1, std::memory_order_acq_rel);
  if (mPending.fetch_sub(1, std::memory_order_acq_rel) == 1) mEvent.Set();
}

void JobCounter::AddFailure() { mFailures.fetch_add(1, std::memory_order_acq_rel); }

bool JobCounter::Wait() {
  // Return only after seeing the event set with nothing pending: that set was
  // the last completion's, and the completer is done with the counter once
  // the event's lock has passed to us, so the owner may destroy the counter.
  // Jobs added after the event was set reset it (before they can run); until
  // their adder has done so, the event still reads set and we only yield.
  for (;;) {
    mEvent.Wait();
    if (mPending.load(std::memory_order_acquire) <= 0) break;
    std::this_thread::yield();
  }
  return mFailures.load(std::memory_order_acquire) == 0;
}
