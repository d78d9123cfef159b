// The user space's cloud file transfers: the queue, the per-frame start and
// completion, the transfer job, and the local file state.
#include <chrono>
#include <thread>

#include "core/ScopedCriticalSection.h"
#include "platform/base/ThreadPool.h"
#include "resources/ResourceMD5.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceUserSpace.h"

namespace {

CriticalSection sTransferHooksLock;
ResourceUserSpace::TransferHooks sTransferHooks;

ResourceUserSpace::TransferHooks GetTransferHooks() {
  ScopedCriticalSection lock(sTransferHooksLock);
  return sTransferHooks;
}

// The name a download is written under and checked under. Downloadable
// content keeps its file name (a plain name); every other download is
// written under the server's hash, which must be 32 hex digits so that it
// stays a plain name, and is moved to its file name once checked.
bool DownloadName(int32_t syncType, const String& serverHash, const String& fileName, String& name) {
  if (syncType == eCloudTypeContentDLC) {
    if (!IsSafeCloudFileName(fileName)) return false;
    name = fileName;
    return true;
  }
  if (!IsCloudHash(serverHash)) return false;
  name = serverHash;
  return true;
}

constexpr int kCancelWaitMs = 10000;  // how long CancelTransfers waits for a running transfer

}  // namespace

bool IsSafeCloudFileName(const String& name) {
  return name.size() <= 255 && ResourceDirectory::IsSafeResourceName(name);
}

bool IsCloudHash(const String& hash) {
  if (hash.size() != 32) return false;
  for (uint32_t i = 0; i < hash.size(); ++i) {
    const char c = hash[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void ResourceUserSpace::SetTransferHooks(const TransferHooks& hooks) {
  ScopedCriticalSection lock(sTransferHooksLock);
  sTransferHooks = hooks;
}

void ResourceUserSpace::QueueTransfer(const TransferRequest& request) {
  ScopedCriticalSection lock(mLock);
  mPending.push_back(request);
}

int32_t ResourceUserSpace::GetPendingCount() {
  ScopedCriticalSection lock(mLock);
  return static_cast<int32_t>(mPending.size());
}

void ResourceUserSpace::Update() {
  ScopedCriticalSection lock(mLock);
  if (mbBusy) {
    if (!mCurrent.mbDone.load(std::memory_order_acquire)) return;
    FinishCurrent();
  }
  while (!mPending.empty()) {
    const TransferRequest request = mPending.back();
    mPending.pop_back();
    String reason;
    mbBusy = StartTransfer(request, reason);
    if (mbBusy) break;
    // A request that cannot start still ends with its completion.
    if (request.mpCompletion) request.mpCompletion(request.mpFile, reason, request.mpUserData);
  }
}

void ResourceUserSpace::FinishCurrent() {
  mbCompleting = true;
  CompleteTransfer();
  mbCompleting = false;
  ClearCurrentTransfer();
}

void ResourceUserSpace::CancelTransfers(void* syncRecord, const String& message) {
  ScopedCriticalSection lock(mLock);
  std::vector<TransferRequest> dropped;
  for (size_t i = 0; i < mPending.size();) {
    if (!syncRecord || mPending[i].mpSyncRecord == syncRecord) {
      dropped.push_back(mPending[i]);
      mPending.erase(mPending.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (mbBusy && !mbCompleting && (!syncRecord || mCurrent.mpSyncRecord == syncRecord)) {
    mCurrent.mbCancel.store(true, std::memory_order_release);
    for (int waited = 0; waited < kCancelWaitMs && !mCurrent.mbDone.load(std::memory_order_acquire); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A stopped transfer ends with its own error; one that finished first, as it finished.
    if (mCurrent.mbDone.load(std::memory_order_acquire)) FinishCurrent();
  }
  for (const TransferRequest& request : dropped)
    if (request.mpCompletion) request.mpCompletion(request.mpFile, message, request.mpUserData);
}

bool ResourceUserSpace::StartTransfer(const TransferRequest& request, String& reason) {
  mCurrent.mbDone.store(false, std::memory_order_relaxed);
  mCurrent.mbCancel.store(false, std::memory_order_relaxed);
  mCurrent.mbSucceeded = false;
  mCurrent.mResult = String();
  mCurrent.mpTransferLocation = ResourceConcreteLocation::Find(request.mLocationName);
  if (!mCurrent.mpTransferLocation || !request.mpFile) {
    reason = String("NoLocation");
    mCurrent.mpTransferLocation = nullptr;
    return false;
  }
  mCurrent.mpSyncRecord = request.mpSyncRecord;
  mCurrent.mpCompletion = request.mpCompletion;
  mCurrent.mpProgress = request.mpProgress;
  mCurrent.mpUserData = request.mpUserData;
  mCurrent.mpFile = request.mpFile;
  mCurrent.mpUserLocation = mpLocation;
  // The job works on copies: the record stays the main thread's.
  const CloudFileInfo& file = *request.mpFile;
  mCurrent.mSyncType = request.mSyncType;
  mCurrent.mAction = file.mAction;
  mCurrent.mFileName = file.mName;
  mCurrent.mUrl = file.mAction == eCloudActionUpload ? file.mUploadURL : file.mDownloadURL;
  mCurrent.mServerHash = file.mServerHash;
  mCurrent.mSize = file.mSize;
  mCurrent.mServerSize = file.mServerSize;
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eHTTP);
  if (!pool || !pool->Submit(&ResourceUserSpace::TransferJob, &mCurrent)) {
    reason = String("NoThread");
    ClearCurrentTransfer();
    return false;
  }
  return true;
}

bool ResourceUserSpace::TransferProgressHook(void* transfer, int64_t now, int64_t total) {
  CurrentTransfer& current = *static_cast<CurrentTransfer*>(transfer);
  const TransferHooks hooks = GetTransferHooks();
  if (current.mbCancel.load(std::memory_order_acquire)) return true;
  if (hooks.mpIsShuttingDown && hooks.mpIsShuttingDown()) return true;
  if ((now != 0 || total != 0) && current.mpProgress)
    return current.mpProgress(current.mpFile, now, total, current.mpUserData);
  return false;
}

void ResourceUserSpace::TransferJob(void* transfer) {
  CurrentTransfer& current = *static_cast<CurrentTransfer*>(transfer);
  const TransferHooks hooks = GetTransferHooks();
  bool succeeded = false;
  String result;
  String error;
  if (current.mAction == eCloudActionUpload) {
    String answer;
    // Only a plain name of the location is ever read and sent.
    if (!IsSafeCloudFileName(current.mFileName)) {
      error = String("ErrorFile");
    } else if (hooks.mpUpload) {
      succeeded = hooks.mpUpload(current.mUrl, current.mpTransferLocation, current.mFileName, current.mSize, answer,
                                 error, &TransferProgressHook, &current);
    }
    if (succeeded) result = answer;
  } else if (current.mAction == eCloudActionDownload) {
    String name;
    if (current.mSyncType == eCloudTypeUserDataStore) {
      error = String("NotDownloadable");
    } else if (!current.mpUserLocation || !hooks.mpDownload) {
      error = String();
    } else if (!DownloadName(current.mSyncType, current.mServerHash, current.mFileName, name) ||
               !IsSafeCloudFileName(current.mFileName)) {
      error = String("ErrorFile");
    } else {
      String md5;
      succeeded = hooks.mpDownload(current.mUrl, current.mpUserLocation, name, current.mServerSize, md5, error,
                                   &TransferProgressHook, &current);
      // Hex digests compared without case: a server that writes its hash in
      // capitals names the same digest, and a byte compare would refuse every file.
      if (succeeded && !md5.EqualsIgnoreCase(current.mServerHash)) {
        // A damaged copy: fetched once more from the start; the second
        // attempt's result stands and is checked again on completion.
        current.mpUserLocation->DeleteResource(Symbol(name));
        md5 = String();
        succeeded = hooks.mpDownload(current.mUrl, current.mpUserLocation, name, current.mServerSize, md5, error,
                                     &TransferProgressHook, &current);
      }
      if (succeeded) result = md5;
    }
  }
  current.mbSucceeded = succeeded;
  current.mResult = succeeded ? result : error;
  current.mbDone.store(true, std::memory_order_release);
}

bool ResourceUserSpace::CompleteTransfer() {
  CurrentTransfer& current = mCurrent;
  bool succeeded = current.mbSucceeded;
  String message = current.mResult;
  if (succeeded && current.mAction == eCloudActionDownload) {
    String name;
    DownloadName(current.mSyncType, current.mServerHash, current.mFileName, name);
    const bool moved = current.mSyncType != eCloudTypeContentDLC;
    int64_t size = 0;
    if (current.mpUserLocation) {
      if (Ptr<DataStream> stream = current.mpUserLocation->OpenStream(Symbol(name), eResourceAccess_Read, 0))
        size = static_cast<int64_t>(stream->GetSize());
    }
    if (size == 0) {
      succeeded = false;
      message = String("FileMissing");
    } else {
      const String md5 = ComputeMD5(name, current.mpUserLocation);
      // Without case, as at the download: a capital-letter hash is the same digest.
      if (size != current.mServerSize || !md5.EqualsIgnoreCase(current.mServerHash)) {
        succeeded = false;
        message = String("ParseError");
        current.mpUserLocation->DeleteResource(Symbol(name));
      } else if (moved && !CopyResourceBetweenLocations(current.mpUserLocation, name, current.mpTransferLocation,
                                                        current.mFileName, true)) {
        succeeded = false;
        message = String("ErrorFile");
      } else if (current.mpFile) {
        current.mpFile->mHash = md5;
        current.mpFile->mPrevHash = md5;
        current.mpFile->mSize = size;
      }
    }
  }
  if (succeeded) message = String();
  else if (message.empty()) message = String("TransferFailed");  // an empty message would read as success
  if (current.mpCompletion) current.mpCompletion(current.mpFile, message, current.mpUserData);
  return succeeded;
}

void ResourceUserSpace::RefreshFileState(CloudFileInfo& file, const Ptr<ResourceConcreteLocation>& location) {
  Ptr<DataStream> stream;
  if (location && IsSafeCloudFileName(file.mName))
    stream = location->OpenStream(Symbol(file.mName), eResourceAccess_Read, 0);
  file.mFileTime = 0;
  file.mPrevFileTime = 0;
  if (!stream) {
    file.mState = eCloudStateDeleted;
    file.mPrevHash = file.mHash;
    file.mHash = String();
    file.mSize = 0;
    return;
  }
  file.mSize = static_cast<int64_t>(stream->GetSize());
  stream = nullptr;
  file.mPrevHash = file.mHash;
  file.mHash = ComputeMD5(file.mName, location);
  if (file.mPrevHash.empty()) file.mState = eCloudStateNew;
  else if (file.mHash == file.mPrevHash) file.mState = eCloudStateUnchanged;
  else file.mState = eCloudStateChanged;
}

String ResourceUserSpace::ComputeMD5(const String& name, const Ptr<ResourceConcreteLocation>& location) {
  return ComputeResourceMD5(location, name);
}
