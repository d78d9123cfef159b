// EventLogUploadMgr: the upload scans, the temporary JSON files and the
// completion of tracked uploads; also the registry's untracked uploads.
#include "gamelogic/EventLogUploadMgr.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/EventLogStore.h"
#include "gamelogic/EventStorage.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream_JSON.h"
#include "online/NetworkResourceMgr.h"
#include "resources/ResourceConcreteLocation.h"
#include "script/ScriptHooks.h"

namespace {

EventLogUploadMgr* gUploadMgr = nullptr;
// Upload completions run on the network worker and reach the instance only
// under this lock, which Destroy takes to let go of it.
std::mutex gUploadMgrLock;
std::atomic<bool (*)()> gConnectionTest{nullptr};

ResourceAddress UploadChildAddress(ResourceConcreteLocation& location, const String& name) {
  return location.GetAddress().CreateChildAddress(Symbol(name));
}

// The page as JSON in a new temporary file; false when nothing complete was written.
bool WritePageJSON(ResourceConcreteLocation& temp, const String& name, EventStoragePage& page) {
  Ptr<DataStream> stream = temp.CreateResource(name, eResourceAccess_Write);
  if (!stream) return false;
  MetaStream_JSON json(0);
  if (!json.Open(stream, MetaStream::eMode_Write, 0)) return false;
  const int32_t r = Meta::PerformSerialize(&page, GetTypeDescription<EventStoragePage>(), nullptr, &json);
  const uint64_t written = json.Close();
  if (Meta::IsSuccess(r) && written > 0) return true;
  temp.DeleteResource(Symbol(name));  // a broken copy is not left behind
  return false;
}

bool QueueUpload(ResourceConcreteLocation& temp, const String& tempName, const String& resourceName, const String* trackedName) {
  NetworkResourceMgr* network = NetworkResourceMgr::Get();
  if (!network) return false;
  String* userData = trackedName ? new (std::nothrow) String(*trackedName) : nullptr;
  if (trackedName && !userData) return false;
  const bool queued = network->UploadFile(UploadChildAddress(temp, tempName), resourceName, true,
                                          trackedName ? &EventLogUploadMgr::OnUploadFinished : nullptr, userData);
  if (!queued) delete userData;
  // The manager staged its own copy; this one has done its work.
  temp.DeleteResource(Symbol(tempName));
  return queued;
}

}  // namespace

namespace EventLogUpload {

String MakeStem(const String& storageName) {
  // The storage's own file name without its extension: the temporary files
  // and the storage file's state are named after it.
  String stem = storageName;
  stem.RemoveExtension();
  return stem;
}

String MakeResourceName(const String& logName) {
  String name = String("elog_") + logName;
  name.ToLower();
  return name;
}

bool QueueStorage(const String& logName, EventStorage& storage, bool skipCurrentPage, bool tracked) {
  Ptr<ResourceConcreteLocation> temp = ResourceConcreteLocation::Find(Symbol("<Temp>/"));
  if (!temp) return false;
  EventLogUploadMgr* manager = tracked ? EventLogUploadMgr::Get() : nullptr;
  if (tracked && !manager) return false;
  const String resourceName = MakeResourceName(logName);
  const String stem = MakeStem(storage.mName);
  bool queued = false;
  for (int32_t i = 0; i < storage.mPages.GetSize(); ++i) {
    EventStoragePage* page = storage.mPages[i].mhPage.Get();
    if (!page) continue;
    const String file = page->mFlushedNameOnDisk;
    if (tracked && manager->GetFileState(file) != 0) continue;
    char index[16];
    snprintf(index, sizeof(index), "_%d.tmp", i);
    const String tempName = stem + index;
    // A copy that could not be written is not queued; the page is offered
    // again by the next scan.
    if (!WritePageJSON(*temp, tempName, *page)) continue;
    if (QueueUpload(*temp, tempName, resourceName, tracked ? &file : nullptr)) queued = true;
    if (tracked) manager->SetFileState(file, 1);
  }
  if (skipCurrentPage) return queued;
  const String storageFile = stem + ".estore";
  if (tracked && manager->GetFileState(storageFile) != 0) return queued;
  storage.GetLock().Enter();
  EventStoragePage* current = storage.GetCurrentPage();
  const bool written = current && WritePageJSON(*temp, stem + ".tmp", *current);
  storage.GetLock().Leave();
  if (written) {
    if (QueueUpload(*temp, stem + ".tmp", resourceName, tracked ? &storageFile : nullptr)) queued = true;
    if (tracked) manager->SetFileState(storageFile, 1);
  } else if (tracked && !current) {
    // Nothing left to send: the storage file goes at the next start.
    manager->SetFileState(storageFile, 2);
    if (EventLogFileMgr* files = EventLogFileMgr::Get()) files->AddUploadedFile(storageFile);
  }
  return queued;
}

}  // namespace EventLogUpload

namespace {
bool ProcessUploadsHook(bool doNotStart) { return gUploadMgr && gUploadMgr->ProcessUploads(doNotStart); }
}  // namespace

void EventLogUploadMgr::Create() {
  {
    std::lock_guard<std::mutex> lock(gUploadMgrLock);
    if (!gUploadMgr) gUploadMgr = new (std::nothrow) EventLogUploadMgr;
  }
  ScriptHooks::GetEventLogs().mProcessUploads = &ProcessUploadsHook;
}

void EventLogUploadMgr::Destroy() {
  ScriptHooks::GetEventLogs().mProcessUploads = nullptr;
  EventLogUploadMgr* manager = nullptr;
  {
    std::lock_guard<std::mutex> lock(gUploadMgrLock);
    manager = gUploadMgr;
    gUploadMgr = nullptr;
  }
  delete manager;
}

EventLogUploadMgr* EventLogUploadMgr::Get() { return gUploadMgr; }

void EventLogUploadMgr::SetConnectionTest(bool (*test)()) { gConnectionTest.store(test); }

bool EventLogUploadMgr::RegisterForUpload(const String& baseName) {
  mBaseNames.insert(baseName);
  return true;
}

int32_t EventLogUploadMgr::GetFileState(const String& name) {
  mLock.Enter();
  auto found = mStates.find(name);
  const int32_t state = found == mStates.end() ? 0 : found->second;
  mLock.Leave();
  return state;
}

void EventLogUploadMgr::SetFileState(const String& name, int32_t state) {
  mLock.Enter();
  mStates[name] = state;
  mLock.Leave();
}

bool EventLogUploadMgr::ProcessUploads(bool doNotStart) {
  bool (*connected)() = gConnectionTest.load();
  if (!mbEnabled || !connected || !connected()) return false;
  bool queued = false;
  for (const String& base : mBaseNames) {
    if (UploadLogFiles(base, true)) queued = true;
  }
  if (queued && !doNotStart) {
    if (NetworkResourceMgr* network = NetworkResourceMgr::Get()) network->UploadPending(nullptr, nullptr);
  }
  return queued;
}

bool EventLogUploadMgr::UploadLogFiles(const String& baseName, bool doNotStart) {
  EventLogSuspendScope suspend;
  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  if (!user) return false;
  const String mask = baseName + "*.estore";
  Set<String> files;
  user->GetResourceNameStrings(files, &mask);
  EventLogStoreMgr* stores = EventLogStoreMgr::Get();
  bool queued = false;
  for (const String& file : files) {
    String logName = file;
    logName.RemoveExtension();
    const bool active = stores && stores->Find(logName);
    Handle<EventStorage> storage(HandleBase::CreateForAddress(UploadChildAddress(*user, file), GetTypeDescription<EventStorage>()));
    if (storage.IsLoaded()) {
      if (UploadStorage(baseName, storage, active, true)) queued = true;
    } else {
      // A storage file that does not load is deleted at the next start.
      SetFileState(file, 2);
      if (EventLogFileMgr* manager = EventLogFileMgr::Get()) manager->AddUploadedFile(file);
    }
  }
  if (queued && !doNotStart) {
    if (NetworkResourceMgr* network = NetworkResourceMgr::Get()) network->UploadPending(nullptr, nullptr);
  }
  return queued;
}

bool EventLogUploadMgr::UploadStorage(const String& logName, const Handle<EventStorage>& storage, bool skipCurrentPage,
                                      bool doNotStart) {
  EventStorage* object = storage.Get();
  if (!object) return false;
  const bool queued = EventLogUpload::QueueStorage(logName, *object, skipCurrentPage, true);
  if (queued && !doNotStart) {
    NetworkResourceMgr* network = NetworkResourceMgr::Get();
    return network && network->UploadPending(nullptr, nullptr);
  }
  return queued;
}

void EventLogUploadMgr::OnUploadFinished(NetworkResourceInfo*, const String& error, void* fileName) {
  auto* name = static_cast<String*>(fileName);
  if (!name) return;
  if (error.empty()) {
    {
      // Once the manager is gone (shutdown) there is no state to keep.
      std::lock_guard<std::mutex> lock(gUploadMgrLock);
      if (gUploadMgr) gUploadMgr->SetFileState(*name, 2);
    }
    // Recorded even after the file manager is gone: not sent again next run.
    EventLogFileMgr::RecordUploadedFile(*name);
  }
  delete name;
}

// --- The registry's untracked uploads ---------------------------------------------------------

bool EventLogStoreMgr::UploadStorage(const String& name, const Handle<EventStorage>& storage, bool skipCurrentPage,
                                     bool doNotStart) {
  EventStorage* object = storage.Get();
  if (!object) return false;
  EventLogSuspendScope suspend;
  const bool queued = EventLogUpload::QueueStorage(name, *object, skipCurrentPage, false);
  if (queued && !doNotStart) {
    NetworkResourceMgr* network = NetworkResourceMgr::Get();
    return network && network->UploadPending(nullptr, nullptr);
  }
  return queued;
}

bool EventLogStoreMgr::Upload(const String& name, bool skipCurrentPage, bool doNotStart) {
  EventLog_Store* store = Find(name);
  if (!store) return false;
  return UploadStorage(name, store->mhStorage, skipCurrentPage, doNotStart);
}
