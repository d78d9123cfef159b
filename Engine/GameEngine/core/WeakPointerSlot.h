// WeakPointerSlot: the pooled record through which weak references reach an
// object.
//
// An object that can be weakly referenced holds a pointer to its slot, made
// when the first weak reference is taken; every weak reference to the object
// points at the same slot and counts itself in. When the object is destroyed
// the slot forgets it, so every weak reference then reads null; the slot goes
// back to its pool when neither the object nor any weak reference uses it.
// The static operations below are those steps, for the object's base class
// and the weak-reference type to call.
// Ownership: shared by an object and its weak references as described above.
// Threads: not synchronised: weak references are used on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

class WeakPointerID;

struct WeakPointerSlot {
  WeakPointerID* mpObject;   // null once the object is destroyed
  int32_t mWeakCount;        // weak references using the slot

  static void* operator new(size_t size) noexcept;  // "WeakPointerSlot" pool; null when exhausted
  static void operator delete(void* slot) noexcept; // back to the pool

  // Pointing a weak reference at an object whose slot pointer is objectSlot:
  // counts into the existing slot or makes one {object, 1} and stores it.
  // Answers the slot, or null when no slot could be made.
  static WeakPointerSlot* AddReference(WeakPointerSlot*& objectSlot, WeakPointerID* object);
  // Dropping a weak reference: count - 1; the slot goes when unused and its object is gone.
  static void DropReference(WeakPointerSlot* slot);
  // Destroying the object: the slot forgets it, or goes when no weak reference uses it.
  static void ObjectDestroyed(WeakPointerSlot* slot);
  // Reading a weak reference: the slot's object, or null without a slot.
  static WeakPointerID* Read(const WeakPointerSlot* slot) { return slot ? slot->mpObject : nullptr; }
};
