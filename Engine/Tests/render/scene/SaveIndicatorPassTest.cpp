// The save indicator's place in a frame: while the indicator is visible the
// scene render frame adds one window-sized overlay pass at the end of the
// whole-window overlay view and hands it to the indicator; the full-screen
// texture frame hands it its own pass.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "gamelogic/SaveLoadManager.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

using namespace rendertest;

// Stands in for the indicator: visible when told, and remembers what it
// was asked to draw into.
struct FakeIndicator : SaveIndicatorSource {
  bool mbVisible = false;
  int32_t mVisibleQueries = 0;
  std::vector<RenderPass*> mDrawnInto;
  bool IsVisible() override {
    ++mVisibleQueries;
    return mbVisible;
  }
  void Draw(RenderPass* pass) override { mDrawnInto.push_back(pass); }
};

class SaveIndicatorPassTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
    RenderDevice::InitRenderFeatures();
    InstallSaveIndicatorHooks();  // the frame reaches the indicator as after start-up
    SaveLoadManager::SetSaveIndicatorSource(&mIndicator);
  }
  void TearDown() override {
    SaveLoadManager::SetSaveIndicatorSource(nullptr);
    for (auto& scene : mScenes) Scene::GetSceneList().Remove(scene.get());
    mScenes.clear();
    mCameras.clear();
    DeviceFixture::TearDown();
  }
  void AddScene(bool afterEffects) {
    mScenes.push_back(std::make_unique<Scene>());
    Scene* scene = mScenes.back().get();
    scene->mbAfterEffectsEnabled = afterEffects;
    Scene::GetSceneList().InsertBefore(nullptr, scene);
    scene->AddCameraLayer(String("default"), 0);
    mCameras.push_back(std::make_unique<Camera>());
    scene->PushCamera(mCameras.back().get());
  }
  // Records a frame and hands `check` its last view (the whole-window
  // overlay) before submitting it; answers how many passes the frame's
  // scenes hold.
  int32_t Record(const std::function<void(const RenderView*)>& check = nullptr) {
    EXPECT_TRUE(RenderThread::BeginFrame());
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    std::vector<Scene*> drawn;
    RecordSceneFrame(frame, false, drawn);
    const RenderView* last = nullptr;
    for (const RenderView* v = frame->GetFirstView(); v; v = v->GetNext()) last = v;
    int32_t passes = 0;
    for (const RenderScene* s = frame->GetFirstScene(); s; s = s->GetNext()) passes += s->GetPassCount();
    if (check) check(last);
    RenderThread::SubmitFrame();
    return passes;
  }

  FakeIndicator mIndicator;
  std::vector<std::unique_ptr<Scene>> mScenes;
  std::vector<std::unique_ptr<Camera>> mCameras;
};

TEST_F(SaveIndicatorPassTest, AVisibleIndicatorDrawsIntoAWindowPassAfterTheOverlays) {
  for (bool afterEffects : {false, true}) {
    SCOPED_TRACE(afterEffects ? "after effects" : "default passes");
    for (auto& scene : mScenes) Scene::GetSceneList().Remove(scene.get());
    mScenes.clear();
    AddScene(afterEffects);
    mIndicator = FakeIndicator();

    const int32_t hidden = Record();
    EXPECT_EQ(mIndicator.mVisibleQueries, 1);
    EXPECT_TRUE(mIndicator.mDrawnInto.empty());

    mIndicator.mbVisible = true;
    const int32_t shown = Record([&](const RenderView* whole) {
      ASSERT_EQ(mIndicator.mDrawnInto.size(), 1u);
      const RenderPass* pass = mIndicator.mDrawnInto[0];
      ASSERT_NE(pass, nullptr);
      ASSERT_NE(whole, nullptr);
      // The last entry of the whole-window overlay view, the frame's last view.
      const RenderViewEntry* lastEntry = nullptr;
      for (const RenderViewEntry* e = whole->GetFirstEntry(); e; e = e->mpNextEntry) lastEntry = e;
      EXPECT_EQ(lastEntry, pass);
      EXPECT_EQ(pass->GetOwner(), whole);
      const RenderPassParams& p = pass->GetParams();
      EXPECT_EQ(p.mKind, 9);
      EXPECT_EQ(p.mSortClass, 2);
      EXPECT_TRUE(p.mbToBackBuffer);
      EXPECT_FALSE(p.mbClearColor || p.mbClearDepth || p.mbClearStencil || p.mbClearOnRetarget);
      for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p.mTargets.mColor[i].mId, -1);
      EXPECT_EQ(p.mTargets.mDepth, -1);
      EXPECT_STREQ(pass->GetName(), "Save Indicator");
    });
    EXPECT_EQ(shown, hidden + 1);
  }
}

TEST_F(SaveIndicatorPassTest, WithoutScenesOrWithoutAnIndicatorNothingIsAdded) {
  mIndicator.mbVisible = true;
  Record();
  EXPECT_EQ(mIndicator.mVisibleQueries, 0);   // no overlay views without a scene
  EXPECT_TRUE(mIndicator.mDrawnInto.empty());

  AddScene(false);
  SaveLoadManager::SetSaveIndicatorSource(nullptr);
  EXPECT_FALSE(SaveLoadManager::IsSaveIndicatorVisible());
  EXPECT_EQ(Record(), 6);   // the scene's two default passes and two per overlay view
  SaveLoadManager::DrawSaveIndicator(nullptr);   // nothing to draw into, nothing to draw with
}

TEST_F(SaveIndicatorPassTest, TheFullscreenTextureFrameShowsTheIndicatorOverItsPicture) {
  ASSERT_TRUE(RenderFullscreenTextureFrame(nullptr));
  EXPECT_TRUE(mIndicator.mDrawnInto.empty());
  mIndicator.mbVisible = true;
  ASSERT_TRUE(RenderFullscreenTextureFrame(nullptr));
  ASSERT_EQ(mIndicator.mDrawnInto.size(), 1u);
  EXPECT_NE(mIndicator.mDrawnInto[0], nullptr);
}

}  // namespace
