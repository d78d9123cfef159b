// RenderFrameUpdateList: queueing and executing one slot's uploads.
#include "render/device/RenderFrameUpdateList.h"

#include <atomic>
#include <new>

#include <cstring>

#include "core/LinearHeap.h"
#include "core/ScratchStack.h"
#include "platform/base/JobMemory.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderLog.h"

namespace {

// Carries one frame slot's device work from the code filling the frame to the code executing it. A
// queue call places a small record in the slot's heap, appends it to the list for its kind and,
// for buffer fills and parameter writes, hands back staging memory the caller fills before
// execution. Execute empties the lists in a fixed order and stops at a record that ran short of
// memory, so a second call resumes there. PostExecute then completes the texture updates that
// succeeded. Discarding records unrun returns what they hold outside the heap: job memory and
// owned function objects.
std::atomic<bool> gDroppedUploadReported{false};

// Reported once per run: a broken resource would otherwise repeat the line
// every frame.
void ReportDroppedUpload() {
  // The exchange returns the previous value, so when several threads report at once exactly one of
  // them sees false and logs.
  if (!gDroppedUploadReported.exchange(true)) RenderLog("an upload failed without running out of memory; it is dropped");
}

}  // namespace

// Half a page is the largest staging taken from the heap: with pages of 65536 bytes, a request for
// 32768 stays in the heap and one for 32769 goes to job memory.
RenderFrameUpdateList::RenderFrameUpdateList(LinearHeap* heap)
    : mpHeap(heap), mStagingThreshold(heap ? heap->GetPageSize() / 2 : 0) {}

bool RenderFrameUpdateList::AllocStaging(StagingBuffer& staging, size_t size, size_t alignment) {
  // Cleared first, so a failed allocation leaves a null pointer that ReleaseStaging can take
  // without freeing anything. A block still held here would be forgotten, not freed: pass an empty
  // one.
  staging = StagingBuffer();
  if (size <= mStagingThreshold) {
    // Rounds up to a multiple of the alignment, which must be a power of two for the mask to work:
    // 20 bytes at alignment 16 gives 35 & ~15 = 32. A size of 0 stays 0, so the next line asks for
    // one alignment unit instead and null keeps meaning "no memory".
    const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    staging.mpData = mpHeap->Alloc(rounded ? rounded : alignment, alignment);
  } else {
    // A large block would fill the slot's heap pages for one frame only; job
    // memory takes it and gives it back as soon as the record has run.
    staging.mpData = JobMemory::Alloc(size, alignment);
    staging.mbFromJobMemory = staging.mpData != nullptr;
  }
  return staging.mpData != nullptr;
}

// Heap staging is only forgotten, as its bytes come back when the heap is rewound. Clearing the
// struct makes a second call do nothing.
void RenderFrameUpdateList::ReleaseStaging(StagingBuffer& staging) {
  if (staging.mbFromJobMemory) JobMemory::Free(staging.mpData);
  staging = StagingBuffer();
}

void* RenderFrameUpdateList::QueueParameterUpload(R7EffectParameterBuffer* buffer, uint32_t offset, uint32_t bytes,
                                                  int32_t bufferType) {
  void* memory = mpHeap->Alloc(sizeof(ParameterUploadRecord), alignof(ParameterUploadRecord));
  if (!memory) return nullptr;
  auto* record = new (memory) ParameterUploadRecord;
  // Staging is obtained before the record is linked, so Execute cannot meet a record without data.
  // On failure the record's few bytes stay unused in the heap until it is rewound.
  if (!AllocStaging(record->mStaging, bytes, kUploadAlignment)) return nullptr;
  record->mpBuffer = buffer;
  record->mOffset = offset;
  record->mBytes = bytes;
  mParameterUploads.Append(record);
  // The byte counts tell what was queued; executing or dropping a record does not lower them.
  mTotalBytes += bytes;
  mParameterBytes += bytes;
  // An id outside the table, such as -1, counts in the totals but under no type.
  if (bufferType >= 0 && bufferType < kParameterBufferTypeCount) mParameterBytesByType[bufferType] += bytes;
  return record->mStaging.mpData;
}

// Rewinding the heap would reclaim the records but not the job memory and function objects they
// point to, so the destructor has to run before the rewind.
RenderFrameUpdateList::~RenderFrameUpdateList() { DropAll(); }

// A null object or function is accepted: Execute then makes no call, but still unlinks the record
// and releases an owned function.
RenderFrameUpdateList::CallbackRecord* RenderFrameUpdateList::QueueCallback(R7RenderResource* object,
                                                                            Function* function, void* argument,
                                                                            bool ownsFunction) {
  void* memory = mpHeap->Alloc(sizeof(CallbackRecord), alignof(CallbackRecord));
  if (!memory) {
    if (ownsFunction) delete function;  // the caller gave it away: nothing else would free it
    return nullptr;
  }
  auto* record = new (memory) CallbackRecord;
  record->mpObject = object;
  record->mpFunction = function;
  record->mpArgument = argument;
  record->mbOwnsFunction = ownsFunction;
  mCallbacks.Append(record);
  return record;
}

void RenderFrameUpdateList::ReleaseFunction(CallbackRecord* record) {
  if (record->mbOwnsFunction) delete record->mpFunction;
  record->mpFunction = nullptr;
  record->mbOwnsFunction = false;
}

// The caller is not told when nothing was queued. The kind is stored unchecked and only looked at
// in Execute.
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
  // Finished updates are searched too, because PostExecute still calls into their textures after
  // the frame is drawn.
  for (List<ResourceUpdateRecord>* list : {&mUpdates, &mUpdatesDone}) {
    for (ResourceUpdateRecord* r = list->mpHead; r;) {
      // Read before the unlink, so the walk does not depend on what Unlink leaves in the record's
      // links.
      ResourceUpdateRecord* next = r->mpNext;
      if (static_cast<R7RenderResource*>(r->mpTexture) == resource) list->Unlink(r);
      r = next;
    }
  }
}

// The record holds a plain pointer, and Execute unlinks it after the callbacks without touching
// the resource.
void RenderFrameUpdateList::KeepAlive(R7RenderResource* resource) {
  void* memory = mpHeap->Alloc(sizeof(KeepRecord), alignof(KeepRecord));
  if (!memory) return;
  auto* record = new (memory) KeepRecord;
  record->mpResource = resource;
  mKept.Append(record);
}

// Both colours are copied into the record, so the caller may pass temporaries.
bool RenderFrameUpdateList::QueueGradientFill(R7Texture* texture, const Color& start, const Color& end,
                                              int32_t steps) {
  void* memory = mpHeap->Alloc(sizeof(GradientFillRecord), alignof(GradientFillRecord));
  if (!memory) return false;
  auto* record = new (memory) GradientFillRecord;
  record->mpTexture = texture;
  record->mStart = start;
  record->mEnd = end;
  record->mSteps = steps;
  mGradientFills.Append(record);
  return true;
}

RenderFrameUpdateList::BufferFillRecord* RenderFrameUpdateList::QueueFill(List<BufferFillRecord>& list,
                                                                          R7RenderResource* buffer,
                                                                          R7VertexArray* release, int32_t count,
                                                                          int32_t stride, int32_t usage) {
  // Refused before the casts below, which would turn a negative value into a huge unsigned one.
  if (count < 0 || stride < 0) return nullptr;
  // Multiplied in 64 bits so the product cannot wrap before the limit is tested: 70000 x 40000 =
  // 2800000000 is above 0x7FFFFFFF (2147483647) and is refused. Passing the limit also makes the
  // later casts to uint32_t lossless.
  const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(stride);
  if (bytes > 0x7FFFFFFF) return nullptr;
  void* memory = mpHeap->Alloc(sizeof(BufferFillRecord), alignof(BufferFillRecord));
  if (!memory) return nullptr;
  auto* record = new (memory) BufferFillRecord;
  record->mpBuffer = buffer;
  record->mpRelease = release;
  record->mCount = count;
  record->mStride = stride;
  record->mUsage = usage;
  if (!AllocStaging(record->mStaging, static_cast<size_t>(bytes), kUploadAlignment)) return nullptr;
  list.Append(record);
  mTotalBytes += static_cast<uint32_t>(bytes);
  mVertexIndexBytes += static_cast<uint32_t>(bytes);
  return record;
}

void* RenderFrameUpdateList::QueueVertexBufferFill(R7VertexBuffer* buffer, R7VertexArray* release, int32_t count,
                                                   int32_t stride, int32_t usage) {
  if (!buffer) return nullptr;
  // The buffer's own values are read now, not when the fill runs: 0 and 0 on a buffer of 100
  // vertices of 32 bytes give 3200 bytes of staging. For an empty buffer the count stays 0, and
  // the fill is still queued with a non-null pointer.
  if (count == 0) count = buffer->mNumVerts;
  if (stride == 0) stride = buffer->mVertSize;
  BufferFillRecord* record = QueueFill(mVertexFills, buffer, release, count, stride, usage);
  return record ? record->mStaging.mpData : nullptr;
}

void* RenderFrameUpdateList::QueueIndexBufferFill(R7IndexBuffer* buffer, R7VertexArray* release, int32_t count,
                                                  int32_t usage) {
  if (!buffer) return nullptr;
  if (count == 0) count = buffer->mNumIndicies;
  // The stride is fixed at 2 for 16-bit indices, so 300 indices take 600 bytes.
  BufferFillRecord* record = QueueFill(mIndexFills, buffer, release, count, 2, usage);
  return record ? record->mStaging.mpData : nullptr;
}

// The record carries no data of its own. Execute uploads from the buffer's CPU copy, so that copy
// has to last until then.
void RenderFrameUpdateList::QueueVertexBufferCreate(R7VertexBuffer* buffer) {
  if (!buffer || !buffer->HasCpuCopy()) return;
  void* memory = mpHeap->Alloc(sizeof(VertexBufferCreateRecord), alignof(VertexBufferCreateRecord));
  if (!memory) return;
  auto* record = new (memory) VertexBufferCreateRecord;
  record->mpBuffer = buffer;
  mVertexCreates.Append(record);
}

void RenderFrameUpdateList::QueueIndexBufferCreate(R7IndexBuffer* buffer) {
  if (!buffer || !buffer->HasCpuCopy()) return;
  void* memory = mpHeap->Alloc(sizeof(IndexBufferCreateRecord), alignof(IndexBufferCreateRecord));
  if (!memory) return;
  auto* record = new (memory) IndexBufferCreateRecord;
  record->mpBuffer = buffer;
  mIndexCreates.Append(record);
}

// Call this before the resource is destroyed and while the slot is not executing: records hold
// plain pointers that Execute and PostExecute would follow.
void RenderFrameUpdateList::RemoveResource(R7RenderResource* resource) {
  if (!resource) return;
  RemoveResourceUpdate(resource);
  for (VertexBufferCreateRecord* r = mVertexCreates.mpHead; r;) {
    VertexBufferCreateRecord* next = r->mpNext;
    if (r->mpBuffer == resource) mVertexCreates.Unlink(r);
    r = next;
  }
  for (IndexBufferCreateRecord* r = mIndexCreates.mpHead; r;) {
    IndexBufferCreateRecord* next = r->mpNext;
    if (r->mpBuffer == resource) mIndexCreates.Unlink(r);
    r = next;
  }
  for (List<BufferFillRecord>* list : {&mVertexFills, &mIndexFills}) {
    for (BufferFillRecord* r = list->mpHead; r;) {
      BufferFillRecord* next = r->mpNext;
      // A fill also goes when only its vertex array is being destroyed, since making the buffer
      // again would call ClearEffectData on that array.
      if (r->mpBuffer == resource || r->mpRelease == resource) {
        list->Unlink(r);
        ReleaseStaging(r->mStaging);
      }
      r = next;
    }
  }
  for (ParameterUploadRecord* r = mParameterUploads.mpHead; r;) {
    ParameterUploadRecord* next = r->mpNext;
    if (r->mpBuffer && static_cast<R7RenderResource*>(r->mpBuffer) == resource) {
      ReleaseStaging(r->mStaging);
      mParameterUploads.Unlink(r);
    }
    r = next;
  }
  for (CallbackRecord* r = mCallbacks.mpHead; r;) {
    CallbackRecord* next = r->mpNext;
    if (r->mpObject == resource) {
      mCallbacks.Unlink(r);
      ReleaseFunction(r);
    }
    r = next;
  }
  for (KeepRecord* r = mKept.mpHead; r;) {
    KeepRecord* next = r->mpNext;
    if (r->mpResource == resource) mKept.Unlink(r);
    r = next;
  }
  for (GradientFillRecord* r = mGradientFills.mpHead; r;) {
    GradientFillRecord* next = r->mpNext;
    if (static_cast<R7RenderResource*>(r->mpTexture) == resource) mGradientFills.Unlink(r);
    r = next;
  }
}

// Reading empties both counters, so each failure is charged only with what was counted since the
// previous call. Call it on the thread that ran the failing work.
void RenderFrameUpdateList::TakeFailureTallies(uint32_t tallies[2]) {
  tallies[0] = ScratchStack::TakeCounterA();
  tallies[1] = ScratchStack::TakeCounterB();
}

// A failure that asked for memory stays queued: the slot comes back, memory
// is freed and the record runs again. One that asked for none (bad data, a
// format the device lacks) would fail forever, so it is dropped.
bool RenderFrameUpdateList::HandleFailure(uint32_t tallies[2]) {
  // The values stay in the caller's array. When Execute returns false they are those of the record
  // that stopped it; a dropped record leaves both at 0, so a completed run ends with zeros.
  TakeFailureTallies(tallies);
  if (tallies[0] != 0 || tallies[1] != 0) return true;
  ReportDroppedUpload();
  return false;
}

// Each loop runs the head record and unlinks it afterwards, so an early return leaves that record
// at the head and the later lists untouched. If the second of three vertex buffer creates runs out
// of memory, the next call starts with that second one.
bool RenderFrameUpdateList::Execute(uint32_t tallies[2], uint64_t /*stamp*/) {
  tallies[0] = tallies[1] = 0;
  while (ResourceUpdateRecord* r = mUpdates.mpHead) {
    R7Texture* texture = r->mpTexture;
    // Unlinked without reaching mUpdatesDone, whose records PostExecute uses without a null test.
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
        // The read is finished after the frame is drawn (PostExecute); a
        // draw that samples the texture before then finishes it itself
        // when its effect binds the texture.
        texture->MarkRequested();
        ok = texture->RequestAllSurfaces();
        break;
      default: break;
    }
    // A kind other than 0, 1 or 2 also arrives here with ok still false, and takes the same path
    // as a failed request.
    if (!ok && HandleFailure(tallies)) return false;
    // A record has one pair of links and can sit in one list at a time, so it leaves this list
    // before joining the other.
    mUpdates.Unlink(r);
    if (ok) mUpdatesDone.Append(r);
  }
  while (VertexBufferCreateRecord* r = mVertexCreates.mpHead) {
    if (r->mpBuffer && !r->mpBuffer->UploadCpuCopy() && HandleFailure(tallies)) return false;
    mVertexCreates.Unlink(r);
  }
  while (IndexBufferCreateRecord* r = mIndexCreates.mpHead) {
    if (r->mpBuffer && !r->mpBuffer->UploadCpuCopy() && HandleFailure(tallies)) return false;
    mIndexCreates.Unlink(r);
  }
  while (CallbackRecord* r = mCallbacks.mpHead) {
    // A failed call that stays queued keeps its function object for the retry.
    if (r->mpObject && r->mpFunction && !r->mpFunction->Call(r->mpArgument, r->mpObject) && HandleFailure(tallies))
      return false;
    mCallbacks.Unlink(r);
    ReleaseFunction(r);
  }
  // Kept resources only had to stay alive until this frame ran.
  while (KeepRecord* r = mKept.mpHead) mKept.Unlink(r);
  // A ramp that could not be made leaves its texture empty and the frame
  // still draws; what its failure counted is not charged to a later record.
  while (GradientFillRecord* r = mGradientFills.mpHead) {
    if (r->mpTexture && !r->mpTexture->CreateToonGradient(r->mStart, r->mEnd, r->mSteps)) {
      uint32_t ignored[2];
      TakeFailureTallies(ignored);
    }
    mGradientFills.Unlink(r);
  }
  // A parameter write needs no memory, so a refused one (a buffer without
  // storage) could never succeed on a retry: it is dropped.
  while (ParameterUploadRecord* r = mParameterUploads.mpHead) {
    if (r->mpBuffer && !r->mpBuffer->Write(r->mOffset, r->mBytes, r->mStaging.mpData)) ReportDroppedUpload();
    // Released only after Write has read the staging bytes.
    ReleaseStaging(r->mStaging);
    mParameterUploads.Unlink(r);
  }
  while (BufferFillRecord* r = mVertexFills.mpHead) {
    if (!ExecuteVertexBufferFill(r) && HandleFailure(tallies)) return false;
    mVertexFills.Unlink(r);
    // Reached only when the fill is done or dropped. The early return above skips it, so a fill
    // that stays queued keeps its staging for the retry.
    ReleaseStaging(r->mStaging);
  }
  while (BufferFillRecord* r = mIndexFills.mpHead) {
    if (!ExecuteIndexBufferFill(r) && HandleFailure(tallies)) return false;
    mIndexFills.Unlink(r);
    ReleaseStaging(r->mStaging);
  }
  return true;
}

// In place when the buffer still fits the fill (room for the count, the same
// stride and usage); otherwise made again. Making it again gives the buffer
// a new device object, so the vertex array drawing it forgets the effect
// data that names the old one.
bool RenderFrameUpdateList::ExecuteVertexBufferFill(BufferFillRecord* record) {
  // The cast holds because only QueueVertexBufferFill adds to mVertexFills.
  auto* buffer = static_cast<R7VertexBuffer*>(record->mpBuffer);
  if (!buffer) return true;
  const size_t bytes = static_cast<size_t>(record->mCount) * static_cast<size_t>(record->mStride);
  // With 100 vertices of stride 32 and equal usage, a fill of 80 copies 2560 bytes in place. A
  // fill of 120, or one of stride 24, makes the buffer again.
  if (buffer->mNumVerts >= record->mCount && buffer->mVertSize == record->mStride && buffer->mUsage == record->mUsage) {
    if (!buffer->Lock(false)) return false;
    if (buffer->GetLockedData() && bytes > 0) std::memcpy(buffer->GetLockedData(), record->mStaging.mpData, bytes);
    buffer->Unlock();
    return true;
  }
  // The pointer is cleared after use, so if Create fails and the record runs again, the effect
  // data is not cleared a second time.
  if (buffer->mNumVerts > 0 && record->mpRelease) {
    record->mpRelease->ClearEffectData();
    record->mpRelease = nullptr;
  }
  // Execute frees the staging right after a success, so Create must be finished with the pointer
  // when it returns.
  return buffer->Create(record->mCount, record->mStride, record->mUsage, record->mStaging.mpData);
}

// Follows the vertex path, with the index size tested in place of the stride: a buffer whose
// indices are not 2 bytes wide is made again as 16-bit.
bool RenderFrameUpdateList::ExecuteIndexBufferFill(BufferFillRecord* record) {
  auto* buffer = static_cast<R7IndexBuffer*>(record->mpBuffer);
  if (!buffer) return true;
  const size_t bytes = static_cast<size_t>(record->mCount) * 2;
  // An index buffer is never made by its lock: one without a device buffer
  // (released by a reset) is made again.
  if (buffer->mNumIndicies >= record->mCount && buffer->GetIndexSize() == 2 && buffer->mUsage == record->mUsage &&
      (buffer->GetDeviceBuffer() || record->mCount == 0)) {
    if (!buffer->Lock(false)) return false;
    if (buffer->GetLockedData() && bytes > 0) std::memcpy(buffer->GetLockedData(), record->mStaging.mpData, bytes);
    buffer->Unlock();
    return true;
  }
  if (buffer->mNumIndicies > 0 && record->mpRelease) {
    record->mpRelease->ClearEffectData();
    record->mpRelease = nullptr;
  }
  return buffer->Create(record->mCount, R7IndexBuffer::kFormat16, record->mUsage, record->mStaging.mpData);
}


// Call once the frame has been drawn. Updates that succeeded before Execute stopped early wait in
// mUpdatesDone until this runs.
void RenderFrameUpdateList::PostExecute(uint64_t /*stamp*/) {
  // Advanced before the loop, so the texture calls below already run under the new count.
  R7Texture::AdvanceUpdateCounter();
  while (ResourceUpdateRecord* r = mUpdatesDone.mpHead) {
    mUpdatesDone.Unlink(r);
    // The other branch sees kinds 0 and 1 only, since no other kind can succeed in Execute.
    if (r->mKind == 2) {
      r->mpTexture->FinishPendingRead();
    } else {
      r->mpTexture->ContinueStreaming();
    }
  }
}

// Callbacks, parameter uploads and buffer fills can own something outside the heap and are
// released one by one; the other records are simply unlinked. The byte counts are left as they
// are.
void RenderFrameUpdateList::DropAll() {
  while (ResourceUpdateRecord* r = mUpdates.mpHead) mUpdates.Unlink(r);
  while (ResourceUpdateRecord* r = mUpdatesDone.mpHead) mUpdatesDone.Unlink(r);
  while (CallbackRecord* r = mCallbacks.mpHead) {
    mCallbacks.Unlink(r);
    ReleaseFunction(r);
  }
  while (KeepRecord* r = mKept.mpHead) mKept.Unlink(r);
  while (GradientFillRecord* r = mGradientFills.mpHead) mGradientFills.Unlink(r);
  while (ParameterUploadRecord* r = mParameterUploads.mpHead) {
    ReleaseStaging(r->mStaging);
    mParameterUploads.Unlink(r);
  }
  while (VertexBufferCreateRecord* r = mVertexCreates.mpHead) mVertexCreates.Unlink(r);
  while (IndexBufferCreateRecord* r = mIndexCreates.mpHead) mIndexCreates.Unlink(r);
  for (List<BufferFillRecord>* list : {&mVertexFills, &mIndexFills}) {
    while (BufferFillRecord* r = list->PopFront()) ReleaseStaging(r->mStaging);
  }
}
