// StdAllocator<T>: the allocator of the standard containers inside the
// engine's containers. A single element comes from the size-class pool that
// fits it (looked up on first use and kept per instantiation); anything else
// comes from the main heap.
//
// Ownership: stateless; all instances are equal. Threads: any thread (the
// pools and the main heap lock themselves). Unlike the rest of the engine,
// allocate throws std::bad_alloc on failure, as standard containers require.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/MainHeap.h"
#include "core/MemoryPool.h"

template <class T>
class StdAllocator {
 public:
  using value_type = T;

  StdAllocator() noexcept = default;
  template <class U>
  StdAllocator(const StdAllocator<U>&) noexcept {}

  T* allocate(size_t n);                     // n elements; throws std::bad_alloc on failure
  void deallocate(T* p, size_t n) noexcept;  // null ignored

  template <class U>
  bool operator==(const StdAllocator<U>&) const noexcept { return true; }

  static MemoryPool* SizeClass();  // the pool of single elements, or null

 private:
  static constexpr size_t kHeapAlignment = alignof(T) > 4 ? alignof(T) : 4;
  static inline MemoryPool* sPool = nullptr;  // written without a lock: racing first uses store the same value
};

template <class T>
MemoryPool* StdAllocator<T>::SizeClass() {
  MemoryPool* pool = sPool;
  if (pool) return pool;
  // Pool storage is 32-aligned and blocks follow each other, so a block is
  // aligned for T only when the block size is a multiple of T's alignment;
  // the next larger size class that is serves instead.
  if (alignof(T) > 32) return nullptr;
  pool = PoolFindForSize(sizeof(T));
  while (pool && pool->GetBlockSize() % alignof(T) != 0) pool = PoolFindForSize(pool->GetBlockSize() + 1);
  // Before the pools are built there is none yet; the lookup is repeated later.
  sPool = pool;
  return pool;
}

template <class T>
T* StdAllocator<T>::allocate(size_t n) {
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
  void* p = nullptr;
  MemoryPool* pool = n == 1 ? SizeClass() : nullptr;
  if (pool)
    p = PoolAlloc(pool, sizeof(T), "StdAllocator");
  else
    p = MainHeap::Alloc(n * sizeof(T), kHeapAlignment);
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

template <class T>
void StdAllocator<T>::deallocate(T* p, size_t n) noexcept {
  if (!p) return;
  // A single element taken before the pools existed came from the main heap;
  // the pool does not know it and it goes back there.
  if (n == 1 && sPool && PoolFree(sPool, p)) return;
  MainHeap::Free(p);
}
