// The bundle's save (id 68) and copy (id 70) operations. Both end on the
// asynchronous stream threads: a save serialises the whole bundle into memory
// and copies it into the target there; a copy reads the source's data section
// there and saves the new bundle when the bytes are in.
//
// A failed write or read is tried again, kMaxWriteAttempts times in all; a
// write reopens its target for each attempt (a replacing file stream that
// failed once never replaces its target). What still fails, or was
// cancelled, is reported on the console; a cancelled write is never counted
// as written.
#include <atomic>
#include <vector>

#include "handles/HandleObjectInfo.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Console.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamMemory.h"
#include "resources/ResourceBundle.h"

namespace {

std::atomic<int32_t> gPendingWrites{0};

// One queued write or copy read: the user data of its request.
struct BundleJob {
  ResourceBundle* mpBundle = nullptr;           // the bundle written, or the copy being filled
  Ptr<ResourceConcreteLocation> mpLocation;     // the target location
  Symbol mName;                                 // the target name
  String mNameText;                             // the same as text (copies)
  uint32_t mRequest = 0;                        // the request running now
  int32_t mAttempts = 1;
  bool mbTargetWasEmpty = false;                // a write into a file made empty for it
};

const char* NameOf(const BundleJob& job) {
  return job.mNameText.empty() ? job.mName.AsCString() : job.mNameText.c_str();
}

// The request of `bundle` and of every nested bundle in memory.
void SetPending(ResourceBundle* bundle, uint32_t request, uint32_t expected) {
  if (bundle->mPendingRequest == expected) bundle->mPendingRequest = request;
  MetaClassDescription* bundleType = GetTypeDescription<ResourceBundle>();
  for (ResourceBundle::ResourceInfo& entry : bundle->mResourceInfo) {
    HandleObjectInfo* record = entry.mHandle.GetHandleObjectInfo();
    if (entry.mpType == bundleType && record && record->mpObject)
      SetPending(static_cast<ResourceBundle*>(record->mpObject), request, expected);
  }
}

// The data section of a written bundle stream becomes the bundle's data
// stream, and each nested bundle in memory takes its own from its entry's
// bytes, so the streams match the offsets and sizes just written.
bool TakeDataStreams(ResourceBundle* bundle, const Ptr<DataStream>& bytes) {
  Ptr<DataStream> data;
  {
    MetaStream reader;
    if (!bytes || !reader.Open(bytes, MetaStream::eMode_Read, 0)) return false;
    if (reader.HasDataSection() && reader.BeginDataSection()) {
      data = reader.ReadSubStream(reader.GetSize());
      reader.EndDataSection();
    }
    reader.Close();
  }
  bundle->mpDataStream = data;
  MetaClassDescription* bundleType = GetTypeDescription<ResourceBundle>();
  for (ResourceBundle::ResourceInfo& entry : bundle->mResourceInfo) {
    HandleObjectInfo* record = entry.mHandle.GetHandleObjectInfo();
    if (entry.mpType != bundleType || !record || !record->mpObject) continue;
    ResourceBundle* nested = static_cast<ResourceBundle*>(record->mpObject);
    if (data && entry.mStreamSize > 0) {
      TakeDataStreams(nested, data->GetWindow(entry.mStreamOffset, entry.mStreamSize));
    } else {
      nested->mpDataStream = nullptr;
    }
  }
  return true;
}

void Report(const char* what, const BundleJob& job, int32_t status) {
  ConsoleErrorPrintf("%s bundle \"%s\" failed (status %d)\n", what, NameOf(job), status);
}

// An empty file is no bundle (reading it fails): a first write that never
// got through takes the file made for it away again.
void DropEmptyTarget(ResourceConcreteLocation& location, const Symbol& name) {
  ResourceInfo info;
  if (location.GetResourceInfo(name, info) && info.mSize == 0) location.DeleteResource(name);
}

void OnWriteDone(const AsyncStreamCompletion& completion) {
  BundleJob* job = static_cast<BundleJob*>(completion.mParams.mpUserData);
  ResourceBundle* bundle = job->mpBundle;
  SetPending(bundle, 0, job->mRequest);
  gPendingWrites.fetch_sub(1, std::memory_order_acq_rel);
  if (completion.mStatus == eAsyncStream_Done) {
    if (!bundle->IsDestroying()) TakeDataStreams(bundle, completion.mParams.mpSecondStream);
    delete job;
    return;
  }
  // Whatever made the copy fail (a refused write, a short read, a cancel), the
  // target must not replace the old file.
  if (completion.mParams.mpStream) completion.mParams.mpStream->AbandonWrite();
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  if (completion.mStatus == eAsyncStream_Failed && job->mAttempts < ResourceBundle::kMaxWriteAttempts && manager) {
    // The platform's streaming notice before a new attempt does nothing here.
    Ptr<DataStream> target = job->mpLocation->OpenStream(job->mName, eResourceAccess_Read | eResourceAccess_Write, 1);
    if (target) {
      AsyncStreamParams params = completion.mParams;
      params.mpStream = target;
      params.mpBuffer = nullptr;  // the last attempt's buffer went with its request
      params.mBufferSize = 0;
      const uint32_t request = manager->Copy(params);
      if (request != 0) {
        ++job->mAttempts;
        job->mRequest = request;
        gPendingWrites.fetch_add(1, std::memory_order_acq_rel);
        SetPending(bundle, request, 0);
        return;
      }
    }
  }
  Report("Writing", *job, completion.mStatus);
  if (job->mbTargetWasEmpty) DropEmptyTarget(*job->mpLocation, job->mName);
  delete job;
}

// The copy's bytes are in: they become its data stream (the request's buffer
// is freed after this call, so they are copied), the copy is saved under its
// destination and the objects of its locked entries are loaded.
bool FinishCopy(BundleJob* job, const void* bytes, uint32_t size) {
  ResourceBundle* copy = job->mpBundle;
  Ptr<DataStream> data;
  if (size > 0) {
    data = CreateMemoryStream(ResourceAddress(job->mName), 0x10000, eMemoryStreamAlloc_MainHeap);
    DataStreamOp op;
    op.mpBuffer = const_cast<void*>(bytes);
    op.mSize = size;
    if (!data || !data->Write(op) || op.mProcessed != size) data = nullptr;
  }
  if (size > 0 && !data) return false;
  copy->mpDataStream = data;
  SaveRequest save;
  save.mpHandleObjectInfo = copy->mpInfo.get();
  save.mName = job->mName;
  save.mpLocation = job->mpLocation;
  if (ResourceBundle::Save(copy, GetTypeDescription<ResourceBundle>(), nullptr, &save) != eMetaOpResult_Succeeded)
    return false;
  for (ResourceBundle::ResourceInfo& entry : copy->mResourceInfo)
    if (ResourceBundle::IsLockedName(entry.mResNameSymbol)) copy->GetEntryHandle(entry).GetHandleObjectPointer();
  return true;
}

// A copy that got no bytes or could not be saved leaves no empty destination behind.
void AbandonCopy(BundleJob* job, int32_t status) {
  Report("Copying", *job, status);
  job->mpLocation->DeleteResource(job->mName);
}

void OnCopyRead(const AsyncStreamCompletion& completion) {
  BundleJob* job = static_cast<BundleJob*>(completion.mParams.mpUserData);
  ResourceBundle* copy = job->mpBundle;
  SetPending(copy, 0, job->mRequest);
  if (copy->IsDestroying()) {
    delete job;
    return;
  }
  if (completion.mStatus == eAsyncStream_Done) {
    if (!FinishCopy(job, completion.mParams.mpBuffer, completion.mBytesProcessed)) AbandonCopy(job, eAsyncStream_Failed);
    delete job;
    return;
  }
  // Whatever made the copy fail (a refused write, a short read, a cancel), the
  // target must not replace the old file.
  if (completion.mParams.mpStream) completion.mParams.mpStream->AbandonWrite();
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  if (completion.mStatus == eAsyncStream_Failed && job->mAttempts < ResourceBundle::kMaxWriteAttempts && manager) {
    AsyncStreamParams params = completion.mParams;
    params.mpBuffer = nullptr;
    params.mBufferSize = 0;
    const uint32_t request = manager->Read(params);
    if (request != 0) {
      ++job->mAttempts;
      job->mRequest = request;
      SetPending(copy, request, 0);
      return;
    }
  }
  AbandonCopy(job, completion.mStatus);
  delete job;
}

}  // namespace

int32_t ResourceBundle::GetPendingWriteCount() { return gPendingWrites.load(std::memory_order_acquire); }

int32_t ResourceBundle::Save(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pUserData) {
  ResourceBundle* bundle = static_cast<ResourceBundle*>(pObj);
  SaveRequest* request = static_cast<SaveRequest*>(pUserData);
  if (!bundle || !d || !request || !request->mpLocation) return eMetaOpResult_Failed;
  bundle->WaitForPendingRequest();

  Ptr<DataStream> bytes;
  {
    MetaStream stream;
    const ResourceAddress target = request->mpLocation->GetAddress().CreateChildAddress(request->mName);
    if (stream.BeginWriteToMemory(target, request->mbCompress) &&
        Meta::SerializeObject(bundle, d, nullptr, &stream) == eMetaOpResult_Succeeded) {
      bytes = stream.CloseToDataStream();
    } else {
      stream.Close();
    }
  }
  ResourceBundle::GetSaveBundleHooks().mpPromoteSecondBundle();
  if (!bytes || !TakeDataStreams(bundle, bytes)) return eMetaOpResult_Failed;

  ::ResourceInfo before;  // the location's record of the target
  const bool targetWasEmpty = request->mpLocation->GetResourceInfo(request->mName, before) && before.mSize == 0;
  // The target is replaced only once the new bytes are complete: a folder
  // writes a new file and renames it over the old one.
  Ptr<DataStream> target =
      request->mpLocation->OpenStream(request->mName, eResourceAccess_Read | eResourceAccess_Write, 1);
  if (!target) return eMetaOpResult_Failed;
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  if (!manager) {
    if (bytes->CopyAllTo(target)) return eMetaOpResult_Succeeded;
    target = nullptr;  // closed first: the old (empty) file stays as it was
    if (targetWasEmpty) DropEmptyTarget(*request->mpLocation, request->mName);
    return eMetaOpResult_Failed;
  }

  BundleJob* job = new BundleJob;
  job->mpBundle = bundle;
  job->mpLocation = request->mpLocation;
  job->mName = request->mName;
  job->mbTargetWasEmpty = targetWasEmpty;
  AsyncStreamParams params;
  params.mpStream = target;
  params.mpSecondStream = bytes;
  params.mpCallback = &OnWriteDone;
  params.mpUserData = job;
  target = nullptr;
  gPendingWrites.fetch_add(1, std::memory_order_acq_rel);
  job->mRequest = manager->Copy(params);
  if (job->mRequest == 0) {
    gPendingWrites.fetch_sub(1, std::memory_order_acq_rel);
    delete job;
    return eMetaOpResult_Failed;
  }
  SetPending(bundle, job->mRequest, 0);
  return eMetaOpResult_Succeeded;
}

int32_t ResourceBundle::Copy(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CopyRequest* request = static_cast<CopyRequest*>(pUserData);
  if (!request || !request->mpDestinationLocation) return eMetaOpResult_Failed;
  ResourceBundle* source = static_cast<ResourceBundle*>(pObj);
  HandleBase sourceHandle;
  if (!source && request->mpHandleObjectInfo) {
    sourceHandle = HandleBase(request->mpHandleObjectInfo);
    source = static_cast<ResourceBundle*>(sourceHandle.GetHandleObjectPointer());
  }
  if (!source) return eMetaOpResult_Failed;
  source->WaitForPendingRequest();
  const Ptr<DataStream> created =
      request->mpDestinationLocation->CreateResource(request->mDestinationName, eResourceAccess_Write);
  if (!created) return eMetaOpResult_Failed;

  ResourceBundle* copy = new ResourceBundle;
  copy->mVersion = 1;
  copy->mName = request->mDestinationName;
  for (const ResourceInfo& entry : source->mResourceInfo) {
    ResourceInfo* added = copy->mResourceInfo.Add(entry);
    if (added) added->mHandle = HandleBase();
  }
  copy->mpDataStream = source->mpDataStream;
  request->mpObject = copy;

  BundleJob* job = new BundleJob;
  job->mpBundle = copy;
  job->mpLocation = request->mpDestinationLocation;
  job->mName = Symbol(request->mDestinationName);
  job->mNameText = request->mDestinationName;
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  const uint64_t size = source->mpDataStream ? source->mpDataStream->GetSize() : 0;
  if (size > UINT32_MAX) {
    delete job;
    return eMetaOpResult_Failed;
  }
  if (size == 0 || !manager) {
    // Nothing to read, or no stream threads: the bytes are taken now.
    std::vector<uint8_t> bytes(size);
    DataStreamOp op;
    op.mpBuffer = bytes.data();
    op.mSize = static_cast<uint32_t>(size);
    const bool read = size == 0 || (source->mpDataStream->Read(op) && op.mProcessed == size);
    const bool done = read && FinishCopy(job, bytes.data(), static_cast<uint32_t>(size));
    if (!done) AbandonCopy(job, eAsyncStream_Failed);
    delete job;
    return done ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
  }
  AsyncStreamParams params;
  params.mpStream = source->mpDataStream;
  params.mpCallback = &OnCopyRead;
  params.mpUserData = job;
  job->mRequest = manager->Read(params);
  if (job->mRequest == 0) {
    delete job;
    return eMetaOpResult_Failed;
  }
  copy->mPendingRequest = job->mRequest;
  return eMetaOpResult_Succeeded;
}
