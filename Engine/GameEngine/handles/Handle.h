// Handle<T> and HandleLock<T>: typed handles.
//
// Handle<T> is a HandleBase whose object is a T; every T shares HandleBase's
// bodies, T only types the pointer callers get. Binding a Handle<T> by name
// asks the table for a record of T's type: a name already used by another
// type yields the empty handle, never an object of the other type.
// HandleLock<T> also holds one lock on its record for as long as it refers to
// it, so the object cache never unloads the object meanwhile: a bound lock
// holds exactly one lock, an unbound one none.
//
// A Ptr<HandleObjectInfo> (an object's back-reference to the record it is
// cached under) counts nothing: records are kept alive by handles.
//
// Ownership and threads: as HandleBase.
#pragma once

#include "handles/HandleBase.h"
#include "meta/MetaClassDescription.h"

// The back-reference hook of Ptr<HandleObjectInfo>: does nothing.
inline void PtrRefCountHook(HandleObjectInfo*, int) {}

template <class T>
class Handle : public HandleBase {
 public:
  Handle() = default;                                       // null
  explicit Handle(HandleObjectInfo* info) : HandleBase(info) {}
  Handle(const Handle& other) = default;
  Handle(Handle&& other) noexcept = default;
  explicit Handle(const HandleBase& other) : HandleBase(other) {}  // the caller vouches for the type
  explicit Handle(const ResourceAddress& address) { SetObject(address); }
  Handle& operator=(const Handle& other) = default;
  Handle& operator=(Handle&& other) noexcept = default;

  void SetObject(const ResourceAddress& address) {          // the record of this name and type T
    HandleBase::SetObject(address, ::GetTypeDescription<T>());
  }
  void SetObject(const Symbol& name) { SetObject(ResourceAddress(name)); }  // locator address of the name
  T* GetHandleObjectPointer() const { return static_cast<T*>(HandleBase::GetHandleObjectPointer()); }
  T* Get() const { return GetHandleObjectPointer(); }       // the same
  T* operator->() const { return GetHandleObjectPointer(); }
};

template <class T>
class HandleLock : public Handle<T> {
 public:
  HandleLock() = default;                                   // null, no lock
  explicit HandleLock(const HandleBase& other) : Handle<T>(other) { LockTarget(1); }
  HandleLock(const HandleLock& other) : Handle<T>(other) { LockTarget(1); }
  ~HandleLock() { LockTarget(-1); }                         // then Clear (base destructor)

  // The new target is referenced and locked before the old one is unlocked and
  // released, so assigning a lock to itself (or to a handle of the same record)
  // keeps the lock; an empty source leaves the lock unbound and holding none.
  HandleLock& operator=(const HandleBase& other) {
    HandleObjectInfo* old = this->mpHandleObjectInfo;
    HandleObjectInfo* target = other.GetHandleObjectInfo();
    if (target) {
      target->ModifyHandleCount(1);
      target->ModifyLockCount(1);
    }
    this->mpHandleObjectInfo = target;
    if (old) {
      old->ModifyLockCount(-1);
      old->ModifyHandleCount(-1);
    }
    return *this;
  }
  HandleLock& operator=(const HandleLock& other) { return *this = static_cast<const HandleBase&>(other); }

 private:
  void LockTarget(int32_t delta) {
    if (this->mpHandleObjectInfo) this->mpHandleObjectInfo->ModifyLockCount(delta);
  }
};
