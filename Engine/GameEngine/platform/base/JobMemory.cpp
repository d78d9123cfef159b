// JobMemory, JobMemoryList and JobMemoryBuffer.
#include "platform/base/JobMemory.h"

#include <algorithm>
#include <new>

#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"

namespace {

JobMemory* gJobMemory = nullptr;

JobMemoryHeader* HeaderOf(const void* block) {
  return reinterpret_cast<JobMemoryHeader*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) -
                                            JobMemory::kHeaderSize);
}

// A power of two no smaller than the header needs; 0 when none fits.
size_t NormaliseAlignment(size_t alignment) {
  constexpr size_t kMaxAlignment = size_t(1) << 30;
  if (alignment > kMaxAlignment) return 0;
  size_t a = JobMemory::kMinAlignment;
  while (a < alignment) a <<= 1;
  return a;
}

uint32_t ClampToU32(int64_t value) {
  return value <= 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(value, UINT32_MAX));
}

}  // namespace

// --- JobMemory ------------------------------------------------------------------

JobMemory::JobMemory() {
  mpRegion = MainHeap::AllocTagged(eErrorAlloc, kRegionSize, kRegionAlignment);
  // Without the region every block overflows to the main heap.
  if (mpRegion && !mHeap.Initialize(eErrorAlloc, mpRegion, static_cast<unsigned char*>(mpRegion) + kRegionSize)) {
    MainHeap::Free(mpRegion);
    mpRegion = nullptr;
  }
}

JobMemory::~JobMemory() { MainHeap::Free(mpRegion); }

JobMemory* JobMemory::Create() {
  if (gJobMemory) return nullptr;
  void* storage = MainHeap::Alloc(sizeof(JobMemory), alignof(JobMemory));
  if (!storage) return nullptr;
  gJobMemory = new (storage) JobMemory();
  return gJobMemory;
}

void JobMemory::Destroy() {
  JobMemory* memory = gJobMemory;
  if (!memory) return;
  gJobMemory = nullptr;
  memory->~JobMemory();
  MainHeap::Free(memory);
}

JobMemory* JobMemory::Get() { return gJobMemory; }

void* JobMemory::Alloc(size_t size, size_t alignment) {
  JobMemory* memory = gJobMemory;
  if (!memory) return nullptr;
  ScopedCriticalSection lock(memory->mLock);
  return memory->AllocLocked(size, alignment, nullptr);
}

void JobMemory::Free(void* block) {
  JobMemory* memory = gJobMemory;
  if (!block || !memory) return;
  ScopedCriticalSection lock(memory->mLock);
  memory->FreeLocked(HeaderOf(block));
}

size_t JobMemory::GetRawSize(const void* block) { return block ? HeaderOf(block)->mTotalSize : 0; }

bool JobMemory::IsInRegion(const void* block) {
  JobMemory* memory = gJobMemory;
  return block && memory && memory->mpRegion && memory->mHeap.Contains(HeaderOf(block)->mpRawStart);
}

uint32_t JobMemory::GetPeakRegionBytes() {
  ScopedCriticalSection lock(mLock);
  return mPeakRegionBytes;
}

uint32_t JobMemory::GetMainHeapBytes() {
  ScopedCriticalSection lock(mLock);
  return mMainHeapBytes;
}

uint32_t JobMemory::GetPeakMainHeapBytes() {
  ScopedCriticalSection lock(mLock);
  return mPeakMainHeapBytes;
}

int64_t JobMemory::GetRegionAllocatedBytes() {
  ScopedCriticalSection lock(mLock);
  return mpRegion ? mHeap.GetAllocatedBytes() : 0;
}

void* JobMemory::AllocLocked(size_t size, size_t alignment, JobMemoryList* list) {
  alignment = NormaliseAlignment(alignment);
  if (alignment == 0) return nullptr;
  // The total is kept in 32 bits, like every job size.
  if (size > UINT32_MAX - alignment - kHeaderSize + 1) return nullptr;
  const size_t total = size + alignment + kHeaderSize - 1;

  void* raw = mpRegion ? mHeap.Alloc(total) : nullptr;
  if (raw) {
    mPeakRegionBytes = std::max(mPeakRegionBytes, ClampToU32(mHeap.GetAllocatedBytes()));
  } else {
    raw = MainHeap::Alloc(total, alignof(std::max_align_t));
    if (!raw) return nullptr;
    mMainHeapBytes += static_cast<uint32_t>(total);
    mPeakMainHeapBytes = std::max(mPeakMainHeapBytes, mMainHeapBytes);
  }

  // The highest multiple of the alignment not above raw + alignment + header
  // - 1: at least kHeaderSize past raw, and size bytes still fit behind it.
  const uintptr_t limit = reinterpret_cast<uintptr_t>(raw) + alignment + kHeaderSize - 1;
  unsigned char* block = reinterpret_cast<unsigned char*>(limit & ~(uintptr_t(alignment) - 1));
  JobMemoryHeader* header = new (block - kHeaderSize) JobMemoryHeader;
  header->mpList = list;
  header->mpRawStart = raw;
  header->mTotalSize = static_cast<uint32_t>(total);
  if (list) list->mBlocks.InsertBefore(nullptr, header);
  return block;
}

void JobMemory::FreeLocked(JobMemoryHeader* header) {
  if (header->mpList) {
    header->mpList->mBlocks.Remove(header);
    header->mpList = nullptr;
  }
  void* raw = header->mpRawStart;
  if (mpRegion && mHeap.Contains(raw)) {
    mHeap.Free(raw);
  } else {
    mMainHeapBytes -= std::min(mMainHeapBytes, header->mTotalSize);
    MainHeap::Free(raw);
  }
}

// --- JobMemoryList --------------------------------------------------------------

JobMemoryList::~JobMemoryList() { FreeAll(); }

void* JobMemoryList::Alloc(size_t size, size_t alignment) {
  JobMemory* memory = gJobMemory;
  if (!memory) return nullptr;
  ScopedCriticalSection lock(memory->mLock);
  return memory->AllocLocked(size, alignment, this);
}

void JobMemoryList::FreeAll() {
  JobMemory* memory = gJobMemory;
  if (!memory) {
    // Nothing can be given back without the heap; forget the blocks.
    while (JobMemoryHeader* header = mBlocks.GetTail()) {
      mBlocks.Remove(header);
      header->mpList = nullptr;
    }
    return;
  }
  ScopedCriticalSection lock(memory->mLock);
  while (JobMemoryHeader* header = mBlocks.GetTail()) memory->FreeLocked(header);
}

// --- JobMemoryBuffer ------------------------------------------------------------

JobMemoryBuffer::~JobMemoryBuffer() { JobMemory::Free(mpBlock.exchange(nullptr, std::memory_order_acq_rel)); }

void* JobMemoryBuffer::Allocate(size_t size, size_t alignment) {
  JobMemory::Free(mpBlock.exchange(nullptr, std::memory_order_acq_rel));
  void* block = JobMemory::Alloc(size, alignment);
  mpBlock.store(block, std::memory_order_release);
  mRefCount.store(1, std::memory_order_release);
  return block;
}

void* JobMemoryBuffer::AddRef() {
  mRefCount.fetch_add(1, std::memory_order_acq_rel);
  return mpBlock.load(std::memory_order_acquire);
}

void JobMemoryBuffer::Release() {
  if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    JobMemory::Free(mpBlock.exchange(nullptr, std::memory_order_acq_rel));
}
