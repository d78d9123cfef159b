// The frame the scene render driver records, read back as text (the dump
// of SceneFrameTestSupport.h: views, their passes with targets and clears,
// nested views).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "SceneFrameTestSupport.h"
#include "core/LinearHeap.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/program/GameEngine.h"
#include "render/device/R7EffectManager.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderPassBuilders.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "support/ConsoleCapture.h"

namespace rendersceneframetest {

namespace {

using namespace rendertest;
using namespace scenerendertest;

// Draws scenes from the global scene list into frames and compares the text dump of their views
// and passes with expected lines. In the scene fixture, AddScene lists scenes the fixture owns,
// and Record opens a frame, records it, dumps it and then submits it. The builder fixture instead
// keeps one frame open for the whole test and calls the pass builders on it directly, so its
// TearDown finalises and submits that frame before the scenes go. Features, quality level and
// scene list are global state, which is why tests set what they depend on and TearDown unlists the
// scenes.
Lines Dump(const RenderFrame* frame) { return DumpFrame(frame); }

class RenderSceneFrameTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
    RenderDevice::InitRenderFeatures();
    // Level 0 is the high-quality setting that the expected dumps assume unless a test picks
    // another level.
    SetQualityLevel(0);
  }
  void TearDown() override {
    // The list is global and is handed plain pointers to scenes that mScenes owns, so they are
    // unlisted before they are deleted.
    for (auto& scene : mScenes) Scene::GetSceneList().Remove(scene.get());
    // Scenes go before cameras, because a scene still holds the camera pushed onto it by plain
    // pointer.
    mScenes.clear();
    mCameras.clear();
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
  static void SetFeature(RenderDevice::RenderFeature f, bool on) { RenderDevice::SetRenderFeatureEnabled(f, on); }

  // A listed scene, with a camera when asked.
  Scene* AddScene(const char* name, bool withCamera, bool afterEffects) {
    mScenes.push_back(std::make_unique<Scene>());
    Scene* scene = mScenes.back().get();
    scene->mName = name;
    scene->mbAfterEffectsEnabled = afterEffects;
    // Inserting before null appends, so scenes are drawn in the order of the AddScene calls. The
    // tests about the first scene depend on this.
    Scene::GetSceneList().InsertBefore(nullptr, scene);
    if (withCamera) {
      scene->AddCameraLayer(String("default"), 0);
      mCameras.push_back(std::make_unique<Camera>());
      scene->PushCamera(mCameras.back().get());
    }
    return scene;
  }

  // Records a frame, dumps it and hands it over.
  Lines Record(int32_t* sceneCount = nullptr) {
    EXPECT_TRUE(RenderThread::BeginFrame());
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    std::vector<Scene*> drawn;
    const int32_t n = RecordSceneFrame(frame, false, drawn);
    if (sceneCount) *sceneCount = n;
    // The dump walks the open frame, so it is taken before SubmitFrame hands the frame over.
    Lines lines = Dump(frame);
    RenderThread::SubmitFrame();
    return lines;
  }

  std::vector<std::unique_ptr<Scene>> mScenes;
  std::vector<std::unique_ptr<Camera>> mCameras;
};

// The lines that end a frame with visible scenes: two views of two window passes each. None of
// them clears, so they keep the picture the scenes have drawn.
const Lines kOverlay = {
    "view View kind 0",
    "  pass Pass k3 window clear -",
    "  pass Pass k4 window clear -",
    "view View kind 0",
    "  pass Pass k3 window clear -",
    "  pass Pass k4 window clear -",
};

Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A hidden scene counts as no scene, even with a camera: it gets no view, the overlay views are
// left out too, and RenderSceneFrame answers false.
TEST_F(RenderSceneFrameTest, WithoutVisibleScenesTheFrameIsEmptyButFinalised) {
  AddScene("hidden", true, false)->mbHidden = true;
  // Starts at -1 so that the 0 checked below must have come from RecordSceneFrame.
  int32_t count = -1;
  EXPECT_EQ(Record(&count), Lines{});
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(RenderSceneFrame());
}

// A frame is submitted whatever its recording managed, so it is finalised
// even when its heap cannot give the recording's own objects.
TEST_F(RenderSceneFrameTest, AFrameWhoseHeapIsShortIsStillFinalised) {
  AddScene("room", true, false);
  LinearHeap heap(SIZE_MAX);   // no page of that size can be had: every allocation fails
  RenderFrame frame(&heap, nullptr);
  // Has to exist before the recording, since the console message is how the test sees that
  // finalising was reached.
  ConsoleCapture console;
  std::vector<Scene*> drawn;
  // The listed scene is visible, yet a failed recording reports 0 and leaves the drawn list empty,
  // so a caller does not take the scene for drawn.
  EXPECT_EQ(RecordSceneFrame(&frame, false, drawn), 0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_TRUE(console.Contains("no memory for the render-target table")) << "Finalize ran and built what it could";
}

// A full-screen picture asked for while no frame can be opened (here, every
// fill slot already holds an open frame) leaves the caller's frame open.
TEST_F(RenderSceneFrameTest, AFullscreenPictureThatOpensNoFrameSubmitsNothing) {
  int32_t opened = 0;
  while (opened < RenderThread::kFrameSlotCount && RenderThread::BeginFrame()) ++opened;
  // The loop also stops when BeginFrame refuses early. The test means something only when every
  // slot is really taken.
  ASSERT_EQ(opened, RenderThread::kFrameSlotCount);
  RenderFrame* callers = RenderThread::GetCurrentFrame();
  ASSERT_NE(callers, nullptr);
  EXPECT_FALSE(RenderFullscreenTextureFrame(nullptr));
  EXPECT_EQ(RenderThread::GetCurrentFrame(), callers) << "the caller's frame is still the one being filled";
  // Submits once for each frame opened above, which frees the slots that the last call needs.
  for (int32_t i = 0; i < opened; ++i) RenderThread::SubmitFrame();
  EXPECT_TRUE(RenderFullscreenTextureFrame(nullptr)) << "with a free slot the picture has its own frame";
}

// A loading call that a script clears stays on screen until the next
// frame has been drawn.
TEST_F(RenderSceneFrameTest, AClearedLoadingCallEndsWithTheNextDrawnFrame) {
  // The cache is created last, on top of the location master and the handle table, and the end of
  // the test shuts the three down in reverse order.
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  cache->SetLoadingCall(String("Loading()"));
  cache->SetLoadingCall(String());
  EXPECT_STREQ(cache->GetLoadingCall().c_str(), "Loading()") << "held until a frame is drawn";
  // No scene is listed here, so even a frame without scenes ends the held call.
  RenderSceneFrame();
  EXPECT_STREQ(cache->GetLoadingCall().c_str(), "");
  // Uses up the frames still to be skipped so that the count does not carry over into later tests.
  // The limit of 8 keeps a count that never falls from hanging the run.
  for (int32_t i = 0; i < 8 && GameEngine::GetRenderSkipCount() > 0; ++i) Rendering();  // the call's delay
  cache->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
}

// In the dump, the brackets hold the four colour targets and, after the bar, the depth target,
// with a dash for an empty slot. The letters after "clear" stand for colour, depth and stencil.
// The second scene gets the two default passes and clears only depth and stencil, which keeps the
// first scene's colours.
TEST_F(RenderSceneFrameTest, TheAfterEffectSceneGetsTheScenePassesAndTheNextSceneDrawsOverIt) {
  // Both features are off because they can change the expected lines: the brush adds colour
  // targets, low-res alpha a sixth scene pass.
  SetFeature(RenderDevice::eFeature_Brush, false);
  SetFeature(RenderDevice::eFeature_LowResAlpha, false);
  AddScene("first", true, true);
  AddScene("second", true, true);   // after effects only count for the first scene
  const Lines expected = Join(
      {
          "view  kind 0",
          "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear -",
          "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear -",
          "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear -",
          "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear -",
          "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear -",
          "view  kind 0",
          "  pass Pass k3 window clear DS",
          "  pass Pass k4 window clear -",
      },
      kOverlay);
  EXPECT_EQ(Record(), expected);
}

// The scene without a camera is listed first but records no view, so the colour clear falls to the
// next scene. "later" clears depth and stencil only, otherwise it would wipe what "camera" drew.
TEST_F(RenderSceneFrameTest, TheFirstSceneWithACameraClearsColour) {
  AddScene("no camera", false, false);
  AddScene("camera", true, false);
  AddScene("later", true, false);
  int32_t count = 0;
  const Lines expected = Join(
      {
          "view  kind 0",
          "  pass Pass k3 window clear CDS",
          "  pass Pass k4 window clear -",
          "view  kind 0",
          "  pass Pass k3 window clear DS",
          "  pass Pass k4 window clear -",
      },
      kOverlay);
  EXPECT_EQ(Record(&count), expected);
  EXPECT_EQ(count, 3);   // the scene without camera is in the frame all the same
}

// At quality 0 the Glow pass comes right after GBuffer, even with the glow feature off. At quality
// 1 the GBuffer and SSS passes are gone, and Glow comes last and only when its feature is on.
TEST_F(RenderSceneFrameTest, LowQualityGlowAndLinearDepthChangeTheScenePasses) {
  struct Case {
    const char* mName;
    int32_t mQuality;
    bool mGlow;
    Lines mPasses;
  } cases[] = {
      {"high quality, glow off: the glow pass stays",
       0,
       false,
       {"  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear -", "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear -",
        "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear -", "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear -",
        "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear -"}},
      {"low quality, glow on: the glow pass after the main passes",
       1,
       true,
       {"  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear -",
        "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear -", "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear -"}},
      {"low quality, glow off", 1, false,
       {"  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear -",
        "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear -"}},
  };
  AddScene("fx", true, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // Features are reset first, so nothing carries over from the previous case, and the case's own
    // switches are set last so that they win.
    RenderDevice::InitRenderFeatures();
    SetQualityLevel(c.mQuality);
    SetFeature(RenderDevice::eFeature_Glow, c.mGlow);
    SetFeature(RenderDevice::eFeature_LowResAlpha, false);
    SetFeature(RenderDevice::eFeature_MotionBlur, false);
    Lines expected = {"view  kind 0"};
    expected.insert(expected.end(), c.mPasses.begin(), c.mPasses.end());
    // For low quality with glow this makes ten lines: the view, its three passes and the six
    // overlay lines.
    EXPECT_EQ(Record(), Join(expected, kOverlay));
  }
}

TEST_F(RenderSceneFrameTest, LowResAlphaAddsTheDownsampledPassReadingTheQuarterDepth) {
  SetFeature(RenderDevice::eFeature_LowResAlpha, true);
  AddScene("fx", true, true);
  // Opens the frame by hand instead of through Record, because the target table must be read
  // before the frame is submitted.
  ASSERT_TRUE(RenderThread::BeginFrame());
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  std::vector<Scene*> drawn;
  RecordSceneFrame(frame, false, drawn);
  const Lines lines = Dump(frame);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[6], "  pass Scene \"Downsampled\" k5 [10,-,-,-|-] clear -");
  // The target table counts the pass's read of the quarter depth.
  EXPECT_EQ(frame->GetTargetTable().GetEntry(eRenderTargetID_LinearDepthQuarter)->mRefCount, 1);
  EXPECT_EQ(frame->GetTargetTable().GetEntry(eRenderTargetID_Occlusion)->mRefCount, 1);
  RenderThread::SubmitFrame();
}

// The pass builders over several views of one scene.
class RenderPassBuilderTest : public RenderSceneFrameTest {
 protected:
  void SetUp() override {
    RenderSceneFrameTest::SetUp();
    ASSERT_TRUE(RenderThread::BeginFrame());
    mpFrame = RenderThread::GetCurrentFrame();
    // The context lives on the frame's heap and collects target use from the builders. The same
    // one must reach Finalize in TearDown.
    mpContext = std::make_unique<RenderContext>(mpFrame->GetHeap());
    mpScene = AddScene("room", false, true);
    mpRenderScene = mpFrame->AddScene(mpScene, true);
  }
  void TearDown() override {
    // The frame still refers to mpScene, so it is finalised and submitted before the base class
    // deletes the scenes.
    mpFrame->Finalize(*mpContext);
    RenderThread::SubmitFrame();
    RenderSceneFrameTest::TearDown();
  }
  // The main view (listed in the frame) and count - 1 further views.
  std::vector<RenderView*> Views(int32_t count) {
    std::vector<RenderView*> views;
    for (int32_t i = 0; i < count; ++i) {
      // Views made with CreateView are not listed in the frame. Their passes show up in the dump
      // under v0, marked "for v1" and so on.
      RenderView* v = i == 0 ? mpFrame->AddView(mpRenderScene, RenderViewDesc()) : mpRenderScene->CreateView(RenderViewDesc());
      v->SetName("v%d", i);
      views.push_back(v);
    }
    return views;
  }

  RenderFrame* mpFrame = nullptr;
  std::unique_ptr<RenderContext> mpContext;
  Scene* mpScene = nullptr;
  RenderScene* mpRenderScene = nullptr;
};

// Each later view draws into the same targets as the one before it, so its clear is a separate
// pass right before its own GBuffer pass. Clearing all views up front would leave the earlier
// view's contents in place for the next.
TEST_F(RenderPassBuilderTest, LaterViewsClearJustBeforeTheirOwnPass) {
  SetFeature(RenderDevice::eFeature_LinearDepth, true);
  std::vector<RenderView*> views = Views(3);
  RenderPass* last = AddGBufferPass(mpScene, views.data(), 3, *mpContext);
  AddMainPostShadowsPass(mpScene, views.data(), 3, *mpContext);
  ASSERT_NE(last, nullptr);
  // A builder answers the pass of the last view it was given.
  EXPECT_EQ(last->GetOwner(), views[2]);
  const Lines expected = {
      "view v0 kind 0",
      "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear -",
      "  pass Scene Clear \"GBuffer\" k9 [4,-,-,-|3] clear CDS for v1",
      "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - for v1",
      "  pass Scene Clear \"GBuffer\" k9 [4,-,-,-|3] clear CDS for v2",
      "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - for v2",
      // Nothing to clear: no clearing passes.
      "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear -",
      "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - for v1",
      "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - for v2",
  };
  EXPECT_EQ(Dump(mpFrame), expected);
  // Each view keeps its own pass of the kind; the sort classes follow the kinds.
  EXPECT_EQ(views[1]->GetPass(eRenderPass_GBuffer)->GetOwner(), views[1]);
  EXPECT_EQ(views[0]->GetPass(eRenderPass_GBuffer)->GetParams().mSortClass, 0);
  EXPECT_EQ(views[0]->GetPass(eRenderPass_Main_PostShadows)->GetParams().mSortClass, 1);
  EXPECT_TRUE(mpContext->IsTargetUsed(eRenderTargetID_GBuffer0));
  // Three GBuffer passes and two clearing passes use the target, which makes 5. The
  // Main_PostShadows passes draw to another target and add nothing.
  EXPECT_EQ(mpContext->GetTargetRefCount(eRenderTargetID_GBuffer0), 5);
  // With zero views there is no last pass to return, so the answer is null.
  EXPECT_EQ(AddSSSPass(mpScene, views.data(), 0, *mpContext), nullptr);
}

TEST_F(RenderPassBuilderTest, TheTargetsFollowTheBrushLinearDepthAndQuality) {
  struct Case {
    const char* mName;
    int32_t mQuality;
    bool mLinearDepth, mBrush;
    const char* mGBuffer;
    const char* mMain;
  } cases[] = {
      {"linear depth on, brush off", 0, true, false, "[4,-,-,-|3]", "[1,-,-,-|3]"},
      {"linear depth off, brush on", 0, false, true, "[4,5,7,-|3]", "[1,-,-,-|3]"},
      {"low quality (no linear depth there) with the brush", 1, true, true, "[4,5,7,-|3]", "[1,5,-,-|3]"},
  };
  // The scene's own outline switch stays on for all cases, so the device's brush feature alone
  // decides whether the brush targets appear.
  mpScene->mbFXBrushOutlineEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    SetQualityLevel(c.mQuality);
    SetFeature(RenderDevice::eFeature_LinearDepth, c.mLinearDepth);
    SetFeature(RenderDevice::eFeature_Brush, c.mBrush);
    // Every case adds another main view to the same open frame, so the checks read the returned
    // passes instead of the dump.
    std::vector<RenderView*> views = Views(1);
    EXPECT_EQ(TargetIds(AddGBufferPass(mpScene, views.data(), 1, *mpContext)->GetParams().mTargets), c.mGBuffer);
    EXPECT_EQ(TargetIds(AddMainShadowsPass(mpScene, views.data(), 1, *mpContext, true)->GetParams().mTargets), c.mMain);
    EXPECT_EQ(TargetIds(AddMainPostShadowsPass(mpScene, views.data(), 1, *mpContext)->GetParams().mTargets), c.mMain);
  }
}

// Row 19 is chosen whenever anti-aliasing is off. With it on, only type 0 at quality 0 gives 17,
// while type 1 or quality 1 gives 18.
TEST_F(RenderSceneFrameTest, TheFinalRowFollowsAntiAliasingItsTypeAndTheQuality) {
  PropertySet prefs;
  RenderDevice::RenderPrefs::BindDeviceKeys(prefs);
  auto set = [&prefs](bool antiAliasing, int32_t type) {
    prefs.SetKeyValue<bool>(Symbol("FX anti-aliasing"), &antiAliasing, true);
    prefs.SetKeyValue<int32_t>(Symbol("FX anti-aliasing Type"), &type, true);
    // The bound preferences take the new key values when the deferred callbacks run. Without this
    // call the check would still see the previous case's settings.
    PropertySet::ProcessDeferredCallbacks();
  };
  struct Case {
    bool mAntiAliasing;
    int32_t mType, mQuality, mRow;
  } cases[] = {{false, 0, 0, 19}, {false, 1, 1, 19}, {true, 0, 0, 17}, {true, 1, 0, 18}, {true, 0, 1, 18}};
  R7EffectManager::SetHighQualityCapability(true);
  for (const Case& c : cases) {
    set(c.mAntiAliasing, c.mType);
    // The effects' current quality decides; the device level follows it.
    SetQualityLevel(c.mQuality);
    EXPECT_EQ(GetFinalPostEffect(), c.mRow) << c.mAntiAliasing << " type " << c.mType << " q" << c.mQuality;
  }
  set(false, 0);
  // The last case leaves quality at 1, so level 0 is put back by hand.
  R7EffectManager::SetQuality(0);
}

}  // namespace

}  // namespace rendersceneframetest
