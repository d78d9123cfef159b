// TlsfHeap: a heap over one fixed region, placed with the TLSF allocator.
// The Lua state's heap, JobMemory and the sound library's memory are
// TlsfHeaps. It counts the bytes it hands out: the count starts at the
// allocator's per-block overhead and moves by each block's TLSF size plus 16.
//
// Ownership: the owner supplies the region (Initialize) and frees it; the
// destructor does nothing. Threads: not locked; each owner serialises its
// calls. Failures answer null; the count then stays unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/AllocType.h"
#include "core/Tlsf.h"

class TlsfHeap {
 public:
  static constexpr size_t kBlockFigureExtra = 16;  // added to each block's TLSF size in the count

  TlsfHeap() = default;   // empty: begin and end 0
  ~TlsfHeap() = default;  // the region belongs to the owner
  TlsfHeap(const TlsfHeap&) = delete;
  TlsfHeap& operator=(const TlsfHeap&) = delete;

  bool Initialize(AllocType tag, void* begin, void* end);  // places TLSF over [begin, end); false if refused
  void* Alloc(size_t size);                                // 8-aligned block or null
  void* AllocAligned(size_t size, size_t alignment);       // aligned block or null
  void* Realloc(void* block, size_t size);                 // null allocates; size 0 frees and answers null
  void Free(void* block);                                  // null ignored
  bool Contains(const void* p) const;                      // begin <= p <= end - 1
  size_t GetBlockSize(const void* block) const;            // TLSF size of a block
  size_t GetBlockSizeWithOverhead(const void* block) const;  // TLSF size + 16
  int64_t GetAllocatedBytes() const { return mAllocatedBytes; }  // current count
  float GetUsage() const;                                  // count / region size
  size_t GetRegionSize() const { return mRegionSize; }     // end - begin
  AllocType GetTag() const { return mTag; }                // stored, otherwise unused

 private:
  AllocType mTag = eErrorAlloc;
  tlsf_t mControl = nullptr;
  size_t mRegionSize = 0;
  int64_t mAllocatedBytes = 0;
  unsigned char* mBegin = nullptr;
  unsigned char* mEnd = nullptr;
};
