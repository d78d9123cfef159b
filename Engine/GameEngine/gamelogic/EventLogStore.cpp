// EventLog_Store and the event-log registry.
#include "gamelogic/EventLogStore.h"

#include <new>

#include "handles/HandleObjectInfo.h"
#include "platform/base/Thread.h"

namespace {

EventLogStoreMgr* gStoreMgr = nullptr;

}  // namespace

// --- EventLog_Store ---------------------------------------------------------------------------

EventLog_Store::EventLog_Store() = default;

EventLog_Store::~EventLog_Store() {
  // Out of the registry before anything of the store goes, so that no thread
  // hands it an event while it is being destroyed.
  EventLogMgr::UnregisterLog(this);
  SetStorage(Handle<EventStorage>());
}

void EventLog_Store::SetStorage(const Handle<EventStorage>& storage) {
  if (HandleObjectInfo* old = mhStorage.GetHandleObjectInfo()) old->ModifyLockCount(-1);
  mhStorage = storage;
  if (HandleObjectInfo* now = mhStorage.GetHandleObjectInfo()) {
    now->ModifyLockCount(1);
    mhStorage.IsLoaded();
  }
}

int32_t EventLog_Store::OnEventEnd(EventLoggerEvent& event) {
  HandleObjectInfo* record = mhStorage.GetHandleObjectInfo();
  if (!record) return 1;
  // Loading is the main thread's; elsewhere only a storage already in memory
  // (held there by the store's lock count) takes events.
  auto* storage = static_cast<EventStorage*>(Thread::IsMainThread() ? mhStorage.GetHandleObjectPointer()
                                                                     : record->mpObject);
  if (!storage) return 1;
  if (mEventFilter.AcceptsEvent(event)) storage->AddEvent(mKeyFilter, event);
  storage->ForgetEventID(event);
  return 1;
}

// --- EventLogStoreMgr -------------------------------------------------------------------------

void EventLogStoreMgr::Create() {
  if (!gStoreMgr) gStoreMgr = new (std::nothrow) EventLogStoreMgr;
}

void EventLogStoreMgr::Destroy() {
  EventLogStoreMgr* m = gStoreMgr;
  if (!m) return;
  while (!m->mStores.empty()) {
    auto first = m->mStores.begin();
    EventLog_Store* store = first->second;
    store->mhStorage.SaveObject();
    m->mStores.erase(first);
    m->DeleteStore(store);
  }
  gStoreMgr = nullptr;
  delete m;
}

EventLogStoreMgr* EventLogStoreMgr::Get() { return gStoreMgr; }

EventLog_Store* EventLogStoreMgr::Find(const String& name) const {
  auto found = mStores.find(name);
  return found == mStores.end() ? nullptr : found->second;
}

bool EventLogStoreMgr::CreateStore(const String& name, const Handle<EventStorage>& storage,
                                   const Set<Symbol>& eventKeys, const Set<Symbol>& storedKeys) {
  auto* store = new (std::nothrow) EventLog_Store;
  if (!store) return false;
  store->SetStorage(storage);
  for (const Symbol& key : eventKeys) store->mEventFilter.mInclude.insert(key);
  for (const Symbol& key : storedKeys) store->mKeyFilter.mInclude.insert(key);
  // A store already under the name is replaced, not left registered behind
  // the new one (it would keep recording and never be deleted).
  Remove(name);
  mStores[name] = store;
  return true;
}

// The object cache writes nothing back on its own, so a removed store's
// storage stays on disk as it was last saved.
void EventLogStoreMgr::DeleteStore(EventLog_Store* store) {
  EventLogSuspendScope suspend;
  delete store;
}

bool EventLogStoreMgr::Remove(const String& name) {
  auto found = mStores.find(name);
  if (found == mStores.end()) return true;
  EventLogSuspendScope suspend;
  EventLog_Store* store = found->second;
  // The removed log's storage is not to be saved: its record loses the
  // mark that keeps it (and asks for its write-back).
  if (HandleObjectInfo* info = store->mhStorage.GetHandleObjectInfo()) {
    if (info->mpObject) info->SetNonPurgable(false);
  }
  mStores.erase(found);
  DeleteStore(store);
  return true;
}
