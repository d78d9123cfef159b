// IR7Allocator: the render layer's allocator interface, and its three
// implementations: over the calling thread's scratch stack, over the main
// heap, and one that never gives memory.
//
// Ownership: allocators are stateless; a block from R7FastTempAllocator goes
// when the thread's scratch stack is rewound past it (Free does nothing), a
// block from R7HeapAllocator is freed by Free.
// Threads: R7FastTempAllocator serves the calling thread's stack, so a block
// is used on the thread that took it; the others may be used from any thread.
#pragma once

#include <cstdint>

#include "core/MainHeap.h"
#include "core/ScratchStack.h"

class IR7Allocator {
 public:
  virtual void* Alloc(uint32_t size) = 0;  // a block aligned to 4, or null
  virtual void Free(void* block) = 0;      // give a block back

 protected:
  ~IR7Allocator() = default;
};

class R7FastTempAllocator final : public IR7Allocator {
 public:
  void* Alloc(uint32_t size) override { return ScratchStack::Alloc(size, 4); }  // null when the stack cannot
  void Free(void*) override {}                                                // the rewind frees it
};

class R7HeapAllocator final : public IR7Allocator {
 public:
  void* Alloc(uint32_t size) override { return MainHeap::Alloc(size, 4); }
  void Free(void* block) override { MainHeap::Free(block); }
};

class R7NullAllocator final : public IR7Allocator {
 public:
  void* Alloc(uint32_t) override { return nullptr; }
  void Free(void*) override {}
};
