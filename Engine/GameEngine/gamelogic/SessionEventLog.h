// SessionEventLog: event logs whose storage file is named after a base name
// and the moment the process started ("<base>_<boot time>.estore" in
// "<User>/"), so every run writes its own file; and the engine's own session
// log "session", opened at start-up, which keeps what matters about a play
// session (new games, loads and saves, scene opens, dialog nodes, HTTP
// requests, achievements and the shutdown).
//
// The boot time is the calendar time in whole seconds taken when the engine
// first initialises; it is also the session id of new event storages and
// stays the same across engine restarts within one process.
//
// Ownership: the storages belong to the object cache, the stores to the
// event-log registry (EventLogStoreMgr).
// Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"

class SessionEventLog {
 public:
  static constexpr int32_t kEngineLogBudget = 10485759;    // bytes: one under 10 MiB

  static void SetBootTime(int64_t seconds);                 // kept only while the boot time is still 0
  static int64_t GetBootTime();
  static String MakeLogName(const String& base);            // base + "_" + boot time in decimal
  static bool Create(const String& base, const Set<Symbol>& eventKeys, const Set<Symbol>& storedKeys);
  static void OpenEngineLog();                              // the engine's "session" log, at start-up
  static Set<Symbol> GetEngineLogKeys();                    // the fifteen keys of the engine's log
};
