#include "handles/FunctionBase.h"

#include "core/MainHeap.h"

namespace PooledBlock {

// The same choice for a size on allocation and release.
static MemoryPool* PoolFor(MemoryPool& classPool, size_t size) {
  if (size <= classPool.GetBlockSize()) return &classPool;
  return PoolFindForSize(size);
}

void* Alloc(MemoryPool& classPool, size_t size, const char* tag) {
  if (MemoryPool* pool = PoolFor(classPool, size)) {
    if (void* block = PoolAlloc(pool, size, tag)) return block;
  }
  // A pool that refuses (or no pool large enough): the main heap. Free finds
  // such a block by asking the pool whether it holds it.
  return MainHeap::Alloc(size, 16);
}

void Free(MemoryPool& classPool, void* block, size_t size) {
  if (!block) return;
  MemoryPool* pool = PoolFor(classPool, size);
  if (pool && PoolFree(pool, block)) return;
  MainHeap::Free(block);
}

}  // namespace PooledBlock

bool LUAFunction::Equals(const FunctionBase& other) const {
  const auto* same = dynamic_cast<const LUAFunction*>(&other);
  return same && same->mReference == mReference;
}

void LUAFunction::Call(const void*, MetaClassDescription*) {
  // Provisional: there is no script state to call into yet.
}
