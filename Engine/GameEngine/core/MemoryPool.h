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
// Ownership: pools own their pages and free them all in their destructor.
// Threads: any thread may call; each pool locks its own calls with a
// spin-then-yield lock. The two lists of pools change only during start-up and
// exit and are read without a lock. Failures answer null or false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/AllocType.h"

class MemoryPool {
 public:
  static constexpr uint32_t kFreeMarker = 0x12345678u;  // second word of a free block

  MemoryPool(bool registerAsSizeClass, const char* name, uint32_t blockSize, uint32_t firstPageCount,
             uint32_t growthCount, AllocType tag);  // builds the pool and its first page
  ~MemoryPool();                                    // frees every page, unlinks the pool
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

  void ReleaseEmptyPages();          // frees pages whose blocks are all free, except the head page
  int64_t GetTotalBytes();           // sum over pages of block count x block size
  int64_t GetUsedBytes();            // sum over pages of taken blocks x block size
  uint32_t GetBlockSize() const { return mBlockSize; }      // bytes per block
  uint32_t GetGrowthCount() const { return mGrowthCount; }  // blocks per added page (0: none)

 private:
  friend void* PoolAlloc(MemoryPool* pool, size_t size, const char* name);
  friend bool PoolFree(MemoryPool* pool, void* block);
  friend MemoryPool* PoolFindForSize(size_t size);
  friend void PoolReleaseEmptyPages();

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

  Page* NewPage(uint32_t blockCount);  // record and storage, or null
  void DeletePage(Page* page);         // frees storage and record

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
};

void* PoolAlloc(MemoryPool* pool, size_t size, const char* name);  // one block or null; size, name unused
bool PoolFree(MemoryPool* pool, void* block);                      // false when the pool does not hold it
MemoryPool* PoolFindForSize(size_t size);                          // smallest size class >= size, or null
void PoolReleaseEmptyPages();                                      // ReleaseEmptyPages on every pool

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

// Class pools. A class that allocates from its pool must fit in one block:
// its owner checks static_assert(sizeof(X) <= kPoolBlockSize_X).
// Provisional: these classes are not built yet; the block sizes are estimates
// for x86-64 and become sizeof(X) when each class exists.
constexpr uint32_t kPoolBlockSize_FunctionBase = 32;
constexpr uint32_t kPoolBlockSize_Agent = 256;
constexpr uint32_t kPoolBlockSize_AnimationMixerBase = 128;
constexpr uint32_t kPoolBlockSize_AnimationMixerValueInfo = 64;
constexpr uint32_t kPoolBlockSize_HandleObjectInfo = 128;
constexpr uint32_t kPoolBlockSize_LightInstance = 512;
constexpr uint32_t kPoolBlockSize_LUAFunction = 48;
constexpr uint32_t kPoolBlockSize_LUAPropertyKeyCallback = 64;
constexpr uint32_t kPoolBlockSize_PlaybackController = 256;
constexpr uint32_t kPoolBlockSize_PropertySet = 160;
constexpr uint32_t kPoolBlockSize_PropertySetKeyInfo = 64;
constexpr uint32_t kPoolBlockSize_PropertySetKeyCallbacks = 64;
constexpr uint32_t kPoolBlockSize_RenderObject_Mesh = 512;
constexpr uint32_t kPoolBlockSize_ScriptObject = 64;
constexpr uint32_t kPoolBlockSize_Selectable = 128;
constexpr uint32_t kPoolBlockSize_NavCam = 256;
constexpr uint32_t kPoolBlockSize_Node = 256;
constexpr uint32_t kPoolBlockSize_LightGroup = 128;
constexpr uint32_t kPoolBlockSize_R7VertexSampleDataBase = 64;
constexpr uint32_t kPoolBlockSize_WeakPointerSlot = 16;  // two 8-byte words

extern MemoryPool gPoolFunctionBase;
extern MemoryPool gPoolAgent;
extern MemoryPool gPoolAnimationMixerBase;
extern MemoryPool gPoolAnimationMixerValueInfo;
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
extern MemoryPool gPoolSelectable;
extern MemoryPool gPoolNavCam;
extern MemoryPool gPoolNode;
extern MemoryPool gPoolLightGroup;
extern MemoryPool gPoolR7VertexSampleDataBase;
extern MemoryPool gPoolWeakPointerSlot;
