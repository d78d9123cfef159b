#include "core/MemoryPool.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

#include "core/MainHeap.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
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

#ifndef NDEBUG
// Debug builds write this into the first word of a block that enters a
// thread's cache (the second word holds the free marker), so that a block
// returned twice is recognised even while another thread caches it.
uint32_t CachedTag(const void* block) { return 0xCAC4ED00u ^ (uint32_t)(reinterpret_cast<uintptr_t>(block) >> 3); }
#endif
}  // namespace

struct MemoryPool::Page {
  Page* next = nullptr;
  int32_t freeHead = -1;  // index of the first free block, -1 when none
  uint32_t blockSize;
  AllocType tag;
  bool ownsStorage = true;
  uint32_t blockCount = 0;
  uint32_t freeCount = 0;
  unsigned char* storage = nullptr;  // blockCount x blockSize bytes, 32-aligned
  uint32_t rangeIndex;               // kHotRange when the pool's hot range is this page's, else kNoRange
  uint32_t fresh = 0;                // blocks [fresh, blockCount) were never handed out
  uint64_t order = 0;                // the pool's count of pushed pages when this one was pushed

  static constexpr uint32_t kNoRange = UINT32_MAX;      // found under the lock only
  static constexpr uint32_t kHotRange = UINT32_MAX - 1;  // also found without the lock

  // No storage and no blocks until Init.
  Page(uint32_t size, AllocType allocTag) : blockSize(size), tag(allocTag), rangeIndex(kNoRange) {}
  // Every block back on the free list, then the storage freed when the page
  // owns it.
  ~Page() {
    ReclaimAll();
    if (storage) {
      POOL_UNPOISON(storage, (size_t)blockCount * blockSize);
      if (ownsStorage) MainHeap::Free(storage);
    }
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // The free list is linked by block index and is last in, first out. Blocks
  // never handed out are linked lazily: they form the list's tail in index
  // order (block i links to i + 1 and carries the free marker), but nothing is
  // written into them until they are first handed out, so a page's memory is
  // only touched (and committed) as it is used and the large first pages cost
  // nothing at start-up. A list that reaches index `fresh` continues with
  // them. Seen from outside the page, blocks come and go in the same order,
  // with the same words, as if every block had been linked at creation.
  // The order of the pool's page index: by storage address.
  static bool StorageBefore(const Page* page, const unsigned char* at) {
    return std::less<const unsigned char*>()(page->storage, at);
  }

  bool Contains(const void* block) const {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    return storage && p >= storage && p < storage + (size_t)blockCount * blockSize;
  }

  // Creates n blocks (at least 1), all free: handed out 0, 1, 2, ...
  bool Init(uint32_t n) {
    if (!storage) {
      storage = static_cast<unsigned char*>(MainHeap::AllocTagged(tag, (size_t)n * blockSize, 32));
      if (!storage) {
        blockCount = 0;
        return false;
      }
    }
    blockCount = n;
    fresh = 0;
    freeHead = 0;
    freeCount = n;
    POOL_POISON(storage, (size_t)n * blockSize);
    return true;
  }

  // The block at the head of the free list; only on a page with a free block.
  void* Alloc() {
    const uint32_t index = (uint32_t)freeHead;
    unsigned char* block = storage + (size_t)index * blockSize;
    POOL_UNPOISON(block, blockSize);
    if (index == fresh) {
      ++fresh;  // its implied link: the next block never handed out, or the end
      freeHead = fresh < blockCount ? (int32_t)fresh : -1;
    } else {
      freeHead = (int32_t)GetWord(block, 0);
    }
    SetWord(block, 1, 0);
    --freeCount;
    return block;
  }

  // Free: on the list, or never handed out.
  bool IsOnFreeList(const unsigned char* block) const {
    if ((uint32_t)(block - storage) / blockSize >= fresh) return true;
    for (int32_t i = freeHead, steps = 0; i >= 0 && (uint32_t)i < fresh && (uint32_t)steps <= blockCount; ++steps) {
      const unsigned char* b = storage + (size_t)i * blockSize;
      if (b == block) return true;
      POOL_UNPOISON(const_cast<unsigned char*>(b), 4);
      i = (int32_t)GetWord(b, 0);
      POOL_POISON(const_cast<unsigned char*>(b), 4);
    }
    return false;
  }

  // checkTwice: look for a block returned twice (debug builds). Blocks coming
  // back from a thread's cache were checked when they entered it.
  void Free(void* p, bool checkTwice) {
    unsigned char* block = static_cast<unsigned char*>(p);
    POOL_UNPOISON(block, blockSize);
#ifndef NDEBUG
    // The marker alone could be the caller's data; the free list decides.
    // A block never handed out holds no marker; it counts as free.
    if (checkTwice && ((uint32_t)(block - storage) / blockSize >= fresh ||
                       (GetWord(block, 1) == kFreeMarker &&
                        (GetWord(block, 0) == CachedTag(block) || IsOnFreeList(block))))) {
      std::fprintf(stderr, "PoolFree: block %p is already free (returned twice)\n", p);
      std::abort();
    }
#else
    (void)checkTwice;
#endif
    SetWord(block, 0, (uint32_t)freeHead);
    SetWord(block, 1, kFreeMarker);
    ++freeCount;
    freeHead = (int32_t)((uint32_t)(block - storage) / blockSize);  // pages stay below 4 GiB
    POOL_POISON(block, blockSize);
  }

  int64_t GetTotalSize() const { return (int64_t)blockCount * blockSize; }
  int64_t GetUsedSize() const { return (int64_t)(blockCount - freeCount) * blockSize; }

  // Every block in use goes back on the free list, which then hands the
  // blocks out in index order again; answers how many were in use.
  int32_t ReclaimAll() {
    const int32_t reclaimed = (int32_t)(blockCount - freeCount);
    fresh = 0;
    freeHead = blockCount > 0 ? 0 : -1;
    freeCount = blockCount;
    if (storage) POOL_POISON(storage, (size_t)blockCount * blockSize);
    return reclaimed;
  }
};

// The storage range of the hot page, for the lock-free ownership test of a
// released block. Changed only under the pool's lock. An unused range is
// [UINTPTR_MAX, 0). A reader loads begin (acquire) and then end; a writer
// filling it stores end and then begin (release), and clears it by storing
// begin and then end, so no mix of old and new values can make it cover
// addresses it never covered.
void MemoryPool::PageRange::Set(uintptr_t b, uintptr_t e) {
  end.store(e, std::memory_order_relaxed);
  begin.store(b, std::memory_order_release);
}

void MemoryPool::PageRange::Clear() {
  begin.store(UINTPTR_MAX, std::memory_order_release);
  end.store(0, std::memory_order_release);
}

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

// ---------------------------------------------------------------------------
// Per-thread caches.
//
// Each pool holds one of kCacheSlots slots while it lives; every thread has
// one cache per slot, made on the thread's first use of any pool. A cache is
// bound to a pool by the pool's serial, which is never reused: a cache whose
// serial is not its pool's belongs to a pool that has been destroyed (its
// blocks went with the pages) or to none. A pool that found no free slot (it
// uses the spare slot kCacheSlots, never bound), or has been destroyed, has
// the serial kNoCache, which no cache carries: its calls take its lock each
// time. A cache fills from the pages half its capacity at a time and, when
// full, gives its older half back. A thread's caches are returned to their
// pools when the thread ends; from then on its calls go to the pages.

namespace {

constexpr uint64_t kNoCache = ~0ull;

// A thread's caches are made on its first use of a pool. Until then, and after
// the thread returned them, it sees these, which match no pool.
constinit PoolCache::Magazine gNoMagazines[PoolCache::kCacheSlots + 1] = {};
constinit thread_local bool tCachesClosed = false;  // the thread's caches were returned at exit

// Slot owners. A thread returning its caches at exit holds the mutex for the
// whole return, and a pool gives up its slot under it before freeing pages.
constinit std::mutex gSlotMutex;
constinit uint64_t gSlotSerial[PoolCache::kCacheSlots] = {};  // 0: slot free
constinit MemoryPool* gSlotPool[PoolCache::kCacheSlots] = {};
constinit uint64_t gNextSerial = 1;

struct ThreadCachesRelease {
  ~ThreadCachesRelease() { PoolCache::ThreadExit(); }
};

}  // namespace

constinit thread_local PoolCache::Magazine* tPoolCaches = gNoMagazines;

void PoolCache::AssignSlot(MemoryPool* pool) {
  // Large blocks are cached fewer at a time: a thread holds at most about
  // 8 KiB of a pool's blocks (at least 8 blocks).
  uint32_t capacity = 8192 / pool->mBlockSize;
  pool->mCacheCapacity = capacity < 8 ? 8 : capacity > kMaxBlocks ? kMaxBlocks : capacity;
  pool->mCacheSlot = kCacheSlots;
  pool->mCacheSerial.store(kNoCache, std::memory_order_relaxed);
  std::lock_guard<std::mutex> guard(gSlotMutex);
  for (uint32_t s = 0; s < kCacheSlots; ++s) {
    if (gSlotSerial[s] == 0) {
      gSlotSerial[s] = gNextSerial++;
      gSlotPool[s] = pool;
      pool->mCacheSlot = s;
      pool->mCacheSerial.store(gSlotSerial[s], std::memory_order_relaxed);
      return;
    }
  }
}

void PoolCache::ReleaseSlot(MemoryPool* pool) {
  uint32_t s = pool->mCacheSlot;
  if (s >= kCacheSlots) return;
  uint64_t serial = pool->mCacheSerial.load(std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(gSlotMutex);
    gSlotSerial[s] = 0;
    gSlotPool[s] = nullptr;
    pool->mCacheSerial.store(kNoCache, std::memory_order_relaxed);
  }
  // The destroying thread's own cache; other threads drop theirs when they
  // find the serial changed.
  if (Magazine* mags = tPoolCaches; mags != gNoMagazines && mags[s].serial == serial) {
    mags[s].serial = 0;
    mags[s].count = 0;
  }
}

PoolCache::Magazine* PoolCache::Find(MemoryPool* pool) {
  uint64_t serial = pool->mCacheSerial.load(std::memory_order_relaxed);
  Magazine& m = tPoolCaches[pool->mCacheSlot];
  return serial != kNoCache && serial != 0 && m.serial == serial ? &m : nullptr;
}

PoolCache::Magazine* PoolCache::Bind(MemoryPool* pool) {
  uint64_t serial = pool->mCacheSerial.load(std::memory_order_relaxed);
  if (serial == kNoCache || serial == 0 || tCachesClosed) return nullptr;
  Magazine* mags = tPoolCaches;
  if (mags == gNoMagazines) {
    // Outside the main heap: a thread's caches are not the engine's data.
    mags = static_cast<Magazine*>(std::calloc(kCacheSlots + 1, sizeof(Magazine)));
    if (!mags) return nullptr;
    tPoolCaches = mags;
    static thread_local ThreadCachesRelease release;  // returns the caches at thread exit
    (void)release;
  }
  Magazine& m = mags[pool->mCacheSlot];
  if (m.serial != serial) {
    // Any blocks here belonged to a destroyed pool and went with its pages.
    m.serial = serial;
    m.count = 0;
  }
  return &m;
}

void PoolCache::Refill(MemoryPool* pool, Magazine& m) {
  // Blocks are taken in the order a direct allocation would take them, and
  // the first one taken is handed out first.
  uint32_t want = pool->mCacheCapacity / 2;
  void* taken[kMaxBlocks];
  uint32_t n = 0;
  for (MemoryPool::Page* page = pool->FirstPageWithFreeBlocks(); page && n < want; page = page->next)
    while (page->freeCount > 0 && n < want) taken[n++] = page->Alloc();
  for (uint32_t i = 0; i < n; ++i) {
    unsigned char* block = static_cast<unsigned char*>(taken[i]);
    SetWord(block, 1, MemoryPool::kFreeMarker);
#ifndef NDEBUG
    SetWord(block, 0, CachedTag(block));
#endif
    POOL_POISON(block, pool->mBlockSize);
    m.blocks[m.count + n - 1 - i] = block;
  }
  m.count += n;
}

void PoolCache::Drain(MemoryPool* pool, Magazine& m, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (MemoryPool::Page* page = pool->FindPage(m.blocks[i])) pool->ReturnToPage(page, m.blocks[i], false);
  }
  std::memmove(m.blocks, m.blocks + n, (m.count - n) * sizeof(void*));
  m.count -= n;
}

void PoolCache::ThreadExit() {
  tCachesClosed = true;
  Magazine* mags = tPoolCaches;
  if (mags == gNoMagazines) return;
  {
    std::lock_guard<std::mutex> guard(gSlotMutex);
    for (uint32_t s = 0; s < kCacheSlots; ++s) {
      Magazine& m = mags[s];
      if (m.count > 0 && gSlotSerial[s] == m.serial) {
        MemoryPool* pool = gSlotPool[s];
        std::lock_guard<MemoryPool::Lock> poolGuard(pool->mLock);
        Drain(pool, m, m.count);
      }
    }
  }
  tPoolCaches = gNoMagazines;
  std::free(mags);
}

void PoolCache::CheckAlloc(MemoryPool* pool, size_t size, const char* name) {
  if (size > pool->mBlockSize) {
    std::fprintf(stderr, "PoolAlloc: %s needs %zu bytes but the pool's blocks hold %u\n", name ? name : "object",
                 size, pool->mBlockSize);
    std::abort();
  }
}

void PoolCache::CheckFree(MemoryPool* pool, Magazine* m, void* p) {
#ifndef NDEBUG
  unsigned char* block = static_cast<unsigned char*>(p);
  POOL_UNPOISON(block, 8);
  if (GetWord(block, 1) != MemoryPool::kFreeMarker) {
    SetWord(block, 0, CachedTag(block));
    return;
  }
  // The marker alone could be the caller's data: this thread's cache and the
  // page's free list decide. The tag with the marker means another thread's
  // cache holds the block.
  bool twice = GetWord(block, 0) == CachedTag(block);
  for (uint32_t i = 0; m && i < m->count && !twice; ++i) twice = m->blocks[i] == block;
  if (!twice) {
    std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
    for (MemoryPool::Page* page = pool->mPages; page; page = page->next) {
      if (page->Contains(block)) {
        twice = page->IsOnFreeList(block);
        break;
      }
    }
  }
  if (twice) {
    std::fprintf(stderr, "PoolFree: block %p is already free (returned twice)\n", p);
    std::abort();
  }
  SetWord(block, 0, CachedTag(block));
#else
  (void)pool, (void)m, (void)p;
#endif
}

// ---------------------------------------------------------------------------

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
  void* record = MainHeap::AllocTagged(mTag, sizeof(Page), alignof(Page));
  if (!record) return nullptr;
  Page* page = ::new (record) Page(mBlockSize, mTag);
  if (blockCount > 0 && !page->Init(blockCount)) {
    page->~Page();
    MainHeap::Free(page);
    return nullptr;
  }
  return page;
}

void MemoryPool::DeletePage(Page* page) {
  if (page->storage) {
    if (page->rangeIndex == Page::kHotRange) mHotRange.Clear();
    auto at = std::lower_bound(mPageIndex.begin(), mPageIndex.end(), page->storage, Page::StorageBefore);
    if (at != mPageIndex.end() && *at == page) mPageIndex.erase(at);
  }
  page->~Page();
  MainHeap::Free(page);
}

void MemoryPool::PushPage(Page* page) {
  if (page->storage && mHotRange.end.load(std::memory_order_relaxed) == 0) {
    mHotRange.Set(reinterpret_cast<uintptr_t>(page->storage),
                  reinterpret_cast<uintptr_t>(page->storage) + (size_t)page->blockCount * page->blockSize);
    page->rangeIndex = Page::kHotRange;
  }
  if (page->storage && mPageIndexComplete) {
    auto at = std::lower_bound(mPageIndex.begin(), mPageIndex.end(), page->storage, Page::StorageBefore);
    try {
      mPageIndex.insert(at, page);
    } catch (const std::bad_alloc&) {
      // No memory for the index: FindPage walks the list from now on.
      mPageIndexComplete = false;
      std::vector<Page*>().swap(mPageIndex);
    }
  }
  page->order = ++mPagesPushed;
  if (page->freeCount > 0) mFreeHint = page;  // the new head
  page->next = mPages;
  mPages = page;
}

MemoryPool::Page* MemoryPool::FirstPageWithFreeBlocks() {
  while (mFreeHint && mFreeHint->freeCount == 0) mFreeHint = mFreeHint->next;
  return mFreeHint;
}

void MemoryPool::ReturnToPage(Page* page, void* block, bool checkTwice) {
  page->Free(block, checkTwice);
  if (!mFreeHint || page->order > mFreeHint->order) mFreeHint = page;
}

MemoryPool::Page* MemoryPool::FindPage(const void* block) const {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  if (!mPageIndexComplete) {
    for (Page* page = mPages; page; page = page->next) {
      if (page->Contains(p)) return page;
    }
    return nullptr;
  }
  // The last page whose storage starts at or before the block.
  auto after = std::upper_bound(mPageIndex.begin(), mPageIndex.end(), p, [](const unsigned char* q, const Page* page) {
    return std::less<const unsigned char*>()(q, page->storage);
  });
  if (after == mPageIndex.begin()) return nullptr;
  Page* page = *(after - 1);
  return page->Contains(p) ? page : nullptr;
}

MemoryPool::MemoryPool(bool registerAsSizeClass, const char*, uint32_t blockSize, uint32_t firstPageCount,
                       uint32_t growthCount, AllocType tag)
    : mBlockSize(blockSize < 8 ? 8 : blockSize),
      mFirstPageCount(firstPageCount),
      mGrowthCount(growthCount),
      mTag(tag) {
  PoolCache::AssignSlot(this);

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
  if (Page* page = NewPage(mFirstPageCount)) PushPage(page);
}

MemoryPool::~MemoryPool() {
  PoolCache::ReleaseSlot(this);  // before the pages go: no thread returns blocks to them afterwards
  std::lock_guard<Lock> guard(mLock);
  std::vector<Page*>().swap(mPageIndex);  // every page goes: none need be taken out one by one
  while (mPages) {
    Page* next = mPages->next;
    DeletePage(mPages);
    mPages = next;
  }
  mFreeHint = nullptr;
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
  PoolCache::Magazine* m = PoolCache::Find(this);
  std::lock_guard<Lock> guard(mLock);
  if (m) PoolCache::Drain(this, *m, m->count);
  if (!mPages) return;
  Page* prev = mPages;  // the head page always stays
  for (Page* page = prev->next; page;) {
    Page* next = page->next;
    if (page->freeCount == page->blockCount) {
      prev->next = next;
      if (mFreeHint == page) mFreeHint = next;  // the pages before it are full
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
  for (Page* page = mPages; page; page = page->next) total += page->GetTotalSize();
  return total;
}

int64_t MemoryPool::GetUsedBytes() {
  PoolCache::Magazine* m = PoolCache::Find(this);
  std::lock_guard<Lock> guard(mLock);
  int64_t used = 0;
  for (Page* page = mPages; page; page = page->next)
    used += page->GetUsedSize();
  if (m) used -= (int64_t)m->count * mBlockSize;
  return used;
}

void* PoolCache::AllocSlow(MemoryPool* pool) {
  Magazine* m = Bind(pool);
  if (!m) return AllocLocked(pool);
  {
    std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
    Refill(pool, *m);
    if (m->count == 0) {
      // Every page is full.
      if (pool->mGrowthCount == 0) return MainHeap::AllocTagged(pool->mTag, pool->mBlockSize, 4);
      MemoryPool::Page* page = pool->NewPage(pool->mGrowthCount);
      if (!page) return nullptr;
      pool->PushPage(page);
      Refill(pool, *m);
    }
  }
  unsigned char* block = static_cast<unsigned char*>(m->blocks[--m->count]);
  POOL_UNPOISON(block, pool->mBlockSize);
  SetWord(block, 1, 0);
  return block;
}

bool PoolCache::FreeSlow(MemoryPool* pool, void* block) {
  Magazine* m = Bind(pool);
  if (!m) return FreeLocked(pool, block);
  if (!pool->HoldsUnlocked(block)) {
    // Not of the hot page: the page index, under the lock, tells whether the
    // pool holds it. A page holding a taken block is never released, so the
    // answer stays true once the lock is let go.
    bool held;
    {
      std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
      held = !pool->mDestroyed && pool->FindPage(block) != nullptr;
    }
    if (!held) return FreeLocked(pool, block);
  }
#ifndef NDEBUG
  CheckFree(pool, m, block);
#endif
  if (m->count == pool->mCacheCapacity) {
    // The older half goes back to the pages; the recently freed blocks stay.
    std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
    Drain(pool, *m, m->count / 2);
  }
  SetWord(static_cast<unsigned char*>(block), 1, MemoryPool::kFreeMarker);
  POOL_POISON(block, pool->mBlockSize);
  m->blocks[m->count++] = block;
  return true;
}

void* PoolCache::AllocLocked(MemoryPool* pool) {
  std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
  for (;;) {
    if (MemoryPool::Page* page = pool->FirstPageWithFreeBlocks()) return page->Alloc();
    if (pool->mGrowthCount == 0) return MainHeap::AllocTagged(pool->mTag, pool->mBlockSize, 4);
    MemoryPool::Page* page = pool->NewPage(pool->mGrowthCount);
    if (!page) return nullptr;
    pool->PushPage(page);
  }
}

bool PoolCache::FreeLocked(MemoryPool* pool, void* block) {
  {
    // The page is found under the lock too: a page record that the empty-page
    // release frees must not be read by a walk that started before.
    std::lock_guard<MemoryPool::Lock> guard(pool->mLock);
    if (pool->mDestroyed) return true;  // exit-time frees after the pool's pages are gone
    if (MemoryPool::Page* page = pool->FindPage(block)) {
      pool->ReturnToPage(page, block, true);
      return true;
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

namespace PooledBlock {

// The same choice for a size on allocation and release.
static MemoryPool* PoolFor(MemoryPool* classPool, size_t size) {
  if (classPool && size <= classPool->GetBlockSize()) return classPool;
  return PoolFindForSize(size);
}

static thread_local MemoryPool* sFailingPool = nullptr;
static thread_local int32_t sFailCountdown = 0;

void FailNextAllocations(MemoryPool* classPool, int32_t count) {
  sFailingPool = count > 0 ? classPool : nullptr;
  sFailCountdown = count > 0 ? count : 0;
}

void* Alloc(MemoryPool* classPool, size_t size, const char* tag) {
  if (sFailCountdown > 0 && classPool == sFailingPool) {
    if (--sFailCountdown == 0) sFailingPool = nullptr;
    return nullptr;
  }
  if (MemoryPool* pool = PoolFor(classPool, size)) {
    if (void* block = PoolAlloc(pool, size, tag)) return block;
  }
  // A pool that refuses (or no pool large enough): the main heap. Free finds
  // such a block by asking the pool whether it holds it.
  return MainHeap::Alloc(size, 16);
}

void Free(MemoryPool* classPool, void* block, size_t size) {
  if (!block) return;
  MemoryPool* pool = PoolFor(classPool, size);
  if (pool && PoolFree(pool, block)) return;
  MainHeap::Free(block);
}

}  // namespace PooledBlock

#if defined(__SANITIZE_ADDRESS__)
namespace {
// The leak checker's own check at exit runs after every global is
// destroyed, so after the pools have freed their pages: whatever a pooled
// object still owned then (a handle record's object, a property set's heap
// values and lists) would be reported lost although its owner lived to the
// end. The check runs instead just before the pools go, once every later
// global is gone; a block lost during the run is reported as before.
// (Functions given to atexit while globals are built run, in reverse order,
// among the destructors of those globals.)
struct LeakCheckBeforePoolsGo {
  LeakCheckBeforePoolsGo() { std::atexit([] { __lsan_do_leak_check(); }); }
};
__attribute__((init_priority(103))) LeakCheckBeforePoolsGo gLeakCheckBeforePoolsGo;
}  // namespace
#endif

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
ENGINE_POOL(gPoolCameraLayer, false, "CameraLayer", kPoolBlockSize_CameraLayer, 32, 16, -2);
ENGINE_POOL(gPoolAnimationMixerBase, false, "AnimationMixerBase", kPoolBlockSize_AnimationMixerBase, 4096, 1024, -3);
ENGINE_POOL(gPoolAnimationMixerValueInfo, false, "AnimationMixerValueInfo", kPoolBlockSize_AnimationMixerValueInfo,
            3072, 1024, -2);
ENGINE_POOL(gPoolSkeletonPoseCompoundValue, false, "SkeletonPoseCompoundValue",
            kPoolBlockSize_SkeletonPoseCompoundValue, 256, 128, -2);
ENGINE_POOL(gPoolCompressedSkeletonPoseContext, false, "CompressedSkeletonPoseContext", 192, 256, 128, -2);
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
ENGINE_POOL(gPoolThreadData, false, "ThreadData", kPoolBlockSize_ThreadData, 512, 256, -2);
ENGINE_POOL(gPoolSelectable, false, "Selectable", kPoolBlockSize_Selectable, 1024, 128, -2);
ENGINE_POOL(gPoolNavCam, false, "NavCam", kPoolBlockSize_NavCam, 64, 32, -2);
ENGINE_POOL(gPoolNode, false, "Node", kPoolBlockSize_Node, 2048, 512, -3);
ENGINE_POOL(gPoolLightGroup, false, "LightGroup", kPoolBlockSize_LightGroup, 128, 32, -2);
ENGINE_POOL(gPoolR7VertexSampleDataBase, false, "R7VertexSampleDataBase", kPoolBlockSize_R7VertexSampleDataBase, 512,
            512, -2);
ENGINE_POOL(gPoolWeakPointerSlot, false, "WeakPointerSlot", kPoolBlockSize_WeakPointerSlot, 512, 256, -2);
