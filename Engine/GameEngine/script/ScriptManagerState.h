// The script manager's global state, shared by its source files
// (ScriptManager.cpp, ScriptManagerCalls.cpp, ScriptManagerFiles.cpp,
// ScriptManagerThreads.cpp). Main thread only, except the queue of script
// calls, which its lock guards.
#pragma once
#include <cstdint>
#include <vector>

#include "containers/DCArray.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "core/TlsfHeap.h"
#include "handles/Ptr.h"
#include "script/ScriptManager.h"

struct lua_State;

namespace ScriptManagerState {

struct LuaHeap {
  void* mpBlock = nullptr;                     // 5 MiB from the main heap, kept for the program's life
  TlsfHeap mHeap;
  void Create();                               // idempotent
};

struct State {
  lua_State* mpLua = nullptr;
  LuaHeap mLuaHeap;
  int32_t mMainHeapBytes = 0;
  int32_t mKeyRefs[ScriptManager::kKeyRefCount];
  int32_t mVector3Ref = -1;
  const void* mpVector3Identity = nullptr;
  int32_t mMetatableRefs[ScriptManager::kMetatableCount];
  int32_t mWrapperMetatableRef = -1;
  bool mbCollectorStopped = false;
  int64_t mLastCollectionTicks = 0;
  Ptr<ScriptObject> mpCurrentThread;
  lua_State* mpCurrentThreadState = nullptr;
  bool mbRunAsThread = true;
  bool mbShuttingDown = false;
  String mPendingStartupScript;
  bool mbPendingLoaded = false;
  DCArray<int32_t> mAgentSetupCallbacks;
  String mCurrentScriptName;
  std::vector<ScriptSleepHandler*> mCancelledSleepHandlers;
  CriticalSection mQueueLock;                  // guards mQueuedCalls and mbQueueClosed only
  std::vector<QueuedScriptCall*> mQueuedCalls;
  bool mbQueueClosed = false;                  // from Shutdown until Initialize has a state again
  State();
};

State& Get();
void CollectionSlice();                        // one time-boxed garbage-collection slice
void ReleaseAllThreads();                      // kills and deletes every script thread (shutdown)

}  // namespace ScriptManagerState
