// ResourceUserSpace and the resource spaces: the per-user writable areas that
// start-up maps into the location tree. The platform makes the concrete
// locations "<User>/" (the user's data folder) and "<Temp>/" (scratch files)
// when the engine asks for them with the preferences' project name
// (GameEngine::InitializeUserLocation and InitializeTempLocations);
// the set "User Data" puts "<User>/" under the logical location "<User>",
// which the master "<>" holds under the key "User" at priority 10000, and the
// set "Temp Space" puts "<Temp>/" under "<Temp>" (not attached to the master).
// "<DiskCache>/" gets no logical location; "<CloudUserSpace>/" is made by the
// cloud service where there is one.
//
// The user space remembers which location holds the user's files: the one
// registered as "<CloudUserSpace>/" when there is one, else "<User>/". It
// also carries out the cloud synchronisation's file transfers: the cloud
// service queues one request per file to upload or download (QueueTransfer),
// and each frame Update completes the finished transfer and starts the next
// one, newest first, as a job on the "HTTP" pool. A download is written
// under the server's hash, checked against the announced size and MD5 and
// only then moved to its file name, so a failed or forged download never
// replaces a file; downloadable content ("contentdlc") is written and checked
// under its file name in the user space's location and stays there. Every
// request ends with its completion function: with an
// empty message on success, else with the reason (a request that cannot
// start, or that is dropped at shutdown, too).
//
// The HTTP client lies above this layer: the online services fill
// TransferHooks when they start; without them every transfer fails.
//
// Ownership: one user space, made by Initialize and freed by Shutdown; the
// logical locations made here live in the global location list.
// Threads: Initialize, Shutdown and the space sets run on the main thread;
// GetLocation may be called from any thread (the space's own lock guards the
// location, independent of the resource-system lock).
#pragma once

#include <atomic>
#include <vector>

#include "core/CriticalSection.h"
#include "core/String.h"
#include "handles/Ptr.h"
#include "resources/CloudFileInfo.h"
#include "resources/ResourceConcreteLocation.h"

class ResourceUserSpace {
 public:
  // Called on the main thread when a transfer ends: the file record, the
  // message (empty on success) and the user data.
  using TransferCompletion = void (*)(CloudFileInfo* file, const String& message, void* userData);
  // Called on the transfer thread with the bytes moved and expected; true
  // asks the transfer to stop.
  // Two counts (done, total), as the HTTP transfers report them: there is
  // nothing else to pass on.
  using TransferProgress = bool (*)(CloudFileInfo* file, int64_t now, int64_t total, void* userData);
  // What a transfer asks of the HTTP client. Upload sends the resource to the
  // URL (the answer's body in `answer`); Download fetches the URL into the
  // resource, resuming a shorter one, and gives the content's MD5. Both carry
  // the service headers and answer false with the reason in `error`.
  struct TransferHooks {
    bool (*mpUpload)(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                     int64_t size, String& answer, String& error,
                     bool (*progress)(void* context, int64_t now, int64_t total), void* context) = nullptr;
    bool (*mpDownload)(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                       int64_t size, String& md5, String& error,
                       bool (*progress)(void* context, int64_t now, int64_t total), void* context) = nullptr;
    bool (*mpIsShuttingDown)() = nullptr;   // true stops every running transfer
  };
  static void SetTransferHooks(const TransferHooks& hooks);  // any thread; empty hooks: transfers fail

  // One queued transfer. The file record and the sync record belong to the
  // cloud service, which keeps them until the completion has run.
  struct TransferRequest {
    CloudFileInfo* mpFile = nullptr;
    void* mpSyncRecord = nullptr;            // the cloud location; handed back as nothing but identity
    int32_t mSyncType = eCloudTypeUserDataSync;  // CloudSyncType of the location
    Symbol mLocationName;                    // concrete location of the location's files
    TransferCompletion mpCompletion = nullptr;
    TransferProgress mpProgress = nullptr;
    void* mpUserData = nullptr;
  };

  static void Initialize();                                  // makes the space once; binds its location again
  static void Shutdown();                                    // drops pending transfers (with their completions); frees the space

  void GetLocation(Ptr<ResourceConcreteLocation>& out);      // counted copy; null when none
  bool IsBusy();                                             // a transfer is under way

  void QueueTransfer(const TransferRequest& request);        // any thread
  void Update();                                             // main thread, once per frame
  // Ends every transfer of one sync record: the queued ones are dropped and
  // a running one is stopped and waited for (at most a few seconds); each
  // completion gets `message`. Afterwards no function of that record is
  // called again. A null record ends every transfer. Main thread.
  void CancelTransfers(void* syncRecord, const String& message);
  int32_t GetPendingCount();                                 // requests queued, not started

  // The file's local state before a sync request: size, MD5, new, changed,
  // deleted or unchanged (the hash of the previous refresh becomes mPrevHash).
  static void RefreshFileState(CloudFileInfo& file, const Ptr<ResourceConcreteLocation>& location);
  static String ComputeMD5(const String& name, const Ptr<ResourceConcreteLocation>& location);

 private:
  // The transfer under way. The job reads only the copies taken when it
  // started and writes only the result fields, done last.
  struct CurrentTransfer {
    TransferCompletion mpCompletion = nullptr;
    TransferProgress mpProgress = nullptr;
    void* mpUserData = nullptr;
    CloudFileInfo* mpFile = nullptr;
    void* mpSyncRecord = nullptr;
    Ptr<ResourceConcreteLocation> mpTransferLocation;
    Ptr<ResourceConcreteLocation> mpUserLocation;
    int32_t mSyncType = 0;
    int32_t mAction = eCloudActionNone;
    String mFileName, mUrl, mServerHash;
    int64_t mSize = 0, mServerSize = 0;
    std::atomic<bool> mbDone{false};
    std::atomic<bool> mbCancel{false};       // the progress hook stops the transfer
    bool mbSucceeded = false;
    String mResult;
  };

  ResourceUserSpace() = default;
  ~ResourceUserSpace() = default;
  void ClearCurrentTransfer();                               // nothing under way
  bool StartTransfer(const TransferRequest& request, String& reason);
  static void TransferJob(void* transfer);                   // "HTTP" pool thread
  bool CompleteTransfer();                                   // main thread, under the lock
  static bool TransferProgressHook(void* transfer, int64_t now, int64_t total);
  void FinishCurrent();                                      // CompleteTransfer, then idle

  CriticalSection mLock;
  bool mbBusy = false;
  bool mbCompleting = false;                                 // the current transfer's completion is running
  Ptr<ResourceConcreteLocation> mpLocation;
  std::vector<TransferRequest> mPending;
  CurrentTransfer mCurrent;
};

ResourceUserSpace* GetUserSpace();                            // null before Initialize and after Shutdown

// The space sets: each takes the concrete location ("<User>/" or "<Temp>/")
// and maps it into its logical location.
void CreateUserDataPatchSet(Ptr<ResourceConcreteLocation> location);
void CreateTempSpacePatchSet(Ptr<ResourceConcreteLocation> location);

// User space: the spaces' concrete locations ("<CloudUserSpace>/", "<User>/",
// "<Temp>/", "<DiskCache>/"), every folder location over a folder inside one
// of their folders, and every archive or bundle location whose file lies in
// user space. Players and downloads write there (save games, preferences,
// synchronised files), so no script is ever loaded from it: script lookups
// use ResourceLocateGameDataLocation, which passes user space by.
bool ResourceIsUserSpaceFolder(const String& path);                   // the folder (any spelling) is inside a space's folder
bool ResourceIsUserSpaceLocation(ResourceConcreteLocation* location);  // as above; false for null
// The master's lookup of a resource (highest priority first, as
// ResourceLogicalLocation::LocateConcreteLocation) skipping user-space
// locations and everything attached below them; null when none holds it.
Ptr<ResourceConcreteLocation> ResourceLocateGameDataLocation(const Symbol& name);
