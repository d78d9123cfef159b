// The cloud file system's synchronisation state and its transfer cancel flag,
// which the transfer thread reads while scripts set it.
#include <gtest/gtest.h>

#include <thread>

#include "online/SyncFs.h"

namespace {

TEST(SyncFs, OnlyASucceededSynchronisationCountsAsSynced) {
  SyncFs::FileSystem fs;
  EXPECT_FALSE(fs.IsSynced()) << "never synchronised";
  const struct {
    int32_t mState;
    bool mSynced;
  } cases[] = {{SyncFs::FileSystem::eState_Synced, true},
               {SyncFs::FileSystem::eState_Failed, false},
               {SyncFs::FileSystem::eState_New, false}};
  for (const auto& c : cases) {
    fs.SetState(c.mState);
    EXPECT_EQ(fs.IsSynced(), c.mSynced) << c.mState;
  }
}

TEST(SyncFs, TheCancelFlagIsSeenByTheTransferThread) {
  SyncFs::SetCancelRequested(false);
  EXPECT_FALSE(SyncFs::IsCancelRequested());
  std::thread transfer([] {
    while (!SyncFs::IsCancelRequested()) std::this_thread::yield();
  });
  SyncFs::SetCancelRequested(true);
  transfer.join();
  EXPECT_TRUE(SyncFs::IsCancelRequested());
  SyncFs::SetCancelRequested(false);
  EXPECT_FALSE(SyncFs::IsCancelRequested());
}

}  // namespace
