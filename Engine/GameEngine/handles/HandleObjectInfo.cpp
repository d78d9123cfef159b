#include "handles/HandleObjectInfo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>

#include "core/Assert.h"
#include "core/MemoryPool.h"
#include "core/String.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "platform/base/Console.h"
#include "platform/base/EventLogHooks.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "resources/AsyncLoadManager.h"
#include "resources/ResourceLogicalLocation.h"

static_assert(sizeof(HandleObjectInfo) <= kPoolBlockSize_HandleObjectInfo,
              "a record must fit one block of its pool");
static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == sizeof(uint32_t),
              "the flag word keeps the layout of a plain 32-bit word");

namespace {

}  // namespace

// Resources of these types are never searched by name: the type says so, or it
// is one of the two language-resource types.
bool HandleObjectInfo::MaySearchByName(const MetaClassDescription* type) {
  if (!type) return false;
  if (type->HasFlags(eMetaClassFlag_NoLocationLookup)) return false;
  static const Symbol kLanguageRes("LanguageRes");
  static const Symbol kLanguageResource("LanguageResource");
  return type->mHash != kLanguageRes && type->mHash != kLanguageResource;
}

namespace {

// The type's own operation, else the record's default (null: none).
int32_t RunOperation(MetaClassDescription* type, int32_t id, void* object, void* userData,
                     MetaOperation dflt) {
  if (!type) return eMetaOpResult_Failed;
  MetaOperation f = type->GetOperationSpecialization(id);
  if (!f) f = dflt;
  if (!f) return eMetaOpResult_NotHandled;
  return f(object, type, nullptr, userData);
}


void Report(const Symbol& name, int32_t level) {
  ConsoleBase* console = ConsoleBase::GetEngineConsole();
  if (!console) return;
  console->SetLevel(level);
  console->SetChannel("Cache");
  *console << name;
}

void AppendHexBytesLowFirst(String& text, uint64_t value, int byteCount) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < byteCount; ++i) {
    const uint32_t byte = static_cast<uint32_t>(value >> (8 * i)) & 0xFF;
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
}

}  // namespace

// --- Creation ----------------------------------------------------------------------------

// Every search of the location tree happens here, before the handle table
// takes a bucket lock: a search may ask a bundle location, which reaches its
// bundle through the handle table and so takes bucket locks of its own.
HandleObjectInfo::Placement HandleObjectInfo::LocateForAddress(const ResourceAddress& address,
                                                              MetaClassDescription* type) {
  Placement placement;
  const Symbol name = address.GetResourceName();
  const int32_t scheme = address.GetScheme();
  ENGINE_ASSERT(scheme == eResourceAddressScheme_KVCache || scheme == eResourceAddressScheme_None ||
                    !HandleTable::IsBucketLockHeld(),
                "\"%s\" located under a handle-table bucket lock", name.AsString().c_str());
  switch (scheme) {
    case eResourceAddressScheme_KVCache:
      placement.mFlags = eFlag_FoundByName | eFlag_CacheName;
      break;
    case eResourceAddressScheme_Locator:
      placement.mFlags = eFlag_FoundByName;
      if (MaySearchByName(type)) ResourceLogicalLocation::LocateConcreteLocation(name, placement.mpLocation);
      break;
    case eResourceAddressScheme_None:
      break;
    default: {
      const ResourceAddress* root = address.GetRootAddress();
      if (root) placement.mpLocation = ResourceConcreteLocation::FindByAddress(*root);
      if (placement.mpLocation) {
        ObjectCacheManager* cache = ObjectCacheManager::Get();
        const bool cached = cache && cache->HasObject(ResourceAddress(name, eResourceAddressScheme_KVCache));
        if (!cached) {
          Ptr<ResourceConcreteLocation> byName;
          ResourceLogicalLocation::LocateConcreteLocation(name, byName);
          if (byName && byName->GetAddress() == placement.mpLocation->GetAddress()) {
            placement.mFlags |= eFlag_FoundByName;
          }
        }
      }
      break;
    }
  }
  return placement;
}

HandleObjectInfo::HandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type, void* object,
                                   const Placement& placement)
    : mObjectName(address.GetResourceName()),
      mpLocation(placement.mpLocation),
      mpObject(object),
      mpObjectDescription(type),
      mFlags(placement.mFlags) {}

HandleObjectInfo::HandleObjectInfo(const ResourceAddress& address, MetaClassDescription* type, void* object)
    : HandleObjectInfo(address, type, object, LocateForAddress(address, type)) {}

HandleObjectInfo* HandleObjectInfo::Create(const ResourceAddress& address, MetaClassDescription* type,
                                           void* object) {
  return Create(address, type, object, LocateForAddress(address, type));
}

HandleObjectInfo* HandleObjectInfo::Create(const ResourceAddress& address, MetaClassDescription* type,
                                           void* object, const Placement& placement) {
  void* block = PoolAlloc(&gPoolHandleObjectInfo, sizeof(HandleObjectInfo), "HandleObjectInfo");
  if (!block) return nullptr;
  return ::new (block) HandleObjectInfo(address, type, object, placement);
}

void HandleObjectInfo::Destroy() {
  mpLocation = nullptr;
  if (is_linked()) unlink();
  this->~HandleObjectInfo();
  PoolFree(&gPoolHandleObjectInfo, this);
}

// --- Counts ------------------------------------------------------------------------------

int32_t HandleObjectInfo::ModifyHandleCount(int32_t delta) {
  const int32_t count = mHandleCount.fetch_add(delta, std::memory_order_acq_rel) + delta;
  if (count == 1 && delta < 0 && (mFlags & eFlag_RegisteredObject)) {
    // A registered object whose last outside handle went away: only the table
    // still refers to the record, so the table lets it go (the object is the
    // registering code's and is not touched).
    HandleTable* table = HandleTable::Get();
    if (table && table->ReleaseIfUnused(this)) return 0;
  }
  if (count == 0) Destroy();
  return count;
}

int32_t HandleObjectInfo::ModifyLockCount(int32_t delta) {
  return mLockCount.fetch_add(delta, std::memory_order_acq_rel) + delta;
}

// --- Load state --------------------------------------------------------------------------

bool HandleObjectInfo::IsEvictionCandidate() const {
  return mpObject && GetLockCount() <= 0 &&
         !(mFlags & (eFlag_Loading | eFlag_RegisteredObject | eFlag_NonPurgable)) &&
         mLastRenderFrame != FrameCounters::GetRenderFrameNumber();
}

// Whoever holds the attached object reads it without looking it up again:
// a lock (a running dialog, a playing chore, a controller's animation), the
// render frame being recorded, or the owner of a registered object.
bool HandleObjectInfo::IsObjectInUse() const {
  return mpObject && (GetLockCount() > 0 || mLastRenderFrame == FrameCounters::GetRenderFrameNumber() ||
                      (mFlags & eFlag_RegisteredObject));
}

void HandleObjectInfo::DeleteAttachedObject() {
  void* object = mpObject;
  RunOperation(mpObjectDescription, eMetaOp_RemoveFromCache, object, this, &DetachEmbeddedObjects);
  RunOperation(mpObjectDescription, eMetaOp_DeleteObject, object, nullptr, &Meta::DeleteObject);
  mFlags |= eFlag_Detached;
  SetObject(nullptr);
}

bool HandleObjectInfo::Load(Blowfish* cipher) {
  ENGINE_ASSERT(Thread::IsMainThread(), "\"%s\" loaded off the main thread; other threads use RequestLoad",
                mObjectName.AsString().c_str());
  if (mFlags & eFlag_Loading) return false;  // a nested load of the same record
  // An object is never read twice: a queued asynchronous load is made the most
  // urgent one and completed here. It leaves the record loaded, failed, or
  // neither (out of memory), in which case the load below runs.
  if (mpPendingAsyncLoad.load(std::memory_order_acquire) && AsyncLoadManager::Get()) {
    AsyncLoadManager::WaitForLoad(this);
  }
  if (!(mFlags & (eFlag_LoadFailed | eFlag_Loaded))) {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->OnLowMemory(0);
  }
  if (mFlags & eFlag_LoadFailed) return false;
  StampLastUsed();
  if (mFlags & eFlag_Loaded) return true;
  if (IsObjectInUse()) {
    // Load flags cleared over an object still attached: a new read would
    // delete it under its users, so the object stays, loaded.
    mFlags &= ~static_cast<uint32_t>(eFlag_Loadable | eFlag_Unloaded | eFlag_LoadFailed);
    mFlags |= eFlag_Loaded;
    return true;
  }
  EventLogCalls::BeginEvent("HandleObjectInfo", 796);
  EventLogCalls::AddEventDatumSymbol("Loading Handle", mObjectName, 10, 0);

  mFlags |= eFlag_Loading;
  ObjectCacheManager::KeepResponsiveDuringLoad(false);
  mFlags &= ~static_cast<uint32_t>(kLoadFlags);
  if (mpObject) DeleteAttachedObject();  // detached earlier without being deleted

  Ptr<ResourceConcreteLocation> location = mpLocation;
  bool loaded = false;
  if (location || (mFlags & eFlag_FoundByName)) {
    LoadRequest request;
    request.mMode = LoadRequest::eMode_Load;
    request.mName = mObjectName;
    request.mpLocation = location;
    if (cipher) request.SetCipher(cipher);
    const int32_t answer = RunOperation(mpObjectDescription, eMetaOp_Load, nullptr, &request, &Meta::LoadFromResource);
    if (answer == eMetaOpResult_Succeeded && request.mpObject) {
      mFlags |= eFlag_Loaded;
      SetLocation(request.mpLocation);
      SetSizeKB(request.mSize);
      SetObject(request.mpObject);
      loaded = true;
    } else if (request.mpObject && mpObjectDescription) {
      // A failed read leaves its partly read object in the request; nobody
      // else will ever see it, so it is deleted here rather than leaked.
      mpObjectDescription->Delete(request.mpObject);
    }
  }
  if (!loaded) mFlags |= eFlag_LoadFailed;
  Report(mObjectName, loaded ? 2 : 1);
  mFlags &= ~static_cast<uint32_t>(eFlag_Loading);
  EventLogCalls::EndEvent();
  return !(mFlags & eFlag_LoadFailed);
}

bool HandleObjectInfo::Unload() {
  // Event storage is left out: its pages unload while events are recorded.
  // Unloads run under the handle table's bucket locks; the event log records
  // under them and writes its pages only once they are let go.
  static const Symbol kEventStorageType("EventStorage");
  if (!mpObjectDescription || mpObjectDescription->mHash != kEventStorageType) {
    EventLogCalls::BeginEvent("HandleObjectInfo", 1055);
    EventLogCalls::AddEventDatumSymbol("Unloading Handle", mObjectName, 10, 0);
    EventLogCalls::EndEvent();
  }
  // A load in progress (0x10000) is refused too: the cache's passes never
  // take such a record, and an unload by name or from the sweep's list, which
  // reach this test alone, must not free an object its loader still uses
  // (the add-to-cache operation of a load runs on it before 0x10000 clears).
  if (!mpObject || GetLockCount() > 0 || mLastRenderFrame == FrameCounters::GetRenderFrameNumber() ||
      (mFlags & (eFlag_LoadFailed | eFlag_NonPurgable | eFlag_Loadable | eFlag_RegisteredObject | eFlag_Loading))) {
    return false;
  }
  Report(mObjectName, 2);
  mFlags &= ~static_cast<uint32_t>(eFlag_Loaded);
  mFlags |= eFlag_Loadable | eFlag_Unloaded;
  ObjectCacheManager::KeepResponsiveDuringLoad(false);
  StampLastUsed();
  DeleteAttachedObject();
  return true;
}

// An attached object is never freed from under whoever uses it. A property
// set is read again in place (same address, its children, callbacks and
// records kept); an object of any other type that is in use, or whose load is
// running, is kept and the reload answers false, with one line on the "Cache"
// channel. Everything else is deleted and read again as before.
bool HandleObjectInfo::Reload() {
  const bool busy = (mFlags & eFlag_Loading) || IsObjectInUse();
  if (mpObject && mpObjectDescription == GetTypeDescriptionAddress<PropertySet>() &&
      !(mFlags & (eFlag_Loading | eFlag_RegisteredObject))) {
    return static_cast<PropertySet*>(mpObject)->RevertInPlace(this);
  }
  if (mpObject && busy) {
    // A change from the plain reload, which answers true: the caller learns the object was kept.
    if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
      console->SetLevel(1);
      console->SetChannel("Cache");
      console->Printf("\"%s\" not reverted: in use\n", mObjectName.AsString().c_str());
    }
    return false;
  }
  mFlags &= ~static_cast<uint32_t>(kLoadFlags);
  mFlags |= eFlag_Loadable;
  Load();
  return true;
}

void HandleObjectInfo::RequestLoad() {
  if (Thread::IsMainThread()) {
    Load();
  } else {
    AsyncLoadManager::QueueLoad(nullptr, this, std::numeric_limits<float>::infinity());
  }
}

bool HandleObjectInfo::Save() {
  StampLastUsed();
  if (!mpObject && mObjectName != Symbol::EmptySymbol && (mFlags & (eFlag_Loadable | eFlag_Unloaded))) Load();
  if (!mpObject) return false;
  // The preferences are written by the engine's own saver (a snapshot saved
  // in the background, never over a good file with a broken one). The name
  // is compared first, so that saving other records looks nothing up.
  static const Symbol kPreferencesName("prefs.prop");
  if (mObjectName == kPreferencesName && ProgramServices::GetPreferences().GetHandleObjectInfo() == this)
    return ProgramServices::SavePreferences();
  SaveRequest request;
  request.mpHandleObjectInfo = this;
  request.mName = mObjectName;
  request.mpLocation = mpLocation;
  return RunOperation(mpObjectDescription, eMetaOp_Save, mpObject, &request, &Meta::SaveToResource) ==
         eMetaOpResult_Succeeded;
}

bool HandleObjectInfo::ResourceExists() {
  if (mObjectName == Symbol::EmptySymbol) return false;
  LoadRequest request;
  request.mMode = LoadRequest::eMode_Query;
  request.mName = mObjectName;
  request.mpLocation = mpLocation;
  return RunOperation(mpObjectDescription, eMetaOp_Load, nullptr, &request, &Meta::LoadFromResource) ==
             eMetaOpResult_Succeeded &&
         request.mbResult;
}

int32_t HandleObjectInfo::SetObject(void* object) {
  if (object == mpObject) return eMetaOpResult_Succeeded;
  int32_t result = eMetaOpResult_Succeeded;
  if (object) {
    mFlags &= ~static_cast<uint32_t>(eFlag_Loadable | eFlag_LoadFailed | eFlag_Unloaded | eFlag_Detached);
    mFlags |= eFlag_Loaded;
    result = RunOperation(mpObjectDescription, eMetaOp_AddToCache, object, this, &AttachEmbeddedObjects);
    mpObject = object;
  } else {
    if (!(mFlags & eFlag_Detached)) {
      result = RunOperation(mpObjectDescription, eMetaOp_RemoveFromCache, mpObject, this,
                            &DetachEmbeddedObjects);
    }
    mpObject = nullptr;
  }
  return result;
}

bool HandleObjectInfo::AttachLoadedObject(void* object, uint64_t bytes) {
  StampLastUsed();
  if (mFlags & eFlag_Loaded) return true;
  if (IsObjectInUse()) {
    // The object attached is in use: it stays, and the copy read meanwhile goes.
    mFlags &= ~static_cast<uint32_t>(eFlag_Loadable | eFlag_Unloaded | eFlag_LoadFailed);
    mFlags |= eFlag_Loaded;
    RunOperation(mpObjectDescription, eMetaOp_DeleteObject, object, nullptr, &Meta::DeleteObject);
    return true;
  }
  mFlags &= ~static_cast<uint32_t>(kLoadFlags);
  if (mpObject) DeleteAttachedObject();
  mFlags |= eFlag_Loaded;
  SetSizeKB(bytes);
  SetObject(object);
  return true;
}

void HandleObjectInfo::SetNotLoaded() {
  mFlags &= ~static_cast<uint32_t>(kLoadFlags);
  mFlags |= eFlag_Loadable;
}

void HandleObjectInfo::SetNonPurgable(bool on) {
  if (on) mFlags |= eFlag_NonPurgable;
  else mFlags &= ~static_cast<uint32_t>(eFlag_NonPurgable);
}

void HandleObjectInfo::SetLocked(bool on) {
  if (on) mFlags |= eFlag_LockedByOwner;
  else mFlags &= ~static_cast<uint32_t>(eFlag_LockedByOwner);
}

void HandleObjectInfo::SetSizeKB(uint64_t bytes) {
  const uint64_t kb = (bytes + 1023) / 1024;
  mSizeKB = static_cast<uint16_t>(kb < 65535 ? kb : 65535);
}

void HandleObjectInfo::ExtendPreloadBatch(int32_t count) {
  // In 64 bits: a script's count may be anything, and the batch stays a valid int32.
  const int64_t wanted = static_cast<int64_t>(FrameCounters::GetPreloadBatchNumber()) + count;
  const int32_t batch = static_cast<int32_t>(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX));
  if (batch > mPreloadBatch) mPreloadBatch = batch;
}

// --- Location ----------------------------------------------------------------------------

ResourceAddress HandleObjectInfo::GetLocationAddress() const {
  if (!mpLocation) return ResourceAddress();
  return mpLocation->GetAddress();
}

ResourceAddress HandleObjectInfo::GetResourceAddress() const {
  if (mFlags & eFlag_CacheName) return ResourceAddress(mObjectName, eResourceAddressScheme_KVCache);
  if (mpLocation) return mpLocation->GetAddress().CreateChildAddress(mObjectName);
  return ResourceAddress();
}

namespace {
// The locks of the records' location pointers: a record's stripe by its address.
constexpr size_t kLocationStripes = 64;
std::mutex gLocationStripes[kLocationStripes];
std::mutex& LocationStripe(const HandleObjectInfo* record) {
  return gLocationStripes[(reinterpret_cast<uintptr_t>(record) / alignof(HandleObjectInfo)) % kLocationStripes];
}
}  // namespace

Ptr<ResourceConcreteLocation> HandleObjectInfo::GetLocation() const {
  std::lock_guard<std::mutex> lock(LocationStripe(this));
  return mpLocation;
}

void HandleObjectInfo::SetLocation(const Ptr<ResourceConcreteLocation>& location) {
  Ptr<ResourceConcreteLocation> previous;  // released after the lock
  std::lock_guard<std::mutex> lock(LocationStripe(this));
  previous = mpLocation;
  mpLocation = location;
}

void HandleObjectInfo::LocateIfNeeded() {
  if (mpLocation || !(mFlags & eFlag_FoundByName) || (mFlags & eFlag_CacheName)) return;
  if (!MaySearchByName(mpObjectDescription)) return;
  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(mObjectName, location);
  SetLocation(location);
}

void HandleObjectInfo::ForgetLocation() {
  if (mFlags & eFlag_FoundByName) SetLocation(nullptr);
}

// The load threads' form of LocateIfNeeded: they may not change the record.
Ptr<ResourceConcreteLocation> HandleObjectInfo::FindLocation() const {
  Ptr<ResourceConcreteLocation> location = GetLocation();
  if (!location && (mFlags & eFlag_FoundByName) && !(mFlags & eFlag_CacheName) && MaySearchByName(mpObjectDescription)) {
    ResourceLogicalLocation::LocateConcreteLocation(mObjectName, location);
  }
  return location;
}

// --- Names -------------------------------------------------------------------------------

// "res", the object's address as 8 bytes lowest first (x86-64 pointers are 8
// bytes; these names are never stored in files), ".", then the type's name
// Symbol as 8 bytes lowest first.
Symbol HandleObjectInfo::MakeGeneratedObjectName(const void* object, const MetaClassDescription* type) {
  String text("res");
  AppendHexBytesLowFirst(text, reinterpret_cast<uintptr_t>(object), static_cast<int>(sizeof(void*)));
  text.push_back('.');
  AppendHexBytesLowFirst(text, type ? type->mHash.GetCRC() : 0, 8);
  return Symbol(text);
}

Symbol HandleObjectInfo::MakeEmbeddedObjectName(const Symbol& owner, const char* memberName) {
  char number[24];
  std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(owner.GetCRC()));
  String text("\"");
  text.append(number);
  text.push_back(':');
  text.append(memberName ? memberName : "");
  text.append("\" Embedded Resource");
  return Symbol(text);
}

namespace {

template <class Visit>
int32_t ForEachEmbeddedMember(void* object, MetaClassDescription* type, void* record, Visit visit) {
  if (!object || !type || !record) return eMetaOpResult_Failed;
  HandleObjectInfo* info = static_cast<HandleObjectInfo*>(record);
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    if (!m->mpMemberDesc || m->mpMemberDesc->HasFlags(eMetaClassFlag_NotSerialized)) continue;
    if (!(m->mFlags & eMetaMemberFlag_EmbeddedResource) || (m->mFlags & eMetaMemberFlag_NotSerialized)) continue;
    visit(HandleObjectInfo::MakeEmbeddedObjectName(info->mObjectName, m->mpName),
          static_cast<char*>(object) + m->mOffset, m->mpMemberDesc);
  }
  return eMetaOpResult_Succeeded;
}

}  // namespace

int32_t HandleObjectInfo::AttachEmbeddedObjects(void* object, MetaClassDescription* type,
                                                MetaMemberDescription*, void* record) {
  return ForEachEmbeddedMember(object, type, record,
                               [](const Symbol& name, void* member, MetaClassDescription* memberType) {
                                 if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
                                   cache->RegisterEmbeddedObject(name, member, memberType);
                                 }
                               });
}

int32_t HandleObjectInfo::DetachEmbeddedObjects(void* object, MetaClassDescription* type,
                                                MetaMemberDescription*, void* record) {
  return ForEachEmbeddedMember(object, type, record, [](const Symbol& name, void*, MetaClassDescription*) {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->UnregisterEmbeddedObject(name);
  });
}
