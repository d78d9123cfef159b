// Render instances off the device: parameter chains, instance copies, draw
// ranges, sorting, and the parameter blocks they carry.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/RenderDevice.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"

namespace {

// Chains hold tables by pointer only: distinct addresses stand for tables.
EffectParameterTable* Table(uintptr_t n) { return reinterpret_cast<EffectParameterTable*>(n * 64); }

// The walk stops at the first link whose table is null. An empty chain has such a head, so it
// gives an empty list rather than one null entry.
std::vector<EffectParameterTable*> Tables(const EffectParameterChain& chain) {
  std::vector<EffectParameterTable*> out;  // newest first
  for (const EffectParameterChain* c = &chain; c && c->mpTable; c = c->mpParent) out.push_back(c->mpTable);
  return out;
}

TEST(EffectParameterChainTest, CopiesAreValuesAndMergesKeepTheOtherChainsOrder) {
  LinearHeap heap(4096);
  EffectParameterChain base;
  EXPECT_TRUE(base.IsEmpty());
  ASSERT_TRUE(base.Push(&heap, Table(1)));
  ASSERT_TRUE(base.Push(&heap, nullptr));  // ignored
  ASSERT_TRUE(base.Push(&heap, Table(2)));
  // The copy is taken after two pushes, so both heads lead to the same older tables. A push that
  // wrote into a link they share would make Table(3) show up in base as well.
  EffectParameterChain copy = base;
  ASSERT_TRUE(copy.Push(&heap, Table(3)));
  EXPECT_EQ(Tables(base), (std::vector<EffectParameterTable*>{Table(2), Table(1)}));
  EXPECT_EQ(Tables(copy), (std::vector<EffectParameterTable*>{Table(3), Table(2), Table(1)}));

  EffectParameterChain other;
  other.Push(&heap, Table(7));
  other.Push(&heap, Table(8));
  ASSERT_TRUE(copy.Merge(&heap, other));
  EXPECT_EQ(Tables(copy), (std::vector<EffectParameterTable*>{Table(8), Table(7), Table(3), Table(2), Table(1)}));
  EXPECT_EQ(copy.GetDepth(), 5);
  // Merge only reads its argument: the tables 8 and 7 now lie on top of copy, and other still
  // holds just those two.
  EXPECT_EQ(Tables(other), (std::vector<EffectParameterTable*>{Table(8), Table(7)}));
}

// Pushing the newest tables of another chain, or a list of tables, keeps
// their order on top of any chain; merging onto an empty chain gives the
// other chain itself.
TEST(EffectParameterChainTest, PushNewestAndMergeKeepOrderOnEmptyAndFullChains) {
  LinearHeap heap(4096);
  EffectParameterChain other;
  for (uintptr_t n = 1; n <= 4; ++n) other.Push(&heap, Table(n));  // 4 3 2 1
  // Example for the case {2, 2}: pushing 10 and then 11 gives 11 10, and the two newest of 4 3 2 1
  // go on top as 4 3, so the chain reads 4 3 11 10. A count of 0 adds nothing and still succeeds.
  const struct {
    int32_t mBase;   // tables 10.. under the pushed ones
    int32_t mCount;  // -1: Merge; -2: the list 1, 2, 3; -3: the list 5
    std::vector<EffectParameterTable*> mExpected;
  } cases[] = {
      {0, 1, {Table(4)}},
      {0, 3, {Table(4), Table(3), Table(2)}},
      {0, -1, {Table(4), Table(3), Table(2), Table(1)}},
      {1, 1, {Table(4), Table(10)}},
      {2, 2, {Table(4), Table(3), Table(11), Table(10)}},
      {2, -1, {Table(4), Table(3), Table(2), Table(1), Table(11), Table(10)}},
      {1, 0, {Table(10)}},
      {0, -2, {Table(3), Table(2), Table(1)}},
      {2, -2, {Table(3), Table(2), Table(1), Table(11), Table(10)}},
      {1, -3, {Table(5), Table(10)}},
  };
  // A list is given oldest first: its last entry is pushed last and becomes the newest, so 1, 2, 3
  // reads back as 3 2 1.
  EffectParameterTable* const list[] = {Table(1), Table(2), Table(3)};
  EffectParameterTable* const single[] = {Table(5)};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mBase << " " << c.mCount);
    EffectParameterChain chain;
    for (int32_t i = 0; i < c.mBase; ++i) chain.Push(&heap, Table(10 + i));
    const EffectParameterChain before = chain;
    // The two list cases are picked out first, so the only negative count left for the last branch
    // is -1, the merge. Counts of 0 and up go to PushNewest.
    if (c.mCount == -2) ASSERT_TRUE(chain.PushTables(&heap, list, 3));
    else if (c.mCount == -3) ASSERT_TRUE(chain.PushTables(&heap, single, 1));
    else ASSERT_TRUE(c.mCount < 0 ? chain.Merge(&heap, other) : chain.PushNewest(&heap, other, c.mCount));
    EXPECT_EQ(Tables(chain), c.mExpected);
    EXPECT_EQ(chain.GetDepth(), static_cast<int32_t>(c.mExpected.size()));
    // This matters most for a merge onto an empty chain, where the result is the other chain
    // itself. The extra push must then start a new link and leave the links of other and before as
    // they are.
    ASSERT_TRUE(chain.Push(&heap, Table(20)));  // the chains it came from stay as they were
    EXPECT_EQ(Tables(other), (std::vector<EffectParameterTable*>{Table(4), Table(3), Table(2), Table(1)}));
    EXPECT_EQ(Tables(before).size(), static_cast<size_t>(c.mBase));
  }
}

class RenderInstTest : public testing::Test {
 protected:
  // The frame's table comes first, then the scene, then the view on that scene, because the tests
  // expect a pass's chain to end with the frame's and the scene's tables. A failed assertion here
  // keeps the test body from running with a null view.
  void SetUp() override {
    mFrame.CreateFrameParameters();
    mpScene = mFrame.NewScene();
    mpView = mFrame.AddView(mpScene, RenderViewDesc());
    ASSERT_NE(mpView, nullptr);
  }
  RenderPass* AddPass() { return mpView->AddPass(RenderPassParams(), mUsage); }

  // The heap has to stay declared above the frame and the context. Both take its address when they
  // are built, and members are destroyed in reverse order, so the heap outlives them.
  LinearHeap mHeap{0x10000};
  RenderFrame mFrame{&mHeap, nullptr};
  RenderContext mUsage{&mHeap};
  RenderScene* mpScene = nullptr;
  RenderView* mpView = nullptr;
};

TEST_F(RenderInstTest, ANewInstanceHasTheDefaultsAndThePassChain) {
  RenderPass* pass = AddPass();
  RenderInst* inst = pass->NewInst();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->mKey, 0u);
  EXPECT_EQ(inst->mpEffect, nullptr);
  EXPECT_EQ(inst->mPassIndex, -1);
  EXPECT_EQ(inst->mMinVertexIndex, 0u);
  // Until SetDrawCounts is called, the vertex range is 0 to 65535, everything a 16-bit index can
  // reach.
  EXPECT_EQ(inst->mMaxVertexIndex, 65535u);
  EXPECT_TRUE(inst->mRenderState == R7RenderStateBlock::GetDefault());
  // Only the newest table is compared: a new instance starts at the same top table as its pass,
  // with none of its own yet.
  EXPECT_EQ(inst->mChain.mpTable, pass->GetChain().mpTable);
  EXPECT_EQ(pass->GetInstCount(), 1);
  EXPECT_EQ(mpView->NewInst(eRenderPass_Main_Shadows), nullptr);  // the view has no pass of that kind
}

// Ranges hold 32-bit starts and counts: a mesh with 32-bit indices draws
// beyond the first 65,536.
TEST_F(RenderInstTest, DrawRangesArePushedNewestFirstWithFullWidth) {
  RenderInst* inst = AddPass()->NewInst();
  // The start and the count are both above 65535, so a 16-bit field would show at once: 70000
  // would wrap to 4464 and 100000 to 34464.
  ASSERT_TRUE(inst->AddDrawRange(&mHeap, 4, 70000, 100000, 1));
  ASSERT_TRUE(inst->AddDrawRange(&mHeap, 5, 3, 2, 9));
  inst->SetDrawCounts(65536, 200000);
  ASSERT_NE(inst->mpDrawRanges, nullptr);
  EXPECT_EQ(inst->mpDrawRanges->mPrimitiveType, 5);
  EXPECT_EQ(inst->mpDrawRanges->mInstanceCount, 9u);
  // The head is the range added last, with type 5 and 9 instances, and mpNext leads back to the
  // one added before it.
  const RenderDrawRange* older = inst->mpDrawRanges->mpNext;
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->mStart, 70000u);
  EXPECT_EQ(older->mPrimitiveCount, 100000u);
  // The second argument of SetDrawCounts is stored as given, 200000, without subtracting one.
  EXPECT_EQ(inst->mMaxVertexIndex, 200000u);
}

TEST_F(RenderInstTest, ACopiedInstanceIsIndependentAndEndsWithTheSourcesTables) {
  RenderPass* source = AddPass();
  RenderInst* inst = source->NewInst();
  // Key 42 and pass index 2 differ from the defaults 0 and -1, so values that were really copied
  // can be told from those of a fresh instance.
  inst->mKey = 42;
  inst->mPassIndex = 2;
  // The instance starts from the pass's chain (the frame's and the scene's tables).
  const std::vector<EffectParameterTable*> base = Tables(inst->mChain);
  // Table 6 is pushed after 5 and so comes first. The pass's own tables must follow once only, not
  // once from the source and again from the target pass.
  std::vector<EffectParameterTable*> expected = {Table(6), Table(5)};
  expected.insert(expected.end(), base.begin(), base.end());
  inst->mChain.Push(&mHeap, Table(5));
  inst->mChain.Push(&mHeap, Table(6));
  RenderPass* first = AddPass();
  RenderPass* second = AddPass();
  RenderInst* a = first->CopyInst(*inst);
  RenderInst* b = second->CopyInst(*inst);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->mKey, 42u);
  EXPECT_EQ(b->mPassIndex, 2);
  EXPECT_EQ(Tables(a->mChain), expected);
  // Changing one copy must reach neither the other copy nor the source, although all three were
  // made from the same chain.
  a->mChain.Push(&mHeap, Table(9));
  a->mKey = 1;
  EXPECT_EQ(Tables(b->mChain), expected);
  EXPECT_EQ(inst->mKey, 42u);
  // A copy is counted in the pass that receives it, and the source pass keeps its single instance.
  EXPECT_EQ(first->GetInstCount(), 1);
  EXPECT_EQ(source->GetInstCount(), 1);
}

// The frame's, the scenes' and the camera entries' tables are shared, past
// the frame's list of them too; other tables, and a frame table replaced by
// a new one, are not. A copy takes only the tables above the shared ones.
TEST_F(RenderInstTest, SharedTablesAreTheFramesScenesAndCameras) {
  // The frame's table has to stay first in this list, since shared[0] is read below as the table
  // that gets replaced.
  std::vector<const EffectParameterTable*> shared = {mFrame.GetChain().mpTable, mpScene->GetChain().mpTable};
  RenderScene* second = mFrame.NewScene();
  ASSERT_NE(second, nullptr);
  shared.push_back(second->GetChain().mpTable);
  // Each width asks for a different camera entry. With the frame's table and the two scenes'
  // tables, that makes 23 shared tables to look up.
  for (int32_t width = 1; width <= 20; ++width) {
    const EffectParameterChain* entry = second->GetCameraEntry(nullptr, width, 1, RenderViewport());
    ASSERT_NE(entry, nullptr);
    shared.push_back(entry->mpTable);
  }
  for (const EffectParameterTable* table : shared) {
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(mFrame.IsSharedTable(table));
  }
  const EffectParameterTable* oldFrameTable = shared[0];
  // This comes after the loop above because the first table in the list stops being shared here,
  // while the new frame table takes its place.
  mFrame.CreateFrameParameters();
  EXPECT_FALSE(mFrame.IsSharedTable(oldFrameTable));
  EXPECT_TRUE(mFrame.IsSharedTable(mFrame.GetChain().mpTable));
  EXPECT_FALSE(mFrame.IsSharedTable(nullptr));

  RenderPass* pass = AddPass();
  RenderInst* inst = pass->NewInst();
  EffectParameterMask mask;
  mask.Set(Sampler_sDiffuseMap);
  EffectParameterTable* own = EffectParameterTable::Create(inst->mChain, &mHeap, mask);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(mFrame.IsSharedTable(own));
  // The chain now reads, newest first: Table(3), the camera entry of width 20, own, then the
  // pass's tables. The copy stops at the camera entry, so own is left out too, although it is not
  // shared itself.
  ASSERT_TRUE(inst->mChain.Push(&mHeap, const_cast<EffectParameterTable*>(shared.back())));
  ASSERT_TRUE(inst->mChain.Push(&mHeap, Table(3)));
  RenderInst* copy = AddPass()->CopyInst(*inst);
  ASSERT_NE(copy, nullptr);
  std::vector<EffectParameterTable*> expected = {Table(3)};
  const std::vector<EffectParameterTable*> base = Tables(pass->GetChain());
  expected.insert(expected.end(), base.begin(), base.end());
  EXPECT_EQ(Tables(copy->mChain), expected);
}

TEST_F(RenderInstTest, SortingIsAscendingOnceAndEndsWithTheSentinel) {
  RenderPass* pass = AddPass();
  // The two keys with the top bit set check that the comparison is unsigned. Compared as signed
  // numbers they would be negative and sort before 0.
  const uint64_t keys[] = {5, 1, ~uint64_t{0}, 3, 1ull << 63, 0};
  for (uint64_t key : keys) pass->NewInst()->mKey = key;
  RenderInstList& list = pass->GetInstList();
  ASSERT_TRUE(list.Sort(&mHeap));
  RenderInst* const* sorted = list.GetSorted();
  const uint64_t expected[] = {0, 1, 3, 5, 1ull << 63, ~uint64_t{0}};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(sorted[i]->mKey, expected[i]) << i;
  // The sorted array has one entry more than there are instances. This seventh entry, with no
  // effect and pass index -1, follows even the instance with the largest possible key.
  EXPECT_EQ(sorted[6]->mpEffect, nullptr);
  EXPECT_EQ(sorted[6]->mPassIndex, -1);
  pass->NewInst()->mKey = 2;  // too late: the list keeps its array
  ASSERT_TRUE(list.Sort(&mHeap));
  EXPECT_EQ(list.GetSorted(), sorted);
}

TEST(RenderParameterBlocksTest, TheCameraBlockFollowsItsLayout) {
  // The viewport size is state of the device class, not of this test. It must be set before the
  // block is filled, which takes the inverse game size 1/400 and 1/200 from it, and it is put back
  // to 0 by 0 afterwards.
  RenderDevice::SetViewportSize(400, 200);
  RenderCameraParams p;
  p.mTargetWidth = 320;
  p.mTargetHeight = 160;
  p.mViewport.Set(160, 80, 16, 8, 0.0f, 1.0f);
  p.mNearClip = 1.0f;
  p.mFarClip = 11.0f;
  p.mVerticalFOV = 2.0f * std::atan(0.5f);   // 2 tan(v/2) = 1
  p.mHorizontalFOV = 2.0f * std::atan(1.0f);  // 2 tan(h/2) = 2
  p.mAspect = 2.0f;
  p.mExposure = 1.0f;
  p.mPosition = Vector3(1.0f, 2.0f, 3.0f);
  p.mViewMatrix.m[3][2] = 5.0f;
  p.mProjectionMatrix.m[0][0] = 2.0f;
  float s[kBufferCameraFloats];
  SetCameraParameterBuffer(s, p);
  RenderDevice::SetViewportSize(0, 0);
  auto at = [&](int32_t offset, int32_t n) { return std::vector<float>(s + offset, s + offset + n); };
  EXPECT_EQ(s[0], 2.0f);                                                          // sViewProjectionMatrix
  // Float 14 is row 3, column 2 of a matrix stored row by row (3 * 4 + 2). The view's 5 arrives
  // unchanged because the projection only scales x here.
  EXPECT_EQ(s[14], 5.0f);
  EXPECT_EQ(at(16, 4), (std::vector<float>{0, 0, 1, 5}));                         // sTransposeViewZ
  EXPECT_EQ(at(20, 4), (std::vector<float>{1, 2, 2, 11}));                        // sCameraParams
  EXPECT_EQ(at(24, 3), (std::vector<float>{1, 2, 3}));                            // sCameraPosition
  EXPECT_FLOAT_EQ(s[27], 200.0f / 320.0f);                                        // sSharpDetailFilter
  // The viewport is given as fractions of the target: 160/320 and 80/160 for the size, then 16/320
  // and 8/160 for the position.
  EXPECT_EQ(at(28, 4), (std::vector<float>{0.5f, 0.5f, 0.05f, 0.05f}));           // sViewport
  EXPECT_EQ(at(32, 4), (std::vector<float>{1 / 320.0f, 1 / 160.0f, 1 / 320.0f, -1 / 160.0f}));
  EXPECT_EQ(at(36, 2), (std::vector<float>{1 / 400.0f, 1 / 200.0f}));             // sInvGameSize
  EXPECT_FLOAT_EQ(s[38], 1.0f / 8800.0f);                                         // sCameraFilterSize
  EXPECT_FLOAT_EQ(s[39], 1.0f / 17600.0f);
  EXPECT_EQ(s[40], 2.0f);                                                         // sProjectionMatrix
  EXPECT_EQ(s[56 + 14], 5.0f);                                                    // sViewMatrix
  // The view moves z by 5, so its inverse moves it by -5. The matrices lie 16 floats apart, at 40,
  // 56 and 72.
  EXPECT_EQ(s[72 + 14], -5.0f);                                                   // sInvViewMatrix
  // With the clip planes at 1 and 11 the depth span is 10, which gives 11/10 = 1.1 here and -1/10
  // in the next float.
  EXPECT_FLOAT_EQ(s[104], 1.1f);                                                  // sUnprojectDepthParam
  EXPECT_FLOAT_EQ(s[105], -0.1f);
  // An exposure of 1 is not written as it stands: the block holds 2 and its reciprocal.
  EXPECT_EQ(at(106, 2), (std::vector<float>{2.0f, 0.5f}));                        // sExposure, sInvExposure
}

TEST(RenderParameterBlocksTest, TheObjectAndSimpleBlocksFollowTheirLayouts) {
  Matrix4 world;
  world.m[3][0] = 7.0f;
  world.m[0][1] = 2.0f;
  RenderObjectParams o;
  // Entry 1 of the previous matrices is the one expected in the block. Its 4 ends up in float 19,
  // the last of its column 1.
  o.mPrevWorld[1].m[3][1] = 4.0f;
  o.mBrushScale = 3.0f;
  o.mbBrushScaleBoost = true;
  o.mBrushNearDetail = 0.5f;
  o.mbNoVertexBrushScale = true;
  float s[kBufferObjectFloats] = {};
  RenderInst::SetWorldMatrixParams(s, world, o);
  EXPECT_EQ(std::vector<float>(s, s + 4), (std::vector<float>{1, 0, 0, 7}));       // column 0 as a row
  EXPECT_EQ(std::vector<float>(s + 4, s + 8), (std::vector<float>{2, 1, 0, 0}));   // column 1
  EXPECT_EQ(std::vector<float>(s + 16, s + 20), (std::vector<float>{0, 1, 0, 4}));  // previous, column 1
  // Each of the two matrices takes three rows of four floats, so the settings start at float 24.
  EXPECT_EQ(std::vector<float>(s + 24, s + 29), (std::vector<float>{5, 0, 1, 0, 0}));
  RenderObjectParams plain;
  plain.mBrushScale = -1.0f;
  plain.mbReceiveShadowsDoubleSided = true;
  // The same array is filled again, so the second call has to overwrite the first one's settings:
  // float 26 goes from 1 to 0, and floats 27 and 28 from 0 to 1.
  RenderInst::SetWorldMatrixParams(s, world, plain);
  EXPECT_EQ(std::vector<float>(s + 26, s + 29), (std::vector<float>{0, 1, 1}));

  float simple[kBufferSimpleFloats];
  // The block is filled with 9 first, so that the zeros expected in floats 8 and 9 must have been
  // written by the call and cannot be left over.
  std::fill(simple, simple + kBufferSimpleFloats, 9.0f);
  const float plane[4] = {0, 1, 0, -2};
  RenderInst::FillParameterBlock40(simple, Color(0.1f, 0.2f, 0.3f, 0.4f), plane);
  EXPECT_EQ(std::vector<float>(simple, simple + 10), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0, 1, 0, -2, 0, 0}));
  // The target starts as zeros, so a nonzero float that CopySimpleParameters skipped among the
  // first twelve would show as a difference.
  float copy[kBufferSimpleFloats] = {};
  CopySimpleParameters(copy, simple);
  EXPECT_EQ(std::vector<float>(copy, copy + 12), std::vector<float>(simple, simple + 12));
}

}  // namespace
