#include "core/MemoryPool.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/MainHeap.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
// Block words are copied: a block size need not be a multiple of 4.
uint32_t GetWord(const unsigned char* block, int i) {
  uint32_t w;
  std::memcpy(&w, block + 4 * i, 4);
  return w;
}
void SetWord(unsigned char* block, int i, uint32_t w) { std::memcpy(block + 4 * i, &w, 4); }
}  // namespace

struct MemoryPool::Page {
  Page* next;
  int32_t freeHead;  // index of the first free block, -1 when none
  uint32_t blockSize;
  AllocType tag;
  bool ownsStorage;
  uint32_t blockCount;
  uint32_t freeCount;
  unsigned char* storage;  // blockCount x blockSize bytes, 32-aligned

  bool Holds(const void* block) const {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    return storage && p >= storage && p < storage + (size_t)blockCount * blockSize;
  }

  // Creates n blocks, all free, chained in address order.
  bool CreateBlocks(uint32_t n) {
    if (!storage) {
      storage = static_cast<unsigned char*>(MainHeap::AllocTagged(tag, (size_t)n * blockSize, 32));
      if (!storage) {
        blockCount = 0;
        return false;
      }
    }
    blockCount = n;
    for (uint32_t i = 0; i < n; ++i) {
      int32_t next = i + 1 < n ? (int32_t)(i + 1) : -1;
      unsigned char* block = storage + (size_t)i * blockSize;
      SetWord(block, 0, (uint32_t)next);
      SetWord(block, 1, kFreeMarker);
    }
    freeHead = n > 0 ? 0 : -1;
    freeCount = n;
    POOL_POISON(storage, (size_t)n * blockSize);
    return true;
  }

  void* TakeBlock() {
    unsigned char* block = storage + (size_t)freeHead * blockSize;
    POOL_UNPOISON(block, blockSize);
    freeHead = (int32_t)GetWord(block, 0);
    SetWord(block, 1, 0);
    --freeCount;
    return block;
  }

  bool IsOnFreeList(const unsigned char* block) const {
    for (int32_t i = freeHead, steps = 0; i >= 0 && (uint32_t)steps <= blockCount; ++steps) {
      const unsigned char* b = storage + (size_t)i * blockSize;
      if (b == block) return true;
      POOL_UNPOISON(const_cast<unsigned char*>(b), 4);
      i = (int32_t)GetWord(b, 0);
      POOL_POISON(const_cast<unsigned char*>(b), 4);
    }
    return false;
  }

  void ReturnBlock(void* p) {
    unsigned char* block = static_cast<unsigned char*>(p);
    POOL_UNPOISON(block, blockSize);
#ifndef NDEBUG
    // The marker alone could be the caller's data; the free list decides.
    if (GetWord(block, 1) == kFreeMarker && IsOnFreeList(block)) {
      std::fprintf(stderr, "PoolFree: block %p is already free (returned twice)\n", p);
      std::abort();
    }
#endif
    SetWord(block, 0, (uint32_t)freeHead);
    SetWord(block, 1, kFreeMarker);
    ++freeCount;
    freeHead = (int32_t)((uint32_t)(block - storage) / blockSize);  // pages stay below 4 GiB
    POOL_POISON(block, blockSize);
  }
};

namespace {

// Every pool in construction order, and the size classes by block size.
// Changed only during start-up and exit.
struct PoolList {
  int count;
  MemoryPool* first;
  MemoryPool* last;
};
constinit PoolList gAllPools{0, nullptr, nullptr};
constinit PoolList gSizeClasses{0, nullptr, nullptr};

}  // namespace

void MemoryPool::Lock::LockContended() {
  for (;;) {
    for (int i = 0; i < 4000; ++i) {
      if (!mHeld.load(std::memory_order_relaxed) && !mHeld.exchange(true, std::memory_order_acquire))
        return;
      __builtin_ia32_pause();
    }
    sched_yield();
  }
}

MemoryPool::Page* MemoryPool::NewPage(uint32_t blockCount) {
  Page* page = static_cast<Page*>(MainHeap::AllocTagged(mTag, sizeof(Page), alignof(Page)));
  if (!page) return nullptr;
  *page = Page{nullptr, -1, mBlockSize, mTag, true, 0, 0, nullptr};
  if (blockCount > 0 && !page->CreateBlocks(blockCount)) {
    MainHeap::Free(page);
    return nullptr;
  }
  return page;
}

void MemoryPool::DeletePage(Page* page) {
  if (page->storage) {
    POOL_UNPOISON(page->storage, (size_t)page->blockCount * page->blockSize);
    if (page->ownsStorage) MainHeap::Free(page->storage);
  }
  MainHeap::Free(page);
}

MemoryPool::MemoryPool(bool registerAsSizeClass, const char*, uint32_t blockSize, uint32_t firstPageCount,
                       uint32_t growthCount, AllocType tag)
    : mBlockSize(blockSize < 8 ? 8 : blockSize),
      mFirstPageCount(firstPageCount),
      mGrowthCount(growthCount),
      mTag(tag) {
  std::lock_guard<Lock> guard(mLock);
  mPrev = gAllPools.last;
  if (gAllPools.last)
    gAllPools.last->mNext = this;
  else
    gAllPools.first = this;
  gAllPools.last = this;
  ++gAllPools.count;

  if (registerAsSizeClass) {
    MemoryPool* after = gSizeClasses.first;
    while (after && after->mBlockSize <= mBlockSize) after = after->mNextSizeClass;
    mNextSizeClass = after;
    mPrevSizeClass = after ? after->mPrevSizeClass : gSizeClasses.last;
    if (mPrevSizeClass)
      mPrevSizeClass->mNextSizeClass = this;
    else
      gSizeClasses.first = this;
    if (after)
      after->mPrevSizeClass = this;
    else
      gSizeClasses.last = this;
    ++gSizeClasses.count;
  }

  // A first page that cannot be made leaves the pool empty; it grows later.
  mPages = NewPage(mFirstPageCount);
}

MemoryPool::~MemoryPool() {
  std::lock_guard<Lock> guard(mLock);
  while (mPages) {
    Page* next = mPages->next;
    DeletePage(mPages);
    mPages = next;
  }
  mDestroyed = true;

  (mPrev ? mPrev->mNext : gAllPools.first) = mNext;
  (mNext ? mNext->mPrev : gAllPools.last) = mPrev;
  --gAllPools.count;
  if (mPrevSizeClass || mNextSizeClass || gSizeClasses.first == this) {
    (mPrevSizeClass ? mPrevSizeClass->mNextSizeClass : gSizeClasses.first) = mNextSizeClass;
    (mNextSizeClass ? mNextSizeClass->mPrevSizeClass : gSizeClasses.last) = mPrevSizeClass;
    --gSizeClasses.count;
  }
  mPrev = mNext = mPrevSizeClass = mNextSizeClass = nullptr;
}

void MemoryPool::ReleaseEmptyPages() {
  std::lock_guard<Lock> guard(mLock);
  if (!mPages) return;
  Page* prev = mPages;  // the head page always stays
  for (Page* page = prev->next; page;) {
    Page* next = page->next;
    if (page->freeCount == page->blockCount) {
      prev->next = next;
      DeletePage(page);
    } else {
      prev = page;
    }
    page = next;
  }
}

int64_t MemoryPool::GetTotalBytes() {
  std::lock_guard<Lock> guard(mLock);
  int64_t total = 0;
  for (Page* page = mPages; page; page = page->next) total += (int64_t)page->blockCount * page->blockSize;
  return total;
}

int64_t MemoryPool::GetUsedBytes() {
  std::lock_guard<Lock> guard(mLock);
  int64_t used = 0;
  for (Page* page = mPages; page; page = page->next)
    used += (int64_t)(page->blockCount - page->freeCount) * page->blockSize;
  return used;
}

void* PoolAlloc(MemoryPool* pool, size_t size, const char* name) {
#ifndef NDEBUG
  if (size > pool->mBlockSize) {
    std::fprintf(stderr, "PoolAlloc: %s needs %zu bytes but the pool's blocks hold %u\n", name ? name : "object",
                 size, pool->mBlockSize);
    std::abort();
  }
#endif
  std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
  for (;;) {
    for (MemoryPool::Page* page = pool->mPages; page; page = page->next)
      if (page->freeCount > 0) return page->TakeBlock();
    if (pool->mGrowthCount == 0) return MainHeap::AllocTagged(pool->mTag, pool->mBlockSize, 4);
    MemoryPool::Page* page = pool->NewPage(pool->mGrowthCount);
    if (!page) return nullptr;
    page->next = pool->mPages;
    pool->mPages = page;
  }
}

bool PoolFree(MemoryPool* pool, void* block) {
  if (!block) return false;
  {
    // The page is found under the lock too: a page record that the empty-page
    // release frees must not be read by a walk that started before.
    std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
    if (pool->mDestroyed) return true;  // exit-time frees after the pool's pages are gone
    for (MemoryPool::Page* page = pool->mPages; page; page = page->next) {
      if (page->Holds(block)) {
        page->ReturnBlock(block);
        return true;
      }
    }
  }
  if (pool->mGrowthCount == 0) {
    MainHeap::Free(block);
    return true;
  }
  return false;
}

MemoryPool* PoolFindForSize(size_t size) {
  for (MemoryPool* pool = gSizeClasses.first; pool; pool = pool->mNextSizeClass)
    if (pool->mBlockSize >= size) return pool;
  return nullptr;
}

void PoolReleaseEmptyPages() {
  for (MemoryPool* pool = gAllPools.first; pool; pool = pool->mNext) pool->ReleaseEmptyPages();
}

// The pools are built right after the main heap and before every other
// global that allocates; within this file, in this order.
#define ENGINE_POOL(var, sizeClass, name, size, first, growth, tag) \
  __attribute__((init_priority(102))) MemoryPool var(sizeClass, name, size, first, growth, (AllocType)(tag))

ENGINE_POOL(gPoolBlock8, true, "Block8", 8, 256, 128, -2);
ENGINE_POOL(gPoolBlock12, true, "Block12", 12, 32768, 8192, -2);
ENGINE_POOL(gPoolBlock20, true, "Block20", 20, 8192, 2048, -2);
ENGINE_POOL(gPoolBlock24, true, "Block24", 24, 8192, 2048, -2);
ENGINE_POOL(gPoolBlock32, true, "Block32", 32, 4096, 1024, -2);
ENGINE_POOL(gPoolBlock40, true, "Block40", 40, 16384, 4096, -2);
ENGINE_POOL(gPoolBlock48, true, "Block48", 48, 8192, 2048, -2);
ENGINE_POOL(gPoolBlock64, true, "Block64", 64, 4096, 1024, -2);
ENGINE_POOL(gPoolBlock80, true, "Block80", 80, 1024, 512, -2);
ENGINE_POOL(gPoolBlock128, true, "Block128", 128, 1024, 512, -2);
ENGINE_POOL(gPoolBlock160, true, "Block160", 160, 4096, 1024, -2);
ENGINE_POOL(gPoolBlock256, true, "Block256", 256, 4096, 1024, -2);
ENGINE_POOL(gPoolBlock512, true, "Block512", 512, 32, 16, -2);
ENGINE_POOL(gPoolBlock768, true, "Block768", 768, 4096, 16, -2);
ENGINE_POOL(gPoolFunctionBase, false, "FunctionBase", kPoolBlockSize_FunctionBase, 32768, 8192, -2);
ENGINE_POOL(gPoolAgent, false, "Agent", kPoolBlockSize_Agent, 1024, 256, -3);
ENGINE_POOL(gPoolAnimationMixerBase, false, "AnimationMixerBase", kPoolBlockSize_AnimationMixerBase, 4096, 1024, -3);
ENGINE_POOL(gPoolAnimationMixerValueInfo, false, "AnimationMixerValueInfo", kPoolBlockSize_AnimationMixerValueInfo,
            3072, 1024, -2);
ENGINE_POOL(gPoolHandleObjectInfo, false, "HandleObjectInfo", kPoolBlockSize_HandleObjectInfo, 8192, 2048, -2);
ENGINE_POOL(gPoolLightInstance, false, "LightInstance", kPoolBlockSize_LightInstance, 32, 64, -3);
ENGINE_POOL(gPoolLUAFunction, false, "LUAFunction", kPoolBlockSize_LUAFunction, 512, 32, -2);
ENGINE_POOL(gPoolLUAPropertyKeyCallback, false, "LUAPropertyKeyCallback", kPoolBlockSize_LUAPropertyKeyCallback,
            1024, 512, -2);
ENGINE_POOL(gPoolPlaybackController, false, "PlaybackController", kPoolBlockSize_PlaybackController, 1024, 512, -2);
ENGINE_POOL(gPoolPropertySet, false, "PropertySet", kPoolBlockSize_PropertySet, 8192, 2048, -2);
ENGINE_POOL(gPoolPropertySetKeyInfo, false, "PropertySet::KeyInfo", kPoolBlockSize_PropertySetKeyInfo, 32768, 4096,
            -2);
ENGINE_POOL(gPoolPropertySetKeyCallbacks, false, "PropertySet::KeyCallbacks", kPoolBlockSize_PropertySetKeyCallbacks,
            32768, 4096, -2);
ENGINE_POOL(gPoolRenderObject_Mesh, false, "RenderObject_Mesh", kPoolBlockSize_RenderObject_Mesh, 1024, 64, -2);
ENGINE_POOL(gPoolScriptObject, false, "ScriptObject", kPoolBlockSize_ScriptObject, 4096, 2048, -2);
ENGINE_POOL(gPoolSelectable, false, "Selectable", kPoolBlockSize_Selectable, 1024, 128, -2);
ENGINE_POOL(gPoolNavCam, false, "NavCam", kPoolBlockSize_NavCam, 64, 32, -2);
ENGINE_POOL(gPoolNode, false, "Node", kPoolBlockSize_Node, 2048, 512, -3);
ENGINE_POOL(gPoolLightGroup, false, "LightGroup", kPoolBlockSize_LightGroup, 128, 32, -2);
ENGINE_POOL(gPoolR7VertexSampleDataBase, false, "R7VertexSampleDataBase", kPoolBlockSize_R7VertexSampleDataBase, 512,
            512, -2);
ENGINE_POOL(gPoolWeakPointerSlot, false, "WeakPointerSlot", kPoolBlockSize_WeakPointerSlot, 512, 256, -2);
