// WeakPointerSlot: pool storage and the shared-slot steps.
#include "core/WeakPointerSlot.h"

#include "core/MemoryPool.h"

static_assert(sizeof(WeakPointerSlot) <= kPoolBlockSize_WeakPointerSlot, "slot must fit its pool's blocks");

void* WeakPointerSlot::operator new(size_t size) noexcept {
  return PoolAlloc(&gPoolWeakPointerSlot, size, "WeakPointerSlot");
}

void WeakPointerSlot::operator delete(void* slot) noexcept {
  if (slot) PoolFree(&gPoolWeakPointerSlot, slot);
}

WeakPointerSlot* WeakPointerSlot::AddReference(WeakPointerSlot*& objectSlot, WeakPointerID* object) {
  if (objectSlot) {
    ++objectSlot->mWeakCount;
    return objectSlot;
  }
  // The noexcept operator new makes a null result skip the initialisation, so an exhausted pool
  // leaves objectSlot null and a later call tries again.
  WeakPointerSlot* slot = new WeakPointerSlot{object, 1};
  if (slot) objectSlot = slot;
  return slot;
}

void WeakPointerSlot::DropReference(WeakPointerSlot* slot) {
  if (!slot) return;
  // While the object lives, a slot whose count reaches 0 is kept, and AddReference counts into it
  // again.
  if (--slot->mWeakCount <= 0 && !slot->mpObject) delete slot;
}

void WeakPointerSlot::ObjectDestroyed(WeakPointerSlot* slot) {
  if (!slot) return;
  if (slot->mWeakCount > 0)
    slot->mpObject = nullptr;
  else
    delete slot;
}
