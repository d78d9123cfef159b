#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/MainHeap.h"

namespace {

struct HeaderWords {
  void* raw;
  uint32_t alignment;
  uint32_t marker;
};

HeaderWords ReadHeader(const void* block) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  HeaderWords h;
  std::memcpy(&h.raw, p - 16, 8);
  std::memcpy(&h.alignment, p - 8, 4);
  std::memcpy(&h.marker, p - 4, 4);
  return h;
}

constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kGiB = 1ull << 30;

}  // namespace

TEST(MainHeap, FreeOfNullChangesNothing) {
  int64_t before = MainHeap::GetAllocatedBytes();
  MainHeap::Free(nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), before);
  EXPECT_EQ(MainHeap::GetBlockSize(nullptr), 0u);
}

TEST(MainHeap, BlocksAreAlignedAndCarryTheirHeader) {
  const struct {
    size_t size, alignment;
  } cases[] = {{0, 4}, {0, 1}, {1, 1}, {3, 2}, {100, 4}, {24, 8}, {7, 16}, {0, 32}, {100, 32}, {1000, 64}, {5, 4096}};
  std::vector<void*> blocks;
  for (const auto& c : cases) {
    unsigned char* p = static_cast<unsigned char*>(MainHeap::Alloc(c.size, c.alignment));
    ASSERT_NE(p, nullptr) << c.size << "/" << c.alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.alignment;
    HeaderWords h = ReadHeader(p);
    EXPECT_EQ(h.alignment, c.alignment);
    EXPECT_EQ(h.marker, 0x8912FEDCu);
    // At least 16 bytes between the raw start and the block; the raw request
    // is size + a + 15, so the block and its whole size lie inside it.
    EXPECT_LE(static_cast<unsigned char*>(h.raw) + 16, p);
    EXPECT_LE(p + c.size, static_cast<unsigned char*>(h.raw) + malloc_usable_size(h.raw));
    EXPECT_GE(malloc_usable_size(h.raw), c.size + c.alignment + 15);
    std::memset(p, 0xAB, c.size);
    for (void* q : blocks) EXPECT_NE(q, p);
    blocks.push_back(p);
  }
  for (void* p : blocks) MainHeap::Free(p);
}

TEST(MainHeap, CounterMovesByTheBlockFigureAndReturnsToItsStart) {
  const int64_t start = MainHeap::GetAllocatedBytes();
  void* a = MainHeap::Alloc(100, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(MainHeap::GetBlockSize(a), malloc_usable_size(ReadHeader(a).raw) + 16);
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - start, (int64_t)MainHeap::GetBlockSize(a));

  void* b = MainHeap::AllocTagged(eTextureAlloc, 5000, 32);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - start,
            (int64_t)(MainHeap::GetBlockSize(a) + MainHeap::GetBlockSize(b)));

  b = MainHeap::Realloc(b, 100000);
  ASSERT_NE(b, nullptr);
  a = MainHeap::Realloc(a, 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - start,
            (int64_t)(MainHeap::GetBlockSize(a) + MainHeap::GetBlockSize(b)));
  MainHeap::Free(a);
  MainHeap::Free(b);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);
}

TEST(MainHeap, TheBlockFigureIsTheCHeapsUsableSizeForEveryKindOfBlock) {
  // Small blocks, binned ones, large ones and blocks mapped on their own (the
  // heap keeps blocks below 32 MiB in the C heap's arena).
  const struct {
    size_t size, alignment;
  } cases[] = {{0, 4}, {24, 16}, {1000, 8}, {70000, 32}, {300000, 16}, {5u << 20, 64}, {40u << 20, 16}};
  for (const auto& c : cases) {
    int64_t before = MainHeap::GetAllocatedBytes();
    void* p = MainHeap::Alloc(c.size, c.alignment);
    ASSERT_NE(p, nullptr) << c.size;
    size_t figure = malloc_usable_size(ReadHeader(p).raw) + 16;
    EXPECT_EQ(MainHeap::GetBlockSize(p), figure) << c.size;
    EXPECT_EQ(MainHeap::GetAllocatedBytes() - before, (int64_t)figure) << c.size;
    MainHeap::Free(p);
    EXPECT_EQ(MainHeap::GetAllocatedBytes(), before) << c.size;
  }
}

TEST(MainHeap, ReallocKeepsAlignmentAndContents) {
  for (size_t alignment : {4u, 32u, 64u, 256u}) {
    size_t size = 40;
    unsigned char* p = static_cast<unsigned char*>(MainHeap::Alloc(size, alignment));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < size; ++i) p[i] = (unsigned char)(i * 7 + 1);
    // Grow through sizes that make the C heap move the block, then shrink.
    for (size_t next : {100u, 3000u, 70000u, 300000u, 17u, 0u, 50u}) {
      p = static_cast<unsigned char*>(MainHeap::Realloc(p, next));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
      EXPECT_EQ(ReadHeader(p).alignment, alignment);
      EXPECT_EQ(ReadHeader(p).marker, 0x8912FEDCu);
      size_t kept = next < size ? next : size;
      for (size_t i = 0; i < kept; ++i) ASSERT_EQ(p[i], (unsigned char)(i * 7 + 1)) << alignment << " " << i;
      for (size_t i = kept; i < next; ++i) p[i] = (unsigned char)(i * 7 + 1);
      size = next;
    }
    MainHeap::Free(p);
  }
}

TEST(MainHeap, ReallocOfNullAllocatesWithAlignmentFour) {
  void* p = MainHeap::Realloc(nullptr, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ReadHeader(p).alignment, 4u);
  MainHeap::Free(p);
}

TEST(MainHeap, FailuresAnswerNullAndLeaveTheCounter) {
  int64_t start = MainHeap::GetAllocatedBytes();
  EXPECT_EQ(MainHeap::Alloc(SIZE_MAX - 8, 16), nullptr);  // raw size overflows
  EXPECT_EQ(MainHeap::Alloc(16, 3), nullptr);             // not a power of two
  EXPECT_EQ(MainHeap::Alloc(16, 0), nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);

  unsigned char* p = static_cast<unsigned char*>(MainHeap::Alloc(8, 16));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "intact!", 8);
  int64_t held = MainHeap::GetAllocatedBytes();
  EXPECT_EQ(MainHeap::Realloc(p, SIZE_MAX - 8), nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), held);
  EXPECT_STREQ(reinterpret_cast<char*>(p), "intact!");
  MainHeap::Free(p);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);
}

TEST(MainHeap, CounterIsExactUnderConcurrentUse) {
  const int64_t start = MainHeap::GetAllocatedBytes();
  {  // the thread objects themselves may come from the main heap
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        std::vector<void*> held;
        for (int i = 0; i < 20000; ++i) {
          held.push_back(MainHeap::Alloc((size_t)(i % 300) + (size_t)t, (size_t)4 << (i % 4)));
          if (i % 3 == 0) held.back() = MainHeap::Realloc(held.back(), (size_t)(i % 1000));
          if (held.size() > 64) {
            MainHeap::Free(held.front());
            held.erase(held.begin());
          }
        }
        for (void* p : held) MainHeap::Free(p);
      });
    }
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);
}

TEST(MainHeap, CounterStaysExactAcrossManyThreadsAndHandOffs) {
  // More threads than the counter has per-thread parts, all alive at once,
  // then short-lived threads one after another; every block is freed by a
  // thread other than the one that took it.
  std::vector<void*> blocks(600, nullptr);
  const int64_t start = MainHeap::GetAllocatedBytes();
  {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 300; ++t) {
      threads.emplace_back([t, &blocks, &ready, &go] {
        blocks[t] = MainHeap::Alloc(64 + (size_t)t, 16);
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        MainHeap::Free(std::exchange(blocks[(t + 1) % 300], nullptr));
      });
    }
    while (ready.load() < 300) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
    for (int t = 300; t < 600; ++t) std::thread([t, &blocks] { blocks[t] = MainHeap::Alloc(32, 8); }).join();
  }
  for (void*& p : blocks) MainHeap::Free(std::exchange(p, nullptr));
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);
}

namespace {
MainHeap::MemoryStatus gFakeStatus;
bool FakeQuery(MainHeap::MemoryStatus* s) {
  *s = gFakeStatus;
  return true;
}
bool FailingQuery(MainHeap::MemoryStatus*) { return false; }
}  // namespace

TEST(MainHeap, BudgetFollowsTheMachinesMemory) {
  const struct {
    uint64_t physical, addressSpace, budget;
  } cases[] = {
      {2 * kGiB, 2 * kGiB, 1536 * kMiB},
      {1 * kGiB, 1ull << 47, 1 * kGiB},
      {16 * kGiB, 4 * kGiB, 3 * kGiB},
      {400 * kMiB, 1ull << 47, 1 * kGiB},
      {1536 * kMiB + 1, 8 * kGiB, 1 * kGiB + 1},  // just above the 1 GiB floor
      {3 * kGiB, 2500 * kMiB, 1988 * kMiB},       // the address space is smaller
      {64 * kGiB, 1ull << 47, 3 * kGiB},
  };
  for (const auto& c : cases) {
    gFakeStatus = {c.physical, c.addressSpace};
    EXPECT_EQ(MainHeap::ComputeBudget(&FakeQuery), c.budget) << c.physical << " " << c.addressSpace;
  }
  EXPECT_EQ(MainHeap::ComputeBudget(&FailingQuery), 1 * kGiB);
  uint32_t budget = MainHeap::GetBudget();
  EXPECT_GE(budget, 1 * kGiB);
  EXPECT_LE(budget, 3 * kGiB);
}

// Small blocks pass through a per-thread cache: these tests take blocks on
// one thread and free them on another, and check that no block is lost,
// handed out twice or left counted.

TEST(MainHeap, SmallBlocksFreedOnAThreadServeThatThreadsNextAllocationsEachOnce) {
  if (!MainHeapDetail::kThreadCache) GTEST_SKIP() << "this build has no per-thread cache";
  const int64_t start = MainHeap::GetAllocatedBytes();
  // Sizes in several classes, the largest one included; each set is taken by
  // a thread that then exits, and freed by another.
  const struct {
    size_t size, alignment;
  } cases[] = {{1, 1}, {40, 16}, {64, 16}, {100, 64}, {200, 8}, {489, 16}};
  for (const auto& c : cases) {
    std::vector<void*> taken(12, nullptr), again(12, nullptr);
    std::thread([&] {
      for (void*& p : taken) {
        p = MainHeap::Alloc(c.size, c.alignment);
        if (p) std::memset(p, 0xA5, c.size);
      }
    }).join();
    // A freed block is cached by its usable size, which the C heap may have
    // made larger than the request; those of the request's class (a usable
    // size of 16k + 8 to 16k + 23 serves raw requests of 16k - 7 to 16k + 8)
    // come back, each exactly once.
    const size_t requestClass = (c.size + c.alignment + 15 + 7) / 16;
    std::vector<void*> expected;
    for (void* p : taken)
      if (p && (malloc_usable_size(ReadHeader(p).raw) - 8) / 16 == requestClass) expected.push_back(p);
    EXPECT_GE(expected.size(), 6u) << c.size;
    std::thread([&] {
      for (void* p : taken) MainHeap::Free(p);
      for (void*& p : again) p = MainHeap::Alloc(c.size, c.alignment);
    }).join();
    std::sort(expected.begin(), expected.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end()) << c.size;
    EXPECT_TRUE(std::includes(again.begin(), again.end(), expected.begin(), expected.end())) << c.size;
    for (void* p : again) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
      EXPECT_EQ(ReadHeader(p).marker, 0x8912FEDCu);
      EXPECT_GE(malloc_usable_size(ReadHeader(p).raw), c.size + c.alignment + 15);
      MainHeap::Free(p);
    }
  }
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);
}

TEST(MainHeap, BlocksPassedBetweenThreadsAreNeverSharedAndTheCounterBalances) {
  // Each thread fills the blocks it holds with its own tag and checks the tag
  // before it frees them; half its blocks go to its neighbour, which checks
  // them and frees them there. A block handed to two holders at once, or a
  // block one thread's cache took from another's, shows as a wrong tag.
  constexpr int kThreads = 4;
  struct Exchange {
    std::mutex mutex;
    std::vector<std::pair<unsigned char*, size_t>> blocks;
  };
  std::atomic<int> wrong{0};
  const int64_t start = MainHeap::GetAllocatedBytes();
  {  // the exchanges and thread objects come from the main heap too
    std::vector<Exchange> exchanges(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t, &exchanges, &wrong] {
        const auto intact = [](const unsigned char* p, size_t size, unsigned char tag) {
          for (size_t i = 0; i < size; ++i)
            if (p[i] != tag) return false;
          return true;
        };
        const unsigned char tag = static_cast<unsigned char>(0x31 + t);
        std::vector<std::pair<unsigned char*, size_t>> held, received;
        held.reserve(64);
        received.reserve(4096);
        for (int i = 0; i < 30000; ++i) {
          size_t size = 1 + (size_t)((i * 37 + t * 11) % 480);
          auto* p = static_cast<unsigned char*>(MainHeap::Alloc(size, (size_t)4 << (i % 3)));
          if (!p) {
            wrong.fetch_add(1);
            continue;
          }
          std::memset(p, tag, size);
          held.emplace_back(p, size);
          if (held.size() == 64) {
            for (size_t j = 0; j < held.size(); ++j) {
              auto [block, bytes] = held[j];
              if (!intact(block, bytes, tag)) wrong.fetch_add(1);
              if (j % 2 == 0) {
                MainHeap::Free(block);
              } else {
                Exchange& next = exchanges[(t + 1) % kThreads];
                std::lock_guard<std::mutex> lock(next.mutex);
                next.blocks.emplace_back(block, bytes);
              }
            }
            held.clear();
            {
              std::lock_guard<std::mutex> lock(exchanges[t].mutex);
              received.swap(exchanges[t].blocks);
            }
            const unsigned char from = static_cast<unsigned char>(0x31 + (t + kThreads - 1) % kThreads);
            for (auto [block, bytes] : received) {
              if (!intact(block, bytes, from)) wrong.fetch_add(1);
              MainHeap::Free(block);
            }
            received.clear();
          }
        }
        for (auto [block, bytes] : held) MainHeap::Free(block);
      });
    }
    for (auto& thread : threads) thread.join();
    for (Exchange& exchange : exchanges)
      for (auto [block, bytes] : exchange.blocks) MainHeap::Free(block);
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), start);
}

TEST(MainHeap, AnExitingThreadGivesItsCachedBlocksBackToTheCHeap) {
  if (!MainHeapDetail::kThreadCache) GTEST_SKIP() << "this build has no per-thread cache";
  // A thread fills every class of its cache (about 140 KiB), then exits.
  const auto fillAndExit = [] {
    std::thread([] {
      std::vector<void*> blocks;
      blocks.reserve(16 * MainHeapDetail::kCacheClasses);
      for (size_t k = 1; k < MainHeapDetail::kCacheClasses; ++k)
        for (int i = 0; i < 16; ++i) blocks.push_back(MainHeap::Alloc(16 * k - 8, 1));  // raw request 16k + 8
      for (void* p : blocks) MainHeap::Free(p);
    }).join();
  };
  fillAndExit();  // the C heap's arena for such threads now exists
  const size_t before = mallinfo2().uordblks;
  if (before == 0) GTEST_SKIP() << "the C heap reports no figures";
  fillAndExit();
  const size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 32 * 1024) << before;
}

TEST(MainHeapDeathTest, FreeOfAForeignOrFreedBlockAborts) {
  alignas(16) unsigned char buffer[64] = {};
  EXPECT_DEATH(MainHeap::Free(buffer + 32), "has no heap marker");
  // Freed twice: the first Free cleared the marker. (AddressSanitizer, which
  // sees the first free itself, reports the read of the freed header first.)
  void* block = MainHeap::Alloc(48, 16);
  ASSERT_NE(block, nullptr);
  MainHeap::Free(block);
  EXPECT_DEATH(MainHeap::Free(block), "has no heap marker|heap-use-after-free");
}
