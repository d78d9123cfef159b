// RenderFrameUpdateList: queueing and executing one slot's uploads.
#include "render/device/RenderFrameUpdateList.h"

#include <atomic>
#include <new>

#include "core/LinearHeap.h"
#include "core/ScratchStack.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderLog.h"

namespace {

std::atomic<bool> gDroppedUploadReported{false};

// Reported once per run: a broken resource would otherwise repeat the line
// every frame.
void ReportDroppedUpload() {
  if (!gDroppedUploadReported.exchange(true)) RenderLog("an upload failed without running out of memory; it is dropped");
}

}  // namespace

RenderFrameUpdateList::RenderFrameUpdateList(LinearHeap* heap) : mpHeap(heap) {}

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

void RenderFrameUpdateList::QueueUpdate(R7Texture* texture, int32_t kind, float argument) {
  if (!texture || !texture->HasStreamData()) return;
  void* memory = mpHeap->Alloc(sizeof(ResourceUpdateRecord), alignof(ResourceUpdateRecord));
  if (!memory) return;
  auto* record = new (memory) ResourceUpdateRecord;
  record->mpTexture = texture;
  record->mKind = kind;
  record->mArgument = argument;
  mUpdates.Append(record);
}

void RenderFrameUpdateList::RemoveResourceUpdate(R7RenderResource* resource) {
  if (!resource) return;
  for (List<ResourceUpdateRecord>* list : {&mUpdates, &mUpdatesDone}) {
    for (ResourceUpdateRecord* r = list->mpHead; r;) {
      ResourceUpdateRecord* next = r->mpNext;
      if (static_cast<R7RenderResource*>(r->mpTexture) == resource) list->Unlink(r);
      r = next;
    }
  }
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
  RemoveResourceUpdate(resource);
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
}

void RenderFrameUpdateList::TakeFailureTallies(uint32_t tallies[2]) {
  tallies[0] = ScratchStack::TakeCounterA();
  tallies[1] = ScratchStack::TakeCounterB();
}

bool RenderFrameUpdateList::Execute(uint32_t tallies[2], uint64_t /*stamp*/) {
  tallies[0] = tallies[1] = 0;
  while (ResourceUpdateRecord* r = mUpdates.mpHead) {
    R7Texture* texture = r->mpTexture;
    if (!texture) {
      mUpdates.Unlink(r);
      continue;
    }
    bool ok = false;
    switch (r->mKind) {
      case 0: ok = texture->RequestOptionalMipLevels(r->mArgument); break;
      case 1:
        texture->MarkRequested();
        ok = texture->RequestMipLevels(r->mArgument);
        break;
      case 2:
        texture->MarkRequested();
        ok = texture->RequestAllSurfaces();
        break;
      default: break;
    }
    if (!ok) {
      TakeFailureTallies(tallies);
      // Stays queued and runs again once memory is freed.
      if (tallies[0] != 0 || tallies[1] != 0) return false;
      ReportDroppedUpload();
    }
    mUpdates.Unlink(r);
    if (ok) mUpdatesDone.Append(r);
  }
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
  return true;
}

void RenderFrameUpdateList::PostExecute(uint64_t /*stamp*/) {
  R7Texture::AdvanceUpdateCounter();
  while (ResourceUpdateRecord* r = mUpdatesDone.mpHead) {
    mUpdatesDone.Unlink(r);
    if (r->mKind == 2) {
      r->mpTexture->FinishPendingRead();
    } else {
      r->mpTexture->ContinueStreaming();
    }
  }
}

void RenderFrameUpdateList::DropAll() {
  while (ResourceUpdateRecord* r = mUpdates.mpHead) mUpdates.Unlink(r);
  while (ResourceUpdateRecord* r = mUpdatesDone.mpHead) mUpdatesDone.Unlink(r);
  while (CallbackRecord* r = mCallbacks.mpHead) mCallbacks.Unlink(r);
  while (KeepRecord* r = mKept.mpHead) mKept.Unlink(r);
}
