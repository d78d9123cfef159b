// SyncFs: manifests, their reader, the file systems and the manager.
#include "online/SyncFs.h"

#include <yajl/yajl_parse.h>

#include <chrono>
#include <set>
#include <thread>

#include "handles/HandleBase.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"
#include "online/BoundedJson.h"
#include "online/HttpRequest.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/ThreadPool.h"
#include "resources/CloudFileInfo.h"
#include "resources/DataStream.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourceMD5.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptManager.h"

namespace SyncFs {
namespace {

// Written on the main thread, read by the download's progress reports.
std::atomic<bool> gCancelRequested{false};

constexpr int kResetWaitMs = 10000;  // how long a reset waits for the running job

String Lower(const String& text) {
  String out = text;
  for (uint32_t i = 0; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

JsonEvent::Event KeyEvent(const char* key) {
  JsonEvent::Event event(JsonEvent::eKind_MapKey);
  event.mText = String(key);
  return event;
}

// A download's progress, reported to the script named by the request.
struct DownloadProgress {
  String mName;                 // the progress function; empty: none
  uint64_t mDone = 0;           // bytes of the entries already present
  uint64_t mFileSize = 0;       // the entry being fetched
  uint64_t mTotal = 0;          // the manifest's total
};

bool ReportProgress(void* user, int64_t now, int64_t total) {
  const DownloadProgress& progress = *static_cast<const DownloadProgress*>(user);
  if (total != 0 && !progress.mName.empty()) {
    const int64_t done = static_cast<int64_t>(progress.mDone + progress.mFileSize) - (total - now);
    float fraction = progress.mTotal ? static_cast<float>(static_cast<double>(done) / static_cast<double>(progress.mTotal)) : 1.0f;
    if (fraction < 0.0f) fraction = 0.0f;
    if (fraction >= 1.0f) fraction = 1.0f;
    auto* call = new QueuedScriptCall(progress.mName);
    const int32_t doneLow = static_cast<int32_t>(static_cast<uint32_t>(done));
    const int32_t totalLow = static_cast<int32_t>(static_cast<uint32_t>(progress.mTotal));
    call->AddArgument(fraction);
    call->AddArgument(&doneLow, GetTypeDescription<int32_t>());
    call->AddArgument(&totalLow, GetTypeDescription<int32_t>());
    ScriptManager::PostScriptCall(call);
  }
  return Manager::IsCancelled();
}

void PostCompletion(const String& name, bool result, const String& error) {
  if (name.empty()) return;
  auto* call = new QueuedScriptCall(name);
  call->AddArgument(result);
  call->AddArgument(error);
  ScriptManager::PostScriptCall(call);
}

// "scheme://host[:port]" of a URL; empty when it has none.
String Origin(const String& url) {
  const uint32_t scheme = url.find("://");
  if (scheme == String::npos) return String();
  const uint32_t path = url.find('/', scheme + 3);
  return path == String::npos ? url : url.Substr(0, path);
}

}  // namespace

void SetCancelRequested(bool cancel) { gCancelRequested.store(cancel, std::memory_order_relaxed); }

bool IsCancelRequested() { return gCancelRequested.load(std::memory_order_relaxed); }

// --- Manifest ----------------------------------------------------------------------------------------

Manifest& Manifest::operator=(const Manifest& other) {
  if (this == &other) return *this;
  Clear();
  mbValid = other.mbValid;
  mFsk = other.mFsk;
  mETag = other.mETag;
  for (const FileInfo* entry : other.mFiles) Add(new FileInfo{entry->mName, entry->mUrl, entry->mMd5, entry->mContentLength, nullptr});
  return *this;
}

bool Manifest::operator==(const Manifest& other) const {
  if (!mbValid && !other.mbValid) return true;
  if (mbValid != other.mbValid || mFiles.size() != other.mFiles.size()) return false;
  auto b = other.mFiles.begin();
  for (const FileInfo* a : mFiles) {
    const FileInfo* o = *b++;
    if (a->mName != o->mName || a->mMd5 != o->mMd5 || a->mContentLength != o->mContentLength || a->mUrl != o->mUrl)
      return false;
  }
  return true;
}

void Manifest::Add(FileInfo* entry) {
  mFiles.push_back(entry);
  mTotal += static_cast<uint32_t>(entry->mContentLength);
  FileInfo*& newest = mByMd5[entry->mMd5];
  entry->mpNextSameMd5 = newest;
  newest = entry;
}

void Manifest::Clear() {
  for (FileInfo* entry : mFiles) delete entry;
  mFiles.clear();
  mByMd5.clear();
  mbValid = false;
  mTotal = 0;
}

const FileInfo* Manifest::FindMd5(const String& md5) const {
  const auto found = mByMd5.find(md5);
  return found == mByMd5.end() ? nullptr : found->second;
}

bool Manifest::HasName(const String& name) const {
  for (const FileInfo* entry : mFiles)
    if (Symbol(entry->mName) == Symbol(name)) return true;
  return false;
}

// --- ManifestParser ----------------------------------------------------------------------------------

ManifestParser::~ManifestParser() { delete mpEntry; }

bool ManifestParser::StackIs(const JsonEvent::Event* pattern, size_t count, size_t extra) const {
  if (mStack.size() != count + extra) return false;
  for (size_t i = 0; i < count; ++i)
    if (mStack[i] != pattern[i]) return false;
  return true;
}

void ManifestParser::HandleEvent(const JsonEvent::Event& event) {
  using namespace JsonEvent;
  const int32_t kind = event.mKind;
  // A manifest nested deeper than any the service makes is refused whole.
  if (mbTooDeep) return;
  if (kind == eKind_MapStart || kind == eKind_ArrayStart) {
    if (++mDepth > kMaxJsonDepth) {
      mbTooDeep = true;
      return;
    }
  } else if (kind == eKind_MapEnd || kind == eKind_ArrayEnd) {
    --mDepth;
  }
  if (kind == eKind_MapStart || kind == eKind_MapKey || kind == eKind_ArrayStart) mStack.push_back(event);
  static const Event kRoot[] = {Event(eKind_MapStart), KeyEvent("fsk")};
  static const Event kObject[] = {Event(eKind_MapStart), KeyEvent("objects"), Event(eKind_ArrayStart), Event(eKind_MapStart)};
  if (kind == eKind_String && StackIs(kRoot, 2, 0)) mManifest.mFsk = event.mText;
  if (StackIs(kObject, 4, 0)) {
    if (kind == eKind_MapStart) {
      delete mpEntry;
      mpEntry = new FileInfo;
    } else if (kind == eKind_MapEnd && mpEntry) {
      // Names become files of the folder and md5s files of the temp folder.
      mpEntry->mMd5 = Lower(mpEntry->mMd5);
      if (!Manager::IsSafeName(mpEntry->mName) || !IsCloudHash(mpEntry->mMd5) || mpEntry->mContentLength < 0) mbBadEntry = true;
      mManifest.Add(mpEntry);
      mpEntry = nullptr;
    }
  } else if (mpEntry && StackIs(kObject, 4, 1) && mStack.back().mKind == eKind_MapKey) {
    const String& key = mStack.back().mText;
    if (kind == eKind_String) {
      if (key == "name") mpEntry->mName = event.mText;
      else if (key == "md5") mpEntry->mMd5 = event.mText;
      else if (key == "url") mpEntry->mUrl = event.mText;
    } else if (kind == eKind_Integer && key == "content-length") {
      mpEntry->mContentLength = event.mValue.mInteger;
    }
  }
  if ((kind == eKind_MapEnd || kind == eKind_ArrayEnd) && !mStack.empty()) mStack.pop_back();
  const bool value = kind == eKind_Null || kind == eKind_Bool || kind == eKind_Integer || kind == eKind_Double ||
                     kind == eKind_String || kind == eKind_MapEnd || kind == eKind_ArrayEnd;
  if (value && !mStack.empty() && mStack.back().mKind == eKind_MapKey) mStack.pop_back();
}

bool ManifestParser::Finish(bool parsedOk) {
  mManifest.mbValid = parsedOk && mStack.empty() && !mbBadEntry && !mbTooDeep;
  return mManifest.mbValid;
}

bool ManifestParser::ParseText(Manifest& manifest, const char* text, size_t length) {
  manifest.Clear();
  ManifestParser parser(manifest);
  return parser.Finish(JsonEvent::ParseText(parser, text, length, nullptr));
}

bool ManifestParser::ParseResource(Manifest& manifest, const Ptr<ResourceConcreteLocation>& location, const String& name) {
  Ptr<DataStream> stream = location ? location->OpenStream(Symbol(name), eResourceAccess_Read, 0) : nullptr;
  if (!stream) return manifest.mbValid;
  manifest.Clear();
  ManifestParser parser(manifest);
  JsonEvent::Handler* handler = &parser;
  yajl_handle yajl = yajl_alloc(JsonEvent::GetCallbacks(), nullptr, handler);
  if (!yajl) return parser.Finish(false);
  yajl_config(yajl, yajl_allow_comments, 1);
  const uint64_t size = stream->GetSize();
  bool ok = true;
  unsigned char block[1024];
  for (uint64_t offset = 0; ok && offset < size;) {
    DataStreamOp op;
    op.mpBuffer = block;
    op.mSize = sizeof block;
    op.mOffset = offset;
    if (!stream->Read(op) || op.mProcessed == 0) {
      ok = false;
      break;
    }
    ok = yajl_parse(yajl, block, op.mProcessed) == yajl_status_ok;
    offset += op.mProcessed;
  }
  if (ok) ok = yajl_complete_parse(yajl) == yajl_status_ok;
  yajl_free(yajl);
  return parser.Finish(ok);
}

// --- FileSystem --------------------------------------------------------------------------------------

FileSystem::FileSystem(ResourceDirectory* directory, const Ptr<ResourceConcreteLocation>& folder, const String& name,
                       Manager* manager)
    : mName(name), mpManager(manager), mpDirectory(directory), mpFolder(folder) {
  const Ptr<ResourceConcreteLocation>& meta = manager->GetMeta();
  const String current = name + ".json";
  if (meta && meta->HasResource(Symbol(current))) {
    if (!ManifestParser::ParseResource(mCurrent, meta, current)) meta->DeleteResource(Symbol(current));
    else mCurrent.mETag = manager->GetETag(name);
  }
  const String updated = name + ".updated.json";
  if (meta && meta->HasResource(Symbol(updated)) && !ManifestParser::ParseResource(mUpdated, meta, updated))
    meta->DeleteResource(Symbol(updated));
  Validate();
}

FileSystem::~FileSystem() = default;

bool FileSystem::Validate() {
  if (!mpFolder) return false;
  Set<String> names;
  mpFolder->GetResourceNameStrings(names, nullptr);
  Map<Symbol, uint64_t> sizes;
  uint64_t local = 0;
  for (const String& name : names) {
    Ptr<DataStream> stream = mpFolder->OpenStream(Symbol(name), eResourceAccess_Read, 0);
    if (!stream) return false;
    const uint64_t size = stream->GetSize();
    sizes[Symbol(name)] = size;
    local += size;
  }
  mLocalSize = local;
  bool complete = mCurrent.mbValid && mCurrent.mTotal == static_cast<uint32_t>(local) &&
                  mCurrent.mFiles.size() == names.size();
  for (const FileInfo* entry : mCurrent.mFiles) {
    if (!complete) break;
    const auto found = sizes.find(Symbol(entry->mName));
    const uint64_t size = found == sizes.end() ? 0 : found->second;
    complete = (size >> 32) == 0 && static_cast<uint32_t>(size) == static_cast<uint32_t>(entry->mContentLength);
  }
  mState = complete ? eState_Complete : eState_Incomplete;
  return true;
}

void FileSystem::BuildInstalledIndex() {
  if (mbIndexed || !mpFolder) return;
  Set<String> names;
  mpFolder->GetResourceNameStrings(names, nullptr);
  for (const String& name : names) {
    const String md5 = ComputeResourceMD5(mpFolder, name);
    if (md5.empty()) mpFolder->DeleteResource(Symbol(name));
    else mInstalled[Symbol(name)] = md5;
  }
  mbIndexed = true;
}

bool FileSystem::Install() {
  if (!mCurrent.mbValid) {
    mState = eState_Incomplete;
    return false;
  }
  BuildInstalledIndex();
  const Ptr<ResourceConcreteLocation>& temp = mpManager->GetTemp();
  size_t count = 0;
  std::vector<const FileInfo*> waiting;    // contents parked in temp under a wrong name
  for (auto it = mInstalled.begin(); it != mInstalled.end();) {
    const String fileName = mpFolder->GetResourceNameString(it->first);
    const FileInfo* chain = mCurrent.FindMd5(it->second);
    bool named = false;
    for (const FileInfo* entry = chain; entry; entry = entry->mpNextSameMd5)
      if (Symbol(entry->mName) == it->first) named = true;
    if (!chain) {
      mpFolder->DeleteResource(it->first);
      it = mInstalled.erase(it);
    } else if (named) {
      ++count;
      ++it;
    } else if (temp && CopyResourceBetweenLocations(mpFolder, fileName, temp, it->second, true)) {
      waiting.push_back(chain);
      it = mInstalled.erase(it);
    } else {
      ++it;
    }
  }
  for (const FileInfo* entry : waiting) {
    if (CopyResourceBetweenLocations(temp, entry->mMd5, mpFolder, entry->mName, true)) {
      mInstalled[Symbol(entry->mName)] = entry->mMd5;
      ++count;
    }
  }
  mState = count == mCurrent.mFiles.size() ? eState_Complete : eState_Incomplete;
  return mState == eState_Complete;
}

void FileSystem::Uninstall() {
  BuildInstalledIndex();
  const Ptr<ResourceConcreteLocation>& temp = mpManager->GetTemp();
  for (const auto& [name, md5] : mInstalled) {
    const String fileName = mpFolder->GetResourceNameString(name);
    mpFolder->MakeResourceWritable(name);
    if (temp && temp->HasResource(Symbol(md5))) DeleteResourceAndUnload(mpFolder, fileName);
    else if (mpFolder->HasResource(name)) mpFolder->DeleteResource(name);
  }
  mInstalled.clear();
  mLocalSize = 0;
  mState = eState_Incomplete;
}

bool FileSystem::Sync(Manifest*& target, const String& progressName, const String& manifestUrl,
                      const HttpHeaders& headers, bool& upToDate) {
  upToDate = false;
  target = &mCurrent;
  bool need = mState != eState_Complete;
  if (manifestUrl.empty()) {
    mLastError = String("SyncFS: Offline");
    return false;
  }
  if (!mCurrent.mbValid) mCurrent.mETag = String();
  const Ptr<ResourceConcreteLocation>& meta = mpManager->GetMeta();
  const String updatedName = mName + ".updated.json";
  HttpHeaders requestHeaders = headers;
  HttpResponse response;
  if (!HttpFetchFile(manifestUrl, meta, updatedName, 0, requestHeaders, response)) {
    // Not modified: the current manifest stands.
    if (response.mResponseCode == 304 && mCurrent.mbValid) {
      if (!need) {
        upToDate = true;
        return false;
      }
      return DownloadFiles(mCurrent, progressName);
    }
    // A failed sync always reports its own reason: the manifest request's
    // error, and "SyncFS: Manifest" for a manifest that does not parse,
    // rather than an earlier sync's text (or none) beside the false.
    mLastError = response.mError;
    return false;
  }
  ManifestParser::ParseResource(mUpdated, meta, updatedName);
  if (!mUpdated.mbValid) {
    mLastError = String("SyncFS: Manifest");
    return false;
  }
  if (mUpdated != mCurrent) {
    target = &mUpdated;
    need = true;
  } else if (mState == eState_Complete) {
    mUpdated.Clear();
    meta->DeleteResource(Symbol(updatedName));
    upToDate = true;
  } else {
    target = &mUpdated;
    need = true;
  }
  HttpGetETag(target->mETag, response);
  if (!need) return false;
  return DownloadFiles(*target, progressName);
}

bool FileSystem::DownloadFiles(const Manifest& manifest, const String& progressName) {
  BuildInstalledIndex();
  std::set<std::string> have;
  for (const auto& [name, md5] : mInstalled) have.insert(md5.c_str());
  const Ptr<ResourceConcreteLocation>& temp = mpManager->GetTemp();
  DownloadProgress progress;
  progress.mName = progressName;
  progress.mTotal = manifest.mTotal;
  for (const FileInfo* entry : manifest.mFiles) {
    const uint64_t length = static_cast<uint32_t>(entry->mContentLength);
    if (have.count(entry->mMd5.c_str())) {
      progress.mDone += length;
      continue;
    }
    progress.mFileSize = length;
    HttpHeaders headers;
    HttpResponse response;
    bool ok = HttpFetchFile(entry->mUrl, temp, entry->mMd5, static_cast<int64_t>(length), headers, response,
                            &ReportProgress, &progress);
    if (ok && response.mResult != entry->mMd5) {
      // A damaged copy (or a resumed one that went wrong): once more from the start.
      HttpResponse again;
      ok = HttpFetchFile(entry->mUrl, temp, entry->mMd5, 0, headers, again, &ReportProgress, &progress) &&
           again.mResult == entry->mMd5;
      if (!ok) {
        // Content that is not what its name says never stays under that name.
        temp->DeleteResource(Symbol(entry->mMd5));
        response.mError = again.mError.empty() ? String("SyncFS: Digest") : again.mError;
      }
    }
    if (!ok) {
      // A fetch that failed without a text of its own (a second copy whose
      // digest is wrong again, say) still reports a reason, so that no
      // failure reaches a script with an empty error.
      mLastError = response.mError.empty() ? String("SyncFS: Download") : response.mError;
      return false;
    }
    progress.mDone += length;
    have.insert(entry->mMd5.c_str());
  }
  return true;
}

bool FileSystem::SwitchTo(const Manifest& manifest) {
  BuildInstalledIndex();
  const Ptr<ResourceConcreteLocation>& temp = mpManager->GetTemp();
  uint64_t local = 0;
  bool ok = temp != nullptr;
  // Every installed content waits in temp under its md5 until the switch is
  // over, so that a failed switch can put it back; what the new manifest
  // does not list goes afterwards.
  std::vector<String> parked;
  for (auto it = mInstalled.begin(); ok && it != mInstalled.end(); ++it) {
    const String fileName = mpFolder->GetResourceNameString(it->first);
    mpFolder->MakeResourceWritable(it->first);
    if (temp->HasResource(Symbol(it->second))) {
      DeleteResourceAndUnload(mpFolder, fileName);
    } else if (mpFolder->HasResource(it->first)) {
      ok = CopyResourceBetweenLocations(mpFolder, fileName, temp, it->second, true);
      if (ok) parked.push_back(it->second);
      UnloadCachedResource(fileName);
    }
  }
  if (ok) mInstalled.clear();
  for (auto it = manifest.mByMd5.begin(); ok && it != manifest.mByMd5.end(); ++it) {
    for (const FileInfo* entry = it->second; ok && entry; entry = entry->mpNextSameMd5) {
      if (mpFolder->HasResource(Symbol(entry->mName))) mpFolder->DeleteResource(Symbol(entry->mName));
      // The content stays in temp until the chain's first entry takes it.
      ok = CopyResourceBetweenLocations(temp, it->first, mpFolder, entry->mName, entry->mpNextSameMd5 == nullptr);
      if (ok) {
        local += static_cast<uint32_t>(entry->mContentLength);
        mInstalled[Symbol(entry->mName)] = it->first;
      }
    }
  }
  mLocalSize = local;
  if (!ok) {
    mState = eState_Incomplete;
    mLastError = String("SyncFS: SwitchTo");
    return false;
  }
  for (const String& md5 : parked)
    if (!manifest.FindMd5(md5) && temp->HasResource(Symbol(md5))) temp->DeleteResource(Symbol(md5));
  mCurrent = manifest;
  mState = eState_Complete;
  return true;
}

bool FileSystem::Commit(Manifest* target) {
  const bool emptyStart = !mCurrent.mbValid && target->mTotal == 0 && target->mFiles.empty();
  const Manifest previous = mCurrent;
  bool ok = SwitchTo(*target);
  if (!ok && previous.mbValid) {
    // The previous files come back from temp, under the previous manifest.
    SwitchTo(previous);
    mLastError = String("SyncFS: SwitchTo");
  }
  const Ptr<ResourceConcreteLocation>& meta = mpManager->GetMeta();
  if (target == &mUpdated && meta) {
    const String updatedName = mName + ".updated.json";
    if (!ok) {
      mUpdated.Clear();
      meta->DeleteResource(Symbol(updatedName));
    } else if (RenameResource(meta, updatedName, mName + ".json")) {
      mpManager->SetETag(mName, mCurrent.mETag);
    }
  }
  return emptyStart ? false : ok;
}

void FileSystem::Mount() {
  if (mState != eState_Complete || !mpDirectory) return;
  if (ResourceFramer* framer = ResourceFramer::Get()) {
    // Downloaded folders give data, never description scripts.
    framer->ExcludeDescriptionScripts(mpDirectory->GetPath());
    framer->AddPendingDirectory(mpDirectory);
  }
}

bool FileSystem::SyncNow() {
  // A sync of its own, as a queued request is: a cancel left from before
  // (a reset raises one) would end its downloads at once.
  SetCancelRequested(false);
  Manifest* target = nullptr;
  bool upToDate = false;
  const HttpHeaders headers = mpManager->GetManifestHeaders(mName, mCurrent.mbValid);
  return Sync(target, String(), mpManager->GetManifestURL(mName), headers, upToDate) && Commit(target);
}

void FileSystem::UnloadAll() {
  Set<String> names;
  if (mpFolder) mpFolder->GetResourceNameStrings(names, nullptr);
  for (const String& name : names) UnloadCachedResource(name);
  for (const FileInfo* entry : mCurrent.mFiles) UnloadCachedResource(entry->mName);
}

uint64_t FileSystem::GetSize() {
  uint64_t size = mLocalSize;
  const Manifest* listed = mCurrent.mbValid ? &mCurrent : (mUpdated.mbValid ? &mUpdated : nullptr);
  const Ptr<ResourceConcreteLocation>& temp = mpManager->GetTemp();
  if (!listed || !temp) return size;
  Set<String> names;
  temp->GetResourceNameStrings(names, nullptr);
  for (const String& name : names) {
    ResourceInfo info;
    if (listed->FindMd5(name) && temp->GetResourceInfo(Symbol(name), info)) size += info.mSize;
  }
  return size;
}

// --- Operations on locations -------------------------------------------------------------------------

void DeleteResourceAndUnload(const Ptr<ResourceConcreteLocation>& location, const String& name) {
  if (location && location->HasResource(Symbol(name))) location->DeleteResource(Symbol(name));
  UnloadCachedResource(name);
}

void UnloadCachedResource(const String& name) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return;
  HandleBase handle = cache->FindHandleObjectInfo(ResourceAddress(Symbol(name)));
  if (handle.GetHandleObjectInfo() && handle.GetHandleObjectInfo() != cache->GetEmptyHandle().GetHandleObjectInfo())
    cache->UnloadObject(handle);
}

// --- Manager -----------------------------------------------------------------------------------------

namespace {
Manager* sManager = nullptr;

// Every manager Destroy let go of with its job running (one per restart that
// left a job behind). They are never freed: the process is ending.
std::vector<Manager*>& LeftBehind() {
  static std::vector<Manager*>* sLeftBehind = new std::vector<Manager*>;
  return *sLeftBehind;
}
}  // namespace

Manager& Manager::Get() {
  if (!sManager) sManager = new Manager;
  return *sManager;
}

Manager* Manager::Find() { return sManager; }

void Manager::Destroy() {
  Manager* manager = sManager;
  sManager = nullptr;
  if (!manager) return;
  if (!manager->Reset()) {
    // The job's worker still runs on this manager, its file system and its
    // job record (HTTP had its own wait already): freeing them would free
    // them under it. The manager is left behind, inert, for the worker to
    // finish on; the process is ending.
    std::lock_guard<std::recursive_mutex> lock(manager->mLock);
    manager->mbLeftBehind = true;
    manager->mQueue.clear();
    LeftBehind().push_back(manager);
    return;
  }
  delete manager;
}

bool Manager::IsJobLeftRunning() {
  for (const Manager* manager : LeftBehind())
    if (!manager->mJob.mbDone.load(std::memory_order_acquire)) return true;
  return false;
}

Manager::Manager() = default;

Manager::~Manager() { Reset(); }

bool Manager::IsCancelled() { return IsCancelRequested(); }

bool Manager::IsSafeName(const String& name) { return IsSafeCloudFileName(name); }

bool Manager::EnsureInitialized() {
  if (!mbInitialized) mbInitialized = Initialize();
  return mbInitialized;
}

bool Manager::Initialize() {
  Reset();
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  const String folder = String(ProgramServices::GetExecutablePath()).FileName();
  const String user = program.mGetUserDataPath ? program.mGetUserDataPath(folder) : String();
  if (user.empty()) return false;
  const String base = ResourceDirectory::MakeDirectoryPath(user) + "SyncFs/";
  mDataPath = base + "Data/";
  mpData = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SyncFs>/Data/"), mDataPath, true);
  mpTemp = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SyncFs>/Temp/"), base + "Temp/", true);
  mpMeta = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SyncFs>/Meta/"), base + "Meta/", true);
  if (!mpData || !mpTemp || !mpMeta) {
    mpData = mpTemp = mpMeta = nullptr;
    return false;
  }
  mbInitialized = true;  // the scan below makes file systems
  ScanManifests();
  for (const auto& [name, fileSystem] : mFileSystems) fileSystem->Mount();
  return true;
}

void Manager::ScanManifests() {
  Set<String> names;
  const String mask("*.json");
  mpMeta->GetResourceNameStrings(names, &mask);
  for (const String& name : names) {
    const String stem = name.Substr(0, name.rfind('.'));
    const uint32_t n = stem.size();
    if (n >= 8 && stem.Substr(n - 8) == ".updated") continue;
    GetOrCreateFileSystem(stem);
  }
  Set<String> temps;
  mpTemp->GetResourceNameStrings(temps, nullptr);
  for (const String& name : temps) {
    bool listed = false;
    for (const auto& [fsName, fileSystem] : mFileSystems) {
      if ((fileSystem->mCurrent.mbValid && fileSystem->mCurrent.FindMd5(name)) ||
          (fileSystem->mUpdated.mbValid && fileSystem->mUpdated.FindMd5(name)))
        listed = true;
    }
    if (!listed) mpTemp->DeleteResource(Symbol(name));
  }
}

bool Manager::Reset() {
  SetCancelRequested(true);
  {
    // A running job works on a file system: it ends first.
    std::unique_lock<std::recursive_mutex> lock(mLock);
    for (int waited = 0; mbBusy && !mJob.mbDone.load(std::memory_order_acquire) && waited < kResetWaitMs; ++waited) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    if (mbBusy && !mJob.mbDone.load(std::memory_order_acquire)) return false;
    mbBusy = false;
    mJob.mpFileSystem = nullptr;
    mJob.mpTarget = nullptr;
  }
  mETags.clear();
  mpData = mpMeta = mpTemp = nullptr;
  for (auto& [name, fileSystem] : mFileSystems) delete fileSystem;
  mFileSystems.clear();
  mbInitialized = false;
  return true;
}

FileSystem* Manager::GetOrCreateFileSystem(const String& name) {
  if (!IsSafeName(name) || !EnsureInitialized()) return nullptr;
  const auto found = mFileSystems.find(name);
  if (found != mFileSystems.end()) return found->second;
  const String path = mDataPath + name + "/";
  ResourceDirectory* directory = ResourceDirectory::GetOrCreate(path, true);
  Ptr<ResourceConcreteLocation> folder =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol(String("<SyncFs>/") + name + "/"), directory);
  if (!directory || !folder) return nullptr;
  FileSystem* fileSystem = new FileSystem(directory, folder, name, this);
  mFileSystems[name] = fileSystem;
  return fileSystem;
}

void Manager::QueueRequest(const String& name, const String& completion, const String& progress) {
  // The first use builds the folders (whose reset sets the flag) before the flag clears.
  EnsureInitialized();
  SetCancelRequested(false);
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mQueue.push_back(Request{name, completion, progress});
}

void Manager::Update() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (mbLeftBehind) return;
  if (mbBusy && mJob.mbDone.load(std::memory_order_acquire)) {
    FinishJob();
    mbBusy = false;
  }
  if (mbBusy) return;
  while (!mQueue.empty()) {
    const Request request = mQueue.back();
    mQueue.pop_back();
    mbBusy = StartJob(request);
    if (mbBusy) break;
    // A request that cannot start still answers its script.
    FileSystem* fileSystem = mFileSystems.count(request.mName) ? mFileSystems[request.mName] : nullptr;
    const String error = fileSystem && !fileSystem->mLastError.empty() ? fileSystem->mLastError
                                                                        : String("SyncFS: Unavailable");
    PostCompletion(request.mCompletion, false, error);
  }
}

bool Manager::StartJob(const Request& request) {
  mJob.mbDone.store(false, std::memory_order_relaxed);
  mJob.mbResult = false;
  mJob.mbUpToDate = false;
  mJob.mpTarget = nullptr;
  mJob.mpFileSystem = GetOrCreateFileSystem(request.mName);
  mJob.mCompletion = request.mCompletion;
  mJob.mProgress = request.mProgress;
  if (!mJob.mpFileSystem) return false;
  mJob.mManifestUrl = GetManifestURL(request.mName);
  mJob.mManifestHeaders = GetManifestHeaders(request.mName, mJob.mpFileSystem->GetCurrent().mbValid);
  if (mJob.mManifestUrl.empty()) {
    mJob.mpFileSystem->mLastError = String("SyncFS: Offline");
    mJob.mpFileSystem = nullptr;
    return false;
  }
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eIO);
  if (pool && pool->Submit(&Manager::RunJob, this)) return true;
  mJob.mpFileSystem = nullptr;
  return false;
}

void Manager::RunJob(void* manager) {
  Job& job = static_cast<Manager*>(manager)->mJob;
  // Counted in flight, so that HttpShutdown ends its transfers and waits
  // for them before the client goes.
  HttpRequestBegin();
  job.mbResult =
      job.mpFileSystem->Sync(job.mpTarget, job.mProgress, job.mManifestUrl, job.mManifestHeaders, job.mbUpToDate);
  HttpRequestEnd();
  job.mbDone.store(true, std::memory_order_release);
}

bool Manager::FinishJob() {
  FileSystem* fileSystem = mJob.mpFileSystem;
  bool result = false;
  if (mJob.mbUpToDate) {
    result = fileSystem->IsReady();
    if (result) fileSystem->mLastError = String();
  } else {
    result = mJob.mbResult && (mJob.mbResult = fileSystem->Commit(mJob.mpTarget)) && fileSystem->Install();
  }
  PostCompletion(mJob.mCompletion, result, fileSystem->mLastError);
  mJob.mCompletion = String();
  mJob.mpFileSystem = nullptr;
  mJob.mpTarget = nullptr;
  return result;
}

void Manager::Cancel() { SetCancelRequested(true); }

uint64_t Manager::GetSize(const String& name) {
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The job's file system belongs to its worker until the job ends.
    if (mbBusy && mJob.mpFileSystem && mJob.mpFileSystem->GetName() == name) return mJob.mpFileSystem->mLocalSize;
  }
  FileSystem* fileSystem = GetOrCreateFileSystem(name);
  return fileSystem ? fileSystem->GetSize() : 0;
}

void Manager::Erase(const String& name) {
  if (!IsSafeName(name) || !EnsureInitialized()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mbBusy && mJob.mpFileSystem && mJob.mpFileSystem->GetName() == name) return;
  }
  const auto found = mFileSystems.find(name);
  if (found != mFileSystems.end()) {
    FileSystem* fileSystem = found->second;
    Set<String> temps;
    mpTemp->GetResourceNameStrings(temps, nullptr);
    for (const String& md5 : temps)
      if ((fileSystem->mCurrent.mbValid && fileSystem->mCurrent.FindMd5(md5)) ||
          (fileSystem->mUpdated.mbValid && fileSystem->mUpdated.FindMd5(md5)))
        mpTemp->DeleteResource(Symbol(md5));
    fileSystem->Uninstall();
    delete fileSystem;
    mFileSystems.erase(found);
  }
  mpMeta->DeleteResource(Symbol(name + ".updated.json"));
  mpMeta->DeleteResource(Symbol(name + ".json"));
}

String Manager::GetETag(const String& name) {
  const auto found = mETags.find(name);
  return found == mETags.end() ? String() : found->second;
}

void Manager::SetETag(const String& name, const String& etag) { mETags[name] = etag; }

String Manager::GetManifestURL(const String& name) {
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.GetHandleObjectPointer();
  if (!set) return String();
  String endpoint;
  if (!set->GetKeyValue<String>(Symbol("Kestrove SyncFs URL"), &endpoint, 1) || endpoint.empty()) {
    String api;
    if (!set->GetKeyValue<String>(Symbol("Kestrove API URL"), &api, 1) || Origin(api).empty()) return String();
    endpoint = Origin(api) + "/syncfs";
  }
  return endpoint + "/1/syncfs/" + name + ".json";
}

HttpHeaders Manager::GetManifestHeaders(const String& name, bool haveManifest) {
  HttpHeaders headers = mHeaders;
  const String etag = GetETag(name);
  // Without a manifest of its own a file system asks for the whole one: a
  // not-modified answer would leave it nothing to install.
  if (haveManifest && !etag.empty()) headers[String("If-None-Match")] = String("\"") + etag + "\"";
  else headers.erase(String("If-None-Match"));
  return headers;
}

bool Manager::EnsureReady(const String& name, bool skipInstall) {
  FileSystem* fileSystem = GetOrCreateFileSystem(name);
  if (!fileSystem) return false;
  if (!skipInstall) fileSystem->Install();
  return fileSystem->IsReady();
}

bool Manager::EnsureAllReady(bool skipInstall) {
  String running;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mbBusy && mJob.mpFileSystem) running = mJob.mpFileSystem->GetName();
  }
  for (const auto& [name, fileSystem] : mFileSystems) {
    if (name.EqualsIgnoreCase(running) || !fileSystem->IsReady()) continue;
    if (!EnsureReady(name, skipInstall)) return false;
  }
  return true;
}

bool Manager::IsBusy() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mbBusy || !mQueue.empty();
}

}  // namespace SyncFs
