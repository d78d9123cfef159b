#include "script/LuaPropertyKeyCallback.h"

#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

static_assert(sizeof(LUAPropertyKeyCallback) <= kPoolBlockSize_LUAPropertyKeyCallback,
              "a key callback must fit one block of its pool");

namespace {
LinkedList<LUAPropertyKeyCallback, 0> sAttached;
// The callback whose Release is running; its destructor clears this, so the
// release learns whether removing the set's equal callback deleted it.
LUAPropertyKeyCallback* sReleasing = nullptr;
}  // namespace

LUAPropertyKeyCallback::~LUAPropertyKeyCallback() {
  if (sReleasing == this) sReleasing = nullptr;
  Detach();
}

bool LUAPropertyKeyCallback::Equals(const FunctionBase& other) const {
  const auto* same = dynamic_cast<const LUAPropertyKeyCallback*>(&other);
  if (!same || same->mKey != mKey || same->mpPropertySet != mpPropertySet) return false;
  return LUAFunction::Equals(other);
}

// The set is walking its callbacks while this runs, and nothing else may
// hold it (a child told of a parent's change): the push may load, and the
// Lua function may flush the cache, so the set is locked until the call
// returns. Only locals are used after the call: it may delete this callback.
void LUAPropertyKeyCallback::Call(const void*, MetaClassDescription*) {
  lua_State* L = ScriptManager::GetLuaState();
  if (mRef == -1 || !L || !lua_checkstack(L, 4)) return;
  const Handle<PropertySet> held = mpPropertySet ? mpPropertySet->GetHandleToSelf() : Handle<PropertySet>();
  HandleObjectInfo* const lock = held.GetHandleObjectInfo();
  if (lock) lock->ModifyLockCount(1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
  const int index = lua_gettop(L);
  PushSymbolToScript(L, mKey);
  PushPropertyValue(L, mpPropertySet, mKey, true);
  ScriptManager::CallFunction(L, index);
  if (lock) lock->ModifyLockCount(-1);
}

void LUAPropertyKeyCallback::Release() {
  LUAFunction::Release();
  PropertySet* set = mpPropertySet;
  if (!set) return;
  sReleasing = this;
  set->RemoveKeyCallback(mKey, *this);
  if (sReleasing != this) return;  // deleted by the removal
  sReleasing = nullptr;
  // Still alive (a temporary, or removed while its list was calling): it
  // watches nothing from now on, so a second release changes nothing.
  Detach();
}

void LUAPropertyKeyCallback::AttachToPropertySet(PropertySet* set) {
  Detach();
  mpPropertySet = set;
  if (!set) return;
  set->mPropertyFlags.Set(PropertySet::eFlag_ScriptCallbacks);
  sAttached.InsertBefore(nullptr, this);
}

void LUAPropertyKeyCallback::DetachFromPropertySet(PropertySet* set) {
  if (!set) return;
  set->mPropertyFlags.Clear(PropertySet::eFlag_ScriptCallbacks);
  for (LUAPropertyKeyCallback* callback = sAttached.GetHead(); callback;) {
    LUAPropertyKeyCallback* next = LinkedList<LUAPropertyKeyCallback, 0>::Next(callback);
    if (callback->mpPropertySet == set) callback->Detach();
    callback = next;
  }
}

int32_t LUAPropertyKeyCallback::GetAttachedCount() { return sAttached.GetCount(); }

void LUAPropertyKeyCallback::Detach() {
  if (mpPropertySet) sAttached.Remove(this);
  mpPropertySet = nullptr;
}
