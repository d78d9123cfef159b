// JobMemory: the transient memory of background work (stream buffers,
// upload buffers, job data). An 8 MiB region placed by a TLSF heap, with the
// main heap as overflow when the region has no room, so that large
// short-lived buffers do not fragment the main heap.
//
// Every block carries a header right in front of it: the list links, the
// JobMemoryList it belongs to (or null), the raw allocation's start and its
// total size. The raw allocation is size + alignment + kHeaderSize - 1
// bytes, and the block starts at the highest multiple of the alignment that
// leaves the header room in front and the size behind. Alignments below
// alignof(std::max_align_t) are raised to it (the header holds pointers).
//
// JobMemoryList gathers blocks so they can be freed together; a block of a
// list may still be freed alone (it leaves the list). JobMemoryBuffer is a
// block shared by reference count: the last Release frees it.
//
// Ownership: one global JobMemory (Create at engine start, Destroy at
// shutdown); blocks belong to their allocator until freed. Without a
// JobMemory, allocations answer null and frees do nothing.
// Threads: any thread; every operation that changes the heap or a list takes
// the one JobMemory lock. A JobMemoryList is otherwise used by one owner at a
// time; a JobMemoryBuffer's count changes atomically.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "containers/LinkedList.h"
#include "core/CriticalSection.h"
#include "core/TlsfHeap.h"

class JobMemoryList;

// The header in front of every job-memory block.
struct JobMemoryHeader : public ListNode<JobMemoryHeader> {
  JobMemoryList* mpList;   // the list the block is linked into, or null
  void* mpRawStart;        // what the TLSF heap or the main heap gave
  uint32_t mTotalSize;     // bytes of the raw allocation
};

class JobMemory {
 public:
  static constexpr size_t kRegionSize = 0x800000;          // the TLSF region, 8 MiB
  static constexpr size_t kRegionAlignment = 32;
  static constexpr size_t kHeaderSize = (sizeof(JobMemoryHeader) + 7) & ~size_t(7);
  static constexpr size_t kMinAlignment = alignof(std::max_align_t);

  static JobMemory* Create();                               // the global one; null when it exists already
  static void Destroy();                                    // frees the region and the object
  static JobMemory* Get();                                  // the global one or null

  static void* Alloc(size_t size, size_t alignment);        // block or null
  static void Free(void* block);                            // null and a missing JobMemory are ignored
  static size_t GetRawSize(const void* block);              // bytes the block takes from its heap; 0 for null
  static bool IsInRegion(const void* block);                // the block came from the TLSF region

  uint32_t GetPeakRegionBytes();                            // most bytes the region's heap has held
  uint32_t GetMainHeapBytes();                              // bytes now taken from the main heap
  uint32_t GetPeakMainHeapBytes();                          // most bytes ever taken from the main heap
  int64_t GetRegionAllocatedBytes();                        // the region heap's count now
  bool HasRegion() const { return mpRegion != nullptr; }    // false when the 8 MiB could not be had

 private:
  friend class JobMemoryList;

  JobMemory();
  ~JobMemory();
  void* AllocLocked(size_t size, size_t alignment, JobMemoryList* list);
  void FreeLocked(JobMemoryHeader* header);

  CriticalSection mLock;
  TlsfHeap mHeap;
  void* mpRegion = nullptr;
  uint32_t mPeakRegionBytes = 0;
  uint32_t mMainHeapBytes = 0;
  uint32_t mPeakMainHeapBytes = 0;
};

// Blocks allocated together and freed together.
class JobMemoryList {
 public:
  JobMemoryList() = default;                                // empty
  ~JobMemoryList();                                         // FreeAll
  JobMemoryList(const JobMemoryList&) = delete;
  JobMemoryList& operator=(const JobMemoryList&) = delete;

  void* Alloc(size_t size, size_t alignment);               // block linked into the list, or null
  void FreeAll();                                           // frees every block, newest first
  int32_t GetCount() const { return mBlocks.GetCount(); }   // blocks linked

 private:
  friend class JobMemory;
  LinkedList<JobMemoryHeader> mBlocks;
};

// One job-memory block shared by reference count.
class JobMemoryBuffer {
 public:
  JobMemoryBuffer() = default;                              // no block, count 0
  ~JobMemoryBuffer();                                       // frees the held block
  JobMemoryBuffer(const JobMemoryBuffer&) = delete;
  JobMemoryBuffer& operator=(const JobMemoryBuffer&) = delete;

  void* Allocate(size_t size, size_t alignment);            // frees the old block; new block, count 1
  void* AddRef();                                           // count + 1; answers the block
  void Release();                                           // count - 1; the last release frees
  void* Get() const { return mpBlock.load(std::memory_order_acquire); }
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

 private:
  std::atomic<void*> mpBlock{nullptr};
  std::atomic<int32_t> mRefCount{0};
};
