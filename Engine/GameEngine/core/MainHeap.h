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
// here throws. Free checks the marker in every build and clears it (Realloc
// checks it in debug builds), aborting with a message when it is missing:
// a block freed twice would otherwise enter a thread's cache twice and be
// handed to two owners. Under AddressSanitizer the bytes of the raw block
// outside the header and the caller's size are poisoned.
//
// Small raw blocks (usable size up to 520 bytes) pass through a per-thread
// cache in front of the C heap: Free puts a raw block on its own thread's
// list for the block's size class (at most 16 a class), and Alloc takes one
// from there before asking the C heap. The lists belong to their thread
// alone, so neither side takes a lock or a locked instruction; a block may be
// freed on any thread, and it then serves that thread's next allocations. A
// cached block is still the C heap's block, with its usable size unchanged,
// so the counter moves by the same figure whichever way a block comes and
// goes, and cached blocks are not counted (they are not handed out). A
// thread's lists go back to the C heap when it exits; frees after that go
// straight to the C heap. The cache is off under AddressSanitizer, which must
// see every free to catch later use of the block.
//
// Large blocks stay in the C heap's own arena up to 32 MiB (Initialize sets
// its thresholds), so growing and freeing a large block costs no mapping or
// unmapping of pages per call.
//
// Alloc and Free are inline (below the class): every operator new and delete
// runs them, and a call level costs about as much as the work they add to
// the C heap's own.
//
// What the engine does when memory runs out (one rule for every subsystem):
// - The engine's allocators (this heap, the pools, the string heap, TLSF,
//   scratch stacks, data-stream pages) answer null; they never throw.
// - Code that reads outside data (files, archives, streams, JSON, scripts)
//   checks every allocation, answers the out-of-memory failure up the chain
//   (a false, a null, or a failed meta-operation result), and says why
//   through the engine's error report (ConsoleErrorPrintf, or a meta
//   stream's own error list).
// - C++ new, String and the standard containers (through StdAllocator)
//   throw std::bad_alloc. They may be used only where a caller on the same
//   side of the boundary catches it, or where the failure would be a bug in
//   the engine rather than in its input; new (std::nothrow) answers null.
// - No exception ever crosses a C callback (yajl, zlib, Lua) or a thread
//   boundary (a thread's or job's entry function): such entry points catch
//   everything and turn it into their failure result.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// What the inline Alloc and Free share with MainHeap.cpp.
namespace MainHeapDetail {

// One part of the allocated-bytes counter (MainHeap.cpp tells how they are kept).
struct alignas(64) CounterSlot {
  std::atomic<int64_t> bytes{0};
  std::atomic<bool> owned{false};
};
extern constinit thread_local CounterSlot* tCounterSlot;  // the calling thread's part; null until it has one
extern constinit bool gReadUsableSize;  // the C heap's size word may be read directly (set at start-up)

void AddBytesSlow(int64_t delta);      // for a thread without a part of its own
size_t QueryUsableSize(void* raw);     // the C library's usable-size query
void OnAlloc(void* raw, size_t rawSize, unsigned char* block, size_t size);  // AddressSanitizer: poisons the slack
[[noreturn]] void ReportBadFree(const void* block);  // a block without the marker: message, abort

// The per-thread cache of small raw blocks. Class k (1 .. kCacheClasses - 1)
// holds raw blocks whose usable size is at least 16k + 8, so any of them
// takes a raw request of up to 16k + 8 bytes. The first 8 bytes of a cached
// raw block link it to the next one of its class.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kThreadCache = false;
#else
inline constexpr bool kThreadCache = true;
#endif
inline constexpr size_t kCacheClasses = 33;
inline constexpr size_t kCacheLargestRequest = 16 * (kCacheClasses - 1) + 8;  // 520 bytes
inline constexpr uint8_t kCacheDepth = 16;  // blocks a class holds at most

struct ThreadCache {
  void* heads[kCacheClasses];     // first cached block of each class, or null
  uint8_t counts[kCacheClasses];  // blocks in each list; kCacheDepth (full) until the thread's cache opens
};
extern constinit thread_local ThreadCache tCache;
void FreeToFullClass(void* raw, size_t k);  // opens the thread's cache on its first free, else frees to the C heap

inline void AddBytes(int64_t delta) {
  CounterSlot* slot = tCounterSlot;
  if (__builtin_expect(slot != nullptr, 1)) {
    slot->bytes.store(slot->bytes.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    return;
  }
  AddBytesSlow(delta);
}

// The C heap's usable size of a raw block. The C library's allocator keeps
// each block's chunk size in the 8 bytes before it (the low three bits are
// flags; bit 1 marks a block mapped on its own), and the usable size is that
// size less 8, or less 16 for a mapped block. Reading the word saves a
// library call on every allocation and free; MainHeap.cpp allows it at
// start-up only when malloc is the C library's and the reading agrees with
// the library's query on blocks of every kind. Never under AddressSanitizer.
inline size_t ReadSizeWord(const void* raw) {
  // The address is computed as an integer: the word lies outside the block
  // that malloc handed out.
  uint64_t chunk;
  std::memcpy(&chunk, reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(raw) - 8), sizeof chunk);
  return (size_t)((chunk & ~(uint64_t)7) - 8 - ((chunk & 2) << 2));
}

inline size_t UsableSize(void* raw) {
#if !defined(__SANITIZE_ADDRESS__)
  if (__builtin_expect(gReadUsableSize, 1)) return ReadSizeWord(raw);
#endif
  return QueryUsableSize(raw);
}

// A raw block of at least rawSize bytes: from the thread's cache when it has
// one of the class, else from the C heap. A small block is asked of the C
// heap at its class's whole size (what the C library's heap gives such a
// request anyway), so that it comes back to the same class when freed even
// from a heap whose usable size is exactly the request.
inline void* TakeRaw(size_t rawSize) {
  if constexpr (kThreadCache) {
    if (rawSize <= kCacheLargestRequest) {
      const size_t k = (rawSize + 7) >> 4;
      ThreadCache& cache = tCache;
      void* raw = cache.heads[k];
      if (__builtin_expect(raw != nullptr, 1)) {
        void* next;
        std::memcpy(&next, raw, sizeof next);
        cache.heads[k] = next;
        --cache.counts[k];
        return raw;
      }
      return std::malloc(16 * k + 8);
    }
  }
  return std::malloc(rawSize);
}

// Returns a raw block of the given usable size: to the thread's cache when it
// is small and its class has room, else to the C heap.
inline void GiveRaw(void* raw, size_t usable) {
  if constexpr (kThreadCache) {
    const size_t k = (usable - 8) >> 4;  // a usable size below 8 wraps past every class
    if (k < kCacheClasses) {
      ThreadCache& cache = tCache;
      if (__builtin_expect(cache.counts[k] < kCacheDepth, 1)) {
        std::memcpy(raw, &cache.heads[k], sizeof(void*));
        cache.heads[k] = raw;
        ++cache.counts[k];
        return;
      }
      FreeToFullClass(raw, k);
      return;
    }
  }
  std::free(raw);
}

}  // namespace MainHeapDetail

inline void* MainHeap::Alloc(size_t size, size_t alignment) {
  // A power of two that fits the header's 32-bit word, and a raw request
  // (size + a + 15) that does not overflow.
  size_t rawSize = size + alignment + 15;
  if (((alignment & (alignment - 1)) != 0) | (alignment - 1 >= UINT32_MAX) | (rawSize < size)) return nullptr;
  void* raw = MainHeapDetail::TakeRaw(rawSize);
  if (!raw) return nullptr;
  // raw + a + 15 rounded down to a multiple of a: at least 16 bytes past raw.
  uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + alignment + 15) & ~(uintptr_t)(alignment - 1);
  unsigned char* block = reinterpret_cast<unsigned char*>(aligned);
  // The header may sit at any 1-, 2- or 4-aligned address, so it is copied.
  // The alignment and the marker (x86-64 is little-endian) go in one 8-byte
  // store: the C heap reads those bytes as one word when the block is freed,
  // and a load spanning two narrower pending stores stalls.
  std::memcpy(block - 16, &raw, sizeof raw);
  uint64_t words = (uint64_t)kBlockMarker << 32 | alignment;
  std::memcpy(block - 8, &words, sizeof words);
  MainHeapDetail::AddBytes((int64_t)(MainHeapDetail::UsableSize(raw) + kHeaderSize));
#if defined(__SANITIZE_ADDRESS__)
  MainHeapDetail::OnAlloc(raw, rawSize, block, size);
#endif
  return block;
}

inline void* MainHeap::AllocTagged(AllocType, size_t size, size_t alignment) { return Alloc(size, alignment); }

inline void MainHeap::Free(void* block) {
  if (!block) return;
  unsigned char* p = static_cast<unsigned char*>(block);
  // The alignment and marker words, read and rewritten (marker cleared) as one.
  uint64_t words;
  std::memcpy(&words, p - 8, sizeof words);
  if (__builtin_expect((uint32_t)(words >> 32) != kBlockMarker, 0)) MainHeapDetail::ReportBadFree(block);
  words &= 0xFFFFFFFFu;
  std::memcpy(p - 8, &words, sizeof words);
  void* raw;
  std::memcpy(&raw, p - 16, sizeof raw);
  const size_t usable = MainHeapDetail::UsableSize(raw);
  MainHeapDetail::AddBytes(-(int64_t)(usable + kHeaderSize));
  MainHeapDetail::GiveRaw(raw, usable);
}
