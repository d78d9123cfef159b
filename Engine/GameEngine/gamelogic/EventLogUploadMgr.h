// EventLogUploadMgr: sends the session logs' pages to the maker's service as
// network-resource uploads ("elog_" + the log's name in lower case), each page
// written as JSON into a temporary file in "<Temp>/" first. It tracks which
// files went up in this run, so a file is sent once per run, and hands the
// names of finished files to the deletion list (EventLogFileMgr), so they are
// deleted at the next start.
//
// File states: 0 (absent) not sent in this run, 1 queued, 2 finished or
// nothing to send. States live in memory only.
//
// Ownership: one global instance (Create/Destroy).
// Threads: the scans run on the main thread with recording suspended; the
// upload completion runs on the network worker and reaches this manager and
// the file manager only under their locks, so it may come after either is
// destroyed (the network stops later in the engine's shutdown): its state is
// then dropped, and its name still goes to the deletion list
// (EventLogFileMgr::RecordUploadedFile).
#pragma once

#include <cstdint>
#include <map>

#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "handles/Handle.h"

class EventStorage;
class NetworkResourceInfo;

class EventLogUploadMgr {
 public:
  static void Create();
  static void Destroy();
  static EventLogUploadMgr* Get();
  static void SetConnectionTest(bool (*test)());          // the platform's internet test; null: not connected

  void SetEnabled(bool enabled) { mbEnabled = enabled; }
  bool IsEnabled() const { return mbEnabled; }
  bool RegisterForUpload(const String& baseName);         // true
  int32_t GetFileState(const String& name);
  void SetFileState(const String& name, int32_t state);
  bool ProcessUploads(bool doNotStart);                   // every registered log; true when something was queued
  bool UploadLogFiles(const String& baseName, bool doNotStart);
  bool UploadStorage(const String& logName, const Handle<EventStorage>& storage, bool skipCurrentPage,
                     bool doNotStart);
  static void OnUploadFinished(NetworkResourceInfo* record, const String& error, void* fileName);

 private:
  EventLogUploadMgr() = default;
  ~EventLogUploadMgr() = default;

  bool mbEnabled = false;
  Set<String> mBaseNames;
  std::map<String, int32_t> mStates;
  CriticalSection mLock;
};

namespace EventLogUpload {
String MakeStem(const String& storageName);               // the storage's file name without its extension
String MakeResourceName(const String& logName);           // "elog_" + the name in lower case
// Writes the storage's pages (and, unless skipped, its current page) as JSON
// temporary files and queues them. Tracked: with states and the completion.
bool QueueStorage(const String& logName, EventStorage& storage, bool skipCurrentPage, bool tracked);
}  // namespace EventLogUpload
