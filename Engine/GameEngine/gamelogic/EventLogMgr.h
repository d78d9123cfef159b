// EventLogMgr: event frames, the engine's structured record of what happens.
//
// Code on any thread opens an event (BeginEvent), attaches keyed, typed,
// levelled values to the innermost open event of its own thread and closes it
// (EndEvent). Events nest: an event opened while another is open has it as its
// parent. A closed event whose highest level (mMaxSeverity) is above 0 is
// handed to every registered EventLog, which copies what it keeps; all the
// thread's events, keys and values vanish at once when its outermost event
// closes (the thread's LinearHeap is rewound).
//
// Levels: 0 context only; 1-19 reported when the event closes; 20 and above
// also handed to the logs at once. Merge modes of a datum against the values
// already under its key: 0 add, 1 set, 2 accumulate, 3 maximum.
//
// Ownership: the manager is one global made by Create and deleted by Destroy;
// it does not own the logs it lists (a log registers itself when made and
// unregisters when destroyed). Each thread's EventThreadContext belongs to the
// per-thread system once stored in its slot and is freed when the thread's
// data block is released.
// Threads: any thread records into its own context without a lock. The
// registry lock is taken to change the log list and while the logs'
// operations run (on the recording thread). Recording is suspended on the
// calling thread for the whole of every recording operation, so what a log's
// operation triggers on that thread records nothing.
// Lock order: the registry lock, then a log's own locks (an event storage's).
// Never allocates from the main heap per event or value; never throws.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/LinearHeap.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

class MetaClassDescription;
class MetaStream;
class EventLoggerEvent;

// One value of a key.
struct EventValue {
  enum Kind : uint8_t { eKind_Symbol = 0, eKind_Int = 1, eKind_Double = 2 };

  EventValue* mpPrev = nullptr;       // links in the key's value list
  EventValue* mpNext = nullptr;
  uint8_t mKind = eKind_Symbol;
  int8_t mLevel = 0;                  // compared as a signed number
  union {
    uint64_t mSymbol = 0;             // a Symbol's 64-bit hash
    int64_t mInt;
    double mDouble;
  };

  static EventValue MakeSymbol(const Symbol& value, int32_t level);
  static EventValue MakeInt(int64_t value, int32_t level);
  static EventValue MakeDouble(double value, int32_t level);

  bool operator==(const EventValue& o) const;   // kinds equal and payloads equal (doubles as doubles); levels ignored
  Symbol ToSymbol() const;                      // Symbol; "%lld" of an integer; "%g" of a double; else empty
  double AsDouble() const;                      // integer converted, double; else 0
  int64_t AsInt64() const;                      // integer; double truncated; else 0
};

// One distinct key of an event with its values in order.
struct EventKey {
  EventKey* mpPrev = nullptr;         // links in the event's key list
  EventKey* mpNext = nullptr;
  Symbol mKey;
  int32_t mValueCount = 0;
  EventValue* mpFirstValue = nullptr;
  EventValue* mpLastValue = nullptr;

  EventValue* FindValue(const EventValue& value) const;  // first equal value, or null
};

// An event: live in its thread's heap, or stored in an event-storage page.
class EventLoggerEvent {
 public:
  explicit EventLoggerEvent(LinearHeap* heap) : mpDataHeap(heap) {}

  EventKey* FindKey(const Symbol& key) const;                              // first key with the Symbol, or null
  EventKey* FindOrAddKey(const Symbol& key);                               // a new key goes to the front; null without memory
  EventValue* AddDatum(const Symbol& key, const EventValue& value, int32_t mode);  // the stored (merged or new) value; null without memory
  bool CopyFrom(const EventLoggerEvent& other);                            // severity, ids, parent, suppress count, keys and values; false without memory
  bool Serialize(MetaStream& stream);                                      // reads or writes the page form; false on a bad read

  EventLoggerEvent* mpOlder = nullptr;          // stack links (live) or page-list links (stored)
  EventLoggerEvent* mpNewer = nullptr;
  std::atomic<int32_t> mRefCount{0};            // counted holders; reaching 0 frees nothing
  uint32_t mEventID = 0;                        // engine id (live) or stored id; 0 until given
  int32_t mMaxSeverity = -1;                    // the highest level of the values; -1 without any
  int32_t mKeyCount = 0;
  EventKey* mpFirstKey = nullptr;
  EventKey* mpLastKey = nullptr;
  EventLoggerEvent* mpParent = nullptr;         // the event current when this one opened (live only)
  LinearHeap* mpDataHeap = nullptr;             // holds this event's keys and values
  int32_t mDataSuppressCount = 0;               // above 0: the event takes no data
};

template <> struct MetaTypeName<EventLoggerEvent> { static constexpr MetaName kName{"EventLoggerEvent"}; };
// Members mEventID (uint32) and mMaxSeverity (int32); not a resource.
template <> struct MetaBuilder<EventLoggerEvent> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The interface of every event log. Construction registers the log with the
// manager; destruction unregisters it.
class EventLog {
 public:
  EventLog();
  virtual ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  virtual int32_t OnEventDatum(EventLoggerEvent& event, EventValue& value);  // a datum of level 20 or more; 1
  virtual int32_t OnEventEnd(EventLoggerEvent& event);                       // a closing event that reached the logs; 1

  std::atomic<int32_t> mRefCount{0};
};

// One thread's event state: its open events and the heap they live in.
struct EventThreadContext {
  static constexpr size_t kHeapPageSize = 0x80000;   // the heap's smallest page

  int32_t mOpenCount = 0;                   // open events on the thread
  EventLoggerEvent* mpBottom = nullptr;     // the outermost open event
  EventLoggerEvent* mpTop = nullptr;        // the innermost open event: the current one
  LinearHeap mHeap{kHeapPageSize};          // the thread's events, keys and values
  int32_t mSuspendCount = 0;                // above 0: recording is off on the thread
};

class EventLogMgr {
 public:
  static const Symbol kAgentKey;            // "Agent": an agent's name in an event
  static const Symbol kControllerKey;       // "Controller": a controller's name in an event
  static const Symbol kResourceKey;         // "Resource"
  static const Symbol kSystemKey;           // "System"
  static const Symbol kTagKey;              // "Tag"
  static const Symbol kDescriptionKey;      // "Description"
  static const Symbol& GetEventFrameKey();  // "EventFrame", made on first use

  // --- Life ---------------------------------------------------------------------------------
  static void Create();                     // the global manager when there is none; fills the event hooks
  static void Destroy();                    // forgets the logs (deletes none), then the manager
  static bool Exists();

  // --- Recording on the calling thread ------------------------------------------------------
  static void BeginEvent(const char* sourceFile, int32_t line);  // file and line are not kept
  static int32_t EndEvent();                                     // highest answer of the logs' OnEventEnd, at least 1
  static int32_t AddEventDatum(const Symbol& key, const EventValue& value, int32_t mode);
  static int32_t AddEventDatumText(const Symbol& key, const char* text, int32_t level, int32_t mode);
  static int32_t AddEventDatumString(const Symbol& key, const String& value, int32_t level, int32_t mode);
  static int32_t AddEventDatumSymbol(const Symbol& key, const Symbol& value, int32_t level, int32_t mode);
  static int32_t AddEventDatumFloat(const Symbol& key, double value, int32_t level, int32_t mode);
  static int32_t AddEventDatumInt(const Symbol& key, int64_t value, int32_t level, int32_t mode);
  static int32_t AddAgentDatum(const Symbol& value, int32_t level);       // key "Agent", mode 0
  static int32_t AddResourceDatum(const Symbol& value, int32_t level);    // key "Resource", mode 0
  static int32_t AddControllerDatum(const Symbol& value, int32_t level);  // key "Controller", mode 0
  // The same with the key given as text: the observers below see the text.
  static int32_t AddEventDatumString(const char* key, const String& value, int32_t level, int32_t mode);
  static int32_t AddEventDatumSymbol(const char* key, const Symbol& value, int32_t level, int32_t mode);
  static int32_t AddEventDatumFloat(const char* key, double value, int32_t level, int32_t mode);
  static int32_t AddEventDatumInt(const char* key, int64_t value, int32_t level, int32_t mode);

  // --- The registry -------------------------------------------------------------------------
  static bool RegisterLog(EventLog* log);   // appended under the lock; false without a manager
  static void UnregisterLog(EventLog* log); // the first entry that is the log goes; order kept

  // --- Thread state -------------------------------------------------------------------------
  static void SuspendThread();              // +1 on the thread's suspend count (context made when missing)
  static void ResumeThread();               // -1
  static bool IsThreadSuspended();
  static EventLoggerEvent* GetCurrentEvent();
  static int32_t GetCurrentMaxSeverity();   // the current event's, or -10 with no open event
  static bool HasCurrentEvent();
  static EventThreadContext* GetThreadContext(bool create);  // the calling thread's; null without per-thread data
  static void DestroyThreadState(void* record);              // the slot's release: frees the heap, then the record; null ignored

  // --- Observation for tests ------------------------------------------------------------------
  // Events begun and not ended on the calling thread, counted whether or not
  // anything is recorded; while it is above 0 each datum given with a text key
  // is shown to the observer of its kind before it is recorded.
  static int32_t GetOpenEventCount();
  using DatumObserver = void (*)(const char* name, double value, int32_t level, uint32_t flags);
  static void SetDatumObserver(DatumObserver observer);      // numbers; null stops it
  using SymbolDatumObserver = void (*)(const char* name, const Symbol& value, int32_t level, uint32_t flags);
  static void SetSymbolDatumObserver(SymbolDatumObserver observer);  // text and Symbols; null stops it
};

// Recording is off on the calling thread while one of these lives.
class EventLogSuspendScope {
 public:
  EventLogSuspendScope() { EventLogMgr::SuspendThread(); }
  ~EventLogSuspendScope() { EventLogMgr::ResumeThread(); }
  EventLogSuspendScope(const EventLogSuspendScope&) = delete;
  EventLogSuspendScope& operator=(const EventLogSuspendScope&) = delete;
};

// The calling thread's current event takes no data while one of these lives.
class EventDataSuppressor {
 public:
  EventDataSuppressor();
  ~EventDataSuppressor();
  EventDataSuppressor(const EventDataSuppressor&) = delete;
  EventDataSuppressor& operator=(const EventDataSuppressor&) = delete;

 private:
  EventLoggerEvent* mpEvent;
};
