// Render resources: deferred deletion by frame stamp, destruction from
// loader threads, memory accounting per category, the release pass around a
// device reset and resources that outlive the registry.
#include <gtest/gtest.h>

#include <thread>

#include "RenderTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"

namespace {

using rendertest::Counters;
using rendertest::RenderFixture;
using rendertest::TestResource;

// Follows render resources from creation to deletion by comparing two records: the callbacks that
// TestResource tallies in Counters, and the registry's own lists and byte totals. Destroy is a
// request that can be parked in a list, while Delete is used where the object must go at once.
// Tests about parking call StartThread first, because without a render thread nothing is deferred.
// Counters sits on the test's stack and must outlive its resources, since it is read after they
// are gone.
TEST_F(RenderFixture, ADestroyedResourceLivesUntilASlotWithAHigherStampRuns) {
  StartThread(false);
  struct Case {
    uint64_t mStamp;
    uint64_t mFirstDeletingSlot;
  } cases[] = {{7, 8}, {0, 1}};
  for (const Case& c : cases) {
    Counters counters;
    auto* resource = new TestResource(&counters);
    // The stamp is set by hand so the boundary is exact: with stamp 7, slots 0 to 7 keep the
    // object and slot 8 deletes it.
    R7RenderResource::SetFrameStamp(resource, c.mStamp);
    R7RenderResource::Destroy(resource);
    EXPECT_EQ(counters.mOnDestroy.load(), 1);
    EXPECT_EQ(resource->GetListId(), R7RenderResource::eList_Deferred);
    // The loop includes the slot equal to the stamp, so deleting on an equal stamp would fail
    // here, one frame too early.
    for (uint64_t slot = 0; slot < c.mFirstDeletingSlot; ++slot) {
      R7RenderResource::DeleteQueued(slot);
      EXPECT_EQ(counters.mDeleted.load(), 0) << "stamp " << c.mStamp << ", slot " << slot;
    }
    R7RenderResource::DeleteQueued(c.mFirstDeletingSlot);
    EXPECT_EQ(counters.mDeleted.load(), 1);
  }
}

TEST_F(RenderFixture, WithoutARenderThreadDestroyDeletesAtOnce) {
  Counters counters;
  R7RenderResource::Destroy(new TestResource(&counters));
  EXPECT_EQ(counters.mDeleted.load(), 1);
  // A null pointer is accepted and does nothing.
  R7RenderResource::Destroy(nullptr);
}

TEST_F(RenderFixture, ALoaderThreadsDestroyWaitsForTheMainThread) {
  StartThread(false);
  Counters counters;
  auto* resource = new TestResource(&counters);
  std::thread loader([resource] { R7RenderResource::Destroy(resource); });
  // Joining first means the loader's request is complete before the list is read, so the checks
  // don't race with it.
  loader.join();
  EXPECT_EQ(resource->GetListId(), R7RenderResource::eList_OffThread);
  EXPECT_EQ(counters.mOnDestroy.load(), 0);
  RenderThread::SubmitFrame();  // the main thread finishes the request here
  EXPECT_EQ(counters.mOnDestroy.load(), 1);
  EXPECT_EQ(counters.mOnDestroyKind.load(), Thread::kMainThreadKind);
  // Running OnDestroy and freeing the object are separate steps; the deletion is checked only
  // after this release frame.
  RenderThread::SubmitReleaseFrame();
  EXPECT_EQ(counters.mDeleted.load(), 1);
}

TEST_F(RenderFixture, SizesAreCountedPerCategory) {
  Counters counters;
  auto* a = new TestResource(&counters);
  auto* b = new TestResource(&counters);
  a->SetMemoryCategory(R7RenderResource::eMemory_DiffuseTexture);
  a->SetSize(1000);
  // No category is set on b, so its 24 + 8 bytes count under category 0.
  b->SetSize(24);
  b->AddSize(8);
  EXPECT_EQ(R7RenderResource::GetTotalMemory(), 1032u);
  EXPECT_EQ(R7RenderResource::GetCategoryMemory(2), 1000u);
  EXPECT_EQ(R7RenderResource::GetCategoryMemory(0), 32u);
  a->SetMemoryCategory(R7RenderResource::eMemory_DiffuseTexture);  // the same: nothing moves
  // The 1000 bytes move from category 2 to 14 while the total stays at 1032.
  a->SetMemoryCategory(R7RenderResource::eMemory_Effect);
  EXPECT_EQ(R7RenderResource::GetTotalMemory(), 1032u);
  EXPECT_EQ(R7RenderResource::GetCategoryMemory(2), 0u);
  EXPECT_EQ(R7RenderResource::GetCategoryMemory(14), 1000u);
  R7RenderResource::Delete(a);
  R7RenderResource::Delete(b);
  EXPECT_EQ(R7RenderResource::GetTotalMemory(), 0u);
  // An index outside the categories answers 0.
  EXPECT_EQ(R7RenderResource::GetCategoryMemory(-1), 0u);
}

// The object cache, below the render layer, counts the render resources'
// bytes as used memory once the registry has started the render layer.
TEST_F(RenderFixture, TheObjectCacheCountsRenderResourceBytes) {
  // The handle table is made before the cache and destroyed after it.
  HandleTable::CreateHandleTable();
  ObjectCacheManager* cache = ObjectCacheManager::Create();
  ASSERT_NE(cache, nullptr);
  Counters counters;
  auto* resource = new TestResource(&counters);
  // Taken after the resource is made, so the difference below is the SetSize bytes alone.
  const uint64_t before = cache->GetMainUsed();
  constexpr uint32_t kBytes = 256u << 20;
  resource->SetSize(kBytes);
  EXPECT_EQ(cache->GetMainUsed() - before, kBytes);
  R7RenderResource::Delete(resource);
  EXPECT_LE(cache->GetMainUsed(), before) << "its bytes and the object itself are gone";
  cache->Shutdown();
  HandleTable::DestroyHandleTable();
}

TEST(R7RenderResourceNames, CategoryNames) {
  // The position in this array is the category number: 2 is the diffuse texture and 14 the effect,
  // as in the byte counts above.
  const char* const names[] = {"Unknown",        "Render Target",   "Diffuse Texture", "Normalmap Texture",
                               "Lightmap Texture", "Detail Texture", "AO Texture",      "Font Texture",
                               "Particle Texture", "Misc Texture",   "Static Mesh",     "Text Mesh",
                               "Dynamic Mesh",   "Particle Mesh",   "Effect",          "Effect Parameter"};
  for (int32_t i = 0; i < 16; ++i) EXPECT_STREQ(R7RenderResource::GetMemoryCategoryName(i), names[i]);
  EXPECT_STREQ(R7RenderResource::GetMemoryCategoryName(16), "Unknown");
  EXPECT_STREQ(R7RenderResource::GetMemoryCategoryName(-1), "Unknown");
}

// Makes another resource while it releases its own device objects.
class Spawner : public TestResource {
 public:
  using TestResource::TestResource;
  // Creates a resource in the middle of the release pass, when the live list is in use. It shares
  // the spawner's counters, so releasing it too would raise mReleased to 2.
  void ReleaseDeviceObjects() override {
    TestResource::ReleaseDeviceObjects();
    mpSpawned = new TestResource(mpCounters);
  }
  TestResource* mpSpawned = nullptr;
};

TEST_F(RenderFixture, AResourceMadeDuringTheReleasePassIsNotReleasedAndStaysLive) {
  Counters counters;
  auto* spawner = new Spawner(&counters);
  R7RenderResource::ReleaseAllDeviceObjects();
  EXPECT_EQ(counters.mReleased.load(), 1);
  ASSERT_NE(spawner->mpSpawned, nullptr);
  EXPECT_EQ(spawner->mpSpawned->GetListId(), R7RenderResource::eList_Live);
  EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Live), 2);
  R7RenderResource::RestoreAllDeviceObjects();
  // The restore pass covers both live resources, including the one that was never released.
  EXPECT_EQ(counters.mRestored.load(), 2);
  // The spawned resource goes first, because its pointer is read from the spawner.
  R7RenderResource::Delete(spawner->mpSpawned);
  R7RenderResource::Delete(spawner);
}

TEST_F(RenderFixture, AResourceOutlivingTheRegistryIsDetachedAndCanStillBeDeleted) {
  Counters counters;
  auto* resource = new TestResource(&counters);
  resource->SetSize(64);
  // Shutting down with a live resource drops its 64 bytes from the total and detaches it without
  // deleting it.
  R7RenderResource::ShutdownRegistry();
  EXPECT_EQ(resource->GetListId(), R7RenderResource::kNoList);
  EXPECT_EQ(R7RenderResource::GetTotalMemory(), 0u);
  R7RenderResource::Delete(resource);  // finds no registry: no use of freed locks
  EXPECT_EQ(counters.mDeleted.load(), 1);
}

}  // namespace
