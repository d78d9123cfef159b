#include "core/StringHeap.h"

#include "core/MainHeap.h"

// Provisional: the TLSF region is not built yet; every buffer comes from the
// main heap (the region-overflow path), which callers cannot tell apart.

namespace {
constinit std::mutex gStringHeapLock;
}  // namespace

void* StringHeap::Allocate(size_t n) { return MainHeap::AllocTagged((AllocType)-2, n, 4); }

void StringHeap::Deallocate(void* block, size_t) {
  if (!block) return;
  MainHeap::Free(block);
}

std::mutex& StringHeap::GetLock() { return gStringHeapLock; }

bool StringHeap::IsInRegion(const void*) { return false; }

int64_t StringHeap::GetBytesInUse() { return 0; }

int64_t StringHeap::GetPeakBytesInUse() { return 0; }
