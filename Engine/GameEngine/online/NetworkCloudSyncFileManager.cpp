// NetworkCloudSyncFileManager: locations, the sync request and its answer,
// the transfers' start, progress and completion.
#include "online/NetworkCloudSyncFileManager.h"

#include "online/BulkDocumentRequest.h"
#include "online/CloudTransfers.h"
#include "online/HttpRequestJob.h"
#include "online/ServiceHeaders.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourceUserSpace.h"

namespace {

NetworkCloudSyncFileManager* sCloudSync = nullptr;

// What a posted request carries to its answer.
struct SyncRequestContext {
  String mLocation;
  uint32_t mGeneration = 0;
  bool mbAutoStart = false;
};

Ptr<ResourceConcreteLocation> FilesLocation(int32_t type) {
  if (type == eCloudTypeContentPatch || type == eCloudTypeContentDLC) {
    Ptr<ResourceConcreteLocation> space;
    if (ResourceUserSpace* userSpace = GetUserSpace()) userSpace->GetLocation(space);
    return space;
  }
  return ResourceConcreteLocation::Find(Symbol("<User>/"));
}

// The request body: one document, keyed by the location's name.
bool MakeSyncBody(const String& name, const String& document, String& body) {
  BulkDocumentRequest request;
  if (!request.AddDocument(name, document)) return false;
  request.CloseBody();
  body = request.GetBody();
  return true;
}

// The location's document of a bulk answer: empty error text and the
// document, or the reason there is none ("NoDocument", a failed document's
// status, or the answer's own error).
String ReadSyncDocument(const String& body, const HttpHeaders& headers, const String& name, String& document,
                        bool& noDocument, bool& failed) {
  noDocument = false;
  failed = false;
  BulkDocumentRequest request;
  const String parseError = request.ParseResponse(body, ServiceHeaders::GetItemKey(headers));
  const auto found = request.GetDocuments().find(name);
  if (found == request.GetDocuments().end() || !found->second) {
    noDocument = true;
    return String("NoDocument");
  }
  const NetworkDocument& entry = *found->second;
  if (entry.mFlags & NetworkDocument::eFailed) {
    failed = true;
    if (!entry.mStatus.empty()) return entry.mStatus;
    return parseError.empty() ? String("Failed") : parseError;
  }
  if (!(entry.mFlags & NetworkDocument::eReceived)) {
    noDocument = true;
    return String("NoDocument");
  }
  return request.ReadDocument(name, document);
}

}  // namespace

void NetworkCloudSyncFileManager::Create() {
  if (sCloudSync) return;
  sCloudSync = new NetworkCloudSyncFileManager;
  InstallCloudTransferHooks();
  sCloudSync->Initialize();
}

void NetworkCloudSyncFileManager::Destroy() {
  NetworkCloudSyncFileManager* manager = sCloudSync;
  if (!manager) return;
  sCloudSync = nullptr;
  // A transfer that did not stop still works on its location's records.
  if (manager->EndTransfers()) delete manager;
  RemoveCloudTransferHooks();
}

NetworkCloudSyncFileManager* NetworkCloudSyncFileManager::Get() { return sCloudSync; }

NetworkCloudSyncFileManager::~NetworkCloudSyncFileManager() { EndTransfers(); }

bool NetworkCloudSyncFileManager::EndTransfers() {
  // Every transfer of every location ends before its records go.
  ResourceUserSpace* userSpace = GetUserSpace();
  if (!userSpace) return true;
  for (auto& [name, location] : mLocations) userSpace->CancelTransfers(&location, String("Shutdown"));
  for (auto& erased : mErased) userSpace->CancelTransfers(&erased.mapped(), String("Shutdown"));
  if (userSpace->IsBusy()) return false;
  mErased.clear();
  return true;
}

void NetworkCloudSyncFileManager::FreeErasedWhenIdle() {
  if (mErased.empty()) return;
  ResourceUserSpace* userSpace = GetUserSpace();
  if (!userSpace || !userSpace->IsBusy()) mErased.clear();
}

void NetworkCloudSyncFileManager::Initialize() {
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  const String folder = String(ProgramServices::GetExecutablePath()).FileName();
  const String user = program.mGetUserDataPath ? program.mGetUserDataPath(folder) : String();
  if (user.empty()) return;
  const String path = ResourceDirectory::MakeDirectoryPath(user) + "Net/";
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<CloudUserSpace>/"), path, true);
  if (!location) return;
  mCloudUserSpacePath = path;
  if (ResourceFramer* framer = ResourceFramer::Get()) {
    // Downloaded content gives data, never description scripts.
    framer->ExcludeDescriptionScripts(path);
    framer->AddPendingDirectory(ResourceDirectory::GetOrCreate(path, true));
  }
}

void NetworkCloudSyncFileManager::RestoreLocations() {
  const Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  if (!user) return;
  mbRestored = true;
  Set<String> names;
  const String mask("*.mft");
  user->GetResourceNameStrings(names, &mask);
  for (const String& file : names) {
    const String name = file.Substr(0, file.size() - 4);
    if (name.empty() || mLocations.count(name)) continue;
    CloudLocation location;
    location.mName = name;
    String text;
    if (!ReadManifest(location, text) || !ParseSyncResponse(location, text)) continue;
    const Ptr<ResourceConcreteLocation> files = FilesLocation(location.mType);
    if (files) location.mLocationName = files->GetName();
    location.mGeneration = mNextGeneration++;
    mLocations[name] = location;
  }
}

void NetworkCloudSyncFileManager::Update() {
  FreeErasedWhenIdle();
  if (!mbRestored) RestoreLocations();
  std::vector<Answer> answers;
  {
    std::lock_guard<std::mutex> lock(mAnswerLock);
    answers.swap(mAnswers);
  }
  for (const Answer& answer : answers) HandleAnswer(answer);
}

CloudLocation* NetworkCloudSyncFileManager::FindLocation(const String& name) {
  const auto found = mLocations.find(name);
  return found == mLocations.end() ? nullptr : &found->second;
}

bool NetworkCloudSyncFileManager::HasLocation(const String& name) { return FindLocation(name) != nullptr; }

bool NetworkCloudSyncFileManager::AddLocation(const String& name, int32_t type, const Set<String>& patterns) {
  // The name also names the manifest file in "<User>/".
  if (HasLocation(name) || !IsSafeCloudFileName(name + ".mft") || type < 0 || type > 3) return false;
  CloudLocation& location = mLocations[name];
  location.mName = name;
  location.mType = type;
  location.mGeneration = mNextGeneration++;
  const Ptr<ResourceConcreteLocation> files = FilesLocation(type);
  if (!files) return false;
  location.mLocationName = files->GetName();
  if (type == eCloudTypeUserDataSync || type == eCloudTypeUserDataStore) {
    Set<String> found;
    if (patterns.empty()) {
      files->GetResourceNameStrings(found, nullptr);
    } else {
      for (const String& pattern : patterns) files->GetResourceNameStrings(found, &pattern);
    }
    for (const String& listed : found) {
      String file = listed;
      while (!file.empty() && (file[file.size() - 1] == '\n' || file[file.size() - 1] == '\r')) file.resize(file.size() - 1);
      // The engine's own files never take part, whatever the patterns say.
      if (!IsSafeCloudFileName(file) || IsEnginePrivateFile(file)) continue;
      location.mFiles[file].mName = file;
    }
  }
  return true;
}

bool NetworkCloudSyncFileManager::Sync(const String& name, bool autoStart, CloudSyncCompletionFn completion,
                                       void* completionUserData, CloudSyncProgressFn progress, void* progressUserData) {
  CloudLocation* location = FindLocation(name);
  if (!location || (location->mFlags & (eCloudBusy | eCloudRequestInFlight))) return false;
  String url;
  if (!BuildServiceURL(eServiceRequest_CloudSync, url)) return false;
  // A failed transfer of the previous sync ends with this one.
  location->mFlags &= ~uint32_t(eCloudTransferFailed);
  location->mPendingTransfers = 0;
  if (!Refresh(*location)) return false;
  location->mCompletionCallback = completion;
  location->mCompletionUserData = completionUserData;
  location->mProgressCallback = progress;
  location->mProgressUserData = progressUserData;
  String document;
  BuildSyncRequest(*location, document);
  String body;
  if (!MakeSyncBody(location->mName, document, body)) return false;
  HttpHeaders headers;
  ServiceHeaders::Add(headers);
  auto* context = new SyncRequestContext{location->mName, location->mGeneration, autoStart};
  auto* job = new HttpRequestJob(url, String(), &OnSyncResponse, context, eHttpMethod_Post, body, kRequestTimeout,
                                 &headers);
  location->mFlags |= eCloudRequestInFlight;
  HttpRequestJob::Queue(job);
  return true;
}

bool NetworkCloudSyncFileManager::Refresh(CloudLocation& location) {
  String manifest;
  if (ReadManifest(location, manifest)) ParseSyncResponse(location, manifest);
  const Ptr<ResourceConcreteLocation> files = ResourceConcreteLocation::Find(location.mLocationName);
  if (!files || location.mLocationName == Symbol()) return false;
  for (auto& [name, file] : location.mFiles) ResourceUserSpace::RefreshFileState(file, files);
  location.mFlags &= ~uint32_t(eCloudError);
  return true;
}

void NetworkCloudSyncFileManager::OnSyncResponse(HttpRequestJob* job, void* context) {
  auto* request = static_cast<SyncRequestContext*>(context);
  if (sCloudSync && job) {
    Answer answer;
    answer.mLocation = request->mLocation;
    answer.mGeneration = request->mGeneration;
    answer.mbAutoStart = request->mbAutoStart;
    answer.mBody = job->mResponse.mResult;
    answer.mError = job->mResponse.mError;
    answer.mHeaders = job->mResponse.mHeaders;
    std::lock_guard<std::mutex> lock(sCloudSync->mAnswerLock);
    sCloudSync->mAnswers.push_back(answer);
  }
  delete request;
}

// An answer's own report: the completion, then the final progress call with
// no byte counts (those belong to a sync's transfers).
void NetworkCloudSyncFileManager::Report(CloudLocation& location, const String& error, bool flag) {
  if (location.mCompletionCallback)
    location.mCompletionCallback(location.mName, error, flag, location.mCompletionUserData);
  if (location.mProgressCallback) location.mProgressCallback(location.mName, true, 0, 0, location.mProgressUserData);
}

void NetworkCloudSyncFileManager::HandleAnswer(const Answer& answer) {
  CloudLocation* location = FindLocation(answer.mLocation);
  if (!location || location->mGeneration != answer.mGeneration) return;
  location->mFlags &= ~uint32_t(eCloudRequestInFlight);
  String r;
  String body;
  bool noDocument = false;
  bool failed = false;
  if (!answer.mError.empty()) {
    // A request that brought no answer holds no document of the location.
    noDocument = true;
  } else {
    r = ReadSyncDocument(answer.mBody, answer.mHeaders, location->mName, body, noDocument, failed);
  }
  if (noDocument) {
    Report(*location, String("NoDocument"), false);
    return;
  }
  if (failed) {
    location->mErrorText = r;
    location->mFlags |= eCloudError;
  } else if (r.empty()) {
    if (ParseSyncResponse(*location, body)) {
      location->mFlags &= ~uint32_t(eCloudError);
      location->mFlags |= eCloudSynced;
      if (location->mFlags & eCloudPendingActions) location->mPendingResponse = body;
      else WriteManifest(*location, body);
    } else {
      r = String("ParseError");
      location->mErrorText = r;
      location->mFlags |= eCloudError;
    }
    if (answer.mbAutoStart && !(location->mFlags & eCloudError) && (location->mFlags & eCloudPendingActions)) {
      if (StartTransfers(*location)) {
        // Transfers were queued: the last one's completion reports.
        if (location->mFlags & eCloudPendingActions) return;
      } else {
        r = String("ProcessError");
        location->mErrorText = r;
        location->mFlags |= eCloudError;
      }
    }
  }
  Report(*location, r, (location->mFlags & eCloudPendingActions) != 0);
}

bool NetworkCloudSyncFileManager::StartTransfers(CloudLocation& location) {
  const uint32_t required = eCloudSynced | eCloudPendingActions;
  if ((location.mFlags & required) != required || (location.mFlags & (eCloudError | eCloudBusy))) return false;
  if (!GetConflictStatus(location.mName).empty()) return false;
  const Ptr<ResourceConcreteLocation> files = ResourceConcreteLocation::Find(location.mLocationName);
  if (!files) return false;
  ResourceUserSpace* userSpace = GetUserSpace();
  Ptr<ResourceConcreteLocation> space;
  if (userSpace) userSpace->GetLocation(space);
  if (!userSpace || ((location.mType == eCloudTypeContentPatch || location.mType == eCloudTypeContentDLC) && !space))
    return false;
  // Whatever the verdict, the engine's own files are neither sent, replaced nor deleted.
  for (const auto& [name, file] : location.mFiles) {
    const bool acts = file.mAction == eCloudActionUpload || file.mAction == eCloudActionDownload ||
                      file.mAction == eCloudActionDelete;
    if (acts && (!IsSafeCloudFileName(file.mName) || IsEnginePrivateFile(file.mName))) return false;
  }
  location.mTotalBytes = 0;
  location.mDoneBytes = 0;
  location.mpLastTransferFile = nullptr;
  location.mLastTransferBytes = 0;
  location.mDownloadBase.clear();
  for (auto& [name, file] : location.mFiles) {
    if (file.mAction == eCloudActionUpload || file.mAction == eCloudActionDownload) {
      location.mPendingTransfers += 1;
      location.mTotalBytes += file.mAction == eCloudActionUpload ? file.mSize : file.mServerSize - file.mSize;
      if (file.mAction == eCloudActionDownload) location.mDownloadBase[&file] = file.mSize;
      ResourceUserSpace::TransferRequest request;
      request.mpFile = &file;
      request.mpSyncRecord = &location;
      request.mSyncType = location.mType;
      request.mLocationName = location.mLocationName;
      request.mpCompletion = &OnTransferComplete;
      request.mpProgress = &OnTransferProgress;
      request.mpUserData = &location;
      userSpace->QueueTransfer(request);
    } else if (file.mAction == eCloudActionDelete && !file.mHash.empty()) {
      // Only a file the location tracked and found at its refresh.
      files->DeleteResource(Symbol(file.mName));
    }
  }
  if (location.mPendingTransfers != 0) location.mFlags |= eCloudPendingActions | eCloudBusy;
  else location.mFlags &= ~uint32_t(eCloudPendingActions | eCloudBusy);
  return true;
}

// Progress is counted for downloads only, while their size is known: an
// upload's counters are those of the service's short answer.
bool NetworkCloudSyncFileManager::OnTransferProgress(CloudFileInfo* file, int64_t now, int64_t total, void* user) {
  auto* location = static_cast<CloudLocation*>(user);
  if (!location || !file || total <= 0) return false;
  const auto base = location->mDownloadBase.find(file);
  if (base == location->mDownloadBase.end()) return false;
  if (location->mpLastTransferFile != file) {
    location->mpLastTransferFile = file;
    location->mLastTransferBytes = base->second;
  }
  location->mDoneBytes += now - location->mLastTransferBytes;
  location->mLastTransferBytes = now;
  if (!location->mProgressCallback) return false;
  return location->mProgressCallback(location->mName, false, location->mDoneBytes, location->mTotalBytes,
                                     location->mProgressUserData);
}

void NetworkCloudSyncFileManager::OnTransferComplete(CloudFileInfo*, const String& transferError, void* user) {
  auto* location = static_cast<CloudLocation*>(user);
  if (!location || (location->mFlags & eCloudTransferFailed)) return;
  // An erased location writes no manifest: its sync ends as erased.
  const String error = transferError.empty() && (location->mFlags & eCloudErased) ? String("Erased") : transferError;
  location->mPendingTransfers -= 1;
  if (!error.empty()) {
    location->mFlags |= eCloudTransferFailed;
    location->mErrorText = error;
    location->mFlags &= ~uint32_t(eCloudPendingActions | eCloudBusy);
    // The rest of this sync's transfers are dropped; their completions are ignored.
    if (ResourceUserSpace* userSpace = GetUserSpace()) userSpace->CancelTransfers(location, error);
    location->mPendingTransfers = 0;
    if (location->mCompletionCallback)
      location->mCompletionCallback(location->mName, error, false, location->mCompletionUserData);
  } else {
    if (location->mPendingTransfers > 0) return;
    location->mFlags &= ~uint32_t(eCloudBusy | eCloudPendingActions);
    WriteManifest(*location, location->mPendingResponse);
    location->mPendingResponse = String();
    if (location->mCompletionCallback)
      location->mCompletionCallback(location->mName, String(), true, location->mCompletionUserData);
  }
  if (location->mProgressCallback)
    location->mProgressCallback(location->mName, true, location->mDoneBytes, location->mTotalBytes,
                                location->mProgressUserData);
}

String NetworkCloudSyncFileManager::GetConflictStatus(const String& name) {
  const CloudLocation* location = FindLocation(name);
  if (!location) return String();
  for (const auto& [fileName, file] : location->mFiles)
    if (file.mAction == eCloudActionConflict || file.mAction == eCloudActionError) return String("Conflict");
  return String();
}

int64_t NetworkCloudSyncFileManager::GetLocalSize(const String& name) {
  CloudLocation* location = FindLocation(name);
  if (!location) return 0;
  // While transfers run the records belong to them: the last refresh's sizes stand.
  if (!(location->mFlags & eCloudBusy)) Refresh(*location);
  int64_t size = 0;
  for (const auto& [fileName, file] : location->mFiles) size += file.mSize;
  return size;
}

bool NetworkCloudSyncFileManager::Erase(const String& name) {
  const auto found = mLocations.find(name);
  if (found == mLocations.end()) return true;
  CloudLocation* location = &found->second;
  // A completion that the erase below calls may ask for it again: the
  // erase under way finishes it.
  if (location->mFlags & eCloudErased) return true;
  location->mFlags |= eCloudErased;
  // Its transfers end first (they hold its records); a request in flight
  // is answered now, with the final progress call too (whose owner frees
  // what it keeps for the sync then), and its late answer ignored.
  if (ResourceUserSpace* userSpace = GetUserSpace()) userSpace->CancelTransfers(location, String("Erased"));
  if (location->mFlags & eCloudRequestInFlight) Report(*location, String("Erased"), false);
  const Ptr<ResourceConcreteLocation> files = ResourceConcreteLocation::Find(location->mLocationName);
  if (location->mType == eCloudTypeContentDLC && files) {
    for (const auto& [fileName, file] : location->mFiles)
      if (IsSafeCloudFileName(fileName) && !IsEnginePrivateFile(fileName) && files->HasResource(Symbol(fileName)))
        files->DeleteResource(Symbol(fileName));
  }
  if (const Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"))) {
    const String manifest = location->mName + ".mft";
    if (user->HasResource(Symbol(manifest))) user->DeleteResource(Symbol(manifest));
    if (user->HasResource(Symbol(manifest + ".updated"))) user->DeleteResource(Symbol(manifest + ".updated"));
  }
  // A transfer of it may still run: one that does not reach its first
  // progress report within the cancel's wait (it re-reads and hashes a
  // large file first), or the one whose completion called this. The record
  // and its file records are then kept, unlisted, until the user space is
  // idle; the late completion ends the sync as erased.
  auto node = mLocations.extract(found);
  ResourceUserSpace* userSpace = GetUserSpace();
  if (userSpace && userSpace->IsBusy()) mErased.push_back(std::move(node));
  return true;
}

// Only "<CloudUserSpace>/" has a path here. A platform whose own cloud user
// space carries its path would answer that path for any other space; this
// platform has none (KVPlatform::GetCloudUserSpace answers null on it), and
// no record type carries such a path, so every other space answers empty.
String NetworkCloudSyncFileManager::GetPatchPath() {
  ResourceUserSpace* userSpace = GetUserSpace();
  Ptr<ResourceConcreteLocation> space;
  if (userSpace) userSpace->GetLocation(space);
  if (!space) return String();
  if (space->GetName() == Symbol("<CloudUserSpace>/")) return mCloudUserSpacePath;
  return String();
}
