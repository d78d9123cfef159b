// StringHeap: where String buffers live. A 1 MiB region, taken from the main
// heap on first use, is placed with the TLSF allocator; requests that do not
// fit (or arrive when no region could be made) are served by the main heap
// and freed back there.
//
// Ownership: one process-wide heap; the region is never released. Threads:
// any thread may call; allocation and release into the region run under the
// heap's lock (GetLock). Failures answer null; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class StringHeap {
 public:
  static constexpr size_t kRegionSize = 1u << 20;  // bytes of the TLSF region

  static void* Allocate(size_t n);                 // block of at least n bytes, or null
  static void Deallocate(void* block, size_t n);   // null ignored; n unused
  static std::mutex& GetLock();                    // the heap's lock

  static bool IsInRegion(const void* block);       // block lies in the TLSF region
  static int64_t GetBytesInUse();                  // TLSF sizes of the region's live blocks
  static int64_t GetPeakBytesInUse();              // highest bytes in use so far
};
