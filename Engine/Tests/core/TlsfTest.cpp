/*
 * Checks the constant-time pool allocator and the heap class that counts its bytes. The allocator
 * keeps its control structure at the start of a caller's region and serves blocks from the
 * remainder, so the region must outlive it. Several tests first measure the pool by filling it
 * with small blocks, release everything, do their work and measure again; an equal total shows
 * that no gap was lost and that freed neighbours merged. The heap tests then follow the byte count
 * through allocation, resizing and release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/MainHeap.h"
#include "core/Tlsf.h"
#include "core/TlsfHeap.h"

namespace {

// A 32-aligned region from the main heap, as the engine's owners take them.
struct Region {
  // The bookkeeping lives inside this memory, so returning the region releases the allocator with
  // it, and the tests need no separate teardown.
  explicit Region(size_t n) : size(n), mem(static_cast<unsigned char*>(MainHeap::Alloc(n, 32))) {}
  ~Region() { MainHeap::Free(mem); }
  size_t size;
  unsigned char* mem;
};

// Fills the allocator with minimum-size blocks until it refuses one and
// answers the bytes they cover: their sizes and the size words between them
// (the first block's size word belongs to the pool overhead). That is the
// whole pool when nothing else is allocated.
size_t FillWithSmallBlocks(tlsf_t tlsf, std::vector<void*>* blocks) {
  // The list must be empty on entry, because its emptiness is what identifies the first block.
  size_t covered = 0;
  while (void* p = tlsf_malloc(tlsf, 1)) {
    // The real block size is read because the last block can be larger than the minimum. In a pool
    // of 2160 bytes, 66 blocks cover 24 + 65 * 32 = 2104. The 56 bytes left hold a size word and
    // one block of 48, since a second minimum block would not fit.
    covered += tlsf_block_size(p) + (blocks->empty() ? 0 : tlsf_alloc_overhead());
    blocks->push_back(p);
  }
  return covered;
}

}  // namespace

TEST(Tlsf, ConfigurationFigures) {
  // Control: null block (4 words), first-level bitmap, 23 second-level
  // bitmaps, 23 x 32 list heads.
  EXPECT_EQ(tlsf_size(), 32u + 4u + 23u * 4u + 23u * 32u * 8u);
  EXPECT_EQ(tlsf_size(), 6016u);
  EXPECT_EQ(tlsf_align_size(), 8u);
  EXPECT_EQ(tlsf_block_size_min(), 24u);
  EXPECT_EQ(tlsf_block_size_max(), 1u << 30);
  // The overhead is two size words of 8 bytes: one for the first block and one for the end marker
  // of the pool.
  EXPECT_EQ(tlsf_pool_overhead(), 16u);
  EXPECT_EQ(tlsf_alloc_overhead(), 8u);
}

// A size is rounded up to a multiple of 8 and then raised to at least 24: 13 becomes 24, 25
// becomes 32 and 1001 becomes 1008.
TEST(Tlsf, RequestsAreRoundedToTheAlignmentAndTheMinimum) {
  Region region(64 * 1024);
  tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
  ASSERT_NE(tlsf, nullptr);
  const struct {
    size_t request, blockSize;
  } cases[] = {{1, 24}, {8, 24}, {13, 24}, {24, 24}, {25, 32}, {33, 40}, {255, 256}, {1000, 1000}, {1001, 1008}};
  for (const auto& c : cases) {
    void* p = tlsf_malloc(tlsf, c.request);
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_EQ(tlsf_block_size(p), c.blockSize) << c.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    std::memset(p, 0xC3, c.request);
    tlsf_free(tlsf, p);
  }
  EXPECT_EQ(tlsf_malloc(tlsf, 0), nullptr);
  // The stated maximum is itself refused; a request has to stay below it.
  EXPECT_EQ(tlsf_malloc(tlsf, 1u << 30), nullptr);
  EXPECT_EQ(tlsf_malloc(tlsf, SIZE_MAX), nullptr);
  EXPECT_EQ(tlsf_malloc(tlsf, 64 * 1024), nullptr);  // more than the pool
  EXPECT_EQ(tlsf_block_size(nullptr), 0u);
}

TEST(Tlsf, ThePoolIsTheRegionLessTheControlAndThePoolOverhead) {
  for (size_t size : {size_t{8192}, size_t{64 * 1024}, size_t{100000}}) {
    Region region(size);
    tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
    ASSERT_NE(tlsf, nullptr);
    // For 64 KiB this is 65536 - 6016 - 16 = 59504 bytes.
    size_t pool = ((size - 6016 - 16) / 8) * 8;
    std::vector<void*> blocks;
    EXPECT_EQ(FillWithSmallBlocks(tlsf, &blocks), pool) << size;
    // Freed in an interleaved order, the blocks merge back into one: the
    // same fill covers the whole pool again, and so does one large block.
    for (size_t i = 0; i < blocks.size(); i += 2) tlsf_free(tlsf, blocks[i]);
    // Each block freed in this pass has free neighbours, so it must merge on both sides.
    for (size_t i = 1; i < blocks.size(); i += 2) tlsf_free(tlsf, blocks[i]);
    blocks.clear();
    EXPECT_EQ(FillWithSmallBlocks(tlsf, &blocks), pool) << size;
    for (void* p : blocks) tlsf_free(tlsf, p);
  }
}

TEST(Tlsf, ALargeBlockNeedsAllFreedNeighboursMerged) {
  Region region(64 * 1024);  // pool of 59,504 bytes: the list from 59,392 holds it
  tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
  ASSERT_NE(tlsf, nullptr);
  // Sizes from 32768 to 65535 are spread over 32 lists, 1024 bytes apart. A request is rounded up
  // to the start of a list before the search, so 59392 is the largest one this pool can serve; one
  // byte more would look from 60416 upwards and find nothing.
  void* whole = tlsf_malloc(tlsf, 59392);
  ASSERT_NE(whole, nullptr);
  tlsf_free(tlsf, whole);

  std::vector<void*> blocks;
  for (int i = 0; i < 100; ++i) blocks.push_back(tlsf_malloc(tlsf, 100 + i * 7));
  std::mt19937 rng(7);
  // Freeing in shuffled order makes blocks meet used and free neighbours in many combinations, and
  // the fixed seed makes the run repeatable.
  std::shuffle(blocks.begin(), blocks.end(), rng);
  for (size_t i = 0; i + 1 < blocks.size(); ++i) tlsf_free(tlsf, blocks[i]);
  EXPECT_EQ(tlsf_malloc(tlsf, 59392), nullptr);  // one block still splits the pool
  tlsf_free(tlsf, blocks.back());
  whole = tlsf_malloc(tlsf, 59392);
  EXPECT_NE(whole, nullptr);
  tlsf_free(tlsf, whole);
}

TEST(Tlsf, AlignedAllocationsAreAlignedAndGiveTheirGapBack) {
  Region region(256 * 1024);
  tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
  ASSERT_NE(tlsf, nullptr);
  std::vector<void*> blocks;
  // The total is measured before any aligned request, as the reference for the check at the end.
  size_t fullPool = FillWithSmallBlocks(tlsf, &blocks);
  for (void* p : blocks) tlsf_free(tlsf, p);
  blocks.clear();

  for (size_t align : {1u, 8u, 16u, 32u, 64u, 256u, 4096u}) {
    for (size_t size : {1u, 24u, 100u, 5000u}) {
      void* p = tlsf_memalign(tlsf, align, size);
      ASSERT_NE(p, nullptr) << align << " " << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
      EXPECT_GE(tlsf_block_size(p), size);
      std::memset(p, 0x11, size);
      blocks.push_back(p);
      // Small blocks between the aligned ones break up the free space, so the gaps in front of
      // aligned addresses do not simply join up at once.
      void* small = tlsf_malloc(tlsf, 8);  // a neighbour between aligned blocks
      ASSERT_NE(small, nullptr);
      blocks.push_back(small);
    }
  }
  // An alignment has to be a power of two.
  EXPECT_EQ(tlsf_memalign(tlsf, 3, 16), nullptr);
  for (void* p : blocks) tlsf_free(tlsf, p);
  blocks.clear();
  EXPECT_EQ(FillWithSmallBlocks(tlsf, &blocks), fullPool);  // every gap went back and merged
}

TEST(Tlsf, ReallocGrowsInPlaceWhenTheNextBlockIsFree) {
  Region region(64 * 1024);
  tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
  ASSERT_NE(tlsf, nullptr);
  // The 100 bytes get a block of 104, with the free rest of the pool right behind it.
  unsigned char* a = static_cast<unsigned char*>(tlsf_malloc(tlsf, 100));
  for (int i = 0; i < 100; ++i) a[i] = (unsigned char)i;
  // The rest of the pool follows a: growth stays in place.
  unsigned char* grown = static_cast<unsigned char*>(tlsf_realloc(tlsf, a, 2000));
  EXPECT_EQ(grown, a);
  EXPECT_GE(tlsf_block_size(grown), 2000u);
  // A used neighbour forces a move, with the contents copied.
  void* wall = tlsf_malloc(tlsf, 16);
  ASSERT_NE(wall, nullptr);
  // The old block is released by a successful move, so from here on grown serves just as an
  // address to compare.
  unsigned char* moved = static_cast<unsigned char*>(tlsf_realloc(tlsf, grown, 8000));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, grown);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], (unsigned char)i);
  // Shrinking keeps the pointer and the leading contents.
  EXPECT_EQ(tlsf_realloc(tlsf, moved, 50), moved);
  EXPECT_EQ(tlsf_block_size(moved), 56u);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(moved[i], (unsigned char)i);
  // Too large: refused, the block untouched.
  EXPECT_EQ(tlsf_realloc(tlsf, moved, 1u << 30), nullptr);
  // Below the general maximum but above the 59504 bytes of this pool, so the search for space
  // fails instead of the size check.
  EXPECT_EQ(tlsf_realloc(tlsf, moved, 60000), nullptr);
  EXPECT_EQ(tlsf_block_size(moved), 56u);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(moved[i], (unsigned char)i);
  // Null allocates; size 0 frees.
  void* fresh = tlsf_realloc(tlsf, nullptr, 30);
  EXPECT_EQ(tlsf_block_size(fresh), 32u);
  // A null result here means the block is gone, unlike the refusals above, where the caller still
  // owns it.
  EXPECT_EQ(tlsf_realloc(tlsf, fresh, 0), nullptr);
  tlsf_free(tlsf, moved);
  tlsf_free(tlsf, wall);
  tlsf_free(tlsf, nullptr);
}

TEST(Tlsf, RandomUseKeepsBlocksApartAndIntact) {
  Region region(512 * 1024);
  tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
  ASSERT_NE(tlsf, nullptr);
  std::vector<void*> drain;
  size_t fullPool = FillWithSmallBlocks(tlsf, &drain);
  for (void* p : drain) tlsf_free(tlsf, p);
  drain.clear();

  // The size is the one requested, not the rounded block size, because those are the bytes the
  // allocator promises to preserve.
  struct Live {
    size_t size;
    unsigned char tag;
  };
  // Ordering by address puts the nearest blocks on both sides one step away, which is enough to
  // detect an overlap.
  std::map<unsigned char*, Live> live;
  std::mt19937 rng(12345);
  auto fill = [](unsigned char* p, const Live& l) { std::memset(p, l.tag, l.size); };
  auto intact = [](const unsigned char* p, const Live& l) {
    for (size_t i = 0; i < l.size; ++i)
      if (p[i] != l.tag) return false;
    return true;
  };
  for (int step = 0; step < 20000; ++step) {
    // Values 0 and 1 allocate plainly or aligned, 2 frees and 3 resizes. While nothing is live,
    // every value allocates.
    int op = (int)(rng() % 4);
    // About one size in eight may reach 20000 and the others stay within 300. The size is at least
    // 1, so a null from the resize below means refusal, not a release by size 0.
    size_t size = 1 + rng() % (rng() % 8 == 0 ? 20000 : 300);
    if (op <= 1 || live.empty()) {  // allocate
      unsigned char* p = static_cast<unsigned char*>(
          op == 0 ? tlsf_malloc(tlsf, size) : tlsf_memalign(tlsf, size_t{8} << (rng() % 6), size));
      if (!p) continue;
      Live l{size, (unsigned char)(step & 0xFF)};
      // Finds the first live block at or above the new address; the one before it is the lower
      // neighbour.
      auto next = live.lower_bound(p);
      if (next != live.end()) {
        ASSERT_LE(p + size, next->first) << "overlaps the next block";
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(prev->first + prev->second.size, p) << "overlaps the previous block";
      }
      fill(p, l);
      live[p] = l;
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_TRUE(intact(it->first, it->second)) << "block overwritten";
      if (op == 2) {
        tlsf_free(tlsf, it->first);
        live.erase(it);
      } else {
        Live l = it->second;
        unsigned char* p = static_cast<unsigned char*>(tlsf_realloc(tlsf, it->first, size));
        if (!p) continue;  // refused: the old block stays
        live.erase(it);
        // A resize preserves the smaller of the old and new sizes, so that prefix is checked
        // before the whole new size is filled.
        l.size = std::min(l.size, size);
        ASSERT_TRUE(intact(p, l)) << "realloc lost contents";
        l.size = size;
        fill(p, l);
        // The block may have moved, so its old entry is erased above and it is stored under the
        // returned address.
        live[p] = l;
      }
    }
  }
  for (auto& [p, l] : live) {
    ASSERT_TRUE(intact(p, l));
    tlsf_free(tlsf, p);
  }
  EXPECT_EQ(FillWithSmallBlocks(tlsf, &drain), fullPool);
}

// The smallest pool is 40 bytes, one minimum block of 24 plus the overhead of 16, and the upper
// bound is 2^30 + 16 for the same reason. The second row leaves 39 bytes after the control
// structure, one too few; the third is smaller than the control structure itself.
TEST(Tlsf, CreationRefusesMisalignedOrOddSizedMemory) {
  Region region(64 * 1024);
  const struct {
    unsigned char* mem;
    size_t bytes;
    const char* message;
  } cases[] = {
      {region.mem + 4, 32 * 1024, "tlsf_create: Memory must be aligned to 8 bytes.\n"},
      {region.mem, 6016 + 39, "tlsf_add_pool: Memory size must be between 40 and 1073741840 bytes.\n"},
      {region.mem, 100, "tlsf_add_pool: Memory size must be between 40 and 1073741840 bytes.\n"},
  };
  for (const auto& c : cases) {
    // The refusal text goes to standard output and is compared word for word, so rewording a
    // message breaks this test.
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create_with_pool(c.mem, c.bytes), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
  tlsf_t tlsf = tlsf_create(region.mem);
  ASSERT_NE(tlsf, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tlsf_add_pool(tlsf, region.mem + 6016 + 4, 1000), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_add_pool: Memory must be aligned by 8 bytes.\n");
  // The smallest pool holds one minimum block; two pools serve together.
  EXPECT_NE(tlsf_add_pool(tlsf, region.mem + 8192, 40), nullptr);
  EXPECT_NE(tlsf_add_pool(tlsf, region.mem + 16384, 4096), nullptr);
  void* a = tlsf_malloc(tlsf, 24);
  // The first pool cannot hold 2000 bytes, so this block shows that the second pool is searched
  // too.
  void* b = tlsf_malloc(tlsf, 2000);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  tlsf_free(tlsf, a);
  tlsf_free(tlsf, b);
}

#if defined(__SANITIZE_ADDRESS__)
// The region stays allocated as a whole, so the sanitizer cannot tell on its own that a block
// inside it was freed. The allocator has to poison the block, which is why the expected report is
// use-after-poison. The write runs in a child process, and the region is created there as well.
TEST(TlsfDeathTest, FreeSpaceIsPoisoned) {
  EXPECT_DEATH(
      {
        Region region(64 * 1024);
        tlsf_t tlsf = tlsf_create_with_pool(region.mem, region.size);
        char* volatile p = static_cast<char*>(tlsf_malloc(tlsf, 200));
        tlsf_free(tlsf, p);
        p[100] = 1;
      },
      "use-after-poison");
}
#endif

TEST(TlsfHeap, CountsBlocksWithTheirOverhead) {
  const size_t kRegion = 5u << 20;
  Region region(kRegion);
  TlsfHeap heap;
  EXPECT_FALSE(heap.Contains(region.mem));  // empty until initialised
  EXPECT_EQ(heap.Alloc(10), nullptr);
  ASSERT_TRUE(heap.Initialize(eErrorAlloc, region.mem, region.mem + kRegion));
  // An initialised heap without blocks already counts 8 bytes, so every total below starts from
  // that figure.
  EXPECT_EQ(heap.GetAllocatedBytes(), 8);
  EXPECT_FLOAT_EQ(heap.GetUsage(), 8.0f / 5242880.0f);

  void* a = heap.Alloc(100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(heap.GetBlockSize(a), 104u);
  // The 100 bytes are rounded to a block of 104, and the heap adds 16 per block, giving 120.
  EXPECT_EQ(heap.GetBlockSizeWithOverhead(a), 120u);
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120);

  void* b = heap.AllocAligned(64, 256);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 256, 0u);
  // The size is read back because an aligned block need not have the size that plain rounding
  // would give.
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120 + (int64_t)heap.GetBlockSize(b) + 16);

  heap.Free(nullptr);
  heap.Free(b);
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120);

  void* c = heap.Realloc(nullptr, 40);  // allocates
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120 + 40 + 16);
  c = heap.Realloc(c, 1000);
  // Resizing replaces the old share of 40 + 16 with 1000 + 16 instead of adding to it.
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120 + 1000 + 16);
  EXPECT_EQ(heap.Realloc(c, 1u << 30), nullptr);  // refused: block and count unchanged
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120 + 1000 + 16);
  EXPECT_EQ(heap.Realloc(c, 0), nullptr);  // frees
  EXPECT_EQ(heap.GetAllocatedBytes(), 8 + 120);
  heap.Free(a);
  EXPECT_EQ(heap.GetAllocatedBytes(), 8);
  // The control structure and pool overhead take part of the region, so a request for its full
  // size cannot succeed, and a failed request must not change the count.
  EXPECT_EQ(heap.Alloc(kRegion), nullptr);
  EXPECT_EQ(heap.GetAllocatedBytes(), 8);
}

TEST(TlsfHeap, ContainsItsRegionOnly) {
  Region region(64 * 1024);
  TlsfHeap heap;
  ASSERT_TRUE(heap.Initialize(eLuaAlloc, region.mem, region.mem + region.size));
  EXPECT_TRUE(heap.Contains(region.mem));
  EXPECT_TRUE(heap.Contains(region.mem + region.size - 1));
  // The end address is exclusive: the last byte belongs to the heap, the one after it does not.
  EXPECT_FALSE(heap.Contains(region.mem + region.size));
  EXPECT_FALSE(heap.Contains(region.mem - 1));
  EXPECT_EQ(heap.GetTag(), eLuaAlloc);
  EXPECT_EQ(heap.GetRegionSize(), region.size);
}
