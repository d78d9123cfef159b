// ScriptObject: the engine-side record behind a value that scripts hold: an
// engine object (kind 1: an address and its type description; a resource is
// wrapped by its HandleObjectInfo, a container by its ContainerInterface) or
// a script thread (kind 2, with a ThreadData holding the thread's state and
// wait; threads are Lua coroutines of the main state, driven by
// ScriptManager, ScriptManagerThreads.cpp).
//
// One record per engine object: the object map finds the record of an
// address (ScriptManager::FindScriptObject / RetrieveScriptObject), so the
// same object always reaches Lua as the same table while its record lives.
// A record's Lua value is a table holding one full userdata under
// "__ScriptObject" that holds the record's address; the table's metatable
// follows what is wrapped (CreateTable). mRefCount counts engine holders
// (Ptr<ScriptObject>) and never deletes.
//
// Lifetime: records on the object and thread lists belong to the engine and
// keep their table in the registry. A record handed to the collector
// (TransferToCollector: its type is script-transient, or its engine object
// went away) lives as long as Lua holds its table; the userdata's "__gc"
// deletes it. Records left on the collector list are deleted when scripting
// shuts down.
//
// A record of a container (ContainerInterface), and the record of a property
// key's value (MarkBorrowed), point into storage that someone else owns: a
// key's value, an element of another container, a member of an engine
// object. Each such record is told when that storage is destroyed (the
// container destroy hook and the property value release hook, installed
// while any such record lives) and then forgets it: it keeps its type, so a
// container's table still answers as a container's, as one that holds none.
//
// A thread waiting for a node-dialog run is woken by the run's waiter list,
// one waiting for a legacy dialog by the instance's end callbacks (both
// through ScriptHooks::Dialogs); a wait that ends some other way takes the
// wake away again.
//
// Ownership: the script manager's lists. Threads: main thread only.
#pragma once
#include <cstdint>

#include <cstddef>

#include "containers/LinkedList.h"
#include "core/String.h"
#include "handles/HandleBase.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"

struct lua_State;
class MetaClassDescription;
class PlaybackController;
class ScriptSleepHandler;
class ScriptObject;

void PtrRefCountHook(PlaybackController* controller, int delta);

// Thread state bits and wait bits of ThreadData::mFlags.
enum : uint32_t {
  eThread_Executing = 0x1,
  eThread_Sleeping = 0x2,
  eThread_Dead = 0x4,
  eThread_StateMask = 0x7,
  eThreadWait_UntilWoken = 0x10,
  eThreadWait_Time = 0x20,
  eThreadWait_Controller = 0x40,
  eThreadWait_Dialog = 0x80,
  eThreadWait_SleepHandler = 0x100,
  eThreadWait_Mask = 0x1F0,
};

// Records come from the pool "ThreadData"; a record the pool cannot give is
// null (operator new answers null rather than throwing).
struct ThreadData {
  uint32_t mFlags = 0;                           // state bits and at most one wait bit
  int32_t mSleepCount = 0;                       // sleeps not yet answered by a wake
  int32_t mCoroutineRef = -1;                    // registry reference of the Lua thread
  Ptr<PlaybackController> mpController;          // the controller waited for (its end wakes the thread)
  float mTimeLeft = 0.0f;                        // seconds of a timed wait
  int32_t mDlgInstanceId = -1;                   // node-dialog instance waited for
  int32_t mLegacyDialogId = -1;                  // legacy dialog instance waited for
  ScriptSleepHandler* mpSleepHandler = nullptr;  // owned; the handler waited for
  ScriptObject* mpOwner = nullptr;               // the thread's record, whose wake callback it holds

  void ReleaseWaits();                           // cancels the wait (see ScriptObject.cpp)

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size);
};

// Records come from the pool "ScriptObject" (a record the pool cannot give is
// null: operator new answers null rather than throwing). Weak pointers reach
// a record through its WeakPointerID part; its destruction clears them.
class ScriptObject : public WeakPointerID, public ListNode<ScriptObject, 0> {
 public:
  enum Kind : int32_t { eKind_Object = 1, eKind_Thread = 2 };
  enum : uint32_t {
    eFlag_Collected = 0x1,                       // owned by Lua's collector (its table keeps it)
    eFlag_BeingCollected = 0x2,                  // its "__gc" is deleting it
    eFlag_NoSleep = 0x100,                       // ThreadAllowSleep false
    eFlag_OnObjectList = 0x200,
    eFlag_OnThreadList = 0x400,
    eFlag_OnCollectorList = 0x800,
    eFlag_Borrowed = 0x1000,                     // told when the storage of its object goes
  };

  ScriptObject();                                // kind 1, on the object list
  ~ScriptObject() override;                      // unlinks, releases references and payload

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size);
  ScriptObject(const ScriptObject&) = delete;
  ScriptObject& operator=(const ScriptObject&) = delete;

  static Ptr<ScriptObject> Create(void* object, MetaClassDescription* description);
  void SetObject(void* object, MetaClassDescription* description);  // maps the new address
  void SetKind(Kind kind);                       // kind 2 takes a fresh ThreadData; moves lists
  int32_t CreateTable(lua_State* L);             // new table and registry reference; answers it
  // Pushes the table (made on demand); unless keep, a record of a
  // script-transient type then passes to the collector. Answers the stack top.
  int32_t PushTable(lua_State* L, bool keep = false);
  static int32_t PushTableForHandle(lua_State* L, const HandleBase& handle);  // 0: nothing pushed
  void TransferToCollector(lua_State* L, bool tableOnTop);  // Lua's collector owns the record from now on
  void MarkCollected();                          // the "__gc" is about to delete it
  void ForgetTable() { mRef = -1; mpUserSlot = nullptr; }  // its state was closed
  void MarkBorrowed();                           // its object's storage is someone else's: be told when it goes
  void ForgetObject();                           // that storage is going: wraps none from now on
  String GetTypeName() const;                    // "Handle<T>", the type's name, or a thread's state
  void SetThreadState(uint32_t state);           // executing or dead cancel the wait first
  void WaitForTime(float seconds);               // wait bit 0x20
  void WaitForSleepHandler(ScriptSleepHandler* handler);  // wait bit 0x100; takes the handler
  void SetWaitKind(uint32_t bits);               // the given wait bit replaces the others
  // The wake-ups of waits on a controller or a dialog (their end callbacks,
  // ScriptWakeCallback.h, call them): the waiting thread wakes.
  void OnControllerFinished(PlaybackController* controller);
  void OnLegacyDialogFinished(int32_t dialogId);
  void OnDlgFinished(int32_t dlgInstanceId);

  bool IsThread() const { return mKind == eKind_Thread && mpThreadData; }
  uint32_t GetThreadState() const { return mpThreadData ? mpThreadData->mFlags & eThread_StateMask : 0; }
  bool IsDead() const { return GetThreadState() & eThread_Dead; }
  bool IsSleeping() const { return GetThreadState() & eThread_Sleeping; }
  bool IsExecuting() const { return GetThreadState() & eThread_Executing; }

  // The record held by a script value (a table with "__ScriptObject"), or null.
  static ScriptObject* FromScriptValue(lua_State* L, int index);

  int32_t mRefCount = 0;                         // engine holders; changed by PtrRefCountHook only
  int32_t mKind = eKind_Object;
  uint32_t mFlags = eFlag_OnObjectList;
  int32_t mRef = -1;                             // registry reference of the table; -1 none
  void* mpObject = nullptr;                      // kind 1: the wrapped engine object, or null
  MetaClassDescription* mpDescription = nullptr; // kind 1: its type
  HandleBase mhOwnerLock;                        // kind 1: a lock on the resource that owns the object
  ThreadData* mpThreadData = nullptr;            // kind 2

 private:
  void MoveToList();
  void ClearAgentProps();                        // an agent's table drops its "mProps" field
  ScriptObject** mpUserSlot = nullptr;           // the table's userdata block, cleared on destruction
};

int PtrRefCountHook(ScriptObject* object, int delta);  // answers the old count; never deletes

// The script manager's lists of records.
LinkedList<ScriptObject, 0>& GetScriptObjectList();
LinkedList<ScriptObject, 0>& GetScriptThreadList();
LinkedList<ScriptObject, 0>& GetScriptCollectorList();
ScriptObject* FindMappedScriptObject(void* object);  // the object map's record, or null
