// Whole frames recorded by the scene render driver, compared as text with
// the frame they must be (the dump of SceneFrameTestSupport.h): the scene
// passes, the post rows the after-effect scene pulls in, the draws of the
// scenes' render objects, the viewports' views and the overlay views.
//
// Target ids in the dump: 0 BackBuffer, 1 BackBufferHDR, 2 BackBufferRGBM,
// 3 DepthBuffer, 4 GBuffer0, 7 LinearDepth, 20-23 GlowBlur1x-4x.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "SceneFrameTestSupport.h"
#include "render/device/R7EffectManager.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderObject_Viewport.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderTexture.h"
#include "render/scene/RenderView.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

using namespace rendertest;
using namespace scenerendertest;

Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The game window's two overlay views, last in every frame with a scene.
const Lines kOverlays = {
    "view View kind 0",
    "  pass Pass k3 window clear -",
    "  pass Pass k4 window clear -",
    "view View kind 0",
    "  pass Pass k3 window clear -",
    "  pass Pass k4 window clear -",
};

class SceneFrameGoldenTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    if (!mbINTZ) gProfile.RemoveFormat(D3DFMT_INTZ);
    ASSERT_TRUE(Create(false));
    mbOwnJobMemory = StartStaticResources();
    R7EffectManager::ResetState();
    RenderDevice::InitRenderFeatures();
    mbReady = true;
    SetQuality(0);
    SetFeature(RenderDevice::eFeature_Brush, false);
    SetFeature(RenderDevice::eFeature_LowResAlpha, false);
    SetFeature(RenderDevice::eFeature_MotionBlur, false);
    // No anti-aliasing: the colour row writes the window itself.
    RenderDevice::RenderPrefs::BindDeviceKeys(mPrefs);
    const bool off = false;
    mPrefs.SetKeyValue<bool>(Symbol("FX anti-aliasing"), &off, true);
    PropertySet::ProcessDeferredCallbacks();
    // One-pass effects for the rows the chains below use, at both levels;
    // the glow reads its five inputs, the others their first.
    struct Effect {
      int32_t mType;
      uint32_t mInputs;
    } const kEffects[] = {
        {eEffect_FX_CreateLinearDepth, 0x1}, {eEffect_FX_CreateBufferRGBM, 0x1}, {eEffect_FX_GlowPrepare, 0x3},
        {eEffect_FX_GaussianBlur, 0x1},      {eEffect_FX_Glow, 0x1F},            {eEffect_FX_PostColor, 0x1},
        {eEffect_FX_Copy, 0x1},              {eEffect_FX_FXAA, 0x1},
    };
    for (int32_t quality : {0, 1})
      for (const Effect& e : kEffects) mEffects.Add(e.mType, 1, e.mInputs, 0, {0}, quality);
  }
  void TearDown() override {
    // Cameras before their agents (they leave the agents' key callbacks),
    // agents before their scenes.
    mObjects.clear();
    mViewports.clear();
    mCameras.clear();
    for (Scene::AgentInfo* info : mInfos) info->mpAgent = nullptr;
    for (Ptr<Agent>& agent : mAgents) Agent::Destroy(agent);
    mAgents.clear();
    for (auto& scene : mScenes) Scene::GetSceneList().Remove(scene.get());
    mScenes.clear();
    if (mbReady) {
      mEffects.Release();
      StopStaticResources(mbOwnJobMemory);
    }
    R7EffectManager::ResetState();
    RenderDevice::GetRenderPrefs().mbGammaCorrect = false;
    DeviceFixture::TearDown();
  }

  static void SetFeature(RenderDevice::RenderFeature f, bool on) { RenderDevice::SetRenderFeatureEnabled(f, on); }
  // The effects' level and the device's move together, as the quality
  // setting moves them.
  static void SetQuality(int32_t quality) {
    SetQualityLevel(quality);
  }

  // A listed scene, with a camera of a named agent when asked, and one
  // render object.
  Scene* AddScene(const char* name, const char* cameraAgent, bool afterEffects) {
    mScenes.push_back(std::make_unique<Scene>());
    Scene* scene = mScenes.back().get();
    scene->mName = name;
    scene->mbAfterEffectsEnabled = afterEffects;
    Scene::GetSceneList().InsertBefore(nullptr, scene);
    if (cameraAgent) {
      scene->AddCameraLayer(String("default"), 0);
      scene->PushCamera(AddCamera(scene, cameraAgent));
    }
    mObjects.push_back(std::make_unique<PassInstanceObject>(scene));
    return scene;
  }
  Camera* AddCamera(Scene* scene, const char* agentName) {
    mCameras.push_back(std::make_unique<Camera>());
    mAgents.push_back(Agent::Create(String(agentName), scene));
    mCameras.back()->SetAgent(mAgents.back());
    return mCameras.back().get();
  }
  // A camera that render textures find by name: the scene's agent of that
  // name holds it on its node.
  void AddNamedCamera(Scene* scene, const char* name) {
    Scene::AgentInfo* info = scene->AddAgentInfo(String(name), Handle<PropertySet>(), Vector3(), Quaternion(), false);
    ASSERT_NE(info, nullptr);
    mInfos.push_back(info);
    mAgents.push_back(Agent::Create(String(name), scene));
    info->mpAgent = mAgents.back();
    auto* camera = new Camera;   // the node owns it
    camera->SetAgent(mAgents.back());
    ASSERT_TRUE(mAgents.back()->GetNode()->AddObjData<Camera>(camera, Symbol()));
  }
  // A visible viewport of the scene showing a camera of its own.
  void AddViewport(Scene* scene, const char* agentName) {
    mViewports.push_back(std::make_unique<RenderObject_Viewport>(scene));
    RenderObject_Viewport* viewport = mViewports.back().get();
    viewport->mpCamera = AddCamera(scene, agentName);
    viewport->mpAgent = mAgents.back();
  }

  // Records a frame through the driver, dumps it and hands it over.
  Lines Record(int32_t* sceneCount = nullptr) {
    EXPECT_TRUE(RenderThread::BeginFrame());
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    std::vector<Scene*> drawn;
    const int32_t n = RecordSceneFrame(frame, false, drawn);
    if (sceneCount) *sceneCount = n;
    Lines lines = DumpFrame(frame);
    RenderThread::SubmitFrame();
    return lines;
  }

  bool mbINTZ = true;   // the device offers INTZ depth textures
  bool mbReady = false;
  bool mbOwnJobMemory = false;
  PropertySet mPrefs;
  EffectBinaries mEffects;
  std::vector<std::unique_ptr<Scene>> mScenes;
  std::vector<std::unique_ptr<Camera>> mCameras;
  std::vector<Ptr<Agent>> mAgents;
  std::vector<Scene::AgentInfo*> mInfos;
  std::vector<std::unique_ptr<PassInstanceObject>> mObjects;
  std::vector<std::unique_ptr<RenderObject_Viewport>> mViewports;
};

TEST_F(SceneFrameGoldenTest, TheAfterEffectSceneGetsThePostChainAndTheNextSceneDrawsOverIt) {
  AddScene("first", "eye", true);
  AddScene("second", "lens", true);   // after effects count for the first scene only
  int32_t count = 0;
  const Lines expected = Join(
      {
          "view eye kind 0",
          "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - draws 1",
          "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear - draws 1",
          "  sub view Post Effect \"FX_CreateLinearDepth\" kind 0",
          "    pass Post Effect \"FX_CreateLinearDepth\", pass 0 k9 [7,-,-,-|3] clear - draws 1",
          "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear - draws 1",
          "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1",
          "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_CreateBufferRGBM\", pass 0 k9 [2,-,-,-|3] clear - draws 1",
          // The glow's producers, each just before its first reader.
          "  pass Post Effect \"FX_GlowPrepare\", pass 0 k9 [20,-,-,-|-] clear - draws 1",
          "  pass Post Effect \"FX_GaussianBlur\", pass 0 k9 [21,-,-,-|-] clear - draws 1",
          "  pass Post Effect \"FX_GaussianBlur\", pass 0 k9 [22,-,-,-|-] clear - draws 1",
          "  pass Post Effect \"FX_GaussianBlur\", pass 0 k9 [23,-,-,-|-] clear - draws 1",
          "  pass Post Effect \"FX_Glow\", pass 0 k9 [2,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1",
          // The second scene clears depth and stencil but keeps the colour.
          "view lens kind 0",
          "  pass Pass k3 window clear DS draws 1",
          "  pass Pass k4 window clear - draws 1",
      },
      kOverlays);
  EXPECT_EQ(Record(&count), expected);
  EXPECT_EQ(count, 2);
  for (const auto& object : mObjects) EXPECT_EQ(object->mViewsDrawn, 1);
}

TEST_F(SceneFrameGoldenTest, PlainScenesDrawOverTheFirstWithACameraAndACameralessSceneDrawsNothing) {
  AddScene("no camera", nullptr, false);
  AddScene("camera", "eye", false);
  AddScene("later", "lens", false);
  int32_t count = 0;
  const Lines expected = Join(
      {
          "view eye kind 0",
          "  pass Pass k3 window clear CDS draws 1",
          "  pass Pass k4 window clear - draws 1",
          "view lens kind 0",
          "  pass Pass k3 window clear DS draws 1",
          "  pass Pass k4 window clear - draws 1",
      },
      kOverlays);
  EXPECT_EQ(Record(&count), expected);
  EXPECT_EQ(count, 3);   // the scene without camera is in the frame all the same
  // The next frame offers its own views only: the objects forgot the last
  // frame's (whose heap has gone) once they drew into them.
  EXPECT_EQ(Record(), expected);
  EXPECT_EQ(mObjects[0]->mViewsDrawn, 0);
  EXPECT_EQ(mObjects[1]->mViewsDrawn, 2);
  EXPECT_EQ(mObjects[1]->GetViewCount(), 0);
}

TEST_F(SceneFrameGoldenTest, QualityGlowAndTheShadowCapabilitiesShapeThePostChain) {
  struct Case {
    const char* mName;
    int32_t mQuality;
    bool mGlow;
    Lines mMainView;
  };
  const Lines kHighQualityGlowOff = {
      "view eye kind 0",
      // The glow pass stays; the glow rows are not asked for.
      "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - draws 1",
      "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear - draws 1",
      "  sub view Post Effect \"FX_CreateLinearDepth\" kind 0",
      "    pass Post Effect \"FX_CreateLinearDepth\", pass 0 k9 [7,-,-,-|3] clear - draws 1",
      "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear - draws 1",
      "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1",
      "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1",
      "  pass Post Effect \"FX_CreateBufferRGBM\", pass 0 k9 [2,-,-,-|3] clear - draws 1",
      "  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
      "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1",
  };
  // Low quality: no G-buffer, SSS or RGBM; the glow pass follows the main
  // passes and the post rows read and write the HDR colour (1).
  const Lines kLowQualityGlowOn = {
      "view eye kind 0",
      "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1",
      "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1",
      "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear - draws 1",
      "  pass Post Effect \"FX_GlowPrepare\", pass 0 k9 [20,-,-,-|-] clear - draws 1",
      "  pass Post Effect \"FX_GaussianBlur\", pass 0 k9 [21,-,-,-|-] clear - draws 1",
      "  pass Post Effect \"FX_GaussianBlur\", pass 0 k9 [22,-,-,-|-] clear - draws 1",
      "  pass Post Effect \"FX_GaussianBlur\", pass 0 k9 [23,-,-,-|-] clear - draws 1",
      "  pass Post Effect \"FX_Glow\", pass 0 k9 [1,-,-,-|3] clear - draws 1",
      "  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
      "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1",
  };
  const Case kCases[] = {
      {"high quality, glow off", 0, false, kHighQualityGlowOff},
      {"low quality, glow on", 1, true, kLowQualityGlowOn},
  };
  AddScene("fx", "eye", true);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mName);
    SetQuality(c.mQuality);
    SetFeature(RenderDevice::eFeature_Glow, c.mGlow);
    EXPECT_EQ(Record(), Join(c.mMainView, kOverlays));
  }
}

// The final row after the colour row always writes the window: a copy
// without anti-aliasing (with or without "Gamma Correct"), else the
// anti-aliasing row; the colour row writes an 8-bit target.
TEST_F(SceneFrameGoldenTest, TheFinalRowAfterTheColourRowWritesTheWindow) {
  struct Case {
    const char* mName;
    bool mAntiAliasing;
    bool mGammaCorrect;
    Lines mTail;
  };
  const Case kCases[] = {
      {"plain",
       false,
       false,
       {"  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
        "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1"}},
      {"anti-aliasing",
       true,
       false,
       {"  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
        "  pass Post Effect \"FX_FXAA\", pass 0 k9 window clear CDS draws 1"}},
      {"gamma correct",
       false,
       true,
       {"  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
        "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1"}},
  };
  SetQuality(1);
  SetFeature(RenderDevice::eFeature_Glow, false);
  AddScene("fx", "eye", true);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mName);
    mPrefs.SetKeyValue<bool>(Symbol("FX anti-aliasing"), &c.mAntiAliasing, true);
    PropertySet::ProcessDeferredCallbacks();
    RenderDevice::GetRenderPrefs().mbGammaCorrect = c.mGammaCorrect;
    const Lines head = {
        "view eye kind 0",
        "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1",
        "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1",
    };
    EXPECT_EQ(Record(), Join(Join(head, c.mTail), kOverlays));
  }
}

class SceneFrameWithoutINTZTest : public SceneFrameGoldenTest {
 protected:
  SceneFrameWithoutINTZTest() { mbINTZ = false; }
};

// Shadows asked for, on a device without INTZ depth textures: at low
// quality the frame has no shadow work at all (no shadow-map views, no
// application passes, no occlusion filter).
TEST_F(SceneFrameWithoutINTZTest, LowQualityDrawsNoShadows) {
  ASSERT_FALSE(RenderDevice::HasCapability(RenderDevice::eCap_INTZ));
  SetQuality(1);
  SetFeature(RenderDevice::eFeature_Glow, false);
  SetFeature(RenderDevice::eFeature_Shadows, true);
  AddScene("fx", "eye", true);
  const Lines expected = Join(
      {
          "view eye kind 0",
          "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1",
          "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1",
      },
      kOverlays);
  EXPECT_EQ(Record(), expected);
}

TEST_F(SceneFrameGoldenTest, ViewportsGetTheScenePassesInTheMainViewsListEachLaterOneClearingFirst) {
  SetFeature(RenderDevice::eFeature_Glow, false);
  SetFeature(RenderDevice::eFeature_LinearDepth, true);
  Scene* scene = AddScene("fx", "eye", true);
  AddViewport(scene, "left");
  AddViewport(scene, "right");
  // The viewports' views are no views of the frame list: their passes sit
  // in the main view's list, pass by pass and view by view.
  const Lines expected = Join(
      {
          "view eye kind 0",
          "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - draws 1",
          "  pass Scene Clear \"GBuffer\" k9 [4,-,-,-|3] clear CDS for View",
          "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - draws 1 for View",
          "  pass Scene Clear \"GBuffer\" k9 [4,-,-,-|3] clear CDS for View",
          "  pass Scene \"GBuffer\" k0 [4,-,-,-|3] clear - draws 1 for View",
          // The glow pass clears nothing at high quality: no clearing passes.
          "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear - draws 1",
          "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear - draws 1 for View",
          "  pass Scene \"Glow\" k6 [4,-,-,-|3] clear - draws 1 for View",
          "  sub view Post Effect \"FX_CreateLinearDepth\" kind 0",
          "    pass Post Effect \"FX_CreateLinearDepth\", pass 0 k9 [7,-,-,-|3] clear - draws 1",
          "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear - draws 1",
          "  pass Scene Clear \"SSS\" k9 [-,-,-,-|3] clear C for View",
          "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear - draws 1 for View",
          "  pass Scene Clear \"SSS\" k9 [-,-,-,-|3] clear C for View",
          "  pass Scene \"SSS\" k2 [-,-,-,-|3] clear - draws 1 for View",
          // High quality: the main passes clear colour only.
          "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1",
          "  pass Scene Clear \"Main_Shadows\" k9 [1,-,-,-|3] clear C for View",
          "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1 for View",
          "  pass Scene Clear \"Main_Shadows\" k9 [1,-,-,-|3] clear C for View",
          "  pass Scene \"Main_Shadows\" k3 [1,-,-,-|3] clear - draws 1 for View",
          "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1",
          "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1 for View",
          "  pass Scene \"Main_PostShadows\" k4 [1,-,-,-|3] clear - draws 1 for View",
          "  pass Post Effect \"FX_CreateBufferRGBM\", pass 0 k9 [2,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_PostColor\", pass 0 k9 [0,-,-,-|3] clear - draws 1",
          "  pass Post Effect \"FX_Copy\", pass 0 k9 window clear CDS draws 1",
      },
      kOverlays);
  EXPECT_EQ(Record(), expected);
  EXPECT_EQ(mObjects[0]->mViewsDrawn, 3);
}

// Render textures never nest: one that shows the scene it sits in, and two
// in two scenes that show each other, each make one view of the frame (all
// of them before the camera views) and draw the scene they show once.
TEST_F(SceneFrameGoldenTest, RenderTexturesShowingTheirOwnOrEachOthersScenesMakeOneViewEach) {
  Scene* a = AddScene("a", "eye", false);
  Scene* b = AddScene("b", "lens", false);
  AddNamedCamera(a, "a cam");
  AddNamedCamera(b, "b cam");
  RenderTexture self(a);   // no scene name: its own scene
  self.SetCameraName(Symbol("a cam"));
  RenderTexture toB(a);
  toB.SetSceneName(Symbol("b"));
  toB.SetCameraName(Symbol("b cam"));
  RenderTexture toA(b);
  toA.SetSceneName(Symbol("a"));
  toA.SetCameraName(Symbol("a cam"));
  // Each texture's depth target (31) is given back once its passes are
  // made and serves the next texture.
  const Lines expected = Join(
      {
          "view RenderTexture kind 2",
          "  pass Pass k3 [32,-,-,-|31] clear - draws 1",
          "  pass Pass k4 [32,-,-,-|31] clear - draws 1",
          "view RenderTexture kind 2",
          "  pass Pass k3 [33,-,-,-|31] clear - draws 1",
          "  pass Pass k4 [33,-,-,-|31] clear - draws 1",
          "view RenderTexture kind 2",
          "  pass Pass k3 [34,-,-,-|31] clear - draws 1",
          "  pass Pass k4 [34,-,-,-|31] clear - draws 1",
          "view eye kind 0",
          "  pass Pass k3 window clear CDS draws 1",
          "  pass Pass k4 window clear - draws 1",
          "view lens kind 0",
          "  pass Pass k3 window clear DS draws 1",
          "  pass Pass k4 window clear - draws 1",
      },
      kOverlays);
  ASSERT_TRUE(RenderThread::BeginFrame());
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  std::vector<Scene*> drawn;
  RecordSceneFrame(frame, false, drawn);
  EXPECT_EQ(DumpFrame(frame), expected);
  // 512 wide at the cameras' 16:9 aspect (the 320 x 180 viewport's).
  EXPECT_EQ(frame->GetTargetTable().GetCount(), 35);
  for (int32_t id : {31, 32, 33, 34}) {
    const FrameTargetEntry* entry = frame->GetTargetTable().GetEntry(id);
    EXPECT_TRUE(entry && entry->mWidth == 512 && entry->mHeight == 288) << id;
  }
  RenderThread::SubmitFrame();
  EXPECT_EQ(mObjects[0]->mViewsDrawn, 3);   // its camera and the two textures showing scene a
  EXPECT_EQ(mObjects[1]->mViewsDrawn, 2);
}

// An object that takes another out of the scene while it draws: the one
// taken out draws nothing, the ones after it draw, and every object still
// in the scene forgets its views.
class RemovingObject : public PassInstanceObject {
 public:
  RemovingObject(Scene* scene, std::unique_ptr<PassInstanceObject>* victim)
      : PassInstanceObject(scene), mpVictim(victim) {}
  void RenderView(::RenderView* view) override {
    PassInstanceObject::RenderView(view);
    mpVictim->reset();
  }
  std::unique_ptr<PassInstanceObject>* mpVictim;
};

TEST_F(SceneFrameGoldenTest, AnObjectTakenOutWhileTheSceneDrawsIsSkipped) {
  Scene* scene = AddScene("room", "eye", false);   // its object draws first
  std::unique_ptr<PassInstanceObject> victim;
  RemovingObject remover(scene, &victim);
  victim = std::make_unique<PassInstanceObject>(scene);
  PassInstanceObject last(scene);
  const Lines expected = Join(
      {
          "view eye kind 0",
          "  pass Pass k3 window clear CDS draws 3",
          "  pass Pass k4 window clear - draws 3",
      },
      kOverlays);
  EXPECT_EQ(Record(), expected);
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(last.mViewsDrawn, 1);
  EXPECT_EQ(remover.GetViewCount(), 0);
  EXPECT_EQ(last.GetViewCount(), 0);
  EXPECT_EQ(scene->GetRenderObjects().size(), 3u);
}

}  // namespace
