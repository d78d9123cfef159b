// JobCounter: atomic counts and the "nothing pending" event.
#include "core/JobCounter.h"

#include <thread>

JobCounter::JobCounter() : mEvent(true) {}

JobCounter::~JobCounter() { Wait(); }

void JobCounter::AddPending() {
  if (mPending.fetch_add(1, std::memory_order_acq_rel) == 0) mEvent.Reset();
}

void JobCounter::Complete(bool success) {
  if (!success) mFailures.fetch_add(1, std::memory_order_acq_rel);
  if (mPending.fetch_sub(1, std::memory_order_acq_rel) == 1) mEvent.Set();
}

void JobCounter::AddFailure() { mFailures.fetch_add(1, std::memory_order_acq_rel); }

bool JobCounter::Wait() {
  mEvent.Wait();
  // Jobs added after the event was set: block on the event again rather than
  // polling it. Between a new first job's increment and its reset the event
  // still reads signalled; that window is only yielded through.
  while (mPending.load(std::memory_order_acquire) > 0) {
    if (mEvent.IsSet())
      std::this_thread::yield();
    else
      mEvent.Wait();
  }
  return mFailures.load(std::memory_order_acquire) == 0;
}
