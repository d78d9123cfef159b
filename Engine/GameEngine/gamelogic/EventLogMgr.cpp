// EventLogMgr: the datum keys and the per-thread event-state slot.
#include "gamelogic/EventLogMgr.h"

#include <new>

#include "animation/playback/EventLogHooks.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadLocalSlot.h"

const Symbol EventLogMgr::kAgentKey("Agent");
const Symbol EventLogMgr::kControllerKey("Controller");

namespace {

// Made before the program's entry, so that it takes its index in the same
// place on every run. Its own destruction does nothing: the per-thread system
// releases the values through DestroyThreadState.
const ThreadLocalSlot sThreadStateSlot(&EventLogMgr::DestroyThreadState);

}  // namespace

EventThreadContext* EventLogMgr::GetThreadContext(bool create) {
  auto* context = static_cast<EventThreadContext*>(sThreadStateSlot.Get());
  // A thread without per-thread data could not keep the record: none is made.
  if (context || !create || !Thread::GetThreadLocalData()) return context;
  context = new (std::nothrow) EventThreadContext;
  sThreadStateSlot.Set(context);
  return context;
}

void EventLogMgr::DestroyThreadState(void* record) {
  auto* context = static_cast<EventThreadContext*>(record);
  if (!context) return;
  context->mHeap.FreeAll();
  delete context;
}

// --- Provisional recording ----------------------------------------------------------------------

namespace {
int32_t sOpenEvents = 0;                          // main thread: events begun and not ended
EventLogMgr::DatumObserver sDatumObserver = nullptr;
EventLogMgr::SymbolDatumObserver sSymbolDatumObserver = nullptr;
}  // namespace

void EventLogMgr::Initialize() {
  // Animation, the chores and dialog runs record their events through these.
  EventLogHooks& hooks = GetEventLogHooks();
  hooks.mpBeginEvent = &EventLogMgr::BeginEvent;
  hooks.mpAddEventDatumInt = &EventLogMgr::AddEventDatumInt;
  hooks.mpAddEventDatumString = &EventLogMgr::AddEventDatumString;
  hooks.mpAddEventDatumSymbol = &EventLogMgr::AddEventDatumSymbol;
  hooks.mpEndEvent = &EventLogMgr::EndEvent;
}

void EventLogMgr::Shutdown() {}

void EventLogMgr::ClearPendingEvents() { sOpenEvents = 0; }

void EventLogMgr::BeginEvent(const char*, int32_t) { ++sOpenEvents; }

void EventLogMgr::AddEventDatumInt(const char* name, int64_t value, int32_t level, uint32_t flags) {
  if (sOpenEvents > 0 && sDatumObserver) sDatumObserver(name, static_cast<double>(value), level, flags);
}

void EventLogMgr::AddEventDatumDouble(const char* name, double value, int32_t level, uint32_t flags) {
  if (sOpenEvents > 0 && sDatumObserver) sDatumObserver(name, value, level, flags);
}

void EventLogMgr::AddEventDatumString(const char* name, const String& value, int32_t level, uint32_t flags) {
  if (sOpenEvents > 0 && sSymbolDatumObserver) sSymbolDatumObserver(name, Symbol(value), level, flags);
}

void EventLogMgr::AddEventDatumSymbol(const char* name, const Symbol& value, int32_t level, uint32_t flags) {
  if (sOpenEvents > 0 && sSymbolDatumObserver) sSymbolDatumObserver(name, value, level, flags);
}

void EventLogMgr::EndEvent() {
  if (sOpenEvents > 0) --sOpenEvents;
}

int32_t EventLogMgr::GetOpenEventCount() { return sOpenEvents; }

void EventLogMgr::SetDatumObserver(DatumObserver observer) { sDatumObserver = observer; }

void EventLogMgr::SetSymbolDatumObserver(SymbolDatumObserver observer) { sSymbolDatumObserver = observer; }
