// ThreadLocalSlot: indexes handed out in construction order.
#include "platform/base/ThreadLocalSlot.h"

#include <atomic>

namespace {

constinit std::atomic<int32_t> gNextSlotIndex{0};

}  // namespace

ThreadLocalSlot::ThreadLocalSlot(Thread::SlotDestructor destructor) : mIndex(-1) {
  const int32_t index = gNextSlotIndex.fetch_add(1, std::memory_order_relaxed);
  if (index >= ThreadLocalData::kSlotCount) return;  // no room: an index past the table would overrun every block
  mIndex = index;
  Thread::RegisterSlotDestructor(index, destructor);
}

void* ThreadLocalSlot::Get() const {
  if (mIndex < 0) return nullptr;
  ThreadLocalData* block = Thread::GetThreadLocalData();
  return block ? block->mSlots[mIndex] : nullptr;
}

void ThreadLocalSlot::Set(void* value) const {
  if (mIndex < 0) return;
  if (ThreadLocalData* block = Thread::GetThreadLocalData()) block->mSlots[mIndex] = value;
}
