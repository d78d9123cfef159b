// The post chain through the GL back end (EGL on Mesa's software rasteriser
// when headless) with the demo's post effects: a scene pass fills the HDR
// scene colour with one flat colour, then the RGBM packing, the colour grade
// with levels and a vignette, and FXAA into the window. The centre keeps the
// colour; the vignette darkens the corners. Written as PNG into the build
// folder (postchain_vignette.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../device/PictureTestSupport.h"
#include "../device/RenderDeviceTestSupport.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/scene/LightingMath.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;

constexpr int32_t kWidth = 160, kHeight = 90;
constexpr uint32_t kLevels = 0x100000, kTonemap = 0x400000, kFilmic = 0x1000000, kVignette = 0x4000000;

class PostEffectsPictureTest : public DeviceFixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pictures are not taken under the thread sanitizer";
#endif
    DeviceFixture::SetUp();
    RenderDevice::SetDirect3DMaker(&MakeGLObject);
    RenderDevice::SetHeadlessBackBufferSize(kWidth, kHeight);
    RenderDevice::SetWindowSize(kWidth, kHeight);
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
    StartThread(false);
    CREATE_GL_DEVICE_OR_SKIP();
    mbOwnJobMemory = StartStaticResources();
    // The high-quality chain: RGBM scene colour.
    R7EffectManager::SetHighQualityCapability(true);
    ASSERT_EQ(R7EffectManager::SetQuality(0), 0);
    for (const char* name : {"FX_CreateBufferRGBM_QHi.r7fxb", "FX_PostColor_LVL_VIGN_QHi.r7fxb", "FX_FXAA_QHi.r7fxb",
                             "FX_Copy_QHi.r7fxb", "FX_PostColor_QHi.r7fxb", "FX_PostColor_VIGN_QHi.r7fxb",
                             "FX_PostColor_FILM_QHi.r7fxb"})
      AddDemoEffect(name);
    mbReady = true;
  }
  void TearDown() override {
    if (mbReady) {
      for (HandleBase& handle : mBinaries) {
        auto* binary = static_cast<R7EffectBinary*>(handle.GetHandleObjectPointer());
        HandleObjectInfo* record = handle.GetHandleObjectInfo();
        binary->OnDestroy();
        record->SetObject(nullptr);
        delete binary;
        handle.Clear();
      }
      StopStaticResources(mbOwnJobMemory);
    }
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
  // A binary the demo's build wrote, in the object cache under its name.
  void AddDemoEffect(const char* name) {
    std::ifstream in(std::string("Demo/") + name, std::ios::binary);
    typetest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty()) << "Demo/" << name << " (made by the demo target)";
    auto* binary = new R7EffectBinary;
    ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol(name), file.data(), file.size()), *binary), 1);
    mBinaries.push_back(
        ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name)), binary, GetTypeDescription<R7EffectBinary>()));
  }

  // The colour grade's values, as the frame driver packs them for a scene:
  // levels that change nothing and a black vignette from 0.2 of the way to
  // the corners, over 0.6.
  static void WriteGrade(RenderView* view) {
    float post[72] = {};
    post[40] = 1.0f;   // sLevelScalar
    post[41] = 0.0f;   // sLevelAdder
    post[42] = 1.0f;   // sLevelIntensity
    post[55] = 1.0f;   // sVignetteTint (0, 0, 0, 1)
    post[56] = 0.2f;   // sVignetteStart
    post[57] = 0.6f;   // sVignetteRange
    post[58] = 1.0f;   // sVignetteFalloff
    WritePost(view, post);
  }
  // Puts the 72 floats of BufferPost on the view's colour grade.
  static void WritePost(RenderView* view, const float values[72]) {
    RenderPass* grade = nullptr;
    for (RenderViewEntry* e = view->GetFirstEntry(); e; e = e->mpNextEntry) {
      auto* pass = static_cast<RenderPass*>(e);
      if (e->mEntryKind == RenderViewEntry::eKind_Pass && std::string(pass->GetName()).find("FX_PostColor") != std::string::npos)
        grade = pass;
    }
    ASSERT_NE(grade, nullptr);
    RenderInst* inst = grade->GetInstList().GetHead();
    ASSERT_NE(inst, nullptr);
    EffectParameterMask mask;
    mask.Set(BufferPost);
    EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, view->GetHeap(), mask);
    float* post = table ? table->GetBlock(BufferPost) : nullptr;
    ASSERT_NE(post, nullptr);
    std::copy(values, values + 72, post);
  }

  // One frame: the HDR scene colour cleared to `flat` (and, when `corner` is
  // given, its lower right quarter to that), packed as RGBM, graded with
  // `flags` and `post`, and copied into the back buffer. Written as `png`.
  Readback Grade(const float flat[4], uint32_t flags, const float post[72], const char* png,
                 const float* corner = nullptr) {
    Readback read;
    if (!RenderThread::BeginFrame()) return read;
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    RenderContext usage(frame->GetHeap());
    RenderScene* scene = frame->NewScene();
    const auto clearPass = [&usage](RenderView* view, const float* colour, bool depth) {
      RenderPassParams pass;
      pass.mKind = eRenderPass_Main_Shadows;
      pass.mTargets = RenderTargetIDSet(eRenderTargetID_BackBufferHDR);
      pass.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
      std::copy(colour, colour + 4, pass.mClearColor);
      pass.mbClearColor = true;
      pass.mbClearDepth = pass.mbClearStencil = depth;
      pass.mbOwnClearValues = true;
      view->AddPass(pass, usage);
    };
    clearPass(frame->AddView(scene, RenderViewDesc()), flat, true);
    if (corner) {
      RenderViewDesc quarter;
      quarter.mViewport[0] = quarter.mViewport[1] = quarter.mViewport[2] = quarter.mViewport[3] = 0.5f;
      clearPass(frame->AddView(scene, quarter), corner, false);
    }
    usage.MarkTargetUsed(eRenderTargetID_BackBufferHDR);
    RenderView* view = frame->AddView(scene, RenderViewDesc());
    PostEffectOptions grade;
    grade.mFeatureFlags = flags;
    PostEffectOptions final;
    final.mbLastPassToBackBuffer = true;
    if (ApplyPostEffect(view, usage, ePostEffect_CreateBufferRGBM, PostEffectOptions()) &&
        ApplyPostEffect(view, usage, ePostEffect_PostColor, grade) && ApplyPostEffect(view, usage, ePostEffect_Copy, final))
      WritePost(view, post);
    frame->Finalize(usage);
    RenderThread::SubmitFrame();
    RenderThread::WaitForIdle();
    EXPECT_TRUE(FrameCapture::WriteBackBuffer(String(png)));
    return ReadBackBuffer();
  }

  bool mbReady = false;
  bool mbOwnJobMemory = false;
  std::vector<HandleBase> mBinaries;
};

int Luminance(const std::vector<int>& rgb) { return (rgb[0] * 3 + rgb[1] * 6 + rgb[2]) / 10; }

void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance, uint32_t x,
                uint32_t y) {
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c << " at " << x << ", " << y;
}

TEST_F(PostEffectsPictureTest, TheVignetteDarkensTheCornersOfAFlatScene) {
  ASSERT_TRUE(RenderThread::BeginFrame());
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  RenderContext usage(frame->GetHeap());
  RenderScene* scene = frame->NewScene();
  RenderView* view = frame->AddView(scene, RenderViewDesc());
  ASSERT_NE(view, nullptr);

  // The scene: the HDR colour cleared to one flat colour.
  RenderPassParams scenePass;
  scenePass.mKind = eRenderPass_Main_Shadows;
  scenePass.mTargets = RenderTargetIDSet(eRenderTargetID_BackBufferHDR);
  scenePass.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  const float flat[4] = {0.8f, 0.6f, 0.4f, 1.0f};
  std::copy(flat, flat + 4, scenePass.mClearColor);
  scenePass.mbClearColor = scenePass.mbClearDepth = scenePass.mbClearStencil = true;
  scenePass.mbOwnClearValues = true;
  ASSERT_NE(view->AddPass(scenePass, usage), nullptr);
  usage.MarkTargetUsed(eRenderTargetID_BackBufferHDR);

  ASSERT_TRUE(ApplyPostEffect(view, usage, ePostEffect_CreateBufferRGBM, PostEffectOptions()));
  PostEffectOptions grade;
  grade.mFeatureFlags = kLevels | kVignette;
  ASSERT_TRUE(ApplyPostEffect(view, usage, ePostEffect_PostColor, grade));
  WriteGrade(view);
  PostEffectOptions final;
  final.mbLastPassToBackBuffer = true;
  ASSERT_TRUE(ApplyPostEffect(view, usage, ePostEffect_FXAA, final));

  frame->Finalize(usage);
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  EXPECT_TRUE(FrameCapture::WriteBackBuffer(String("postchain_vignette.png")));
  const Readback read = ReadBackBuffer();
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kWidth));

  // The centre is inside the vignette's start: the flat colour through RGBM
  // (a step of 8/255 at most) and levels that change nothing.
  const std::vector<int> centre = read.Pixel(kWidth / 2, kHeight / 2);
  const int expected[3] = {204, 153, 102};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected[c], 4) << "channel " << c;
  // Each corner is far darker; halfway out lies in between.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1},
                             std::pair{kWidth - 1, kHeight - 1}}) {
    EXPECT_LT(Luminance(read.Pixel(x, y)), Luminance(centre) / 4) << x << ", " << y;
  }
  const int halfway = Luminance(read.Pixel(kWidth / 4, kHeight / 4));
  EXPECT_LT(halfway, Luminance(centre));
  EXPECT_GT(halfway, Luminance(read.Pixel(0, 0)));
}

// Full-screen passes copy their input pixel for pixel: a flat colour with a
// lower right quarter of another, through the packing, an ungraded colour
// pass and the copy, keeps both colours up to the edge between them, and the
// top row and the other edges of the picture are the scene's, not the
// background the last pass clears to.
TEST_F(PostEffectsPictureTest, FullScreenPassesCoverEveryPixelAndKeepEdgesSharp) {
  RenderDevice::SetBackgroundColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
  const float flat[4] = {0.8f, 0.6f, 0.4f, 1.0f}, corner[4] = {0.1f, 0.2f, 0.7f, 1.0f};
  const float post[72] = {};
  const Readback read = Grade(flat, 0, post, "postchain_copy.png", corner);
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kWidth));
  const std::vector<int> a{204, 153, 102}, b{26, 51, 179};
  constexpr uint32_t kW = kWidth, kH = kHeight;
  for (uint32_t x : {0u, 1u, kW / 4, kW / 2 - 1, kW - 1}) {
    ExpectNear(read.Pixel(x, 0), a, 4, x, 0);
    ExpectNear(read.Pixel(x, 1), a, 4, x, 1);
  }
  for (uint32_t y : {0u, kH / 4, kH / 2 - 1}) ExpectNear(read.Pixel(kW - 1, y), a, 4, kW - 1, y);
  for (uint32_t y : {kH / 2 - 1, kH - 1}) ExpectNear(read.Pixel(0, y), a, 4, 0, y);
  // Both sides of the quarter's edges, and its far corner.
  ExpectNear(read.Pixel(kW / 2 - 1, kH * 3 / 4), a, 4, kW / 2 - 1, kH * 3 / 4);
  ExpectNear(read.Pixel(kW / 2, kH * 3 / 4), b, 4, kW / 2, kH * 3 / 4);
  ExpectNear(read.Pixel(kW * 3 / 4, kH / 2 - 1), a, 4, kW * 3 / 4, kH / 2 - 1);
  ExpectNear(read.Pixel(kW * 3 / 4, kH / 2), b, 4, kW * 3 / 4, kH / 2);
  ExpectNear(read.Pixel(kW - 1, kH - 1), b, 4, kW - 1, kH - 1);
}

// The vignette as the courtyard sets it (from half way out, over the other
// half, falloff 0.6) on a flat grey: along the middle row from the centre to
// the edge the picture never brightens, and its slope changes gently
// everywhere, where the darkening starts too (no ring shows).
TEST_F(PostEffectsPictureTest, TheVignetteRampIsMonotonicAndSmooth) {
  const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float post[72] = {};
  post[55] = 1.0f;   // sVignetteTint (0, 0, 0, 1)
  post[56] = 0.5f;   // sVignetteStart
  post[57] = 0.5f;   // sVignetteRange
  post[58] = 0.6f;   // sVignetteFalloff
  const Readback read = Grade(grey, kVignette, post, "postchain_vignette_ramp.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kWidth));
  std::vector<int> ramp;
  for (uint32_t x = kWidth / 2; x < static_cast<uint32_t>(kWidth); ++x) ramp.push_back(Luminance(read.Pixel(x, kHeight / 2)));
  EXPECT_LT(ramp.back(), ramp.front() - 20) << "the edge is darker";
  // A ring shows as a slope that jumps from one pixel to the next (a plain
  // power of 0.6 starts with a step of 17 levels after none).
  for (size_t i = 1; i < ramp.size(); ++i) EXPECT_LE(ramp[i], ramp[i - 1]) << "brighter at " << kWidth / 2 + i;
  for (size_t i = 0; i + 2 < ramp.size(); ++i) {
    const int before = ramp[i + 1] - ramp[i], after = ramp[i + 2] - ramp[i + 1];
    EXPECT_LE(std::abs(after - before), 5) << "the slope jumps at " << kWidth / 2 + i + 1;
  }
}

// The filmic tone curve: each channel follows the two-segment curve the
// post block holds, on its own side of the knee, as the engine evaluates it.
TEST_F(PostEffectsPictureTest, TheFilmicToneCurveFollowsItsSegmentsInEveryChannel) {
  TwoSegmentCurve curve;
  TwoSegmentCurve::Build(curve, {1.0f, 0.0f, 0.5f, 0.5f, 0.5f});
  float post[72] = {};
  for (int i = 0; i < 4; ++i) {
    post[20 + i] = curve.mSegment1[i];                       // sTonemapToeCoeff
    post[24 + i] = curve.mSegment2[i] - curve.mSegment1[i];  // sTonemapShoulderCoeff
  }
  post[36] = curve.mKnee;   // sTonemapCutoff
  const float inputs[][4] = {{0.1f, 0.1f, 0.1f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.7f, 0.7f, 0.7f, 1},
                             {0.9f, 0.3f, 0.1f, 1}, {0.2f, 0.6f, 0.95f, 1}};
  for (const auto& input : inputs) {
    const Readback read = Grade(input, kTonemap | kFilmic, post, "postchain_filmic.png");
    ASSERT_TRUE(read.mbOk);
    std::vector<int> expected;
    for (int c = 0; c < 3; ++c)
      expected.push_back(static_cast<int>(std::lround(255.0f * std::clamp(TwoSegmentCurve::Evaluate(input[c], curve), 0.0f, 1.0f))));
    ExpectNear(read.Pixel(kWidth / 2, kHeight / 2), expected, 3, kWidth / 2, kHeight / 2);
  }
}

}  // namespace
