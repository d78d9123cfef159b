#include "core/MainHeap.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kGiB = 1ull << 30;

// Header word offsets from the returned pointer.
constexpr size_t kRawPointerOffset = 16;
constexpr size_t kAlignmentOffset = 8;
constexpr size_t kMarkerOffset = 4;

// The allocated-bytes counter is split into per-thread parts so that an
// allocation costs no locked instruction: a thread owns one slot at a time and
// is its only writer; a block may be added in one slot and subtracted in
// another, and the sum of all slots (plus the shared part, used by threads
// that found no free slot or are exiting) is the exact counter. A slot keeps
// its value when its thread ends; the next owner goes on from there.
using MainHeapDetail::CounterSlot;
using MainHeapDetail::tCounterSlot;
constexpr int kCounterSlots = 256;
constinit CounterSlot gCounterSlots[kCounterSlots];
constinit std::atomic<int64_t> gSharedBytes{0};
constinit thread_local bool tCounterSlotTried = false;

struct CounterSlotRelease {
  ~CounterSlotRelease() {
    CounterSlot* slot = tCounterSlot;
    tCounterSlot = nullptr;
    if (slot) slot->owned.store(false, std::memory_order_release);
  }
};

}  // namespace

constinit thread_local CounterSlot* MainHeapDetail::tCounterSlot = nullptr;
constinit bool MainHeapDetail::gReadUsableSize = false;

namespace {

using MainHeapDetail::kCacheClasses;
using MainHeapDetail::kCacheDepth;
using MainHeapDetail::ThreadCache;
using MainHeapDetail::tCache;

// A thread's cache starts with every class counted full, so the inline Free
// sends the thread's first small block here, where the cache opens (and its
// return at thread exit is arranged); it never allocates before then, as
// its lists are empty. After the return the classes are full again, for good.
constexpr ThreadCache UnopenedCache() {
  ThreadCache cache{};
  for (uint8_t& count : cache.counts) count = kCacheDepth;
  return cache;
}

enum class CacheState : uint8_t { kUnopened, kOpen, kReturned };
constinit thread_local CacheState tCacheState = CacheState::kUnopened;

// Gives the exiting thread's cached blocks back to the C heap.
struct CacheReturn {
  ~CacheReturn() {
    ThreadCache& cache = tCache;
    for (size_t k = 0; k < kCacheClasses; ++k) {
      void* raw = cache.heads[k];
      while (raw) {
        void* next;
        std::memcpy(&next, raw, sizeof next);
        std::free(raw);
        raw = next;
      }
      cache.heads[k] = nullptr;
      cache.counts[k] = kCacheDepth;
    }
    tCacheState = CacheState::kReturned;
  }
};

}  // namespace

constinit thread_local ThreadCache MainHeapDetail::tCache = UnopenedCache();

void MainHeapDetail::FreeToFullClass(void* raw, size_t k) {
  if (tCacheState == CacheState::kUnopened) {
    static thread_local CacheReturn cacheReturn;  // returns the lists at thread exit
    (void)cacheReturn;
    tCacheState = CacheState::kOpen;
    ThreadCache& cache = tCache;
    for (uint8_t& count : cache.counts) count = 0;
    std::memcpy(raw, &cache.heads[k], sizeof(void*));
    cache.heads[k] = raw;
    cache.counts[k] = 1;
    return;
  }
  std::free(raw);
}

void MainHeapDetail::ReportBadFree(const void* block) {
  std::fprintf(stderr, "MainHeap::Free: block %p has no heap marker (not from the main heap, or freed twice)\n",
               block);
  std::abort();
}

void MainHeapDetail::AddBytesSlow(int64_t delta) {
  if (!tCounterSlotTried) {
    tCounterSlotTried = true;
    for (CounterSlot& slot : gCounterSlots) {
      bool owned = false;
      if (slot.owned.compare_exchange_strong(owned, true, std::memory_order_acquire)) {
        static thread_local CounterSlotRelease release;  // gives the slot back at thread exit
        (void)release;
        tCounterSlot = &slot;
        slot.bytes.store(slot.bytes.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        return;
      }
    }
  }
  gSharedBytes.fetch_add(delta, std::memory_order_relaxed);
}

size_t MainHeapDetail::QueryUsableSize(void* raw) { return malloc_usable_size(raw); }

namespace {

using MainHeapDetail::AddBytes;
using MainHeapDetail::UsableSize;

constinit std::atomic<uint32_t> gBudget{0};
constinit std::atomic<bool> gInitialized{false};
constinit std::mutex gInitMutex;

struct Header {
  void* raw;
  uint32_t alignment;
  uint32_t marker;
};

// The header may sit at any 1-, 2- or 4-aligned address, so it is copied.
Header ReadHeader(const void* block) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  Header h;
  std::memcpy(&h.raw, p - kRawPointerOffset, sizeof h.raw);
  std::memcpy(&h.alignment, p - kAlignmentOffset, sizeof h.alignment);
  std::memcpy(&h.marker, p - kMarkerOffset, sizeof h.marker);
  return h;
}

// Alloc (inline, in the header) writes the same words.
void WriteHeader(void* block, void* raw, uint32_t alignment, uint32_t marker) {
  unsigned char* p = static_cast<unsigned char*>(block);
  std::memcpy(p - kRawPointerOffset, &raw, sizeof raw);
  uint64_t words = (uint64_t)marker << 32 | alignment;
  std::memcpy(p - kAlignmentOffset, &words, sizeof words);
}

// Raw request for size bytes at alignment a: size + a + 15, or 0 on overflow.
size_t RawRequestSize(size_t size, size_t a) {
  if (size > SIZE_MAX - a - 15) return 0;
  return size + a + 15;
}

// raw + a + 15 rounded down to a multiple of a: at least 16 bytes past raw.
unsigned char* AlignedFromRaw(void* raw, size_t a) {
  uintptr_t p = reinterpret_cast<uintptr_t>(raw) + a + 15;
  return reinterpret_cast<unsigned char*>(p & ~(uintptr_t)(a - 1));
}

// Whether the malloc that the program's calls reach is the C library's own.
bool MallocIsTheCLibrarys() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  void* found = dlsym(RTLD_DEFAULT, "malloc");
  Dl_info info;
  return found && dladdr(found, &info) && info.dli_fname && std::strstr(info.dli_fname, "libc.so");
#endif
}

// The C library's heap maps each block of 128 KiB or more on its own and
// unmaps it when freed, until the first free of such a block raises the
// threshold to that block's size; so whether a large block costs fresh pages
// on every allocation depends on what the program happened to free before.
// Fixed thresholds keep blocks below 32 MiB (the most the library allows) in
// its arena from the start, and up to 64 MiB of free space at the arena's
// top, which a growing array or a streaming buffer takes again at once.
void SetLargeBlockThresholds() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// Whether the C heap's size word may be read instead of calling
// malloc_usable_size (see UsableSize in the header): only when the malloc that
// the program's calls reach is the C library's own and the reading agrees
// with the query on small, binned, large and separately mapped blocks.
bool SizeWordReadable() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  if (!MallocIsTheCLibrarys()) return false;
  // Small, binned, large and separately mapped blocks (above the mapping
  // threshold that SetLargeBlockThresholds sets).
  static const size_t kSizes[] = {0, 1, 24, 25, 100, 1000, 5000, 70000, 300000, 3000000, 40000000};
  for (size_t size : kSizes) {
    void* raw = std::malloc(size);
    if (!raw) return false;
    bool same = MainHeapDetail::ReadSizeWord(raw) == malloc_usable_size(raw);
    std::free(raw);
    if (!same) return false;
  }
  return true;
#endif
}

int64_t RawFigure(void* raw) { return (int64_t)UsableSize(raw) + (int64_t)MainHeap::kHeaderSize; }

}  // namespace

// Under AddressSanitizer the bytes of the raw block outside the header and the
// caller's size are poisoned, so overruns into the alignment slack are caught.
void MainHeapDetail::OnAlloc(void* raw, size_t rawSize, unsigned char* block, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  unsigned char* r = static_cast<unsigned char*>(raw);
  ASAN_POISON_MEMORY_REGION(r, (size_t)(block - MainHeap::kHeaderSize - r));
  ASAN_POISON_MEMORY_REGION(block + size, (size_t)(r + rawSize - (block + size)));
#else
  (void)raw, (void)rawSize, (void)block, (void)size;
#endif
}

namespace {

[[maybe_unused]] void CheckMarker(const Header& h, const void* block, const char* operation) {
#ifndef NDEBUG
  if (h.marker != MainHeap::kBlockMarker) {
    std::fprintf(stderr,
                 "MainHeap::%s: block %p has no heap marker (not from the main heap, or freed twice)\n",
                 operation, block);
    std::abort();
  }
#endif
}

}  // namespace

bool MainHeap::QuerySystemMemoryStatus(MemoryStatus* status) {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return false;
  status->totalPhysical = (uint64_t)pages * (uint64_t)pageSize;
  // The user half of the x86-64 address space, unless a limit is set.
  uint64_t addressSpace = 1ull << 47;
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      (uint64_t)limit.rlim_cur < addressSpace)
    addressSpace = (uint64_t)limit.rlim_cur;
  status->totalAddressSpace = addressSpace;
  return true;
}

uint32_t MainHeap::ComputeBudget(MemoryStatusQuery query) {
  MemoryStatus status{};
  if (!query || !query(&status)) return (uint32_t)kGiB;
  uint64_t memory = status.totalPhysical < status.totalAddressSpace ? status.totalPhysical
                                                                    : status.totalAddressSpace;
  if (memory >= 4 * kGiB) memory = 4 * kGiB - 1;
  if (memory < 512 * kMiB) return (uint32_t)kGiB;
  uint64_t budget = memory - 512 * kMiB;
  if (budget <= kGiB) budget = kGiB;
  if (budget >= 3 * kGiB) budget = 3 * kGiB;
  return (uint32_t)budget;
}

void MainHeap::Initialize() {
  if (gInitialized.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(gInitMutex);
  if (gInitialized.load(std::memory_order_relaxed)) return;
  gBudget.store(ComputeBudget(&QuerySystemMemoryStatus), std::memory_order_relaxed);
  if (MallocIsTheCLibrarys()) SetLargeBlockThresholds();
  MainHeapDetail::gReadUsableSize = SizeWordReadable();
  gInitialized.store(true, std::memory_order_release);
}

void* MainHeap::Realloc(void* block, size_t newSize) {
  if (!block) return Alloc(newSize, 4);
  Header h = ReadHeader(block);
  CheckMarker(h, block, "Realloc");
  size_t a = h.alignment;
  size_t rawSize = RawRequestSize(newSize, a);
  if (rawSize == 0) return nullptr;
  size_t oldOffset = static_cast<unsigned char*>(block) - static_cast<unsigned char*>(h.raw);
  size_t oldUsable = UsableSize(h.raw);
  void* raw = std::realloc(h.raw, rawSize);
  if (!raw) return nullptr;  // the old block is untouched
  unsigned char* newBlock = AlignedFromRaw(raw, a);
  size_t newOffset = newBlock - static_cast<unsigned char*>(raw);
  if (newOffset != oldOffset) {
    // The C heap moved the raw block to an address with another residue
    // modulo a: the contents now sit at the old offset and must follow.
    size_t keep = oldUsable - oldOffset;
    if (keep > newSize) keep = newSize;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(raw, rawSize);
#endif
    std::memmove(newBlock, static_cast<unsigned char*>(raw) + oldOffset, keep);
  }
  WriteHeader(newBlock, raw, (uint32_t)a, kBlockMarker);
  AddBytes(RawFigure(raw) - (int64_t)(oldUsable + kHeaderSize));
  MainHeapDetail::OnAlloc(raw, rawSize, newBlock, newSize);
  return newBlock;
}

size_t MainHeap::GetBlockSize(const void* block) {
  if (!block) return 0;
  return (size_t)RawFigure(ReadHeader(block).raw);
}

int64_t MainHeap::GetAllocatedBytes(AllocType) {
  int64_t total = gSharedBytes.load(std::memory_order_relaxed);
  for (const CounterSlot& slot : gCounterSlots) total += slot.bytes.load(std::memory_order_relaxed);
  return total;
}

uint32_t MainHeap::GetBudget(AllocType) {
  Initialize();
  return gBudget.load(std::memory_order_relaxed);
}

// Pulls the global operator new and delete into every program that uses the heap.
extern const bool gGlobalNewLinked;

namespace {
__attribute__((used)) const bool* const kLinkGlobalNew = &gGlobalNewLinked;

// The heap's budget is fixed before the pools and every other global that
// allocates are built.
struct MainHeapStartup {
  MainHeapStartup() { MainHeap::Initialize(); }
};
__attribute__((init_priority(101))) MainHeapStartup gMainHeapStartup;
}  // namespace
