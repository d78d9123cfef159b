// EventLogMgr: the event-log manager's globals: the datum keys that name an
// agent and a controller in an event, and the per-thread slot that holds each
// thread's event state (its stack of open events and the heap they are built
// in).
//
// Provisional: the manager itself (its registry of event logs, events, their
// keys and values, and the operations that open, fill and close them) does
// not exist yet. Only the globals are here, with the record that the slot
// holds and its release.
//
// Ownership: the keys and the slot are static objects made before the
// program's entry; a thread's state record belongs to the per-thread system
// once stored in the slot, which passes it to DestroyThreadState when the
// thread's data is released or the per-thread system shuts down.
// Threads: any thread; each thread reads and writes only its own state.
#pragma once

#include <cstdint>

#include "core/LinearHeap.h"
#include "core/String.h"
#include "core/Symbol.h"

class EventLoggerEvent;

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

  static EventThreadContext* GetThreadContext(bool create);  // the calling thread's, made when asked; null without per-thread data
  static void DestroyThreadState(void* record);              // the slot's release: frees the heap's pages, then the record; null ignored

  // Provisional: the manager's start-up, shutdown and the recording of
  // events. Until the event logs exist, an event is only counted open and
  // closed, and each datum added to an open event is handed to the datum
  // observer of its kind (when one is set) and dropped.
  static void Initialize();                                  // hands the event calls to animation, chores and dialogs (EventLogHooks)
  static void Shutdown();                                    // nothing yet
  static void ClearPendingEvents();                          // forgets the open-event count
  static void BeginEvent(const char* sourceFile, int32_t line);
  static void AddEventDatumInt(const char* name, int64_t value, int32_t level, uint32_t flags);
  static void AddEventDatumDouble(const char* name, double value, int32_t level, uint32_t flags);
  static void AddEventDatumString(const char* name, const String& value, int32_t level, uint32_t flags);  // kept as its Symbol
  static void AddEventDatumSymbol(const char* name, const Symbol& value, int32_t level, uint32_t flags);
  static void EndEvent();
  static int32_t GetOpenEventCount();
  using DatumObserver = void (*)(const char* name, double value, int32_t level, uint32_t flags);
  static void SetDatumObserver(DatumObserver observer);      // null stops it
  using SymbolDatumObserver = void (*)(const char* name, const Symbol& value, int32_t level, uint32_t flags);
  static void SetSymbolDatumObserver(SymbolDatumObserver observer);  // text data; null stops it
};
