// The frame's render-target bookkeeping: temporary targets handed out and
// reused within a frame, pass references, sizes, and the table the render
// thread builds from it (textures made on first bind, kept across a swap,
// given back after the last reference).
#include <gtest/gtest.h>

#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "core/LinearHeap.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderTargetPool.h"
#include "render/scene/FrameTargetTable.h"
#include "render/scene/RenderContext.h"

namespace {

using namespace rendertest;

// Sets the depth alone and leaves the other clear values at their defaults, so two results differ
// only where their depths do. The reuse tests rely on that.
RenderClearValues Clear(float depth) {
  RenderClearValues c;
  c.mDepth = depth;
  return c;
}

class RenderContextTest : public ::testing::Test {
 protected:
  // The fixed targets take their sizes from the viewport set here: 640x360 for the full-size ones
  // and 320x180 for the quarter one in the size test. No device is created, as these tests need
  // only the bookkeeping.
  void SetUp() override {
    BuildRenderTargetDescs(0);
    RenderDevice::SetViewportSize(640, 360);
  }
  // The viewport size is static state of RenderDevice and would outlast the fixture, so it is
  // zeroed for the tests that follow.
  void TearDown() override { RenderDevice::SetViewportSize(0, 0); }

  // Must stay declared before mContext, which is given its address: members are constructed in
  // this order and destroyed in reverse, so the heap outlives the context.
  LinearHeap mHeap{0x10000};
  RenderContext mContext{&mHeap};
};

TEST_F(RenderContextTest, TemporaryTargetsAreReusedOnlyAfterReleaseAndOnlyWhenEqual) {
  const RenderClearValues one = Clear(1.0f);
  const int32_t a = mContext.GetTempTarget(256, 128, eRenderTargetUsage_RGBA8, one);
  const int32_t b = mContext.GetTempTarget(256, 128, eRenderTargetUsage_RGBA8, one);
  // Temporary ids follow the fixed ones: the first is 31, the value of eRenderTargetID_Count.
  EXPECT_EQ(a, 31);
  EXPECT_EQ(b, 32);
  // With b still in use, target 31 is the only candidate the following requests could reuse.
  mContext.ReleaseTempTarget(a);
  mContext.ReleaseTempTarget(999);   // unknown: nothing happens
  // Clear depth 0.5 against the free record's 1.0: a new target.
  EXPECT_EQ(mContext.GetTempTarget(256, 128, eRenderTargetUsage_RGBA8, Clear(0.5f)), 33);
  EXPECT_EQ(mContext.GetTempTarget(256, 128, eRenderTargetUsage_RGBA16F, one), 34);
  // The two misses above left 31 in the free list, so an exact match still finds it.
  EXPECT_EQ(mContext.GetTempTarget(256, 128, eRenderTargetUsage_RGBA8, one), a);
  // Four targets were made, 31 to 34. The reuse of 31 took no new id.
  EXPECT_EQ(mContext.GetNextId(), 35);
  EXPECT_EQ(mContext.GetFreeList().mCount, 0);
  EXPECT_EQ(mContext.GetInUseList().mCount, 4);
}

TEST_F(RenderContextTest, ReferencesSurviveAReleaseAndAReuseAddsItsOwn) {
  const int32_t t = mContext.GetTempTarget(64, 64, 1, Clear(1.0f));
  mContext.AddTargetRef(t);
  mContext.ReleaseTempTarget(t);
  // The reference added before the release stays on the id, so the next AddTargetRef brings the
  // count to 2, not 1.
  EXPECT_EQ(mContext.GetTempTarget(64, 64, 1, Clear(1.0f)), t);
  mContext.AddTargetRef(t);
  EXPECT_EQ(mContext.GetTargetRefCount(t), 2);

  RenderTargetIDSet set(eRenderTargetID_GBuffer0);
  set.SetColor(1, t, 0);
  set.SetDepth(eRenderTargetID_DepthBuffer);
  // Adds one reference per target in the set, colour and depth alike, which takes t from 2 to 3.
  mContext.AddTargetSetRefs(set);
  // An unset slot has id -1, so both this and an unknown id must be ignored without creating a
  // count.
  mContext.AddTargetRef(-1);
  mContext.AddTargetRef(500);   // no such temporary target
  EXPECT_EQ(mContext.GetTargetRefCount(eRenderTargetID_GBuffer0), 1);
  EXPECT_EQ(mContext.GetTargetRefCount(eRenderTargetID_DepthBuffer), 1);
  EXPECT_EQ(mContext.GetTargetRefCount(t), 3);
  EXPECT_EQ(mContext.GetTargetRefCount(500), 0);

  mContext.MarkTargetsUsed(set);
  mContext.MarkTargetUsed(-1);
  EXPECT_TRUE(mContext.IsTargetUsed(eRenderTargetID_GBuffer0));
  EXPECT_TRUE(mContext.IsTargetUsed(eRenderTargetID_DepthBuffer));
  EXPECT_FALSE(mContext.IsTargetUsed(eRenderTargetID_GBuffer1));
  // The set holds t in slot 1, yet no used mark is reported for it: of the set's members only the
  // fixed targets answer true.
  EXPECT_FALSE(mContext.IsTargetUsed(t));
}

// A frame with a shadow map per caster holds hundreds of targets: each is
// found again by id while the tables grow, a release of a target already
// free changes nothing, and a reuse takes the oldest given-back target that
// is equal in size, format and clear values (0 and -0 depths are equal).
TEST_F(RenderContextTest, HundredsOfTargetsAreFoundByIdAndReusedOldestEqualFirst) {
  constexpr int32_t kCount = 300;
  std::vector<int32_t> ids;
  // Widths cycle through 64, 128 and 256 with i % 3, so width 128 belongs to indices 1, 4, ...,
  // 298 and width 256 to 2, 5, ..., 299.
  for (int32_t i = 0; i < kCount; ++i) ids.push_back(mContext.GetTempTarget(64 << (i % 3), 64, 1, Clear(0.0f)));
  for (int32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(ids[i], 31 + i);
    mContext.AddTargetRef(ids[i]);
    const TempTarget* t = mContext.FindTempTarget(ids[i]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mWidth, 64 << (i % 3));
  }
  // The ids just outside the temporary range: 331 has not been handed out yet, and 30 is the last
  // fixed target.
  EXPECT_EQ(mContext.FindTempTarget(31 + kCount), nullptr);
  EXPECT_EQ(mContext.FindTempTarget(30), nullptr);
  // Given back newest first, then one again: it is already free.
  for (int32_t i = kCount - 1; i >= 0; --i) mContext.ReleaseTempTarget(ids[i]);
  mContext.ReleaseTempTarget(ids[5]);
  // Still 300: the second release of ids[5] did not enter it in the list twice.
  EXPECT_EQ(mContext.GetFreeList().mCount, kCount);
  EXPECT_EQ(mContext.GetFreeList().mpHead->mId, ids[kCount - 1]);
  // Width 128 was given back as 298, 295, ..., 1.
  EXPECT_EQ(mContext.GetTempTarget(128, 64, 1, Clear(-0.0f)), ids[298]);
  EXPECT_EQ(mContext.GetTempTarget(128, 64, 1, Clear(0.0f)), ids[295]);
  // Index 299 was the very first given back, and the width 128 requests before this one passed
  // over it.
  EXPECT_EQ(mContext.GetTempTarget(256, 64, 1, Clear(0.0f)), ids[299]);
  EXPECT_EQ(mContext.GetTempTarget(128, 64, 1, Clear(0.5f)), 31 + kCount);   // other clear: new
  EXPECT_EQ(mContext.GetTempTarget(128, 64, 2, Clear(0.0f)), 32 + kCount);   // other format: new
  // Three requests were served from the list and the two new targets took nothing from it: 300 - 3
  // = 297.
  EXPECT_EQ(mContext.GetFreeList().mCount, kCount - 3);
  // The count from the first loop survives both the release and the reuse.
  EXPECT_EQ(mContext.GetTargetRefCount(ids[298]), 1);
  // Taken again and handed back, a target goes to the end of its order.
  mContext.ReleaseTempTarget(ids[298]);
  // Of the 100 targets of width 128, 298 and 295 were taken above, which leaves these 98. Target
  // 298, released again just before, must come after all of them.
  for (int32_t i = 292; i >= 1; i -= 3) EXPECT_EQ(mContext.GetTempTarget(128, 64, 1, Clear(0.0f)), ids[i]);
  EXPECT_EQ(mContext.GetTempTarget(128, 64, 1, Clear(0.0f)), ids[298]);
  // All equal targets are now in use, so a new one is made. Ids 331 and 332 went to the two
  // mismatches above, hence 333.
  EXPECT_EQ(mContext.GetTempTarget(128, 64, 1, Clear(0.0f)), 33 + kCount);
}

TEST_F(RenderContextTest, SizesOfTargetsAndSets) {
  const int32_t big = mContext.GetTempTarget(1024, 512, 1, Clear(1.0f));
  const int32_t square = mContext.GetTempTarget(256, 256, 1, Clear(1.0f));
  const int32_t depth = mContext.GetTempTarget(512, 128, 14, Clear(1.0f));
  const int32_t empty = mContext.GetTempTarget(0, 0, 1, Clear(1.0f));
  struct Case {
    int32_t mId, mLevel;
    bool mFound;
    int32_t mWidth, mHeight;
  };
  const Case cases[] = {
      {big, 0, true, 1024, 512},
      {big, 3, true, 128, 64},
      {big, 11, true, 1, 1},
      {big, 1000000, true, 1, 1},                               // no endless halving
      {empty, 0, true, 0, 0},
      {eRenderTargetID_GBuffer0, 0, true, 640, 360},           // the game viewport
      {eRenderTargetID_BackBufferQuarter, 0, true, 320, 180},  // half of it each way
      {-1, 0, false, 0, 0},
      {77, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -5 shows that a failed lookup writes zeros instead of leaving the outputs
    // untouched.
    int32_t w = -5, h = -5;
    EXPECT_EQ(mContext.GetTargetSize(c.mId, c.mLevel, w, h), c.mFound) << c.mId << " level " << c.mLevel;
    EXPECT_EQ(w, c.mWidth) << c.mId << " level " << c.mLevel;
    EXPECT_EQ(h, c.mHeight) << c.mId << " level " << c.mLevel;
  }
  // Each axis takes its own maximum: 256x256 with 512x128 gives 512x256, a size neither target
  // has.
  RenderTargetIDSet set(square);
  set.SetDepth(depth);
  int32_t w = 0, h = 0;
  mContext.GetTargetSetSize(set, w, h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 256);
  // w and h still hold 512 and 256 here, so the zeros below prove that an empty set writes its
  // result.
  mContext.GetTargetSetSize(RenderTargetIDSet(), w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(RenderContextTest, NamesAreKeptCutAndRefusedForFixedTargets) {
  const int32_t t = mContext.GetTempTarget(8, 8, 1, Clear(1.0f));
  EXPECT_EQ(mContext.SetTargetName(t, "Shadow %d", 3), 1);
  EXPECT_STREQ(mContext.FindTempTarget(t)->mpName, "Shadow 3");
  EXPECT_EQ(mContext.SetTargetName(eRenderTargetID_GBuffer0, "x"), 0);
  // t + 1 is the next id, not handed out yet, so there is no record to name.
  EXPECT_EQ(mContext.SetTargetName(t + 1, "x"), 0);
  const std::string longName(3000, 'n');
  EXPECT_EQ(mContext.SetTargetName(t, "%s", longName.c_str()), 1);
  // A formatted name longer than 1023 characters is cut there and still reported as set.
  EXPECT_EQ(std::string(mContext.FindTempTarget(t)->mpName), longName.substr(0, 1023));
}

TEST_F(RenderContextTest, PassInputsAreKeptNewestFirstAndCounted) {
  PassInputList list;
  // One call both puts the input in the pass's list and adds a reference in the context, so the
  // two cannot drift apart.
  ASSERT_TRUE(AddTargetInput(&mHeap, list, mContext, eRenderTargetID_Occlusion));
  ASSERT_TRUE(AddTargetInput(&mHeap, list, mContext, eRenderTargetID_LinearDepthQuarter));
  EXPECT_EQ(list.mCount, 2);
  EXPECT_EQ(list.mpHead->mId, eRenderTargetID_LinearDepthQuarter);
  EXPECT_EQ(list.mpTail->mId, eRenderTargetID_Occlusion);
  EXPECT_EQ(mContext.GetTargetRefCount(eRenderTargetID_Occlusion), 1);
}

TEST_F(RenderContextTest, TheTableHasOneEntryPerIdWithTheCountsAndValuesOfTheFrame) {
  // Set after the context was constructed, yet the back buffer entry below shows it: the colour is
  // not captured when the context is made.
  RenderDevice::SetBackgroundColor(Color(0.5f, 0.25f, 1.0f, 1.0f));
  int32_t ids[3];
  for (int32_t i = 0; i < 3; ++i) ids[i] = mContext.GetTempTarget(32 << i, 16, 1, Clear(0.25f));
  mContext.AddTargetRef(ids[1]);
  mContext.AddTargetRef(eRenderTargetID_GBuffer0);
  mContext.SetTargetName(ids[2], "Portrait");
  mContext.ReleaseAllTempTargets();
  // The free list takes the handed-out targets newest first.
  EXPECT_EQ(mContext.GetFreeList().mpHead->mId, ids[2]);

  FrameTargetTable table;
  ASSERT_TRUE(table.Build(&mHeap, mContext));
  // The 31 fixed targets plus three temporary ones, ids 0 to 33. Id 34 is therefore the first past
  // the end.
  EXPECT_EQ(table.GetCount(), 34);
  // Released targets keep their size, references, clear values and name, and still get an entry.
  const FrameTargetEntry* e = table.GetEntry(ids[1]);
  EXPECT_EQ(e->mWidth, 64);
  EXPECT_EQ(e->mRefCount, 1);
  EXPECT_EQ(e->mClear.mDepth, 0.25f);
  EXPECT_STREQ(table.GetEntry(ids[2])->mpName, "Portrait");
  EXPECT_EQ(table.GetEntry(eRenderTargetID_GBuffer0)->mRefCount, 1);
  EXPECT_EQ(table.GetEntry(eRenderTargetID_GBuffer1)->mRefCount, 0);
  EXPECT_STREQ(table.GetEntry(eRenderTargetID_GBuffer0)->mpName, GetRenderTargetDesc(eRenderTargetID_GBuffer0).mName);
  // The back buffers clear to the device's background colour.
  const FrameTargetEntry* bb = table.GetEntry(eRenderTargetID_BackBufferHDR);
  EXPECT_EQ(std::vector<float>(bb->mClear.mColor, bb->mClear.mColor + 3), (std::vector<float>{0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(table.GetEntry(-1), nullptr);
  EXPECT_EQ(table.GetEntry(34), nullptr);
  // The background colour is static and TearDown does not reset it, so it is put back here.
  RenderDevice::SetBackgroundColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// Textures of the table on a recording device.
class FrameTargetTableTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The size has to be known before Create makes the back buffer.
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
  }
  void TearDown() override {
    // The pool is static and holds textures of this device, so it is emptied before the base
    // fixture takes the device down.
    RenderTargetPool::Clear();
    DeviceFixture::TearDown();
  }
  // Binds the set and drops the outputs, since these tests look only at the table. The 7 is the
  // frame stamp that a bound texture carries.
  void Bind(FrameTargetTable& table, const RenderTargetIDSet& set) {
    RenderSurfaceRef binding;
    RenderClear clear;
    int32_t formats[4];
    int32_t depth = 0;
    table.BindPassTargets(binding, clear, set, 7, formats, depth);
  }
};

TEST_F(FrameTargetTableTest, ATextureLivesFromItsFirstBindToItsLastReference) {
  LinearHeap heap(0x10000);
  RenderContext context(&heap);
  const RenderTargetIDSet set(eRenderTargetID_GBuffer0);
  // Two references stand for two passes using the set, so it takes two releases to give the
  // texture back.
  context.AddTargetSetRefs(set);
  context.AddTargetSetRefs(set);
  FrameTargetTable table;
  ASSERT_TRUE(table.Build(&heap, context));
  EXPECT_EQ(table.GetEntry(eRenderTargetID_GBuffer1)->mpTexture, nullptr);   // never referred to
  Bind(table, set);
  R7Texture* texture = table.GetEntry(eRenderTargetID_GBuffer0)->mpTexture;
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetFrameStamp(), 7u);
  table.ReleasePassTargets(set);
  // One reference is left, so the texture drawn by the first pass can still be read.
  EXPECT_EQ(table.GetReadTexture(eRenderTargetID_GBuffer0), texture);
  table.ReleasePassTargets(set);
  EXPECT_EQ(table.GetReadTexture(eRenderTargetID_GBuffer0), nullptr);
  // The texture returned to the pool at the last release, before EndFrame, which lets another
  // target use it within the same frame.
  EXPECT_EQ(RenderTargetPool::GetInUseCount(), 0);
  table.EndFrame();
  EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(FrameTargetTableTest, ASwapKeepsTheDrawnContentForReadersAndTheNextBindWritesAFreshTexture) {
  LinearHeap heap(0x10000);
  RenderContext context(&heap);
  const RenderTargetIDSet set(eRenderTargetID_GBuffer0);
  context.AddTargetSetRefs(set);
  FrameTargetTable table;
  ASSERT_TRUE(table.Build(&heap, context));
  Bind(table, set);
  R7Texture* drawn = table.GetEntry(eRenderTargetID_GBuffer0)->mpTexture;
  table.SwapTarget(eRenderTargetID_GBuffer0);
  // The first swap left no written texture, so this one must not replace the readable one with
  // null.
  table.SwapTarget(eRenderTargetID_GBuffer0);   // nothing new drawn: the kept content stays
  table.SwapTarget(-1);
  EXPECT_EQ(table.GetReadTexture(eRenderTargetID_GBuffer0), drawn);
  Bind(table, set);
  R7Texture* fresh = table.GetEntry(eRenderTargetID_GBuffer0)->mpTexture;
  EXPECT_NE(fresh, nullptr);
  EXPECT_NE(fresh, drawn);
  // Between this bind and the next swap the entry holds two textures: the fresh one being written
  // and the drawn one being read.
  EXPECT_EQ(table.GetReadTexture(eRenderTargetID_GBuffer0), drawn);
  // The set's reference was never released, yet EndFrame returns both textures to the pool.
  table.EndFrame();
  EXPECT_EQ(RenderTargetPool::GetInUseCount(), 0);
}

TEST_F(FrameTargetTableTest, ADegenerateTargetBindsWithoutATexture) {
  LinearHeap heap(0x10000);
  RenderContext context(&heap);
  // One zero side is enough to leave the target without a texture.
  const int32_t empty = context.GetTempTarget(0, 64, eRenderTargetUsage_RGBA8, RenderClearValues());
  RenderTargetIDSet set(empty);
  set.SetColor(1, eRenderTargetID_GBuffer0, 40);   // a level the texture does not have
  context.AddTargetSetRefs(set);
  context.ReleaseAllTempTargets();
  FrameTargetTable table;
  ASSERT_TRUE(table.Build(&heap, context));
  Bind(table, set);
  EXPECT_EQ(table.GetEntry(empty)->mpTexture, nullptr);
  // The release must also cope with a target that never received a texture.
  table.ReleasePassTargets(set);
  table.EndFrame();
  EXPECT_EQ(RenderTargetPool::GetInUseCount(), 0);
}

TEST_F(FrameTargetTableTest, AnExternalTargetsTextureIsHandedToItsHolder) {
  LinearHeap heap(0x10000);
  RenderContext context(&heap);
  ExternalTargetHolder holder;
  // Adding the target counts one pending result on the holder and takes a reference for the frame
  // itself. With the AddTargetRef below that makes the 2 expected in the table.
  const int32_t id = context.AddExternalTarget(&holder, 48, 24, eRenderTargetUsage_RGBA8, RenderClearValues());
  EXPECT_EQ(holder.mPending.load(), 1);
  context.AddTargetRef(id);
  context.ReleaseAllTempTargets();
  FrameTargetTable table;
  ASSERT_TRUE(table.Build(&heap, context));
  EXPECT_EQ(table.GetEntry(id)->mRefCount, 2);
  const RenderTargetIDSet set(id);
  Bind(table, set);
  // Read before EndFrame, which empties the table.
  R7Texture* drawn = table.GetEntry(id)->mpTexture;
  table.ReleasePassTargets(set);   // the pass's reference; the frame's own still holds it
  table.EndFrame();
  // EndFrame delivers the texture and its pool entry to the holder and takes the pending count
  // back to 0.
  EXPECT_EQ(holder.mPending.load(), 0);
  EXPECT_EQ(holder.mpTexture, drawn);
  ASSERT_NE(holder.mpEntry, nullptr);
  // An entry handed to a holder no longer counts as in use, although it is not back in the pool
  // yet.
  EXPECT_EQ(RenderTargetPool::GetInUseCount(), 0);
  // The holder now owns the entry, so the test returns it before TearDown clears the pool.
  RenderTargetPool::Return(holder.mpEntry);
}

}  // namespace
