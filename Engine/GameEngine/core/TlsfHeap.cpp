/*
 * Wraps one TLSF allocator over a fixed region and keeps a running byte count beside it.
 * Initialize must succeed before allocations can; until then they answer null. Each allocating,
 * resizing or freeing call adjusts the count by the sizes the allocator reports.
 */
#include "core/TlsfHeap.h"

namespace {
int64_t BlockFigure(const void* block) {
  return block ? (int64_t)(tlsf_block_size(block) + TlsfHeap::kBlockFigureExtra) : 0;
}
}  // namespace

bool TlsfHeap::Initialize(AllocType tag, void* begin, void* end) {
  mTag = tag;
  mBegin = static_cast<unsigned char*>(begin);
  mEnd = static_cast<unsigned char*>(end);
  mRegionSize = mEnd > mBegin ? (size_t)(mEnd - mBegin) : 0;
  // An empty or reversed range leaves no allocator, and so does one too small for the control
  // structure and a pool.
  mControl = mRegionSize ? tlsf_create_with_pool(begin, mRegionSize) : nullptr;
  mAllocatedBytes = (int64_t)tlsf_alloc_overhead();
  return mControl != nullptr;
}

void* TlsfHeap::Alloc(size_t size) {
  if (!mControl) return nullptr;
  void* p = tlsf_malloc(mControl, size);
  // A null result has a figure of 0, so failure needs no branch.
  mAllocatedBytes += BlockFigure(p);
  return p;
}

void* TlsfHeap::AllocAligned(size_t size, size_t alignment) {
  if (!mControl) return nullptr;
  void* p = tlsf_memalign(mControl, alignment, size);
  mAllocatedBytes += BlockFigure(p);
  return p;
}

void* TlsfHeap::Realloc(void* block, size_t size) {
  if (!mControl) return nullptr;
  // Read first, because the resize may free the block or change its size.
  int64_t oldFigure = BlockFigure(block);
  void* p = tlsf_realloc(mControl, block, size);
  // A failed resize of a live block leaves it, and the count, as they were.
  if (!p && block && size != 0) return nullptr;
  mAllocatedBytes += BlockFigure(p) - oldFigure;
  return p;
}

void TlsfHeap::Free(void* block) {
  if (!block || !mControl) return;
  // Must precede the free, which can merge the block and change its size word.
  mAllocatedBytes -= BlockFigure(block);
  tlsf_free(mControl, block);
}

bool TlsfHeap::Contains(const void* p) const {
  const unsigned char* q = static_cast<const unsigned char*>(p);
  return mBegin != mEnd && q >= mBegin && q <= mEnd - 1;
}

size_t TlsfHeap::GetBlockSize(const void* block) const { return tlsf_block_size(block); }

size_t TlsfHeap::GetBlockSizeWithOverhead(const void* block) const { return (size_t)BlockFigure(block); }

float TlsfHeap::GetUsage() const {
  if (mRegionSize == 0) return 0.0f;
  // An estimate: a 24-byte block counts as 40 but occupies 32.
  return (float)(uint64_t)mAllocatedBytes / (float)mRegionSize;
}
