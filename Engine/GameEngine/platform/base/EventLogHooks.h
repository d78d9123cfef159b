// EventLogHooks: how animation, chores, dialog runs, handle records and the
// type registry record events in the engine's event logs, which stand above
// them, and how property-set changes and lip sync keep what they trigger out
// of the surrounding event (EventScope). The game-logic subsystem fills the
// record when its event-log manager starts (EventLogMgr::Initialize).
//
// A null entry records nothing, as when there are no event logs.
//
// Ownership: one global record of plain function pointers.
// Threads: written at start-up (and by tests); each entry may be called from
// any thread, as the event-log manager allows.
#pragma once

#include <cstddef>
#include <cstdint>

class String;
class Symbol;

struct EventLogHooks {
  void (*mpBeginEvent)(const char* sourceFile, int32_t line) = nullptr;
  void (*mpAddEventDatumInt)(const char* name, int64_t value, int32_t level, uint32_t flags) = nullptr;
  void (*mpAddEventDatumString)(const char* name, const String& value, int32_t level, uint32_t flags) = nullptr;
  void (*mpAddEventDatumSymbol)(const char* name, const Symbol& value, int32_t level, uint32_t flags) = nullptr;
  void (*mpEndEvent)() = nullptr;
  // Build the manager's data suppressor in the storage of an EventScope,
  // and destroy it there.
  void (*mpBeginDataSuppression)(void* storage) = nullptr;
  void (*mpEndDataSuppression)(void* storage) = nullptr;
};

EventLogHooks& GetEventLogHooks();   // the one record

// While one lives, the calling thread's current event takes no data: what a
// property-set change or a lip-sync set-up triggers adds nothing to the
// event around it. It holds the event-log manager's data suppressor in its
// own storage, so taking one allocates nothing; without the manager it does
// nothing. Events begun inside it take their data as usual.
class EventScope {
 public:
  static constexpr size_t kStorageSize = sizeof(void*);
  EventScope() {
    const EventLogHooks& hooks = GetEventLogHooks();
    if (hooks.mpBeginDataSuppression && hooks.mpEndDataSuppression) {
      mpEnd = hooks.mpEndDataSuppression;  // kept: the entries may be emptied meanwhile
      hooks.mpBeginDataSuppression(mStorage);
    }
  }
  ~EventScope() {
    if (mpEnd) mpEnd(mStorage);
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  void (*mpEnd)(void* storage) = nullptr;
  alignas(void*) unsigned char mStorage[kStorageSize];
};

// The calls through the record; each does nothing while its entry is null.
namespace EventLogCalls {
void BeginEvent(const char* sourceFile, int32_t line);
void AddEventDatumInt(const char* name, int64_t value, int32_t level, uint32_t flags);
void AddEventDatumString(const char* name, const String& value, int32_t level, uint32_t flags);
void AddEventDatumSymbol(const char* name, const Symbol& value, int32_t level, uint32_t flags);
void EndEvent();
}  // namespace EventLogCalls
