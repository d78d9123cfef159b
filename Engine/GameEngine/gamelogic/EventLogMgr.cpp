// EventLogMgr: the registry of logs, per-thread event stacks and the merge of data.
#include "gamelogic/EventLogMgr.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/base/EventLogHooks.h"
#include "core/CriticalSection.h"
#include "gamelogic/EventStorage.h"
#include "handles/FrameCounters.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadLocalSlot.h"

// Records nested events per thread and hands the finished ones to the registered logs. BeginEvent
// pushes an event into the calling thread's heap, AddEventDatum merges values into the top one,
// and EndEvent pops it, numbers it and shows it to the logs under the registry lock. Recording
// state is per thread and needs no lock; what threads share is the registry behind one atomic
// pointer, and the two test observers. Create has to run before a log is made, because
// registration without a registry is refused. Begin and end calls must pair up on the same thread,
// under the same suspension state.
const Symbol EventLogMgr::kAgentKey("Agent");
const Symbol EventLogMgr::kControllerKey("Controller");
const Symbol EventLogMgr::kResourceKey("Resource");
const Symbol EventLogMgr::kSystemKey("System");
const Symbol EventLogMgr::kTagKey("Tag");
const Symbol EventLogMgr::kDescriptionKey("Description");

namespace {

// Made before the program's entry, so that it takes its index in the same
// place on every run. Its own destruction does nothing: the per-thread system
// releases the values through DestroyThreadState.
const ThreadLocalSlot sThreadStateSlot(&EventLogMgr::DestroyThreadState);

struct EventLogRegistry {
  CriticalSection mLock;                      // guards mLogs while changed or walked
  std::vector<EventLog*> mLogs;               // registration order
  // Mirrors mLogs.size() and is stored under mLock after each change, so EndEvent can skip
  // numbering and locking when nobody listens.
  std::atomic<int32_t> mLogCount{0};          // read without the lock by EndEvent
  // Starts at 0 and is raised before use, so the first id is 1 and 0 can mean "no id yet".
  std::atomic<uint32_t> mNextEventID{0};      // the last id handed out
};

std::atomic<EventLogRegistry*> gEventLogRegistry{nullptr};

EventLogRegistry* GetEventLogRegistry() { return gEventLogRegistry.load(std::memory_order_acquire); }

// Test observation: events begun and not ended on this thread.
thread_local int32_t tOpenEvents = 0;
// The calling thread's context as its slot holds it, read on every recording
// call without the slot look-up; forgotten when the slot's value is released
// on this thread.
thread_local EventThreadContext* tContext = nullptr;
std::atomic<EventLogMgr::DatumObserver> gDatumObserver{nullptr};
std::atomic<EventLogMgr::SymbolDatumObserver> gSymbolDatumObserver{nullptr};

// Suspends recording on the thread whose context this is, for one scope.
struct ContextSuspend {
  // A count rather than a flag, so scopes nest. The context must not be null; callers test the
  // count before making the scope, which is what turns away recording calls made from inside a
  // log's operation.
  explicit ContextSuspend(EventThreadContext* c) : mpContext(c) { ++c->mSuspendCount; }
  ~ContextSuspend() { --mpContext->mSuspendCount; }
  EventThreadContext* mpContext;
};

template <class T>
T* EventHeapNew(LinearHeap* heap) {
  // A missing heap and a failed allocation both give null. Objects made here are never destroyed
  // one by one; their memory goes when the heap is rewound.
  void* memory = heap ? heap->Alloc(sizeof(T), alignof(T)) : nullptr;
  return memory ? new (memory) T() : nullptr;
}

// Merges `in` into `stored` by mode (1 and above; mode 0 merges only equal Symbols).
void MergeEventValue(EventValue& stored, const EventValue& in, int32_t mode) {
  // Values of different kinds are never converted: with Int 5 at level 0 stored, setting a Symbol
  // at level 3 leaves Int 5 and raises its level to 3.
  if (stored.mKind == in.mKind) {
    switch (mode) {
      case 0:
        break;  // equal Symbols: only the level changes
      case 1:
        stored.mSymbol = in.mSymbol;
        break;
      case 2:
        if (in.mKind == EventValue::eKind_Int) {
          // Added as unsigned so that overflow wraps round instead of being undefined for signed
          // numbers.
          stored.mInt = static_cast<int64_t>(static_cast<uint64_t>(stored.mInt) + static_cast<uint64_t>(in.mInt));
        } else if (in.mKind == EventValue::eKind_Double) {
          stored.mDouble += in.mDouble;
        } else {
          stored.mSymbol = in.mSymbol;
        }
        break;
      case 3:
        if (in.mKind == EventValue::eKind_Int) {
          stored.mInt = std::max(stored.mInt, in.mInt);
        } else if (in.mKind == EventValue::eKind_Double) {
          // Written as a negated comparison, so the incoming value is also taken when either side
          // is NaN: 3.0, then NaN, then 5.0 ends at 5.0.
          if (!(stored.mDouble > in.mDouble)) stored.mDouble = in.mDouble;
        } else {
          stored.mSymbol = in.mSymbol;
        }
        break;
      default:
        break;  // the first value keeps its value
    }
  }
  stored.mLevel = std::max(stored.mLevel, in.mLevel);
}

// The lock is held across the whole walk so the list can't change under it. The highest answer
// wins, starting from 1: answers 1, 3 and 2 give 3.
int32_t CallDatumLogs(EventLogRegistry* m, EventLoggerEvent& event, EventValue& value) {
  int32_t answer = 1;
  m->mLock.Enter();
  for (EventLog* log : m->mLogs) answer = std::max(answer, log->OnEventDatum(event, value));
  m->mLock.Leave();
  return answer;
}

}  // namespace

// --- EventValue -----------------------------------------------------------------------------

EventValue EventValue::MakeSymbol(const Symbol& value, int32_t level) {
  EventValue v;
  v.mKind = eKind_Symbol;
  // Narrowed to a signed byte, so levels need to lie between -128 and 127.
  v.mLevel = static_cast<int8_t>(level);
  v.mSymbol = value.GetCRC();
  return v;
}

EventValue EventValue::MakeInt(int64_t value, int32_t level) {
  EventValue v;
  v.mKind = eKind_Int;
  v.mLevel = static_cast<int8_t>(level);
  v.mInt = value;
  return v;
}

EventValue EventValue::MakeDouble(double value, int32_t level) {
  EventValue v;
  v.mKind = eKind_Double;
  v.mLevel = static_cast<int8_t>(level);
  v.mDouble = value;
  return v;
}

bool EventValue::operator==(const EventValue& o) const {
  if (mKind != o.mKind) return false;
  switch (mKind) {
    case eKind_Symbol:
    case eKind_Int:
      // The payloads share one 64-bit storage, so comparing mSymbol compares integers bit for bit
      // as well.
      return mSymbol == o.mSymbol;
    case eKind_Double:
      // Compared as numbers: 0.0 equals -0.0, and NaN equals nothing, itself included.
      return mDouble == o.mDouble;
    default:
      return false;
  }
}

Symbol EventValue::ToSymbol() const {
  char text[64];
  switch (mKind) {
    case eKind_Symbol:
      return Symbol(mSymbol);
    case eKind_Int:
      snprintf(text, sizeof(text), "%" PRId64, mInt);
      return Symbol(static_cast<const char*>(text));
    case eKind_Double:
      // "%g" keeps six significant digits, so 1234567.0 becomes "1.23457e+06", and the double 3.0
      // gives the same Symbol as the integer 3.
      snprintf(text, sizeof(text), "%g", mDouble);
      return Symbol(static_cast<const char*>(text));
    default:
      return Symbol();
  }
}

double EventValue::AsDouble() const {
  if (mKind == eKind_Int) return static_cast<double>(mInt);
  if (mKind == eKind_Double) return mDouble;
  return 0.0;
}

int64_t EventValue::AsInt64() const {
  if (mKind == eKind_Int) return mInt;
  if (mKind == eKind_Double) {
    // Out of range or NaN has no integer: 0 rather than undefined behaviour.
    if (!(std::fabs(mDouble) < 9.2e18)) return 0;
    // The cast cuts toward zero, so -2.7 gives -2. The 9.2e18 bound lies just under 2^63 (about
    // 9.223e18), so whatever gets here fits.
    return static_cast<int64_t>(mDouble);
  }
  return 0;
}

EventValue* EventKey::FindValue(const EventValue& value) const {
  for (EventValue* v = mpFirstValue; v; v = v->mpNext) {
    if (*v == value) return v;
  }
  return nullptr;
}

// --- EventLoggerEvent -----------------------------------------------------------------------

EventKey* EventLoggerEvent::FindKey(const Symbol& key) const {
  for (EventKey* k = mpFirstKey; k; k = k->mpNext) {
    if (k->mKey == key) return k;
  }
  return nullptr;
}

EventKey* EventLoggerEvent::FindOrAddKey(const Symbol& key) {
  if (EventKey* found = FindKey(key)) return found;
  EventKey* k = EventHeapNew<EventKey>(mpDataHeap);
  if (!k) return nullptr;
  k->mKey = key;
  // Keys A, B and C added in turn are listed as C, B, A. mpLastKey is set only for the first key,
  // which stays last.
  k->mpNext = mpFirstKey;
  if (mpFirstKey) {
    mpFirstKey->mpPrev = k;
  } else {
    mpLastKey = k;
  }
  mpFirstKey = k;
  ++mKeyCount;
  return k;
}

// Finds or makes the key, then merges into an existing value or appends a new one. If memory runs
// out after the key was made, the key stays in the event without the value.
EventValue* EventLoggerEvent::AddDatum(const Symbol& key, const EventValue& value, int32_t mode) {
  EventKey* k = FindOrAddKey(key);
  if (!k) return nullptr;
  EventValue* target = nullptr;
  if (mode == 0) {
    // Only Symbols are folded in mode 0: the same Symbol at levels 0 and 5 leaves one value at
    // level 5, while Int 7 added twice leaves two values.
    if (value.mKind == EventValue::eKind_Symbol) target = k->FindValue(value);
  } else {
    // The other modes work on the first value alone: with 4 and 6 stored, accumulating 10 gives 14
    // and 6. A key without values gets the datum as its first.
    target = k->mpFirstValue;
  }
  if (target) {
    MergeEventValue(*target, value, mode);
  } else {
    target = EventHeapNew<EventValue>(mpDataHeap);
    if (!target) return nullptr;
    target->mKind = value.mKind;
    target->mLevel = value.mLevel;
    // Copies the shared 64-bit payload, whatever the kind.
    target->mSymbol = value.mSymbol;
    target->mpPrev = k->mpLastValue;
    if (k->mpLastValue) {
      k->mpLastValue->mpNext = target;
    } else {
      k->mpFirstValue = target;
    }
    k->mpLastValue = target;
    ++k->mValueCount;
  }
  // Takes the merged level, so the event's severity only rises. A first value at level 0 lifts it
  // from -1 to 0.
  mMaxSeverity = std::max<int32_t>(mMaxSeverity, target->mLevel);
  return target;
}

// Builds the copy in this event's own heap, so it outlasts the rewind of the source's. The target
// should hold no keys yet, since keys are appended without a look-up. mpParent is copied as a bare
// pointer: for a live source it points into the recording thread's heap and is good only until
// that is rewound. List links and the reference count are not copied. On false, the part copied so
// far remains.
bool EventLoggerEvent::CopyFrom(const EventLoggerEvent& other) {
  mMaxSeverity = other.mMaxSeverity;
  mEventID = other.mEventID;
  mpParent = other.mpParent;
  mDataSuppressCount = other.mDataSuppressCount;
  for (const EventKey* src = other.mpFirstKey; src; src = src->mpNext) {
    EventKey* k = EventHeapNew<EventKey>(mpDataHeap);
    if (!k) return false;
    k->mKey = src->mKey;
    // Appends, unlike FindOrAddKey, so the copy keeps the source's key order.
    k->mpPrev = mpLastKey;
    if (mpLastKey) {
      mpLastKey->mpNext = k;
    } else {
      mpFirstKey = k;
    }
    mpLastKey = k;
    ++mKeyCount;
    for (const EventValue* sv = src->mpFirstValue; sv; sv = sv->mpNext) {
      EventValue* v = EventHeapNew<EventValue>(mpDataHeap);
      if (!v) return false;
      v->mKind = sv->mKind;
      v->mLevel = sv->mLevel;
      v->mSymbol = sv->mSymbol;
      v->mpPrev = k->mpLastValue;
      if (k->mpLastValue) {
        k->mpLastValue->mpNext = v;
      } else {
        k->mpFirstValue = v;
      }
      k->mpLastValue = v;
      ++k->mValueCount;
    }
  }
  return true;
}

// --- EventLog -------------------------------------------------------------------------------

EventLog::EventLog() { EventLogMgr::RegisterLog(this); }

EventLog::~EventLog() { EventLogMgr::UnregisterLog(this); }

// 1 is the lowest answer the callers start from, so a log that doesn't override this has no effect
// on the result.
int32_t EventLog::OnEventDatum(EventLoggerEvent&, EventValue&) { return 1; }

int32_t EventLog::OnEventEnd(EventLoggerEvent&) { return 1; }

// --- The manager ----------------------------------------------------------------------------

const Symbol& EventLogMgr::GetEventFrameKey() {
  static const Symbol sKey("EventFrame");
  return sKey;
}

namespace {

void HookBeginEvent(const char* file, int32_t line) { EventLogMgr::BeginEvent(file, line); }
void HookEndEvent() { EventLogMgr::EndEvent(); }
// The name stays text here, which selects the overloads that show the datum to the test observers.
void HookInt(const char* name, int64_t value, int32_t level, uint32_t mode) {
  EventLogMgr::AddEventDatumInt(name, value, level, static_cast<int32_t>(mode));
}
void HookString(const char* name, const String& value, int32_t level, uint32_t mode) {
  EventLogMgr::AddEventDatumString(name, value, level, static_cast<int32_t>(mode));
}
void HookSymbol(const char* name, const Symbol& value, int32_t level, uint32_t mode) {
  EventLogMgr::AddEventDatumSymbol(name, value, level, static_cast<int32_t>(mode));
}
static_assert(sizeof(EventDataSuppressor) <= EventScope::kStorageSize &&
                  alignof(EventDataSuppressor) <= alignof(void*),
              "an EventScope holds the suppressor in its storage");
// Builds the suppressor in the caller's storage. The same storage must go to
// HookEndDataSuppression, which runs the destructor by hand and frees no memory.
void HookBeginDataSuppression(void* storage) { new (storage) EventDataSuppressor; }
void HookEndDataSuppression(void* storage) { static_cast<EventDataSuppressor*>(storage)->~EventDataSuppressor(); }

}  // namespace

void EventLogMgr::Create() {
  // A second call keeps the existing registry and its logs. If the allocation fails the pointer
  // stays null, and BeginEvent then records nothing.
  if (!GetEventLogRegistry()) gEventLogRegistry.store(new (std::nothrow) EventLogRegistry, std::memory_order_release);
  GetEventFrameKey();
  // Animation, the chores and dialog runs record their events through these;
  // property-set changes and lip sync keep data out of them through the last two.
  EventLogHooks& hooks = GetEventLogHooks();
  hooks.mpBeginEvent = &HookBeginEvent;
  hooks.mpAddEventDatumInt = &HookInt;
  hooks.mpAddEventDatumString = &HookString;
  hooks.mpAddEventDatumSymbol = &HookSymbol;
  hooks.mpEndEvent = &HookEndEvent;
  hooks.mpBeginDataSuppression = &HookBeginDataSuppression;
  hooks.mpEndDataSuppression = &HookEndDataSuppression;
}

void EventLogMgr::Destroy() {
  // The pointer is cleared before the delete, so later calls find null. A log destroyed afterwards
  // simply skips its unregistration.
  EventLogRegistry* m = gEventLogRegistry.exchange(nullptr, std::memory_order_acq_rel);
  delete m;
}

bool EventLogMgr::Exists() { return GetEventLogRegistry() != nullptr; }

EventThreadContext* EventLogMgr::GetThreadContext(bool create) {
  if (tContext) return tContext;
  auto* context = static_cast<EventThreadContext*>(sThreadStateSlot.Get());
  if (context) {
    tContext = context;
    return context;
  }
  // A thread without per-thread data could not keep the record: none is made.
  if (context || !create || !Thread::GetThreadLocalData()) return context;
  context = new (std::nothrow) EventThreadContext;
  // From here the slot owns the context and DestroyThreadState frees it; tContext is only a
  // shortcut to the same pointer. After a failed allocation both hold null, and the next creating
  // call tries again.
  sThreadStateSlot.Set(context);
  tContext = context;
  return context;
}

void EventLogMgr::DestroyThreadState(void* record) {
  auto* context = static_cast<EventThreadContext*>(record);
  if (!context) return;
  // Clears the shortcut only if it refers to this record, so the thread's next call can't reach
  // freed memory.
  if (tContext == context) tContext = nullptr;
  context->mHeap.FreeAll();
  delete context;
}

void EventLogMgr::BeginEvent(const char*, int32_t) {
  // Counted before any early return, so the count stays matched with EndEvent even when nothing is
  // recorded.
  ++tOpenEvents;
  if (!GetEventLogRegistry()) return;
  EventThreadContext* c = GetThreadContext(true);
  // A suspended begin pushes nothing and a suspended end pops nothing. Suspension therefore has to
  // enclose both or neither; otherwise EndEvent would close the enclosing event.
  if (!c || c->mSuspendCount > 0) return;
  ContextSuspend suspend(c);
  void* memory = c->mHeap.Alloc(sizeof(EventLoggerEvent), alignof(EventLoggerEvent));
  if (!memory) return;
  auto* event = new (memory) EventLoggerEvent(&c->mHeap);
  if (c->mpTop) {
    // Parent and stack neighbour are the same event here. The parent's memory outlasts the child,
    // because the heap is rewound only once the whole stack is closed.
    event->mpParent = c->mpTop;
    c->mpTop->mRefCount.fetch_add(1, std::memory_order_relaxed);
    c->mpTop->mpNewer = event;
    event->mpOlder = c->mpTop;
  } else {
    c->mpBottom = event;
  }
  c->mpTop = event;
  ++c->mOpenCount;
}

int32_t EventLogMgr::EndEvent() {
  if (tOpenEvents > 0) --tOpenEvents;
  int32_t answer = 1;
  EventLogRegistry* m = GetEventLogRegistry();
  if (!m) return answer;
  EventThreadContext* c = GetThreadContext(false);
  if (!c || c->mSuspendCount > 0 || !c->mpTop) return answer;
  ContextSuspend suspend(c);
  EventLoggerEvent* event = c->mpTop;
  // Popped before the logs run, so GetCurrentEvent called from a log's operation gives the parent,
  // or null for an outermost event.
  c->mpTop = event->mpOlder;
  if (c->mpTop) {
    c->mpTop->mpNewer = nullptr;
  } else {
    c->mpBottom = nullptr;
  }
  --c->mOpenCount;
  // An event at level 0 or below, or one that ends with no log registered, gets no id and no frame
  // number. A child's severity does not count towards its parent's.
  if (event->mMaxSeverity > 0 && m->mLogCount.load(std::memory_order_acquire) > 0) {
    // Ids from the outermost ancestor down, so that a parent's id is lower
    // than its children's; an event keeps the id it was first given.
    EventLoggerEvent* chain[256];
    int32_t depth = 0;
    // Collects the event and its nearest ancestors, innermost first, up to 256. With C inside B
    // inside A and C closing first, the chain is C, B, A; walked backwards it gives A 1, B 2 and C
    // 3, and B still has 2 when it closes later.
    for (EventLoggerEvent* e = event; e && depth < 256; e = e->mpParent) chain[depth++] = e;
    for (int32_t i = depth - 1; i >= 0; --i) {
      if (chain[i]->mEventID == 0) chain[i]->mEventID = m->mNextEventID.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // Added straight to the event, since it is already popped and recording is suspended. It comes
    // after the severity test and before the logs, so they can copy it, and its level 0 can't make
    // an event reportable.
    event->AddDatum(GetEventFrameKey(), EventValue::MakeInt(FrameCounters::GetEngineFrameNumber(), 0), 0);
    m->mLock.Enter();
    for (EventLog* log : m->mLogs) answer = std::max(answer, log->OnEventEnd(*event));
    m->mLock.Leave();
    // Pages that filled just now are written with the registry lock let go.
    EventStorage::FlushQueuedPages();
  }
  // Parents and children share the heap, so rewinding while an event is still open would destroy
  // it. After this, pointers to the thread's events, keys and values are dead.
  if (!c->mpTop) c->mHeap.ReleaseObjects();
  return answer;
}

int32_t EventLogMgr::AddEventDatum(const Symbol& key, const EventValue& value, int32_t mode) {
  EventThreadContext* c = GetThreadContext(false);
  // No context is created here, because a thread without one has no open event. Each dropped datum
  // answers 1, the same as one no log reacted to.
  if (!c || !c->mpTop || c->mSuspendCount > 0 || c->mpTop->mDataSuppressCount > 0) return 1;
  ContextSuspend suspend(c);
  EventLoggerEvent* event = c->mpTop;
  EventValue* stored = event->AddDatum(key, value, mode);
  // The incoming level decides, not the merged one: a level 5 datum merged into a level 25 value
  // alerts nobody. The logs then get the stored value, so accumulating 3 onto 4 at level 20 shows
  // them 7.
  if (!stored || value.mLevel < 20) return 1;
  EventLogRegistry* m = GetEventLogRegistry();
  return m ? CallDatumLogs(m, *event, *stored) : 1;
}

int32_t EventLogMgr::AddEventDatumText(const Symbol& key, const char* text, int32_t level, int32_t mode) {
  // Null text is recorded like empty text.
  return AddEventDatum(key, EventValue::MakeSymbol(Symbol(text ? text : ""), level), mode);
}

int32_t EventLogMgr::AddEventDatumString(const Symbol& key, const String& value, int32_t level, int32_t mode) {
  return AddEventDatum(key, EventValue::MakeSymbol(Symbol(value), level), mode);
}

int32_t EventLogMgr::AddEventDatumSymbol(const Symbol& key, const Symbol& value, int32_t level, int32_t mode) {
  return AddEventDatum(key, EventValue::MakeSymbol(value, level), mode);
}

int32_t EventLogMgr::AddEventDatumFloat(const Symbol& key, double value, int32_t level, int32_t mode) {
  return AddEventDatum(key, EventValue::MakeDouble(value, level), mode);
}

int32_t EventLogMgr::AddEventDatumInt(const Symbol& key, int64_t value, int32_t level, int32_t mode) {
  return AddEventDatum(key, EventValue::MakeInt(value, level), mode);
}

int32_t EventLogMgr::AddAgentDatum(const Symbol& value, int32_t level) {
  return AddEventDatumSymbol(kAgentKey, value, level, 0);
}

int32_t EventLogMgr::AddResourceDatum(const Symbol& value, int32_t level) {
  return AddEventDatumSymbol(kResourceKey, value, level, 0);
}

int32_t EventLogMgr::AddControllerDatum(const Symbol& value, int32_t level) {
  return AddEventDatumSymbol(kControllerKey, value, level, 0);
}

int32_t EventLogMgr::AddEventDatumString(const char* key, const String& value, int32_t level, int32_t mode) {
  SymbolDatumObserver observer = gSymbolDatumObserver.load(std::memory_order_acquire);
  // Tests the open-event count rather than the context, so the observer also sees data that
  // suspension or suppression then drops.
  if (observer && tOpenEvents > 0) observer(key, Symbol(value), level, static_cast<uint32_t>(mode));
  // The explicit Symbol selects the overload that records; passing the text on would call this
  // function again without end.
  return AddEventDatumString(Symbol(key), value, level, mode);
}

int32_t EventLogMgr::AddEventDatumSymbol(const char* key, const Symbol& value, int32_t level, int32_t mode) {
  SymbolDatumObserver observer = gSymbolDatumObserver.load(std::memory_order_acquire);
  if (observer && tOpenEvents > 0) observer(key, value, level, static_cast<uint32_t>(mode));
  return AddEventDatumSymbol(Symbol(key), value, level, mode);
}

int32_t EventLogMgr::AddEventDatumFloat(const char* key, double value, int32_t level, int32_t mode) {
  DatumObserver observer = gDatumObserver.load(std::memory_order_acquire);
  if (observer && tOpenEvents > 0) observer(key, value, level, static_cast<uint32_t>(mode));
  return AddEventDatumFloat(Symbol(key), value, level, mode);
}

int32_t EventLogMgr::AddEventDatumInt(const char* key, int64_t value, int32_t level, int32_t mode) {
  DatumObserver observer = gDatumObserver.load(std::memory_order_acquire);
  // The observer gets a double, which is exact for integers only up to 2^53 in size; the recorded
  // value keeps all 64 bits.
  if (observer && tOpenEvents > 0) observer(key, static_cast<double>(value), level, static_cast<uint32_t>(mode));
  return AddEventDatumInt(Symbol(key), value, level, mode);
}

bool EventLogMgr::RegisterLog(EventLog* log) {
  EventLogRegistry* m = GetEventLogRegistry();
  // The EventLog constructor ignores this result, so a log made while there is no manager is not
  // listed when one is created later.
  if (!m || !log) return false;
  m->mLock.Enter();
  m->mLogs.push_back(log);
  m->mLogCount.store(static_cast<int32_t>(m->mLogs.size()), std::memory_order_release);
  m->mLock.Leave();
  return true;
}

void EventLogMgr::UnregisterLog(EventLog* log) {
  EventLogRegistry* m = GetEventLogRegistry();
  if (!m) return;
  // Walks over the logs hold this lock too, so this waits for one running on another thread, and
  // later walks no longer find the removed entry.
  m->mLock.Enter();
  auto found = std::find(m->mLogs.begin(), m->mLogs.end(), log);
  if (found != m->mLogs.end()) m->mLogs.erase(found);
  m->mLogCount.store(static_cast<int32_t>(m->mLogs.size()), std::memory_order_release);
  m->mLock.Leave();
}

void EventLogMgr::SuspendThread() {
  // Creates the context if needed so that the count has somewhere to live. Calls nest, and each
  // needs its own ResumeThread on the same thread.
  if (EventThreadContext* c = GetThreadContext(true)) ++c->mSuspendCount;
}

void EventLogMgr::ResumeThread() {
  // There is no floor at 0, so this must follow a SuspendThread; from -1 the next suspension would
  // only reach 0 and recording would stay on.
  if (EventThreadContext* c = GetThreadContext(true)) --c->mSuspendCount;
}

bool EventLogMgr::IsThreadSuspended() {
  EventThreadContext* c = GetThreadContext(true);
  return c && c->mSuspendCount > 0;
}

EventLoggerEvent* EventLogMgr::GetCurrentEvent() {
  EventThreadContext* c = GetThreadContext(false);
  return c ? c->mpTop : nullptr;
}

int32_t EventLogMgr::GetCurrentMaxSeverity() {
  EventLoggerEvent* e = GetCurrentEvent();
  // -10 lies below the -1 of an open event without values, which tells the two cases apart.
  return e ? e->mMaxSeverity : -10;
}

bool EventLogMgr::HasCurrentEvent() { return GetCurrentEvent() != nullptr; }

int32_t EventLogMgr::GetOpenEventCount() { return tOpenEvents; }

void EventLogMgr::SetDatumObserver(DatumObserver observer) { gDatumObserver.store(observer); }

void EventLogMgr::SetSymbolDatumObserver(SymbolDatumObserver observer) { gSymbolDatumObserver.store(observer); }

// --- Scopes ---------------------------------------------------------------------------------

EventDataSuppressor::EventDataSuppressor() : mpEvent(EventLogMgr::GetCurrentEvent()) {
  // Holds on to the event that is current now. An event begun later inside the scope has its own
  // count and still takes data.
  if (mpEvent) {
    mpEvent->mRefCount.fetch_add(1, std::memory_order_relaxed);
    ++mpEvent->mDataSuppressCount;
  }
}

EventDataSuppressor::~EventDataSuppressor() {
  if (mpEvent) {
    // Lowers the count on the remembered event, whichever is current by now. The scope must end
    // before the thread's outermost event closes, since the rewind takes that event's memory.
    --mpEvent->mDataSuppressCount;
    mpEvent->mRefCount.fetch_sub(1, std::memory_order_relaxed);
  }
}
