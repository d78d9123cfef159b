// SyncFs: the synchronised file system. Named sets of downloadable files
// ("file systems") live in a cache under the user's data folder and are
// brought in step with a JSON manifest that the online service publishes for
// each ("<endpoint><name>.json", fetched with "If-None-Match" once its ETag is
// known). A complete file system's folder is registered with the resource
// framer as one of its directories.
//
// Folders below the user data folder: "SyncFs/Data/<name>/" (the installed
// files under their manifest names), "SyncFs/Temp/" (downloaded contents,
// each named by the lower-case MD5 of its content, stored once per MD5) and
// "SyncFs/Meta/" ("<name>.json", the manifest the installed files follow,
// and "<name>.updated.json", a newer one not yet switched to).
//
// What holds whatever a manifest says: an entry's name is a plain file name
// of its folder and its MD5 is 32 hex digits, else the whole manifest is
// refused; content lengths are 32-bit. A manifest answered "304 Not
// Modified", or one equal to the current, means up to date: a complete file
// system reports success. A switch to a new manifest that fails puts the
// previous files back and keeps the previous manifest.
//
// Ownership: the one Manager (Get, until Destroy) owns its file systems; a file system owns
// its two manifests, which own their entries.
// Threads: scripts, Update, FinishJob and everything they call run on the
// main thread; one job at a time runs Sync (with its downloads) on an "IO"
// pool thread, and the HTTP client calls its progress function there. The
// manager's lock guards the queue, the busy flag and the job record; the
// worker is the only user of its file system while the job runs. The cancel
// flag is atomic. Scripts hear back only through queued script calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Periodic.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "online/Http_Curl.h"
#include "online/JsonEvent.h"
#include "resources/ResourceConcreteLocation.h"

class ResourceDirectory;

namespace SyncFs {

class Manager;

struct FileInfo {
  String mName;                  // "name": the file's resource name in its folder
  String mUrl;                   // "url": where the content comes from
  String mMd5;                   // "md5": lower-case hex MD5; the content's name in the temp folder
  int32_t mContentLength = 0;    // "content-length"
  FileInfo* mpNextSameMd5 = nullptr;  // the entry with this md5 added before this one
};

class Manifest {
 public:
  Manifest() = default;
  ~Manifest() { Clear(); }
  Manifest(const Manifest& other) { *this = other; }
  Manifest& operator=(const Manifest& other);   // entries copied in list order
  bool operator==(const Manifest& other) const; // both invalid, or the same entries (name, md5, length, url)
  bool operator!=(const Manifest& other) const { return !(*this == other); }

  void Add(FileInfo* entry);                    // appends; owns it
  void Clear();                                 // no entries, invalid, total 0
  const FileInfo* FindMd5(const String& md5) const;  // the newest entry of that md5, or null
  bool HasName(const String& name) const;

  uint32_t mTotal = 0;           // sum of the content lengths
  bool mbValid = false;
  String mFsk;                   // "fsk"
  String mETag;                  // the ETag it was served under
  List<FileInfo*> mFiles;        // document order
  Map<String, FileInfo*> mByMd5; // md5 -> newest entry with it
};

// Reads a manifest's JSON events: "fsk" and the "objects" entries.
class ManifestParser : public JsonEvent::Handler {
 public:
  explicit ManifestParser(Manifest& manifest) : mManifest(manifest) {}
  ~ManifestParser() override;
  void HandleEvent(const JsonEvent::Event& event) override;
  bool Finish(bool parsedOk);                   // the manifest's validity after the text ends

  // Parses a whole text or a resource into `manifest`, cleared first.
  static bool ParseText(Manifest& manifest, const char* text, size_t length);
  // An absent resource leaves the manifest unchanged and answers its validity.
  static bool ParseResource(Manifest& manifest, const Ptr<ResourceConcreteLocation>& location, const String& name);

 private:
  bool StackIs(const JsonEvent::Event* pattern, size_t count, size_t extra) const;

  Manifest& mManifest;
  std::vector<JsonEvent::Event> mStack;
  FileInfo* mpEntry = nullptr;   // the object element being read
  bool mbBadEntry = false;       // an entry broke the naming rules
  int32_t mDepth = 0;            // arrays and objects open
  bool mbTooDeep = false;        // nested past kMaxJsonDepth: the rest is not read
};

class FileSystem {
 public:
  enum State : int32_t { eState_Unchecked = 0, eState_Complete = 1, eState_Incomplete = 2 };

  FileSystem(ResourceDirectory* directory, const Ptr<ResourceConcreteLocation>& folder, const String& name,
             Manager* manager);
  ~FileSystem();

  bool IsReady() const { return mState == eState_Complete; }
  int32_t GetState() const { return mState; }
  String GetLastError() const { return mLastError; }
  uint64_t GetSize();                           // installed bytes plus the temp contents it lists
  const String& GetName() const { return mName; }
  const Manifest& GetCurrent() const { return mCurrent; }
  const Manifest& GetUpdated() const { return mUpdated; }
  const Ptr<ResourceConcreteLocation>& GetFolder() const { return mpFolder; }

  bool Validate();
  void BuildInstalledIndex();
  bool Install();
  void Uninstall();
  // Worker side: fetches the manifest with the given request headers
  // (upToDate: the answer was 304 or the same manifest on a complete file
  // system) and the missing contents.
  bool Sync(Manifest*& target, const String& progressName, const String& manifestUrl, const HttpHeaders& headers,
            bool& upToDate);
  bool DownloadFiles(const Manifest& manifest, const String& progressName);
  bool SwitchTo(const Manifest& manifest);
  bool Commit(Manifest* target);
  void Mount();
  // Syncs and commits at once on the calling thread (no progress), asking
  // the manager for the manifest's address and headers; true when a new
  // manifest was installed. The engine itself syncs through the queue.
  bool SyncNow();
  void UnloadAll();

 private:
  friend class Manager;

  int32_t mState = eState_Unchecked;
  uint64_t mLocalSize = 0;
  String mName;
  Manager* mpManager;
  Manifest mCurrent;
  Manifest mUpdated;
  String mLastError;
  ResourceDirectory* mpDirectory;
  Ptr<ResourceConcreteLocation> mpFolder;
  bool mbIndexed = false;
  Map<Symbol, String> mInstalled;               // installed resource name -> md5
};

struct Request {
  String mName;
  String mCompletion;            // Lua function names; empty: none
  String mProgress;
};

class Manager : public Periodic {
 public:
  static Manager& Get();                        // made on first use; Initialize runs lazily
  static Manager* Find();                       // null until first used
  // At engine shutdown: ends the job, frees everything. A job still running
  // after the reset's wait keeps the manager: it is left behind, inert.
  static void Destroy();
  // True while the job of any manager left behind by Destroy still runs:
  // it reads its file system's folders through their resource directories,
  // which must outlive it.
  static bool IsJobLeftRunning();

  // Builds the folders and file systems from the user data folder; false
  // (nothing made) when there is none.
  bool Initialize();
  bool EnsureInitialized();                     // Initialize once
  // Cancels and waits for the running job, then frees the file systems and
  // folders; false (nothing freed) when the job is still running after the
  // wait.
  bool Reset();
  FileSystem* GetOrCreateFileSystem(const String& name);   // null for a name that is no plain file name
  void QueueRequest(const String& name, const String& completion, const String& progress);
  void Update() override;                       // each frame: finishes the job, starts the next
  void Cancel();
  uint64_t GetSize(const String& name);
  void Erase(const String& name);
  String GetETag(const String& name);
  void SetETag(const String& name, const String& etag);
  // The endpoint: the preference "Kestrove SyncFs URL", else the origin of
  // "Kestrove API URL" + "/syncfs"; then "/1/syncfs/" + name + ".json".
  // Empty when neither is configured. Main thread.
  String GetManifestURL(const String& name);
  // The manifest request's headers: "If-None-Match" with the name's ETag
  // when there is one and the file system has a manifest to keep.
  HttpHeaders GetManifestHeaders(const String& name, bool haveManifest = true);
  bool EnsureReady(const String& name, bool skipInstall);
  bool EnsureAllReady(bool skipInstall);
  bool IsBusy();

  static bool IsCancelled();
  static bool IsSafeName(const String& name);   // a plain folder and file name

  const Ptr<ResourceConcreteLocation>& GetTemp() const { return mpTemp; }
  const Ptr<ResourceConcreteLocation>& GetMeta() const { return mpMeta; }
  const String& GetDataPath() const { return mDataPath; }

 private:
  struct Job {
    String mCompletion;
    String mProgress;
    FileSystem* mpFileSystem = nullptr;
    Manifest* mpTarget = nullptr;
    String mManifestUrl;
    HttpHeaders mManifestHeaders;              // taken on the main thread, as the URL
    bool mbUpToDate = false;
    std::atomic<bool> mbDone{false};
    bool mbResult = false;
  };

  Manager();
  ~Manager() override;
  void ScanManifests();
  bool StartJob(const Request& request);
  bool FinishJob();
  static void RunJob(void* manager);

  bool mbInitialized = false;
  String mDataPath;
  Ptr<ResourceConcreteLocation> mpData, mpMeta, mpTemp;
  Map<String, String> mETags;
  Map<String, FileSystem*> mFileSystems;
  HttpHeaders mHeaders;
  bool mbBusy = false;
  bool mbLeftBehind = false;                    // Destroy let go of it while a job ran: it does nothing more
  std::vector<Request> mQueue;
  std::recursive_mutex mLock;
  Job mJob;
};

// Operations on locations (with ComputeResourceMD5 and
// CopyResourceBetweenLocations of resources/ResourceMD5.h).
void DeleteResourceAndUnload(const Ptr<ResourceConcreteLocation>& location, const String& name);
void UnloadCachedResource(const String& name);

// The transfer cancel flag: true asks every download to stop until the next
// request is queued.
void SetCancelRequested(bool cancel);
bool IsCancelRequested();

}  // namespace SyncFs
