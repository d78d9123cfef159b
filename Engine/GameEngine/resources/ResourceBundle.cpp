#include "resources/ResourceBundle.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "containers/ContainerDescriptions.h"
#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamContainer.h"
#include "resources/ResourceConcreteLocation_Bundle.h"
#include "resources/ResourceUserSpace.h"

namespace {

// Every bundle from construction to destruction, oldest first. Bundles are
// made wherever their loads run, so linking and unlinking take the list lock;
// walking the list belongs to the main thread.
LinkedList<ResourceBundle, 0> gBundles;
std::mutex gBundlesLock;
std::atomic<uint64_t> gNextIdentity{0};

// Without a save system: no source bundle, nothing to promote.
Handle<ResourceBundle> NoSourceBundle() { return Handle<ResourceBundle>(); }
bool NoSecondBundle() { return false; }
constexpr ResourceBundle::SaveBundleHooks kNoSaveSystem = {&NoSourceBundle, &NoSecondBundle};
std::atomic<const ResourceBundle::SaveBundleHooks*> gpSaveBundleHooks{&kNoSaveSystem};

// Records in these states must not be unloaded when their entry is released.
constexpr uint32_t kKeepLoadedFlags =
    HandleObjectInfo::eFlag_Loading | HandleObjectInfo::eFlag_RegisteredObject | HandleObjectInfo::eFlag_NonPurgable;

// A record a bundle may change: not null and not the shared empty record.
HandleObjectInfo* UsableRecord(const HandleBase& handle) {
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  return record && record->mObjectName != Symbol::EmptySymbol ? record : nullptr;
}

HandleBase EmptyHandle() {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  return cache ? cache->GetEmptyHandle() : HandleBase();
}

void LockIfNamed(const ResourceBundle::ResourceInfo& entry) {
  if (!ResourceBundle::IsLockedName(entry.mResNameSymbol)) return;
  if (HandleObjectInfo* record = UsableRecord(entry.mHandle)) record->SetLocked(true);
}

// The text a handle's record is stored under, or nothing.
String StoredNameOf(const HandleBase& handle) {
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  if (!record || !record->mpLocation) return String();
  return record->mpLocation->GetResourceNameString(record->mObjectName);
}

// The address the bundle's location serves: the record's address resolved to
// its concrete location. A record that no location holds (a bundle made in
// memory) is reached through its "kvcache" address.
ResourceAddress BundleAddressOf(const HandleObjectInfo* record) {
  const ResourceAddress address = record->GetResourceAddress();
  if (!address.IsEmpty()) {
    const ResourceAddress resolved = address.ResolveToConcrete();
    if (!resolved.IsEmpty()) return resolved;
  }
  return ResourceAddress(record->mObjectName, eResourceAddressScheme_KVCache);
}

}  // namespace

// --- Entries ------------------------------------------------------------------------------------

String ResourceBundle::ResourceInfo::GetNameText() const {
  return String(mNameText, mNameText + strnlen(mNameText, kNameTextSize - 1));
}

void ResourceBundle::ResourceInfo::SetNameText(const String& text) {
  std::memset(mNameText, 0, sizeof mNameText);
  std::memcpy(mNameText, text.c_str(), std::min<uint32_t>(text.size(), kNameTextSize - 1));
}

// --- Life ---------------------------------------------------------------------------------------

ResourceBundle::ResourceBundle() : mIdentity(gNextIdentity.fetch_add(1, std::memory_order_relaxed) + 1) {
  std::lock_guard<std::mutex> lock(gBundlesLock);
  gBundles.InsertBefore(nullptr, this);
}

ResourceBundle::~ResourceBundle() {
  mbDestroying = true;
  WaitForPendingRequest();
  for (ResourceInfo& entry : mResourceInfo) ReleaseEntry(entry);
  {
    std::lock_guard<std::mutex> lock(gBundlesLock);
    gBundles.Remove(this);
  }
  mpInfo = nullptr;
  mpDataStream = nullptr;
  mResourceInfo.ClearElements();
  mpLocation = nullptr;
  mName.Clear();
}

ResourceBundle* ResourceBundle::GetFirst() { return gBundles.GetHead(); }

void ResourceBundle::SetSaveBundleHooks(const SaveBundleHooks* hooks) {
  gpSaveBundleHooks.store(hooks ? hooks : &kNoSaveSystem, std::memory_order_release);
}

const ResourceBundle::SaveBundleHooks& ResourceBundle::GetSaveBundleHooks() {
  return *gpSaveBundleHooks.load(std::memory_order_acquire);
}

bool ResourceBundle::IsLockedName(const Symbol& name) {
  static const Symbol kLocked[] = {Symbol("metadata_slot.prop"),      Symbol("metadata_save.prop"),
                                   Symbol("achievement_status.prop"), Symbol("quillopedia.prop"),
                                   Symbol("choicestats.prop"),        Symbol("viewed_entries.prop")};
  for (const Symbol& locked : kLocked)
    if (locked == name) return true;
  return false;
}

ResourceBundle::ResourceInfo* ResourceBundle::FindEntry(const Symbol& name) {
  for (ResourceInfo& entry : mResourceInfo)
    if (entry.mResNameSymbol == name) return &entry;
  return nullptr;
}

ResourceBundle::ResourceInfo* ResourceBundle::FindResourceInfo(const Symbol& name) {
  if (mResourceInfo.GetSize() <= 0) return nullptr;
  for (ResourceInfo& entry : mResourceInfo)
    if (entry.mResNameSymbol.GetCRC() == name.GetCRC()) return &entry;
  return nullptr;
}

uint32_t ResourceBundle::GetResourceStoredSize(const Symbol& name) {
  const ResourceInfo* entry = FindResourceInfo(name);
  return entry ? GetEntryStoredSize(*entry) : 0;
}

uint32_t ResourceBundle::GetEntryStoredSize(const ResourceInfo& entry) {
  // Over a chunked container the stored (compressed) bytes that hold the
  // range; over any other stream the entry's own size.
  return static_cast<uint32_t>(EstimateStoredBytes(mpDataStream, entry.mStreamOffset, entry.mStreamSize));
}

MetaClassDescription* ResourceBundle::GetResourceDescription(const Symbol& name) {
  const ResourceInfo* entry = FindResourceInfo(name);
  return entry ? entry->mpType : nullptr;
}

HandleBase ResourceBundle::GetEntryHandle(ResourceInfo& entry) {
  if (!entry.mHandle.HasObjectName() && mpLocation) {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
      entry.mHandle = cache->GetHandleObjectInfo(mpLocation->GetAddress().CreateChildAddress(entry.mResNameSymbol), entry.mpType);
      LockIfNamed(entry);
    }
  }
  return entry.mHandle;
}

HandleBase ResourceBundle::GetResourceHandle(const Symbol& name) {
  ResourceInfo* entry = FindEntry(name);
  return entry ? GetEntryHandle(*entry) : EmptyHandle();
}

HandleBase ResourceBundle::CreateResource(const String& name, MetaClassDescription* type) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!mpLocation || !type || !cache || name.empty()) return EmptyHandle();
  const Symbol symbol(name);
  if (ResourceInfo* existing = FindEntry(symbol)) return GetEntryHandle(*existing);

  void* object = type->New();
  if (!object) return EmptyHandle();
  String objectName(name);
  Meta::PerformOperation(object, type, nullptr, eMetaOp_SetObjectName, &objectName);

  // The entry comes first: a nested bundle's attach asks this location for
  // the name text of the entry it is bound to.
  ResourceInfo fresh;
  fresh.mState = eEntry_Created;
  fresh.SetNameText(name);
  fresh.mResNameSymbol = symbol;
  fresh.mpType = type;
  if (!mResourceInfo.Add(fresh)) {
    type->Delete(object);
    return EmptyHandle();
  }
  const int32_t index = mResourceInfo.GetSize() - 1;

  const ResourceAddress address = mpLocation->GetAddress().CreateChildAddress(symbol);
  HandleBase handle = cache->FindHandleObjectInfo(address);
  HandleObjectInfo* record = UsableRecord(handle);
  if (!record) {
    handle = cache->AddObject(address, object, type);
    record = UsableRecord(handle);
  } else if (record->mpObjectDescription != type) {
    record = nullptr;  // the name is taken by a resource of another type
  } else if (record->mpObject) {
    // The previous object goes first. One that cannot (someone holds a lock on
    // it) is kept, and the new entry is refused rather than leaking either.
    record->SetNonPurgable(false);
    record->Unload();
    if (record->mpObject) record = nullptr;
  }
  if (record && !record->mpObject) record->SetObject(object);  // runs the attach operation
  if (!record || record->mpObject != object) {
    type->Delete(object);  // no record took it
    mResourceInfo.RemoveElement(index);
    return EmptyHandle();
  }
  record->SetNonPurgable(true);
  mResourceInfo[index].mHandle = handle;
  LockIfNamed(mResourceInfo[index]);
  return handle;
}

ResourceBundle::ResourceInfo* ResourceBundle::AddEntry(const HandleBase& handle) {
  if (ResourceInfo* existing = FindEntry(handle.GetObjectName())) return existing;
  return AppendEntry(handle);
}

ResourceBundle::ResourceInfo* ResourceBundle::AppendEntry(const HandleBase& handle) {
  ResourceInfo* entry = mResourceInfo.Add(ResourceInfo());
  if (!entry) return nullptr;
  entry->mResNameSymbol = handle.GetObjectName();
  entry->mpType = handle.GetTypeDescription();
  entry->SetNameText(StoredNameOf(handle));
  return entry;
}

void ResourceBundle::MakeEntryIndex(EntryIndex& out) const {
  out.clear();
  out.reserve(static_cast<size_t>(mResourceInfo.GetSize()));
  for (int32_t i = 0; i < mResourceInfo.GetSize(); ++i) out.emplace(mResourceInfo[i].mResNameSymbol.GetCRC(), i);
}

ResourceBundle::ResourceInfo* ResourceBundle::FindEntry(const Symbol& name, const EntryIndex& index) {
  const auto found = index.find(name.GetCRC());
  return found == index.end() ? nullptr : &mResourceInfo[found->second];
}

void ResourceBundle::LinkResource(const HandleBase& handle) {
  if (handle.HasObjectName()) LinkEntry(FindEntry(handle.GetObjectName()), handle, nullptr);
}

void ResourceBundle::LinkResource(const HandleBase& handle, EntryIndex& index) {
  if (handle.HasObjectName()) LinkEntry(FindEntry(handle.GetObjectName(), index), handle, &index);
}

void ResourceBundle::LinkEntry(ResourceInfo* entry, const HandleBase& handle, EntryIndex* index) {
  // An entry that held another record gives it up first (a created object
  // would otherwise stay non-purgeable for good).
  if (entry && entry->mHandle.GetHandleObjectInfo() != handle.GetHandleObjectInfo()) ReleaseEntry(*entry);
  if (entry) {
    entry->mResNameSymbol = handle.GetObjectName();
    entry->mpType = handle.GetTypeDescription();
    entry->SetNameText(StoredNameOf(handle));
  } else {
    entry = AppendEntry(handle);
    if (!entry) return;
    if (index) index->emplace(entry->mResNameSymbol.GetCRC(), mResourceInfo.GetSize() - 1);
  }
  entry->mState = eEntry_Linked;
  entry->mHandle = handle;
}

void ResourceBundle::CarryOverResource(const HandleBase& handle) {
  if (!handle.HasObjectName()) return;
  if (ResourceInfo* entry = AddEntry(handle)) entry->mState = eEntry_CarriedOver;
}

void ResourceBundle::CarryOverResource(const HandleBase& handle, EntryIndex& index) {
  if (!handle.HasObjectName()) return;
  ResourceInfo* entry = FindEntry(handle.GetObjectName(), index);
  if (!entry) {
    entry = AppendEntry(handle);
    if (!entry) return;
    index.emplace(entry->mResNameSymbol.GetCRC(), mResourceInfo.GetSize() - 1);
  }
  entry->mState = eEntry_CarriedOver;
}

bool ResourceBundle::RemoveResource(const Symbol& name) {
  for (int32_t i = 0; i < mResourceInfo.GetSize(); ++i) {
    if (mResourceInfo[i].mResNameSymbol != name) continue;
    ReleaseEntry(mResourceInfo[i]);
    const int32_t last = mResourceInfo.GetSize() - 1;
    if (i != last) mResourceInfo[i] = mResourceInfo[last];
    mResourceInfo.RemoveElement(last);
    return true;
  }
  return false;
}

void ResourceBundle::CollectNames(Set<Symbol>& out, MetaClassDescription* type) {
  for (const ResourceInfo& entry : mResourceInfo)
    if (!type || entry.mpType == type) out.insert(entry.mResNameSymbol);
}

Ptr<DataStream> ResourceBundle::OpenEntryData(const Symbol& name) {
  WaitForPendingRequest();
  ResourceInfo* entry = FindEntry(name);
  // A size of 0 would mean "to the end" for a window: an empty entry has no bytes to open.
  if (!entry || entry->mState != eEntry_Stored || !mpDataStream || entry->mStreamSize == 0) return nullptr;
  SubStreamParams params;
  params.mAddress = mpLocation ? mpLocation->GetAddress().CreateChildAddress(name) : mpDataStream->GetResourceAddress();
  params.mOffset = entry->mStreamOffset;
  params.mSize = entry->mStreamSize;
  return mpDataStream->GetSubStream(params);
}

// A linked entry's object belongs to the handle it was linked from and is left
// alone; any other entry's object is unloaded when nothing keeps it (not
// loading, registered, non-purgeable, locked or used in this frame).
void ResourceBundle::ReleaseEntry(ResourceInfo& entry) {
  if (entry.mState != eEntry_Linked) {
    if (HandleObjectInfo* record = UsableRecord(entry.mHandle)) {
      if (entry.mState == eEntry_Created) record->SetNonPurgable(false);
      if (entry.mpType == GetTypeDescription<ResourceBundle>() && record->mpObject) {
        static_cast<ResourceBundle*>(record->mpObject)->ReleaseDataStreams();
      }
      if (!record->HasFlags(kKeepLoadedFlags) && record->GetLockCount() == 0 && record->mpObject &&
          record->mLastUsedFrame != FrameCounters::GetEngineFrameNumber()) {
        record->Unload();
      }
    }
  }
  entry = ResourceInfo();
}

void ResourceBundle::ReleaseDataStreams() {
  mpDataStream = nullptr;
  MetaClassDescription* bundleType = GetTypeDescription<ResourceBundle>();
  for (ResourceInfo& entry : mResourceInfo) {
    if (entry.mpType != bundleType) continue;
    HandleObjectInfo* record = UsableRecord(entry.mHandle);
    if (record && record->mpObject) static_cast<ResourceBundle*>(record->mpObject)->ReleaseDataStreams();
  }
}

void ResourceBundle::WaitForPendingRequest() {
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  while (mPendingRequest != 0) {
    const uint32_t pending = mPendingRequest;
    if (manager) manager->Wait(pending);
    // The completion clears the request or queues the next attempt; a handle
    // the manager no longer knows must not keep this loop waiting.
    if (mPendingRequest == pending) mPendingRequest = 0;
  }
}

// --- Meta-operations ----------------------------------------------------------------------------

int32_t ResourceBundle::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t ResourceBundle::TouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  ResourceBundle* bundle = static_cast<ResourceBundle*>(pObj);
  if (!bundle) return eMetaOpResult_Succeeded;
  for (ResourceInfo& entry : bundle->mResourceInfo)
    if (IsLockedName(entry.mResNameSymbol)) bundle->GetEntryHandle(entry);
  return eMetaOpResult_Succeeded;
}

int32_t ResourceBundle::Attach(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  const int32_t attached = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pUserData);
  if (attached != eMetaOpResult_Succeeded) return attached;
  ResourceBundle* bundle = static_cast<ResourceBundle*>(pObj);
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(pUserData);
  record->SetLocked(true);
  bundle->mpInfo = record;

  Symbol locationName;
  if (record->mpLocation) {
    bundle->mName = record->mpLocation->GetResourceNameString(record->mObjectName);
    locationName = record->mpLocation->GetName();
  } else {
    bundle->mName = String(bundle->mIdentity);
    locationName = Symbol("<Cache>/");
  }
  locationName.Concat(bundle->mName.c_str());
  locationName.Concat("/");

  Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(locationName);
  if (!location) {
    location = new ResourceConcreteLocation_Bundle(locationName, BundleAddressOf(record));
    // A bundle in user space is user space: no script is loaded from it.
    location->SetHeldByUserSpace(ResourceIsUserSpaceLocation(record->mpLocation.get()));
  }
  bundle->mpLocation = location;
  for (ResourceInfo& entry : bundle->mResourceInfo) entry.mState = eEntry_Stored;
  return eMetaOpResult_Succeeded;
}

int32_t ResourceBundle::Delete(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  DeleteRequest* request = static_cast<DeleteRequest*>(pUserData);
  if (!request) return eMetaOpResult_Failed;
  if (ResourceBundle* bundle = static_cast<ResourceBundle*>(pObj)) {
    if (bundle->mpLocation) {
      if (ObjectCacheManager* cache = ObjectCacheManager::Get())
        cache->UnloadAllInLocation(bundle->mpLocation->GetAddress());
    }
    bundle->WaitForPendingRequest();
  }
  return request->mpLocation && request->mpLocation->DeleteResource(request->mName) ? eMetaOpResult_Succeeded
                                                                                    : eMetaOpResult_Failed;
}

// --- Type descriptions --------------------------------------------------------------------------

// The entry's member-wise form: its name and its place in the data section.
// Bundles written now list their entries in the header instead; old bundles'
// types, and members they stored under earlier names, come through the
// legacy member handler.
void MetaBuilder<ResourceBundle::ResourceInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<ResourceBundle::ResourceInfo> members(d, sMembers);
  members.Add("mResNameSymbol", &ResourceBundle::ResourceInfo::mResNameSymbol);
  members.Add("mStreamOffset", &ResourceBundle::ResourceInfo::mStreamOffset);
  members.Add("mStreamSize", &ResourceBundle::ResourceInfo::mStreamSize);
}

void MetaBuilder<ResourceBundle>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "bundle";
  static MetaMemberDescription sMembers[3];
  MetaMemberList<ResourceBundle> members(d, sMembers);
  members.Add("mVersion", &ResourceBundle::mVersion);
  members.Add("mName", &ResourceBundle::mName, eMetaMemberFlag_NotSerialized);
  members.Add("mResourceInfo", &ResourceBundle::mResourceInfo, eMetaMemberFlag_NotSerialized);
  GetTypeDescription<ResourceBundle::ResourceInfo>();  // old bundles name it in their version tables
  static MetaOperationDescription sOperations[7];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_SetObjectName, &ResourceBundle::SetObjectName);
  operations.Add(eMetaOp_TouchHandles, &ResourceBundle::TouchHandles);
  operations.Add(eMetaOp_Save, &ResourceBundle::Save);
  operations.Add(eMetaOp_CopyResource, &ResourceBundle::Copy);
  operations.Add(eMetaOp_DeleteResource, &ResourceBundle::Delete);
  operations.Add(eMetaOp_AddToCache, &ResourceBundle::Attach);
  operations.Add(eMetaOp_Serialize, &ResourceBundle::Serialize);
}
