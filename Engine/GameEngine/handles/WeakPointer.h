// WeakPointerID and WeakPtr<T>: weak references to objects that may go away.
//
// WeakPointerID is the base of every object that weak references can reach
// (data streams, skeleton instances, sound channels, dialog nodes and their
// instances). The object and all its weak references share one pooled
// WeakPointerSlot (core/WeakPointerSlot.h), made when the first weak reference
// is taken. Destroying the object makes the slot forget it, so every WeakPtr to
// it reads null from then on; the slot itself goes back to its pool when
// neither the object nor any weak reference uses it.
//
// Ownership: a WeakPtr never keeps its object alive; it holds one count on the
// shared slot. Copying an object does not copy its slot: the copy is a new
// identity with no weak references.
// Threads: slots are not synchronised; an object and its weak references are
// used by one thread at a time.
#pragma once

#include <cstddef>

#include "core/WeakPointerSlot.h"

class WeakPointerID {
 public:
  WeakPointerID() = default;
  WeakPointerID(const WeakPointerID&) {}                           // a new identity: no slot
  WeakPointerID& operator=(const WeakPointerID&) { return *this; } // keeps its own slot
  virtual ~WeakPointerID();                                        // the slot forgets the object, or is freed

  WeakPointerSlot* mpWeakPointerSlot = nullptr;                    // null until the first weak reference
};

template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;                                             // null
  WeakPtr(std::nullptr_t) {}                                       // null
  WeakPtr(T* object) { Set(object); }                              // counts into the object's slot
  WeakPtr(const WeakPtr& other) { CopyFrom(other.mpSlot); }        // shares the slot
  WeakPtr(WeakPtr&& other) noexcept : mpSlot(other.mpSlot) { other.mpSlot = nullptr; }
  ~WeakPtr() { Reset(); }

  WeakPtr& operator=(const WeakPtr& other);                        // shares other's slot
  WeakPtr& operator=(WeakPtr&& other) noexcept;
  WeakPtr& operator=(T* object) { Set(object); return *this; }
  WeakPtr& operator=(std::nullptr_t) { Reset(); return *this; }

  void Set(T* object);                                             // point at object (null: Reset)
  void Reset();                                                    // null first, then drop the slot
  T* Get() const;                                                  // the object, or null once it is gone
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  WeakPointerSlot* GetSlot() const { return mpSlot; }              // the shared slot, or null

 private:
  void CopyFrom(WeakPointerSlot* slot);

  WeakPointerSlot* mpSlot = nullptr;
};

template <class T>
void WeakPtr<T>::Set(T* object) {
  WeakPointerSlot* old = mpSlot;
  mpSlot = nullptr;
  if (object) {
    WeakPointerID* id = object;  // T derives from WeakPointerID
    mpSlot = WeakPointerSlot::AddReference(id->mpWeakPointerSlot, id);
  }
  WeakPointerSlot::DropReference(old);
}

template <class T>
void WeakPtr<T>::Reset() {
  WeakPointerSlot* old = mpSlot;
  mpSlot = nullptr;
  WeakPointerSlot::DropReference(old);
}

template <class T>
T* WeakPtr<T>::Get() const {
  return static_cast<T*>(WeakPointerSlot::Read(mpSlot));
}

template <class T>
void WeakPtr<T>::CopyFrom(WeakPointerSlot* slot) {
  if (slot) ++slot->mWeakCount;
  mpSlot = slot;
}

template <class T>
WeakPtr<T>& WeakPtr<T>::operator=(const WeakPtr& other) {
  if (this != &other) {
    WeakPointerSlot* old = mpSlot;
    CopyFrom(other.mpSlot);
    WeakPointerSlot::DropReference(old);
  }
  return *this;
}

template <class T>
WeakPtr<T>& WeakPtr<T>::operator=(WeakPtr&& other) noexcept {
  if (this != &other) {
    WeakPointerSlot* old = mpSlot;
    mpSlot = other.mpSlot;
    other.mpSlot = nullptr;
    WeakPointerSlot::DropReference(old);
  }
  return *this;
}
