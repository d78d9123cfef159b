/*
 * Checks an allocator that serves small requests from one fixed region, passes on what does not
 * fit to the main heap, and is shared by threads. The counters are shared too, so the tests
 * compare readings taken before and after, and release what they take.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/MainHeap.h"
#include "core/StringHeap.h"
#include "core/Tlsf.h"

TEST(StringHeap, SmallBuffersComeFromTheRegionAndAreCounted) {
  char* a = static_cast<char*>(StringHeap::Allocate(6));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(StringHeap::IsInRegion(a));
  std::memcpy(a, "hello", 6);
  int64_t inUse = StringHeap::GetBytesInUse();
  char* b = static_cast<char*>(StringHeap::Allocate(100));
  ASSERT_NE(b, nullptr);
  // The count grows by the size of the block handed out, which may exceed the 100 bytes asked for.
  EXPECT_EQ(StringHeap::GetBytesInUse() - inUse, (int64_t)tlsf_block_size(b));
  EXPECT_GE(StringHeap::GetPeakBytesInUse(), StringHeap::GetBytesInUse());
  StringHeap::Deallocate(b, 100);
  EXPECT_EQ(StringHeap::GetBytesInUse(), inUse);
  EXPECT_STREQ(a, "hello");
  StringHeap::Deallocate(a, 6);
  StringHeap::Deallocate(nullptr, 0);
}

TEST(StringHeap, WhatDoesNotFitGoesToTheMainHeapAndBack) {
  // The region's pool holds 1 MiB less the control structure and the pool
  // overhead; a request that size cannot fit.
  const size_t pool = StringHeap::kRegionSize - tlsf_size() - tlsf_pool_overhead();
  // 1048576 - 1042544 leaves 6032 bytes for the control structure and the overhead, so a change in
  // either shows up here.
  EXPECT_EQ(pool, 1042544u);
  // The region itself comes from the main heap on first use: take it first.
  StringHeap::Deallocate(StringHeap::Allocate(1), 1);
  int64_t heap = MainHeap::GetAllocatedBytes();
  int64_t inUse = StringHeap::GetBytesInUse();
  void* big = StringHeap::Allocate(pool);
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(StringHeap::IsInRegion(big));
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - heap, (int64_t)MainHeap::GetBlockSize(big));
  EXPECT_EQ(StringHeap::GetBytesInUse(), inUse);
  std::memset(big, 'x', pool);
  StringHeap::Deallocate(big, pool);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), heap);
}

TEST(StringHeap, ThreadsShareIt) {
  int64_t inUse = StringHeap::GetBytesInUse();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      std::vector<char*> held;
      for (int i = 0; i < 5000; ++i) {
        size_t n = 1 + (size_t)((i * 37 + t) % 200);
        char* p = static_cast<char*>(StringHeap::Allocate(n));
        std::memset(p, 'a' + t, n);
        held.push_back(p);
        if (held.size() > 50) {
          // The letter differs per thread, so a block handed to two threads at once could show the
          // wrong one here.
          EXPECT_EQ(held.front()[0], 'a' + t);
          // The size passed is 0 although the block was requested with n bytes, so release must
          // not depend on it.
          StringHeap::Deallocate(held.front(), 0);
          held.erase(held.begin());
        }
      }
      for (char* p : held) StringHeap::Deallocate(p, 0);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(StringHeap::GetBytesInUse(), inUse);
}
