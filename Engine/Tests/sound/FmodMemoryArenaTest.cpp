// The sound library's memory arena: the library allocates from the 80 MiB
// region through the hooks, failures are reported once, a failed
// reallocation keeps its block counted, a thread first seen by the hooks
// gets one per-thread data block, and the region is given back only once
// the library holds nothing of it.
#include <gtest/gtest.h>

#include <thread>

#include "Sound/SoundCore.h"
#include "SoundLibraryTestSupport.h"
#include "platform/base/Thread.h"
#include "sound/FmodMemoryArena.h"

namespace FmodMemoryArenaTest {

using namespace SoundLibraryTest;

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread::GetThreadLocalData();  // the per-thread system, with this thread as its main one
    SoundLibraryControl::Reset();
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
    ASSERT_TRUE(InstallFmodMemoryHooks());
    FmodMemoryArena::TakeAllocationFailed();
  }
  void TearDown() override {
    if (FmodMemoryArena::IsInstalled()) {
      EXPECT_TRUE(ReleaseFmodMemory());
    }
    SoundLibraryControl::Reset();
  }
};

TEST_F(ArenaTest, TheLibraryAllocatesFromTheArenaUntilItLetsGo) {
  EXPECT_EQ(FmodMemoryArena::BytesInUse(), 0);
  EXPECT_FALSE(InstallFmodMemoryHooks());  // once
  FMOD::System* system = nullptr;
  ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
  ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  const int32_t empty = FmodMemoryArena::BytesInUse();
  EXPECT_GT(empty, 0);
  std::vector<uint8_t> wave = MakeWave(WaveSpec().Frames(48000));
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof(info);
  info.length = static_cast<uint32_t>(wave.size());
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
  EXPECT_GE(FmodMemoryArena::BytesInUse() - empty, 48000 * 4);  // the decoded frames
  EXPECT_EQ(FmodMemoryArena::BytesFree(), static_cast<int32_t>(FmodMemoryArena::kCapacity) -
                                              FmodMemoryArena::BytesInUse());
  // Not while the library holds blocks of the region.
  EXPECT_FALSE(ReleaseFmodMemory());
  EXPECT_TRUE(FmodMemoryArena::IsInstalled());
  ASSERT_EQ(system->release(), FMOD_OK);
  EXPECT_EQ(FmodMemoryArena::BytesInUse(), 0);
  EXPECT_GE(FmodMemoryArena::PeakBytesInUse(), empty + 48000 * 4);
  EXPECT_TRUE(ReleaseFmodMemory());
  EXPECT_FALSE(FmodMemoryArena::IsInstalled());
}

TEST_F(ArenaTest, FailuresAreReportedOnceAndAFailedReallocationKeepsItsBlock) {
  // More than the region: refused, reported once.
  EXPECT_EQ(SoundCore::Alloc(FmodMemoryArena::kCapacity, FMOD_MEMORY_NORMAL, "test"), nullptr);
  EXPECT_TRUE(FmodMemoryArena::TakeAllocationFailed());
  EXPECT_FALSE(FmodMemoryArena::TakeAllocationFailed());

  void* block = SoundCore::Alloc(1000, FMOD_MEMORY_NORMAL, "test");
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 1000);
  const int32_t held = FmodMemoryArena::BytesInUse();
  EXPECT_GE(held, 1000 + 16);
  EXPECT_EQ(SoundCore::Realloc(block, FmodMemoryArena::kCapacity, FMOD_MEMORY_NORMAL, "test"), nullptr);
  EXPECT_TRUE(FmodMemoryArena::TakeAllocationFailed());
  EXPECT_EQ(FmodMemoryArena::BytesInUse(), held);  // the old block is still live and counted
  EXPECT_EQ(static_cast<uint8_t*>(block)[999], 0x5A);
  void* moved = SoundCore::Realloc(block, 4000, FMOD_MEMORY_NORMAL, "test");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(moved)[999], 0x5A);
  EXPECT_GT(FmodMemoryArena::BytesInUse(), held);
  SoundCore::Free(moved, FMOD_MEMORY_NORMAL, "test");
  EXPECT_EQ(FmodMemoryArena::BytesInUse(), 0);

  // The system callback's report reaches the loader the same way.
  NoteFmodOutOfMemory();
  EXPECT_TRUE(FmodMemoryArena::TakeAllocationFailed());
  EXPECT_FALSE(FmodMemoryArena::TakeAllocationFailed());
}

TEST_F(ArenaTest, AThreadFirstSeenByTheHooksGetsOnePerThreadBlock) {
  std::vector<void*> blocks(2, nullptr);
  bool hadBlock = true;
  std::thread foreign([&] {
    hadBlock = Thread::GetThreadLocalData() != nullptr;
    blocks[0] = SoundCore::Alloc(64, FMOD_MEMORY_NORMAL, "test");
    blocks[1] = SoundCore::Alloc(64, FMOD_MEMORY_NORMAL, "test");
  });
  foreign.join();
  EXPECT_FALSE(hadBlock);
  EXPECT_EQ(FmodMemoryArena::ForeignThreadCount(), 1);
  for (void* b : blocks) {
    EXPECT_NE(b, nullptr);
    SoundCore::Free(b, FMOD_MEMORY_NORMAL, "test");
  }
  // This thread had its block already.
  SoundCore::Free(SoundCore::Alloc(64, FMOD_MEMORY_NORMAL, "test"), FMOD_MEMORY_NORMAL, "test");
  EXPECT_EQ(FmodMemoryArena::ForeignThreadCount(), 1);
}

}  // namespace FmodMemoryArenaTest
