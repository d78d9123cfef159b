#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/MainHeap.h"
#include "platform/base/JobMemory.h"

namespace {

class JobMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(JobMemory::Create(), nullptr); }
  void TearDown() override { JobMemory::Destroy(); }
  static JobMemory& Memory() { return *JobMemory::Get(); }
};

bool IsAligned(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

}  // namespace

TEST(JobMemoryLifecycle, CreateOnceAndNothingWithoutIt) {
  EXPECT_EQ(JobMemory::Get(), nullptr);
  EXPECT_EQ(JobMemory::Alloc(64, 16), nullptr);
  JobMemory::Free(nullptr);
  JobMemoryList list;
  EXPECT_EQ(list.Alloc(64, 16), nullptr);
  list.FreeAll();

  JobMemory* memory = JobMemory::Create();
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(JobMemory::Create(), nullptr);  // exists already
  EXPECT_EQ(JobMemory::Get(), memory);
  EXPECT_TRUE(memory->HasRegion());
  JobMemory::Destroy();
  EXPECT_EQ(JobMemory::Get(), nullptr);
  JobMemory::Destroy();  // nothing to do
}

TEST_F(JobMemoryTest, BlockLayoutAndAlignment) {
  const struct {
    size_t size;
    size_t alignment;
    size_t effective;
  } cases[] = {
      {100, 16, 16},
      {100, 4, JobMemory::kMinAlignment},  // below the header's need: raised
      {1, 1, JobMemory::kMinAlignment},
      {0, 16, 16},
      {100, 64, 64},
      {5000, 4096, 4096},
      {100, 48, 64},                       // not a power of two: the next one up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " aligned " << c.alignment);
    const int64_t before = Memory().GetRegionAllocatedBytes();
    void* block = JobMemory::Alloc(c.size, c.alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, c.effective));
    EXPECT_TRUE(JobMemory::IsInRegion(block));
    const size_t raw = JobMemory::GetRawSize(block);
    EXPECT_EQ(raw, c.size + c.effective + JobMemory::kHeaderSize - 1);
    EXPECT_GE(Memory().GetRegionAllocatedBytes() - before, static_cast<int64_t>(raw));
    std::memset(block, 0xAB, c.size);  // every byte asked for is usable
    JobMemory::Free(block);
    EXPECT_EQ(Memory().GetRegionAllocatedBytes(), before);
  }
  EXPECT_EQ(JobMemory::Alloc(16, size_t(1) << 40), nullptr);  // no such alignment
  EXPECT_EQ(JobMemory::Alloc(UINT32_MAX, 16), nullptr);        // the total must fit in 32 bits
}

TEST_F(JobMemoryTest, OverflowGoesToTheMainHeapAndIsCounted) {
  std::vector<void*> regionBlocks;
  void* overflow = nullptr;
  for (int i = 0; i < 16 && !overflow; ++i) {
    void* block = JobMemory::Alloc(1024 * 1024, 16);
    ASSERT_NE(block, nullptr);
    if (JobMemory::IsInRegion(block))
      regionBlocks.push_back(block);
    else
      overflow = block;
  }
  ASSERT_NE(overflow, nullptr);  // 8 MiB hold fewer than 8 such blocks
  EXPECT_LT(regionBlocks.size(), 8u);
  EXPECT_GE(Memory().GetPeakRegionBytes(), regionBlocks.size() * JobMemory::GetRawSize(regionBlocks[0]));

  const uint32_t raw = static_cast<uint32_t>(JobMemory::GetRawSize(overflow));
  EXPECT_EQ(Memory().GetMainHeapBytes(), raw);
  EXPECT_EQ(Memory().GetPeakMainHeapBytes(), raw);
  const int64_t heapBefore = MainHeap::GetAllocatedBytes();
  JobMemory::Free(overflow);
  EXPECT_LT(MainHeap::GetAllocatedBytes(), heapBefore);
  EXPECT_EQ(Memory().GetMainHeapBytes(), 0u);
  EXPECT_EQ(Memory().GetPeakMainHeapBytes(), raw);  // the peak stays
  for (void* block : regionBlocks) JobMemory::Free(block);
}

TEST_F(JobMemoryTest, ListFreesItsBlocksTogetherOrOneByOne) {
  const int64_t baseline = Memory().GetRegionAllocatedBytes();
  JobMemoryList list;
  void* a = list.Alloc(100, 16);
  void* b = list.Alloc(200, 32);
  void* c = list.Alloc(300, 64);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(list.GetCount(), 3);
  JobMemory::Free(b);  // leaves the list first
  EXPECT_EQ(list.GetCount(), 2);
  void* plain = JobMemory::Alloc(50, 16);  // not in the list
  list.FreeAll();
  EXPECT_EQ(list.GetCount(), 0);
  JobMemory::Free(plain);
  EXPECT_EQ(Memory().GetRegionAllocatedBytes(), baseline);

  {
    JobMemoryList scoped;
    ASSERT_NE(scoped.Alloc(1000, 16), nullptr);
  }  // the destructor frees what is left
  EXPECT_EQ(Memory().GetRegionAllocatedBytes(), baseline);
}

TEST_F(JobMemoryTest, SharedBufferIsFreedByItsLastRelease) {
  const int64_t baseline = Memory().GetRegionAllocatedBytes();
  {
    JobMemoryBuffer buffer;
    EXPECT_EQ(buffer.Get(), nullptr);
    void* first = buffer.Allocate(256, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(buffer.GetRefCount(), 1);
    const int64_t oneBlock = Memory().GetRegionAllocatedBytes();
    // A second Allocate frees the old block first.
    void* second = buffer.Allocate(256, 16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Memory().GetRegionAllocatedBytes(), oneBlock);
    EXPECT_EQ(buffer.AddRef(), second);
    EXPECT_EQ(buffer.GetRefCount(), 2);
    buffer.Release();
    EXPECT_EQ(buffer.Get(), second);
    buffer.Release();
    EXPECT_EQ(buffer.Get(), nullptr);
    EXPECT_EQ(Memory().GetRegionAllocatedBytes(), baseline);
    ASSERT_NE(buffer.Allocate(64, 16), nullptr);
  }  // the destructor frees a held block
  EXPECT_EQ(Memory().GetRegionAllocatedBytes(), baseline);
}

TEST_F(JobMemoryTest, ConcurrentAllocationsKeepTheCountsExact) {
  const int64_t baseline = Memory().GetRegionAllocatedBytes();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      JobMemoryList list;
      for (int i = 0; i < 400; ++i) {
        const size_t size = 16 + static_cast<size_t>((i * 37 + t * 11) % 3000);
        void* block = (i % 3 == 0) ? list.Alloc(size, 32) : JobMemory::Alloc(size, 16);
        ASSERT_NE(block, nullptr);
        std::memset(block, t, size);
        if (i % 3 != 0) JobMemory::Free(block);
      }
      list.FreeAll();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Memory().GetRegionAllocatedBytes(), baseline);
  EXPECT_EQ(Memory().GetMainHeapBytes(), 0u);
}
