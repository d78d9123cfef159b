/*
 * Checks a scoped buffer that takes its bytes from the thread's scratch stack and falls back to
 * the heap when the stack cannot serve. The tests follow the stack mark before, during and after a
 * buffer's life, because a buffer must put the mark back where it found it. That works only when
 * buffers end in reverse order of creation, which nested scopes provide here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "core/ScratchStack.h"
#include "core/TempBuffer.h"
#include "platform/base/Thread.h"
#include "support/RunOnEngineThread.h"

namespace {

bool AllZero(const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Dirties the scratch space so zero-filling is observable.
void Scribble(uint32_t bytes) {
  // Restoring the mark releases the space but leaves the 0xCD bytes in place for the next
  // allocation to find.
  uint32_t mark = ScratchStack::GetMark();
  auto* p = static_cast<uint8_t*>(ScratchStack::Alloc(bytes, 1));
  for (uint32_t i = 0; i < bytes; ++i) p[i] = 0xCD;
  ScratchStack::SetMark(mark);
}

}  // namespace

TEST(TempBuffer, ComesFromScratchAndRewindsInReverseOrder) {
  ASSERT_TRUE(RunOnEngineThread(1024, [] {
    Scribble(1024);
    // Three bytes leave the mark unaligned. The words then start at 4 and end at 4 + 32 = 36,
    // while the buffer remembers 3, the mark before padding.
    ScratchStack::Alloc(3, 1);
    {
      TempBuffer words(TempBuffer::Words{8});
      EXPECT_FALSE(words.IsFromHeap());
      EXPECT_EQ(words.GetMark(), 3);
      EXPECT_EQ(words.GetSize(), 32);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(words.GetData()) % 4, 0u);
      EXPECT_TRUE(AllZero(words.GetData(), 32));
      {
        TempBuffer bytes(TempBuffer::Bytes{5});
        EXPECT_EQ(bytes.GetMark(), 36);
        EXPECT_TRUE(AllZero(bytes.GetData(), 5));
        TempBuffer raw(100, 16);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(raw.GetData()) % 16, 0u);
        EXPECT_EQ(ScratchStack::GetMark(), 148u);  // 36 + 5 = 41, rounded to 48, + 100
      }
      // raw is destroyed first and rewinds to 41, then bytes rewinds to 36.
      EXPECT_EQ(ScratchStack::GetMark(), 36u);
    }
    EXPECT_EQ(ScratchStack::GetMark(), 3u);
  }));
}

TEST(TempBuffer, FallsBackToTheHeapWhenScratchCannotServe) {
  ASSERT_TRUE(RunOnEngineThread(100, [] {
    ScratchStack::Alloc(60, 1);  // 40 bytes left
    {
      TempBuffer words(TempBuffer::Words{16});  // 64 bytes
      ASSERT_NE(words.GetData(), nullptr);
      EXPECT_TRUE(words.IsFromHeap());
      EXPECT_EQ(words.GetMark(), -1);
      EXPECT_TRUE(AllZero(words.GetData(), 64));
      EXPECT_EQ(ScratchStack::GetMark(), 60u);
    }
    EXPECT_EQ(ScratchStack::GetMark(), 60u);  // freed to the heap, stack untouched
    ScratchStack::LockTop();
    {
      // Eight bytes would fit in the 40 that are left, so the lock alone sends this request to the
      // heap.
      TempBuffer locked(8, 4);  // a locked stack serves nobody
      EXPECT_TRUE(locked.IsFromHeap());
    }
    ScratchStack::Unlock();
  }));
  Thread::InitializeThreadData();
  std::thread foreign([] {  // no per-thread block at all
    TempBuffer buffer(TempBuffer::Bytes{32});
    EXPECT_TRUE(buffer.IsFromHeap());
    EXPECT_TRUE(AllZero(buffer.GetData(), 32));
  });
  foreign.join();
}

TEST(TempBuffer, EmptyAndRefusedRequests) {
  ASSERT_TRUE(RunOnEngineThread(256, [] {
    const struct {
      int32_t size;
    } empties[] = {{0}, {-1}, {INT32_MIN}};
    for (const auto& c : empties) {
      TempBuffer buffer(c.size, 4);
      EXPECT_EQ(buffer.GetData(), nullptr) << c.size;
      EXPECT_EQ(buffer.GetSize(), 0) << c.size;
      EXPECT_EQ(buffer.GetMark(), -1) << c.size;
    }
    // INT32_MAX words of four bytes exceed a 32-bit size. The request must be refused before the
    // multiplication wraps to a small number.
    TempBuffer tooMany(TempBuffer::Words{INT32_MAX});  // the byte count would overflow
    EXPECT_EQ(tooMany.GetData(), nullptr);
    EXPECT_EQ(ScratchStack::GetMark(), 0u);

    TempBuffer buffer;
    void* data = buffer.Allocate(16, 4);
    ASSERT_NE(data, nullptr);
    // Accepting a second request would lose the first pointer and its mark, so Free has to come
    // first.
    EXPECT_EQ(buffer.Allocate(32, 4), nullptr);  // already holds data: nothing changes
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetSize(), 16);
    EXPECT_EQ(ScratchStack::GetMark(), 16u);
    buffer.Free();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_EQ(buffer.GetMark(), -1);
    EXPECT_EQ(ScratchStack::GetMark(), 0u);
    buffer.Free();  // nothing when empty
    EXPECT_EQ(ScratchStack::GetMark(), 0u);
  }));
}
