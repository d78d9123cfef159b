// The frame graph drawn on the recording device: each case builds views and
// passes, runs the frame and compares the device calls that bind targets,
// set viewports, clear and draw (surfaces named in order of appearance: S1,
// S2, ...; the back buffer BB and its depth BD; shaders by their effect).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "render/device/R7Effect.h"
#include "render/device/R7Texture.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSortKey.h"
#include "render/scene/RenderView.h"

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
  }
  void TearDown() override {
    mEffects.clear();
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
    mpUsage = std::make_unique<RenderTargetUsage>(mpFrame->GetHeap());
    mpScene = mpFrame->NewScene();
    return mpFrame;
  }
  RenderView* AddView(const char* name) {
    RenderView* view = mpFrame->AddView(mpScene, RenderViewParams());
    view->SetName("%s", name);
    return view;
  }
  RenderView* NewSubView(RenderView* parent) {
    RenderView* view = mpScene->NewView(RenderViewParams());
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
    mpFrame->Finish(*mpUsage);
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
  std::unique_ptr<RenderTargetUsage> mpUsage;
  std::map<std::string, std::string> mLabels;
  int32_t mSurfaceCount = 0;
  std::vector<std::unique_ptr<R7HlslEffect_D3D>> mEffects;
};

constexpr int32_t A = eRenderTargetID_GBuffer0, B = eRenderTargetID_GBuffer1, C = eRenderTargetID_Velocity,
                  D = eRenderTargetID_DepthBuffer;

TEST_F(FrameGraphTest, AFrameWithoutViewsDrawsNothingAndIsNotPresented) {
  Begin();
  mpFrame->NewScene();
  EXPECT_EQ(Run(), Lines{});
  EXPECT_EQ(RenderDevice::GetPresentCount(), 0);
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
}  // namespace
