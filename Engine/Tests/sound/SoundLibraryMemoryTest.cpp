// Memory: every block the library takes goes through the installed hooks,
// FMOD_Memory_GetStats reports exactly those bytes, failed allocations
// answer FMOD_ERR_MEMORY and reach the system callback as an
// allocation-failed event.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "SoundLibraryTestSupport.h"

namespace SoundLibraryMemoryTest {

using namespace SoundLibraryTest;

struct Heap {
  std::mutex mMutex;
  std::map<void*, uint32_t> mBlocks;
  int64_t mBytes = 0;
  int32_t mAllocs = 0;
  int32_t mReallocs = 0;
  bool mRefuse = false;  // the hook itself answers null
};
Heap gHeap;

void* HookAlloc(uint32_t size, FMOD_MEMORY_TYPE, const char*) {
  std::lock_guard<std::mutex> lock(gHeap.mMutex);
  if (gHeap.mRefuse) return nullptr;
  void* block = std::malloc(size);
  gHeap.mBlocks[block] = size;
  gHeap.mBytes += size;
  gHeap.mAllocs++;
  return block;
}

void* HookRealloc(void* block, uint32_t size, FMOD_MEMORY_TYPE, const char*) {
  std::lock_guard<std::mutex> lock(gHeap.mMutex);
  if (gHeap.mRefuse) return nullptr;
  gHeap.mBytes -= gHeap.mBlocks[block];
  gHeap.mBlocks.erase(block);
  void* moved = std::realloc(block, size);
  gHeap.mBlocks[moved] = size;
  gHeap.mBytes += size;
  gHeap.mReallocs++;
  return moved;
}

void HookFree(void* block, FMOD_MEMORY_TYPE, const char*) {
  std::lock_guard<std::mutex> lock(gHeap.mMutex);
  gHeap.mBytes -= gHeap.mBlocks[block];
  gHeap.mBlocks.erase(block);
  std::free(block);
}

std::vector<FMOD_SYSTEM_CALLBACK_TYPE> gSystemEvents;
FMOD_RESULT OnSystem(FMOD::System*, FMOD_SYSTEM_CALLBACK_TYPE type, void*, void*, void*) {
  gSystemEvents.push_back(type);
  return FMOD_OK;
}

class MemoryTest : public SystemTest {
 protected:
  void SetUp() override {
    gSystemEvents.clear();
    {
      std::lock_guard<std::mutex> lock(gHeap.mMutex);
      gHeap.mRefuse = false;
      gHeap.mAllocs = 0;
    }
    ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, HookAlloc, HookRealloc, HookFree, FMOD_MEMORY_ALL), FMOD_OK);
    SystemTest::SetUp();
  }
  void TearDown() override {
    SystemTest::TearDown();
    EXPECT_EQ(gHeap.mBytes, 0);
    EXPECT_TRUE(gHeap.mBlocks.empty());
    EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL), FMOD_OK);
  }
  int32_t Current() {
    int32_t current = -1;
    EXPECT_EQ(FMOD_Memory_GetStats(&current, nullptr, false), FMOD_OK);
    return current;
  }
};

TEST_F(MemoryTest, TheStatisticsReportTheBytesTakenThroughTheHooks) {
  EXPECT_GT(gHeap.mAllocs, 0);  // the system and its master group
  EXPECT_EQ(Current(), gHeap.mBytes);

  // A second of 48 kHz mono: its decoded frames (4 bytes each) are charged as sample data.
  AddFile("a/1", MakeWave(WaveSpec().Frames(48000)));
  const int32_t before = Current();
  FMOD::Sound* sound = Open("a/1");
  Play(sound);
  const int32_t with = Current();
  EXPECT_EQ(with, gHeap.mBytes);
  EXPECT_GE(with - before, 48000 * 4);

  ASSERT_EQ(sound->release(), FMOD_OK);
  EXPECT_EQ(Current(), before);
  EXPECT_EQ(Current(), gHeap.mBytes);
  int32_t peak = 0;
  ASSERT_EQ(FMOD_Memory_GetStats(nullptr, &peak, true), FMOD_OK);
  EXPECT_GE(peak, with);
}

TEST_F(MemoryTest, HooksCannotChangeWhileBlocksAreOutAndNoPoolIsTaken) {
  static char pool[1024];
  EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, HookAlloc, HookRealloc, HookFree, FMOD_MEMORY_ALL),
            FMOD_ERR_INITIALIZED);
  EXPECT_EQ(FMOD_Memory_Initialize(pool, sizeof(pool), nullptr, nullptr, nullptr, FMOD_MEMORY_ALL),
            FMOD_ERR_UNSUPPORTED);
  EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, HookAlloc, nullptr, nullptr, FMOD_MEMORY_ALL),
            FMOD_ERR_INVALID_PARAM);  // an allocator without its free
}

TEST_F(MemoryTest, FailedAllocationsAnswerMemoryAndReachTheSystemCallback) {
  ASSERT_EQ(mSystem->setCallback(OnSystem, FMOD_SYSTEM_CALLBACK_DEVICELISTCHANGED | FMOD_SYSTEM_CALLBACK_DEVICELOST |
                                               FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED),
            FMOD_OK);
  AddFile("a/1", MakeWave(WaveSpec()));
  struct Case {
    const char* mWhat;
    bool mByInjection;  // the library's injection, or the hook answering null
  };
  for (const Case c : {Case{"injected", true}, Case{"hook refuses", false}}) {
    gSystemEvents.clear();
    if (c.mByInjection) {
      SoundLibraryControl::FailAllocations(1);
    } else {
      std::lock_guard<std::mutex> lock(gHeap.mMutex);
      gHeap.mRefuse = true;
    }
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(mSystem->createSound("a/1", FMOD_DEFAULT, nullptr, &sound), FMOD_ERR_MEMORY) << c.mWhat;
    EXPECT_EQ(sound, nullptr);
    {
      std::lock_guard<std::mutex> lock(gHeap.mMutex);
      gHeap.mRefuse = false;
    }
    EXPECT_TRUE(gSystemEvents.empty());  // reported by the next update, on the caller's thread
    ASSERT_EQ(mSystem->update(), FMOD_OK);
    ASSERT_EQ(gSystemEvents.size(), 1u) << c.mWhat;
    EXPECT_EQ(gSystemEvents[0], FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED);
    ASSERT_EQ(mSystem->update(), FMOD_OK);
    EXPECT_EQ(gSystemEvents.size(), 1u);  // once per failure
  }
  // Failures a later allocation does not see: the next open works.
  FMOD::Sound* sound = Open("a/1");
  EXPECT_EQ(sound->release(), FMOD_OK);
}

}  // namespace SoundLibraryMemoryTest
