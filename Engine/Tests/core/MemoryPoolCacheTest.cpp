// The per-thread caches of the memory pools: what other threads and the
// empty-page release see of them, cross-thread releases, thread exit, pools
// destroyed while a thread still caches their blocks, and double frees.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/MemoryPool.h"

namespace {
constexpr AllocType kTag = (AllocType)-2;
}  // namespace

TEST(PoolCache, AThreadsCachedBlocksKeepTheirPagesUntilItEnds) {
  MemoryPool pool(false, "Test", 16, 4, 2, kTag);
  std::promise<int64_t> cached;
  std::promise<void> finish;
  std::thread thread([&] {
    void* blocks[6];
    for (void*& b : blocks) b = PoolAlloc(&pool, 16, "Test");  // the first page and a page of two
    for (void* b : blocks) PoolFree(&pool, b);
    cached.set_value(pool.GetUsedBytes());  // its own cached blocks count as free
    finish.get_future().wait();
  });
  EXPECT_EQ(cached.get_future().get(), 0);
  EXPECT_EQ(pool.GetUsedBytes(), 6 * 16);  // to this thread they are still taken
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetTotalBytes(), 6 * 16);  // neither page may go

  finish.set_value();
  thread.join();  // the thread's cache went back to the pages when it ended
  EXPECT_EQ(pool.GetUsedBytes(), 0);
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 16);  // the head page stays
}

TEST(PoolCache, AThreadCachesOnlyAFewBlocks) {
  MemoryPool pool(false, "Test", 16, 64, 64, kTag);
  std::promise<void> freed;
  std::promise<void> finish;
  std::thread thread([&] {
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(PoolAlloc(&pool, 16, "Test"));
    for (void* b : blocks) PoolFree(&pool, b);
    freed.set_value();
    finish.get_future().wait();
  });
  freed.get_future().wait();
  int64_t used = pool.GetUsedBytes();
  EXPECT_GT(used, 0);
  EXPECT_LE(used, (int64_t)PoolCache::kMaxBlocks * 16);
  finish.set_value();
  thread.join();
  EXPECT_EQ(pool.GetUsedBytes(), 0);
}

TEST(PoolCache, BlocksFreedByOtherThreadsAreNeverHandedOutTwice) {
  // Two threads allocate and hand their blocks to two others that free them;
  // every thread also frees some of its own. A block is live in at most one
  // place at a time and keeps what its owner wrote.
  MemoryPool pool(false, "Shared", 16, 64, 64, kTag);
  std::mutex mutex;
  std::set<void*> live;
  std::vector<uint64_t*> handed;
  std::atomic<bool> clash{false};
  std::atomic<int> producing{2};

  auto take = [&](uint64_t tag) {
    uint64_t* p = static_cast<uint64_t*>(PoolAlloc(&pool, 16, "Shared"));
    std::lock_guard<std::mutex> lock(mutex);
    if (!live.insert(p).second) clash = true;
    p[0] = tag;
    p[1] = ~tag;
    return p;
  };
  auto give = [&](uint64_t* p) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (p[1] != ~p[0] || live.erase(p) != 1) clash = true;
    }
    if (!PoolFree(&pool, p)) clash = true;
  };

  std::vector<std::thread> threads;
  for (uint64_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (uint64_t i = 0; i < 20000; ++i) {
        uint64_t* p = take(t << 32 | i);
        if (i % 3 == 0) {
          give(p);
        } else {
          std::lock_guard<std::mutex> lock(mutex);
          handed.push_back(p);
        }
      }
      --producing;
    });
    threads.emplace_back([&] {
      for (;;) {
        uint64_t* p = nullptr;
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (!handed.empty()) {
            p = handed.back();
            handed.pop_back();
          }
        }
        if (p)
          give(p);
        else if (producing == 0)
          break;
        else
          std::this_thread::yield();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (uint64_t* p : handed) give(p);
  EXPECT_FALSE(clash);
  EXPECT_TRUE(live.empty());
  EXPECT_EQ(pool.GetUsedBytes(), 0);
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetTotalBytes(), 64 * 16);  // every page but the head one was empty
}

TEST(PoolCache, ABlockCachedForADestroyedPoolIsNeverHandedOut) {
  // A thread caches blocks of a pool that is then destroyed; a new pool most
  // likely takes the same cache slot. The thread must get the new pool's
  // blocks, and must not touch the old pages when it ends (AddressSanitizer
  // would see it).
  auto first = std::make_unique<MemoryPool>(false, "First", 16, 4, 2, kTag);
  std::unique_ptr<MemoryPool> second;
  std::promise<void> cached;
  std::promise<void> replaced;
  std::promise<int64_t> usedSeen;
  std::thread thread([&] {
    void* a = PoolAlloc(first.get(), 16, "First");
    void* b = PoolAlloc(first.get(), 16, "First");
    PoolFree(first.get(), a);
    PoolFree(first.get(), b);
    cached.set_value();
    replaced.get_future().wait();
    void* blocks[4];
    for (void*& p : blocks) {
      p = PoolAlloc(second.get(), 16, "Second");
      std::memset(p, 0x5A, 16);
    }
    usedSeen.set_value(second->GetUsedBytes());
    for (void* p : blocks) PoolFree(second.get(), p);
  });
  cached.get_future().wait();
  first.reset();
  second = std::make_unique<MemoryPool>(false, "Second", 16, 4, 2, kTag);
  replaced.set_value();
  EXPECT_EQ(usedSeen.get_future().get(), 4 * 16);  // all four came from the new pool's page
  thread.join();
  EXPECT_EQ(second->GetUsedBytes(), 0);
  EXPECT_EQ(second->GetTotalBytes(), 4 * 16);
}

TEST(PoolCache, PoolsBeyondTheCacheSlotsStillWork) {
  // More pools than there are cache slots: the last ones take their lock on
  // every call and must behave the same.
  MemoryPool other(false, "Other", 24, 2, 2, kTag);
  std::vector<std::unique_ptr<MemoryPool>> pools;
  for (uint32_t i = 0; i < PoolCache::kCacheSlots + 16; ++i)
    pools.push_back(std::make_unique<MemoryPool>(false, "Many", 24, 2, 2, kTag));
  for (auto& pool : pools) {
    void* a = PoolAlloc(pool.get(), 24, "Many");
    void* b = PoolAlloc(pool.get(), 24, "Many");
    void* c = PoolAlloc(pool.get(), 24, "Many");  // adds a page
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    EXPECT_EQ(pool->GetUsedBytes(), 3 * 24);
    EXPECT_FALSE(PoolFree(&other, a));
    EXPECT_TRUE(PoolFree(pool.get(), a));
    EXPECT_TRUE(PoolFree(pool.get(), b));
    EXPECT_TRUE(PoolFree(pool.get(), c));
    EXPECT_EQ(pool->GetUsedBytes(), 0);
    pool->ReleaseEmptyPages();
    EXPECT_EQ(pool->GetTotalBytes(), 2 * 24);
  }
}

TEST(PoolCache, ReleasedPagesNoLongerOwnTheirBlocks) {
  // One block per page: forty pages, then all but the head one released. The
  // addresses of their blocks are no longer the pool's (they are compared,
  // never read).
  MemoryPool pool(false, "Test", 16, 1, 1, kTag);
  std::vector<void*> blocks;
  for (int i = 0; i < 40; ++i) blocks.push_back(PoolAlloc(&pool, 16, "Test"));
  EXPECT_EQ(pool.GetTotalBytes(), 40 * 16);
  std::vector<uintptr_t> addresses;
  for (void* p : blocks) {
    addresses.push_back(reinterpret_cast<uintptr_t>(p));
    EXPECT_TRUE(PoolFree(&pool, p));
  }
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetTotalBytes(), 16);
  void* kept = PoolAlloc(&pool, 16, "Test");
  int refused = 0;
  for (uintptr_t a : addresses)
    if (reinterpret_cast<void*>(a) != kept) refused += PoolFree(&pool, reinterpret_cast<void*>(a)) ? 0 : 1;
  EXPECT_EQ(refused, 39);
  EXPECT_TRUE(PoolFree(&pool, kept));
}

#ifndef NDEBUG
TEST(PoolCacheDeathTest, ABlockFreedTwiceAbortsWhereverItWaits) {
  const struct {
    const char* where;
    void (*run)();
  } cases[] = {
      {"in this thread's cache",
       [] {
         MemoryPool pool(false, "Test", 16, 4, 2, kTag);
         void* p = PoolAlloc(&pool, 16, "Test");
         PoolFree(&pool, p);
         PoolFree(&pool, p);
       }},
      {"back in its page",
       [] {
         MemoryPool pool(false, "Test", 16, 4, 2, kTag);
         void* p = PoolAlloc(&pool, 16, "Test");
         PoolFree(&pool, p);
         pool.ReleaseEmptyPages();
         PoolFree(&pool, p);
       }},
      {"in another thread's cache",
       [] {
         MemoryPool pool(false, "Test", 16, 4, 2, kTag);
         void* p = PoolAlloc(&pool, 16, "Test");
         std::promise<void> freed;
         std::promise<void> never;
         std::thread other([&] {
           PoolFree(&pool, p);
           freed.set_value();
           never.get_future().wait();
         });
         freed.get_future().wait();
         PoolFree(&pool, p);
         never.set_value();
         other.join();
       }},
  };
  for (const auto& c : cases) EXPECT_DEATH(c.run(), "already free") << c.where;
}
#endif

#if defined(__SANITIZE_ADDRESS__)
TEST(PoolCacheDeathTest, UseAfterFreeIsCaughtInTheCacheAndInThePage) {
  const struct {
    const char* where;
    void (*run)();
  } cases[] = {
      {"in the cache",
       [] {
         MemoryPool pool(false, "Test", 64, 4, 2, kTag);
         char* volatile p = static_cast<char*>(PoolAlloc(&pool, 64, "Test"));
         PoolFree(&pool, p);
         p[20] = 1;
       }},
      {"back in its page",
       [] {
         MemoryPool pool(false, "Test", 64, 4, 2, kTag);
         char* volatile p = static_cast<char*>(PoolAlloc(&pool, 64, "Test"));
         PoolFree(&pool, p);
         pool.ReleaseEmptyPages();
         p[20] = 1;
       }},
  };
  for (const auto& c : cases) EXPECT_DEATH(c.run(), "use-after-poison") << c.where;
}
#endif
