// The post-effect rows and the passes they add: the row table as text, the
// producer rule, the final row, and the chains ApplyPostEffect builds on
// the recording device with small effects made here (their pass counts and
// the post inputs they read are what the chains depend on).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "SceneFrameTestSupport.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderTargetDesc.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

using namespace rendertest;
using Lines = std::vector<std::string>;

std::string TargetName(int32_t id) {
  // Any negative id prints as a dash, and ids at or above eRenderTargetID_Count, which have no
  // table name, print as their number. The custom target 40 used further down therefore stays
  // readable in a failure message.
  if (id < 0) return "-";
  // "eRenderTargetID_" is 16 characters.
  return id < eRenderTargetID_Count ? std::string(GetRenderTargetDesc(id).mName + 16) : std::to_string(id);
}

// One row as "type in A(p) B(p) out C depth D".
std::string RowText(int32_t index) {
  // The row pointer is used without a check, so the index must lie in 0 to 38; GetPostEffectRow
  // returns null outside that range.
  const PostEffectRow* row = GetPostEffectRow(index);
  std::string text = std::to_string(index) + " " + R7EffectTypes::GetTypeInfo(row->mEffectType)->mpName + " in";
  for (int32_t k = 0; k < row->mInputCount; ++k) {
    text += " " + TargetName(row->mInputs[k]);
    // A producer of -1 means no row has to run before this one for that input. Such an input
    // prints without brackets, so "GlowBlur1x(2)" waits on row 2 while a bare "BackBuffer" must
    // already be filled by whoever applies the row.
    if (row->mProducers[k] >= 0) text += "(" + std::to_string(row->mProducers[k]) + ")";
  }
  text += " out";
  for (int32_t k = 0; k < row->mOutputCount; ++k) text += " " + TargetName(row->mOutputs[k]);
  // Rows without a depth target hold a negative id here, which TargetName turns into the dash seen
  // after "depth".
  text += " depth " + TargetName(row->mDepthTarget);
  return text;
}

// The numbers in this listing are the row indices the chain tests pass to ApplyPostEffect, so
// inserting or moving a row shifts them all. Producers need not sit earlier in the table: row 29
// reads OutlineBlur1x from row 30. Nor are they always the first writer: row 11 takes DofBlur1x
// from row 9 although row 8 writes it too.
TEST(PostEffectTableTest, RowsAtHighQuality) {
  BuildPostEffectTable(0);
  const Lines expected = {
      "0 FX_PostColor in BackBufferRGBM RadialBlur(13) out BackBuffer depth DepthBuffer",
      "1 FX_Glow in BackBufferRGBM GlowBlur1x(2) GlowBlur2x(4) GlowBlur3x(5) GlowBlur4x(6) out BackBufferRGBM depth DepthBuffer",
      "2 FX_GlowPrepare in BackBufferRGBM GBuffer0 out GlowBlur1x depth -",
      "3 FX_GaussianBlur in GlowBlur1x(2) out GlowBlur1x depth -",
      "4 FX_GaussianBlur in GlowBlur1x(2) out GlowBlur2x depth -",
      "5 FX_GaussianBlur in GlowBlur2x(4) out GlowBlur3x depth -",
      "6 FX_GaussianBlur in GlowBlur3x(5) out GlowBlur4x depth -",
      "7 FX_DepthOfFieldPrepare in BackBufferRGBM out DepthOfField depth -",
      "8 FX_DepthOfFieldPrepare in BackBufferRGBM out DofBlur1x depth -",
      "9 FX_GaussianBlur in DepthOfField(7) out DofBlur1x depth -",
      "10 FX_GaussianBlur in DofBlur1x(8) out DofBlur1x depth -",
      "11 FX_GaussianBlur in DofBlur1x(9) out DofBlur2x depth -",
      "12 FX_GaussianBlur in DofBlur2x(11) out DofBlur3x depth -",
      "13 FX_RadialBlur in BackBufferRGBM out RadialBlur depth -",
      "14 FX_MotionBlur in BackBufferRGBM Velocity out BackBufferRGBM depth -",
      "15 FX_SMAA_EdgeDetect in BackBuffer out SMAA_Edges depth DepthBuffer",
      "16 FX_SMAA_BlendWeight in SMAA_Edges(15) out SMAA_Blend depth DepthBuffer",
      "17 FX_SMAA_Final in BackBuffer SMAA_Blend(16) out BackBuffer depth -",
      "18 FX_FXAA in BackBuffer out BackBuffer depth -",
      "19 FX_Copy in BackBuffer out BackBuffer depth -",
      "20 FX_CreateLinearDepth in DepthBuffer out LinearDepth depth DepthBuffer",
      "21 FX_CreateBufferRGBM in BackBufferHDR out BackBufferRGBM depth DepthBuffer",
      "22 FX_OcclusionFilter in Occlusion out Occlusion depth DepthBuffer",
      "23 FX_CreateOutlineSrc in out OutlineSrc depth DepthBuffer",
      "24 FX_CreateOutlineSrcQuarter in OutlineSrc(23) out OutlineSrcQuarter depth -",
      "25 FX_CreateOutlineSrcQuarter in BackBufferRGBM out OutlineSrcQuarter depth -",
      "26 FX_CreateOutline in BackBufferRGBM OutlineSrcQuarter(24) out Outline depth -",
      "27 FX_GaussianBlur_Outline in Outline(26) out OutlineBlur1x depth -",
      "28 FX_GaussianBlur_Outline in OutlineBlur1x(27) out OutlineBlur2x depth -",
      "29 FX_BlurUp in Outline(26) OutlineBlur1x(30) out Outline depth -",
      "30 FX_BlurUp in OutlineBlur1x(27) OutlineBlur2x(28) out OutlineBlur1x depth -",
      "31 FX_BrushOutline in Outline(26) out BrushOffset depth DepthBuffer",
      "32 FX_BrushOutline_Simple in Outline(26) BackBufferRGBM out BackBufferRGBM depth DepthBuffer",
      "33 FX_BrushOffsetApply in BackBufferRGBM BrushOffset(31) out BackBufferRGBM depth DepthBuffer",
      "34 FX_BrushOutlineBlurPrepare in BackBufferRGBM Outline(26) LinearDepth out BackBufferRGBM depth DepthBuffer",
      "35 FX_BrushOutlineBlur in BackBufferRGBM Outline(26) LinearDepth out BackBufferRGBM depth DepthBuffer",
      "36 FX_DownSampleDepth in DepthBuffer out DepthBufferQuarter depth -",
      "37 FX_LinearDownSampleDepth in out LinearDepthQuarter depth -",
      "38 FX_CompositeQuarter in BackBufferRGBM BackBufferQuarter out BackBufferRGBM depth DepthBuffer",
  };
  Lines actual;
  // Comparing whole vectors of text makes one failure show every row that differs, rather than
  // stopping at the first.
  for (int32_t i = 0; i < kPostEffectRowCount; ++i) actual.push_back(RowText(i));
  EXPECT_EQ(actual, expected);
  // The two indices just outside the table, one below the first row and one past the last, give
  // null.
  EXPECT_EQ(GetPostEffectRow(-1), nullptr);
  EXPECT_EQ(GetPostEffectRow(39), nullptr);
}

TEST(PostEffectTableTest, LowQualityReadsTheHdrSceneColourAndRebuildsTheTargets) {
  // Level 1 swaps BackBufferRGBM for BackBufferHDR. Row 14 reads and writes the scene colour in
  // place, so both its input and its output have to change together.
  BuildPostEffectTable(1);
  EXPECT_EQ(RowText(0), "0 FX_PostColor in BackBufferHDR RadialBlur(13) out BackBuffer depth DepthBuffer");
  EXPECT_EQ(RowText(14), "14 FX_MotionBlur in BackBufferHDR Velocity out BackBufferHDR depth -");
  // The rows' target descriptions are those of the level.
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_LinearDepth).mUsage, 9);
  // The table and the target descriptions are shared state that a rebuild overwrites: the usage
  // goes from 9 back to 10. Tests that depend on a level build the table themselves first.
  BuildPostEffectTable(0);
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_LinearDepth).mUsage, 10);
}

TEST(PostEffectTableTest, ProducersAreFoundByTheTargetsRowsWrite) {
  BuildPostEffectTable(0);
  struct Case {
    // An excluded row of -1 skips nothing, and an expected row of -1 means that no row counts as
    // the producer.
    int32_t mExcluded, mTarget, mRow;
  };
  // GlowBlur1x is written by rows 2 and 3, so the search gives 2, or 3 once row 2 is excluded.
  // DofBlur1x is written by rows 8, 9 and 10, and row 10 asking for it gets 8. BackBufferRGBM
  // gives -1 even though rows 1, 14 and 21 output it, because the scene's own targets are not
  // searched for a producer.
  const Case kCases[] = {
      {-1, eRenderTargetID_BackBufferRGBM, -1},   // written by the scene passes
      {-1, eRenderTargetID_DepthBuffer, -1},
      {-1, eRenderTargetID_GlowBlur1x, 2},        // first writer in table order
      {2, eRenderTargetID_GlowBlur1x, 3},         // the asking row skipped
      {10, eRenderTargetID_DofBlur1x, 8},
      {-1, eRenderTargetID_SMAA_Edges, 15},
      {-1, eRenderTargetID_LinearDepthExtruded, -1},   // nobody writes it
      {-1, -1, -1},
      {-1, 40, -1},                                     // a custom target
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FindPostEffectRowUsingTarget(c.mExcluded, c.mTarget), c.mRow) << c.mExcluded << " " << c.mTarget;
  }
}

TEST(PostEffectTableTest, ClearsStencilAndResolvesOfTheRows) {
  BuildPostEffectTable(0);
  using F = R7RenderStateBlock;
  for (int32_t i = 0; i < kPostEffectRowCount; ++i) {
    // Field value 0 is expected on every row, whichever other render state that row changes.
    EXPECT_EQ(GetPostEffectRow(i)->mRenderState.GetField(F::eCullMode), 0u) << "row " << i;
    // Row 35 is the single exception: it alone starts without a resolve before its first pass.
    EXPECT_EQ(GetPostEffectRow(i)->mbResolveBeforeFirstPass, i == 35 ? 0 : 1) << "row " << i;
  }
  // Rows 15 and 16 share DepthBuffer. The edge row clears depth and stencil, while the weight row
  // clears only its colour target; a depth or stencil clear there would wipe what the edge row
  // left behind.
  const PostEffectRow& edges = *GetPostEffectRow(15);
  EXPECT_TRUE(edges.mbClearColor && edges.mbClearDepth && edges.mbClearStencil);
  const PostEffectRow& weights = *GetPostEffectRow(16);
  EXPECT_TRUE(weights.mbClearColor && !weights.mbClearDepth && !weights.mbClearStencil);
  // Row 34 sets up the stencil that row 35 tests. The clear puts 128 everywhere, and each pixel
  // row 34 draws replaces that bit with reference 0. Row 35 then compares 0 with the stored bit
  // for not-equal, so it draws where 128 is still standing and skips where row 34 drew.
  const PostEffectRow& prepare = *GetPostEffectRow(34);
  EXPECT_TRUE(!prepare.mbClearColor && prepare.mbClearDepth && prepare.mbClearStencil);
  EXPECT_EQ(prepare.mClearStencil, 128u);
  const PostEffectRow& blur = *GetPostEffectRow(35);
  // {enable, pass op, function, reference, read mask, write mask}
  struct Stencil {
    // The order of these members matters, since the lambda and the expected values below fill them
    // by position.
    uint32_t mEnable, mPass, mFunc, mRef, mMask, mWriteMask;
    bool operator==(const Stencil& o) const {
      return mEnable == o.mEnable && mPass == o.mPass && mFunc == o.mFunc && mRef == o.mRef && mMask == o.mMask &&
             mWriteMask == o.mWriteMask;
    }
  };
  // Reads the six stencil fields of a row into one value. The stored operations and functions
  // count from zero, one below the D3D9 enumerations: replace is 2 where D3DSTENCILOP_REPLACE is
  // 3, and always is 7 where D3DCMP_ALWAYS is 8.
  auto stencil = [](const PostEffectRow& r) {
    const R7RenderStateBlock& s = r.mRenderState;
    return Stencil{s.GetField(F::eStencilEnable), s.GetField(F::eStencilPass), s.GetField(F::eStencilFunc),
                   s.GetField(F::eStencilRef),    s.GetField(F::eStencilMask), s.GetField(F::eStencilWriteMask)};
  };
  EXPECT_TRUE(stencil(prepare) == (Stencil{1, 2, 7, 0, 128, 128}));   // replace, always
  EXPECT_TRUE(stencil(blur) == (Stencil{1, 0, 5, 0, 128, 0}));        // keep, not-equal
  // A row that does not use the stencil leaves all six fields at zero, not just the enable flag.
  EXPECT_TRUE(stencil(*GetPostEffectRow(0)) == (Stencil{0, 0, 0, 0, 0, 0}));
}

// With anti-aliasing off the answer is the plain copy, row 19, whatever the type and quality. With
// it on, type 0 at quality 0 gives the SMAA row 17, and the other combinations listed give the
// FXAA row 18, including type 0 at quality 1.
TEST(PostEffectTableTest, FinalRowByAntiAliasingTypeAndQuality) {
  struct Case {
    bool mAntiAliasing;
    int32_t mType, mQuality, mRow;
  };
  const Case kCases[] = {
      {false, 0, 0, 19}, {false, 1, 1, 19}, {true, 0, 0, 17}, {true, 1, 0, 18}, {true, 0, 1, 18}, {true, 2, 1, 18},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GetFinalPostEffect(c.mAntiAliasing, c.mType, c.mQuality), c.mRow)
        << c.mAntiAliasing << " " << c.mType << " " << c.mQuality;
  }
}

// --- Chains on the recording device --------------------------------------------------------------

class PostEffectChainTest : public DeviceFixture {
 protected:
  // The order counts: the base fixture comes first, the headless size is set before the device is
  // created, and the static resources need that device. The flag mbReady is set last, because a
  // failed ASSERT_TRUE leaves this method early and TearDown must then skip what was never
  // started.
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
    // Remembers whether this call set up the job memory, so that StopStaticResources in TearDown
    // is told the same answer.
    mbOwnJobMemory = StartStaticResources();
    R7EffectManager::ResetState();
    BuildPostEffectTable(0);
    mbReady = true;
  }
  void TearDown() override {
    if (mbReady) {
      // An open frame is submitted before the effects and static resources go, because its
      // recorded instances point at both. If a test has already called EndFrame, this call does
      // nothing.
      EndFrame();
      mBinaries.Release();
      StopStaticResources(mbOwnJobMemory);
    }
    // Runs even when SetUp stopped half way, so no effect state carries over into the next test.
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }

  void AddEffect(int32_t type, int32_t passes, uint32_t inputs, uint32_t features = 0,
                 std::vector<uint32_t> variances = {0}) {
    // The inputs value is a bit mask over the post inputs the effect reads: 0x1 is input 0 alone,
    // 0x2 input 1 alone, and 0x1F inputs 0 to 4. Features select a variant of the type, so one
    // type can be added several times, and each entry in variances adds a further variant.
    mBinaries.Add(type, passes, inputs, features, variances);
  }
  // The effects every chain below may use: one pass each reading their
  // first input, the blurs in two passes.
  void AddStandardEffects() {
    AddEffect(eEffect_FX_DepthOfFieldPrepare, 1, 0x1);
    // Two passes, so each blur row shows up as two lines in the expected dumps: one reading the
    // row's input, the next reading the row's output.
    AddEffect(eEffect_FX_GaussianBlur, 2, 0x1);
    AddEffect(eEffect_FX_GlowPrepare, 1, 0x1);
    // 0x1F covers all five inputs of row 1, the scene colour and the four blurred copies, so
    // applying the glow pulls in the producer of every copy.
    AddEffect(eEffect_FX_Glow, 1, 0x1F);
    AddEffect(eEffect_FX_RadialBlur, 1, 0x1);
    AddEffect(eEffect_FX_Copy, 1, 0x1);
  }

  // Finishes and submits the frame (before a test's own scene and camera go).
  void EndFrame() {
    // The null check makes a second call harmless. Tests with a local scene or camera must call
    // this themselves, because their locals are destroyed before TearDown runs.
    if (mpFrame) {
      // Finalize still needs the usage context, so the context may only be dropped after this
      // step.
      mpFrame->Finalize(*mpUsage);
      RenderThread::SubmitFrame();
      mpFrame = nullptr;
    }
    // The context was built on the frame's heap and must not outlive the frame it belongs to.
    mpUsage.reset();
  }
  // A view of a plain scene, or of the given scene through the camera.
  RenderView* Begin(Scene* drawn = nullptr, Camera* camera = nullptr) {
    // Expectations rather than assertions are used here, since the fatal gtest macros only work in
    // functions that return void.
    EXPECT_TRUE(RenderThread::BeginFrame());
    mpFrame = RenderThread::GetCurrentFrame();
    // A new context for each frame means no target counts as written yet, so the first chain of a
    // test runs all the producers it needs.
    mpUsage = std::make_unique<RenderContext>(mpFrame->GetHeap());
    // A given scene is attached by pointer, and tests change its settings after this call and
    // expect the view to see them. Without one, an empty scene is enough for chains that read no
    // scene settings.
    RenderScene* scene = drawn ? mpFrame->AddScene(drawn, true) : mpFrame->NewScene();
    RenderViewDesc params;
    params.mpCamera = camera;
    RenderView* view = mpFrame->AddView(scene, params);
    view->SetName("Main");
    return view;
  }

  // The view's entries: "pass name -> targets", nested views indented.
  static void Dump(const RenderView* view, Lines& out, const std::string& indent = "") {
    // Entries are listed in the order they were added, which is what lets the expected texts prove
    // that producers come before their consumers.
    for (RenderViewEntry* e = view->GetFirstEntry(); e; e = e->mpNextEntry) {
      // The kind decides which cast is valid, so it has to be tested before the entry is treated
      // as a pass or as a nested view.
      if (e->mEntryKind == RenderViewEntry::eKind_SubView) {
        const RenderView* sub = static_cast<RenderSubViewEntry*>(e)->mpView;
        out.push_back(indent + "view " + sub->GetName());
        Dump(sub, out, indent + "  ");
        continue;
      }
      const RenderPass* pass = static_cast<const RenderPass*>(e);
      const RenderPassParams& p = pass->GetParams();
      std::string line = indent + pass->GetName() + " ->";
      // A pass that draws the window is reported as such and its target set is left out.
      if (p.mbToBackBuffer) {
        line += " window";
      } else {
        // Unused colour slots hold a negative id and are skipped, so a pass with one target prints
        // one name.
        for (const RenderTargetIDSet::Pair& c : p.mTargets.mColor)
          if (c.mId >= 0) line += " " + TargetName(c.mId);
        if (p.mTargets.mDepth >= 0) line += " depth " + TargetName(p.mTargets.mDepth);
      }
      out.push_back(line);
    }
  }
  static Lines Dump(const RenderView* view) {
    Lines out;
    Dump(view, out);
    return out;
  }

  // The render target a pass's instance samples through a sampler, or -2.
  static int32_t SampledTarget(RenderPass* pass, int32_t sampler) {
    // A pass without an instance has a null head, and the loop below then ends at once with -2.
    RenderInst* inst = pass->GetInstList().GetHead();
    // Walks from the instance's own table up through its parents and stops at the first table that
    // knows the sampler, so a binding nearer the instance hides one further up.
    for (const EffectParameterChain* c = inst ? &inst->mChain : nullptr; c && c->mpTable; c = c->mpParent) {
      const int32_t index = c->mpTable->FindIndex(sampler);
      if (index < 0) continue;
      // A sampler bound to something other than a render target also gives -2. That value stays
      // apart from -1, which the row table uses for no target.
      if (c->mpTable->GetKind(index) != EffectParameterTable::eBinding_RenderTarget) return -2;
      return EffectParameterTable::SlotRenderTarget(c->mpTable->GetSlot(index));
    }
    return -2;
  }
  static RenderViewEntry* EntryAt(const RenderView* view, int32_t index) {
    RenderViewEntry* e = view->GetFirstEntry();
    // Returns null when the view has fewer entries than asked for, as the walk stops at the end of
    // the list.
    for (int32_t i = 0; e && i < index; ++i) e = e->mpNextEntry;
    return e;
  }
  static RenderPass* PassAt(const RenderView* view, int32_t index) {
    RenderViewEntry* e = EntryAt(view, index);
    // Nested views count towards the index but give null here, so asking for a view by mistake
    // shows up as a null pass instead of a bad cast.
    return e && e->mEntryKind == RenderViewEntry::eKind_Pass ? static_cast<RenderPass*>(e) : nullptr;
  }

  // True only once SetUp has finished, and TearDown releases things on that condition.
  bool mbReady = false;
  bool mbOwnJobMemory = false;
  // Borrowed from the render thread; set between Begin and EndFrame and null otherwise.
  RenderFrame* mpFrame = nullptr;
  // Records which targets have been written during this frame. ApplyPostEffect consults it to skip
  // producers that have already run, so every call within a test must share this one context.
  std::unique_ptr<RenderContext> mpUsage;
  scenerendertest::EffectBinaries mBinaries;
};

// Usage is tracked by target and not by row. Row 12 leads to row 9, which writes DofBlur1x; when
// row 10 then asks for that target it counts as present, so row 8 never runs. That makes one
// prepare pass, three blurs of two passes, and two more for row 10: nine lines.
TEST_F(PostEffectChainTest, ProducersRunFirstAndOnlyOncePerFrame) {
  AddStandardEffects();
  RenderView* view = Begin();
  // 12 needs 11, which needs 9, which needs 7.
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 12, PostEffectOptions()));
  // 10 needs 8 (its own output does not count as its input's producer).
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 10, PostEffectOptions()));
  const Lines expected = {
      "Post Effect \"FX_DepthOfFieldPrepare\", pass 0 -> DepthOfField",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur2x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur2x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur3x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur3x",
      // DofBlur1x was written this frame: row 10 blurs it again in place.
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur1x",
  };
  EXPECT_EQ(Dump(view), expected);
}

TEST_F(PostEffectChainTest, RowTenAloneNeedsRowEight) {
  AddStandardEffects();
  RenderView* view = Begin();
  // With nothing written yet in this frame, DofBlur1x has to come from row 8, unlike in the test
  // above where row 9 had already filled it.
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 10, PostEffectOptions()));
  const Lines expected = {
      "Post Effect \"FX_DepthOfFieldPrepare\", pass 0 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur1x",
  };
  EXPECT_EQ(Dump(view), expected);
}

// Only producers are skipped on a repeat; the row asked for is drawn every time, hence two FX_Glow
// lines. Within the first call row 2 also runs once, although both the glow itself and row 4 read
// GlowBlur1x. Row 3 stays out, since no input names it as producer.
TEST_F(PostEffectChainTest, GlowTwiceBlursOnce) {
  AddStandardEffects();
  RenderView* view = Begin();
  EXPECT_TRUE(ApplyGlowPostEffect(view, *mpUsage));
  EXPECT_TRUE(ApplyGlowPostEffect(view, *mpUsage));
  const Lines expected = {
      "Post Effect \"FX_GlowPrepare\", pass 0 -> GlowBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> GlowBlur2x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> GlowBlur2x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> GlowBlur3x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> GlowBlur3x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> GlowBlur4x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> GlowBlur4x",
      "Post Effect \"FX_Glow\", pass 0 -> BackBufferRGBM depth DepthBuffer",
      "Post Effect \"FX_Glow\", pass 0 -> BackBufferRGBM depth DepthBuffer",
  };
  EXPECT_EQ(Dump(view), expected);
  for (int32_t id : {eRenderTargetID_GlowBlur1x, eRenderTargetID_GlowBlur4x, eRenderTargetID_BackBufferRGBM})
    EXPECT_TRUE(mpUsage->IsTargetUsed(id)) << TargetName(id);
}

TEST_F(PostEffectChainTest, ColourRowPullsInTheRadialBlurOnlyWhenItReadsIt) {
  AddStandardEffects();
  // The two variants differ in their input masks: 0x3 reads the scene colour and the radial blur,
  // while 0x1 reads the scene colour alone.
  AddEffect(eEffect_FX_PostColor, 1, 0x3, 0x200000);   // _RAD reads the blurred copy
  AddEffect(eEffect_FX_PostColor, 1, 0x1, 0);
  RenderView* view = Begin();
  PostEffectOptions rad;
  // The feature bit picks the variant with mask 0x3, whose second input brings row 13 in ahead of
  // the colour pass.
  rad.mFeatureFlags = 0x200000;
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 0, rad));
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 0, PostEffectOptions()));
  const Lines expected = {
      "Post Effect \"FX_RadialBlur\", pass 0 -> RadialBlur",
      "Post Effect \"FX_PostColor\", pass 0 -> BackBuffer depth DepthBuffer",
      "Post Effect \"FX_PostColor\", pass 0 -> BackBuffer depth DepthBuffer",
  };
  EXPECT_EQ(Dump(view), expected);
  // The inputs as the colour row's instance samples them; the plain variant
  // is still given every input of its row.
  EXPECT_EQ(SampledTarget(PassAt(view, 1), Sampler_sPostInput0), eRenderTargetID_BackBufferRGBM);
  // Input k of a row is bound to sampler sPostInput k, so the second input of row 0, RadialBlur,
  // lands on sPostInput1.
  EXPECT_EQ(SampledTarget(PassAt(view, 1), Sampler_sPostInput1), eRenderTargetID_RadialBlur);
  EXPECT_EQ(SampledTarget(PassAt(view, 2), Sampler_sPostInput1), eRenderTargetID_RadialBlur);
}

TEST_F(PostEffectChainTest, SecondPassReadsWhatTheFirstWrote) {
  AddStandardEffects();
  RenderView* view = Begin();
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 9, PostEffectOptions()));
  ASSERT_EQ(Dump(view).size(), 3u);
  // Entry 0 is row 7 filling DepthOfField, so the two blur passes of row 9 sit at entries 1 and 2.
  RenderPass* first = PassAt(view, 1);
  RenderPass* second = PassAt(view, 2);
  EXPECT_EQ(SampledTarget(first, Sampler_sPostInput0), eRenderTargetID_DepthOfField);
  // The second pass takes the row's own output in place of the row's input, on the same sampler.
  // Without that switch it would blur the unblurred source again and lose the first pass.
  EXPECT_EQ(SampledTarget(second, Sampler_sPostInput0), eRenderTargetID_DofBlur1x);
  EXPECT_TRUE(first->GetParams().mbResolveBefore && second->GetParams().mbResolveBefore);
  // Each sampled target is kept alive until its pass is drawn.
  EXPECT_EQ(first->GetInputs().mCount, 1);
  // One instance drawing the full-screen quad with its effect pass.
  ASSERT_EQ(second->GetInstCount(), 1);
  const RenderInst* inst = second->GetInstList().GetHead();
  // The instance carries the index of the effect pass it draws, so the second pass of the chain
  // holds 1.
  EXPECT_EQ(inst->mPassIndex, 1);
  EXPECT_EQ(inst->mpVertexArray,
            StaticRenderResources::GetVertexArray(StaticRenderResources::eVertexArray_FullscreenQuad));
  ASSERT_NE(inst->mpDrawRanges, nullptr);
  EXPECT_EQ(inst->mpDrawRanges->mPrimitiveType, D3DPT_TRIANGLEFAN);
  // A fan of two triangles uses four vertices, one for each corner of the quad.
  EXPECT_EQ(inst->mpDrawRanges->mPrimitiveCount, 2u);
  EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eCullMode), 0u);
}

// The anti-aliasing rows record their instances as SMAA passes: each over
// its own table of camera, world and the two lookups, its inputs on top.
TEST_F(PostEffectChainTest, SmaaRowsDrawSmaaPassesOverTheirLookups) {
  // The masks follow what each effect reads from its row: the edge effect none of its inputs, the
  // weights their input 0, the edges, and the final effect input 1, the blend weights. The last
  // two are what make row 17 pull in row 16, and row 16 pull in row 15.
  AddEffect(eEffect_FX_SMAA_EdgeDetect, 1, 0x0);
  AddEffect(eEffect_FX_SMAA_BlendWeight, 1, 0x1);
  AddEffect(eEffect_FX_SMAA_Final, 1, 0x2);
  RenderView* view = Begin();
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, ePostEffect_SMAA_Final, PostEffectOptions()));
  ASSERT_EQ(Dump(view).size(), 3u);  // edges, weights, final
  for (int32_t at = 0; at < 3; ++at) {
    // Adds the pass number to any failure message inside the loop, since the same checks run for
    // all three passes.
    SCOPED_TRACE(at);
    RenderPass* pass = PassAt(view, at);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->GetInstCount(), 1);
    const RenderInst* inst = pass->GetInstList().GetHead();
    EXPECT_EQ(inst->mPassIndex, 0);
    EXPECT_EQ(inst->mpVertexArray,
              StaticRenderResources::GetVertexArray(StaticRenderResources::eVertexArray_FullscreenQuad));
    // The post inputs live in the instance's own table, so the SMAA table is looked for one step
    // up the chain. A missing parent gives null and fails the next assertion instead of crashing.
    const EffectParameterTable* own = inst->mChain.mpParent ? inst->mChain.mpParent->mpTable : nullptr;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCount(), 4);
    EXPECT_GE(own->FindIndex(Sampler_sSMAAAreaLookup), 0);
    EXPECT_GE(own->FindIndex(Sampler_sSMAASearchLookup), 0);
    EXPECT_NE(own->GetBlock(BufferObject), nullptr);
  }
  EXPECT_EQ(SampledTarget(PassAt(view, 1), Sampler_sPostInput0), eRenderTargetID_SMAA_Edges);
  EXPECT_EQ(SampledTarget(PassAt(view, 2), Sampler_sPostInput1), eRenderTargetID_SMAA_Blend);
}

TEST_F(PostEffectChainTest, LastPassDrawsTheWindowAndNestedViewsHoldThePasses) {
  AddStandardEffects();
  // Distinct values per channel let the clear colour check below tell that this colour was taken
  // over, and in the right order.
  RenderDevice::SetBackgroundColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
  RenderView* view = Begin();
  PostEffectOptions options;
  // This option concerns only the last pass of the row asked for: the first pass of row 12 still
  // needs DofBlur3x, because the second pass samples it.
  options.mbLastPassToBackBuffer = true;
  options.mbNestedView = true;
  options.mMask = 0x8;
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 12, options));
  const Lines expected = {
      // Producers go to the asking view, the row itself to its nested view.
      "Post Effect \"FX_DepthOfFieldPrepare\", pass 0 -> DepthOfField",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur2x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur2x",
      "view Post Effect \"FX_GaussianBlur\"",
      "  Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur3x",
      "  Post Effect \"FX_GaussianBlur\", pass 1 -> window",
  };
  EXPECT_EQ(Dump(view), expected);
  // The producers take the mask but never draw the window.
  EXPECT_EQ(PassAt(view, 0)->GetParams().mAllOfMask, 0x8u);
  // Entry 4 is the last pass of row 11, a producer, so it keeps its target even though the option
  // was set on the call.
  EXPECT_FALSE(PassAt(view, 4)->GetParams().mbToBackBuffer);
  // Entries 0 to 4 are the producers' passes and entry 5 is the nested view, whose own entries
  // start again from 0.
  RenderViewEntry* entry = EntryAt(view, 5);
  ASSERT_TRUE(entry && entry->mEntryKind == RenderViewEntry::eKind_SubView);
  RenderView* nested = static_cast<RenderSubViewEntry*>(entry)->mpView;
  const RenderPassParams& last = PassAt(nested, 1)->GetParams();
  EXPECT_EQ(last.mAllOfMask, 0x8u);
  EXPECT_TRUE(last.mbClearColor && last.mbClearDepth && last.mbClearStencil);
  EXPECT_FLOAT_EQ(last.mClearColor[2], 0.75f);
  // What a pass wrote into a target counts as produced, a window draw not.
  EXPECT_TRUE(mpUsage->IsTargetUsed(eRenderTargetID_DofBlur3x));
  PostEffectOptions final;
  final.mbLastPassToBackBuffer = true;
  // Row 19 has a single pass, and it goes to the window, so BackBuffer stays unmarked. DofBlur3x
  // is marked because the first pass of row 12 really wrote it, even though the second drew the
  // window.
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 19, final));
  EXPECT_FALSE(mpUsage->IsTargetUsed(eRenderTargetID_BackBuffer));
}

TEST_F(PostEffectChainTest, ColourFeaturesComeFromTheSceneAndTheCamera) {
  Scene scene;
  Camera camera;
  RenderView* view = Begin(&scene, &camera);
  struct Case {
    const char* mName;
    // Lambdas without captures convert to this plain function pointer, so a case can change only
    // the scene and camera it is handed.
    void (*mSet)(Scene&, Camera&);
    uint32_t mFeatures;
  };
  // The bits add up: tone mapping gives 0x400000 and an intensity adds 0x800000, making 0xC00000.
  // The filmic type adds 0x1000000 instead, and the intensity bit is then left out even at 0.5;
  // its depth of field switch adds 0x2000000, making 0x3400000. An intensity without the tone map
  // switch gives nothing, and levels need a value that changes the picture.
  const Case kCases[] = {
      {"nothing", [](Scene&, Camera&) {}, 0},
      {"tone map", [](Scene& s, Camera&) { s.mbFXTonemapEnabled = true; }, 0x400000},
      {"tone map with intensity",
       [](Scene& s, Camera&) {
         s.mbFXTonemapEnabled = true;
         s.mFXTonemapIntensity = 0.5f;
       },
       0xC00000},
      {"intensity alone", [](Scene& s, Camera&) { s.mFXTonemapIntensity = 0.5f; }, 0},
      {"filmic",
       [](Scene& s, Camera&) {
         s.mbFXTonemapEnabled = true;
         s.mFXTonemapType.mVal = EnumTonemapType::eTonemapType_Filmic;
         s.mFXTonemapIntensity = 0.5f;
       },
       0x1400000},
      {"filmic with depth of field",
       [](Scene& s, Camera&) {
         s.mbFXTonemapEnabled = s.mbFXTonemapDOFEnabled = true;
         s.mFXTonemapType.mVal = EnumTonemapType::eTonemapType_Filmic;
       },
       0x3400000},
      {"levels that change nothing",
       [](Scene& s, Camera&) {
         s.mbFXLevelsEnabled = true;
         s.mFXLevelsWhitePoint = s.mFXLevelsIntensity = 1.0f;
       },
       0},
      {"levels",
       [](Scene& s, Camera&) {
         s.mbFXLevelsEnabled = true;
         s.mFXLevelsWhitePoint = 0.9f;
         s.mFXLevelsIntensity = 1.0f;
       },
       0x100000},
      {"radial blur", [](Scene&, Camera& c) { c.mFXRadialBlurActive = true; }, 0x200000},
      {"vignette tint", [](Scene& s, Camera&) { s.mbFXVignetteTintEnabled = true; }, 0x4000000},
  };
  for (const Case& c : kCases) {
    // The view keeps pointing at the one scene, so its fields are put back to default values by
    // hand before each case. A case that sets another field needs that field added to this list,
    // or its value leaks into the cases after it.
    Scene fresh;
    scene.mbFXTonemapEnabled = fresh.mbFXTonemapEnabled;
    scene.mbFXTonemapDOFEnabled = fresh.mbFXTonemapDOFEnabled;
    scene.mFXTonemapType = fresh.mFXTonemapType;
    scene.mFXTonemapIntensity = fresh.mFXTonemapIntensity;
    scene.mbFXLevelsEnabled = fresh.mbFXLevelsEnabled;
    scene.mFXLevelsWhitePoint = fresh.mFXLevelsWhitePoint;
    scene.mFXLevelsBlackPoint = fresh.mFXLevelsBlackPoint;
    scene.mFXLevelsIntensity = fresh.mFXLevelsIntensity;
    scene.mbFXVignetteTintEnabled = false;
    camera.mFXRadialBlurActive = false;
    c.mSet(scene, camera);
    // Starts at 0 so that the -1 expected below must have been written by the call.
    int32_t dofRow = 0;
    // The last output may be null when the caller does not want the depth of field bit.
    EXPECT_EQ(GetFinalColorFeatures(view, &dofRow, nullptr), c.mFeatures) << c.mName;
    EXPECT_EQ(dofRow, -1) << c.mName;
  }
  // Called before the scene and camera go out of scope, as the frame still refers to them.
  EndFrame();
}

TEST_F(PostEffectChainTest, DepthOfFieldPicksItsBlurRowByTheLargerMaximum) {
  // Depth of field also depends on a device-wide feature switch, so the switches are set up before
  // any row is expected.
  RenderDevice::InitRenderFeatures();
  Scene scene;
  Camera camera;
  RenderView* view = Begin(&scene, &camera);
  struct Case {
    float mNearMax, mFarMax;
    int32_t mRow;
    uint32_t mFeature;
  };
  // The larger of the near and far maximum decides: 0.2 gives row 10, 0.5 gives row 11 and 0.66
  // gives row 12. The second case has its larger value on the near side, which shows that both
  // sides count. Each row comes with its own feature bit for the colour effect.
  const Case kCases[] = {{0.1f, 0.2f, 10, 0x8000000}, {0.5f, 0.1f, 11, 0x10000000}, {0.2f, 0.66f, 12, 0x20000000}};
  int32_t row = 0;
  uint32_t feature = 0;
  GetFinalColorFeatures(view, &row, &feature);
  EXPECT_EQ(row, -1);   // depth of field off
  camera.mbDOFEnabled = true;   // the camera's switch is enough
  for (const Case& c : kCases) {
    scene.mFXDOFNearMax = c.mNearMax;
    scene.mFXDOFFarMax = c.mFarMax;
    GetFinalColorFeatures(view, &row, &feature);
    EXPECT_EQ(row, c.mRow) << c.mNearMax << " " << c.mFarMax;
    EXPECT_EQ(feature, c.mFeature) << c.mNearMax << " " << c.mFarMax;
  }
  // Without the render feature there is no blur.
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_DOF, false);
  // The camera switch is still on here, so the -1 shows that the device feature overrides it.
  GetFinalColorFeatures(view, &row, &feature);
  EXPECT_EQ(row, -1);
  EndFrame();
}

TEST_F(PostEffectChainTest, FinalColourAppliesTheBlurRowThenTheColourRowWithItsBit) {
  RenderDevice::InitRenderFeatures();
  AddStandardEffects();
  // Only the variant for the middle blur exists, matching the far maximum of 0.5 that selects row
  // 11.
  AddEffect(eEffect_FX_PostColor, 1, 0x1, 0x10000000);   // _DOF2
  Scene scene;
  scene.mbFXDOFEnabled = true;
  scene.mFXDOFFarMax = 0.5f;
  Camera camera;
  RenderView* view = Begin(&scene, &camera);
  // Row 11 and its producers run first, then the colour row with that blur's bit, and the last
  // argument sends the colour pass to the window. The blur passes keep their own targets.
  EXPECT_TRUE(ApplyFinalColorPostEffect(view, *mpUsage, true));
  const Lines expected = {
      "Post Effect \"FX_DepthOfFieldPrepare\", pass 0 -> DepthOfField",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur1x",
      "Post Effect \"FX_GaussianBlur\", pass 0 -> DofBlur2x",
      "Post Effect \"FX_GaussianBlur\", pass 1 -> DofBlur2x",
      "Post Effect \"FX_PostColor\", pass 0 -> window",
  };
  EXPECT_EQ(Dump(view), expected);
  // Entry 5 is the colour pass, after one prepare pass and two blurs of two passes each.
  EXPECT_EQ(PassAt(view, 5)->GetInstList().GetHead()->mpEffect->mEffectFeatures, 0x10000000u);
  // Without that variant the colour row reports the failure.
  scene.mFXDOFFarMax = 0.9f;
  // A maximum of 0.9 selects row 12 and its bit 0x20000000, for which no FX_PostColor variant was
  // added, so the call returns false.
  EXPECT_FALSE(ApplyFinalColorPostEffect(view, *mpUsage, true));
  EndFrame();
}

TEST_F(PostEffectChainTest, SharpShadowScenesAskForTheSharpVariant) {
  // Adds the same effect twice under variances 0x0 and 0x800; both have to exist, because the
  // scene setting decides which one a pass asks for.
  AddEffect(eEffect_FX_OcclusionFilter, 1, 0x1, 0, {0x0, 0x800});
  Scene scene;
  RenderView* view = Begin(&scene);
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 22, PostEffectOptions()));
  // Changed after the view was created: the setting is read when the effect is applied, so two
  // passes in the same view can use different variants.
  scene.mbFXSharpShadowsEnabled = true;
  EXPECT_TRUE(ApplyPostEffect(view, *mpUsage, 22, PostEffectOptions()));
  EXPECT_EQ(PassAt(view, 0)->GetInstList().GetHead()->mpEffect->mVariance, 0x0u);
  EXPECT_EQ(PassAt(view, 1)->GetInstList().GetHead()->mpEffect->mVariance, 0x800u);
  EndFrame();
}

TEST_F(PostEffectChainTest, MissingEffectsAddNothing) {
  AddEffect(eEffect_FX_GaussianBlur, 2, 0x1);   // no depth-of-field preparation
  RenderView* view = Begin();
  EXPECT_FALSE(ApplyPostEffect(view, *mpUsage, -1, PostEffectOptions()));
  EXPECT_FALSE(ApplyPostEffect(view, *mpUsage, 39, PostEffectOptions()));
  // Row 7 is a valid index, but its effect was never added, so the call fails for a different
  // reason than the two above.
  EXPECT_FALSE(ApplyPostEffect(view, *mpUsage, 7, PostEffectOptions()));
  // A consumer whose producer failed adds nothing either.
  EXPECT_FALSE(ApplyPostEffect(view, *mpUsage, 9, PostEffectOptions()));
  // Checked after all the failing calls: the blur effect of row 9 does exist, yet not even its
  // passes may be left in the view once its producer, row 7, has failed.
  EXPECT_TRUE(Dump(view).empty());
  // A null view is refused with false, so callers can test the result instead of checking the view
  // first.
  EXPECT_FALSE(ApplyPostEffect(nullptr, *mpUsage, 9, PostEffectOptions()));
}

}  // namespace
