#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "core/StdAllocator.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {
uint32_t Word(const void* block, int i) {
  uint32_t w;
  std::memcpy(&w, static_cast<const unsigned char*>(block) + 4 * i, 4);
  return w;
}

// A word of a free block, which AddressSanitizer builds keep poisoned.
uint32_t FreeWord(const void* block, int i) {
#if defined(__SANITIZE_ADDRESS__)
  const unsigned char* word = static_cast<const unsigned char*>(block) + 4 * i;
  ASAN_UNPOISON_MEMORY_REGION(word, 4);
  const uint32_t w = Word(block, i);
  ASAN_POISON_MEMORY_REGION(word, 4);
  return w;
#else
  return Word(block, i);
#endif
}
}  // namespace

TEST(MemoryPool, FindForSizeTakesTheSmallestClassThatFits) {
  const struct {
    size_t size;
    MemoryPool* pool;
  } cases[] = {
      {0, &gPoolBlock8},     {1, &gPoolBlock8},     {8, &gPoolBlock8},     {9, &gPoolBlock12},
      {13, &gPoolBlock20},   {21, &gPoolBlock24},   {33, &gPoolBlock40},   {49, &gPoolBlock64},
      {81, &gPoolBlock128},  {129, &gPoolBlock160}, {257, &gPoolBlock512}, {513, &gPoolBlock768},
      {768, &gPoolBlock768}, {769, nullptr},        {100000, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(PoolFindForSize(c.size), c.pool) << c.size;
}

TEST(MemoryPool, ASizeClassJoinsTheListInOrderAndLeavesItWhenDestroyed) {
  {
    MemoryPool pool(true, "Block10", 10, 4, 2, (AllocType)-2);
    EXPECT_EQ(PoolFindForSize(9), &pool);
    EXPECT_EQ(PoolFindForSize(11), &gPoolBlock12);
    MemoryPool same(true, "Block10b", 10, 4, 2, (AllocType)-2);
    EXPECT_EQ(PoolFindForSize(9), &pool);  // equal sizes keep their order
  }
  EXPECT_EQ(PoolFindForSize(9), &gPoolBlock12);
  EXPECT_EQ(PoolFindForSize(8), &gPoolBlock8);
}

TEST(MemoryPool, PagesGrowAndEmptyOnesAreReleasedExceptTheHead) {
  MemoryPool pool(false, "Test", 16, 4, 2, (AllocType)-2);
  EXPECT_EQ(pool.GetTotalBytes(), 4 * 16);
  EXPECT_EQ(pool.GetUsedBytes(), 0);

  void* first[4];
  for (void*& p : first) {
    p = PoolAlloc(&pool, 16, "Test");
    ASSERT_NE(p, nullptr);
  }
  EXPECT_EQ(pool.GetTotalBytes(), 4 * 16);
  void* fifth = PoolAlloc(&pool, 16, "Test");  // adds a page of two blocks
  void* sixth = PoolAlloc(&pool, 16, "Test");
  ASSERT_NE(fifth, nullptr);
  ASSERT_NE(sixth, nullptr);
  EXPECT_EQ(pool.GetTotalBytes(), 6 * 16);
  EXPECT_EQ(pool.GetUsedBytes(), 6 * 16);
  std::set<void*> distinct(first, first + 4);
  distinct.insert(fifth);
  distinct.insert(sixth);
  EXPECT_EQ(distinct.size(), 6u);

  // The newest page is empty but at the head; the first page still holds blocks.
  EXPECT_TRUE(PoolFree(&pool, fifth));
  EXPECT_TRUE(PoolFree(&pool, sixth));
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetTotalBytes(), 6 * 16);
  EXPECT_EQ(pool.GetUsedBytes(), 4 * 16);

  for (void* p : first) EXPECT_TRUE(PoolFree(&pool, p));
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 16);  // only the head page stays
  EXPECT_EQ(pool.GetUsedBytes(), 0);

  // Freed blocks are reused before any page is added.
  void* a = PoolAlloc(&pool, 16, "Test");
  void* b = PoolAlloc(&pool, 16, "Test");
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 16);
  EXPECT_TRUE(PoolFree(&pool, a));
  EXPECT_TRUE(PoolFree(&pool, b));

  PoolReleaseEmptyPages();  // every pool, this one included
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 16);
}

TEST(MemoryPool, FreeBlocksCarryTheNextIndexAndTheMarker) {
  MemoryPool pool(false, "Test", 24, 3, 2, (AllocType)-2);
  void* a = PoolAlloc(&pool, 24, "Test");
  void* b = PoolAlloc(&pool, 24, "Test");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Word(a, 1), 0u);
  EXPECT_EQ(Word(b, 1), 0u);
  EXPECT_EQ(static_cast<unsigned char*>(b) - static_cast<unsigned char*>(a), 24);  // in address order
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);                           // page storage is 32-aligned

  ASSERT_TRUE(PoolFree(&pool, a));
  // The block waits in this thread's cache; the empty-page release takes the
  // cache back to the pages first. Free list: a(0) -> 2.
  pool.ReleaseEmptyPages();
#if !defined(__SANITIZE_ADDRESS__)  // free blocks are poisoned under AddressSanitizer
  EXPECT_EQ(Word(a, 0), 2u);
  EXPECT_EQ(Word(a, 1), MemoryPool::kFreeMarker);
#endif
  EXPECT_EQ(PoolAlloc(&pool, 24, "Test"), a);  // the head of the free list is taken first
  EXPECT_EQ(Word(a, 1), 0u);
  EXPECT_TRUE(PoolFree(&pool, a));
  EXPECT_TRUE(PoolFree(&pool, b));
}

// A page hands its blocks out in index order and takes freed ones back last
// in, first out; its free list links blocks by index, and the blocks it has
// never handed out count as linked in index order behind the freed ones.
TEST(MemoryPool, APageHandsOutInIndexOrderAndReusesFreedBlocksLastInFirstOut) {
  MemoryPool pool(false, "Test", 16, 64, 2, (AllocType)-2);
  unsigned char* block[4];
  for (unsigned char*& p : block) p = static_cast<unsigned char*>(PoolAlloc(&pool, 16, "Test"));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(block[i], block[0] + 16 * i) << i;
  EXPECT_EQ(pool.GetUsedBytes(), 4 * 16);
  EXPECT_EQ(pool.GetTotalBytes(), 64 * 16);

  // Freeing block 2 and then block 0: block 0 comes back first, then block 2.
  ASSERT_TRUE(PoolFree(&pool, block[2]));
  ASSERT_TRUE(PoolFree(&pool, block[0]));
  EXPECT_EQ(PoolAlloc(&pool, 16, "Test"), block[0]);
  EXPECT_EQ(PoolAlloc(&pool, 16, "Test"), block[2]);
  EXPECT_EQ(PoolAlloc(&pool, 16, "Test"), block[3] + 16);

  // Only the page's storage is its own: one block past the end of the
  // storage and one byte below it are refused, and nothing changes.
  EXPECT_FALSE(PoolFree(&pool, block[0] + 64 * 16));
  EXPECT_FALSE(PoolFree(&pool, block[0] - 1));
  EXPECT_EQ(pool.GetUsedBytes(), 5 * 16);

  // Back on the page (the empty-page release returns this thread's cached
  // blocks first): each freed block holds the previous free head and the
  // marker. The thread's cache had taken blocks 0..14, so block 14 went back
  // first, in front of block 15, the first block never handed out.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PoolFree(&pool, block[i]));
  ASSERT_TRUE(PoolFree(&pool, block[3] + 16));
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetUsedBytes(), 0);
  EXPECT_EQ(FreeWord(block[0] + 14 * 16, 0), 15u);
  EXPECT_EQ(FreeWord(block[0] + 14 * 16, 1), MemoryPool::kFreeMarker);
  EXPECT_EQ(FreeWord(block[3], 1), MemoryPool::kFreeMarker);
  const uint32_t next = FreeWord(block[3], 0);
  EXPECT_LT(next, 15u);
  // Handed out again, a block carries 0 in its second word.
  void* again = PoolAlloc(&pool, 16, "Test");
  EXPECT_EQ(Word(again, 1), 0u);
  EXPECT_TRUE(PoolFree(&pool, again));
}

TEST(MemoryPool, ForeignBlocksAreRefusedByAGrowingPool) {
  MemoryPool pool(false, "Test", 16, 4, 2, (AllocType)-2);
  MemoryPool other(false, "Other", 16, 4, 2, (AllocType)-2);
  void* mine = PoolAlloc(&pool, 16, "Test");
  void* theirs = PoolAlloc(&other, 16, "Other");
  int64_t used = pool.GetUsedBytes();
  EXPECT_FALSE(PoolFree(&pool, theirs));
  int local = 0;
  EXPECT_FALSE(PoolFree(&pool, &local));
  EXPECT_FALSE(PoolFree(&pool, nullptr));
  EXPECT_EQ(pool.GetUsedBytes(), used);
  EXPECT_EQ(other.GetUsedBytes(), 16);
  EXPECT_TRUE(PoolFree(&pool, mine));
  EXPECT_TRUE(PoolFree(&other, theirs));
}

// Many pages: each released block is found in its own page, whichever page
// it is, and nothing of another pool is taken for one of them; emptied pages
// are released, and freed blocks are reused before a page is added.
TEST(MemoryPool, BlocksOfEveryPageAreFoundAmongManyPages) {
  MemoryPool pool(false, "Test", 16, 2, 2, (AllocType)-2);
  MemoryPool other(false, "Other", 16, 2, 2, (AllocType)-2);
  std::vector<void*> blocks;
  std::vector<void*> foreign;
  for (int i = 0; i < 200; ++i) {
    blocks.push_back(PoolAlloc(&pool, 16, "Test"));
    foreign.push_back(PoolAlloc(&other, 16, "Other"));  // pages of both pools interleave in memory
    ASSERT_NE(blocks.back(), nullptr);
  }
  EXPECT_EQ(pool.GetTotalBytes(), 200 * 16);
  for (void* p : foreign) EXPECT_FALSE(PoolFree(&pool, p));
  // Oldest first, then newest first: every page is reached from both ends.
  for (size_t i = 0; i < blocks.size(); i += 2) EXPECT_TRUE(PoolFree(&pool, blocks[i]));
  for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2) EXPECT_TRUE(PoolFree(&pool, blocks[i]));
  pool.ReleaseEmptyPages();
  EXPECT_EQ(pool.GetUsedBytes(), 0);
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 16);  // only the head page stays
  void* a = PoolAlloc(&pool, 16, "Test");
  void* b = PoolAlloc(&pool, 16, "Test");
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 16);
  EXPECT_TRUE(PoolFree(&pool, a));
  EXPECT_TRUE(PoolFree(&pool, b));
  for (void* p : foreign) EXPECT_TRUE(PoolFree(&other, p));
}

TEST(MemoryPool, WithoutGrowthTheOverflowGoesToTheMainHeap) {
  MemoryPool pool(false, "Fixed", 32, 2, 0, (AllocType)-2);
  void* a = PoolAlloc(&pool, 32, "Fixed");
  void* b = PoolAlloc(&pool, 32, "Fixed");
  int64_t heapBefore = MainHeap::GetAllocatedBytes();
  void* c = PoolAlloc(&pool, 32, "Fixed");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - heapBefore, (int64_t)MainHeap::GetBlockSize(c));
  EXPECT_EQ(pool.GetTotalBytes(), 2 * 32);  // no page was added
  std::memset(c, 0x5A, 32);
  EXPECT_TRUE(PoolFree(&pool, c));
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), heapBefore);
  EXPECT_TRUE(PoolFree(&pool, a));
  EXPECT_TRUE(PoolFree(&pool, b));
}

TEST(MemoryPool, ConcurrentAllocAndFreeKeepEveryBlockDistinct) {
  MemoryPool pool(false, "Shared", 16, 64, 32, (AllocType)-2);
  std::vector<std::thread> threads;
  std::atomic<bool> clash{false};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &clash, t] {
      std::vector<uint64_t*> held;
      for (int i = 0; i < 20000; ++i) {
        uint64_t* p = static_cast<uint64_t*>(PoolAlloc(&pool, 16, "Shared"));
        p[0] = (uint64_t)t << 32 | (uint64_t)i;
        p[1] = ~p[0];
        held.push_back(p);
        if (held.size() > 40 || i % 7 == 0) {
          uint64_t* q = held[held.size() / 2];
          if (q[1] != ~q[0] || (q[0] >> 32) != (uint64_t)t) clash = true;
          PoolFree(&pool, q);
          held.erase(held.begin() + held.size() / 2);
        }
        if (i % 5000 == 0) pool.ReleaseEmptyPages();
      }
      for (uint64_t* q : held) PoolFree(&pool, q);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(clash);
  EXPECT_EQ(pool.GetUsedBytes(), 0);
}

struct alignas(8) TwoPointers {
  void* a;
  void* b;
};
struct alignas(16) Aligned16 {
  char bytes[16];
};
struct Bytes40 {
  char bytes[40];
};

TEST(StdAllocator, SingleElementsComeFromTheFittingSizeClass) {
  StdAllocator<Bytes40> alloc;
  EXPECT_EQ(StdAllocator<Bytes40>::SizeClass(), &gPoolBlock40);
  int64_t used = gPoolBlock40.GetUsedBytes();
  Bytes40* one = alloc.allocate(1);
  EXPECT_EQ(gPoolBlock40.GetUsedBytes() - used, 40);

  int64_t heap = MainHeap::GetAllocatedBytes();
  Bytes40* three = alloc.allocate(3);
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - heap, (int64_t)MainHeap::GetBlockSize(three));
  EXPECT_GE(MainHeap::GetBlockSize(three), 120u + 16u);
  EXPECT_EQ(gPoolBlock40.GetUsedBytes() - used, 40);

  alloc.deallocate(three, 3);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), heap);
  alloc.deallocate(one, 1);
  EXPECT_EQ(gPoolBlock40.GetUsedBytes(), used);
  alloc.deallocate(nullptr, 1);
}

TEST(StdAllocator, ElementsKeepTheirAlignment) {
  // 16 bytes fit "Block20", whose blocks are only 4-aligned.
  EXPECT_EQ(StdAllocator<TwoPointers>::SizeClass(), &gPoolBlock24);
  EXPECT_EQ(StdAllocator<Aligned16>::SizeClass(), &gPoolBlock32);
  EXPECT_EQ(StdAllocator<uint32_t>::SizeClass(), &gPoolBlock8);
  EXPECT_EQ(StdAllocator<char[800]>::SizeClass(), nullptr);

  StdAllocator<Aligned16> alloc;
  std::vector<Aligned16*> blocks;
  for (size_t n : {1, 1, 1, 2, 5, 1}) {
    Aligned16* p = alloc.allocate(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    alloc.deallocate(p, n);
  }
}

TEST(StdAllocator, StandardContainersWorkOverIt) {
  int64_t used = gPoolBlock40.GetUsedBytes() + gPoolBlock48.GetUsedBytes();
  {
    std::map<int, int, std::less<int>, StdAllocator<std::pair<const int, int>>> m;
    std::list<double, StdAllocator<double>> l;
    std::vector<int, StdAllocator<int>> v;
    for (int i = 0; i < 1000; ++i) {
      m[i * 7 % 1000] = i;
      l.push_back(i * 0.5);
      v.push_back(i);
    }
    EXPECT_EQ(m.size(), 1000u);
    EXPECT_EQ(m.begin()->first, 0);
    EXPECT_EQ(l.back(), 499.5);
    EXPECT_EQ(v[999], 999);
    EXPECT_GT(gPoolBlock40.GetUsedBytes() + gPoolBlock48.GetUsedBytes(), used);
  }
  EXPECT_EQ(gPoolBlock40.GetUsedBytes() + gPoolBlock48.GetUsedBytes(), used);
}

#ifndef NDEBUG
TEST(MemoryPoolDeathTest, ABlockReturnedTwiceAborts) {
  EXPECT_DEATH(
      {
        MemoryPool pool(false, "Test", 16, 4, 2, (AllocType)-2);
        void* p = PoolAlloc(&pool, 16, "Test");
        PoolFree(&pool, p);
        PoolFree(&pool, p);
      },
      "already free");
}

TEST(MemoryPool, TheMarkerInLiveDataIsNotMistakenForADoubleFree) {
  MemoryPool pool(false, "Test", 16, 4, 2, (AllocType)-2);
  uint32_t* p = static_cast<uint32_t*>(PoolAlloc(&pool, 16, "Test"));
  p[0] = 3;
  p[1] = MemoryPool::kFreeMarker;
  EXPECT_TRUE(PoolFree(&pool, p));
  EXPECT_EQ(pool.GetUsedBytes(), 0);
}

TEST(MemoryPoolDeathTest, AnObjectLargerThanTheBlockAborts) {
  EXPECT_DEATH(PoolAlloc(&gPoolBlock8, 12, "TooBig"), "TooBig needs 12 bytes");
}
#endif

#if defined(__SANITIZE_ADDRESS__)
TEST(MemoryPoolDeathTest, UseAfterFreeIsCaught) {
  EXPECT_DEATH(
      {
        MemoryPool pool(false, "Test", 64, 4, 2, (AllocType)-2);
        char* volatile p = static_cast<char*>(PoolAlloc(&pool, 64, "Test"));
        PoolFree(&pool, p);
        p[40] = 1;
      },
      "use-after-poison");
}
#endif
