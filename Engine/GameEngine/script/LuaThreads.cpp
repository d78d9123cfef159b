// The script functions of script threads (group "Threads"). A thread argument
// is the table that ThreadStart or GetCurrentThread answered.
#include "script/Lua.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Threads = true;

namespace {

using ScriptFunctionGroups::gThreads;

// Answers null for a script object that is not a thread, so callers need only one test. The
// pointer is plain and holds no reference.
ScriptObject* ThreadArgument(lua_State* L, int index) {
  ScriptObject* object = ScriptObject::FromScriptValue(L, index);
  return object && object->IsThread() ? object : nullptr;
}

// Both tests are needed: a coroutine that a script makes inside a thread runs on its own state, so
// L differs from the thread's state although a thread is current.
bool InsideScriptThread(lua_State* L) {
  return ScriptManager::GetCurrentThread() && ScriptManager::GetCurrentThreadState() == L;
}

// A first argument that is not a function reports an error and gives no result; a thread that
// could not be started gives nil.
int luaThreadStart(lua_State* L) {
  if (!lua_isfunction(L, 1)) {
    ScriptManager::ReportScriptError();
    lua_settop(L, 0);
    return 0;
  }
  // The Ptr keeps the thread object alive until its table has been pushed.
  Ptr<ScriptObject> thread = ScriptManager::StartThread(L, 1, 0);
  lua_settop(L, 0);
  if (!thread) {
    lua_pushnil(L);
    return 1;
  }
  thread->PushTable(L);
  return 1;
}

int luaGetNumExecutingThreads(lua_State* L) {
  lua_settop(L, 0);
  lua_pushinteger(L, GetScriptThreadList().GetCount());
  return 1;
}

int luaGetCurrentThread(lua_State* L) {
  lua_settop(L, 0);
  if (ScriptObject* thread = ScriptManager::GetCurrentThread())
    thread->PushTable(L);
  else
    lua_pushnil(L);
  return 1;
}

int luaYield(lua_State* L) {
  lua_settop(L, 0);
  // Outside a script thread this is a plain return, where lua_yield would raise an error.
  if (!InsideScriptThread(L)) return 0;
  // The flag set by ThreadAllowSleep causes a report here but does not stop the yield.
  if (ScriptManager::GetCurrentThread()->mFlags & ScriptObject::eFlag_NoSleep) ScriptManager::ReportScriptError();
  return lua_yield(L, 0);
}

// Outside a script thread no record is touched; the yield then fails as
// Lua's yield outside a coroutine does.
int luaSleep(lua_State* L) {
  // Read before the stack is emptied. A missing or non-numeric argument converts to 0 seconds.
  const float seconds = static_cast<float>(lua_tonumber(L, 1));
  lua_settop(L, 0);
  // The sleep must be recorded before lua_yield, since no statement of this function runs after
  // it.
  if (ScriptObject* thread = ScriptManager::GetCurrentThread()) ScriptManager::SleepThreadFor(thread, seconds);
  return lua_yield(L, 0);
}

int luaThreadSleep(lua_State* L) {
  if (ScriptObject* thread = ThreadArgument(L, 1)) ScriptManager::BeginSleep(thread);
  lua_settop(L, 0);
  return 0;
}

int luaThreadWake(lua_State* L) {
  ScriptObject* thread = ThreadArgument(L, 1);
  lua_settop(L, 0);
  if (thread) {
    // The stack no longer holds the thread's table, so this reference keeps the object alive
    // during the wake.
    Ptr<ScriptObject> hold(thread);
    ScriptManager::WakeThread(thread, 0);
  }
  return 0;
}

// Changes no thread; the arguments go back as the results, as in ThreadWakeAll.
int luaThreadSleepAll(lua_State* L) { return lua_gettop(L); }
int luaThreadWakeAll(lua_State* L) { return lua_gettop(L); }

// An explicit nil is ignored silently, but a call with no argument is not nil to Lua and ends in
// the error report, like any value that is not a thread.
int luaThreadKill(lua_State* L) {
  const int count = lua_gettop(L);
  if (lua_isnil(L, 1)) {
    lua_settop(L, 0);
    return 0;
  }
  ScriptObject* thread = ThreadArgument(L, 1);
  const bool collectNow = count == 2 && lua_toboolean(L, 2);
  lua_settop(L, 0);
  if (!thread) {
    ScriptManager::ReportScriptError();
    return 0;
  }
  ScriptManager::KillThread(thread);
  // Runs after the kill so that the thread just killed can be collected too; it needs exactly two
  // arguments.
  if (collectNow) ScriptManager::CollectDeadThreads();
  return 0;
}

// True as soon as one argument is a thread that is not dead: a dead thread followed by a live one
// gives true at i = 2. A nil first argument gives false whatever follows.
int luaThreadIsRunning(lua_State* L) {
  const int count = lua_gettop(L);
  bool running = false;
  if (!lua_isnil(L, 1)) {
    for (int i = 1; i <= count && !running; ++i) {
      ScriptObject* thread = ThreadArgument(L, i);
      running = thread && !thread->IsDead();
    }
  }
  lua_settop(L, 0);
  lua_pushboolean(L, running);
  return 1;
}

int luaThreadIsSleeping(lua_State* L) {
  ScriptObject* thread = ThreadArgument(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, thread && thread->IsSleeping());
  return 1;
}

int luaThreadAllowSleep(lua_State* L) {
  ScriptObject* thread = ThreadArgument(L, 1);
  // A missing second argument reads as false and therefore forbids sleeping.
  const bool allow = lua_toboolean(L, 2);
  lua_settop(L, 0);
  if (thread) {
    if (allow)
      thread->mFlags &= ~ScriptObject::eFlag_NoSleep;
    else
      thread->mFlags |= ScriptObject::eFlag_NoSleep;
  }
  return 0;
}

SCRIPT_FUNCTION(gThreads, "ThreadStart", luaThreadStart);
SCRIPT_FUNCTION(gThreads, "GetNumExecutingThreads", luaGetNumExecutingThreads);
SCRIPT_FUNCTION(gThreads, "GetCurrentThread", luaGetCurrentThread);
SCRIPT_FUNCTION(gThreads, "Yield", luaYield);
SCRIPT_FUNCTION(gThreads, "Sleep", luaSleep);
SCRIPT_FUNCTION(gThreads, "ThreadSleep", luaThreadSleep);
SCRIPT_FUNCTION(gThreads, "ThreadWake", luaThreadWake);
SCRIPT_FUNCTION(gThreads, "ThreadSleepAll", luaThreadSleepAll);
SCRIPT_FUNCTION(gThreads, "ThreadWakeAll", luaThreadWakeAll);
SCRIPT_FUNCTION(gThreads, "ThreadKill", luaThreadKill);
SCRIPT_FUNCTION(gThreads, "ThreadIsRunning", luaThreadIsRunning);
SCRIPT_FUNCTION(gThreads, "ThreadIsSleeping", luaThreadIsSleeping);
SCRIPT_FUNCTION(gThreads, "ThreadAllowSleep", luaThreadAllowSleep);

}  // namespace
