#include "handles/FunctionBase.h"

#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"

namespace {
LinkedList<LUAFunction, 0> sLiveFunctions;
// The object ReleaseAll visits next; a destructor that removes it moves the
// walk on to its successor, so the walk never reaches a freed object.
LUAFunction* sReleaseAllNext = nullptr;
}  // namespace

LUAFunction::LUAFunction() { sLiveFunctions.InsertBefore(nullptr, this); }

LUAFunction::LUAFunction(int32_t reference) : mRef(reference) { sLiveFunctions.InsertBefore(nullptr, this); }

LUAFunction::LUAFunction(lua_State* L, int index) {
  sLiveFunctions.InsertBefore(nullptr, this);
  SetFromStack(L, index);
}

LUAFunction::LUAFunction(const String& globalName) {
  sLiveFunctions.InsertBefore(nullptr, this);
  SetByName(globalName);
}

LUAFunction::~LUAFunction() {
  if (sReleaseAllNext == this) sReleaseAllNext = LinkedList<LUAFunction, 0>::Next(this);
  sLiveFunctions.Remove(this);
  LUAFunction::Release();
}

int32_t LUAFunction::GetLiveCount() { return sLiveFunctions.GetCount(); }

bool LUAFunction::Equals(const FunctionBase& other) const {
  const auto* same = dynamic_cast<const LUAFunction*>(&other);
  if (!same) return false;
  if (same->mRef == mRef) return true;
  lua_State* L = ScriptManager::GetLuaState();
  if (!L || mRef == -1 || same->mRef == -1 || !lua_checkstack(L, 2)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, same->mRef);
  const bool equal = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return equal;
}

void LUAFunction::Call(const void* value, MetaClassDescription* valueType) {
  lua_State* L = ScriptManager::GetLuaState();
  if (mRef == -1 || !L || !lua_checkstack(L, 4)) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
  const int index = lua_gettop(L);
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, const_cast<void*>(value), valueType);
  ScriptManager::CallFunction(L, index);
}

void LUAFunction::SetFromStack(lua_State* L, int index) {
  if (!L || !lua_checkstack(L, 1)) return;
  lua_pushvalue(L, index);
  mRef = luaL_ref(L, LUA_REGISTRYINDEX);
  if (mRef == LUA_REFNIL) mRef = -1;
}

void LUAFunction::SetByName(const String& globalName) {
  Release();
  lua_State* L = ScriptManager::GetLuaState();
  if (globalName.empty() || !L || !lua_checkstack(L, 1)) return;
  lua_getglobal(L, globalName.c_str());
  mRef = luaL_ref(L, LUA_REGISTRYINDEX);
  if (mRef == LUA_REFNIL) mRef = -1;
}

void LUAFunction::Release() {
  if (mRef == -1) return;
  if (lua_State* L = ScriptManager::GetLuaState()) luaL_unref(L, LUA_REGISTRYINDEX, mRef);
  mRef = -1;
}

void LUAFunction::ReleaseAll() {
  for (LUAFunction* function = sLiveFunctions.GetHead(); function;) {
    sReleaseAllNext = LinkedList<LUAFunction, 0>::Next(function);
    function->Release();
    function = sReleaseAllNext;
  }
  sReleaseAllNext = nullptr;
}
