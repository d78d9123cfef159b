// NetworkCloudSyncFileManager: keeps named sets of files (cloud locations) in
// step with the "cloudsync" service: the player's saved data ("<User>/") and
// downloadable content (the user space's location, normally
// "<CloudUserSpace>/" over the "Net/" folder of the user data folder).
//
// A sync refreshes the local state of every file of a location (size, MD5,
// new/changed/deleted/unchanged), posts one JSON request, applies the
// service's verdict per file (upload, download, delete; a conflict or error
// blocks the whole location), lets the user space carry out the transfers
// one at a time, and keeps the last fully carried-out verdict as the
// location's manifest "<name>.mft" in "<User>/".
//
// What the client holds to whatever the service answers: a server's file
// names become paths only when they are plain names inside the location and
// its hashes only when they are 32 hex digits; engine-private files (the
// credential store, preferences, manifests, event logs) are never listed,
// uploaded or deleted; a "delete" verdict removes only a file that the
// location tracked and found at its last refresh; manifests are written to
// a temporary name and renamed; a location with a request in flight or
// transfers under way refuses another sync.
//
// Ownership: the singleton (Create/Destroy) owns its locations and their
// file records; the request job owns its context until the response is
// handed over; callbacks' user data belong to the caller of Sync.
// Threads: everything runs on the main thread. The request job runs on the
// "HTTP" pool and only hands its response over (under the manager's
// response lock); Update handles it on the next frame. A transfer's progress
// runs on the transfer thread and touches only the location's progress
// counters, which nothing else writes while a transfer of it runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "online/Http_Curl.h"
#include "resources/CloudFileInfo.h"

class HttpRequestJob;

// (location name, error text (empty on success), flag, user data)
using CloudSyncCompletionFn = void (*)(const String& location, const String& error, bool flag, void* userData);
// (location name, finished, done bytes, total bytes, user data) -> true stops the running transfer
using CloudSyncProgressFn = bool (*)(const String& location, bool finished, int64_t done, int64_t total,
                                     void* userData);

const char* CloudSyncTypeText(int32_t type);       // "userdatasync" ... "contentdlc"; "" for others
const char* CloudFileStateText(int32_t state);     // "new" ... "unchanged"; "" for others
const char* CloudFileActionText(int32_t action);   // "upload" ... "error"; "error" for others
bool CloudSyncTypeFromText(const char* text, int32_t& type);   // false for an unknown text
int32_t CloudFileActionFromText(const char* text);             // exact; eCloudActionError for any other

// Files of "<User>/" that belong to the engine and never take part in a sync.
bool IsEnginePrivateFile(const String& name);

enum CloudLocationFlags : uint32_t {
  eCloudSynced = 1,              // a response was applied after a request
  eCloudPendingActions = 2,      // the applied verdict has actions still to carry out
  eCloudError = 4,               // a document, parse or start failed
  eCloudBusy = 8,                // transfers are queued or running
  eCloudTransferFailed = 16,     // a transfer of the current sync failed
  eCloudRequestInFlight = 32,    // a sync request has been posted and not answered
  eCloudErased = 64,             // being erased, or erased while a transfer still used it (kept, unlisted, until it ends)
};

struct CloudLocation {
  String mName;                  // location name: map key, "location" of the documents, manifest base name
  Symbol mLocationName;          // concrete location of its files
  int32_t mErrorCount = 0;       // "errors" of the last applied response
  int32_t mConflictCount = 0;    // "conflicts" of the last applied response
  Map<String, CloudFileInfo> mFiles;         // by name
  uint32_t mFlags = 0;           // CloudLocationFlags
  String mErrorText;             // the last failure's text
  int32_t mType = eCloudTypeUserDataSync;    // CloudSyncType
  int32_t mPendingTransfers = 0; // queued and not yet completed
  CloudSyncCompletionFn mCompletionCallback = nullptr;
  CloudSyncProgressFn mProgressCallback = nullptr;
  void* mCompletionUserData = nullptr;
  void* mProgressUserData = nullptr;
  int64_t mTotalBytes = 0;       // bytes of the current sync's transfers
  int64_t mDoneBytes = 0;        // of those, done; written by the transfer thread while transfers run
  String mPendingResponse;       // applied response with actions left; the manifest once they are done
  // The running download and its last reported byte count, which starts at
  // the file's local size before the download (kept per file in
  // mDownloadBase when the transfers are queued): the done count grows by
  // the download's growth over the old file, as the total counted it.
  // Written by the transfer thread only while transfers run.
  const CloudFileInfo* mpLastTransferFile = nullptr;
  int64_t mLastTransferBytes = 0;
  std::map<const CloudFileInfo*, int64_t> mDownloadBase;
  uint32_t mGeneration = 0;      // tells a request's answer from one for an erased namesake
};

// Registered with the object operations only (no member descriptions).
template <> struct MetaTypeName<CloudLocation> { static constexpr MetaName kName{"CloudLocation"}; };
template <> struct MetaBuilder<CloudLocation> { static void BuildTypeDescription(MetaClassDescription&) {} };

class NetworkCloudSyncFileManager {
 public:
  using CloudFileInfo = ::CloudFileInfo;
  static constexpr int32_t kRequestTimeout = 600;   // seconds

  static void Create();                          // makes the singleton once and runs Initialize
  // Ends every transfer and deletes the singleton; when a transfer is still
  // running after the user space's wait, the manager is left behind, inert,
  // for it to finish on (the process is ending).
  static void Destroy();
  static NetworkCloudSyncFileManager* Get();     // null before Create and after Destroy

  void Initialize();                             // "<CloudUserSpace>/" over the user data folder's "Net/"
  void Update();                                 // main thread, each frame: restores manifests, handles answers

  CloudLocation* FindLocation(const String& name);
  bool HasLocation(const String& name);
  bool AddLocation(const String& name, int32_t type, const Set<String>& patterns);
  bool Sync(const String& name, bool autoStart, CloudSyncCompletionFn completion, void* completionUserData,
            CloudSyncProgressFn progress, void* progressUserData);
  bool Refresh(CloudLocation& location);
  bool StartTransfers(CloudLocation& location);
  String GetConflictStatus(const String& name);  // "Conflict" or empty
  int64_t GetLocalSize(const String& name);
  bool Erase(const String& name);
  String GetPatchPath();

  // The documents and the manifest file (the records' JSON forms).
  static void BuildSyncRequest(const CloudLocation& location, String& out);
  static bool ParseSyncResponse(CloudLocation& location, const String& text);
  static bool ReadManifest(const CloudLocation& location, String& out);
  static bool WriteManifest(const CloudLocation& location, const String& text);

  // Handed to the request job and the user space.
  static void OnSyncResponse(HttpRequestJob* job, void* context);      // "HTTP" pool thread
  static bool OnTransferProgress(CloudFileInfo* file, int64_t now, int64_t total, void* location);  // transfer thread
  static void OnTransferComplete(CloudFileInfo* file, const String& error, void* location);         // main thread

  const Map<String, CloudLocation>& GetLocations() const { return mLocations; }

 private:
  NetworkCloudSyncFileManager() = default;
  ~NetworkCloudSyncFileManager();

  struct Answer {                                // a sync response handed over to the main thread
    String mLocation;
    uint32_t mGeneration = 0;
    bool mbAutoStart = false;
    String mBody;                                // the response text
    String mError;                               // the request's error text
    HttpHeaders mHeaders;                        // the answer's headers (its item key)
  };
  void RestoreLocations();                       // the manifests in "<User>/", once it exists
  void HandleAnswer(const Answer& answer);
  void Report(CloudLocation& location, const String& error, bool flag);

  // Ends every location's transfers; false when the user space still runs
  // one after its wait.
  bool EndTransfers();
  void FreeErasedWhenIdle();                     // the erased records no transfer uses any more

  Map<String, CloudLocation> mLocations;
  // Erased locations that a running transfer still uses (with their file
  // records): freed once the user space is idle.
  std::vector<Map<String, CloudLocation>::node_type> mErased;
  String mCloudUserSpacePath;
  bool mbRestored = false;
  uint32_t mNextGeneration = 1;
  std::mutex mAnswerLock;                        // guards mAnswers
  std::vector<Answer> mAnswers;
};
