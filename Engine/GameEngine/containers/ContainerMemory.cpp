/*
 * Passes block requests to the main heap, unless a per-thread countdown forces them to fail first.
 */
#include "containers/ContainerMemory.h"

#include "core/MainHeap.h"

namespace {
thread_local int32_t sFailCountdown = 0;
}

void* ContainerMemory::AllocBlock(size_t bytes, size_t alignment) {
  if (bytes == 0) return nullptr;
  // Zero-byte requests have already returned, so they use up no forced failure.
  if (sFailCountdown > 0) {
    --sFailCountdown;
    return nullptr;
  }
  return MainHeap::Alloc(bytes, alignment);
}

void ContainerMemory::FreeBlock(void* block) {
  if (block != nullptr) MainHeap::Free(block);
}

void ContainerMemory::FailNextAllocations(int32_t count) {
  sFailCountdown = count < 0 ? 0 : count;
}
