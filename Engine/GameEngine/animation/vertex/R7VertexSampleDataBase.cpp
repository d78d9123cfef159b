// Shared vertex-sample blocks (R7VertexSampleDataBase.h).
#include "animation/vertex/R7VertexSampleDataBase.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/MemoryPool.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// Keeps per-vertex float triples in reference-counted blocks that are copied before a shared one
// is written, and does the arithmetic on them. A holder asks MakeUnique for a private block, sizes
// it with Resize and then blends or adds other blocks into it through Combine. Each block
// remembers the allocator its data came from, because the data must go back to that same one. A
// non-zero count goes with allocated data, so the functions that fill a block set the count last.
// The last release, in PtrRefCountHook, deletes the block and its data.
R7HeapAllocator gHeapAllocator;
R7FastTempAllocator gFastTempAllocator;

// A class grown past the pool's block size stops the build here.
static_assert(sizeof(R7VertexSampleDataBase) <= kPoolBlockSize_R7VertexSampleDataBase, "a block record fits the pool");

// A new empty block on `allocator` held by `p`, or null.
R7VertexSampleDataBase* MakeEmpty(Ptr<R7VertexSampleDataBase>& p, IR7Allocator* allocator) {
  auto* block = new R7VertexSampleDataBase(allocator);
  p = block;
  return block;
}

// The allocator counts only when a block is made: a block that p alone holds is returned as it is,
// so MakeUniqueTemp may answer a heap block.
R7VertexSampleDataBase* MakeUniqueOn(Ptr<R7VertexSampleDataBase>& p, IR7Allocator* allocator) {
  if (!p) return MakeEmpty(p, allocator);
  if (p->GetRefCount() < 2) return p.get();
  auto* copy = new R7VertexSampleDataBase(allocator, *p);
  // Only the block record is tested. If just the sample data found no memory, the copy is still
  // handed out, with a count of 0.
  if (!copy) return nullptr;
  p = copy;
  return copy;
}

}  // namespace

IR7Allocator* GetR7HeapAllocator() { return &gHeapAllocator; }
IR7Allocator* GetR7FastTempAllocator() { return &gFastTempAllocator; }

R7VertexSampleDataBase::R7VertexSampleDataBase(IR7Allocator* allocator) : mpAllocator(allocator) {}

R7VertexSampleDataBase::R7VertexSampleDataBase(IR7Allocator* allocator, const R7VertexSampleDataBase& other)
    : mpAllocator(allocator), mVertSize(other.mVertSize) {
  // Multiplied in 64 bits because Alloc takes 32: 400 million samples of 12 bytes make 4.8
  // billion, which would wrap. Such a copy stays empty but keeps the stride.
  const uint64_t bytes = static_cast<uint64_t>(other.mNumVerts) * static_cast<uint32_t>(other.mVertSize);
  if (bytes == 0 || !other.mpData || bytes > UINT32_MAX) return;
  mpData = static_cast<uint8_t*>(mpAllocator->Alloc(static_cast<uint32_t>(bytes)));
  if (!mpData) return;
  std::memcpy(mpData, other.mpData, static_cast<size_t>(bytes));
  mNumVerts = other.mNumVerts;
}

R7VertexSampleDataBase::~R7VertexSampleDataBase() { FreeData(); }

// Being noexcept, it makes a new expression answer null and skip the constructor when the pool has
// no block; MakeEmpty and MakeUniqueOn rely on that.
void* R7VertexSampleDataBase::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(&gPoolR7VertexSampleDataBase, size, "R7VertexSampleDataBase");
}

void R7VertexSampleDataBase::operator delete(void* block, size_t size) noexcept {
  PooledBlock::Free(&gPoolR7VertexSampleDataBase, block, size);
}

// Does not detach a shared block: writes through the result reach every holder, unlike with
// MakeUnique.
R7VertexSampleDataBase* R7VertexSampleDataBase::Get(Ptr<R7VertexSampleDataBase>& p) {
  return p ? p.get() : MakeEmpty(p, &gHeapAllocator);
}

R7VertexSampleDataBase* R7VertexSampleDataBase::MakeUnique(Ptr<R7VertexSampleDataBase>& p) {
  return MakeUniqueOn(p, &gHeapAllocator);
}

R7VertexSampleDataBase* R7VertexSampleDataBase::MakeUniqueTemp(Ptr<R7VertexSampleDataBase>& p) {
  return MakeUniqueOn(p, &gFastTempAllocator);
}

void R7VertexSampleDataBase::SetSample(int32_t i, const void* source) {
  // An index outside the block is ignored, so the count has to be set by Resize first.
  if (i < 0 || i >= mNumVerts || !mpData) return;
  std::memcpy(GetSample(i), source, static_cast<size_t>(mVertSize));
}

bool R7VertexSampleDataBase::Resize(int32_t k) {
  // An equal count keeps the data as it is, without zeroing, so decoding key after key into one
  // block allocates nothing.
  if (k == mNumVerts) return true;
  if (k < 0) return false;
  const uint64_t bytes = static_cast<uint64_t>(k) * static_cast<uint32_t>(mVertSize);
  if (bytes > UINT32_MAX) return false;
  uint8_t* data = nullptr;
  // Kept in a local until the new data exists, so a failure leaves the block unchanged.
  IR7Allocator* allocator = mpAllocator;
  if (bytes > 0) {
    data = static_cast<uint8_t*>(allocator->Alloc(static_cast<uint32_t>(bytes)));
    if (!data && allocator == &gFastTempAllocator) {
      // A full scratch stack: the block moves to the heap rather than fail.
      allocator = &gHeapAllocator;
      data = static_cast<uint8_t*>(allocator->Alloc(static_cast<uint32_t>(bytes)));
    }
    if (!data) return false;
    // Samples beyond the old count start at zero: growing from 10 to 15 keeps 120 bytes and clears
    // the last 60.
    std::memset(data, 0, static_cast<size_t>(bytes));
  }
  if (mpData) {
    const int32_t kept = k < mNumVerts ? k : mNumVerts;
    if (data && kept > 0) std::memcpy(data, mpData, static_cast<size_t>(kept) * static_cast<uint32_t>(mVertSize));
    // The old data goes back before mpAllocator is replaced; after a move from scratch to heap the
    // new allocator would be the wrong one.
    mpAllocator->Free(mpData);
  }
  mpAllocator = allocator;
  mpData = data;
  mNumVerts = k;
  return true;
}

// The one loop behind all the blend, add and subtract methods. Samples gained by growing are zero,
// so a lerp with w = 0.25 gives them a quarter of other's value.
void R7VertexSampleDataBase::Combine(const R7VertexSampleDataBase& other, float w, int32_t start, Op op) {
  const int32_t n = other.mNumVerts;
  if (n <= 0 || !other.mpData || mVertSize != kSampleSize || other.mVertSize != kSampleSize || start < 0) return;
  // Grows to n, not to start + n. With 10 samples here, 4 in other and start 8, only samples 8 and
  // 9 change and other's last two are dropped.
  if (mNumVerts < n && !Resize(n)) return;
  for (int32_t i = 0; i < n && start + i < mNumVerts; ++i) {
    float* r = GetSample(start + i);
    const float* s = other.GetSample(i);
    for (int c = 0; c < 3; ++c) {
      switch (op) {
        case Op::kLerp: r[c] += (s[c] - r[c]) * w; break;
        case Op::kAdd: r[c] += s[c]; break;
        case Op::kAddScaled: r[c] += s[c] * w; break;
        case Op::kSubtract: r[c] -= s[c]; break;
      }
    }
  }
}

void R7VertexSampleDataBase::LerpPositions(const R7VertexSampleDataBase& o, float w, int32_t start) {
  Combine(o, w, start, Op::kLerp);
}
// The same arithmetic as for positions, so the results can lose unit length; Normalize is a
// separate step.
void R7VertexSampleDataBase::LerpNormals(const R7VertexSampleDataBase& o, float w, int32_t start) {
  Combine(o, w, start, Op::kLerp);
}
void R7VertexSampleDataBase::AddPositions(const R7VertexSampleDataBase& o, int32_t start) {
  Combine(o, 1.0f, start, Op::kAdd);
}
void R7VertexSampleDataBase::AddNormals(const R7VertexSampleDataBase& o, int32_t start) {
  Combine(o, 1.0f, start, Op::kAdd);
}
void R7VertexSampleDataBase::AddScaledPositions(const R7VertexSampleDataBase& o, float w, int32_t start) {
  Combine(o, w, start, Op::kAddScaled);
}
void R7VertexSampleDataBase::AddScaledNormals(const R7VertexSampleDataBase& o, float w, int32_t start) {
  Combine(o, w, start, Op::kAddScaled);
}
void R7VertexSampleDataBase::SubtractPositions(const R7VertexSampleDataBase& o) { Combine(o, 1.0f, 0, Op::kSubtract); }
void R7VertexSampleDataBase::SubtractNormals(const R7VertexSampleDataBase& o) { Combine(o, 1.0f, 0, Op::kSubtract); }

void R7VertexSampleDataBase::Normalize() {
  if (!mpData || mVertSize != kSampleSize) return;
  for (int32_t i = 0; i < mNumVerts; ++i) {
    float* v = GetSample(i);
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // Near-zero vectors keep their value instead of being divided by almost nothing. (3, 0, 4) has
    // q = 25 and scale 0.2, giving (0.6, 0, 0.8).
    const float scale = q - 1e-20f >= 0.0f ? 1.0f / std::sqrt(q) : 1.0f;
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
  }
}

// Allocator and stride are kept, so the block can be filled again, and a second call does nothing.
void R7VertexSampleDataBase::FreeData() {
  if (mpData) mpAllocator->Free(mpData);
  mpData = nullptr;
  mNumVerts = 0;
}

bool R7VertexSampleDataBase::operator==(const R7VertexSampleDataBase& other) const {
  if (mNumVerts != other.mNumVerts || mVertSize != other.mVertSize) return false;
  const size_t bytes = static_cast<size_t>(mNumVerts) * static_cast<uint32_t>(mVertSize);
  if (bytes == 0) return true;
  if (!mpData || !other.mpData) return mpData == other.mpData;
  // Compares bits, not numbers: 0.0 and -0.0 count as different.
  return std::memcmp(mpData, other.mpData, bytes) == 0;
}

int32_t R7VertexSampleDataBase::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                          void* pStream) {
  auto* block = static_cast<R7VertexSampleDataBase*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  const bool reading = stream && stream->GetMode() == MetaStream::eMode_Read;
  // The old data goes first, because the member read overwrites the count and stride that describe
  // it.
  if (reading) block->FreeData();
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) {
    if (reading) block->mNumVerts = 0;
    return result;
  }
  if (reading) {
    const int32_t count = block->mNumVerts;
    // The count read is held aside and the block stays empty until its bytes are in, so every
    // failure below leaves no samples.
    block->mNumVerts = 0;
    if (count < 0 || block->mVertSize != kSampleSize) return eMetaOpResult_Failed;
    const uint64_t bytes = static_cast<uint64_t>(count) * kSampleSize;
    if (bytes == 0) return eMetaOpResult_Succeeded;
    const uint64_t size = stream->GetSize(), pos = stream->GetPos();
    // The position is tested first because the unsigned subtraction would wrap. With 60 bytes
    // left, 5 samples fit and 6, needing 72, fail before any allocation.
    if (pos > size || bytes > size - pos) return eMetaOpResult_Failed;
    block->mpData = static_cast<uint8_t*>(block->mpAllocator->Alloc(static_cast<uint32_t>(bytes)));
    if (!block->mpData) return eMetaOpResult_OutOfMemory;
    stream->Serialize(block->mpData, static_cast<uint32_t>(bytes));
    block->mNumVerts = count;
    return eMetaOpResult_Succeeded;
  }
  const uint64_t bytes = static_cast<uint64_t>(block->mNumVerts) * static_cast<uint32_t>(block->mVertSize);
  if (bytes > 0 && block->mpData) stream->Serialize(block->mpData, static_cast<uint32_t>(bytes));
  return eMetaOpResult_Succeeded;
}

void PtrRefCountHook(R7VertexSampleDataBase* block, int delta) {
  // fetch_add answers the old count, so adding delta gives the new one. When two threads release
  // the last two references, only one sees 0 and deletes. The acquire-release order makes the
  // other's earlier writes visible before that.
  if (block->mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete block;
}

namespace {
void* NewNothing() { return nullptr; }
void Nothing(void*) {}
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}
}  // namespace

const MetaObjectOperations MetaBuilder<R7VertexSampleDataBase>::kOperations = {&NewNothing, &Nothing, &ConstructNothing,
                                                                                &CopyNothing, &Nothing, nullptr};

void MetaBuilder<R7VertexSampleDataBase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &R7VertexSampleDataBase::Serialize);
  // Only the count and stride are described. The sample bytes follow through Serialize, and the
  // reference count and allocator are never stored. The arrays are static to outlive this call,
  // and their sizes match the number of Add calls.
  static MetaMemberDescription sMembers[2];
  MetaMemberList<R7VertexSampleDataBase> members(d, sMembers);
  members.Add("mNumVerts", &R7VertexSampleDataBase::mNumVerts);
  members.Add("mVertSize", &R7VertexSampleDataBase::mVertSize);
}
