// Two-level segregated-fit allocator (TLSF): constant-time placement of
// blocks inside memory ranges ("pools") handed to it. The control structure
// lives at the start of the memory given to tlsf_create; the allocator never
// asks the system for memory.
//
// Configuration (x86-64): blocks are 8-aligned and at least 24 bytes;
// requests of 0 bytes or of 1 GiB or more fail; sizes below 256 bytes form
// the first class in 8-byte steps, 32 second-level lists split each of the
// 23 first-level classes. A used block costs 8 bytes (its size word), a pool
// 16 bytes, the control structure tlsf_size() bytes.
//
// Ownership: the caller owns the memory; the allocator only places blocks in
// it. Threads: not synchronised; each owner serialises its calls.
#pragma once

#include <cstddef>

typedef void* tlsf_t;  // an allocator: its control structure
typedef void* pool_t;  // a pool added to an allocator

tlsf_t tlsf_create(void* mem);                                // control at mem; null on misaligned memory
tlsf_t tlsf_create_with_pool(void* mem, size_t bytes);        // control, then the rest as the first pool
pool_t tlsf_add_pool(tlsf_t tlsf, void* mem, size_t bytes);  // adds a pool; null when refused

void* tlsf_malloc(tlsf_t tlsf, size_t bytes);                 // 8-aligned block or null
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes);  // block aligned to align (a power of two)
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);      // null ptr allocates; size 0 frees
void tlsf_free(tlsf_t tlsf, void* ptr);                       // null ignored
size_t tlsf_block_size(const void* ptr);                      // usable bytes of a block; 0 for null

size_t tlsf_size();            // bytes of the control structure
size_t tlsf_align_size();      // block alignment
size_t tlsf_block_size_min();  // smallest block
size_t tlsf_block_size_max();  // blocks stay below this size
size_t tlsf_pool_overhead();   // bytes a pool loses to its first header word and end sentinel
size_t tlsf_alloc_overhead();  // bytes a used block costs beyond its size
