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

// Drops one lock from the current target (when there is one), points the
// handle at the resource address of name with T's type, and adds one lock to
// the new target (when there is one).
template <class T>
void AssignLockedByName(Handle<T>& handle, const String& name) {
  if (HandleObjectInfo* old = handle.GetHandleObjectInfo()) old->ModifyLockCount(-1);
  handle.SetObject(ResourceAddress(name));
  if (HandleObjectInfo* target = handle.GetHandleObjectInfo()) target->ModifyLockCount(1);
}
