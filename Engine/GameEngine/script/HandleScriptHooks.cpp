#include "script/HandleScriptHooks.h"

#include "handles/ScriptRuntimeHooks.h"
#include "script/Lua.h"
#include "script/LuaPropertyKeyCallback.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptPropertyValues.h"

namespace {

bool ReferenceStackValue(lua_State* L, int index, int32_t* reference) {
  if (!lua_checkstack(L, 1)) return false;
  lua_pushvalue(L, index);
  const int32_t made = luaL_ref(L, LUA_REGISTRYINDEX);
  *reference = made == LUA_REFNIL ? -1 : made;
  return true;
}

int32_t ReferenceGlobal(const char* name) {
  lua_State* L = ScriptManager::GetLuaState();
  if (!L || !lua_checkstack(L, 1)) return -1;
  lua_getglobal(L, name);
  const int32_t made = luaL_ref(L, LUA_REGISTRYINDEX);
  return made == LUA_REFNIL ? -1 : made;
}

void ReleaseReference(int32_t reference) {
  if (lua_State* L = ScriptManager::GetLuaState()) luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

bool ReferencesRawEqual(int32_t first, int32_t second) {
  lua_State* L = ScriptManager::GetLuaState();
  if (!L || !lua_checkstack(L, 2)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, first);
  lua_rawgeti(L, LUA_REGISTRYINDEX, second);
  const bool equal = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return equal;
}

void CallReference(int32_t reference, const void* value, MetaClassDescription* type) {
  lua_State* L = ScriptManager::GetLuaState();
  if (!L || !lua_checkstack(L, 4)) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
  const int index = lua_gettop(L);
  Ptr<ScriptObject> pushed;  // keeps a pushed wrapper alive through the call
  PushValueToScript(pushed, L, const_cast<void*>(value), type);
  ScriptManager::CallFunction(L, index);
}

void ForgetPropertySet(PropertySet* set) { LUAPropertyKeyCallback::DetachFromPropertySet(set); }

void CollectGarbage() { ScriptManager::CollectGarbage(1); }

// The wrapper lets go of the record and is left to Lua's collector.
void EmptyScriptWrapper(HandleObjectInfo* record) {
  if (Ptr<ScriptObject> wrapper = ScriptManager::FindScriptObject(record)) {
    wrapper->SetObject(nullptr, nullptr);
    wrapper->TransferToCollector(ScriptManager::GetLuaState(), false);
  }
}

constexpr ScriptRuntimeHooks kHooks = {
    &ReferenceStackValue, &ReferenceGlobal,   &ReleaseReference, &ReferencesRawEqual,
    &CallReference,       &ForgetPropertySet, &CollectGarbage,   &EmptyScriptWrapper,
};

}  // namespace

void InstallHandleScriptHooks() { SetScriptRuntimeHooks(&kHooks); }
