#include "core/StringHeap.h"

#include <atomic>

#include "core/MainHeap.h"
#include "core/Tlsf.h"

namespace {

// The lock exists from the start (constant-initialised), so strings built by
// any static initialiser or freed by any exit-time destructor can use it.
constinit std::mutex gStringHeapLock;
// Written once under the lock; read without it by the range test.
constinit std::atomic<unsigned char*> gRegion{nullptr};
constinit tlsf_t gControl = nullptr;
constinit int64_t gBytesInUse = 0;
constinit int64_t gPeakBytesInUse = 0;

// Called under the lock.
bool EnsureRegion() {
  if (gControl) return true;
  unsigned char* region =
      static_cast<unsigned char*>(MainHeap::AllocTagged(eGraphicsAlloc, StringHeap::kRegionSize, 32));
  if (!region) return false;
  gControl = tlsf_create_with_pool(region, StringHeap::kRegionSize);
  if (!gControl) {
    MainHeap::Free(region);
    return false;
  }
  gRegion.store(region, std::memory_order_release);
  return true;
}

}  // namespace

void* StringHeap::Allocate(size_t n) {
  {
    std::lock_guard<std::mutex> lock(gStringHeapLock);
    if (EnsureRegion()) {
      if (void* p = tlsf_malloc(gControl, n)) {
        gBytesInUse += (int64_t)tlsf_block_size(p);
        if (gBytesInUse >= gPeakBytesInUse) gPeakBytesInUse = gBytesInUse;
        return p;
      }
    }
  }
  // No room in the region (or no region): the main heap serves.
  return MainHeap::AllocTagged((AllocType)-2, n, 4);
}

void StringHeap::Deallocate(void* block, size_t) {
  if (!block) return;
  if (!IsInRegion(block)) {
    MainHeap::Free(block);
    return;
  }
  std::lock_guard<std::mutex> lock(gStringHeapLock);
  gBytesInUse -= (int64_t)tlsf_block_size(block);
  tlsf_free(gControl, block);
}

std::mutex& StringHeap::GetLock() { return gStringHeapLock; }

bool StringHeap::IsInRegion(const void* block) {
  const unsigned char* region = gRegion.load(std::memory_order_acquire);
  const unsigned char* p = static_cast<const unsigned char*>(block);
  return region && p >= region && p < region + kRegionSize;
}

int64_t StringHeap::GetBytesInUse() {
  std::lock_guard<std::mutex> lock(gStringHeapLock);
  return gBytesInUse;
}

int64_t StringHeap::GetPeakBytesInUse() {
  std::lock_guard<std::mutex> lock(gStringHeapLock);
  return gPeakBytesInUse;
}
