// EventLogHooks: the one record, empty until the event-log manager fills it,
// and the calls through it.
#include "animation/playback/EventLogHooks.h"

namespace {

constinit EventLogHooks gHooks;

}  // namespace

EventLogHooks& GetEventLogHooks() { return gHooks; }

namespace EventLog {

void BeginEvent(const char* sourceFile, int32_t line) {
  if (gHooks.mpBeginEvent) gHooks.mpBeginEvent(sourceFile, line);
}

void AddEventDatumInt(const char* name, int64_t value, int32_t level, uint32_t flags) {
  if (gHooks.mpAddEventDatumInt) gHooks.mpAddEventDatumInt(name, value, level, flags);
}

void AddEventDatumString(const char* name, const String& value, int32_t level, uint32_t flags) {
  if (gHooks.mpAddEventDatumString) gHooks.mpAddEventDatumString(name, value, level, flags);
}

void EndEvent() {
  if (gHooks.mpEndEvent) gHooks.mpEndEvent();
}

}  // namespace EventLog
