// WeakPointerID: destruction of a weakly referenced object.
#include "handles/WeakPointer.h"

// With weak references left, the slot stays for them and reads null from now
// on (the last of them frees it); without any, the slot goes back to its pool.
// An object that never had a weak reference touches no slot at all.
WeakPointerID::~WeakPointerID() {
  WeakPointerSlot* slot = mpWeakPointerSlot;
  mpWeakPointerSlot = nullptr;
  if (slot) WeakPointerSlot::ObjectDestroyed(slot);
}
