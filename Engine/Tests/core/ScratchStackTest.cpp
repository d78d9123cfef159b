/*
 * Exercises the per-thread scratch stack, a bump allocator whose mark rises with each successful
 * allocation and falls when it is rewound. Most tests run inside RunOnEngineThread, whose first
 * argument sets the stack size, so they start from a fresh stack and cannot disturb one another.
 * The steps within a test share that stack and depend on their order. Locking the top lends out
 * the free space without moving the mark, and allocation is refused until it is unlocked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "core/ScratchStack.h"
#include "platform/base/Thread.h"
#include "support/RunOnEngineThread.h"

namespace {

// Distance from the start of the buffer, which makes the expected positions independent of where
// the buffer lies in memory.
uintptr_t Offset(const void* p, const ScratchStack* stack) {
  return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(stack->mpBuffer);
}

}  // namespace

TEST(ScratchStack, AllocationsFollowTheMarkAndAlignment) {
  ASSERT_TRUE(RunOnEngineThread(128, [] {
    ScratchStack* stack = ScratchStack::GetCurrent();
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->mpBuffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack->mpBuffer) % 32, 0u);
    EXPECT_EQ(ScratchStack::GetCapacity(), 128u);
    // The rows run in order on one stack, each starting from the mark the row before left. For {1,
    // 32} the mark 8 rounds up to 32 and ends at 33; {0, 8} then rounds 33 up to 40.
    const struct {
      size_t size, alignment;
      bool fits;
      uintptr_t offset;  // where the block starts
      uint32_t mark;     // the mark afterwards
    } cases[] = {
        {3, 1, true, 0, 3},       // a fresh stack starts at offset 0
        {4, 4, true, 4, 8},       // rounded up to the alignment
        {1, 32, true, 32, 33},
        {0, 8, true, 40, 40},     // an empty block only aligns the mark
        {100, 1, false, 0, 40},   // does not fit: null, mark unchanged
        {88, 1, true, 40, 128},   // fills the stack exactly
        {1, 1, false, 0, 128},
        {0, 1, true, 128, 128},   // an empty block at the very end still fits
    };
    for (const auto& c : cases) {
      void* p = ScratchStack::Alloc(c.size, c.alignment);
      EXPECT_EQ(p != nullptr, c.fits) << c.size << "/" << c.alignment;
      if (p) {
        EXPECT_EQ(Offset(p, stack), c.offset) << c.size << "/" << c.alignment;
      }
      EXPECT_EQ(ScratchStack::GetMark(), c.mark) << c.size << "/" << c.alignment;
    }
    EXPECT_EQ(ScratchStack::GetFree(), 0u);
  }));
}

TEST(ScratchStack, LargeAlignmentsAndSizesNeverOverrun) {
  ASSERT_TRUE(RunOnEngineThread(4096, [] {
    ScratchStack::Alloc(1, 1);
    // The buffer is aligned to 32 bytes, so rounding the offset alone would not guarantee 256. The
    // address itself has to be rounded.
    void* p = ScratchStack::Alloc(16, 256);  // above the buffer's own alignment
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
    const uint32_t mark = ScratchStack::GetMark();
    // Adding SIZE_MAX to the mark wraps round to mark - 1, which would look like a fit. Such
    // requests must be refused without moving the mark.
    EXPECT_EQ(ScratchStack::Alloc(SIZE_MAX, 1), nullptr);
    EXPECT_EQ(ScratchStack::Alloc(1, SIZE_MAX), nullptr);
    EXPECT_EQ(ScratchStack::GetMark(), mark);
  }));
}

TEST(ScratchStack, MarksRewindAndStayWithinTheBuffer) {
  ASSERT_TRUE(RunOnEngineThread(64, [] {
    void* first = ScratchStack::Alloc(16, 4);
    {
      // Remembers the mark when constructed and restores it at the end of the scope, which
      // releases the 40 bytes taken inside.
      ScratchMark mark;
      EXPECT_EQ(mark.GetMark(), 16u);
      ASSERT_NE(ScratchStack::Alloc(40, 4), nullptr);
      EXPECT_EQ(ScratchStack::GetMark(), 56u);
    }
    EXPECT_EQ(ScratchStack::GetMark(), 16u);
    EXPECT_EQ(ScratchStack::Alloc(48, 1), static_cast<uint8_t*>(first) + 16);  // reused
    // Capacity minus mark would wrap to a huge unsigned number here, so GetFree has to answer 0.
    // Even an empty block is refused, unlike one exactly at the end.
    ScratchStack::SetMark(1000);  // past the end: the stack reads as full
    EXPECT_EQ(ScratchStack::GetFree(), 0u);
    EXPECT_EQ(ScratchStack::Alloc(0, 1), nullptr);
    EXPECT_EQ(ScratchStack::LockTop(), nullptr);
    ScratchStack::SetMark(0);
    EXPECT_EQ(ScratchStack::GetFree(), 64u);
  }));
}

TEST(ScratchStack, LockTopBlocksAllocationUntilUnlock) {
  ASSERT_TRUE(RunOnEngineThread(256, [] {
    ScratchStack::Alloc(10, 1);
    const uint32_t free = ScratchStack::GetFree();
    EXPECT_EQ(free, 246u);
    auto* top = static_cast<uint8_t*>(ScratchStack::LockTop());
    ASSERT_EQ(top, ScratchStack::GetCurrent()->mpBuffer + 10);
    EXPECT_TRUE(ScratchStack::IsLocked());
    for (uint32_t i = 0; i < free; ++i) top[i] = 0xAB;  // the whole free space is writable
    EXPECT_EQ(ScratchStack::Alloc(1, 1), nullptr);
    EXPECT_EQ(ScratchStack::GetFree(), 0u);
    EXPECT_EQ(ScratchStack::LockTop(), nullptr);  // a nested writer gets nothing
    EXPECT_TRUE(ScratchStack::IsLocked());
    ScratchStack::Unlock();
    EXPECT_FALSE(ScratchStack::IsLocked());
    // The lock never moved the mark, so the next block starts where the locked space did and
    // overwrites what was written there.
    EXPECT_EQ(ScratchStack::Alloc(1, 1), top);
  }));
}

TEST(ScratchStack, CreateAndDestroyOnTheCallingThread) {
  ASSERT_TRUE(RunOnEngineThread(0, [] {
    // A scratch size of 0 gives the thread no stack: everything answers 0 or null.
    EXPECT_EQ(ScratchStack::GetCapacity(), 0u);
    EXPECT_EQ(ScratchStack::Alloc(1, 1), nullptr);
    EXPECT_EQ(ScratchStack::LockTop(), nullptr);
    EXPECT_EQ(ScratchStack::GetFree(), 0u);
    EXPECT_FALSE(ScratchStack::Create(0));
    EXPECT_FALSE(ScratchStack::Create(-5));
    // Create works here because an engine thread has a ScratchStack object even when it has no
    // buffer. Sizes of 0 or less are refused.
    EXPECT_TRUE(ScratchStack::Create(100));
    EXPECT_FALSE(ScratchStack::Create(200));  // one stack per thread
    EXPECT_EQ(ScratchStack::GetCapacity(), 100u);
    ScratchStack::Alloc(50, 1);
    // Left locked and partly used on purpose: Destroy must clear the mark and the lock along with
    // the buffer, or the next Create would inherit them.
    ScratchStack::LockTop();
    ScratchStack::Destroy();
    const ScratchStack* stack = ScratchStack::GetCurrent();
    EXPECT_EQ(stack->mpBuffer, nullptr);
    EXPECT_EQ(stack->mCapacity, 0u);
    EXPECT_EQ(stack->mMark, 0u);
    EXPECT_EQ(stack->mbLocked, 0);
    EXPECT_TRUE(ScratchStack::CreateMain());
    EXPECT_EQ(ScratchStack::GetCapacity(), 4u * 1024 * 1024);
  }));  // the thread frees the stack it ends with (LeakSanitizer checks)
}

// A thread started directly through std::thread has no ScratchStack object at all, so GetCurrent
// is null and Create cannot succeed. The calls must still return quietly, and the 5 added to the
// counter is dropped.
TEST(ScratchStack, ThreadWithoutBlockHasNoStack) {
  Thread::InitializeThreadData();
  std::thread foreign([] {
    EXPECT_EQ(ScratchStack::GetCurrent(), nullptr);
    EXPECT_FALSE(ScratchStack::Create(64));
    EXPECT_EQ(ScratchStack::Alloc(1, 1), nullptr);
    EXPECT_EQ(ScratchStack::GetMark(), 0u);
    EXPECT_EQ(ScratchStack::GetFree(), 0u);
    EXPECT_EQ(ScratchStack::LockTop(), nullptr);
    EXPECT_FALSE(ScratchStack::IsLocked());
    ScratchStack::SetMark(5);
    ScratchStack::AddCounterB(5);
    EXPECT_EQ(ScratchStack::TakeCounterB(), 0u);
    ScratchStack::Destroy();
  });
  foreign.join();
}

// Taking a counter returns its sum and sets it to 0, so the second take finds nothing. Counter A
// stays at 0 while B is added to.
TEST(ScratchStack, CountersAreTakenAndReset) {
  ASSERT_TRUE(RunOnEngineThread(64, [] {
    ScratchStack::AddCounterB(100);
    ScratchStack::AddCounterB(28);
    EXPECT_EQ(ScratchStack::TakeCounterB(), 128u);
    EXPECT_EQ(ScratchStack::TakeCounterB(), 0u);
    EXPECT_EQ(ScratchStack::TakeCounterA(), 0u);
  }));
}
