// The frame graph drawn on the recording device: each case builds views and
// passes, runs the frame and compares the device calls that bind targets,
// set viewports, clear and draw (surfaces named in order of appearance: S1,
// S2, ...; the back buffer BB and its depth BD; shaders by their effect).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "render/device/R7Effect.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderTargetPool.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSortKey.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"

namespace {

using namespace rendertest;
using Lines = std::vector<std::string>;

class FrameGraphTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
    mLabels[Number(RenderDevice::GetBackBufferTexture())] = "BB";
    mLabels[Number(RenderDevice::GetDepthTexture())] = "BD";
    // The vertices every instance draws: an instance without a vertex
    // array draws nothing.
    mpVertices = std::make_unique<R7VertexBuffer>();
    mpVertices->SetComponent(0, 0, 3, eVTypeFloat);
    ASSERT_TRUE(mpVertices->Create(16, 12, eResourceUsage_Static, nullptr));
    mpArray = std::make_unique<R7VertexArray>();
    mpArray->ClearStreams(mpVertices.get());
  }
  void TearDown() override {
    mEffects.clear();
    mpArray.reset();
    mpVertices.reset();
    DeviceFixture::TearDown();
  }

  static std::string Number(R7Texture* texture) {
    IDirect3DSurface9* surface = texture ? texture->GetSurface(0, 0) : nullptr;
    const std::string n = "#" + std::to_string(Recorder()->ObjectNumber(surface));
    if (surface) surface->Release();
    return n;
  }

  RenderFrame* Begin() {
    EXPECT_TRUE(RenderThread::BeginFrame());
    mpFrame = RenderThread::GetCurrentFrame();
    mpUsage = std::make_unique<RenderContext>(mpFrame->GetHeap());
    mpScene = mpFrame->NewScene();
    return mpFrame;
  }
  RenderView* AddView(const char* name) {
    RenderView* view = mpFrame->AddView(mpScene, RenderViewDesc());
    view->SetName("%s", name);
    return view;
  }
  RenderView* NewSubView(RenderView* parent) {
    RenderView* view = mpScene->CreateView(RenderViewDesc());
    parent->AddSubView(view);
    return view;
  }
  static RenderPassParams Targets(int32_t color0, int32_t color1, int32_t depth) {
    RenderPassParams p;
    p.mTargets = RenderTargetIDSet(color0);
    p.mTargets.SetColor(1, color1, 0);
    p.mTargets.SetDepth(depth);
    return p;
  }
  // An instance drawing one triangle list from `start`.
  RenderInst* Draw(RenderPass* pass, R7Effect* effect, uint32_t start, uint64_t key = 0) {
    RenderInst* inst = pass->NewInst();
    inst->mpEffect = effect;
    inst->mKey = key;
    inst->mpVertexArray = mpArray.get();
    inst->AddDrawRange(mpFrame->GetHeap(), D3DPT_TRIANGLELIST, start, 1, 1);
    return inst;
  }
  R7Effect* MakeEffect(const std::string& name, int32_t passes) {
    auto effect = std::make_unique<R7HlslEffect_D3D>(0, 0u, 0u, EffectParameterMask());
    const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(0xFFFE0300, "void main() {}");
    for (int32_t i = 0; i < passes; ++i) {
      R7HlslEffect_D3D::Pass* pass = effect->AppendPass();
      RenderDevice::GetDevice()->CreateVertexShader(reinterpret_cast<const DWORD*>(blob.data()),
                                                    static_cast<uint32_t>(blob.size()), &pass->mpVertexShader);
      mLabels["#" + std::to_string(Recorder()->ObjectNumber(pass->mpVertexShader))] = name + "." + std::to_string(i);
    }
    mEffects.push_back(std::move(effect));
    return mEffects.back().get();
  }

  // Finishes, runs the frame and answers the calls that matter here.
  Lines Run() {
    mpFrame->Finalize(*mpUsage);
    TakeLog();
    RenderThread::SubmitFrame();
    Lines out;
    static const char* const kKept[] = {"BeginScene", "EndScene", "SetRenderTarget", "SetDepthStencilSurface", "Clear",
                                        "SetViewport", "DrawPrimitive", "DrawIndexedPrimitive", "SetVertexShader",
                                        "CreateTexture", "Present"};
    for (const std::string& line : TakeLog()) {
      bool kept = false;
      for (const char* k : kKept) kept = kept || line.compare(0, line.find('('), k) == 0;
      if (kept) out.push_back(Relabel(line));
    }
    return out;
  }
  std::string Relabel(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
      if (line[i] != '#') {
        out += line[i++];
        continue;
      }
      size_t j = i + 1;
      while (j < line.size() && isdigit(static_cast<unsigned char>(line[j]))) ++j;
      const std::string number = line.substr(i, j - i);
      auto it = mLabels.find(number);
      if (it == mLabels.end()) it = mLabels.emplace(number, "S" + std::to_string(++mSurfaceCount)).first;
      out += it->second;
      i = j;
    }
    return out;
  }

  RenderFrame* mpFrame = nullptr;
  RenderScene* mpScene = nullptr;
  std::unique_ptr<RenderContext> mpUsage;
  std::map<std::string, std::string> mLabels;
  int32_t mSurfaceCount = 0;
  std::vector<std::unique_ptr<R7HlslEffect_D3D>> mEffects;
  std::unique_ptr<R7VertexBuffer> mpVertices;
  std::unique_ptr<R7VertexArray> mpArray;
};

constexpr int32_t A = eRenderTargetID_GBuffer0, B = eRenderTargetID_GBuffer1, C = eRenderTargetID_Velocity,
                  D = eRenderTargetID_DepthBuffer;

TEST_F(FrameGraphTest, AFrameWithoutViewsDrawsNothingAndIsNotPresented) {
  Begin();
  mpFrame->NewScene();
  const int32_t presents = RenderDevice::GetPresentCount();
  EXPECT_EQ(Run(), Lines{});
  EXPECT_EQ(RenderDevice::GetPresentCount(), presents);
}

TEST_F(FrameGraphTest, ThePassAfterOneWithTheSameTargetsOnlySetsItsViewportAndClears) {
  Begin();
  RenderView* view = AddView("Main");
  R7Effect* fx = MakeEffect("fx", 1);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 1);
  RenderPassParams second = Targets(A, -1, D);
  second.mbClearColor = true;
  second.mbOwnClearValues = true;
  second.mClearColor[0] = 1.0f;
  view->AddPass(second, *mpUsage);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 7);
  const Lines expected = {
      "BeginScene()",
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "CreateTexture(320, 180, 1, 2, 1515474505, 0)",
      "SetDepthStencilSurface(S1)",
      "SetRenderTarget(0, S2)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      // The first pass: new colour and depth targets are cleared on binding.
      "Clear(0, 7, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 1, 1)",
      "SetVertexShader(null)",
      // The second: no rebinding; its own colour clear alone.
      "Clear(0, 1, 16711680, 1, 0)",
      // The third: nothing to bind or clear; its instance is drawn.
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 7, 1)",
      "SetVertexShader(null)",
      "EndScene()",
  };
  EXPECT_EQ(Run(), expected);
}

TEST_F(FrameGraphTest, DroppingASlotUnbindsItAloneAndAColourChangeKeepsTheDepth) {
  Begin();
  RenderView* view = AddView("Main");
  R7Effect* fx = MakeEffect("fx", 1);
  Draw(view->AddPass(Targets(A, B, D), *mpUsage), fx, 1);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 2);
  Draw(view->AddPass(Targets(B, -1, D), *mpUsage), fx, 3);
  const Lines expected = {
      "BeginScene()",
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "CreateTexture(320, 180, 1, 2, 1515474505, 0)",
      "SetDepthStencilSurface(S1)",
      "SetRenderTarget(0, S2)",
      "SetRenderTarget(1, S3)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "Clear(0, 7, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 1, 1)",
      "SetVertexShader(null)",
      // Slot 1 dropped: unbound alone (and B resolved), nothing cleared.
      "SetRenderTarget(1, null)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 2, 1)",
      "SetVertexShader(null)",
      // B again: a fresh surface (the written one is B's readable surface
      // now), which is A's: A's last use is over and its surface went back
      // to the pool. Only colour targets are bound: the depth surface stays.
      "SetRenderTarget(0, S2)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "Clear(0, 1, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 3, 1)",
      "SetVertexShader(null)",
      "EndScene()",
  };
  EXPECT_EQ(Run(), expected);
}

TEST_F(FrameGraphTest, AResolveBeforePassWritesAFreshSurfaceOfTheTargetItReads) {
  Begin();
  RenderView* view = AddView("Main");
  R7Effect* fx = MakeEffect("fx", 1);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 1);
  RenderPassParams again = Targets(A, -1, D);
  again.mbResolveBefore = true;
  again.mbClearOnRetarget = false;
  Draw(view->AddPass(again, *mpUsage), fx, 2);
  const Lines expected = {
      "BeginScene()",
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "CreateTexture(320, 180, 1, 2, 1515474505, 0)",
      "SetDepthStencilSurface(S1)",
      "SetRenderTarget(0, S2)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "Clear(0, 7, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 1, 1)",
      "SetVertexShader(null)",
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "SetRenderTarget(0, S3)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 2, 1)",
      "SetVertexShader(null)",
      "EndScene()",
  };
  EXPECT_EQ(Run(), expected);
}

TEST_F(FrameGraphTest, ANestedViewPushesAtItsFirstPassAndPopsAfterItsLastEntry) {
  Begin();
  RenderView* view = AddView("Main");
  R7Effect* fx = MakeEffect("fx", 1);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 1);
  RenderView* nested = NewSubView(view);
  Draw(nested->AddPass(Targets(B, -1, D), *mpUsage), fx, 2);
  Draw(nested->AddPass(Targets(C, -1, D), *mpUsage), fx, 3);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 4);
  const Lines expected = {
      "BeginScene()",
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "CreateTexture(320, 180, 1, 2, 1515474505, 0)",
      "SetDepthStencilSurface(S1)",
      "SetRenderTarget(0, S2)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "Clear(0, 7, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 1, 1)",
      "SetVertexShader(null)",
      // The nested view's first pass pushes a full binding, cleared.
      "CreateTexture(320, 180, 1, 1, 21, 0)",
      "SetDepthStencilSurface(S1)",
      "SetRenderTarget(0, S3)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "Clear(0, 1, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 2, 1)",
      "SetVertexShader(null)",
      // Its second pass compares with the pushed record: colour alone (B's
      // surface, free again after B's only use).
      "SetRenderTarget(0, S3)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "Clear(0, 1, 0, 1, 0)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 3, 1)",
      "SetVertexShader(null)",
      // The pop restores the containing view's binding without clearing;
      // its next pass has the same targets and rebinds nothing.
      "SetDepthStencilSurface(S1)",
      "SetRenderTarget(0, S2)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 180, 0, 1)",
      "SetVertexShader(fx.0)",
      "DrawPrimitive(4, 4, 1)",
      "SetVertexShader(null)",
      "EndScene()",
  };
  EXPECT_EQ(Run(), expected);
}

// A stack of four records holds a top-level view and three nested levels.
TEST_F(FrameGraphTest, NestingBeyondTheTargetStackIsRefused) {
  Begin();
  R7Effect* fx = MakeEffect("fx", 1);
  RenderView* view = AddView("Main");
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 0);
  const int32_t ids[] = {B, C, eRenderTargetID_Occlusion, eRenderTargetID_OutlineSrc};
  for (uint32_t level = 1; level <= 4; ++level) {
    view = NewSubView(view);
    Draw(view->AddPass(Targets(ids[level - 1], -1, D), *mpUsage), fx, level);
  }
  const Lines lines = Run();
  Lines draws;
  for (const std::string& line : lines)
    if (line.rfind("DrawPrimitive", 0) == 0) draws.push_back(line);
  EXPECT_EQ(draws, (Lines{"DrawPrimitive(4, 0, 1)", "DrawPrimitive(4, 1, 1)", "DrawPrimitive(4, 2, 1)",
                          "DrawPrimitive(4, 3, 1)"}));
  // Three pushes and three pops around the first binding.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("SetDepthStencilSurface", 0) == 0; }),
            7);
}

// Views that hold themselves are cut at the same depth, whether they draw,
// draw nothing or are not drawn at all: the frame runs to its end.
TEST_F(FrameGraphTest, AViewHoldingItselfIsCutAtTheDeepestLevel) {
  Begin();
  R7Effect* fx = MakeEffect("fx", 1);
  RenderView* view = AddView("Main");
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 0);
  RenderView* drawing = NewSubView(view);
  drawing->SetName("drawing");
  Draw(drawing->AddPass(Targets(B, -1, D), *mpUsage), fx, 1);
  drawing->AddSubView(drawing);
  RenderView* empty = NewSubView(view);   // no passes: it never pushes a binding
  empty->AddSubView(empty);
  RenderView* hidden = NewSubView(view);  // not drawn: only its references are given back
  hidden->SetDraw(false);
  Draw(hidden->AddPass(Targets(C, -1, D), *mpUsage), fx, 2);
  hidden->AddSubView(hidden);
  Draw(view->AddPass(Targets(A, -1, D), *mpUsage), fx, 3);
  const Lines lines = Run();
  Lines draws;
  for (const std::string& line : lines)
    if (line.rfind("DrawPrimitive", 0) == 0) draws.push_back(line);
  // The drawing view at the three nested levels the binding stack holds.
  EXPECT_EQ(draws, (Lines{"DrawPrimitive(4, 0, 1)", "DrawPrimitive(4, 1, 1)", "DrawPrimitive(4, 1, 1)",
                          "DrawPrimitive(4, 1, 1)", "DrawPrimitive(4, 3, 1)"}));
  EXPECT_EQ(lines.back(), "EndScene()");
}

TEST_F(FrameGraphTest, APassForAnotherViewEntersItsTableButDrawsInTheHoldersOrder) {
  Begin();
  R7Effect* fx = MakeEffect("fx", 1);
  RenderView* first = AddView("Layer 0");
  RenderView* second = AddView("Layer 1");
  RenderPassParams kind3 = Targets(A, -1, D);
  kind3.mKind = eRenderPass_Main_Shadows;
  RenderPass* borrowed = first->AppendPassOf(second, kind3, *mpUsage);
  Draw(borrowed, fx, 1);
  RenderPassParams kind3Own = kind3;
  Draw(first->AddPass(kind3Own, *mpUsage), fx, 2);
  Draw(second->AddPass(Targets(A, -1, D), *mpUsage), fx, 3);
  EXPECT_EQ(second->GetPass(eRenderPass_Main_Shadows), borrowed);
  EXPECT_EQ(borrowed->GetOwner(), second);
  EXPECT_NE(first->GetPass(eRenderPass_Main_Shadows), borrowed);
  EXPECT_EQ(second->GetPassKindMask(), (1u << 3) | (1u << 9));  // kind 9 (none) sets a bit no condition reads
  EXPECT_EQ(second->GetEntryCount(), 1);
  EXPECT_EQ(first->GetEntryCount(), 2);
  Lines draws;
  for (const std::string& line : Run())
    if (line.rfind("DrawPrimitive", 0) == 0) draws.push_back(line);
  EXPECT_EQ(draws, (Lines{"DrawPrimitive(4, 1, 1)", "DrawPrimitive(4, 2, 1)", "DrawPrimitive(4, 3, 1)"}));
}

// A pass with an all-of or any-of mask is drawn only when its view, or a
// view containing it, has a pass of those kinds holding instances.
TEST_F(FrameGraphTest, APassWhoseConditionFailsIsSkippedButReleasesItsTargets) {
  Begin();
  R7Effect* fx = MakeEffect("fx", 1);
  RenderPassParams kind3 = Targets(A, -1, D);
  kind3.mKind = eRenderPass_Main_Shadows;
  RenderPassParams allOf3 = Targets(B, -1, D);
  allOf3.mAllOfMask = 1u << 3;
  allOf3.mbClearColor = true;
  RenderPassParams anyOf3or5 = Targets(C, -1, D);
  anyOf3or5.mAnyOfMask = (1u << 3) | (1u << 5);

  RenderView* without = AddView("Without");
  without->AddPass(kind3, *mpUsage);                  // no instances
  Draw(without->AddPass(allOf3, *mpUsage), fx, 1);    // skipped
  RenderView* with = AddView("With");
  Draw(with->AddPass(kind3, *mpUsage), fx, 2);
  RenderView* nested = NewSubView(with);
  Draw(nested->AddPass(anyOf3or5, *mpUsage), fx, 3);  // sees the containing view's kinds
  RenderPassParams disabled = Targets(A, -1, D);
  disabled.mbEnabled = false;
  disabled.mbClearColor = true;
  with->AddPass(disabled, *mpUsage);

  Lines draws;
  int32_t clears = 0;
  for (const std::string& line : Run()) {
    if (line.rfind("DrawPrimitive", 0) == 0) draws.push_back(line);
    if (line.rfind("Clear", 0) == 0) ++clears;
  }
  EXPECT_EQ(draws, (Lines{"DrawPrimitive(4, 2, 1)", "DrawPrimitive(4, 3, 1)"}));
  EXPECT_EQ(clears, 2);  // the binds of the two drawn passes; the skipped ones clear nothing
}

TEST_F(FrameGraphTest, InstancesDrawInKeyOrderGroupedByEffect) {
  Begin();
  R7Effect* e1 = MakeEffect("e1", 2);
  R7Effect* e2 = MakeEffect("e2", 1);
  R7Effect* e3 = MakeEffect("e3", 2);
  RenderView* view = AddView("Main");
  RenderPass* pass = view->AddPass(Targets(A, -1, D), *mpUsage);
  // Added out of order: the keys decide.
  Draw(pass, e1, 40, 4);
  Draw(pass, nullptr, 50, 5);  // no effect: not drawn
  Draw(pass, e1, 20, 2);
  Draw(pass, e3, 80, 8);
  Draw(pass, e2, 30, 3);
  Draw(pass, e1, 10, 1);
  Draw(pass, e3, 70, 7)->mPassIndex = 1;  // the group's first instance picks its pass
  Lines calls;
  for (const std::string& line : Run())
    if (line.rfind("DrawPrimitive", 0) == 0 || line.rfind("SetVertexShader", 0) == 0) calls.push_back(line);
  const Lines expected = {
      "SetVertexShader(e1.0)", "DrawPrimitive(4, 10, 1)", "DrawPrimitive(4, 20, 1)",
      "SetVertexShader(e1.1)", "DrawPrimitive(4, 10, 1)", "DrawPrimitive(4, 20, 1)", "SetVertexShader(null)",
      "SetVertexShader(e2.0)", "DrawPrimitive(4, 30, 1)", "SetVertexShader(null)",
      // e1 again after e2: a second group, begun again.
      "SetVertexShader(e1.0)", "DrawPrimitive(4, 40, 1)",
      "SetVertexShader(e1.1)", "DrawPrimitive(4, 40, 1)", "SetVertexShader(null)",
      "SetVertexShader(e3.1)", "DrawPrimitive(4, 70, 1)", "DrawPrimitive(4, 80, 1)", "SetVertexShader(null)",
  };
  EXPECT_EQ(calls, expected);
}

// Without effect passes (shaders refused) or without the pass asked for,
// a group draws nothing rather than with whatever shaders are bound.
TEST_F(FrameGraphTest, AGroupWithoutThePassItAsksForDrawsNothing) {
  Begin();
  R7Effect* none = MakeEffect("none", 0);
  R7Effect* one = MakeEffect("one", 1);
  RenderView* view = AddView("Main");
  RenderPass* pass = view->AddPass(Targets(A, -1, D), *mpUsage);
  Draw(pass, none, 1, 1);
  Draw(pass, one, 2, 2)->mPassIndex = 1;
  Draw(pass, nullptr, 3, 3);
  for (const std::string& line : Run()) {
    EXPECT_NE(line.rfind("DrawPrimitive", 0), 0u) << line;
    EXPECT_NE(line.rfind("SetVertexShader", 0), 0u) << line;
  }
}

TEST_F(FrameGraphTest, TheGameViewClearsTheBackBufferAndSetsTheGameViewport) {
  RenderDevice::SetHeadlessBackBufferSize(320, 240);
  RenderDevice::SetAspectLock(true);
  RenderDevice::HandleDeviceReset();
  RenderDevice::SetBackgroundColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
  mLabels.clear();
  mLabels[Number(RenderDevice::GetBackBufferTexture())] = "BB";
  mLabels[Number(RenderDevice::GetDepthTexture())] = "BD";
  Begin();
  ASSERT_NE(AddGameView(mpFrame), nullptr);
  const Lines expected = {
      "BeginScene()",
      "SetDepthStencilSurface(BD)",
      "SetRenderTarget(0, BB)",
      "SetRenderTarget(1, null)",
      "SetRenderTarget(2, null)",
      "SetRenderTarget(3, null)",
      "SetViewport(0, 0, 320, 240, 0, 1)",
      "Clear(0, 7, 16711680, 1, 0)",
      "SetViewport(0, 30, 320, 180, 0, 1)",
      "EndScene()",
      "Present(null, null, 0)",
  };
  EXPECT_EQ(Run(), expected);
}

TEST_F(FrameGraphTest, ViewsOfOneCameraAtOneSizeShareACameraEntry) {
  Begin();
  Camera camera;
  RenderViewDesc params;
  params.mpCamera = &camera;
  RenderView* a = mpFrame->AddView(mpScene, params);
  RenderView* b = mpFrame->AddView(mpScene, params);
  RenderPass* pa = a->AddPass(Targets(A, -1, D), *mpUsage);
  RenderPass* pb = b->AddPass(Targets(B, -1, D), *mpUsage);
  EXPECT_EQ(mpScene->GetCameraEntryCount(), 1);
  EXPECT_EQ(pa->GetViewport(), pb->GetViewport());
  b->AddPass(Targets(eRenderTargetID_BackBufferQuarter, -1, -1), *mpUsage);  // another size
  params.mBorder = 8;
  RenderView* c = mpFrame->AddView(mpScene, params);
  RenderPass* pc = c->AddPass(Targets(A, -1, D), *mpUsage);
  EXPECT_EQ(mpScene->GetCameraEntryCount(), 3);
  const RenderViewport& v = pc->GetViewport();
  EXPECT_EQ((std::vector<int32_t>{v.mX, v.mY, v.mWidth, v.mHeight}), (std::vector<int32_t>{8, 8, 304, 164}));
  EXPECT_EQ(pc->GetTargetWidth(), 320);
  EXPECT_EQ(mpUsage->GetTargetRefCount(A), 2);
  EXPECT_EQ(mpUsage->GetTargetRefCount(D), 3);
  Run();
}

// A target's surface goes back to the pool after its last use; a reference
// counts as a use, so a target a later pass reads stays alive until then.
TEST_F(FrameGraphTest, AReferencedTargetKeepsItsSurfaceUntilThePassIsDrawn) {
  for (bool referenced : {false, true}) {
    SCOPED_TRACE(referenced ? "referenced" : "not referenced");
    Begin();
    R7Effect* fx = MakeEffect("fx", 1);
    RenderView* view = AddView("Main");
    Draw(view->AddPass(Targets(A, -1, -1), *mpUsage), fx, 1);
    RenderPass* reader = view->AddPass(Targets(B, -1, -1), *mpUsage);
    Draw(reader, fx, 2);
    if (referenced) reader->AddInputTarget(*mpUsage, A);
    EXPECT_EQ(mpUsage->GetTargetRefCount(A), referenced ? 2 : 1);
    const Lines lines = Run();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CreateTexture(320, 180, 1, 1, 21, 0)"), referenced ? 2 : 1);
    mEffects.clear();
    RenderTargetPool::Clear();
  }
}

TEST_F(FrameGraphTest, ATemporaryTargetIsMadeAtItsOwnSize) {
  Begin();
  R7Effect* fx = MakeEffect("fx", 1);
  const int32_t custom = mpUsage->GetTempTarget(64, 32, eRenderTargetUsage_RGBA8, RenderClearValues());
  EXPECT_EQ(custom, eRenderTargetID_Count);
  RenderView* view = AddView("Main");
  RenderPass* pass = view->AddPass(Targets(custom, -1, -1), *mpUsage);
  Draw(pass, fx, 1);
  EXPECT_EQ(pass->GetTargetWidth(), 64);
  EXPECT_EQ(pass->GetTargetHeight(), 32);
  EXPECT_EQ(mpUsage->GetTargetRefCount(custom), 1);
  const Lines lines = Run();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CreateTexture(64, 32, 1, 1, 21, 0)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SetViewport(0, 0, 64, 32, 0, 1)"), lines.end());
}

}  // namespace
