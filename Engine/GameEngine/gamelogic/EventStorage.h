// EventStorage: the persistent, paged body of one event log.
//
// A log hands every finished event it keeps to its storage, which copies it,
// with only the keys the log's key filter accepts, into its current in-memory
// page (EventStoragePage). Stored events get ids of their own, counted per
// storage; a child names its parent's stored id under "EventParentID". When
// the current page is full it is written as a resource of its own
// ("<name>_Page<last id>.epage"), listed in mPages, and the storage resource
// ("estore": the page list, the counters and any unflushed page) is rewritten.
// A storage without a location keeps a rolling window of its newest events.
// Walking, queries and the deletion of id ranges read the pages back.
//
// Ownership: storages and flushed pages belong to the object cache (their
// handle records); the current page belongs to its storage. Events, keys and
// values live in their page's LinearHeap and go with it.
// Threads: events arrive on any thread; the storage's lock guards the current
// page, mPages, mLastEventID and the id map. Pages are flushed, walked and
// queried on the main thread only. Lock order: the event-log registry lock,
// then a storage's lock; nothing else is taken under a storage's lock. Events
// are recorded under the handle table's bucket locks (handle unloads), so a
// page that fills while events are handed to the logs is flushed later
// (FlushQueuedPages), and a flush takes the full page out under the lock and
// writes it, registers it and saves the storage with the lock let go.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/LinearHeap.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "gamelogic/EventLogMgr.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaClassDescription.h"

class EventLogFileMgr;
class EventStorage;
class HandleObjectInfo;
class MetaStream;

// Include and exclude sets of key Symbols.
struct EventLogFilter {
  bool AcceptsKey(const Symbol& key) const;               // not excluded, and the include set empty or holding it
  bool AcceptsEvent(const EventLoggerEvent& event) const; // at least one key passes

  Set<Symbol> mInclude;
  Set<Symbol> mExclude;
};

class EventStoragePage {
 public:
  static constexpr int32_t kDefaultHeapPageSize = 8192;
  static constexpr int32_t kMaxHeapPageSize = 1 << 20;    // a larger size read from a file is capped here
  static constexpr int32_t kFullHeapPages = 4;            // full: this many heap pages ...
  static constexpr size_t kFullRemaining = 2048;          // ... and fewer bytes left in the last one

  static int32_t ClampPageSize(int32_t size);             // 0 or less: 8192; capped at kMaxHeapPageSize

  explicit EventStoragePage(int32_t heapPageSize = kDefaultHeapPageSize);
  ~EventStoragePage();                                    // cancels a pending write, frees the heap
  EventStoragePage(const EventStoragePage&) = delete;
  EventStoragePage& operator=(const EventStoragePage&) = delete;

  EventLoggerEvent* AddEvent(EventStorage& storage, const EventLogFilter& keys, const EventLoggerEvent& live);
  bool IsFull() const;
  void Trim(bool all);                                    // drops the events of the oldest heap pages
  bool RemoveEvent(EventLoggerEvent* event);              // unlinks it; false when it is not here
  bool CopyFrom(const EventStoragePage& other);           // version, session id and events (not the flushed name)
  int32_t GetApproxSizeOnDisk();                          // bytes of a complete serialisation
  bool SerializeBody(MetaStream& stream);                 // the members, the count and the events
  void WaitForPendingWrite();
  int32_t GetEventCount() const { return mEventCount; }
  EventLoggerEvent* GetFirstEvent() const { return mpFirstEvent; }
  LinearHeap& GetHeap() { return mHeap; }

  // Meta-operations.
  static int32_t OnSave(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);      // 68
  static int32_t OnCopy(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);      // 70
  static int32_t OnDelete(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);    // 71
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData); // 74

  int32_t mVersion = 0;
  uint64_t mSessionID = 0;
  String mFlushedNameOnDisk;                              // the name the page was flushed under
  EventLogFileMgr* mpFileMgr = nullptr;                   // the storage's disk-budget keeper, or null
  uint32_t mPendingWrite = 0;                             // the write in flight (AsyncStreamManager), or 0

 private:
  void AppendEvent(EventLoggerEvent* event);

  int32_t mEventCount = 0;
  EventLoggerEvent* mpFirstEvent = nullptr;
  EventLoggerEvent* mpLastEvent = nullptr;
  LinearHeap mHeap;
};

class EventStorage {
 public:
  struct PageEntry {
    Handle<EventStoragePage> mhPage;                      // empty when the page was not written
    uint32_t mMaxEventID = 0;                             // mLastEventID when the page was flushed
  };

  // A position among the stored events: flushed pages oldest first, then the
  // current page. Holds a lock count on the flushed page it is in.
  class Iterator {
   public:
    Iterator() = default;
    Iterator(Iterator&& o) noexcept
        : mpStorage(o.mpStorage), mhPage(std::move(o.mhPage)), mPageIndex(o.mPageIndex), mpEvent(o.mpEvent) {
      o.mpStorage = nullptr;
      o.mpEvent = nullptr;
    }
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    static Iterator Begin(EventStorage& storage);
    void Next();
    EventLoggerEvent* GetEvent() const { return mpEvent; }
    bool AtEnd() const { return mpEvent == nullptr; }
    bool operator==(const Iterator& o) const {
      return mpStorage == o.mpStorage && mPageIndex == o.mPageIndex && mpEvent == o.mpEvent;
    }
    ~Iterator();

   private:
    void Settle();
    void SetPage(const Handle<EventStoragePage>& page);
    EventStorage* mpStorage = nullptr;
    Handle<EventStoragePage> mhPage;
    int32_t mPageIndex = 0;
    EventLoggerEvent* mpEvent = nullptr;
  };

  // One condition of a query: a tag and, when given (level 10), a value;
  // without one its level is -1 (255) and every value matches.
  struct Query {
    Symbol mTag;
    EventValue mValue;
  };
  struct Match {
    uint32_t mEventID;
    Symbol mTag;
    EventValue mValue;
  };

  static const Symbol& GetParentIDKey();                  // "EventParentID"

  explicit EventStorage(EventLogFileMgr* fileMgr = nullptr);
  ~EventStorage();
  EventStorage(const EventStorage&) = delete;
  EventStorage& operator=(const EventStorage&) = delete;

  void AddEvent(const EventLogFilter& keys, const EventLoggerEvent& live);
  void ForgetEventID(const EventLoggerEvent& live);
  void FlushPage();
  // Flushes the pages that filled on the main thread while events were handed
  // to the logs, in the order they filled; main thread, when it holds no
  // bucket lock of the handle table (otherwise they wait for the next call).
  static void FlushQueuedPages();
  int32_t GetApproxSizeOnDisk();
  void WaitForPendingWrite();
  EventStoragePage* GetCurrentPage() const { return mpCurrentPage; }
  uint32_t ReserveStoredID(uint32_t engineID);            // the id map's entry, made when missing
  uint32_t TakeStoredID(uint32_t engineID);               // the map's entry, else a new unmapped id
  CriticalSection& GetLock() { return mLock; }
  HandleObjectInfo* GetOwnHandleInfo() const { return mpOwnHandleInfo; }

  // Queries and deletion (main thread).
  std::vector<Match> RunQuery(const std::vector<Query>& conditions);  // conditions ordered by tag, then as given
  EventLoggerEvent* FindFirstEvent(const Symbol& key, const EventValue& value);
  void DeleteEventsInRange(uint32_t first, uint32_t end);

  // Meta-operations.
  static int32_t OnSave(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);         // 68
  static int32_t OnCopy(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);         // 70
  static int32_t OnDelete(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);       // 71
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);    // 74
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);// 22
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);   // 72
  static int32_t OnTouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData); // 54

  int32_t mVersion = 0;
  uint64_t mSessionID = 0;
  DCArray<PageEntry> mPages;                              // flushed pages, oldest first
  String mName;                                           // resource name with extension
  uint32_t mLastEventID = 0;                              // the last stored id handed out
  int32_t mEventStoragePageSize = 0;                      // heap page size of new pages; 0 means 8192
  EventLogFileMgr* mpFileMgr = nullptr;
  uint32_t mPendingWrite = 0;

 private:
  friend class Iterator;
  EventStoragePage* MakeCurrentPage();                    // under the lock
  Handle<EventStoragePage> TakePageEntry(int32_t index);  // under the lock: drops the entry, answers its page
  static void DeletePage(Handle<EventStoragePage> page);    // its resource, with no storage lock held
  void QueueFlush();                                      // main thread

  Map<uint32_t, uint32_t> mIdMap;                         // engine event id -> reserved stored id
  CriticalSection mLock;
  HandleObjectInfo* mpOwnHandleInfo = nullptr;
  EventStoragePage* mpCurrentPage = nullptr;
  bool mbFlushQueued = false;                             // in the queue of FlushQueuedPages
};

template <> struct MetaTypeName<EventStorage> { static constexpr MetaName kName{"EventStorage"}; };
template <> struct MetaTypeName<EventStoragePage> { static constexpr MetaName kName{"EventStoragePage"}; };
template <> struct MetaTypeName<EventStorage::PageEntry> { static constexpr MetaName kName{"EventStorage::PageEntry"}; };
// "estore": mVersion, mSessionID, mPages, mName, mLastEventID, mEventStoragePageSize; ids 68, 70, 71, 74, 22, 72, 54.
template <> struct MetaBuilder<EventStorage> { static void BuildTypeDescription(MetaClassDescription& d); };
// "epage": mVersion, mSessionID, mFlushedNameOnDisk; ids 68, 70, 71, 74.
template <> struct MetaBuilder<EventStoragePage> { static void BuildTypeDescription(MetaClassDescription& d); };
// mhPage, mMaxEventID.
template <> struct MetaBuilder<EventStorage::PageEntry> { static void BuildTypeDescription(MetaClassDescription& d); };

namespace EventStorageTypes {
void RegisterIntrinsicOp14();  // operation 14 on int32, float and bool: answers 1
}
