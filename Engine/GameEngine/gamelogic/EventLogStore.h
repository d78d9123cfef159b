// EventLog_Store: the event log the engine makes. It keeps the events that
// pass its event filter, with the keys that pass its key filter, in an
// EventStorage ("estore"). EventLogStoreMgr, the event-log registry, holds
// the stores by name.
//
// Ownership: the registry owns its stores (one global registry, made and
// destroyed with the engine); a store holds one lock count on its storage so
// the object cache never evicts an open log's storage.
// Threads: a store's OnEventEnd runs on whichever thread closed the event,
// under the event-log registry lock; the registry itself is used from the
// main thread only (start-up, shutdown, script functions).
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "gamelogic/EventLogMgr.h"
#include "gamelogic/EventStorage.h"
#include "handles/Handle.h"

class EventLog_Store : public EventLog {
 public:
  EventLog_Store();                                           // empty storage handle, four empty sets; registered
  ~EventLog_Store() override;                                 // unregistered, then the storage's lock count dropped
  void SetStorage(const Handle<EventStorage>& storage);       // one lock count moves to the new storage, loaded
  int32_t OnEventEnd(EventLoggerEvent& event) override;       // stores the event when it passes; 1

  Handle<EventStorage> mhStorage;
  EventLogFilter mEventFilter;                                // which events are kept
  EventLogFilter mKeyFilter;                                  // which keys of a kept event are stored
};

class EventLogStoreMgr {
 public:
  static void Create();                                       // the global registry when missing
  static void Destroy();                                      // saves and deletes every store, then the registry
  static EventLogStoreMgr* Get();

  EventLog_Store* Find(const String& name) const;             // the store under the name, or null
  bool CreateStore(const String& name, const Handle<EventStorage>& storage, const Set<Symbol>& eventKeys,
                   const Set<Symbol>& storedKeys);            // a store of that name already there is replaced; true
  bool Remove(const String& name);                            // deleted without saving its storage; true
  bool Upload(const String& name, bool skipCurrentPage, bool doNotStart);  // untracked; false without the store
  static bool UploadStorage(const String& name, const Handle<EventStorage>& storage, bool skipCurrentPage,
                            bool doNotStart);                 // untracked upload of a storage's pages
  const Map<String, EventLog_Store*>& GetStores() const { return mStores; }

 private:
  EventLogStoreMgr() = default;
  ~EventLogStoreMgr() = default;
  void DeleteStore(EventLog_Store* store);

  Map<String, EventLog_Store*> mStores;                       // by name
};
