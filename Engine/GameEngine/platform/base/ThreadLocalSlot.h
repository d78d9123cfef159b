// ThreadLocalSlot: one thread-local pointer variable of the engine.
//
// Each slot takes the next index of a process-wide counter (0, 1, 2 ... in
// construction order) and registers its destructor for that index; the value
// of the slot on a thread lives at that index in the thread's ThreadLocalData.
// When a thread's block is released (the thread ends) or the per-thread system
// shuts down, a non-null value is passed to the destructor and cleared.
// At most ThreadLocalData::kSlotCount slots exist: a slot made beyond that has
// no index, reads null and ignores Set.
// Ownership: slots are static objects; destroying one does nothing (its index
// is not given back and its destructor stays registered).
// Threads: Get and Set act on the calling thread's value; on a thread without
// a per-thread block Get answers null and Set does nothing.
#pragma once

#include <cstdint>

#include "platform/base/Thread.h"

class ThreadLocalSlot {
 public:
  explicit ThreadLocalSlot(Thread::SlotDestructor destructor);  // next index, destructor registered
  ThreadLocalSlot(const ThreadLocalSlot&) = delete;
  ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;

  void* Get() const;                  // the calling thread's value, or null
  void Set(void* value) const;        // store the calling thread's value
  int32_t GetIndex() const { return mIndex; }  // -1 when all indexes were taken

 private:
  int32_t mIndex;
};
