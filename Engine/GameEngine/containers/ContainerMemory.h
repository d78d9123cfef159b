// ContainerMemory: where the array containers (DCArray, DArray) take their
// element blocks: the main heap, allocation tag -1, the element's alignment.
//
// Stateless except for the per-thread test countdown below; any thread.
// Failure answers null; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ContainerMemory {

void* AllocBlock(size_t bytes, size_t alignment);  // null on failure or when bytes is 0
void FreeBlock(void* block);                       // null is ignored

// Test support: the next `count` calls of AllocBlock on this thread fail, so
// tests can show what the containers do when growth fails. 0 turns it off.
void FailNextAllocations(int32_t count);

}  // namespace ContainerMemory
