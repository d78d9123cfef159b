// AssignLockedByName: points a handle that keeps one lock on its target at
// the resource of a name, so that the handle holds exactly one lock on
// whatever it names. The dialog keeps its separately stored language database
// this way.
//
// Threads: as the handle (main thread, or the loading thread of its owner).
#pragma once

#include "core/String.h"
#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "resources/ResourceAddress.h"

// Points the handle at target's resource, moving its one lock there. Only
// the lock counts and the handle change, so the handle table's lock is not
// taken: a caller may hold a lock that the cache takes while it holds the
// table's.
template <class T>
void AssignLocked(Handle<T>& handle, const Handle<T>& target) {
  if (HandleObjectInfo* old = handle.GetHandleObjectInfo()) old->ModifyLockCount(-1);
  handle = target;
  if (HandleObjectInfo* now = handle.GetHandleObjectInfo()) now->ModifyLockCount(1);
}

// Drops one lock from the current target (when there is one), points the
// handle at the resource address of name with T's type, and adds one lock to
// the new target (when there is one).
template <class T>
void AssignLockedByName(Handle<T>& handle, const String& name) {
  Handle<T> target;
  target.SetObject(ResourceAddress(name));
  AssignLocked(handle, target);
}


