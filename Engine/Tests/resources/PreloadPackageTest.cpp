// Preload packages: which resources a scene or dialog package hands to the
// asynchronous loader, with which delays, and how the recently preloaded
// dialog nodes are remembered; and the stored form of the package records.
//
// The "Load" pool is parked for the whole test, so every queued load stays in
// the loader's heap, where its priority (game time + delay) is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "handles/FrameCounters.h"
#include "handles/HandleTestSupport.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncLoadManager.h"
#include "resources/PreloadPackage.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using hndtest::HandleFixture;
using hndtest::TestResource;
using namespace PreloadPackage;

constexpr uint64_t kUnregisteredType = 0x5A5AA5A512345678ull;  // no registered type has this name Symbol

// The name hash of the test resource's type. Keys that carry it resolve to a type the engine
// knows, so the preload code can make a handle record for them and queue a load.
uint64_t RegisteredType() { return GetTypeDescription<TestResource>()->mHash.GetCRC(); }

// The default type is looked up anew on each call that leaves it out, so such a call needs
// TestResource's type to be described already. The stored-form tests pass plain numbers instead,
// because a key is written and compared without its type being looked up.
ResourceKey Key(const std::string& name, uint64_t type = RegisteredType()) {
  ResourceKey key;
  key.mResourceName = Symbol(name.c_str());
  key.mMetaClassDescriptionCrc = type;
  return key;
}

// The expected delays below follow from the earliest time alone. The latest time is there to fill
// the record and to be checked after a read.
RuntimeDataDialog::DialogResourceInfo Seen(const ResourceKey& key, float earliest, float latest) {
  RuntimeDataDialog::DialogResourceInfo info;
  info.mResourceKey = key;
  info.mResourceSeenTimes.mfEarliest = earliest;
  info.mResourceSeenTimes.mfLatest = latest;
  return info;
}

// The id is the hash of the text, so the same text gives the same id in any package. The list of
// recent nodes holds ids and not packages, so a test that reuses an id within the last five
// preloads would see its request skipped.
DlgObjID Id(const std::string& name) { return DlgObjID(Symbol(name.c_str())); }

// Runs the real loader with its worker stopped, so a preload has a result that can be read at
// leisure: the number of waiting loads and the priority of each. Every test starts with a
// recent-node list that holds only filler ids.
class PreloadPackageTest : public HandleFixture {
 protected:
  // The order matters: the pool must exist before it can be suspended, and it is suspended before
  // the loader starts, so no load can be taken off the heap before a test has looked at it. The
  // clock is read last, as the zero point for QueuedDelay.
  void SetUp() override {
    HandleFixture::SetUp();
    ThreadPool::CreateDefaultPools(2);  // one "Load" worker, parked below
    ThreadPool::GetDefaultPool(ThreadPool::eLoad)->Suspend();
    AsyncLoadManager::Initialize();
    ForgetRecentNodes();
    mNow = FrameTimer::Get().GetTotalTime();
  }

  // Undoes SetUp from the end. The worker runs again before the loader shuts down and the pools
  // are destroyed, and the handle table's fixture goes last because queued loads refer to its
  // records.
  void TearDown() override {
    ThreadPool::GetDefaultPool(ThreadPool::eLoad)->Resume();
    AsyncLoadManager::Shutdown();
    ThreadPool::DestroyDefaultPools();
    HandleFixture::TearDown();
  }

  // The queue lives for the whole run: push it full of ids no test uses.
  static void ForgetRecentNodes() {
    // Numbers the calls so that each one uses new ids. A filler id from an earlier call could
    // still be remembered, and its request would then be skipped without pushing anything out,
    // leaving an earlier test's node in the queue.
    static int sRound = 0;
    RuntimeDataDialog filler;
    // One filler for each place in the queue pushes out whatever was there. The filler entries
    // have empty lists, so they are remembered but add no loads, and Waiting() still starts at 0.
    for (int i = 0; i < RuntimeDataDialog::kRecentNodeCount; ++i) {
      RuntimeDataDialog::DlgObjIdAndResourceVector entry;
      entry.mID = Id("filler-" + std::to_string(sRound) + "-" + std::to_string(i));
      filler.mDialogResourceVectors.Add(entry);
      ASSERT_TRUE(filler.PreloadNode(entry.mID, 0.0f, 0.0f, 0.0f, true, 1));
    }
    ++sRound;
  }

  // The delay of the queued load of a name, or NaN when none is queued.
  float QueuedDelay(const std::string& name) {
    // Looks the record up by the resource's name, the way the preload made it. Asking for a name
    // that was filtered out is a normal case and ends in NaN.
    HandleBase handle = HandleTable::Get()->FindHandleObjectInfo(ResourceAddress(Symbol(name.c_str())));
    HandleObjectInfo* info = handle.GetHandleObjectInfo();
    // A name without a record may come back as null or as the shared empty record, and neither can
    // have a load of its own.
    if (!info || info == EmptyRecord()) return NAN;
    // A record can exist without being in the heap; the loader then reports an infinite priority.
    // For a queued one, game time is taken off again: with mNow at 40 and a priority of 42.5 the
    // delay is 2.5.
    const float priority = AsyncLoadManager::Get()->GetPriority(info);
    return std::isinf(priority) ? NAN : priority - mNow;
  }
  // Counts all loads queued so far in the test, since the parked worker removes none. Tests with
  // several steps therefore compare it with an earlier reading.
  static int32_t Waiting() { return AsyncLoadManager::Get()->GetWaitingCount(); }

  // Total game time at the end of SetUp. QueuedDelay is exact only while the frame timer still
  // shows this value when the preload runs.
  float mNow = 0.0f;
};

// --- Scene packages -----------------------------------------------------------------------------

TEST_F(PreloadPackageTest, ScenePreloadQueuesEveryRegisteredKeyWithTheDelayAndBatchCount) {
  // The unregistered key stands between two good ones, so the test also shows that skipping it
  // does not end the walk through the list.
  RuntimeDataScene scene;
  scene.mResources.Add(Key("chair.hndres"));
  scene.mResources.Add(Key("ghost.unknown", kUnregisteredType));
  scene.mResources.Add(Key("table.hndres"));
  // Read before the preload, because the record's batch is the current number plus the count
  // passed in: at batch 7, a count of 3 marks the chair with 10.
  const int32_t batch = FrameCounters::GetPreloadBatchNumber();

  scene.Preload(2.5f, 3);

  EXPECT_EQ(Waiting(), 2);
  EXPECT_FLOAT_EQ(QueuedDelay("chair.hndres"), 2.5f);
  EXPECT_FLOAT_EQ(QueuedDelay("table.hndres"), 2.5f);
  EXPECT_FALSE(HandleTable::Get()->HasObject(ResourceAddress(Symbol("ghost.unknown"))))
      << "a key of an unregistered type makes no record";
  HandleBase chair = HandleTable::Get()->FindHandleObjectInfo(ResourceAddress(Symbol("chair.hndres")));
  EXPECT_EQ(chair.GetHandleObjectInfo()->mPreloadBatch, batch + 3);
}

// --- Dialog packages: one node ------------------------------------------------------------------

TEST_F(PreloadPackageTest, PreloadNodeFiltersByHorizonAndStartAndDelaysFromTheStart) {
  // One call of PreloadNode and its outcome. A horizon of 0 means no limit, as the first row shows
  // by keeping the resource at 15. Without mbIncludeEarlier, resources first seen before the start
  // are dropped; with it they are queued at 0 in the row that tries this.
  struct Case {
    const char* mName;
    float mDelay, mHorizon, mStart;
    bool mbIncludeEarlier;
    std::vector<float> mDelays;  // per resource first seen at 0, 5, 10, 10.5, 15; NaN: not queued
  };
  const float no = NAN;
  // A kept resource's delay is its earliest time, less the start, plus the given delay, and never
  // below 0. From 12.5 with delay 2, the resource at 15 gets 15 - 12.5 + 2 = 4.5; with delay -3
  // and start 0, the one at 0 is raised from -3 to 0 and the one at 5 gets 2.
  const Case cases[] = {
      {"everything", 1.0f, 0.0f, 0.0f, true, {1.0f, 6.0f, 11.0f, 11.5f, 16.0f}},
      {"horizon 10", 0.0f, 10.0f, 0.0f, true, {0.0f, 5.0f, 10.0f, no, no}},
      {"from 12.5 on", 2.0f, 0.0f, 12.5f, false, {no, no, no, no, 4.5f}},
      {"earlier ones at once", 0.0f, 0.0f, 12.5f, true, {0.0f, 0.0f, 0.0f, 0.0f, 2.5f}},
      {"negative delay clamps", -3.0f, 0.0f, 0.0f, true, {0.0f, 2.0f, 7.0f, 7.5f, 12.0f}},
      {"horizon and start", 0.5f, 10.0f, 5.0f, false, {no, 0.5f, 5.5f, no, no}},
  };
  // The times sit on and just beside the limits: 10 is kept by a horizon of 10 while 10.5 is not,
  // and 5 is kept by a start of 5. Both limits include their own value.
  const float earliest[] = {0.0f, 5.0f, 10.0f, 10.5f, 15.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // Records and queued loads carry over from one case to the next, and so do remembered nodes.
    // Without names of its own, a case would read the delays of an earlier one or have its node
    // skipped.
    const std::string prefix = std::string(c.mName) + "/";
    RuntimeDataDialog dialog;
    RuntimeDataDialog::DlgObjIdAndResourceVector node;
    node.mID = Id(prefix + "node");
    for (int i = 0; i < 5; ++i) {
      node.mVector.Add(Seen(Key(prefix + std::to_string(i) + ".hndres"), earliest[i], earliest[i] + 1.0f));
      // Each good resource has a twin of unknown type with the same earliest time, so the twin
      // passes the same time filter and only its type can keep it out.
      node.mVector.Add(Seen(Key(prefix + std::to_string(i) + ".unknown", kUnregisteredType), earliest[i], 20.0f));
    }
    dialog.mDialogResourceVectors.Add(node);
    const int32_t before = Waiting();

    EXPECT_TRUE(dialog.PreloadNode(node.mID, c.mDelay, c.mHorizon, c.mStart, c.mbIncludeEarlier, 1));

    int32_t expectedCount = 0;
    for (int i = 0; i < 5; ++i) {
      const float got = QueuedDelay(prefix + std::to_string(i) + ".hndres");
      if (std::isnan(c.mDelays[i])) {
        EXPECT_TRUE(std::isnan(got)) << "resource " << i << " should be left out";
      } else {
        ++expectedCount;
        EXPECT_FLOAT_EQ(got, c.mDelays[i]) << "resource " << i;
      }
      EXPECT_FALSE(HandleTable::Get()->HasObject(ResourceAddress(Symbol((prefix + std::to_string(i) + ".unknown").c_str()))));
    }
    // The loop above asks only for names it knows. The difference in the count also catches a load
    // queued twice or under another name.
    EXPECT_EQ(Waiting() - before, expectedCount);
    // New nodes are put at the front of the list, also when, as with a horizon, some of their
    // resources were left out.
    EXPECT_EQ(RuntimeDataDialog::GetRecentlyPreloaded().front(), node.mID);
  }
}

// The answer says whether the package has a list for the id, not whether anything was queued. The
// lists are searched in order and the first match ends the search.
TEST_F(PreloadPackageTest, PreloadNodeUsesTheFirstListOfAnIdAndAnswersFalseWithoutOne) {
  RuntimeDataDialog dialog;
  RuntimeDataDialog::DlgObjIdAndResourceVector first, second;
  first.mID = second.mID = Id("twice");
  first.mVector.Add(Seen(Key("first.hndres"), 0.0f, 1.0f));
  second.mVector.Add(Seen(Key("second.hndres"), 0.0f, 1.0f));
  dialog.mDialogResourceVectors.Add(first);
  dialog.mDialogResourceVectors.Add(second);
  // A copy is needed because the accessor gives access to the live queue, which later calls
  // change. Taking begin and end from two calls works for the same reason: both point into that
  // one queue.
  const std::vector<DlgObjID> recent(RuntimeDataDialog::GetRecentlyPreloaded().begin(),
                                     RuntimeDataDialog::GetRecentlyPreloaded().end());

  EXPECT_FALSE(dialog.PreloadNode(Id("absent"), 0.0f, 0.0f, 0.0f, true, 1));
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(std::vector<DlgObjID>(RuntimeDataDialog::GetRecentlyPreloaded().begin(),
                                  RuntimeDataDialog::GetRecentlyPreloaded().end()),
            recent)
      << "a node without a list is not remembered";

  EXPECT_TRUE(dialog.PreloadNode(Id("twice"), 0.0f, 0.0f, 0.0f, true, 1));
  EXPECT_FLOAT_EQ(QueuedDelay("first.hndres"), 0.0f);
  EXPECT_TRUE(std::isnan(QueuedDelay("second.hndres"))) << "the second entry of the id is never reached";
}

// Follows one node through the list of the last five: remembered, then the oldest of five, then
// pushed out. The priority of its single load shows at each point whether the request did any
// work.
TEST_F(PreloadPackageTest, ARecentlyPreloadedNodeIsSkippedUntilFiveOthersFollowed) {
  RuntimeDataDialog dialog;
  RuntimeDataDialog::DlgObjIdAndResourceVector node;
  node.mID = Id("repeat");
  // An earliest time of 4 gives 14 for the request with delay 10 and 4 for the later ones with
  // delay 0, so a request that is wrongly carried out shows up as a smaller number.
  node.mVector.Add(Seen(Key("line.hndres"), 4.0f, 6.0f));
  dialog.mDialogResourceVectors.Add(node);
  // These nodes have no resources, but a node with an empty list still takes a place in the queue,
  // which is all they are needed for.
  for (int i = 0; i < 5; ++i) {
    RuntimeDataDialog::DlgObjIdAndResourceVector other;
    other.mID = Id("other-" + std::to_string(i));
    dialog.mDialogResourceVectors.Add(other);
  }

  ASSERT_TRUE(dialog.PreloadNode(node.mID, 10.0f, 0.0f, 0.0f, true, 1));
  ASSERT_FLOAT_EQ(QueuedDelay("line.hndres"), 14.0f);
  // A second request would queue sooner; being remembered, it queues nothing.
  EXPECT_TRUE(dialog.PreloadNode(node.mID, 0.0f, 0.0f, 0.0f, true, 1));
  EXPECT_FLOAT_EQ(QueuedDelay("line.hndres"), 14.0f);

  // The queue is now full, from front to back: other-3, other-2, other-1, other-0, repeat.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(dialog.PreloadNode(Id("other-" + std::to_string(i)), 0.0f, 0.0f, 0.0f, true, 1));
  // A skipped request answers true and does not move the node to the front. It stays the oldest,
  // so other-4 pushes it out next; had it been moved, other-0 would be the one to go.
  EXPECT_TRUE(dialog.PreloadNode(node.mID, 0.0f, 0.0f, 0.0f, true, 1));
  EXPECT_FLOAT_EQ(QueuedDelay("line.hndres"), 14.0f) << "still among the last five";

  ASSERT_TRUE(dialog.PreloadNode(Id("other-4"), 0.0f, 0.0f, 0.0f, true, 1));
  // This refers to the live queue, so its checks have to come before the next PreloadNode call
  // changes it.
  const Deque<DlgObjID>& recent = RuntimeDataDialog::GetRecentlyPreloaded();
  ASSERT_EQ(recent.size(), 5u);
  EXPECT_EQ(recent.front(), Id("other-4"));
  EXPECT_EQ(recent.back(), Id("other-0")) << "the oldest was dropped";

  EXPECT_TRUE(dialog.PreloadNode(node.mID, 0.0f, 0.0f, 0.0f, true, 1));
  // The load was still waiting at 14, so this also shows that a new request brings a queued load
  // forward, here to 4.
  EXPECT_FLOAT_EQ(QueuedDelay("line.hndres"), 4.0f) << "preloaded again once forgotten";
}

// --- Dialog packages: entry points --------------------------------------------------------------

TEST_F(PreloadPackageTest, PreloadTakesTheNodesOwnListOrTheRestOfItsChain) {
  // Preload first looks for a list under the id itself. Failing that, it looks for a start offset
  // and preloads the chain named there from that time on, leaving out what came earlier.
  RuntimeDataDialog dialog;
  RuntimeDataDialog::DlgObjIdAndResourceVector chain, own;
  chain.mID = Id("chain");
  chain.mVector.Add(Seen(Key("intro.hndres"), 3.0f, 4.0f));
  chain.mVector.Add(Seen(Key("edge.hndres"), 12.5f, 13.0f));
  chain.mVector.Add(Seen(Key("late.hndres"), 20.0f, 25.0f));
  own.mID = Id("both");
  own.mVector.Add(Seen(Key("own.hndres"), 1.0f, 2.0f));
  dialog.mDialogResourceVectors.Add(chain);
  dialog.mDialogResourceVectors.Add(own);
  // Builds the entry that places a node inside a chain: the node's id, the id under which the
  // chain's list is stored, and the seconds from the chain's beginning to the node.
  auto offset = [](const char* id, const char* chainId, float seconds) {
    RuntimeDataDialog::DlgObjIdAndStartNodeOffset entry;
    entry.mID = Id(id);
    entry.mOffset.mStartNodeChain = Id(chainId);
    entry.mOffset.fStartTimeSeconds = seconds;
    return entry;
  };
  dialog.mStartNodeOffsets.Add(offset("inside", "chain", 12.5f));
  dialog.mStartNodeOffsets.Add(offset("both", "chain", 0.0f));
  // This offset names a chain that has no list, so the second lookup fails as well.
  dialog.mStartNodeOffsets.Add(offset("dangling", "no-such-chain", 0.0f));

  // An id with a list of its own uses it, even when it also has an offset.
  dialog.Preload(Id("both"), 0.5f, 0.0f, 1);
  EXPECT_EQ(Waiting(), 1);
  // The resource is first seen at 1 and the delay is 0.5, which gives 1.5. The count of 1 above
  // shows that the chain's three resources were not taken too.
  EXPECT_FLOAT_EQ(QueuedDelay("own.hndres"), 1.5f);

  // A node inside the chain: the chain's resources from 12.5 s on, delays counted from there.
  dialog.Preload(Id("inside"), 1.0f, 0.0f, 1);
  // The intro at 3 lies before the start at 12.5 and is dropped, not queued at once. The edge
  // resource, exactly at the start, gets 12.5 - 12.5 + 1 = 1, and the late one 20 - 12.5 + 1 =
  // 8.5.
  EXPECT_TRUE(std::isnan(QueuedDelay("intro.hndres")));
  EXPECT_FLOAT_EQ(QueuedDelay("edge.hndres"), 1.0f);
  EXPECT_FLOAT_EQ(QueuedDelay("late.hndres"), 8.5f);
  EXPECT_EQ(RuntimeDataDialog::GetRecentlyPreloaded().front(), Id("chain")) << "the chain is remembered";

  // Neither a list nor a usable offset: nothing queued, nothing remembered.
  const int32_t waiting = Waiting();
  // Covers both ways to fail: an id with no entry at all, and one whose offset leads to no list.
  // Preload returns nothing, so the unchanged count and front of the queue are the evidence.
  for (const char* id : {"nowhere", "dangling"}) {
    SCOPED_TRACE(id);
    dialog.Preload(Id(id), 0.0f, 0.0f, 1);
    EXPECT_EQ(Waiting(), waiting);
    EXPECT_EQ(RuntimeDataDialog::GetRecentlyPreloaded().front(), Id("chain"));
  }
}

TEST_F(PreloadPackageTest, PreloadThroughAnOffsetHonoursTheHorizonOnTheChainsOwnTimes) {
  RuntimeDataDialog dialog;
  RuntimeDataDialog::DlgObjIdAndResourceVector chain;
  chain.mID = Id("long-chain");
  chain.mVector.Add(Seen(Key("near.hndres"), 9.0f, 9.5f));
  // Seen from the node at 8 this resource is only 2.5 seconds away, within a horizon of 10. On the
  // chain's clock it is at 10.5, and that is the value compared.
  chain.mVector.Add(Seen(Key("far.hndres"), 10.5f, 11.0f));
  dialog.mDialogResourceVectors.Add(chain);
  RuntimeDataDialog::DlgObjIdAndStartNodeOffset entry;
  entry.mID = Id("mid-node");
  entry.mOffset.mStartNodeChain = chain.mID;
  entry.mOffset.fStartTimeSeconds = 8.0f;
  dialog.mStartNodeOffsets.Add(entry);

  dialog.Preload(Id("mid-node"), 0.0f, 10.0f, 1);
  // Kept, since 9 is within the horizon of 10. Its delay is still counted from the node: 9 - 8 =
  // 1.
  EXPECT_FLOAT_EQ(QueuedDelay("near.hndres"), 1.0f);
  EXPECT_TRUE(std::isnan(QueuedDelay("far.hndres"))) << "the horizon compares the chain time, not the offset one";
}

TEST_F(PreloadPackageTest, AStoredPackageWithTwoEmptyListsFindsNothing) {
  RuntimeDataDialog empty;
  RuntimeDataDialog read;
  // The package goes through a stream first, so the lookups run on lists as the reader leaves
  // them. The reader answers 1 on success.
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(empty), read), 1);
  const std::vector<DlgObjID> recent(RuntimeDataDialog::GetRecentlyPreloaded().begin(),
                                     RuntimeDataDialog::GetRecentlyPreloaded().end());
  for (const char* id : {"chain", "node", ""}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(read.PreloadNode(Id(id), 0.0f, 0.0f, 0.0f, true, 1));
    read.Preload(Id(id), 0.0f, 0.0f, 1);
  }
  // The null id takes the same path as an unknown one: no list, no offset, nothing queued or
  // remembered.
  read.Preload(DlgObjID::Null, 0.0f, 0.0f, 1);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_EQ(std::vector<DlgObjID>(RuntimeDataDialog::GetRecentlyPreloaded().begin(),
                                  RuntimeDataDialog::GetRecentlyPreloaded().end()),
            recent);
}

// --- The records' descriptions ------------------------------------------------------------------

class PreloadPackageTypeTest : public testing::Test {
 protected:
  // These tests describe, store and copy records without loading anything, so the type registry is
  // enough and no pool or loader is started.
  void SetUp() override { RegisterEngineTypes(); }
};

TEST_F(PreloadPackageTypeTest, DescriptionsNameTheirMembersInStoredOrder) {
  // What one type must report about itself. A null mpExt means that the type has no file
  // extension, as with the records that exist only inside a package.
  struct Row {
    MetaClassDescription* mpType;
    const char* mName;
    const char* mpExt;
    std::vector<std::string> mMembers;
  };
  using Dialog = RuntimeDataDialog;
  const Row rows[] = {
      {GetTypeDescription<ResourceKey>(), "PreloadPackage::ResourceKey", nullptr,
       {"mResourceName", "mMetaClassDescriptionCrc"}},
      {GetTypeDescription<ResourceSeenTimes>(), "PreloadPackage::ResourceSeenTimes", nullptr, {"mfEarliest", "mfLatest"}},
      {GetTypeDescription<StartNodeOffset>(), "PreloadPackage::StartNodeOffset", nullptr,
       {"mStartNodeChain", "fStartTimeSeconds"}},
      {GetTypeDescription<Dialog::DialogResourceInfo>(), "PreloadPackage::RuntimeDataDialog::DialogResourceInfo", nullptr,
       {"mResourceKey", "mResourceSeenTimes"}},
      {GetTypeDescription<Dialog::DlgObjIdAndResourceVector>(),
       "PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector", nullptr, {"mID", "mVector"}},
      {GetTypeDescription<Dialog::DlgObjIdAndStartNodeOffset>(),
       "PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset", nullptr, {"mID", "mOffset"}},
      {GetTypeDescription<RuntimeDataScene>(), "PreloadPackage::RuntimeDataScene", "preloadpackagerts", {"mResources"}},
      {GetTypeDescription<Dialog>(), "PreloadPackage::RuntimeDataDialog", "preloadpackagertd",
       {"mDialogResourceVectors", "mStartNodeOffsets"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mName);
    EXPECT_STREQ(row.mpType->GetTypeName().c_str(), row.mName);
    // The initialized flag is masked out because it tells of the description's state at run time.
    // No other flag may be set.
    EXPECT_EQ(row.mpType->mFlags & ~eMetaClassFlag_Initialized, 0u);
    if (row.mpExt) {
      EXPECT_STREQ(row.mpType->mpExt, row.mpExt);
      // The extension must also lead back to this same description, so two types cannot share one.
      EXPECT_EQ(MetaClassDescription::FindByExtension(row.mpExt), row.mpType);
    } else {
      EXPECT_EQ(row.mpType->mpExt, nullptr);
    }
    std::vector<std::string> members;
    // Members hang in a linked list whose order is the order they are stored in. Swapping two of
    // them would change the file format, hence the comparison as a list and not as a set.
    for (MetaMemberDescription* m = row.mpType->mpFirstMember; m; m = m->mpNextMember) {
      members.emplace_back(m->mpName);
      EXPECT_EQ(m->mFlags, 0u) << m->mpName;
    }
    EXPECT_EQ(members, row.mMembers);
  }
  typetest::ExpectContainerRow(GetTypeDescription<DCArray<ResourceKey>>(), "DCArray<PreloadPackage::ResourceKey>",
                               GetTypeDescription<ResourceKey>());
  typetest::ExpectContainerRow(GetTypeDescription<DCArray<Dialog::DialogResourceInfo>>(),
                               "DCArray<PreloadPackage::RuntimeDataDialog::DialogResourceInfo>",
                               GetTypeDescription<Dialog::DialogResourceInfo>());
  typetest::ExpectContainerRow(GetTypeDescription<DCArray<Dialog::DlgObjIdAndResourceVector>>(),
                               "DCArray<PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector>",
                               GetTypeDescription<Dialog::DlgObjIdAndResourceVector>());
  typetest::ExpectContainerRow(GetTypeDescription<DCArray<Dialog::DlgObjIdAndStartNodeOffset>>(),
                               "DCArray<PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset>",
                               GetTypeDescription<Dialog::DlgObjIdAndStartNodeOffset>());
}

// Shared by several tests, which rely on its two lists, the second left at its defaults, and its
// one offset. A change here also changes the block lengths in the byte-for-byte test. The type
// numbers need not belong to registered types.
RuntimeDataDialog SampleDialog() {
  RuntimeDataDialog dialog;
  RuntimeDataDialog::DlgObjIdAndResourceVector chain;
  chain.mID = Id("stored-chain");
  chain.mVector.Add(Seen(Key("a.chore", 0x1122334455667788ull), 0.25f, 3.0f));
  chain.mVector.Add(Seen(Key("b.wav", 0x8877665544332211ull), 7.5f, 9.0f));
  dialog.mDialogResourceVectors.Add(chain);
  dialog.mDialogResourceVectors.Add(RuntimeDataDialog::DlgObjIdAndResourceVector());
  RuntimeDataDialog::DlgObjIdAndStartNodeOffset offset;
  offset.mID = Id("stored-node");
  offset.mOffset.mStartNodeChain = chain.mID;
  offset.mOffset.fStartTimeSeconds = 12.5f;
  dialog.mStartNodeOffsets.Add(offset);
  return dialog;
}

TEST_F(PreloadPackageTypeTest, APackageReadsBackAsWrittenAndACutStreamFails) {
  RuntimeDataDialog dialog = SampleDialog();
  Ptr<DataStream> data = typetest::WriteBinary(dialog);
  ASSERT_TRUE(data);

  RuntimeDataDialog read;
  ASSERT_EQ(typetest::ReadBinary(data, read), 1);
  ASSERT_EQ(read.mDialogResourceVectors.GetSize(), 2);
  const auto& chain = read.mDialogResourceVectors[0];
  EXPECT_EQ(chain.mID, Id("stored-chain"));
  ASSERT_EQ(chain.mVector.GetSize(), 2);
  EXPECT_EQ(chain.mVector[1].mResourceKey.mResourceName, Symbol("b.wav"));
  EXPECT_EQ(chain.mVector[1].mResourceKey.mMetaClassDescriptionCrc, 0x8877665544332211ull);
  // Times are compared exactly: they are stored as their float bits, and no arithmetic touches
  // them on the way.
  EXPECT_EQ(chain.mVector[0].mResourceSeenTimes.mfEarliest, 0.25f);
  EXPECT_EQ(chain.mVector[1].mResourceSeenTimes.mfLatest, 9.0f);
  // The entry added with default values comes back as a null id with an empty list; it is not
  // dropped as being empty.
  EXPECT_TRUE(read.mDialogResourceVectors[1].mID.IsNull());
  EXPECT_EQ(read.mDialogResourceVectors[1].mVector.GetSize(), 0);
  ASSERT_EQ(read.mStartNodeOffsets.GetSize(), 1);
  EXPECT_EQ(read.mStartNodeOffsets[0].mID, Id("stored-node"));
  EXPECT_EQ(read.mStartNodeOffsets[0].mOffset.mStartNodeChain, Id("stored-chain"));
  EXPECT_EQ(read.mStartNodeOffsets[0].mOffset.fStartTimeSeconds, 12.5f);

  // Counts in a cut package point past its end: every cut fails to read.
  std::vector<uint8_t> bytes(data->GetSize());
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  // The stream was already read once above. The check on mProcessed makes sure that this read
  // still delivers every byte, as the cuts would otherwise start from incomplete data.
  ASSERT_TRUE(data->Read(op));
  ASSERT_EQ(op.mProcessed, bytes.size());
  // Tries lengths from half the size upwards in steps of 7, always short of the whole. For 200
  // bytes that would be 100, 107 and so on up to 198.
  for (size_t cut = bytes.size() / 2; cut < bytes.size(); cut += 7) {
    SCOPED_TRACE(cut);
    // Each cut gets a buffer of exactly its own length, which lives until the read in this pass is
    // over.
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    RuntimeDataDialog partial;
    EXPECT_NE(typetest::ReadBinary(CreateBufferStream(Symbol("cut.preloadpackagertd"), part.data(), part.size()), partial),
              1);
  }
}

TEST_F(PreloadPackageTypeTest, SettingTheNameKeepsItOnlyOnTheScenePackage) {
  String name("street.preloadpackagerts");
  RuntimeDataScene scene;
  scene.mResources.Add(Key("lamp.d3dmesh", 7));
  // The operation receives a pointer to the String as its argument, and the scene package keeps
  // the text in mName.
  EXPECT_EQ(typetest::RunOp(scene, eMetaOp_SetObjectName, &name), 1);
  EXPECT_STREQ(scene.mName.c_str(), "street.preloadpackagerts");
  RuntimeDataScene copy(scene);
  EXPECT_STREQ(copy.mName.c_str(), "street.preloadpackagerts");
  ASSERT_EQ(copy.mResources.GetSize(), 1);
  EXPECT_EQ(copy.mResources[0].mResourceName, Symbol("lamp.d3dmesh"));
  EXPECT_NE(copy.mResources.begin(), scene.mResources.begin()) << "the copy has storage of its own";

  // The name is no member: a stored scene package carries only its keys.
  Ptr<DataStream> data = typetest::WriteBinary(scene);
  RuntimeDataScene read;
  ASSERT_EQ(typetest::ReadBinary(data, read), 1);
  // The name has to be set again after each load, since the stream does not bring it back.
  EXPECT_STREQ(read.mName.c_str(), "");
  ASSERT_EQ(read.mResources.GetSize(), 1);
  EXPECT_EQ(read.mResources[0].mMetaClassDescriptionCrc, 7u);

  RuntimeDataDialog dialog = SampleDialog();
  String dialogName("intro.dlog.preloadpackagertd");
  // The dialog package accepts the operation too, answering 1, but its lists stay as they were.
  EXPECT_EQ(typetest::RunOp(dialog, eMetaOp_SetObjectName, &dialogName), 1);
  EXPECT_EQ(dialog.mDialogResourceVectors.GetSize(), 2);
  EXPECT_EQ(dialog.mStartNodeOffsets.GetSize(), 1);
}

TEST_F(PreloadPackageTypeTest, KeysDifferingOnlyInTypeAreNotEquivalent) {
  struct Case {
    ResourceKey mOther;
    bool mbEqual;
  };
  // The other types differ from this one in the upper half only or in the lower half only, so a
  // comparison that looked at just 32 of the 64 bits would fail one of the rows.
  const ResourceKey key = Key("door.chore", 0x1000000000000001ull);
  const Case cases[] = {
      {Key("door.chore", 0x1000000000000001ull), true},
      {Key("door.chore", 0x2000000000000001ull), false},
      {Key("door.chore", 0x1000000000000002ull), false},
      {Key("window.chore", 0x1000000000000001ull), false},
  };
  for (const Case& c : cases) {
    ResourceKey mine = key;
    EquivalenceInfo info;
    info.mpOtherObject = &c.mOther;
    // The return value says only that the comparison ran, and is 1 for unequal keys as well. The
    // verdict is in info.mbEqual.
    EXPECT_EQ(typetest::RunOp(mine, eMetaOp_Equivalence, &info), 1);
    EXPECT_EQ(info.mbEqual, c.mbEqual) << std::hex << c.mOther.mMetaClassDescriptionCrc;
  }
}

// The stored form of one object alone (no stream header), and its reading
// back as a stream whose stored types all match the running ones.
struct StoredBytes : RecordingMetaStream {
  explicit StoredBytes(typetest::Bytes bytes) : RecordingMetaStream(std::move(bytes)) {
    mFlags |= eStreamFlag_VersionsMatch;
    mStreamVersion = 5;
  }
};
// Gives the bytes of the object alone, in the form the byte-for-byte tests compare. It uses EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
template <class T>
typetest::Bytes WriteStored(T& object) {
  RecordingMetaStream out;
  EXPECT_EQ(Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &out), 1);
  return out.bytes;
}
// Reading can report success although the stream noted a fault on the way. Such a read gives -2,
// so callers need only compare with 1.
template <class T>
int32_t ReadStored(const typetest::Bytes& bytes, T& object) {
  StoredBytes in(bytes);
  const int32_t result = Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &in);
  return in.ReadFault() ? -2 : result;
}

// The spare word ahead of the lists is neither stored nor copied.
TEST_F(PreloadPackageTypeTest, ADialogPackageIsStoredInMemberOrderAndRoundTripsByteForByte) {
  using typetest::Expect;
  RuntimeDataDialog dialog = SampleDialog();
  // Any value other than 0 will do: it lets the checks below tell a copied word from one that was
  // left at its default.
  dialog.mSpareWord = 0xDEADBEEF;

  const typetest::Bytes written = WriteStored(dialog);
  const auto id = [](const char* name) { return Symbol(name).GetCRC(); };
  // Arrays: a block holding the count and the elements (elements carry no
  // block of their own); ids and records: a block each; numbers in place.
  const typetest::Bytes expected = Expect()
                                       .U32(112).U32(2)  // mDialogResourceVectors
                                       .U32(12).U64(id("stored-chain"))  // mID
                                       .U32(72).U32(2)  // mVector
                                       .U32(20).U64(id("a.chore")).U64(0x1122334455667788ull)  // mResourceKey
                                       .U32(12).F32(0.25f).F32(3.0f)  // mResourceSeenTimes
                                       .U32(20).U64(id("b.wav")).U64(0x8877665544332211ull)
                                       .U32(12).F32(7.5f).F32(9.0f)
                                       .U32(12).U64(DlgObjID::kNullValue)  // the second chain
                                       .U32(8).U32(0)
                                       .U32(40).U32(1)  // mStartNodeOffsets
                                       .U32(12).U64(id("stored-node"))  // mID
                                       .U32(20).U32(12).U64(id("stored-chain")).F32(12.5f)  // mOffset
                                       .b;
  // A block's length includes its own four bytes. An id takes 4 + 8 = 12 and a key 4 + 8 + 8 = 20;
  // the inner list is 4 + 4 + 2 * (20 + 12) = 72, and the outer one 4 + 4 + (12 + 72) + (12 + 8) =
  // 112.
  EXPECT_EQ(written, expected);

  RuntimeDataDialog read;
  read.mSpareWord = 5;
  ASSERT_EQ(ReadStored(written, read), 1);
  EXPECT_EQ(read.mSpareWord, 5u) << "not stored: reading leaves it alone";
  EXPECT_EQ(WriteStored(read), written);

  const RuntimeDataDialog copy(dialog);
  EXPECT_EQ(copy.mSpareWord, 0u);
  ASSERT_EQ(copy.mDialogResourceVectors.GetSize(), 2);
  EXPECT_NE(copy.mDialogResourceVectors[0].mVector.begin(), dialog.mDialogResourceVectors[0].mVector.begin())
      << "the inner lists are copies of their own";
  MetaClassDescription* type = GetTypeDescription<RuntimeDataDialog>();
  // Raw aligned memory for the type's own copy operation, which builds the object in place.
  // Destroy below ends the object without freeing memory, as fits storage on the stack.
  alignas(RuntimeDataDialog) unsigned char place[sizeof(RuntimeDataDialog)];
  type->CopyConstruct(place, &dialog);
  auto* made = reinterpret_cast<RuntimeDataDialog*>(place);
  EXPECT_EQ(made->mSpareWord, 0u);
  EXPECT_EQ(made->mStartNodeOffsets.GetSize(), 1);
  type->Destroy(made);
}

// --- The recorded package -----------------------------------------------------------------------

Definition SampleDefinition() {
  // Fills each of the five containers, so that an error in storing one of them changes the result.
  // Indexing with a new id inserts an entry, which is how "other" becomes a second, empty map.
  Definition package;
  DialogResourceMap& chain = package.mDialogResourceMaps[Id("chain")];
  ResourceSeenTimes times;
  times.mfEarliest = 1.5f;
  times.mfLatest = 4.0f;
  chain.mDialogMap[Key("a.chore", 11)] = times;
  chain.mAgentMap[Symbol("Bob")] = times;
  package.mDialogResourceMaps[Id("other")];
  package.mAgentResourceMaps[Symbol("Bob")].Add(Key("bob.skl", 22));
  StartNodeOffset offset;
  offset.mStartNodeChain = Id("chain");
  offset.fStartTimeSeconds = 2.0f;
  package.mStartNodeOffsets[Id("node")] = offset;
  package.mDefaultVisibleAgents.insert(Symbol("Bob"));
  package.mAgentDependencies[Symbol("Bob")].insert(Symbol("Hat"));
  return package;
}

TEST_F(PreloadPackageTypeTest, TheRecordedPackageIsDescribedAsAResourceOfFiveContainers) {
  using typetest::DescriptionRow;
  typetest::ExpectDescriptionRow(DescriptionRow{
      GetTypeDescription<Definition>(),
      "PreloadPackage::Definition",
      "preloadpackage",
      0,
      {{"mDialogResourceMaps", 0, "Map<DlgObjID,PreloadPackage::DialogResourceMap,less<DlgObjID>>"},
       {"mAgentResourceMaps", 0, "Map<Symbol,DCArray<PreloadPackage::ResourceKey>,less<Symbol>>"},
       {"mStartNodeOffsets", 0, "Map<DlgObjID,PreloadPackage::StartNodeOffset,less<DlgObjID>>"},
       {"mDefaultVisibleAgents", 0, "Set<Symbol,less<Symbol>>"},
       {"mAgentDependencies", 0, "Map<Symbol,Set<Symbol,less<Symbol>>,less<Symbol>>"}},
      {eMetaOp_SetObjectName}});
  typetest::ExpectDescriptionRow(DescriptionRow{
      GetTypeDescription<DialogResourceMap>(),
      "PreloadPackage::DialogResourceMap",
      nullptr,
      0,
      {{"mDialogMap", 0,
        "Map<PreloadPackage::ResourceKey,PreloadPackage::ResourceSeenTimes,less<PreloadPackage::ResourceKey>>"},
       {"mAgentMap", 0, "Map<Symbol,PreloadPackage::ResourceSeenTimes,less<Symbol>>"}},
      {}});
  EXPECT_EQ(GetTypeDescription<Definition>()->mpObjectOperations->mpCastToConcrete, nullptr);
}

TEST_F(PreloadPackageTypeTest, TheRecordedPackageRoundTripsByteForByte) {
  // Five empty containers: five counts of 0, each in its block.
  Definition empty;
  // An empty container is a block of 8 bytes: 4 for the length and 4 for the count of 0.
  typetest::Expect five;
  for (int i = 0; i < 5; ++i) five.U32(8).U32(0);
  EXPECT_EQ(WriteStored(empty), five.b);
  Definition emptyRead;
  ASSERT_EQ(ReadStored(five.b, emptyRead), 1);
  EXPECT_EQ(WriteStored(emptyRead), five.b);
  EXPECT_TRUE(emptyRead.mDialogResourceMaps.empty() && emptyRead.mAgentResourceMaps.empty() &&
              emptyRead.mStartNodeOffsets.empty() && emptyRead.mDefaultVisibleAgents.empty() &&
              emptyRead.mAgentDependencies.empty());

  Definition package = SampleDefinition();
  const typetest::Bytes written = WriteStored(package);
  Definition read;
  ASSERT_EQ(ReadStored(written, read), 1);
  // Comparing the bytes written again covers the contents of all the containers at once; the
  // checks further down then look at single values.
  EXPECT_EQ(WriteStored(read), written);
  Definition whole;
  // The same package through a full stream with its header. Writing the result alone must give the
  // same bytes, so the header leaves no trace in the object.
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(package), whole), 1);
  EXPECT_EQ(WriteStored(whole), written);

  ASSERT_EQ(read.mDialogResourceMaps.size(), 2u);
  // Indexing would quietly insert an empty map if the id were missing, and the size check on the
  // next line would then fail.
  const DialogResourceMap& chain = read.mDialogResourceMaps[Id("chain")];
  ASSERT_EQ(chain.mDialogMap.size(), 1u);
  EXPECT_EQ(chain.mDialogMap.begin()->first.mMetaClassDescriptionCrc, 11u);
  EXPECT_EQ(chain.mDialogMap.begin()->second.mfLatest, 4.0f);
  EXPECT_EQ(chain.mAgentMap.at(Symbol("Bob")).mfEarliest, 1.5f);
  ASSERT_EQ(read.mAgentResourceMaps.at(Symbol("Bob")).GetSize(), 1);
  EXPECT_EQ(read.mAgentResourceMaps.at(Symbol("Bob"))[0].mResourceName, Symbol("bob.skl"));
  EXPECT_EQ(read.mStartNodeOffsets.at(Id("node")).mStartNodeChain, Id("chain"));
  EXPECT_EQ(read.mDefaultVisibleAgents.count(Symbol("Bob")), 1u);
  EXPECT_EQ(read.mAgentDependencies.at(Symbol("Bob")).count(Symbol("Hat")), 1u);
}

TEST_F(PreloadPackageTypeTest, TheRecordedPackageKeepsNoNameAndCopiesWithoutItsSpareWord) {
  Definition package = SampleDefinition();
  package.mSpareWord = 9;
  String name("intro.preloadpackage");
  // The operation succeeds but stores nothing here: the spare word and the maps keep their values.
  EXPECT_EQ(typetest::RunOp(package, eMetaOp_SetObjectName, &name), 1);
  EXPECT_EQ(package.mSpareWord, 9u);
  EXPECT_EQ(package.mDialogResourceMaps.size(), 2u);

  MetaClassDescription* type = GetTypeDescription<Definition>();
  auto* copy = static_cast<Definition*>(type->New());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->mSpareWord, 0u);
  // Destroy ends the object but keeps its memory, and CopyConstruct builds the next one in the
  // same place. Delete at the end does both, ending the object and freeing the memory that New
  // obtained.
  type->Destroy(copy);
  type->CopyConstruct(copy, &package);
  EXPECT_EQ(copy->mSpareWord, 0u) << "a copy does not take its source's word";
  EXPECT_EQ(copy->mAgentDependencies.at(Symbol("Bob")).size(), 1u);
  *copy = package;
  EXPECT_EQ(copy->mSpareWord, 0u);
  type->Delete(copy);
}

// The maps order keys by name only, unlike the equivalence operation, which also compares the
// type. Two resources of one name but different types therefore share a single entry.
TEST_F(PreloadPackageTypeTest, KeysOfTheRecordedMapsAreTheResourceNamesAlone) {
  DialogResourceMap map;
  ResourceSeenTimes first, second;
  first.mfEarliest = 1.0f;
  second.mfEarliest = 2.0f;
  map.mDialogMap[Key("door.chore", 1)] = first;
  map.mDialogMap[Key("door.chore", 2)] = second;
  ASSERT_EQ(map.mDialogMap.size(), 1u);
  // The second assignment finds the existing entry, so the map keeps key type 1 and replaces only
  // the value, which is now 2.
  EXPECT_EQ(map.mDialogMap.begin()->first.mMetaClassDescriptionCrc, 1u) << "the first key stays";
  EXPECT_EQ(map.mDialogMap.begin()->second.mfEarliest, 2.0f);

  // Ids order as unsigned 64-bit values.
  Definition package;
  // Read as a signed number this value is negative and would come before the other one. As
  // unsigned values, 0x7FFF... is the smaller and has to be first in the map.
  const DlgObjID high(Symbol(0x8000000000000000ull));
  const DlgObjID low(Symbol(0x7FFFFFFFFFFFFFFFull));
  package.mStartNodeOffsets[high];
  package.mStartNodeOffsets[low];
  EXPECT_EQ(package.mStartNodeOffsets.begin()->first, low);
}

}  // namespace
