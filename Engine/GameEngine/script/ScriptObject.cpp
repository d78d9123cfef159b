#include "script/ScriptObject.h"

#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptSleepHandler.h"

namespace {
LinkedList<ScriptObject, 0> sObjectList;
LinkedList<ScriptObject, 0> sThreadList;
}  // namespace

LinkedList<ScriptObject, 0>& GetScriptObjectList() { return sObjectList; }
LinkedList<ScriptObject, 0>& GetScriptThreadList() { return sThreadList; }

int PtrRefCountHook(ScriptObject* object, int delta) {
  const int old = object->mRefCount;
  object->mRefCount += delta;
  return old;
}

// --- ThreadData -------------------------------------------------------------------------

// Cancels the wait: an unfinished sleep handler is told Cancel and parked
// until its work ends (it may still run elsewhere); a finished one is deleted.
void ThreadData::ReleaseWaits() {
  if (mFlags & eThreadWait_SleepHandler) {
    ScriptSleepHandler* handler = mpSleepHandler;
    mpSleepHandler = nullptr;
    if (handler) {
      if (handler->mbFinished) {
        delete handler;
      } else {
        handler->Cancel();
        ScriptManager::AddCancelledSleepHandler(handler);
      }
    }
    mFlags &= ~eThreadWait_SleepHandler;
  }
  if (mFlags & eThreadWait_Dialog) {
    // Provisional: the dialog managers' end callbacks are not built yet, so a
    // dialog wait holds no callback to remove.
    mLegacyDialogId = -1;
    mDlgInstanceId = -1;
    mFlags &= ~eThreadWait_Dialog;
  }
  mFlags &= ~(eThreadWait_UntilWoken | eThreadWait_Time | eThreadWait_Controller);
}

// --- ScriptObject -----------------------------------------------------------------------

ScriptObject::ScriptObject() { sObjectList.InsertBefore(nullptr, this); }

ScriptObject::~ScriptObject() {
  if (mFlags & eFlag_OnObjectList) sObjectList.Remove(this);
  if (mFlags & eFlag_OnThreadList) sThreadList.Remove(this);
  mFlags &= ~(eFlag_OnObjectList | eFlag_OnThreadList);
  lua_State* L = ScriptManager::GetLuaState();
  if (mpThreadData && mpThreadData->mCoroutineRef != -1) {
    if (L) luaL_unref(L, LUA_REGISTRYINDEX, mpThreadData->mCoroutineRef);
    mpThreadData->mCoroutineRef = -1;
  }
  // Copies of the userdata that scripts made elsewhere see no record.
  if (mpUserSlot) *mpUserSlot = nullptr;
  mpUserSlot = nullptr;
  if (mRef != -1) {
    // A script still holding the table afterwards holds an empty wrapper.
    if (L && lua_checkstack(L, 3)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
      if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__ScriptObject");
        lua_pushnil(L);
        lua_rawset(L, -3);
      }
      lua_pop(L, 1);
      luaL_unref(L, LUA_REGISTRYINDEX, mRef);
    }
    mRef = -1;
  }
  if (mpThreadData) {
    mpThreadData->ReleaseWaits();
    delete mpThreadData;
    mpThreadData = nullptr;
  }
}

void ScriptObject::SetKind(Kind kind) {
  if (mKind == kind) return;
  if (mpThreadData) {
    mpThreadData->ReleaseWaits();
    delete mpThreadData;
    mpThreadData = nullptr;
  }
  if (kind == eKind_Thread) mpThreadData = new ThreadData();
  mKind = kind;
  MoveToList();
}

void ScriptObject::MoveToList() {
  if (mFlags & eFlag_OnObjectList) sObjectList.Remove(this);
  if (mFlags & eFlag_OnThreadList) sThreadList.Remove(this);
  mFlags &= ~(eFlag_OnObjectList | eFlag_OnThreadList);
  if (mKind == eKind_Thread) {
    sThreadList.InsertBefore(nullptr, this);
    mFlags |= eFlag_OnThreadList;
  } else {
    sObjectList.InsertBefore(nullptr, this);
    mFlags |= eFlag_OnObjectList;
  }
}

int32_t ScriptObject::CreateTable(lua_State* L) {
  if (mRef != -1) luaL_unref(L, LUA_REGISTRYINDEX, mRef);
  mRef = -1;
  if (mpUserSlot) *mpUserSlot = nullptr;
  mpUserSlot = nullptr;
  if (!lua_checkstack(L, 10)) return -1;
  lua_createtable(L, 0, 0);
  lua_pushliteral(L, "__ScriptObject");
  ScriptObject** slot = static_cast<ScriptObject**>(lua_newuserdata(L, sizeof(ScriptObject*)));
  *slot = this;
  mpUserSlot = slot;
  lua_rawset(L, -3);
  // Provisional: engine-object records choose their metatable here once the
  // metatables' methods exist; a thread's table has none.
  mRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return mRef;
}

int32_t ScriptObject::PushTable(lua_State* L) {
  if (mRef == -1) CreateTable(L);
  if (mRef == -1 || !lua_checkstack(L, 1)) return lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
  return lua_gettop(L);
}

String ScriptObject::GetTypeName() const {
  if (mKind == eKind_Thread) {
    const uint32_t state = GetThreadState();
    if (state & eThread_Dead) return String("Dead Thread");
    if (state & eThread_Executing) return String("Executing Thread");
    if (state & eThread_Sleeping) return String("Sleeping Thread");
  }
  return String();
}

void ScriptObject::SetThreadState(uint32_t state) {
  if (!mpThreadData) return;
  if (state & (eThread_Executing | eThread_Dead)) mpThreadData->ReleaseWaits();
  mpThreadData->mFlags = (mpThreadData->mFlags & ~eThread_StateMask) | (state & eThread_StateMask);
}

void ScriptObject::SetWaitKind(uint32_t bits) {
  if (!mpThreadData) return;
  mpThreadData->mFlags = (mpThreadData->mFlags & ~eThreadWait_Mask) | (bits & eThreadWait_Mask);
}

void ScriptObject::WaitForTime(float seconds) {
  if (!mpThreadData) return;
  SetWaitKind(eThreadWait_Time);
  mpThreadData->mTimeLeft = seconds;
}

void ScriptObject::WaitForSleepHandler(ScriptSleepHandler* handler) {
  if (!mpThreadData) {
    delete handler;
    return;
  }
  SetWaitKind(eThreadWait_SleepHandler);
  mpThreadData->mpSleepHandler = handler;
}

ScriptObject* ScriptObject::FromScriptValue(lua_State* L, int index) {
  if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return nullptr;
  lua_pushliteral(L, "__ScriptObject");
  lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
  ScriptObject* object = nullptr;
  // Only the engine's own userdata: a full userdata of pointer size without
  // a metatable (a script cannot make one; library userdata carry metatables).
  if (lua_type(L, -1) == LUA_TUSERDATA && lua_rawlen(L, -1) == sizeof(ScriptObject*)) {
    if (lua_getmetatable(L, -1))
      lua_pop(L, 1);
    else
      object = *static_cast<ScriptObject**>(lua_touserdata(L, -1));
  }
  lua_pop(L, 1);
  return object;
}
