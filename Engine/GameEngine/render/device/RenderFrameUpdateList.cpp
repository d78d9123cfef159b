// RenderFrameUpdateList: queueing and executing one slot's uploads.
#include "render/device/RenderFrameUpdateList.h"

#include <atomic>
#include <new>

#include "core/LinearHeap.h"
#include "core/ScratchStack.h"
#include "platform/JobMemory.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/RenderLog.h"

namespace {

std::atomic<bool> gDroppedUploadReported{false};

// Reported once per run: a broken resource would otherwise repeat the line
// every frame.
void ReportDroppedUpload() {
  if (!gDroppedUploadReported.exchange(true)) RenderLog("an upload failed without running out of memory; it is dropped");
}

}  // namespace

RenderFrameUpdateList::RenderFrameUpdateList(LinearHeap* heap)
    : mpHeap(heap), mStagingThreshold(heap ? heap->GetPageSize() / 2 : 0) {}

bool RenderFrameUpdateList::AllocStaging(StagingBuffer& staging, size_t size, size_t alignment) {
  staging = StagingBuffer();
  if (size <= mStagingThreshold) {
    const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    staging.mpData = mpHeap->Alloc(rounded, alignment);
  } else {
    // A large block would waste most of a heap page; job memory takes it
    // and gives it back as soon as the record has run.
    staging.mpData = JobMemory::Alloc(size, alignment);
    staging.mbFromJobMemory = staging.mpData != nullptr;
  }
  return staging.mpData != nullptr;
}

void RenderFrameUpdateList::ReleaseStaging(StagingBuffer& staging) {
  if (staging.mbFromJobMemory) JobMemory::Free(staging.mpData);
  staging = StagingBuffer();
}

void* RenderFrameUpdateList::QueueParameterUpload(R7EffectParameterBuffer* buffer, uint32_t offset, uint32_t bytes,
                                                  int32_t bufferType) {
  void* memory = mpHeap->Alloc(sizeof(ParameterUploadRecord), alignof(ParameterUploadRecord));
  if (!memory) return nullptr;
  auto* record = new (memory) ParameterUploadRecord;
  if (!AllocStaging(record->mStaging, bytes, kUploadAlignment)) return nullptr;
  record->mpBuffer = buffer;
  record->mOffset = offset;
  record->mBytes = bytes;
  mParameterUploads.Append(record);
  mTotalBytes += bytes;
  mParameterBytes += bytes;
  if (bufferType >= 0 && bufferType < kParameterBufferTypeCount) mParameterBytesByType[bufferType] += bytes;
  return record->mStaging.mpData;
}

RenderFrameUpdateList::CallbackRecord* RenderFrameUpdateList::QueueCallback(R7RenderResource* object, Callback function,
                                                                            void* argument) {
  void* memory = mpHeap->Alloc(sizeof(CallbackRecord), alignof(CallbackRecord));
  if (!memory) return nullptr;
  auto* record = new (memory) CallbackRecord;
  record->mpObject = object;
  record->mpFunction = function;
  record->mpArgument = argument;
  mCallbacks.Append(record);
  return record;
}

void RenderFrameUpdateList::KeepAlive(R7RenderResource* resource) {
  void* memory = mpHeap->Alloc(sizeof(KeepRecord), alignof(KeepRecord));
  if (!memory) return;
  auto* record = new (memory) KeepRecord;
  record->mpResource = resource;
  mKept.Append(record);
}

void RenderFrameUpdateList::RemoveResource(R7RenderResource* resource) {
  if (!resource) return;
  for (CallbackRecord* r = mCallbacks.mpHead; r;) {
    CallbackRecord* next = r->mpNext;
    if (r->mpObject == resource) mCallbacks.Unlink(r);
    r = next;
  }
  for (KeepRecord* r = mKept.mpHead; r;) {
    KeepRecord* next = r->mpNext;
    if (r->mpResource == resource) mKept.Unlink(r);
    r = next;
  }
  for (ParameterUploadRecord* r = mParameterUploads.mpHead; r;) {
    ParameterUploadRecord* next = r->mpNext;
    if (r->mpBuffer && static_cast<R7RenderResource*>(r->mpBuffer) == resource) {
      ReleaseStaging(r->mStaging);
      mParameterUploads.Unlink(r);
    }
    r = next;
  }
}

void RenderFrameUpdateList::TakeFailureTallies(uint32_t tallies[2]) {
  tallies[0] = ScratchStack::TakeCounterA();
  tallies[1] = ScratchStack::TakeCounterB();
}

bool RenderFrameUpdateList::Execute(uint32_t tallies[2], uint64_t /*stamp*/) {
  tallies[0] = tallies[1] = 0;
  while (CallbackRecord* r = mCallbacks.mpHead) {
    if (r->mpObject && r->mpFunction && !r->mpFunction(r->mpArgument, r->mpObject)) {
      TakeFailureTallies(tallies);
      // A failure that asked for memory stays queued: the slot comes back,
      // memory is freed and the record runs again. One that asked for none
      // (bad data, a format the device lacks) would fail forever, so it is
      // dropped.
      if (tallies[0] != 0 || tallies[1] != 0) return false;
      ReportDroppedUpload();
    }
    mCallbacks.Unlink(r);
  }
  // Kept resources only had to stay alive until this frame ran.
  while (KeepRecord* r = mKept.mpHead) mKept.Unlink(r);
  // A parameter write needs no memory, so a refused one (a buffer without
  // storage) could never succeed on a retry: it is dropped.
  while (ParameterUploadRecord* r = mParameterUploads.mpHead) {
    if (r->mpBuffer && !r->mpBuffer->Write(r->mOffset, r->mBytes, r->mStaging.mpData)) ReportDroppedUpload();
    ReleaseStaging(r->mStaging);
    mParameterUploads.Unlink(r);
  }
  return true;
}

void RenderFrameUpdateList::PostExecute(uint64_t /*stamp*/) {}

void RenderFrameUpdateList::DropAll() {
  while (CallbackRecord* r = mCallbacks.mpHead) mCallbacks.Unlink(r);
  while (KeepRecord* r = mKept.mpHead) mKept.Unlink(r);
  while (ParameterUploadRecord* r = mParameterUploads.mpHead) {
    ReleaseStaging(r->mStaging);
    mParameterUploads.Unlink(r);
  }
}
