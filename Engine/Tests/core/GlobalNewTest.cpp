/*
 * Checks that the global new and delete operators are served by MainHeap, through its block marker
 * and its count of allocated bytes. The tests cover plain, array, aligned, nothrow and sized
 * forms, the failure paths with and without a new handler, and use by standard containers on
 * several threads. The byte count is shared by the whole process, so tests that compare it read it
 * first and release everything before reading it again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/MainHeap.h"

namespace {

// Not inlined: the compiler would see a read before a new'd object.
__attribute__((noinline)) uint32_t MarkerOf(const void* block) {
  uint32_t marker;
  // The marker sits in the four bytes right before the block. Copying them avoids reading through
  // a pointer of another type.
  std::memcpy(&marker, static_cast<const unsigned char*>(block) - 4, 4);
  return marker;
}

struct alignas(64) CacheLine {
  char bytes[64];
};
// The alignment pads the size from 100 to 4096 bytes, so an array of three takes 12288.
struct alignas(4096) PageAligned {
  char bytes[100];
};

// A size whose raw request overflows: the heap refuses it without asking
// the C heap, so the failure paths run under every sanitizer.
size_t Impossible() {
  // Volatile hides the value from the compiler, which could otherwise judge the oversized request
  // at compile time.
  volatile size_t size = SIZE_MAX - 4;
  return size;
}

// Where a request that must fail stores its answer: the call's result is
// used, so an optimiser may not drop a call whose result is ignored.
void* volatile gRefused = nullptr;

int gHandlerCalls = 0;
void GiveUpOnSecondCall() {
  // operator new calls the handler and retries for as long as one is installed. Without removing
  // itself the handler would keep that loop running forever.
  if (++gHandlerCalls == 2) std::set_new_handler(nullptr);
}

}  // namespace

TEST(GlobalNew, NewAndDeleteUseTheMainHeap) {
  int64_t before = MainHeap::GetAllocatedBytes();
  char* p = new char[100];
  EXPECT_EQ(MarkerOf(p), MainHeap::kBlockMarker);
  // Compares with the block's own size, since the heap may account for more than the 100 bytes
  // asked for.
  EXPECT_EQ(MainHeap::GetAllocatedBytes() - before, (int64_t)MainHeap::GetBlockSize(p));
  delete[] p;
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), before);

  int* q = new int(7);
  EXPECT_EQ(MarkerOf(q), MainHeap::kBlockMarker);
  delete q;
}

TEST(GlobalNew, BlocksAreAlignedForTheirType) {
  std::vector<void*> blocks;
  for (size_t size = 0; size < 64; ++size) {
    void* p = ::operator new(size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    blocks.push_back(p);
  }
  // The blocks were pushed in order of size, so index i is also the size that sized delete must be
  // given.
  for (size_t i = 0; i < blocks.size(); ++i) ::operator delete(blocks[i], i);  // sized form

  auto line = std::make_unique<CacheLine>();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(line.get()) % 64, 0u);
  PageAligned* pages = new PageAligned[3];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % 4096, 0u);
  std::memset(pages, 1, sizeof(PageAligned) * 3);
  delete[] pages;
  void* nothrowAligned = ::operator new(10, std::align_val_t{128}, std::nothrow);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(nothrowAligned) % 128, 0u);
  ::operator delete(nothrowAligned, std::align_val_t{128}, std::nothrow);
}

TEST(GlobalNew, FailureThrowsAndTheNothrowFormsAnswerNull) {
  EXPECT_THROW(gRefused = ::operator new(Impossible()), std::bad_alloc);
  EXPECT_THROW(gRefused = ::operator new[](Impossible()), std::bad_alloc);
  EXPECT_THROW(gRefused = ::operator new(Impossible(), std::align_val_t{64}), std::bad_alloc);
  EXPECT_EQ(::operator new(Impossible(), std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](Impossible(), std::nothrow), nullptr);
  EXPECT_EQ(::operator new(Impossible(), std::align_val_t{64}, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](Impossible(), std::align_val_t{64}, std::nothrow), nullptr);
}

TEST(GlobalNew, TheNewHandlerRunsUntilItGivesUp) {
  gHandlerCalls = 0;
  std::set_new_handler(&GiveUpOnSecondCall);
  // The first attempt fails and the handler returns, the second fails and the handler removes
  // itself, and the next finds none and throws. That makes two calls.
  EXPECT_THROW(gRefused = ::operator new(Impossible()), std::bad_alloc);
  EXPECT_EQ(gHandlerCalls, 2);
  EXPECT_EQ(std::get_new_handler(), nullptr);
}

TEST(GlobalNew, NullDeletesAreIgnored) {
  int64_t before = MainHeap::GetAllocatedBytes();
  ::operator delete(nullptr);
  ::operator delete[](nullptr);
  ::operator delete(nullptr, std::align_val_t{32});
  ::operator delete(nullptr, size_t{8});
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), before);
}

TEST(GlobalNew, StandardLibraryUseAcrossThreads) {
  int64_t before = MainHeap::GetAllocatedBytes();
  {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::string> results(4);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t, &results] {
        std::map<int, std::string> m;
        // The 500 keys are each written six times with strings of 1 to 64 characters, so blocks of
        // many sizes are freed and replaced.
        for (int i = 0; i < 3000; ++i) m[i % 500] = std::string(i % 64 + 1, (char)('a' + t));
        std::shared_ptr<std::vector<int>> shared = std::make_shared<std::vector<int>>(1000, t);
        results[t] = m[499] + std::to_string((*shared)[999]);
      });
    }
    for (auto& th : threads) th.join();
    // The last character is the thread's number, read from the end of its shared vector.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(results[t].back(), '0' + t);
  }
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), before);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(GlobalNewDeathTest, OverrunsPastTheBlockAreCaught) {
  // The volatile pointer keeps the stray write from being optimised away. The expected text shows
  // that the byte after the block was marked as poisoned.
  EXPECT_DEATH(
      {
        char* volatile p = new char[10];
        p[10] = 1;
      },
      "use-after-poison");
}
#endif
