// EventStorage: adding events, stored ids, flushing pages, the storage's own
// save, copy, delete and stored form.
#include "gamelogic/EventStorage.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/SessionEventLog.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "platform/base/Timer.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStream.h"

namespace {

void OnStorageWriteDone(const AsyncStreamCompletion& completion) {
  if (auto* storage = static_cast<EventStorage*>(completion.mParams.mpUserData)) storage->mPendingWrite = 0;
}

// "<name without extension>_Page<id>.epage"
String MakePageName(const String& storageName, uint32_t id) {
  String base = storageName;
  base.RemoveExtension();
  char number[16];
  snprintf(number, sizeof(number), "%u", id);
  return base + "_Page" + number + ".epage";
}

ResourceAddress StorageChildAddress(ResourceConcreteLocation& location, const String& name) {
  return location.GetAddress().CreateChildAddress(Symbol(name));
}

// Holds the storage's lock with recording suspended on the calling thread,
// so that nothing this thread records while the lock is held comes back
// into a storage (and the registry lock is never taken under it).
// With lock false only recording is suspended.
class StorageScope {
 public:
  explicit StorageScope(EventStorage& s, bool lock = true) : mStorage(s), mbLocked(lock) {
    EventLogMgr::SuspendThread();
    if (mbLocked) mStorage.GetLock().Enter();
  }
  ~StorageScope() {
    if (mbLocked) mStorage.GetLock().Leave();
    EventLogMgr::ResumeThread();
  }
  StorageScope(const StorageScope&) = delete;
  StorageScope& operator=(const StorageScope&) = delete;

 private:
  EventStorage& mStorage;
  bool mbLocked;
};

// The storages whose current page filled on the main thread while events were
// handed to the logs, oldest first. Its lock is taken under nothing but itself.
std::mutex gFlushQueueLock;
std::vector<EventStorage*> gFlushQueue;

}  // namespace

const Symbol& EventStorage::GetParentIDKey() {
  static const Symbol sKey("EventParentID");
  return sKey;
}

EventStorage::EventStorage(EventLogFileMgr* fileMgr)
    : mSessionID(static_cast<uint64_t>(SessionEventLog::GetBootTime())), mpFileMgr(fileMgr) {}

EventStorage::~EventStorage() {
  if (mbFlushQueued) {
    std::lock_guard<std::mutex> queue(gFlushQueueLock);
    gFlushQueue.erase(std::remove(gFlushQueue.begin(), gFlushQueue.end(), this), gFlushQueue.end());
  }
  if (mPendingWrite) {
    if (AsyncStreamManager* manager = AsyncStreamManager::Get()) manager->Cancel(mPendingWrite);
    mPendingWrite = 0;
  }
  delete mpCurrentPage;
  mpCurrentPage = nullptr;
}

void EventStorage::WaitForPendingWrite() {
  if (!mPendingWrite) return;
  if (AsyncStreamManager* manager = AsyncStreamManager::Get()) manager->Wait(mPendingWrite);
  mPendingWrite = 0;
}

EventStoragePage* EventStorage::MakeCurrentPage() {
  if (!mpCurrentPage) {
    mpCurrentPage = new (std::nothrow) EventStoragePage(EventStoragePage::ClampPageSize(mEventStoragePageSize));
    if (mpCurrentPage) mpCurrentPage->mpFileMgr = mpFileMgr;
  }
  return mpCurrentPage;
}

uint32_t EventStorage::ReserveStoredID(uint32_t engineID) {
  auto found = mIdMap.find(engineID);
  if (found != mIdMap.end()) return found->second;
  const uint32_t id = ++mLastEventID;
  mIdMap[engineID] = id;
  return id;
}

uint32_t EventStorage::TakeStoredID(uint32_t engineID) {
  auto found = mIdMap.find(engineID);
  if (found != mIdMap.end()) return found->second;
  return ++mLastEventID;
}

void EventStorage::AddEvent(const EventLogFilter& keys, const EventLoggerEvent& live) {
  mLock.Enter();
  EventStoragePage* page = MakeCurrentPage();
  if (page) page->AddEvent(*this, keys, live);
  const bool flush = page && page->IsFull() && Thread::IsMainThread();
  mLock.Leave();
  // On other threads a full page keeps growing until the main thread adds one.
  // The caller holds the registry lock (and maybe a bucket lock), which a
  // flush must not be taken under: it is queued and done once they are let go.
  if (flush) QueueFlush();
}

void EventStorage::QueueFlush() {
  std::lock_guard<std::mutex> queue(gFlushQueueLock);
  if (mbFlushQueued) return;
  mbFlushQueued = true;
  gFlushQueue.push_back(this);
}

void EventStorage::FlushQueuedPages() {
  if (!Thread::IsMainThread() || HandleTable::IsBucketLockHeld()) return;
  for (;;) {
    EventStorage* storage = nullptr;
    {
      std::lock_guard<std::mutex> queue(gFlushQueueLock);
      if (gFlushQueue.empty()) return;
      storage = gFlushQueue.front();
      gFlushQueue.erase(gFlushQueue.begin());
      storage->mbFlushQueued = false;
    }
    // Storages go only on the main thread, so this one lives until it is done.
    storage->FlushPage();
  }
}

void EventStorage::ForgetEventID(const EventLoggerEvent& live) {
  mLock.Enter();
  mIdMap.erase(live.mEventID);
  mLock.Leave();
}

void EventStorage::FlushPage() {
  EventLogSuspendScope suspend;
  Ptr<ResourceConcreteLocation> location;
  if (mpOwnHandleInfo) location = mpOwnHandleInfo->GetLocation();
  // Under the lock the full page is taken out and its entry made, so that
  // pages keep their order and events recorded meanwhile go to a new page.
  EventStoragePage* page = nullptr;
  int32_t index = -1;
  {
    StorageScope scope(*this);
    if (!location) {
      // A log without a file keeps a rolling window of its newest events.
      if (mpCurrentPage) mpCurrentPage->Trim(false);
      return;
    }
    if (!mpCurrentPage) return;
    if (mPages.GetSize() > 0 && mPages[mPages.GetSize() - 1].mMaxEventID >= mLastEventID) return;
    if (mPages.GetSize() == 0) mPages.Reserve(4);
    PageEntry* added = mPages.AddDefault();
    if (!added) return;
    index = mPages.GetSize() - 1;
    added->mMaxEventID = mLastEventID;
    page = mpCurrentPage;
    mpCurrentPage = nullptr;
    page->mFlushedNameOnDisk = MakePageName(mName, mLastEventID);
  }
  // The page is this thread's alone now: written and handed to the cache with
  // no lock of the storage held.
  const String& name = page->mFlushedNameOnDisk;
  bool written = false;
  if (location->CreateResource(name, eResourceAccess_Write)) {
    SaveRequest request;
    request.mName = Symbol(name);
    request.mpLocation = location;
    written = EventStoragePage::OnSave(page, GetTypeDescription<EventStoragePage>(), nullptr, &request) ==
              eMetaOpResult_Succeeded;
  }
  Handle<EventStoragePage> handle;
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (written && cache) {
    handle = Handle<EventStoragePage>(
        cache->AddObject(StorageChildAddress(*location, name), page, GetTypeDescription<EventStoragePage>()));
    HandleObjectInfo* record = handle.GetHandleObjectInfo();
    if (record && !record->GetLocation()) record->SetLocation(location);
  }
  if (handle.GetHandleObjectInfo()) {
    // Entries change on the main thread only: the index still names the entry.
    StorageScope scope(*this);
    mPages[index].mhPage = handle;
  } else {
    delete page;  // its events are lost; the entry stays empty
  }
  mpOwnHandleInfo->Save();
}

int32_t EventStorage::GetApproxSizeOnDisk() {
  int32_t result = 0;
  Ptr<DataStream> bytes = Meta::SerializeToMemory(this, GetTypeDescription<EventStorage>(),
                                                  Symbol("EventStorage::GetApproxSizeOnDisk()"), 1, &result);
  if (!bytes) return 0;
  const uint64_t size = bytes->GetSize();
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

Handle<EventStoragePage> EventStorage::TakePageEntry(int32_t index) {
  if (index < 0 || index >= mPages.GetSize()) return Handle<EventStoragePage>();
  Handle<EventStoragePage> page = mPages[index].mhPage;
  mPages.RemoveElement(index);
  return page;
}

void EventStorage::DeletePage(Handle<EventStoragePage> page) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (cache && page.GetHandleObjectInfo()) cache->DeleteResource(page);
}

// --- Meta-operations --------------------------------------------------------------------------

int32_t EventStorage::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  auto* storage = static_cast<EventStorage*>(pObj);
  auto* stream = static_cast<MetaStream*>(pUserData);
  if (!storage || !stream) return eMetaOpResult_Failed;
  const bool reading = stream->GetMode() == MetaStream::eMode_Read;
  // A read fills a storage nobody else holds yet, and makes page handles
  // (the handle table's locks), which no storage lock is held for.
  StorageScope scope(*storage, !reading);
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pUserData);
  if (!Meta::IsSuccess(members)) return members;
  if (reading) {
    // A stored page size of 0 or less means the default; a huge one is capped.
    if (storage->mEventStoragePageSize < 0) storage->mEventStoragePageSize = 0;
    storage->mEventStoragePageSize = std::min(storage->mEventStoragePageSize, EventStoragePage::kMaxHeapPageSize);
  }
  bool hasPage = storage->mpCurrentPage != nullptr;
  stream->SerializeBool(&hasPage);
  if (!hasPage) return stream->HasReadFault() ? eMetaOpResult_Failed : eMetaOpResult_Succeeded;
  if (reading && !storage->mpCurrentPage) {
    storage->mpCurrentPage =
        new (std::nothrow) EventStoragePage(EventStoragePage::ClampPageSize(storage->mEventStoragePageSize));
    if (!storage->mpCurrentPage) return eMetaOpResult_OutOfMemory;
  }
  return storage->mpCurrentPage->SerializeBody(*stream) ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t EventStorage::OnSave(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  auto* storage = static_cast<EventStorage*>(pObj);
  auto* request = static_cast<SaveRequest*>(pUserData);
  if (!storage || !request) return eMetaOpResult_Failed;
  // The serialisation takes the storage's lock for itself; the disk budget
  // and the pages' saves reach the handle table and run without it.
  EventLogSuspendScope suspend;
  if (storage->mpFileMgr) {
    const int32_t size = storage->GetApproxSizeOnDisk();
    if (!storage->mpFileMgr->MakeRoom(storage->mName, size)) return eMetaOpResult_Failed;
    const int32_t r = Meta::SaveToResourceAsync(pObj, d, m, request, &storage->mPendingWrite, &OnStorageWriteDone);
    if (r == eMetaOpResult_Succeeded) storage->mpFileMgr->RecordFileSize(storage->mName, size);
    return r;
  }
  int32_t r = Meta::SaveToResourceAsync(pObj, d, m, request, &storage->mPendingWrite, &OnStorageWriteDone);
  if (r != eMetaOpResult_Succeeded) return r;
  std::vector<Handle<EventStoragePage>> pages;
  {
    StorageScope scope(*storage);
    pages.reserve(static_cast<size_t>(storage->mPages.GetSize()));
    for (PageEntry& entry : storage->mPages) pages.push_back(entry.mhPage);
  }
  for (Handle<EventStoragePage>& page : pages) {
    // A page that was never written has nothing to save.
    if (page.GetHandleObjectInfo() && !page.SaveObject()) r = eMetaOpResult_Failed;
  }
  return r;
}

int32_t EventStorage::OnCopy(void*, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  auto* request = static_cast<CopyRequest*>(pUserData);
  if (!request || !request->mpHandleObjectInfo || !request->mpDestinationLocation) return eMetaOpResult_Failed;
  request->mpHandleObjectInfo->Load();
  auto* source = static_cast<EventStorage*>(request->mpHandleObjectInfo->mpObject);
  if (!source) return eMetaOpResult_Failed;
  ResourceConcreteLocation& target = *request->mpDestinationLocation;
  if (!target.CreateResource(request->mDestinationName, eResourceAccess_Write)) return eMetaOpResult_Failed;
  auto* copy = new (std::nothrow) EventStorage(nullptr);
  if (!copy) return eMetaOpResult_OutOfMemory;
  // The source's state is taken under its lock; its pages are copied (through
  // the cache) with the lock let go.
  std::vector<PageEntry> entries;
  {
    StorageScope scope(*source);
    copy->mVersion = source->mVersion;
    copy->mLastEventID = source->mLastEventID;
    copy->mEventStoragePageSize = source->mEventStoragePageSize;
    copy->mSessionID = static_cast<uint64_t>(GetSystemTimeSeconds());
    copy->mName = request->mDestinationName;
    copy->mPages.Reserve(std::max(1, source->mPages.GetSize()));
    if (source->mpCurrentPage) {
      copy->MakeCurrentPage();
      if (copy->mpCurrentPage) {
        copy->mpCurrentPage->mpFileMgr = source->mpCurrentPage->mpFileMgr;
        copy->mpCurrentPage->CopyFrom(*source->mpCurrentPage);
        // Like every page of the copy, its current page carries the copy's
        // session id rather than the source's (CopyFrom took the source's).
        copy->mpCurrentPage->mSessionID = copy->mSessionID;
      }
    }
    entries.assign(source->mPages.begin(), source->mPages.end());
  }
  StorageScope suspend(*source, false);
  request->mpObject = copy;
  bool allCopied = true;
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  for (const PageEntry& entry : entries) {
    PageEntry* added = copy->mPages.AddDefault();
    if (!added) return eMetaOpResult_OutOfMemory;
    added->mMaxEventID = entry.mMaxEventID;
    const String pageName = MakePageName(copy->mName, entry.mMaxEventID);
    CopyRequest pageCopy;
    pageCopy.mpHandleObjectInfo = entry.mhPage.GetHandleObjectInfo();
    pageCopy.mSourceName = entry.mhPage.GetObjectName();
    pageCopy.mDestinationName = pageName;
    pageCopy.mpDestinationLocation = request->mpDestinationLocation;
    const bool copied = pageCopy.mpHandleObjectInfo &&
                        EventStoragePage::OnCopy(nullptr, GetTypeDescription<EventStoragePage>(), nullptr, &pageCopy) ==
                            eMetaOpResult_Succeeded;
    auto* pageObject = static_cast<EventStoragePage*>(pageCopy.mpObject);
    if (copied && cache && pageObject) {
      pageObject->mSessionID = copy->mSessionID;
      Handle<EventStoragePage>& added = copy->mPages[copy->mPages.GetSize() - 1].mhPage;
      added = Handle<EventStoragePage>(
          cache->AddObject(StorageChildAddress(target, pageName), pageObject, GetTypeDescription<EventStoragePage>()));
      HandleObjectInfo* record = added.GetHandleObjectInfo();
      if (record && !record->GetLocation()) record->SetLocation(request->mpDestinationLocation);
    } else {
      delete pageObject;
      allCopied = false;
    }
  }
  if (!allCopied) return eMetaOpResult_Failed;
  SaveRequest save;
  save.mName = Symbol(request->mDestinationName);
  save.mpLocation = request->mpDestinationLocation;
  return OnSave(copy, d, m, &save);
}

int32_t EventStorage::OnDelete(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* request = static_cast<DeleteRequest*>(pUserData);
  if (!request || !request->mpLocation || !request->mpHandleObjectInfo) return eMetaOpResult_Failed;
  auto* storage = static_cast<EventStorage*>(pObj);
  if (!storage) {
    request->mpHandleObjectInfo->Load();
    storage = static_cast<EventStorage*>(request->mpHandleObjectInfo->mpObject);
  }
  if (!storage) return eMetaOpResult_Failed;
  storage->WaitForPendingWrite();
  if (!request->mpLocation->DeleteResource(request->mName)) return eMetaOpResult_Failed;
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  bool all = true;
  for (PageEntry& entry : storage->mPages) {
    if (!cache || !cache->DeleteResource(entry.mhPage)) all = false;
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t EventStorage::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* storage = static_cast<EventStorage*>(pObj);
  if (storage && pUserData) storage->mName = *static_cast<const String*>(pUserData);
  return eMetaOpResult_Succeeded;
}

int32_t EventStorage::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  const int32_t r = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pUserData);
  auto* storage = static_cast<EventStorage*>(pObj);
  auto* record = static_cast<HandleObjectInfo*>(pUserData);
  if (r == eMetaOpResult_Succeeded && storage && record) {
    record->SetLocked(true);
    storage->mpOwnHandleInfo = record;
  }
  return eMetaOpResult_Succeeded;
}

int32_t EventStorage::OnTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* storage = static_cast<EventStorage*>(pObj);
  const float priority = pUserData ? *static_cast<const float*>(pUserData) : 0.0f;
  if (storage) {
    for (PageEntry& entry : storage->mPages) {
      if (HandleObjectInfo* info = entry.mhPage.GetHandleObjectInfo()) info->SetPriority(priority);
    }
  }
  return eMetaOpResult_Succeeded;
}

// The description has no CopyConstruct (the copy constructor is deleted). A
// copy that shared the source's current page would delete that page twice:
// here a page has one owner, with no count. Nothing copies a storage through
// its description; a storage resource is copied by its copy operation.
void MetaBuilder<EventStorage>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "estore";
  static MetaOperationDescription sOps[7];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Save, &EventStorage::OnSave);
  ops.Add(eMetaOp_CopyResource, &EventStorage::OnCopy);
  ops.Add(eMetaOp_DeleteResource, &EventStorage::OnDelete);
  ops.Add(eMetaOp_Serialize, &EventStorage::OnSerialize);
  ops.Add(eMetaOp_SetObjectName, &EventStorage::OnSetObjectName);
  ops.Add(eMetaOp_AddToCache, &EventStorage::OnAddToCache);
  ops.Add(eMetaOp_TouchHandles, &EventStorage::OnTouchHandles);
  static MetaMemberDescription sMembers[6];
  MetaMemberList<EventStorage> members(d, sMembers);
  members.Add("mVersion", &EventStorage::mVersion);
  members.Add("mSessionID", &EventStorage::mSessionID);
  members.Add("mPages", &EventStorage::mPages);
  members.Add("mName", &EventStorage::mName);
  members.Add("mLastEventID", &EventStorage::mLastEventID);
  members.Add("mEventStoragePageSize", &EventStorage::mEventStoragePageSize);
}

void MetaBuilder<EventStorage::PageEntry>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<EventStorage::PageEntry> members(d, sMembers);
  members.Add("mhPage", &EventStorage::PageEntry::mhPage);
  members.Add("mMaxEventID", &EventStorage::PageEntry::mMaxEventID);
}

namespace EventStorageTypes {

namespace {
int32_t AnswerOne(void*, MetaClassDescription*, MetaMemberDescription*, void*) { return eMetaOpResult_Succeeded; }
}  // namespace

void RegisterIntrinsicOp14() {
  static MetaOperationDescription sInt[1], sFloat[1], sBool[1];
  MetaOperationList(*GetTypeDescription<int32_t>(), sInt).Add(14, &AnswerOne);
  MetaOperationList(*GetTypeDescription<float>(), sFloat).Add(14, &AnswerOne);
  MetaOperationList(*GetTypeDescription<bool>(), sBool).Add(14, &AnswerOne);
}

}  // namespace EventStorageTypes
