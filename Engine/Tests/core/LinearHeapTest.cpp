#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/LinearHeap.h"

namespace {

// Records its id in a log when destroyed.
struct Tracked {
  Tracked(int id, std::vector<int>* log) : mId(id), mpLog(log) {}
  ~Tracked() { mpLog->push_back(mId); }
  int mId;
  std::vector<int>* mpLog;
};

struct alignas(64) Wide {
  uint8_t bytes[64];
};

}  // namespace

TEST(LinearHeap, EmptyHeapQueries) {
  LinearHeap heap(4096, eSceneAlloc);
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 4096u);
  EXPECT_EQ(heap.GetFirstPageNumber(), -1);
  EXPECT_EQ(heap.FindPageNumber(&heap), -1);
  EXPECT_EQ(heap.GetPageCount(), 0);
  EXPECT_EQ(heap.GetTotalSize(), 0u);
  heap.PopContext();  // the root is never popped
  heap.FreeFirstPage();
  heap.ReleaseObjects();
  EXPECT_EQ(heap.GetPageCount(), 0);
}

TEST(LinearHeap, RewoundHeapReusesItsPagesAtTheSameAddresses) {
  LinearHeap heap(4096, eErrorAlloc);
  const struct {
    size_t size, alignment;
  } sequence[] = {{100, 4}, {5000, 8}, {3000, 32}, {1000, 16}, {1, 1}, {4096, 4}};
  std::vector<void*> first;
  for (const auto& c : sequence) {
    void* p = heap.Alloc(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
    first.push_back(p);
  }
  // 100 in page 0; 5000 does not fit and gets its own 5000-byte page 1;
  // 3000 does not fit behind it and opens page 2, which 1000 and 1 share;
  // 4096 opens page 3.
  EXPECT_EQ(heap.FindPageNumber(first[0]), 0);
  EXPECT_EQ(heap.FindPageNumber(first[1]), 1);
  EXPECT_EQ(heap.FindPageNumber(first[2]), 2);
  EXPECT_EQ(heap.FindPageNumber(first[3]), 2);
  EXPECT_EQ(heap.FindPageNumber(first[4]), 2);
  EXPECT_EQ(heap.FindPageNumber(first[5]), 3);
  EXPECT_EQ(heap.GetPageCount(), 4);
  EXPECT_EQ(heap.GetTotalSize(), 4096u + 5000u + 4096u + 4096u);
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 0u);
  EXPECT_EQ(heap.FindPageNumber(static_cast<uint8_t*>(first[1]) + 5000), -1);  // past page 1's data

  heap.ReleaseObjects();
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 4096u);
  for (size_t i = 0; i < std::size(sequence); ++i)
    EXPECT_EQ(heap.Alloc(sequence[i].size, sequence[i].alignment), first[i]) << i;
  EXPECT_EQ(heap.GetPageCount(), 4);  // no new page
  EXPECT_EQ(heap.GetTotalSize(), 4096u + 5000u + 4096u + 4096u);
}

TEST(LinearHeap, OffsetsAreRoundedToTheAlignment) {
  LinearHeap heap(1024, eErrorAlloc);
  uint8_t* base = static_cast<uint8_t*>(heap.Alloc(3, 1));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 32, 0u);  // data areas start 32-aligned
  const struct {
    size_t size, alignment;
    ptrdiff_t offset;
  } cases[] = {{4, 4, 4}, {1, 8, 8}, {2, 32, 32}, {8, 0, 34}};
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<uint8_t*>(heap.Alloc(c.size, c.alignment)) - base, c.offset) << c.alignment;
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 1024u - 42u);
  void* sixtyFour = heap.Alloc(4, 64);  // above the page alignment: rounded on the address
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sixtyFour) % 64, 0u);

  // A large alignment on a full page still lands in a fitting new page.
  Wide* wide = heap.NewObject<Wide>();
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
  LinearHeap tight(64, eErrorAlloc);
  void* p = tight.Alloc(64, 128);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
}

TEST(LinearHeap, ContextsDestroyTheirObjectsNewestFirstAndRewind) {
  std::vector<int> log;
  LinearHeap heap(4096, eErrorAlloc);
  heap.NewObject<Tracked>(1, &log);
  ASSERT_TRUE(heap.PushContext());
  const size_t remainingAtPush = heap.GetRemainingInCurrentPage();
  Tracked* two = heap.NewObject<Tracked>(2, &log);
  heap.NewObject<Tracked>(3, &log);
  ASSERT_TRUE(heap.PushContext());
  heap.NewObject<Tracked>(4, &log);
  heap.PopContext();
  EXPECT_EQ(log, (std::vector<int>{4}));
  heap.Alloc(500, 4);
  heap.PopContext();
  EXPECT_EQ(log, (std::vector<int>{4, 3, 2}));  // only what came after the push
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), remainingAtPush);
  Tracked* again = heap.NewObject<Tracked>(5, &log);  // reuses the popped memory
  EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(two));
  heap.PopContext();  // root: nothing happens
  EXPECT_EQ(log.size(), 3u);

  ASSERT_TRUE(heap.PushContext());
  heap.NewObject<Tracked>(6, &log);
  heap.ReleaseObjects();  // pops every context, then the root's objects
  EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 6, 5, 1}));
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 4096u);
  EXPECT_EQ(heap.GetPageCount(), 1);
  heap.ReleaseObjects();
  EXPECT_EQ(log.size(), 6u);  // each object exactly once
}

TEST(LinearHeap, FreeingPages) {
  std::vector<int> log;
  LinearHeap heap(256, eErrorAlloc);
  heap.Alloc(200, 4);
  heap.Alloc(200, 4);
  heap.Alloc(200, 4);
  EXPECT_EQ(heap.GetPageCount(), 3);
  heap.FreeFirstPage();
  EXPECT_EQ(heap.GetPageCount(), 2);
  EXPECT_EQ(heap.GetFirstPageNumber(), 1);
  EXPECT_EQ(heap.GetTotalSize(), 768u);  // kept until the last page goes
  heap.FreeFirstPage();
  heap.FreeFirstPage();  // even the current one: the heap stays usable
  EXPECT_EQ(heap.GetPageCount(), 0);
  EXPECT_EQ(heap.GetTotalSize(), 0u);
  EXPECT_EQ(heap.GetFirstPageNumber(), -1);
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 256u);
  ASSERT_NE(heap.Alloc(10, 4), nullptr);
  EXPECT_EQ(heap.GetFirstPageNumber(), 0);

  heap.NewObject<Tracked>(2, &log);
  heap.FreeAll();
  EXPECT_EQ(log, (std::vector<int>{2}));
  EXPECT_EQ(heap.GetPageCount(), 0);
  EXPECT_EQ(heap.GetTotalSize(), 0u);
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 256u);
  ASSERT_NE(heap.Alloc(1000, 4), nullptr);  // usable after FreeAll; the destructor frees it
  EXPECT_EQ(heap.GetTotalSize(), 1000u);
}

TEST(LinearHeap, ImpossibleRequestsAnswerNullAndChangeNothing) {
  LinearHeap heap(4096, eErrorAlloc);
  heap.Alloc(10, 4);
  EXPECT_EQ(heap.Alloc(SIZE_MAX, 1), nullptr);
  EXPECT_EQ(heap.Alloc(SIZE_MAX - 40, 64), nullptr);
  EXPECT_EQ(heap.AllocatePage(SIZE_MAX), nullptr);
  EXPECT_EQ(heap.GetPageCount(), 1);
  EXPECT_EQ(heap.GetRemainingInCurrentPage(), 4086u);
}
