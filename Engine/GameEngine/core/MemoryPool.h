// MemoryPool: a pool of equal fixed-size blocks carved from pages taken from
// the main heap. Each page keeps its free blocks on a list linked by index
// inside the blocks themselves, so blocks carry no header: a block's page is
// found from its address. A free block holds the next free index in its first
// 32-bit word and the free marker 0x12345678 in its second.
//
// Two kinds of pool are globals built before every other allocating global:
// the size classes gPoolBlock8 .. gPoolBlock768 (registered in a list ordered
// by block size; PoolFindForSize picks from it) and the class pools, one per
// frequently allocated class (its allocation and release, and its subclasses',
// use the pool).
//
// Each thread keeps a small cache of free blocks per pool (a bounded LIFO,
// filled from the pages and drained back to them in batches under the pool's
// lock), so that most allocations and releases take no lock at all; those
// fast paths are inline below. A cached block counts as taken in its page: a
// page holding cached blocks is never released, and GetUsedBytes counts blocks
// cached by other threads as used (the calling thread's own cached blocks are
// not counted). Only a block of the pool's hot page (its first page, the only
// one of most pools) is known as the pool's without the lock; any other block
// is returned to its page under the lock, found through an index of the pages
// by address. ReleaseEmptyPages first returns the calling thread's cached
// blocks of the pool; other threads' caches are returned when those threads
// end. A hot-page block released by another thread than the one that took it
// joins the releasing thread's cache.
//
// Ownership: pools own their pages and free them all in their destructor.
// Threads: any thread may call. What the calling thread's cache cannot serve
// runs under the pool's own spin-then-yield lock. The two lists of pools
// change only during start-up and exit and are read without a lock. Failures
// answer null or false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/AllocType.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

class MemoryPool {
 public:
  static constexpr uint32_t kFreeMarker = 0x12345678u;  // second word of a free block

  MemoryPool(bool registerAsSizeClass, const char* name, uint32_t blockSize, uint32_t firstPageCount,
             uint32_t growthCount, AllocType tag);  // builds the pool and its first page
  ~MemoryPool();                                    // frees every page, unlinks the pool
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

  void ReleaseEmptyPages();          // frees pages whose blocks are all free (after taking back this
                                     // thread's cached blocks), except the head page
  int64_t GetTotalBytes();           // sum over pages of block count x block size
  int64_t GetUsedBytes();            // sum over pages of taken blocks x block size, less this thread's cached ones
  uint32_t GetBlockSize() const { return mBlockSize; }      // bytes per block
  uint32_t GetGrowthCount() const { return mGrowthCount; }  // blocks per added page (0: none)

 private:
  friend void* PoolAlloc(MemoryPool* pool, size_t size, const char* name);
  friend bool PoolFree(MemoryPool* pool, void* block);
  friend MemoryPool* PoolFindForSize(size_t size);
  friend void PoolReleaseEmptyPages();
  friend struct PoolCache;

  // Mutual exclusion that spins (4000 tries) before it starts yielding; the
  // pool's critical sections are a few instructions long.
  class Lock {
   public:
    void lock() {
      if (!mHeld.exchange(true, std::memory_order_acquire)) return;
      LockContended();
    }
    void unlock() { mHeld.store(false, std::memory_order_release); }

   private:
    void LockContended();
    std::atomic<bool> mHeld{false};
  };

  struct Page;

  // [begin, end) of a page's storage, readable without the lock; unused:
  // [UINTPTR_MAX, 0).
  struct PageRange {
    std::atomic<uintptr_t> begin{UINTPTR_MAX};
    std::atomic<uintptr_t> end{0};
    bool Covers(uintptr_t p) const {
      return p >= begin.load(std::memory_order_acquire) && p < end.load(std::memory_order_relaxed);
    }
    void Set(uintptr_t b, uintptr_t e);
    void Clear();
  };

  Page* NewPage(uint32_t blockCount);  // record and storage, or null
  void DeletePage(Page* page);         // unlisted already: out of the index, frees storage and record
  void PushPage(Page* page);           // at the head of the list, its storage made findable
  Page* FindPage(const void* block) const;  // under the lock: the page whose storage holds it, or null
  Page* FirstPageWithFreeBlocks();          // under the lock: the first listed page with a free block, or null
  void ReturnToPage(Page* page, void* block, bool checkTwice);  // under the lock
  bool HoldsUnlocked(const void* block) const {  // the hot page's storage holds the block; no lock
    return mHotRange.Covers(reinterpret_cast<uintptr_t>(block));
  }

  MemoryPool* mPrev = nullptr;  // list of all pools, in construction order
  MemoryPool* mNext = nullptr;
  MemoryPool* mPrevSizeClass = nullptr;  // size-class list, ascending block size
  MemoryPool* mNextSizeClass = nullptr;
  Lock mLock;
  Page* mPages = nullptr;  // most recently added page first
  uint32_t mBlockSize;
  uint32_t mFirstPageCount;
  uint32_t mGrowthCount;
  AllocType mTag;
  bool mDestroyed = false;  // set by the destructor: late frees are ignored

  // Read without the lock by every allocation and release.
  uint32_t mCacheSlot;                     // index of this pool's cache in each thread's caches
  uint32_t mCacheCapacity;                 // blocks one thread may cache
  std::atomic<uint64_t> mCacheSerial{0};   // matches a thread's cache bound to this pool; never 0 or reused
  PageRange mHotRange;                     // one page's storage range (of most pools, the only page)

  // Under the lock: the pages with storage, by storage address, so that the
  // page of a released block is found without walking a long page list.
  // When the index could not grow it is given up and the list is walked.
  std::vector<Page*> mPageIndex;
  bool mPageIndexComplete = true;
  // Under the lock: no page listed before this one has a free block (null:
  // none has), so allocation need not walk past the full pages each time.
  Page* mFreeHint = nullptr;
  uint64_t mPagesPushed = 0;  // numbers the pages: a later page is listed before an earlier one
};

inline void* PoolAlloc(MemoryPool* pool, size_t size, const char* name);  // one block or null; size, name unused
inline bool PoolFree(MemoryPool* pool, void* block);  // false when the pool does not hold it
MemoryPool* PoolFindForSize(size_t size);             // smallest size class >= size, or null
void PoolReleaseEmptyPages();                         // ReleaseEmptyPages on every pool

// Pooled blocks for objects whose size a pool may not cover (subclasses,
// records of any size): the class pool when the object fits its block (with
// no class pool, the size classes), else the smallest size class that fits,
// else the main heap. Release takes the same pool and size to find the same
// place. The classes' own operator new and delete call these.
namespace PooledBlock {
void* Alloc(MemoryPool* classPool, size_t size, const char* tag);  // null when no memory is left
void Free(MemoryPool* classPool, void* block, size_t size);        // null is ignored
// Tests: the calling thread's next count allocations of the class pool's
// objects answer null, as when memory has run out (0 ends it).
void FailNextAllocations(MemoryPool* classPool, int32_t count);
}  // namespace PooledBlock

// The per-thread caches (MemoryPool.cpp tells how they are kept). Each pool
// holds one of kCacheSlots slots and every thread has one cache per slot; a
// cache belongs to its pool while their serials match.
struct PoolCache {
  static constexpr uint32_t kCacheSlots = 64;  // pools beyond this many take their lock on every call
  static constexpr uint32_t kMaxBlocks = 30;   // a cache is 256 bytes

  struct Magazine {
    uint64_t serial;  // the pool's serial; 0 when unbound (then count is 0)
    uint32_t count;
    uint32_t unused;
    void* blocks[kMaxBlocks];  // LIFO: the next block handed out is blocks[count - 1]
  };

  static void* AllocSlow(MemoryPool* pool);             // the cache is empty or not bound yet
  static bool FreeSlow(MemoryPool* pool, void* block);  // the cache is full or not bound, or the block is foreign
  static void CheckAlloc(MemoryPool* pool, size_t size, const char* name);  // debug: the object fits
  static void CheckFree(MemoryPool* pool, Magazine* m, void* block);       // debug: not freed twice

  static void Poison(void* p, size_t n) {  // AddressSanitizer: free blocks may not be touched
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
  }
  static void Unpoison(void* p, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
  }

  // The rest is used only inside MemoryPool.cpp.
  static Magazine* Bind(MemoryPool* pool);
  static Magazine* Find(MemoryPool* pool);
  static void Refill(MemoryPool* pool, Magazine& m);
  static void Drain(MemoryPool* pool, Magazine& m, uint32_t n);
  static void ThreadExit();
  static void* AllocLocked(MemoryPool* pool);
  static bool FreeLocked(MemoryPool* pool, void* block);
  static void AssignSlot(MemoryPool* pool);
  static void ReleaseSlot(MemoryPool* pool);
};

// The calling thread's caches (kCacheSlots + 1 of them; the last is never
// bound). Threads that have none see shared unbound caches, never written.
extern constinit thread_local PoolCache::Magazine* tPoolCaches;

inline void* PoolAlloc(MemoryPool* pool, size_t size, const char* name) {
#ifndef NDEBUG
  PoolCache::CheckAlloc(pool, size, name);
#else
  (void)size, (void)name;
#endif
  PoolCache::Magazine& m = tPoolCaches[pool->mCacheSlot];
  uint32_t count = m.count;
  if (m.serial == pool->mCacheSerial.load(std::memory_order_relaxed) && count > 0) {
    unsigned char* block = static_cast<unsigned char*>(m.blocks[count - 1]);
    m.count = count - 1;
    PoolCache::Unpoison(block, pool->mBlockSize);
    const uint32_t taken = 0;  // a block in use has 0 in its second word
    std::memcpy(block + 4, &taken, 4);
    return block;
  }
  return PoolCache::AllocSlow(pool);
}

inline bool PoolFree(MemoryPool* pool, void* block) {
  if (!block) return false;
  PoolCache::Magazine& m = tPoolCaches[pool->mCacheSlot];
  uint32_t count = m.count;
  if (m.serial == pool->mCacheSerial.load(std::memory_order_relaxed) && count < pool->mCacheCapacity &&
      pool->HoldsUnlocked(block)) {
#ifndef NDEBUG
    PoolCache::CheckFree(pool, &m, block);
#endif
    m.blocks[count] = block;
    m.count = count + 1;
    std::memcpy(static_cast<unsigned char*>(block) + 4, &MemoryPool::kFreeMarker, 4);
    PoolCache::Poison(block, pool->mBlockSize);
    return true;
  }
  return PoolCache::FreeSlow(pool, block);
}

// Size classes.
extern MemoryPool gPoolBlock8;
extern MemoryPool gPoolBlock12;
extern MemoryPool gPoolBlock20;
extern MemoryPool gPoolBlock24;
extern MemoryPool gPoolBlock32;
extern MemoryPool gPoolBlock40;
extern MemoryPool gPoolBlock48;
extern MemoryPool gPoolBlock64;
extern MemoryPool gPoolBlock80;
extern MemoryPool gPoolBlock128;
extern MemoryPool gPoolBlock160;
extern MemoryPool gPoolBlock256;
extern MemoryPool gPoolBlock512;
extern MemoryPool gPoolBlock768;

// Class pools. A class that allocates only from its pool must fit in one
// block: its owner checks static_assert(sizeof(X) <= kPoolBlockSize_X)
// (HandleObjectInfo, WeakPointerSlot, Agent, Node, Selectable, LightGroup,
// LightInstance, PlaybackController, LUAPropertyKeyCallback,
// R7VertexSampleDataBase). FunctionBase's and LUAFunction's function
// objects, PropertySet, CameraLayer and RenderObject_Mesh take their class
// pool when they fit and a size class otherwise (PooledBlock).
// The mixers (AnimationMixer<T>, every class in one pool) and their entries
// (AnimationMixerValueInfo) take their pools, and so do skeleton pose
// compounds (SkeletonPoseCompoundValue).
// NavCam takes its pool, and so do script objects and their thread records
// (ScriptObject, ThreadData: each block is exactly one record, checked where
// the classes are defined).
// The pools of PropertySet::KeyInfo and PropertySet::KeyCallbacks stay
// empty: a set's keys and their callbacks live in the set's own storage.
// Their block sizes are nominal.
constexpr uint32_t kPoolBlockSize_FunctionBase = 32;
constexpr uint32_t kPoolBlockSize_Agent = 392;
constexpr uint32_t kPoolBlockSize_CameraLayer = 64;
constexpr uint32_t kPoolBlockSize_AnimationMixerBase = 128;
constexpr uint32_t kPoolBlockSize_AnimationMixerValueInfo = 72;  // four links and five words
constexpr uint32_t kPoolBlockSize_SkeletonPoseCompoundValue = 96;
constexpr uint32_t kPoolBlockSize_HandleObjectInfo = 128;
constexpr uint32_t kPoolBlockSize_LightInstance = 512;
constexpr uint32_t kPoolBlockSize_LUAFunction = 48;
constexpr uint32_t kPoolBlockSize_LUAPropertyKeyCallback = 88;
constexpr uint32_t kPoolBlockSize_PlaybackController = 288;
constexpr uint32_t kPoolBlockSize_PropertySet = 160;
constexpr uint32_t kPoolBlockSize_PropertySetKeyInfo = 64;
constexpr uint32_t kPoolBlockSize_PropertySetKeyCallbacks = 64;
constexpr uint32_t kPoolBlockSize_RenderObject_Mesh = 512;
constexpr uint32_t kPoolBlockSize_ScriptObject = 88;
constexpr uint32_t kPoolBlockSize_ThreadData = 56;
constexpr uint32_t kPoolBlockSize_Selectable = 256;
constexpr uint32_t kPoolBlockSize_NavCam = 552;
constexpr uint32_t kPoolBlockSize_Node = 256;
constexpr uint32_t kPoolBlockSize_LightGroup = 328;
constexpr uint32_t kPoolBlockSize_R7VertexSampleDataBase = 64;
constexpr uint32_t kPoolBlockSize_WeakPointerSlot = 16;  // two 8-byte words

extern MemoryPool gPoolFunctionBase;
extern MemoryPool gPoolAgent;
extern MemoryPool gPoolCameraLayer;
extern MemoryPool gPoolAnimationMixerBase;
extern MemoryPool gPoolAnimationMixerValueInfo;
extern MemoryPool gPoolSkeletonPoseCompoundValue;
extern MemoryPool gPoolHandleObjectInfo;
extern MemoryPool gPoolLightInstance;
extern MemoryPool gPoolLUAFunction;
extern MemoryPool gPoolLUAPropertyKeyCallback;
extern MemoryPool gPoolPlaybackController;
extern MemoryPool gPoolPropertySet;
extern MemoryPool gPoolPropertySetKeyInfo;
extern MemoryPool gPoolPropertySetKeyCallbacks;
extern MemoryPool gPoolRenderObject_Mesh;
extern MemoryPool gPoolScriptObject;
extern MemoryPool gPoolThreadData;
extern MemoryPool gPoolSelectable;
extern MemoryPool gPoolNavCam;
extern MemoryPool gPoolNode;
extern MemoryPool gPoolLightGroup;
extern MemoryPool gPoolR7VertexSampleDataBase;
extern MemoryPool gPoolWeakPointerSlot;
