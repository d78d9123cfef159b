// SyncEvent over a mutex, a condition variable and a flag.
#include "core/SyncEvent.h"

#include <chrono>

SyncEvent::SyncEvent(bool initialState) : mbSignalled(initialState) {}

SyncEvent::~SyncEvent() = default;

void SyncEvent::Set() {
  // Notified under the lock: a waiter that wakes may destroy the event at
  // once, so the setter must be done with it when the lock passes on.
  std::lock_guard<std::mutex> lock(mMutex);
  mbSignalled = true;
  mCondition.notify_all();
}

void SyncEvent::Reset() {
  std::lock_guard<std::mutex> lock(mMutex);
  mbSignalled = false;
}

void SyncEvent::Wait() {
  std::unique_lock<std::mutex> lock(mMutex);
  mCondition.wait(lock, [this] { return mbSignalled; });
}

bool SyncEvent::WaitTimeout(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  return mCondition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return mbSignalled; });
}

bool SyncEvent::IsSet() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mbSignalled;
}
