// EventLogFileMgr: the budget walk, the scans and the deletion list.
#include "gamelogic/EventLogFileMgr.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "gamelogic/EventStorage.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Timer.h"

namespace {

EventLogFileMgr* gFileMgr = nullptr;
const Symbol kFileListKey("FileList");
const char* const kDeletionListName = "elfdl.prop";

int64_t ReadEventLogClock() { return PerformanceTimer::ReadCounter(); }

// Upload completions run on the network worker and reach the instance only
// under this lock, so Destroy never deletes it under one of them. Once the
// instance is gone the names of uploads that finish wait in gLateUploads
// for SaveLateUploads (none are taken while it is null).
std::mutex gFileMgrLock;
Set<String>* gLateUploads = nullptr;

}  // namespace

void EventLogFileMgr::Create() {
  std::lock_guard<std::mutex> lock(gFileMgrLock);
  if (!gFileMgr) gFileMgr = new (std::nothrow) EventLogFileMgr;
  // Names left by an instance whose late uploads were never saved go with
  // this one's list.
  if (gFileMgr && gLateUploads) {
    for (const String& name : *gLateUploads) gFileMgr->mPending.insert(name);
    delete gLateUploads;
    gLateUploads = nullptr;
  }
}

void EventLogFileMgr::Destroy() {
  EventLogFileMgr* m = nullptr;
  {
    std::lock_guard<std::mutex> lock(gFileMgrLock);
    m = gFileMgr;
    if (!m) return;
    gFileMgr = nullptr;
    // Uploads still on their way (the network stops later) are recorded
    // once it has stopped, so a file sent now is not sent again next run.
    if (m->mbEnabled && !gLateUploads) gLateUploads = new (std::nothrow) Set<String>;
  }
  // What was uploaded in this run reaches the list now, whatever the time.
  if (m->mbEnabled) m->SaveDeletionList(true);
  m->mLock.Enter();
  m->mhDeletionList.Clear();
  m->mPending.clear();
  m->mLock.Leave();
  m->mpLocation = nullptr;
  delete m;
}

void EventLogFileMgr::RecordUploadedFile(const String& name) {
  std::lock_guard<std::mutex> lock(gFileMgrLock);
  if (gFileMgr) {
    gFileMgr->AddUploadedFile(name);
  } else if (gLateUploads) {
    gLateUploads->insert(name);
  }
}

void EventLogFileMgr::SaveLateUploads() {
  Set<String>* late = nullptr;
  {
    std::lock_guard<std::mutex> lock(gFileMgrLock);
    late = gLateUploads;
    gLateUploads = nullptr;
  }
  if (!late) return;
  if (!late->empty()) {
    // The deletion list opened as the instance opens it, for these names only.
    EventLogFileMgr list;
    list.Configure(0, {}, String());
    if (list.mbEnabled) {
      list.mPending = *late;
      list.SaveDeletionList(true);
    }
  }
  delete late;
}

EventLogFileMgr* EventLogFileMgr::Get() { return gFileMgr; }

void EventLogFileMgr::SetClock(int64_t (*clock)()) { mpClock = clock; }

void EventLogFileMgr::Configure(int32_t budget, const std::vector<String>& baseNames, const String& currentLog) {
  mBudget = budget;
  mpLocation = ResourceConcreteLocation::Find(Symbol("<User>/"));
  if (!mpLocation) return;
  mBaseNames.clear();
  for (const String& name : baseNames) mBaseNames.insert(name);
  mProtectedFile = currentLog + ".estore";
  if (mbEnabled) Rescan();

  MetaClassDescription* type = GetTypeDescription<PropertySet>();
  const ResourceAddress address = mpLocation->GetAddress().CreateChildAddress(Symbol(kDeletionListName));
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (mpLocation->HasResource(Symbol(kDeletionListName))) {
    mhDeletionList = Handle<PropertySet>(HandleBase::CreateForAddress(address, type));
    if (!mhDeletionList.IsLoaded()) {
      // A list that does not load is replaced by an empty one.
      HandleObjectInfo* record = mhDeletionList.GetHandleObjectInfo();
      auto* set = new PropertySet;
      if (record && set) {
        record->ClearFlags(HandleObjectInfo::eFlag_LoadFailed);
        record->SetObject(set);
        record->SetFlags(HandleObjectInfo::eFlag_Loaded);
        WriteDeletionList(Set<String>());
      } else {
        delete set;
      }
    }
  } else if (cache && mpLocation->CreateResource(String(kDeletionListName), eResourceAccess_Write)) {
    auto* set = new PropertySet;
    if (set) {
      mhDeletionList = Handle<PropertySet>(cache->AddObject(address, set, type));
      HandleObjectInfo* record = mhDeletionList.GetHandleObjectInfo();
      if (record && !record->GetLocation()) record->SetLocation(mpLocation);
      WriteDeletionList(Set<String>());
    }
  }
  mbEnabled = mhDeletionList.IsLoadedFlag() && mhDeletionList.GetHandleObjectInfo() &&
              mhDeletionList.GetHandleObjectInfo()->mpObject;
}

bool EventLogFileMgr::WriteDeletionList(const Set<String>& names) {
  PropertySet* set = static_cast<PropertySet*>(mhDeletionList.GetHandleObjectInfo()
                                                   ? mhDeletionList.GetHandleObjectInfo()->mpObject
                                                   : nullptr);
  if (!set) return false;
  set->SetKeyValue<Set<String>>(kFileListKey, &names, true);
  return mhDeletionList.SaveObject();
}

Set<String> EventLogFileMgr::GetDeletionList() {
  Set<String> names;
  mLock.Enter();
  if (PropertySet* set = mhDeletionList.Get()) set->GetKeyValue<Set<String>>(kFileListKey, &names, 0);
  mLock.Leave();
  return names;
}

Set<String> EventLogFileMgr::GetPendingFiles() {
  mLock.Enter();
  Set<String> pending = mPending;
  mLock.Leave();
  return pending;
}

void EventLogFileMgr::RescanLocked() {
  mTotal = 0;
  mFiles.clear();
  if (!mpLocation) return;
  for (const String& base : mBaseNames) {
    for (const char* extension : {"*.estore", "*.epage"}) {
      const String mask = base + extension;
      Set<String> names;
      mpLocation->GetResourceNameStrings(names, &mask);
      for (const String& name : names) {
        ResourceInfo info;
        if (!mpLocation->GetResourceInfo(Symbol(name), info)) continue;
        const int32_t size = info.mSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.mSize);
        mTotal += size;
        mFiles.push_back({name, size});
      }
    }
  }
  std::sort(mFiles.begin(), mFiles.end(), [](const FileEntry& a, const FileEntry& b) { return a.mName < b.mName; });
}

void EventLogFileMgr::Rescan() {
  mLock.Enter();
  RescanLocked();
  mLock.Leave();
}

void EventLogFileMgr::DeleteUploadedAndRescan() {
  if (!mbEnabled) return;
  mLock.Enter();
  if (PropertySet* set = mhDeletionList.Get()) {
    Set<String> names;
    set->GetKeyValue<Set<String>>(kFileListKey, &names, 0);
    for (const String& name : names) mpLocation->DeleteResource(Symbol(name));
    WriteDeletionList(Set<String>());
  }
  RescanLocked();
  mLock.Leave();
}

bool EventLogFileMgr::MakeRoom(const String& name, int32_t size) {
  if (!mbEnabled) return false;
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  const int64_t need = static_cast<int64_t>(size);
  for (size_t i = 0; i < mFiles.size() && static_cast<int64_t>(mTotal) + need > mBudget;) {
    const FileEntry& entry = mFiles[i];
    if (entry.mName == name || entry.mName == mProtectedFile) {
      ++i;
      continue;
    }
    if (entry.mName.EndsWith(String(".epage")) && cache) {
      // A page still being written is waited for before its file goes.
      const ResourceAddress address = mpLocation->GetAddress().CreateChildAddress(Symbol(entry.mName));
      HandleBase record = cache->FindHandleObjectInfo(address);
      HandleObjectInfo* info = record.GetHandleObjectInfo();
      if (info && info->mpObject && info->mpObjectDescription == GetTypeDescription<EventStoragePage>()) {
        static_cast<EventStoragePage*>(info->mpObject)->WaitForPendingWrite();
      }
    }
    if (mpLocation->DeleteResource(Symbol(entry.mName))) {
      mTotal -= entry.mSize;
      mFiles.erase(mFiles.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return static_cast<int64_t>(mTotal) + need <= mBudget;
}

bool EventLogFileMgr::RecordFileSize(const String& name, int32_t size) {
  if (!mbEnabled) return false;
  auto found = std::find_if(mFiles.begin(), mFiles.end(), [&](const FileEntry& e) { return e.mName == name; });
  if (found != mFiles.end()) {
    mTotal += size - found->mSize;
    mFiles.erase(found);
  } else {
    mTotal += size;
  }
  mFiles.push_back({name, size});
  // A file written again since its upload holds events that were not sent:
  // it leaves the deletion list, so the next start keeps it.
  mLock.Enter();
  mPending.erase(name);
  if (PropertySet* set = mhDeletionList.Get()) {
    Set<String> names;
    if (set->GetKeyValue<Set<String>>(kFileListKey, &names, 0) && names.erase(name)) WriteDeletionList(names);
  }
  mLock.Leave();
  return true;
}

void EventLogFileMgr::AddUploadedFile(const String& name) {
  mLock.Enter();
  mPending.insert(name);
  mLock.Leave();
}

void EventLogFileMgr::Update() {
  if (mbEnabled) SaveDeletionList(false);
}

void EventLogFileMgr::SaveDeletionList(bool force) {
  mLock.Enter();
  if (!mPending.empty()) {
    const int64_t now = mpClock ? mpClock() : ReadEventLogClock();
    const double elapsed = static_cast<double>(now - mLastSave) * PerformanceTimer::GetSecondsPerTick();
    PropertySet* set = mhDeletionList.Get();
    // The stamp is renewed only when the list is written, so names reach it
    // every 30 seconds while the game runs, not only at shutdown.
    if (set && (force || mLastSave == 0 || elapsed > kSaveInterval)) {
      Set<String> names;
      set->GetKeyValue<Set<String>>(kFileListKey, &names, 0);
      for (const String& name : mPending) names.insert(name);
      mPending.clear();
      WriteDeletionList(names);
      mLastSave = now;
    }
  }
  mLock.Leave();
}
