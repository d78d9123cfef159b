// ScriptManager: the engine's one Lua 5.2 state and everything that drives it:
// its heap and allocator, its start-up and shutdown, the engine's calls into
// Lua and the shape of script errors, the enciphered script files, script
// threads (coroutines of the main state) and the per-frame update with its
// time-boxed garbage-collection slices.
//
// Lua numbers are 32-bit floats: whole numbers above 2^24 lose precision, and
// numbers print with "%.14g" of the value widened to double (0.1 prints as
// 0.10000000149012).
//
// Ownership: global state (no object is made). The 5 MiB Lua heap is taken
// once and reused by every state; registry references live as long as the
// state that made them.
// Threads: main thread only, except PostScriptCall (any thread). Lua runs on
// the main thread; work finished elsewhere reaches it through the queued
// script calls (run with no lock held) or a sleep handler a thread waits on.
// Errors: nothing here throws. Lua errors inside script threads end the
// thread; errors of protected calls are dropped; script functions report bad
// input through ReportScriptError and answer their fallback.
#pragma once
#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "handles/Ptr.h"
#include "script/ScriptObject.h"

struct lua_State;
class HandleBase;
class HandleObjectInfo;
class MetaClassDescription;
class QueuedScriptCall;
class ScriptSleepHandler;

class ScriptManager {
 public:
  static constexpr uint32_t kLuaHeapSize = 0x500000;        // the small-block heap: 5 MiB
  static constexpr size_t kSmallBlockLimit = 4096;          // requests below this go to the Lua heap
  static constexpr int32_t kMainHeapCollectBytes = 0x500000;  // main-heap bytes that call for collection
  static constexpr float kLuaHeapCollectUsage = 0.8f;       // Lua-heap usage that calls for collection
  static constexpr int32_t kKeyRefCount = 18;
  static constexpr int32_t kMetatableCount = 7;

  enum KeyRef : int32_t {                                  // the key references, in order
    eKey_ScriptObject, eKey_x, eKey_y, eKey_z, eKey_w, eKey_r, eKey_g, eKey_b, eKey_a, eKey_code,
    eKey_type, eKey_controller, eKey_agent, eKey_agentName, eKey_yaw, eKey_pitch, eKey_min, eKey_max,
  };
  enum MetatableIndex : int32_t {                          // GetMetatableRef's indexes
    eMeta_ScriptObject, eMeta_PropertySet, eMeta_Agent, eMeta_Container, eMeta_ContainerIterator,
    eMeta_Symbol, eMeta_GarbageCollectedScriptObject,
  };

  // --- State and lifecycle --------------------------------------------------------------
  static bool Initialize(bool runSystemFile, bool runEngineScript);  // a new state (closes the old)
  static void Shutdown();                                    // takes the hooks out, closes the state
  static lua_State* GetLuaState();                           // main state or null
  static bool IsInitialized();                               // a state exists
  static bool IsShuttingDown();                              // inside Shutdown
  static void SetPendingStartupScript(const String& name, bool loaded);  // run by the next Update
  static const String& GetPendingStartupScript();            // empty when none
  static void* LuaAllocator(void* ud, void* block, size_t oldSize, size_t newSize);
  static bool NeedsCollection();                             // main-heap bytes or Lua-heap usage high
  static int32_t GetMainHeapBytes();                         // bytes of Lua blocks in the main heap
  static bool IsInLuaHeap(const void* block);                // inside the 5 MiB heap's range
  static float GetLuaHeapUsage();                            // allocated over range size
  static int32_t GetKeyRef(KeyRef key);                      // registry reference; -1 before Initialize
  static int32_t GetMetatableRef(int32_t index);             // the seven metatables, in order
  static const void* GetVector3MetatableIdentity();          // the "Vector3" metatable's identity
  static int32_t GetVector3MetatableRef();                   // its registry reference
  static int32_t GetWrapperMetatableRef();                   // of the script-object userdata, until Lua owns the record
  static void PushScriptObjectKey(lua_State* L);             // pushes "__ScriptObject"
  static int32_t GetKeyRefX() { return GetKeyRef(eKey_x); }  // the math script functions' keys
  static int32_t GetKeyRefY() { return GetKeyRef(eKey_y); }
  static int32_t GetKeyRefZ() { return GetKeyRef(eKey_z); }
  // For a float type: the top value as a number into out, popped. Any other
  // type leaves the stack and out alone.
  static void ReadFloatResult(lua_State* L, const MetaClassDescription* type, float* out);
  static int Panic(lua_State* L);                            // shows nothing; Lua then ends the program

  // --- Calls into Lua and script errors -------------------------------------------------
  static bool FunctionExists(const String& name);            // a global Lua function of that name
  static bool PushFunction(lua_State* L, const String& name, int* index);  // pushes the global; true: function
  static int32_t GetFunctionRef(const String& name);         // registry reference; 0 for none
  static void ReleaseFunctionRef(int32_t reference);
  static void CallFunction(lua_State* L, int index);         // function at index, arguments above
  static void CallFunctionByName(const String& name);
  static void CallFunctionByNameProtected(const String& name);  // never as a thread
  static void CallFunctionWithObjects(const String& name, Ptr<ScriptObject> first, Ptr<ScriptObject> second);
  static void CallFunctionRef(int32_t reference, const String& argument);
  static void CallFunctionRef(int32_t reference, const String& first, const String& second);
  static void CallFunctionRefProtected(int32_t reference, const String& argument);
  static bool PCall(lua_State* L, int index);                // all results above the caller's top
  static void CallInputEventFunction(lua_State* L, int32_t reference, int32_t code, int32_t type, float x,
                                     float y, int32_t controller, Ptr<ScriptObject> agent, const String& agentName);
  static void CallInputEventMethod(lua_State* L, int32_t tableRef, const String& method, int32_t code,
                                   int32_t type, float x, float y, int32_t controller, Ptr<ScriptObject> agent,
                                   const String& agentName);
  // Source text only, never a precompiled chunk (those come only through the
  // verified script-file loader); the chunk name is the text itself. Lua status.
  static int LoadText(lua_State* L, const char* text);
  static Ptr<ScriptObject> StartThreadFromText(const String& text);  // null on a load error
  static DCArray<String> DoString(const String& text);       // results as strings; {"FAILED"} on a load error
  static String ValueToString(lua_State* L, int index);      // "__tostring" applies; empty on failure
  static void PushRichError(lua_State* L, const String& message, const String& file, int32_t line);
  static bool ReadRichError(lua_State* L, int index, String* message, String* file, int32_t* line);
  static int ErrorHandler(lua_State* L);                     // "__tostring" of rich errors: "%s:%d: %s"
  static void SetRunAsThread(bool runAsThread);              // engine calls start script threads
  static bool GetRunAsThread();
  static void ReportScriptError();                           // channel "ScriptError", level 0, no text

  // --- Script files ---------------------------------------------------------------------
  static int LoadScriptChunk(lua_State* L, const char* name);  // Lua status; chunk or error value pushed
  static int LoadScriptChunkFromMemory(lua_State* L, void* data, uint32_t size, const char* name);  // the same, bytes in hand (deciphered in place)
  static bool RunScriptFile(const String& name);             // loads and runs; records "OnSetupAgent"
  static int LuaSearcher(lua_State* L);                      // the only entry of package.searchers
  static int LuaDoFile(lua_State* L);                        // Lua's dofile
  static int LuaLoadFile(lua_State* L);                      // Lua's loadfile (second argument: environment)
  static const DCArray<int32_t>& GetAgentSetupCallbacks();   // references; -1 entries are skipped
  static void AddAgentSetupCallback(int32_t reference);
  static const String& GetCurrentScriptName();               // the last script file run, or what a script set
  static void SetCurrentScriptName(const String& name);

  // --- Update, garbage collection and script threads ------------------------------------
  static void Update(float gameTimeStep);                    // the per-frame step
  static void CollectGarbage(int32_t mode);                  // 1 full, 100 stop, 200 restart, else a slice
  static Ptr<ScriptObject> StartThread(lua_State* L, int index, int results);  // runs at once; null when not made
  static void WakeThread(ScriptObject* thread, int values);  // values on the main state's stack
  static void BeginSleep(ScriptObject* thread);              // sleeps until woken
  static void SleepThreadFor(ScriptObject* thread, float seconds);
  static void SleepThreadOn(ScriptObject* thread, ScriptSleepHandler* handler);  // takes the handler
  // The thread sleeps until the controller reaches its end or is killed.
  static void WaitForController(ScriptObject* thread, const Ptr<PlaybackController>& controller);
  static void WaitForDialog(ScriptObject* thread, int32_t legacyDialogId, int32_t dlgInstanceId);  // -1: none
  static void KillThread(ScriptObject* thread);              // dead, wait cancelled
  static void CollectDeadThreads();
  static ScriptObject* GetCurrentThread();                   // null outside script threads
  static lua_State* GetCurrentThreadState();                 // the running thread's Lua state or null
  static int64_t GetLastCollectionTicks();                   // performance-counter time of the last slice
  static void AddCancelledSleepHandler(ScriptSleepHandler* handler);  // polled until finished, then deleted
  static void PollCancelledSleepHandlers();
  static int32_t GetCancelledSleepHandlerCount();

  // --- Script objects of engine objects -------------------------------------------------
  static Ptr<ScriptObject> FindScriptObject(void* object);   // the address's record; null when none
  static Ptr<ScriptObject> RetrieveScriptObject(void* object, MetaClassDescription* description);  // found or made
  static Ptr<ScriptObject> GetScriptObjectForHandle(const HandleBase& handle);  // one record per resource
  static int32_t PushHandle(lua_State* L, const HandleBase& handle);  // its table; 0 (nothing) for an empty handle
  static int32_t PushHandleObjectInfo(lua_State* L, const Ptr<HandleObjectInfo>& info);  // its table; nil and 0 for null
  static void ReleaseAllScriptObjects();                     // shutdown: engine-owned records
  static void DeleteCollectedScriptObjects();                // shutdown, after the state is closed

  // --- Queued script calls ----------------------------------------------------------------
  // Any thread; the queue owns the call. From Shutdown until the next
  // Initialize there is no state to run it in: the call is deleted at once.
  static void PostScriptCall(QueuedScriptCall* call);
  static int32_t GetQueuedScriptCallCount();                 // any thread: calls waiting to run
  static void RunQueuedScriptCalls(lua_State* L);            // main thread; runs with no lock held
  static void DiscardQueuedScriptCalls();                    // deletes every queued call uncalled
};
