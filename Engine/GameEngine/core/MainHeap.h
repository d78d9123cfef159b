// MainHeap: the engine's general-purpose allocator and the bottom of every
// other allocator (pools, string heap, TLSF regions, scratch stacks, global
// operator new). Blocks come from the C library heap, each with a 16-byte
// header in front of the returned pointer:
//   -16  raw pointer returned by the C heap (8 bytes)
//    -8  alignment (u32)
//    -4  marker 0x8912FEDC
// The raw size is not stored: the C heap's usable-size query gives it, and
// the allocated-bytes counter adds and subtracts exactly that figure plus 16.
//
// Ownership: the heap is process-wide and never destroyed; blocks belong to
// whoever allocated them. Threads: any thread may call any operation. The C
// heap is thread-safe, so no lock is taken: the counter is kept in per-thread
// parts that only their thread writes, and reading it sums them. It is exact
// because a block is subtracted by the same figure it was added with,
// whichever thread frees it. The C heap needs no creation, so only the
// budget waits for Initialize (done by a static initialiser before the pools
// are built, and again on demand by GetBudget). Failures answer null; nothing
// here throws. Debug builds check the marker on Free and Realloc and abort
// with a message when it is missing; under AddressSanitizer the bytes of the
// raw block outside the header and the caller's size are poisoned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/AllocType.h"

class MainHeap {
 public:
  // The machine's memory as the budget computation sees it.
  struct MemoryStatus {
    uint64_t totalPhysical;      // bytes of physical memory
    uint64_t totalAddressSpace;  // bytes of address space the process may use
  };
  // Fills the status; false when the query failed.
  using MemoryStatusQuery = bool (*)(MemoryStatus* status);

  static constexpr uint32_t kBlockMarker = 0x8912FEDCu;  // header word at -4
  static constexpr size_t kHeaderSize = 16;               // bytes before each block

  static void Initialize();                                        // computes the budget once
  static void* Alloc(size_t size, size_t alignment);               // aligned block or null; alignment a power of two
  static void* AllocTagged(AllocType type, size_t size, size_t alignment);  // same; tag unused
  static void* Realloc(void* block, size_t newSize);               // keeps alignment; null on failure
  static void Free(void* block);                                   // null is ignored
  static size_t GetBlockSize(const void* block);                   // usable raw size + 16; 0 for null
  static int64_t GetAllocatedBytes(AllocType type = eErrorAlloc);  // counter; tag ignored
  static uint32_t GetBudget(AllocType type = eErrorAlloc);         // memory budget in bytes

  static uint32_t ComputeBudget(MemoryStatusQuery query);          // budget rule over a query
  static bool QuerySystemMemoryStatus(MemoryStatus* status);       // the real machine's status
};
