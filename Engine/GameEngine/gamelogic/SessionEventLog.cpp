// SessionEventLog: opening session logs and the engine's own one.
#include "gamelogic/SessionEventLog.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <vector>

#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/EventLogStore.h"
#include "gamelogic/EventLogUploadMgr.h"
#include "gamelogic/EventStorage.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

int64_t gBootTime = 0;

constexpr const char* kEngineLogKeys[] = {
    "New Game",        "Loading",          "Saving",           "Scene Open",         "Executing Dialog Node",
    "Time",            "Engine Shutdown",  "Http URL",         "Http Method",        "Http Elapsed Time",
    "Http Response Code", "Http Curl Error", "Http File Push", "Http File Request", "Achievement",
};

}  // namespace

void SessionEventLog::SetBootTime(int64_t seconds) {
  if (gBootTime == 0) gBootTime = seconds;
}

int64_t SessionEventLog::GetBootTime() { return gBootTime; }

String SessionEventLog::MakeLogName(const String& base) {
  char number[32];
  snprintf(number, sizeof(number), "_%" PRId64, gBootTime);
  return base + number;
}

Set<Symbol> SessionEventLog::GetEngineLogKeys() {
  Set<Symbol> keys;
  for (const char* key : kEngineLogKeys) keys.insert(Symbol(key));
  return keys;
}

bool SessionEventLog::Create(const String& base, const Set<Symbol>& eventKeys, const Set<Symbol>& storedKeys) {
  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  EventLogStoreMgr* stores = EventLogStoreMgr::Get();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!user || !stores || !cache) return false;
  const String name = MakeLogName(base);
  const String file = name + ".estore";
  const ResourceAddress address = user->GetAddress().CreateChildAddress(Symbol(file));
  if (!user->HasResource(Symbol(file)) && user->CreateResource(file, eResourceAccess_Write)) {
    auto* storage = new (std::nothrow) EventStorage(EventLogFileMgr::Get());
    if (storage) {
      storage->mEventStoragePageSize = 5120;
      EventStorage::OnSetObjectName(storage, GetTypeDescription<EventStorage>(), nullptr, const_cast<String*>(&file));
      HandleBase added = cache->AddObject(address, storage, GetTypeDescription<EventStorage>());
      HandleObjectInfo* record = added.GetHandleObjectInfo();
      if (record && !record->GetLocation()) record->SetLocation(user);
      added.SaveObject();
    }
  }
  Handle<EventStorage> storage(HandleBase::CreateForAddress(address, GetTypeDescription<EventStorage>()));
  if (!storage.IsLoaded()) return false;
  if (!stores->Find(name)) {
    stores->CreateStore(name, storage, eventKeys, storedKeys);
    if (EventLog_Store* store = stores->Find(name)) {
      store->mEventFilter.mInclude.insert(Symbol("Time On Boot"));
      store->mKeyFilter.mInclude.insert(Symbol("Time On Boot"));
    }
  }
  return true;
}

void SessionEventLog::OpenEngineLog() {
  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  EventLogFileMgr* files = EventLogFileMgr::Get();
  if (!user || !files || files->IsEnabled()) return;
  files->Configure(kEngineLogBudget, std::vector<String>{String("session")}, MakeLogName(String("session")));
  files->DeleteUploadedAndRescan();
  const Set<Symbol> keys = GetEngineLogKeys();
  Create(String("session"), keys, keys);
  EventLogMgr::BeginEvent("SessionEventLog", 153);
  EventLogMgr::AddEventDatumInt(Symbol("Time On Boot"), gBootTime, 10, 2);
  EventLogMgr::EndEvent();
  if (EventLogUploadMgr* uploads = EventLogUploadMgr::Get()) {
    uploads->RegisterForUpload(String("session"));
    uploads->SetEnabled(true);
  }
}
