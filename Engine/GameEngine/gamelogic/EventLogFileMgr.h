// EventLogFileMgr: holds the session logs' files (".estore" and ".epage" in
// "<User>/") under a byte budget, deleting the oldest before a new one is
// written, and keeps the deletion list "elfdl.prop" (key "FileList", a
// Set<String>): log files uploaded to the maker's service, deleted at the
// next start.
//
// File names sort as byte strings, so older sessions (lower boot time in the
// name) come first, and a log's pages before its storage file. The current
// session's storage file is never deleted.
//
// Ownership: one global instance (Create/Destroy); it holds the "<User>/"
// location and the deletion list's handle.
// Threads: the lock guards the pending names, the deletion-list work and the
// scans. Upload completions on any thread call RecordUploadedFile, which
// reaches the instance under a lock of its own that Destroy also takes: a
// completion never meets a deleted instance. One that comes after Destroy
// (the network stops later in the engine's shutdown) keeps its name for
// SaveLateUploads, which the engine calls once the network has stopped.
// MakeRoom and RecordFileSize run on the thread that saves a log (the main
// thread).
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "resources/ResourceConcreteLocation.h"

class EventLogFileMgr {
 public:
  static constexpr double kSaveInterval = 30.0;   // seconds between writes of the deletion list

  struct FileEntry {
    String mName;
    int32_t mSize = 0;
  };

  static void Create();                           // the global instance (disabled) when missing
  static void Destroy();                          // saves pending names, releases the list, deletes the instance
  static EventLogFileMgr* Get();                  // main thread
  // An upload's completion, on any thread: the name joins the instance's
  // pending names, or, after Destroy of an enabled instance, those of
  // SaveLateUploads; otherwise it is dropped.
  static void RecordUploadedFile(const String& name);
  // Once no completion can come: the names recorded since Destroy go into
  // the deletion list on disk (opened as Configure opens it); later ones are
  // dropped.
  static void SaveLateUploads();

  void Configure(int32_t budget, const std::vector<String>& baseNames, const String& currentLog);
  void Rescan();                                  // the file list and total from the files on disk
  void DeleteUploadedAndRescan();                 // deletes what "FileList" names, empties and saves it, rescans
  bool MakeRoom(const String& name, int32_t size);   // deletes oldest files until size fits; true when it fits
  bool RecordFileSize(const String& name, int32_t size);  // a file just written; false while disabled
  void AddUploadedFile(const String& name);       // pending until the deletion list is saved
  void Update();                                  // per frame: SaveDeletionList when enabled
  void SaveDeletionList(bool force = false);      // pending names into "FileList" (force: whatever the time)

  bool IsEnabled() const { return mbEnabled; }
  int32_t GetTotal() const { return mTotal; }
  int32_t GetBudget() const { return mBudget; }
  const std::vector<FileEntry>& GetFileList() const { return mFiles; }
  Set<String> GetPendingFiles();
  Set<String> GetDeletionList();                  // "FileList" as stored now
  void SetClock(int64_t (*clock)());              // tests: the counter read for the 30 s rule; null restores it

 private:
  EventLogFileMgr() = default;
  ~EventLogFileMgr() = default;
  void RescanLocked();
  bool WriteDeletionList(const Set<String>& names);

  bool mbEnabled = false;
  int32_t mBudget = 0;
  int32_t mTotal = 0;
  Ptr<ResourceConcreteLocation> mpLocation;
  Set<String> mBaseNames;
  String mProtectedFile;
  std::vector<FileEntry> mFiles;
  int64_t mLastSave = 0;                          // performance counter at the last write of the list
  int64_t (*mpClock)() = nullptr;
  CriticalSection mLock;
  Set<String> mPending;
  Handle<PropertySet> mhDeletionList;
};
