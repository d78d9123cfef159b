/*
 * Runs the three allocators through their common interface on a thread with a 64-byte scratch
 * stack, checking where memory comes from and what Free does.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/R7Allocator.h"
#include "core/ScratchStack.h"
#include "support/RunOnEngineThread.h"

TEST(R7Allocator, EachImplementationServesFromItsSource) {
  ASSERT_TRUE(RunOnEngineThread(64, [] {
    R7FastTempAllocator fast;
    R7HeapAllocator heap;
    R7NullAllocator none;
    IR7Allocator* allocators[] = {&fast, &heap, &none};

    ScratchStack::Alloc(1, 1);
    void* scratch = allocators[0]->Alloc(20);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch) % 4, 0u);
    // The one-byte block above left the mark at 1. It rounds up to 4, and 20 bytes more make 24.
    EXPECT_EQ(ScratchStack::GetMark(), 24u);
    allocators[0]->Free(scratch);  // memory stays until the stack is rewound
    EXPECT_EQ(ScratchStack::GetMark(), 24u);
    EXPECT_EQ(allocators[0]->Alloc(100), nullptr);  // does not fit: no fallback

    void* block = allocators[1]->Alloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);
    allocators[1]->Free(block);  // LeakSanitizer checks it went back

    EXPECT_EQ(allocators[2]->Alloc(4), nullptr);
    allocators[2]->Free(nullptr);
  }));
}
