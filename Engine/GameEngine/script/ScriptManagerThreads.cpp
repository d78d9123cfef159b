// ScriptManager: the per-frame update, time-boxed garbage collection, script
// threads (Lua coroutines of the main state, each with a thread ScriptObject)
// and the queued script calls.
#include <algorithm>

#include "handles/ObjectCacheManager.h"
#include "platform/base/Timer.h"
#include "script/Lua.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptManagerState.h"
#include "script/ScriptSleepHandler.h"

using ScriptManagerState::Get;

namespace {

constexpr double kCollectionInterval = 1.0 / 3.0;  // seconds between slices
constexpr double kCollectionBudget = 1.0 / 30.0;   // seconds one slice may take

double SecondsSince(int64_t ticks) {
  return static_cast<double>(PerformanceTimer::ReadCounter() - ticks) * SecondsPerTick();
}

// Made in a protected call: a Lua thread, its record and the record's
// reference to it. Answers the thread and the record (light userdata).
int CreateThread(lua_State* L) {
  lua_State* thread = lua_newthread(L);
  (void)thread;
  lua_pushvalue(L, -1);
  const int32_t reference = luaL_ref(L, LUA_REGISTRYINDEX);
  ScriptObject* object = new ScriptObject();
  if (object) object->SetKind(ScriptObject::eKind_Thread);
  if (!object || !object->mpThreadData) {
    // No record or no thread data to be had: no thread starts.
    delete object;
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
    lua_pushnil(L);
    return lua_error(L);
  }
  object->mpThreadData->mFlags = eThread_Executing;
  object->mpThreadData->mCoroutineRef = reference;
  lua_pushlightuserdata(L, object);
  return 2;
}

// Resumes a thread with `arguments` values from the caller's stack (and, for
// a new thread, the function under them). Resumes nest: the previous current
// thread is restored afterwards.
void ResumeThread(lua_State* L, ScriptObject* object, lua_State* thread, int arguments, int results, bool isNew) {
  ScriptManagerState::State& s = Get();
  const int moving = arguments + (isNew ? 1 : 0);
  // Only a new thread or one suspended in a yield can run; a thread that is
  // running further up (it woke itself) goes on from where it is.
  const bool resumable = isNew ? lua_status(thread) == LUA_OK : lua_status(thread) == LUA_YIELD;
  if (!resumable) {
    lua_pop(L, moving);
    return;
  }
  if (!isNew) lua_settop(thread, 0);  // values of the last yield that nobody took
  if (!lua_checkstack(thread, moving + LUA_MINSTACK)) {
    lua_pop(L, moving);
    ScriptManager::ReportScriptError();
    object->SetThreadState(eThread_Dead);
    return;
  }
  lua_xmove(L, thread, moving);
  Ptr<ScriptObject> previous = s.mpCurrentThread;
  lua_State* previousState = s.mpCurrentThreadState;
  s.mpCurrentThread = object;
  s.mpCurrentThreadState = thread;
  const int status = lua_resume(thread, L, arguments);
  if (status == LUA_OK || status == LUA_YIELD) {
    int count = lua_gettop(thread);
    if (results >= 0) count = std::min(count, results);
    if (count > 0) {
      if (lua_checkstack(L, count))
        lua_xmove(thread, L, count);
      else
        ScriptManager::ReportScriptError();
    }
  }
  s.mpCurrentThread = previous;
  s.mpCurrentThreadState = previousState;
  if (status != LUA_YIELD) {
    lua_settop(thread, 0);  // an error value is dropped
    object->SetThreadState(eThread_Dead);
  }
}

void ContinueThread(ScriptObject* object, int values) {
  ScriptManagerState::State& s = Get();
  ScriptManagerState::CollectionSlice();
  lua_State* L = s.mpLua;
  if (!L || !object->IsThread() || object->mpThreadData->mCoroutineRef < 0 || !lua_checkstack(L, 1)) {
    if (L) lua_pop(L, values);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, object->mpThreadData->mCoroutineRef);
  lua_State* thread = lua_tothread(L, -1);
  lua_pop(L, 1);
  if (!thread) {
    lua_pop(L, values);
    return;
  }
  Ptr<ScriptObject> hold(object);
  ResumeThread(L, object, thread, values, 0, false);
}

void DeleteThread(ScriptObject* object) {
  object->SetThreadState(eThread_Dead);
  delete object;  // releases the coroutine reference and the wait
}

}  // namespace

namespace ScriptManagerState {

void CollectionSlice() {
  State& s = Get();
  if (!s.mpLua || !ScriptManager::NeedsCollection()) return;
  if (SecondsSince(s.mLastCollectionTicks) <= kCollectionInterval) return;
  const int64_t begin = PerformanceTimer::ReadCounter();
  while (SecondsSince(begin) < kCollectionBudget) {
    if (lua_gc(s.mpLua, LUA_GCSTEP, 1)) break;  // a cycle finished
    if (!ScriptManager::NeedsCollection()) break;
  }
  s.mLastCollectionTicks = PerformanceTimer::ReadCounter();
}

void ReleaseAllThreads() {
  State& s = Get();
  s.mpCurrentThread = nullptr;
  s.mpCurrentThreadState = nullptr;
  LinkedList<ScriptObject, 0>& threads = GetScriptThreadList();
  while (ScriptObject* object = threads.GetHead()) DeleteThread(object);
}

}  // namespace ScriptManagerState

// --- Update and garbage collection ------------------------------------------------------

void ScriptManager::Update(float gameTimeStep) {
  ScriptManagerState::State& s = Get();
  if (s.mpLua && !s.mbCollectorStopped) ScriptManagerState::CollectionSlice();
  PollCancelledSleepHandlers();
  if (s.mpLua) RunQueuedScriptCalls(s.mpLua);

  if (!s.mPendingStartupScript.empty()) {
    // The old state's render resources go before the state is replaced.
    if (ScriptHooks::GetScreen().mFlushRenderThread) ScriptHooks::GetScreen().mFlushRenderThread();
    // The event logs' pending files go before the new script runs.
    if (ScriptHooks::GetEventLogs().mProcessUploads) ScriptHooks::GetEventLogs().mProcessUploads(false);
    ObjectCacheManager::KeepResponsiveDuringLoad(false);
    const String name = s.mPendingStartupScript;
    s.mPendingStartupScript.Clear();
    Initialize(true, true);
    RunScriptFile(name);
  } else if (!s.mpLua) {
    Initialize(true, true);
  }
  lua_State* L = s.mpLua;
  if (!L) return;

  // Threads started during the walk are appended and visited in this pass.
  // The walk holds the record it stands on, so a kill-and-collect from a
  // script cannot delete it underneath.
  Ptr<ScriptObject> object = GetScriptThreadList().GetHead();
  while (object) {
    ThreadData* data = object->mpThreadData;
    if (data && (data->mFlags & eThread_Sleeping) && (data->mFlags & eThreadWait_SleepHandler)) {
      ScriptSleepHandler* handler = data->mpSleepHandler;
      if (handler) handler->Update();
      if (handler && handler->mbFinished && lua_checkstack(L, LUA_MINSTACK)) {
        const int top = lua_gettop(L);
        handler->PushResults(L);
        WakeThread(object.get(), lua_gettop(L) - top);
        lua_settop(L, top);
      }
    } else if (data && (data->mFlags & eThread_Sleeping) && (data->mFlags & eThreadWait_Time)) {
      data->mTimeLeft -= gameTimeStep;
      if (data->mTimeLeft <= 0.0f) {
        data->mTimeLeft = 0.0f;
        data->mFlags &= ~eThreadWait_Time;
        WakeThread(object.get(), 0);
      }
    } else if (data && (data->mFlags & eThread_Executing)) {
      ContinueThread(object.get(), 0);
    }
    object = LinkedList<ScriptObject, 0>::Next(object.get());
  }
  CollectDeadThreads();
}

void ScriptManager::CollectGarbage(int32_t mode) {
  ScriptManagerState::State& s = Get();
  lua_State* L = s.mpLua;
  if (!L) return;
  if (mode == 100) {
    s.mbCollectorStopped = true;
    lua_gc(L, LUA_GCSTOP, 0);
    return;
  }
  if (mode == 200) {
    s.mbCollectorStopped = false;
    lua_gc(L, LUA_GCRESTART, 0);
    return;
  }
  if (s.mbCollectorStopped && mode != 300) return;
  if (mode == 1) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    s.mLastCollectionTicks = PerformanceTimer::ReadCounter();
    return;
  }
  ScriptManagerState::CollectionSlice();
  if (s.mbCollectorStopped) lua_gc(L, LUA_GCSTOP, 0);
}

int64_t ScriptManager::GetLastCollectionTicks() { return Get().mLastCollectionTicks; }

// --- Script threads ---------------------------------------------------------------------

Ptr<ScriptObject> ScriptManager::StartThread(lua_State* L, int index, int results) {
  if (!L || !lua_checkstack(L, 3)) return nullptr;
  const int absolute = lua_absindex(L, index);
  const int arguments = lua_gettop(L) - absolute;
  lua_pushcfunction(L, &CreateThread);
  if (lua_pcall(L, 0, 2, 0) != LUA_OK) {
    lua_pop(L, 1);
    return nullptr;
  }
  lua_State* thread = lua_tothread(L, -2);
  Ptr<ScriptObject> object(static_cast<ScriptObject*>(lua_touserdata(L, -1)));
  lua_pop(L, 2);
  ResumeThread(L, object.get(), thread, arguments, results, true);
  return object;
}

void ScriptManager::WakeThread(ScriptObject* thread, int values) {
  if (!thread || !thread->IsSleeping()) return;
  ThreadData* data = thread->mpThreadData;
  data->ReleaseWaits();
  if (--data->mSleepCount > 0) return;
  data->mSleepCount = 0;
  thread->SetThreadState(eThread_Executing);
  ContinueThread(thread, values);
}

void ScriptManager::BeginSleep(ScriptObject* thread) {
  if (!thread || !thread->IsThread()) return;
  if (thread->mFlags & ScriptObject::eFlag_NoSleep) ReportScriptError();
  if (!(thread->GetThreadState() & (eThread_Executing | eThread_Sleeping))) return;
  ThreadData* data = thread->mpThreadData;
  data->mFlags = (data->mFlags & ~eThread_StateMask) | eThread_Sleeping;
  ++data->mSleepCount;
  data->ReleaseWaits();
  thread->SetWaitKind(eThreadWait_UntilWoken);
}

void ScriptManager::SleepThreadFor(ScriptObject* thread, float seconds) {
  BeginSleep(thread);
  if (thread && thread->IsSleeping()) thread->WaitForTime(seconds);
}

void ScriptManager::SleepThreadOn(ScriptObject* thread, ScriptSleepHandler* handler) {
  BeginSleep(thread);
  if (thread && thread->IsSleeping())
    thread->WaitForSleepHandler(handler);
  else
    AddCancelledSleepHandler(handler);
}

void ScriptManager::WaitForController(ScriptObject* thread, const Ptr<PlaybackController>& controller) {
  if (!controller) return;
  BeginSleep(thread);
  if (!thread || !thread->IsSleeping()) return;
  thread->SetWaitKind(eThreadWait_Controller);
  thread->mpThreadData->mpController = controller;
  if (ScriptHooks::GetAnimation().mWakeAtEnd) ScriptHooks::GetAnimation().mWakeAtEnd(controller.get(), thread);
}

// A node-dialog run or a legacy dialog instance wakes the thread through the
// dialog layer's hooks when it ends; with nothing of the id that can still
// end (or no dialog layer) nothing is registered and the thread sleeps until
// woken or killed. With both ids -1 the thread does not sleep: a script
// function that yields then goes on in the next update.
void ScriptManager::WaitForDialog(ScriptObject* thread, int32_t legacyDialogId, int32_t dlgInstanceId) {
  if (legacyDialogId == -1 && dlgInstanceId == -1) return;
  BeginSleep(thread);
  if (!thread || !thread->IsSleeping()) return;
  thread->SetWaitKind(eThreadWait_Dialog);
  ScriptHooks::Dialogs& dialogs = ScriptHooks::GetDialogs();
  if (legacyDialogId != -1) {
    if (dialogs.mAddLegacyWaiter && dialogs.mAddLegacyWaiter(thread, legacyDialogId))
      thread->mpThreadData->mLegacyDialogId = legacyDialogId;
    return;
  }
  if (dialogs.mAddRunWaiter && dialogs.mAddRunWaiter(thread, dlgInstanceId))
    thread->mpThreadData->mDlgInstanceId = dlgInstanceId;
}

void ScriptManager::KillThread(ScriptObject* thread) {
  if (thread && thread->IsThread()) thread->SetThreadState(eThread_Dead);
}

void ScriptManager::CollectDeadThreads() {
  LinkedList<ScriptObject, 0>& threads = GetScriptThreadList();
  for (ScriptObject* object = threads.GetHead(); object;) {
    ScriptObject* next = LinkedList<ScriptObject, 0>::Next(object);
    if (object->IsDead() && object->mRefCount == 0) DeleteThread(object);
    object = next;
  }
  ScriptManagerState::CollectionSlice();
}

ScriptObject* ScriptManager::GetCurrentThread() { return Get().mpCurrentThread.get(); }
lua_State* ScriptManager::GetCurrentThreadState() { return Get().mpCurrentThreadState; }

// --- Sleep handlers ---------------------------------------------------------------------

void ScriptManager::AddCancelledSleepHandler(ScriptSleepHandler* handler) {
  if (handler) Get().mCancelledSleepHandlers.push_back(handler);
}

void ScriptManager::PollCancelledSleepHandlers() {
  std::vector<ScriptSleepHandler*>& handlers = Get().mCancelledSleepHandlers;
  for (size_t i = 0; i < handlers.size();) {
    handlers[i]->Update();
    if (handlers[i]->mbFinished) {
      delete handlers[i];
      handlers.erase(handlers.begin() + static_cast<ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

int32_t ScriptManager::GetCancelledSleepHandlerCount() {
  return static_cast<int32_t>(Get().mCancelledSleepHandlers.size());
}

// --- Queued script calls ----------------------------------------------------------------

void ScriptManager::PostScriptCall(QueuedScriptCall* call) {
  if (!call) return;
  ScriptManagerState::State& s = Get();
  s.mQueueLock.Enter();
  const bool closed = s.mbQueueClosed;
  if (!closed) s.mQueuedCalls.push_back(call);
  s.mQueueLock.Leave();
  // A worker finishing after the shutdown (an HTTP answer, say) would
  // otherwise leave its call in a queue nobody runs.
  if (closed) delete call;
}

int32_t ScriptManager::GetQueuedScriptCallCount() {
  ScriptManagerState::State& s = Get();
  s.mQueueLock.Enter();
  const int32_t count = static_cast<int32_t>(s.mQueuedCalls.size());
  s.mQueueLock.Leave();
  return count;
}

// The queue is taken out under the lock and run with no lock held, so a
// worker posting meanwhile never waits on Lua; calls posted during the run
// (by the calls themselves or by workers) run in the same run.
void ScriptManager::RunQueuedScriptCalls(lua_State* L) {
  ScriptManagerState::State& s = Get();
  std::vector<QueuedScriptCall*> batch;
  for (;;) {
    s.mQueueLock.Enter();
    batch.swap(s.mQueuedCalls);
    s.mQueueLock.Leave();
    if (batch.empty()) return;
    for (QueuedScriptCall* call : batch) {
      int index = 0;
      if (L && !call->mFunctionName.empty() && PushFunction(L, call->mFunctionName, &index)) {
        if (call->PushArguments(L))
          CallFunction(L, index);
        else
          lua_settop(L, index - 1);
      }
      delete call;
    }
    batch.clear();
  }
}

void ScriptManager::DiscardQueuedScriptCalls() {
  ScriptManagerState::State& s = Get();
  std::vector<QueuedScriptCall*> batch;
  s.mQueueLock.Enter();
  batch.swap(s.mQueuedCalls);
  s.mQueueLock.Leave();
  for (QueuedScriptCall* call : batch) delete call;
}
