// Ptr<T>: the engine's intrusive one-word counted reference.
//
// Taking an object calls the type's reference-count hook PtrRefCountHook(T*, +1);
// letting it go calls PtrRefCountHook(T*, -1). What the hook does is the
// type's business: counted types (data streams, locations, script objects)
// change their count there and may destroy themselves at zero; types that are
// not counted declare a hook that does nothing (core/NoOp.h). Every type used
// in a Ptr declares its hook next to the type, before any Ptr of it is used;
// there is deliberately no catch-all default, so that a Ptr of a derived class
// always reaches its base's hook instead of a silent empty one.
//
// Assignment raises the new target's count before it stores the pointer and
// lowers the old target's after, so assigning a Ptr to itself is safe; release
// stores null first and then lowers the old target's count.
// Ownership: one counted reference per non-null Ptr.
// Threads: a Ptr value is used by one thread at a time; whether the count may
// change on several threads is the hook's property.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class Ptr {
 public:
  Ptr() = default;                                        // null
  Ptr(std::nullptr_t) {}                                  // null
  Ptr(T* object) { Assign(object); }                      // takes one reference
  Ptr(const Ptr& other) { Assign(other.mpObject); }       // one more reference
  Ptr(Ptr&& other) noexcept : mpObject(other.mpObject) { other.mpObject = nullptr; }
  // From a Ptr of a derived type. Only such types take part in overloads, so
  // that comparing a base Ptr with a derived one picks the base's operator.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ptr(const Ptr<U>& other) { Assign(other.get()); }
  ~Ptr() { Release(); }

  Ptr& operator=(const Ptr& other) { Assign(other.mpObject); return *this; }
  Ptr& operator=(Ptr&& other) noexcept;
  Ptr& operator=(T* object) { Assign(object); return *this; }
  Ptr& operator=(std::nullptr_t) { Release(); return *this; }

  void Assign(T* object);                                 // +1 on the new target, then -1 on the old
  void Release();                                         // null first, then -1 on the old target

  T* get() const { return mpObject; }                     // the target or null
  T* operator->() const { return mpObject; }
  T& operator*() const { return *mpObject; }
  explicit operator bool() const { return mpObject != nullptr; }
  bool operator==(const Ptr& other) const { return mpObject == other.mpObject; }
  bool operator!=(const Ptr& other) const { return mpObject != other.mpObject; }
  bool operator==(const T* object) const { return mpObject == object; }
  bool operator!=(const T* object) const { return mpObject != object; }
  bool operator==(std::nullptr_t) const { return mpObject == nullptr; }
  bool operator!=(std::nullptr_t) const { return mpObject != nullptr; }

 private:
  T* mpObject = nullptr;
};

template <class T>
void Ptr<T>::Assign(T* object) {
  if (object) PtrRefCountHook(object, 1);
  T* old = mpObject;
  mpObject = object;
  if (old) PtrRefCountHook(old, -1);
}

template <class T>
void Ptr<T>::Release() {
  T* old = mpObject;
  mpObject = nullptr;
  if (old) PtrRefCountHook(old, -1);
}

template <class T>
Ptr<T>& Ptr<T>::operator=(Ptr&& other) noexcept {
  if (this != &other) {
    T* old = mpObject;
    mpObject = other.mpObject;
    other.mpObject = nullptr;
    if (old) PtrRefCountHook(old, -1);
  }
  return *this;
}

// Orders Ptrs by the address they hold: the order of the engine's sets of
// objects (Set<Ptr<T>, PtrAddressLess<T>>).
template <class T>
struct PtrAddressLess {
  bool operator()(const Ptr<T>& a, const Ptr<T>& b) const { return std::less<T*>()(a.get(), b.get()); }
};
