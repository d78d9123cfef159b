// SyncFs: the cloud-synchronised file systems. What is here is what other
// parts of the engine ask of them: whether a file system's last
// synchronisation succeeded, and the process-wide flag that asks a running
// transfer to stop.
//
// Threads: the cancel flag is written by scripts on the main thread and read
// by the transfer's progress callback on the transfer thread, so it is
// atomic; a file system's state word belongs to the thread that synchronises
// it.
#pragma once

#include <atomic>
#include <cstdint>

namespace SyncFs {

// Provisional: only the synchronisation state is built; the file list,
// the transfers and the per-name manager come with the online services.
class FileSystem {
 public:
  enum State : int32_t { eState_New = 0, eState_Synced = 1, eState_Failed = 2 };

  // True only when the last synchronisation succeeded.
  bool IsSynced() const { return mState == eState_Synced; }
  void SetState(int32_t state) {
    if (mState != state) mState = state;
  }
  int32_t GetState() const { return mState; }

 private:
  int32_t mState = eState_New;  // 0 made, 1 last synchronisation succeeded, 2 it failed
};

// The transfer cancel flag: true asks the running transfer to stop; the
// transfer's progress callback answers it on every report.
void SetCancelRequested(bool cancel);
bool IsCancelRequested();

}  // namespace SyncFs
