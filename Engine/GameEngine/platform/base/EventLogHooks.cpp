// EventLogHooks: the one record, empty until the event-log manager fills it,
// and the calls through it.
#include "platform/base/EventLogHooks.h"

namespace {

// Holds the single record that the forwarding calls below read. Constant initialization sets its
// entries to null before any dynamic initializer runs, so a call made that early records nothing
// and an entry filled then is not wiped later.
constinit EventLogHooks gEventLogHooks;

}  // namespace

EventLogHooks& GetEventLogHooks() { return gEventLogHooks; }

namespace EventLogCalls {

void BeginEvent(const char* sourceFile, int32_t line) {
  // The entry is tested on each call, so recording starts as soon as it is filled.
  if (gEventLogHooks.mpBeginEvent) gEventLogHooks.mpBeginEvent(sourceFile, line);
}

void AddEventDatumInt(const char* name, int64_t value, int32_t level, uint32_t flags) {
  if (gEventLogHooks.mpAddEventDatumInt) gEventLogHooks.mpAddEventDatumInt(name, value, level, flags);
}

void AddEventDatumString(const char* name, const String& value, int32_t level, uint32_t flags) {
  if (gEventLogHooks.mpAddEventDatumString) gEventLogHooks.mpAddEventDatumString(name, value, level, flags);
}

void AddEventDatumSymbol(const char* name, const Symbol& value, int32_t level, uint32_t flags) {
  if (gEventLogHooks.mpAddEventDatumSymbol) gEventLogHooks.mpAddEventDatumSymbol(name, value, level, flags);
}

void EndEvent() {
  if (gEventLogHooks.mpEndEvent) gEventLogHooks.mpEndEvent();
}

}  // namespace EventLogCalls
