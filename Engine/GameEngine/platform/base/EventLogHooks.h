// EventLogHooks: how animation, chores, dialog runs, handle records and the
// type registry record events in the engine's event logs, which stand above
// them. The game-logic subsystem fills the record when
// its event-log manager starts (EventLogMgr::Initialize).
//
// A null entry records nothing, as when there are no event logs.
//
// Ownership: one global record of plain function pointers.
// Threads: written at start-up (and by tests); each entry may be called from
// any thread, as the event-log manager allows.
#pragma once

#include <cstdint>

class String;
class Symbol;

struct EventLogHooks {
  void (*mpBeginEvent)(const char* sourceFile, int32_t line) = nullptr;
  void (*mpAddEventDatumInt)(const char* name, int64_t value, int32_t level, uint32_t flags) = nullptr;
  void (*mpAddEventDatumString)(const char* name, const String& value, int32_t level, uint32_t flags) = nullptr;
  void (*mpAddEventDatumSymbol)(const char* name, const Symbol& value, int32_t level, uint32_t flags) = nullptr;
  void (*mpEndEvent)() = nullptr;
};

EventLogHooks& GetEventLogHooks();   // the one record

// The calls through the record; each does nothing while its entry is null.
namespace EventLogCalls {
void BeginEvent(const char* sourceFile, int32_t line);
void AddEventDatumInt(const char* name, int64_t value, int32_t level, uint32_t flags);
void AddEventDatumString(const char* name, const String& value, int32_t level, uint32_t flags);
void AddEventDatumSymbol(const char* name, const Symbol& value, int32_t level, uint32_t flags);
void EndEvent();
}  // namespace EventLogCalls
