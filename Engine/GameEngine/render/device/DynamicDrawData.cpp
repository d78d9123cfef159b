// DynamicDrawData: the per-frame buffer pool and the simple vertex formats.
#include "render/device/DynamicDrawData.h"

#include <map>
#include <new>
#include <tuple>

#include "core/MemoryPool.h"
#include "render/device/CountedList.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"

// Free records that may be handed out, by format, index kind, stream flag
// and vertex capacity: a hand-out finds the best fit in the smallest
// matching capacity instead of walking the free list. A bucket keeps its
// records in free-list order (records enter it at the end of a frame, in
// that order), so its last record with index room is the free list's last
// among its equals: later records win ties.
struct DynamicDrawFitBucket {
  DynamicDrawData::Record* mpFirst = nullptr;
  DynamicDrawData::Record* mpLast = nullptr;
};

struct DynamicDrawData::Record {
  Record* mpPrev = nullptr;
  Record* mpNext = nullptr;
  R7VertexBuffer* mpVertexBuffer = nullptr;
  R7IndexBuffer* mpIndexBuffer = nullptr;     // null, the shared quad list, or its own
  R7VertexArray* mpVertexArray = nullptr;
  int32_t mFormat = 0;
  int32_t mIndexKind = eIndex_None;
  int32_t mStreamFlag = 0;
  int32_t mVertexCapacity = 0;
  int32_t mIndexCapacity = 0;
  int32_t mStride = 0;
  int32_t mLastFrame = 0;
  // The hand-out index (below): the record's bucket while it may be handed
  // out, else null; its neighbours in that bucket, or in the list of records
  // given back at the last end of frame.
  DynamicDrawFitBucket* mpBucket = nullptr;
  Record* mpPrevFit = nullptr;
  Record* mpNextFit = nullptr;
  bool mbCooling = false;
};

namespace {

using FitBucket = DynamicDrawFitBucket;
using FitKey = std::tuple<int32_t, int32_t, int32_t, int32_t>;   // format, index kind, stream flag, capacity

struct Pool {
  CountedList<DynamicDrawData::Record> mFree;
  CountedList<DynamicDrawData::Record> mInUse;
  int32_t mFrameCounter = 0;
  R7IndexBuffer* mpQuadIndices = nullptr;
  R7VertexBuffer* mpSecondStream = nullptr;
  // Records given back at the last end of frame: the render thread may still
  // draw from them, so they join the index at the next end of frame.
  FitBucket mCooling;
  std::map<FitKey, FitBucket> mFits;
};

Pool& GetPool() {
  static Pool sPool;
  return sPool;
}

DynamicDrawData::Record* NewRecord() {
  MemoryPool* pool = PoolFindForSize(sizeof(DynamicDrawData::Record));
  void* block = pool ? PoolAlloc(pool, sizeof(DynamicDrawData::Record), "DynamicDrawData") : nullptr;
  return block ? new (block) DynamicDrawData::Record : nullptr;
}

FitKey FitKeyOf(const DynamicDrawData::Record* r) {
  return FitKey(r->mFormat, r->mIndexKind, r->mStreamFlag, r->mVertexCapacity);
}

void AppendFit(FitBucket& bucket, DynamicDrawData::Record* r) {
  r->mpNextFit = nullptr;
  r->mpPrevFit = bucket.mpLast;
  (bucket.mpLast ? bucket.mpLast->mpNextFit : bucket.mpFirst) = r;
  bucket.mpLast = r;
}

void UnlinkFit(FitBucket& bucket, DynamicDrawData::Record* r) {
  (r->mpPrevFit ? r->mpPrevFit->mpNextFit : bucket.mpFirst) = r->mpNextFit;
  (r->mpNextFit ? r->mpNextFit->mpPrevFit : bucket.mpLast) = r->mpPrevFit;
  r->mpPrevFit = r->mpNextFit = nullptr;
}

// Takes a free record out of the index or the cooling list (whichever holds it).
void ForgetFit(Pool& pool, DynamicDrawData::Record* r) {
  if (r->mbCooling) {
    UnlinkFit(pool.mCooling, r);
    r->mbCooling = false;
  } else if (r->mpBucket) {
    FitBucket* bucket = r->mpBucket;
    UnlinkFit(*bucket, r);
    r->mpBucket = nullptr;
    if (!bucket->mpFirst) pool.mFits.erase(FitKeyOf(r));
  }
}

void FreeRecord(DynamicDrawData::Record* record) {
  record->~Record();
  if (MemoryPool* pool = PoolFindForSize(sizeof(DynamicDrawData::Record))) PoolFree(pool, record);
}

// The shared quad list belongs to the static resources: only an own index
// buffer goes with its record.
R7IndexBuffer* OwnIndexBuffer(const DynamicDrawData::Record* record) {
  return record->mIndexKind == DynamicDrawData::eIndex_Own ? record->mpIndexBuffer : nullptr;
}

void DestroyRecord(DynamicDrawData::Record* record) {
  R7RenderResource::Destroy(record->mpVertexArray);
  R7RenderResource::Destroy(record->mpVertexBuffer);
  R7RenderResource::Destroy(OwnIndexBuffer(record));
  FreeRecord(record);
}

// A third of slack, rounded up to a multiple of 16.
int32_t Capacity(int32_t count) {
  const int64_t slack = static_cast<int64_t>(count > 0 ? count : 0) * 4 / 3;
  return static_cast<int32_t>((slack + 15) & ~int64_t(15));
}

}  // namespace

void DynamicDrawData::SetSharedBuffers(R7IndexBuffer* quadIndices, R7VertexBuffer* secondStream) {
  GetPool().mpQuadIndices = quadIndices;
  GetPool().mpSecondStream = secondStream;
}

// --- Hand-out ---------------------------------------------------------------------------------------------

void* DynamicDrawData::Get(Handout& out, int32_t format, int32_t vertexCount, int32_t indexCount, int32_t indexKind,
                           int32_t streamFlag, RenderFrameUpdateList* updates) {
  out = Handout();
  if (!updates) return nullptr;
  Pool& pool = GetPool();
  const uint64_t stamp = RenderThread::GetFrameStamps();

  // Best fit among records idle in this and the previous frame: the
  // smallest capacity with room, and in it the latest record.
  Record* found = nullptr;
  for (auto it = pool.mFits.lower_bound(FitKey(format, indexKind, streamFlag, vertexCount));
       !found && it != pool.mFits.end(); ++it) {
    const auto& [f, kind, stream, capacity] = it->first;
    if (f != format || kind != indexKind || stream != streamFlag) break;
    for (Record* r = it->second.mpLast; r && !found; r = r->mpPrevFit)
      if (r->mIndexCapacity >= indexCount) found = r;
  }
  if (found) {
    ForgetFit(pool, found);
    pool.mFree.Unlink(found);
  } else {
    found = NewRecord();
    if (!found) return nullptr;
    found->mpVertexArray = new R7VertexArray;
    found->mpVertexBuffer = new R7VertexBuffer;
    found->mpVertexBuffer->SetMemoryCategory(R7RenderResource::eMemory_DynamicMesh);
    found->mStride = SetupVertexFormat(found->mpVertexBuffer, format);
    found->mpVertexArray->ClearStreams(found->mpVertexBuffer);
    found->mFormat = format;
    found->mIndexKind = indexKind;
    found->mStreamFlag = streamFlag;
    found->mVertexCapacity = Capacity(vertexCount);
    found->mIndexCapacity = Capacity(indexCount);
    if (streamFlag == 1) found->mpVertexArray->SetMainVertexBuffer(pool.mpSecondStream);
    if (indexKind == eIndex_SharedQuads) {
      found->mpIndexBuffer = pool.mpQuadIndices;
      found->mpVertexArray->SetIndexBuffer(pool.mpQuadIndices);
    } else if (indexKind == eIndex_Own) {
      found->mpIndexBuffer = new R7IndexBuffer;
      found->mpIndexBuffer->SetMemoryCategory(R7RenderResource::eMemory_DynamicMesh);
      found->mpVertexArray->SetIndexBuffer(found->mpIndexBuffer);
    }
  }

  pool.mInUse.Append(found);
  found->mLastFrame = pool.mFrameCounter;
  R7RenderResource::SetFrameStamp(found->mpVertexBuffer, stamp);
  R7RenderResource::SetFrameStamp(found->mpVertexArray, stamp);
  R7RenderResource::SetFrameStamp(found->mpIndexBuffer, stamp);

  out.mpRecord = found;
  out.mpVertexArray = found->mpVertexArray;
  out.mpVertices = updates->QueueVertexBufferFill(found->mpVertexBuffer, found->mpVertexArray,
                                                  found->mVertexCapacity, found->mStride, eResourceUsage_Dynamic);
  if (indexKind == eIndex_Own)
    out.mpIndices = updates->QueueIndexBufferFill(found->mpIndexBuffer, found->mpVertexArray, found->mIndexCapacity,
                                                  eResourceUsage_Dynamic);
  return out.mpVertices;
}

void* DynamicDrawData::GetVertices(Handout& out, int32_t format, int32_t count, int32_t indexKind) {
  return Get(out, format, count, 0, indexKind, 0, RenderThread::GetFrameUpdateList());
}

void* DynamicDrawData::GetVertices(Handout& out, int32_t format, int32_t count, int32_t indexKind,
                                   int32_t streamFlag) {
  return Get(out, format, count, 0, indexKind, streamFlag, RenderThread::GetFrameUpdateList());
}

void* DynamicDrawData::GetIndexed(Handout& out, int32_t format, int32_t vertexCount, int32_t indexCount) {
  return Get(out, format, vertexCount, indexCount, eIndex_Own, 0, RenderThread::GetFrameUpdateList());
}

void* DynamicDrawData::GetIndexed(Handout& out, int32_t format, int32_t vertexCount, int32_t indexCount,
                                  int32_t streamFlag) {
  return Get(out, format, vertexCount, indexCount, eIndex_Own, streamFlag, RenderThread::GetFrameUpdateList());
}

R7VertexArray* DynamicDrawData::TakeVertexArray(Handout& handout) {
  R7VertexArray* array = handout.mpRecord ? handout.mpRecord->mpVertexArray : nullptr;
  handout.mpRecord = nullptr;
  return array;
}

// --- Frames and trimming -----------------------------------------------------------------------------------

void DynamicDrawData::EndFrame() {
  Pool& pool = GetPool();
  Trim(kTrimAgeEndFrame, 0);
  // Those given back a frame ago may be handed out from the next frame on.
  while (Record* r = pool.mCooling.mpFirst) {
    UnlinkFit(pool.mCooling, r);
    r->mbCooling = false;
    FitBucket& bucket = pool.mFits[FitKeyOf(r)];
    AppendFit(bucket, r);
    r->mpBucket = &bucket;
  }
  while (Record* r = pool.mInUse.PopFront()) {
    pool.mFree.Append(r);
    AppendFit(pool.mCooling, r);
    r->mbCooling = true;
  }
  ++pool.mFrameCounter;
}

uint32_t DynamicDrawData::Trim(int32_t minimumAge, uint32_t byteLimit) {
  Pool& pool = GetPool();
  uint32_t freed = 0;
  for (Record* r = pool.mFree.mpHead; r;) {
    if (byteLimit > 0 && freed >= byteLimit) break;
    Record* next = r->mpNext;
    if (pool.mFrameCounter - r->mLastFrame >= minimumAge) {
      ForgetFit(pool, r);
      pool.mFree.Unlink(r);
      freed += r->mpVertexArray ? r->mpVertexArray->GetSize() : 0;
      freed += r->mpVertexBuffer ? r->mpVertexBuffer->GetSize() : 0;
      if (R7IndexBuffer* own = OwnIndexBuffer(r)) freed += own->GetSize();
      DestroyRecord(r);
    }
    r = next;
  }
  return freed;
}

uint32_t DynamicDrawData::FreeMemory(uint32_t bytes) { return Trim(kTrimAgeFreeMemory, bytes); }

void DynamicDrawData::ReleaseAll() {
  Pool& pool = GetPool();
  while (Record* r = pool.mFree.PopFront()) DestroyRecord(r);
  while (Record* r = pool.mInUse.PopFront()) DestroyRecord(r);
  pool.mCooling = FitBucket();
  pool.mFits.clear();
}

// --- Vertex formats and static geometry -------------------------------------------------------------------

int32_t DynamicDrawData::SetupVertexFormat(R7VertexBuffer* buffer, int32_t format) {
  if (!buffer) return 0;
  switch (format) {
    case 0: return buffer->SetComponent(0, 0, 3, eVTypeFloat);
    case 1: return buffer->SetComponent(0, 0, 2, eVTypeFloat);
    case 2: return buffer->SetComponent(5, 0, 4, eVTypeU8N);
    case 3: return buffer->SetComponent(1, 0, 2, eVTypeFloat);
    case 4: return buffer->SetComponent(6, 0, 1, eVTypeFloat);
    case 5: return buffer->SetComponent(3, 0, 4, eVTypeS16N);
    case 6: return buffer->SetComponent(0, 0, 3, eVTypeFloat) + buffer->SetComponent(5, 12, 4, eVTypeU8N);
    case 7: return buffer->SetComponent(0, 0, 2, eVTypeFloat) + buffer->SetComponent(1, 8, 2, eVTypeFloat);
    case 8: return buffer->SetComponent(0, 0, 3, eVTypeFloat) + buffer->SetComponent(1, 12, 2, eVTypeFloat);
    case 9: return buffer->SetComponent(0, 0, 3, eVTypeFloat) + buffer->SetComponent(1, 12, 3, eVTypeFloat);
    case 10:
      return buffer->SetComponent(0, 0, 3, eVTypeFloat) + buffer->SetComponent(1, 12, 2, eVTypeFloat) +
             buffer->SetComponent(5, 20, 4, eVTypeU8N);
    default: return 0;
  }
}

void DynamicDrawData::CreateVertexBuffer(R7VertexBuffer* buffer, int32_t format, int32_t count) {
  if (!buffer) return;
  const int32_t stride = SetupVertexFormat(buffer, format);
  buffer->Create(count, stride, eResourceUsage_Static, nullptr);
}

void* DynamicDrawData::QueueVertexFill(R7VertexBuffer* buffer, RenderFrameUpdateList* updates, int32_t format,
                                       int32_t count) {
  if (!buffer || !updates) return nullptr;
  const int32_t stride = SetupVertexFormat(buffer, format);
  return updates->QueueVertexBufferFill(buffer, nullptr, count, stride, eResourceUsage_Static);
}

void* DynamicDrawData::CreateAndLockVertices(R7VertexBuffer* buffer, int32_t format, int32_t count) {
  if (!buffer) return nullptr;
  CreateVertexBuffer(buffer, format, count);
  return buffer->Lock(false) ? buffer->GetLockedData() : nullptr;
}

void DynamicDrawData::UnlockVertices(R7VertexBuffer* buffer) {
  if (buffer) buffer->Unlock();
}

void* DynamicDrawData::CreateAndLockIndices(R7IndexBuffer* buffer, int32_t count) {
  if (!buffer) return nullptr;
  buffer->Create(count, R7IndexBuffer::kFormat16, eResourceUsage_Static, nullptr);
  return buffer->Lock(false) ? buffer->GetLockedData() : nullptr;
}

void DynamicDrawData::UnlockIndices(R7IndexBuffer* buffer) {
  if (buffer) buffer->Unlock();
}

// --- Queries -------------------------------------------------------------------------------------------------

int32_t DynamicDrawData::GetFreeCount() { return GetPool().mFree.mCount; }
int32_t DynamicDrawData::GetInUseCount() { return GetPool().mInUse.mCount; }
int32_t DynamicDrawData::GetFrameCounter() { return GetPool().mFrameCounter; }
int32_t DynamicDrawData::GetVertexCapacity(const Record* record) { return record ? record->mVertexCapacity : 0; }
int32_t DynamicDrawData::GetIndexCapacity(const Record* record) { return record ? record->mIndexCapacity : 0; }

D3DPRIMITIVETYPE GetD3DPrimitiveType(int32_t primitiveType) {
  return static_cast<D3DPRIMITIVETYPE>(primitiveType >= 1 && primitiveType <= 6 ? primitiveType : 0);
}
