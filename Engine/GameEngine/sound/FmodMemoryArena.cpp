// The sound library's memory arena (see FmodMemoryArena.h).
#include "sound/FmodMemoryArena.h"

#include <atomic>
#include <new>
#include <vector>

#include "Sound/SoundLibrary.h"
#include "core/CriticalSection.h"
#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"
#include "core/TlsfHeap.h"
#include "platform/base/Thread.h"

namespace FmodMemoryArena {

namespace ArenaState {

CriticalSection gLock;                 // around every heap call and the counts
TlsfHeap gHeap;
void* gRegion = nullptr;
int64_t gBytesInUse = 0;
int64_t gPeak = 0;
std::atomic<bool> gAllocationFailed{false};
std::atomic<int32_t> gForeignThreads{0};

// A thread the engine did not start gets a per-thread data block before it
// runs engine code (the heap's lock, the main heap). Done before the lock.
void AdoptThread() {
  if (Thread::GetThreadLocalData() == nullptr && Thread::AttachCurrentThread()) gForeignThreads++;
}

int64_t SizeOf(const void* block) { return static_cast<int64_t>(gHeap.GetBlockSizeWithOverhead(block)); }

void* Alloc(uint32_t size, FMOD_MEMORY_TYPE, const char*) {
  AdoptThread();
  ScopedCriticalSection lock(gLock);
  if (gRegion == nullptr) return nullptr;
  void* block = gHeap.AllocAligned(size, 8);
  if (block == nullptr) {
    gAllocationFailed.store(true);
    return nullptr;
  }
  gBytesInUse += SizeOf(block);
  if (gBytesInUse > gPeak) gPeak = gBytesInUse;
  return block;
}

void* Realloc(void* block, uint32_t size, FMOD_MEMORY_TYPE type, const char* source) {
  if (block == nullptr) return Alloc(size, type, source);
  AdoptThread();
  ScopedCriticalSection lock(gLock);
  if (gRegion == nullptr) return nullptr;
  const int64_t oldSize = SizeOf(block);
  if (size == 0) {
    gBytesInUse -= oldSize;
    gHeap.Free(block);
    return nullptr;
  }
  void* moved = gHeap.Realloc(block, size);
  if (moved == nullptr) {
    // The old block is still live: its bytes stay counted.
    gAllocationFailed.store(true);
    return nullptr;
  }
  gBytesInUse += SizeOf(moved) - oldSize;
  if (gBytesInUse > gPeak) gPeak = gBytesInUse;
  return moved;
}

void Free(void* block, FMOD_MEMORY_TYPE, const char*) {
  if (block == nullptr) return;
  AdoptThread();
  ScopedCriticalSection lock(gLock);
  if (gRegion == nullptr || !gHeap.Contains(block)) return;
  gBytesInUse -= SizeOf(block);
  gHeap.Free(block);
}

int32_t Clamp(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : (v > 0x7FFFFFFF ? 0x7FFFFFFF : v)); }

}  // namespace ArenaState

int32_t BytesInUse() {
  ScopedCriticalSection lock(ArenaState::gLock);
  return ArenaState::Clamp(ArenaState::gBytesInUse);
}

int32_t PeakBytesInUse() {
  ScopedCriticalSection lock(ArenaState::gLock);
  return ArenaState::Clamp(ArenaState::gPeak);
}

int32_t BytesFree() { return static_cast<int32_t>(kCapacity) - BytesInUse(); }

bool IsInstalled() {
  ScopedCriticalSection lock(ArenaState::gLock);
  return ArenaState::gRegion != nullptr;
}

bool TakeAllocationFailed() { return ArenaState::gAllocationFailed.exchange(false); }

int32_t ForeignThreadCount() { return ArenaState::gForeignThreads.load(); }

}  // namespace FmodMemoryArena

bool InstallFmodMemoryHooks() {
  using namespace FmodMemoryArena;
  {
    ScopedCriticalSection lock(ArenaState::gLock);
    if (ArenaState::gRegion != nullptr) return false;
    void* region = MainHeap::AllocTagged(eGraphicsAlloc, kCapacity, 32);
    if (region == nullptr) return false;
    if (!ArenaState::gHeap.Initialize(eErrorAlloc, region, static_cast<uint8_t*>(region) + kCapacity)) {
      MainHeap::Free(region);
      return false;
    }
    ArenaState::gRegion = region;
    ArenaState::gBytesInUse = 0;
    ArenaState::gPeak = 0;
    ArenaState::gAllocationFailed.store(false);
    ArenaState::gForeignThreads.store(0);
  }
  if (FMOD_Memory_Initialize(nullptr, 0, ArenaState::Alloc, ArenaState::Realloc, ArenaState::Free, FMOD_MEMORY_ALL) !=
      FMOD_OK) {
    ReleaseFmodMemory();
    return false;
  }
  return true;
}

bool ReleaseFmodMemory() {
  using namespace FmodMemoryArena;
  // The library goes back to the C heap; it refuses while it holds blocks of
  // the region, which then stays (a leak beats freeing live blocks).
  if (FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL) != FMOD_OK) return false;
  void* region;
  {
    ScopedCriticalSection lock(ArenaState::gLock);
    region = ArenaState::gRegion;
    ArenaState::gRegion = nullptr;
    ArenaState::gHeap.~TlsfHeap();
    new (&ArenaState::gHeap) TlsfHeap();
    ArenaState::gBytesInUse = 0;
  }
  MainHeap::Free(region);
  // Borrowed per-thread blocks go back to the per-thread system when their
  // threads end; returning them from here could take a block from a thread
  // still running, or one the system has since lent to another thread.
  ArenaState::gForeignThreads.store(0);
  return true;
}

void NoteFmodOutOfMemory() { FmodMemoryArena::ArenaState::gAllocationFailed.store(true); }
