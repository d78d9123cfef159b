/*
 * Ties engine objects and script threads to Lua through pooled records, each reachable from a Lua
 * table whose "__ScriptObject" userdata points back at it. A record is created for an address and
 * entered in the map; PushTable builds its table on first use, and FromScriptValue goes back from
 * table to record. The engine owns a record until TransferToCollector hands it to Lua, whose
 * "__gc" then deletes it. Records of storage owned elsewhere are also kept in a multimap, so that
 * the destroy and release hooks can empty them before scripts touch dead memory. Thread records
 * carry ThreadData instead of an object, and its flags hold both the run state and the kind of
 * wait.
 */
#include "script/ScriptObject.h"

#include <unordered_map>

#include "containers/Map.h"
#include "core/MemoryPool.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "handles/PropertyValue.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/MetaOperation.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "script/Lua.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptSleepHandler.h"

namespace {
// The eFlag_On...List bits of a record tell which of these lists it is on. MoveToList and the
// destructor remove by those bits, so bits and membership must change together.
LinkedList<ScriptObject, 0> sObjectList;
LinkedList<ScriptObject, 0> sThreadList;
LinkedList<ScriptObject, 0> sCollectorList;
// One record per address, the last one set. Code that erases an entry first checks that it names
// the record at hand, since another record may have taken the address over. Records owned by Lua
// are not in here.
Map<void*, ScriptObject*> sObjectMap;  // engine object address -> its engine-owned record

// Address -> the records whose object lives in storage someone else owns:
// every container record, and the records of property values
// (MarkBorrowed). Built on the standard containers (not Map), whose
// destruction the hooks never see; never freed, so no container's
// destruction at exit finds it gone.
using BorrowedRecords = std::unordered_multimap<const void*, ScriptObject*>;
BorrowedRecords& GetBorrowedRecords() {
  static BorrowedRecords* sRecords = new BorrowedRecords();
  return *sRecords;
}

void OnContainerDestroyed(ContainerInterface* container);
void OnValueReleased(void* value, MetaClassDescription*);

// Called when the first borrowed record arrives and when the last one goes, so containers and
// property values pay for no callback while nothing is borrowed.
void InstallHooks(bool installed) {
  ContainerInterface::SetDestroyHook(installed ? &OnContainerDestroyed : nullptr);
  PropertyValue::SetReleaseHook(installed ? &OnValueReleased : nullptr);
}

// Records live on the main thread only, so storage released elsewhere was
// never handed to scripts.
void ForgetBorrowed(const void* storage) {
  if (!Thread::IsMainThread()) return;
  BorrowedRecords& records = GetBorrowedRecords();
  // Several records may share the storage. erase returns the next iterator and leaves range.second
  // valid, so the walk can remove entries as it goes.
  auto range = records.equal_range(storage);
  while (range.first != range.second) {
    ScriptObject* record = range.first->second;
    range.first = records.erase(range.first);
    // The flag has to go with the entry: MarkBorrowed refuses a record that still has it, so an
    // object set later in this record would never be watched.
    record->mFlags &= ~ScriptObject::eFlag_Borrowed;
    record->ForgetObject();
  }
  if (records.empty()) InstallHooks(false);
}

void OnContainerDestroyed(ContainerInterface* container) { ForgetBorrowed(container); }
void OnValueReleased(void* value, MetaClassDescription*) { ForgetBorrowed(value); }

bool IsContainerType(const MetaClassDescription* type) {
  return type && type == GetTypeDescription<ContainerInterface>();
}

// A container is heard of only while marked watched (containers no table
// watches stay free of the hook's cost), so the mark goes with the last
// record at its address. A container record's storage is the container.
void WatchStorage(void* storage, ScriptObject* record) {
  // An empty multimap means the hooks are off, so this test has to come before the insertion.
  BorrowedRecords& records = GetBorrowedRecords();
  if (records.empty()) InstallHooks(true);
  records.emplace(storage, record);
  if (IsContainerType(record->mpDescription)) static_cast<ContainerInterface*>(storage)->SetWatched(true);
}

// The storage is still whole: a record of storage that went was dropped by
// ForgetBorrowed and is no longer borrowed.
void UnwatchStorage(void* storage, ScriptObject* record) {
  // Finds the entry by record and not just by address, as other records may watch the same
  // storage. The record's description must still be set, because it decides whether the storage is
  // treated as a container.
  BorrowedRecords& records = GetBorrowedRecords();
  auto range = records.equal_range(storage);
  bool container = false;
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == record) {
      container = IsContainerType(record->mpDescription);
      records.erase(it);
      break;
    }
  }
  // With two container records at one address, the first call leaves a count of 1 and the mark
  // stays; the second leaves 0 and clears it.
  if (container && records.count(storage) == 0) static_cast<ContainerInterface*>(storage)->SetWatched(false);
  if (records.empty()) InstallHooks(false);
}

// Whether the type is the agent's; none is while there are no agents.
bool IsAgentType(const MetaClassDescription* type) {
  MetaClassDescription* (*agentType)() = ScriptHooks::GetAgents().mGetAgentDescription;
  return type && agentType && type == agentType();
}

// The metatable of a new table, by what the record wraps; -1 for none.
int32_t ChooseMetatable(const ScriptObject& record) {
  // Thread records get a plain table without a metatable.
  if (record.mKind != ScriptObject::eKind_Object) return -1;
  // For a handle the record wraps the HandleObjectInfo, so what the handle refers to has to be
  // read from the info's own description.
  if (record.mpDescription && record.mpDescription == GetTypeDescription<HandleObjectInfo>()) {
    const HandleObjectInfo* info = static_cast<const HandleObjectInfo*>(record.mpObject);
    const bool propertySet = info && info->mpObjectDescription == GetTypeDescription<PropertySet>();
    return ScriptManager::GetMetatableRef(propertySet ? ScriptManager::eMeta_PropertySet
                                                      : ScriptManager::eMeta_ScriptObject);
  }
  if (record.mpDescription && record.mpDescription == GetTypeDescription<ContainerInterface>())
    return ScriptManager::GetMetatableRef(ScriptManager::eMeta_Container);
  if (IsAgentType(record.mpDescription)) {
    // Without agent metatables the answer is -1, which makes CreateTable store the agent's
    // property set in "mProps" instead.
    const bool useAgentMetatables = ProgramServices::GetPreferenceValues().mbUseAgentMetatables;
    return useAgentMetatables ? ScriptManager::GetMetatableRef(ScriptManager::eMeta_Agent) : -1;
  }
  return ScriptManager::GetMetatableRef(ScriptManager::eMeta_ScriptObject);
}
}  // namespace

LinkedList<ScriptObject, 0>& GetScriptObjectList() { return sObjectList; }
LinkedList<ScriptObject, 0>& GetScriptThreadList() { return sThreadList; }
LinkedList<ScriptObject, 0>& GetScriptCollectorList() { return sCollectorList; }

// Null for an unknown address and also for an object whose record Lua owns, since
// TransferToCollector takes that mapping out. RetrieveScriptObject then makes a fresh record.
ScriptObject* FindMappedScriptObject(void* object) {
  if (!object) return nullptr;
  const auto found = sObjectMap.find(object);
  return found == sObjectMap.end() ? nullptr : found->second;
}

// Answers the count from before the change and deletes nothing at zero. ReleaseAllScriptObjects
// and CollectDeadThreads test the count themselves when they decide what may go.
int PtrRefCountHook(ScriptObject* object, int delta) {
  const int old = object->mRefCount;
  object->mRefCount += delta;
  return old;
}

// --- ThreadData -------------------------------------------------------------------------

static_assert(sizeof(ThreadData) == kPoolBlockSize_ThreadData, "the pool's blocks are thread records");

// Being noexcept, a null result makes the new expression yield null without running the
// constructor. That is why callers check the pointer when the pool has no block.
void* ThreadData::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolThreadData, size, "ThreadData"); }
void ThreadData::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolThreadData, block, size); }

// Cancels the wait: an unfinished sleep handler is told Cancel and parked
// until its work ends (it may still run elsewhere); a finished one is deleted.
void ThreadData::ReleaseWaits() {
  // The flag decides whether there is a handler to release, so it must be set whenever
  // mpSleepHandler holds one.
  if (mFlags & eThreadWait_SleepHandler) {
    ScriptSleepHandler* handler = mpSleepHandler;
    mpSleepHandler = nullptr;
    if (handler) {
      if (handler->mbFinished) {
        delete handler;
      } else {
        handler->Cancel();
        // From here PollCancelledSleepHandlers owns the handler: it calls Update on it and deletes
        // it once it reports finished.
        ScriptManager::AddCancelledSleepHandler(handler);
      }
    }
    mFlags &= ~eThreadWait_SleepHandler;
  }
  if (mFlags & eThreadWait_Dialog) {
    // WaitForDialog stores an id only after the dialog layer accepted the waiter, so -1 means
    // there is nothing to unregister.
    if (mLegacyDialogId != -1 && ScriptHooks::GetDialogs().mRemoveLegacyWaiter)
      ScriptHooks::GetDialogs().mRemoveLegacyWaiter(mpOwner, mLegacyDialogId);
    mLegacyDialogId = -1;
    if (mDlgInstanceId != -1 && ScriptHooks::GetDialogs().mRemoveRunWaiter)
      ScriptHooks::GetDialogs().mRemoveRunWaiter(mpOwner, mDlgInstanceId);
    mDlgInstanceId = -1;
    mFlags &= ~eThreadWait_Dialog;
  }
  if (mpController) {
    // The wake callback goes with the wait (removed calls are deleted once
    // the controller's list has finished calling).
    if (ScriptHooks::GetAnimation().mStopWakingAtEnd)
      ScriptHooks::GetAnimation().mStopWakingAtEnd(mpController.get(), mpOwner);
    mpController = nullptr;
  }
  // Clears wait bits only. The run state stays as it was and is the caller's to change.
  mFlags &= ~(eThreadWait_UntilWoken | eThreadWait_Time | eThreadWait_Controller);
}

// --- ScriptObject -----------------------------------------------------------------------

static_assert(sizeof(ScriptObject) == kPoolBlockSize_ScriptObject, "the pool's blocks are script object records");

void* ScriptObject::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(&gPoolScriptObject, size, "ScriptObject");
}
void ScriptObject::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolScriptObject, block, size); }

// Every record starts on the object list, even one that is to become a thread; SetKind moves it
// afterwards.
ScriptObject::ScriptObject() { sObjectList.InsertBefore(nullptr, this); }

// Answers an empty Ptr when the pool has no record left.
Ptr<ScriptObject> ScriptObject::Create(void* object, MetaClassDescription* description) {
  Ptr<ScriptObject> record(new ScriptObject());
  if (record) record->SetObject(object, description);
  return record;
}

// Lets go of the old object completely before taking the new one. A null object just empties the
// record, which is how the destructor and SetKind use it.
void ScriptObject::SetObject(void* object, MetaClassDescription* description) {
  if (mpObject) {
    // Comes before the description is cleared, because UnwatchStorage needs it to tell a container
    // and take its watched mark off.
    if (mFlags & eFlag_Borrowed) UnwatchStorage(mpObject, this);
    mFlags &= ~eFlag_Borrowed;
    if (IsAgentType(mpDescription)) ClearAgentProps();
    Meta::PerformOperation(mpObject, mpDescription, nullptr, eMetaOp_ScriptObjectReleased, nullptr);
    const auto found = sObjectMap.find(mpObject);
    if (found != sObjectMap.end() && found->second == this) sObjectMap.erase(found);
  }
  mpObject = nullptr;
  mpDescription = nullptr;
  // Turning a thread record into an object record frees its ThreadData. mpObject is already null
  // here, so SetKind does not call back into SetObject.
  if (mKind != eKind_Object) SetKind(eKind_Object);
  mpObject = object;
  mpDescription = description;
  if (object) {
    Meta::PerformOperation(object, description, nullptr, eMetaOp_ScriptObjectCreated, nullptr);
    // A record Lua owns must not be found by address, or the engine could hand out one that the
    // next collection deletes.
    if (!(mFlags & eFlag_Collected)) sObjectMap[object] = this;
    if (IsContainerType(description)) MarkBorrowed();
  }
}

// Does nothing for threads, empty records and records already marked. A second entry for the same
// record would outlive it, since UnwatchStorage removes just one.
void ScriptObject::MarkBorrowed() {
  if (mKind != eKind_Object || !mpObject || (mFlags & eFlag_Borrowed)) return;
  mFlags |= eFlag_Borrowed;
  WatchStorage(mpObject, this);
}

// The storage is being destroyed (the hook has already dropped this record
// from its list): nothing of it may be read, so no release operation runs on
// it.
void ScriptObject::ForgetObject() {
  if (!mpObject) return;
  const auto found = sObjectMap.find(mpObject);
  if (found != sObjectMap.end() && found->second == this) sObjectMap.erase(found);
  // The description stays, so GetTypeName still answers, while "__tostring" sees the null object
  // and says "unknown script object".
  mpObject = nullptr;
}

// Removes the property set that CreateTable may have stored, so a script still holding the table
// does not reach it through an agent that has gone. The raw set bypasses any metamethods.
void ScriptObject::ClearAgentProps() {
  lua_State* L = ScriptManager::GetLuaState();
  if (mRef == -1 || !L || !lua_checkstack(L, 3)) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "mProps");
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// Touches flags only. The record stays on the collector list until the destructor takes it off by
// eFlag_OnCollectorList.
void ScriptObject::MarkCollected() { mFlags = (mFlags & ~eFlag_Collected) | eFlag_BeingCollected; }

// Makes Lua the owner: the userdata gets the metatable with "__gc", the address mapping goes and
// the registry reference is dropped. After that the table lives as long as scripts hold it, and
// collecting its userdata deletes the record. With tableOnTop the table is already on the stack
// and is left there.
void ScriptObject::TransferToCollector(lua_State* L, bool tableOnTop) {
  if (mFlags & eFlag_Collected) {
    MoveToList();
    return;
  }
  if (mRef != -1 && L && lua_checkstack(L, 4)) {
    if (!tableOnTop) lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
    ScriptManager::PushScriptObjectKey(L);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
      // Lua marks a userdata for finalization when the metatable is set, so "__gc" must already be
      // in that metatable, as InstallMetamethods arranges.
      lua_rawgeti(L, LUA_REGISTRYINDEX,
                  ScriptManager::GetMetatableRef(ScriptManager::eMeta_GarbageCollectedScriptObject));
      lua_setmetatable(L, -2);
    }
    // Either way the userdata is popped; the table is popped too only if it was pushed here.
    lua_pop(L, tableOnTop ? 1 : 2);
  }
  mFlags |= eFlag_Collected;
  if (mKind == eKind_Object && mpObject) {
    const auto found = sObjectMap.find(mpObject);
    if (found != sObjectMap.end() && found->second == this) sObjectMap.erase(found);
  }
  MoveToList();
  // Last, because the registry reference keeps the table alive while its userdata is being
  // changed.
  if (mRef != -1 && L) luaL_unref(L, LUA_REGISTRYINDEX, mRef);
  mRef = -1;
}

// Answers 0 when no record could be made, which CreateTable takes to mean that nothing was pushed.
int32_t ScriptObject::PushTableForHandle(lua_State* L, const HandleBase& handle) {
  Ptr<ScriptObject> record = ScriptManager::GetScriptObjectForHandle(handle);
  return record ? record->PushTable(L, false) : 0;
}

ScriptObject::~ScriptObject() {
  if (mFlags & eFlag_OnObjectList) sObjectList.Remove(this);
  if (mFlags & eFlag_OnThreadList) sThreadList.Remove(this);
  if (mFlags & eFlag_OnCollectorList) sCollectorList.Remove(this);
  mFlags &= ~(eFlag_OnObjectList | eFlag_OnThreadList | eFlag_OnCollectorList);
  lua_State* L = ScriptManager::GetLuaState();
  if (mpThreadData && mpThreadData->mCoroutineRef != -1) {
    if (L) luaL_unref(L, LUA_REGISTRYINDEX, mpThreadData->mCoroutineRef);
    mpThreadData->mCoroutineRef = -1;
  }
  // Must run before the table's reference is released: for an agent, ClearAgentProps still reaches
  // the table through mRef.
  if (mKind == eKind_Object) SetObject(nullptr, nullptr);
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
  // Gives back one lock count on the owner, fetched before Clear drops the handle.
  if (HandleObjectInfo* owner = mhOwnerLock.GetHandleObjectInfo()) owner->ModifyLockCount(-1);
  mhOwnerLock.Clear();
}

// Releases whatever belongs to the old kind, then allocates for the new one. mKind changes before
// MoveToList, which picks the list by it.
void ScriptObject::SetKind(Kind kind) {
  if (mKind == kind) return;
  // mKind is still eKind_Object at this point, so SetObject does not call SetKind again.
  if (mKind == eKind_Object && mpObject) SetObject(nullptr, nullptr);
  if (mpThreadData) {
    mpThreadData->ReleaseWaits();
    delete mpThreadData;
    mpThreadData = nullptr;
  }
  if (kind == eKind_Thread) {
    mpThreadData = new ThreadData();  // null when the pool has none: the record then holds no thread
    if (mpThreadData) mpThreadData->mpOwner = this;
  }
  mKind = kind;
  MoveToList();
}

// Takes the record off its present list and appends it to the one its flags and kind call for.
// Ownership by Lua outranks the kind, so a collected thread record leaves the thread list and
// Update no longer visits it.
void ScriptObject::MoveToList() {
  if (mFlags & eFlag_OnObjectList) sObjectList.Remove(this);
  if (mFlags & eFlag_OnThreadList) sThreadList.Remove(this);
  if (mFlags & eFlag_OnCollectorList) sCollectorList.Remove(this);
  mFlags &= ~(eFlag_OnObjectList | eFlag_OnThreadList | eFlag_OnCollectorList);
  if (mFlags & eFlag_Collected) {
    sCollectorList.InsertBefore(nullptr, this);
    mFlags |= eFlag_OnCollectorList;
  } else if (mKind == eKind_Thread) {
    sThreadList.InsertBefore(nullptr, this);
    mFlags |= eFlag_OnThreadList;
  } else {
    sObjectList.InsertBefore(nullptr, this);
    mFlags |= eFlag_OnObjectList;
  }
}

// Builds a new table and gives up any earlier one. The old userdata's slot is nulled, so a script
// still holding the old table gets no record from it. Answers -1 when the Lua stack cannot grow.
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
  // At once, while the userdata is Lua's newest object (ScriptManager.cpp
  // tells why).
  lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetWrapperMetatableRef());
  lua_setmetatable(L, -2);
  // A raw pointer into memory Lua owns. It holds while the userdata lives, which the table
  // ensures, and CollectScriptObject deletes the record while the userdata still exists.
  mpUserSlot = slot;
  lua_rawset(L, -3);
  // Chosen once, from what the record wraps now; a later SetObject does not change the table's
  // metatable.
  const int32_t metatable = ChooseMetatable(*this);
  if (metatable != -1) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
    lua_setmetatable(L, -2);
  } else if (mKind == eKind_Object && mpObject && IsAgentType(mpDescription)) {
    // Without agent metatables an agent's table carries its property set.
    Handle<PropertySet> (*agentProps)(void*) = ScriptHooks::GetAgents().mGetAgentProperties;
    // PushHandle pushes nothing for an empty handle, so nil takes its place and lua_setfield finds
    // one value to store.
    if (!agentProps || ScriptManager::PushHandle(L, agentProps(mpObject)) == 0) lua_pushnil(L);
    lua_setfield(L, -2, "mProps");
  }
  mRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return mRef;
}

// Creates the table on first use and reuses it afterwards, so scripts see the same table for the
// same record. Unless keep is set, a record of a script-transient type passes to Lua at once.
int32_t ScriptObject::PushTable(lua_State* L, bool keep) {
  if (mRef == -1) CreateTable(L);
  if (mRef == -1 || !lua_checkstack(L, 1)) return lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
  // The table is pushed before the transfer, so the stack holds it when the registry reference
  // goes.
  if (!keep && mKind == eKind_Object && mpObject && mpDescription &&
      (mpDescription->mFlags & eMetaClassFlag_ScriptTransient))
    TransferToCollector(L, true);
  return lua_gettop(L);
}

String ScriptObject::GetTypeName() const {
  if (mKind == eKind_Thread) {
    const uint32_t state = GetThreadState();
    // Dead is tested first, and a state with none of the three bits gives an empty string.
    if (state & eThread_Dead) return String("Dead Thread");
    if (state & eThread_Executing) return String("Executing Thread");
    if (state & eThread_Sleeping) return String("Sleeping Thread");
    return String();
  }
  if (!mpDescription) return String();
  if (mpDescription == GetTypeDescription<HandleObjectInfo>()) {
    // A handle is named after the type it refers to; with no info or no description the result is
    // "Handle<>".
    const HandleObjectInfo* info = static_cast<const HandleObjectInfo*>(mpObject);
    const String type = info && info->mpObjectDescription ? info->mpObjectDescription->GetTypeName() : String();
    return String("Handle<") + type.c_str() + ">";
  }
  return mpDescription->GetTypeName();
}

// Running or dying ends any wait, so those states release it first. Sleeping does not: the caller
// releases old waits and sets the new kind, as BeginSleep does. The wait bits themselves are not
// written here.
void ScriptObject::SetThreadState(uint32_t state) {
  if (!mpThreadData) return;
  if (state & (eThread_Executing | eThread_Dead)) mpThreadData->ReleaseWaits();
  mpThreadData->mFlags = (mpThreadData->mFlags & ~eThread_StateMask) | (state & eThread_StateMask);
}

// Replaces the wait bits but releases nothing. An earlier wait must be released first, because
// ReleaseWaits finds a sleep handler or dialog by these bits.
void ScriptObject::SetWaitKind(uint32_t bits) {
  if (!mpThreadData) return;
  mpThreadData->mFlags = (mpThreadData->mFlags & ~eThreadWait_Mask) | (bits & eThreadWait_Mask);
}

// Update subtracts each game step and wakes the thread at zero or below. With 0.5 seconds and
// steps of 0.2 the rest goes 0.3, 0.1, -0.1, so the thread wakes in the third update.
void ScriptObject::WaitForTime(float seconds) {
  if (!mpThreadData) return;
  SetWaitKind(eThreadWait_Time);
  mpThreadData->mTimeLeft = seconds;
}

// These callbacks may resume the coroutine before they return. WakeThread ignores a thread that is
// not sleeping, and one with nested sleeps runs only when its sleep count reaches 0.
void ScriptObject::OnControllerFinished(PlaybackController*) { ScriptManager::WakeThread(this, 0); }
void ScriptObject::OnLegacyDialogFinished(int32_t) { ScriptManager::WakeThread(this, 0); }
void ScriptObject::OnDlgFinished(int32_t) { ScriptManager::WakeThread(this, 0); }

// Takes ownership of the handler in every case: without thread data it is deleted here, otherwise
// ReleaseWaits disposes of it later.
void ScriptObject::WaitForSleepHandler(ScriptSleepHandler* handler) {
  if (!mpThreadData) {
    delete handler;
    return;
  }
  SetWaitKind(eThreadWait_SleepHandler);
  mpThreadData->mpSleepHandler = handler;
}

ScriptObject* ScriptObject::FromScriptValue(lua_State* L, int index) {
  // Four slots cover the value read from the table and the three metatables compared below.
  if (!lua_istable(L, index) || !lua_checkstack(L, 4)) return nullptr;
  lua_pushliteral(L, "__ScriptObject");
  // The pushed key shifts relative indices by one, so -1 becomes -2; positive and pseudo indices
  // stay. The raw get keeps a script's "__index" from supplying the value.
  lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
  ScriptObject* object = nullptr;
  // Only the engine's own userdata: a full userdata of pointer size with the
  // wrapper's metatable, or the collector's once Lua owns the record (a
  // script cannot make one; library userdata carry metatables of their own).
  if (lua_type(L, -1) == LUA_TUSERDATA && lua_rawlen(L, -1) == sizeof(ScriptObject*)) {
    bool ours = false;
    if (lua_getmetatable(L, -1)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetWrapperMetatableRef());
      lua_rawgeti(L, LUA_REGISTRYINDEX,
                  ScriptManager::GetMetatableRef(ScriptManager::eMeta_GarbageCollectedScriptObject));
      // The userdata's own metatable is at -3, the wrapper's at -2 and the collector's at -1.
      ours = lua_rawequal(L, -1, -3) || lua_rawequal(L, -2, -3);
      lua_pop(L, 3);
    }
    // Null when the record has died or has moved to a newer table, since both clear the slot.
    if (ours) object = *static_cast<ScriptObject**>(lua_touserdata(L, -1));
  }
  lua_pop(L, 1);
  return object;
}
