// The post and brush blocks of a scene with after effects, as a recorded
// frame carries them: each pass of the scene reads them from its camera
// table, newest table of its chain first, the way the effects upload them.
// Degenerate settings still give finite blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "core/Matrix4.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace sceneparameterblockstest {

namespace {

using namespace rendertest;

constexpr int32_t kPost = 12;    // "BufferPost"
constexpr int32_t kBrush = 13;   // "BufferBrush"

// The block an effect drawn with this chain would read for the id.
const float* FindBlock(const EffectParameterChain& chain, int32_t id) {
  for (const EffectParameterChain* c = &chain; c && c->mpTable; c = c->mpParent)
    if (const float* block = c->mpTable->GetBlock(id)) return block;
  return nullptr;
}

// The first pass of the kind in the view's entry list.
const RenderPass* FindPass(const RenderView* view, int32_t kind) {
  for (RenderViewEntry* e = view ? view->GetFirstEntry() : nullptr; e; e = e->mpNextEntry) {
    if (e->mEntryKind != RenderViewEntry::eKind_Pass) continue;
    const auto* pass = static_cast<const RenderPass*>(e);
    if (pass->GetParams().mKind == kind) return pass;
  }
  return nullptr;
}

std::vector<float> Copy(const float* block, int32_t first, int32_t count) {
  return std::vector<float>(block + first, block + first + count);
}

class SceneParameterBlocksTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
    RenderDevice::InitRenderFeatures();
    SetQualityLevel(0);
    BuildEffectParameterCatalogue();   // the block sizes
  }
  void TearDown() override {
    for (auto& scene : mScenes) Scene::GetSceneList().Remove(scene.get());
    mScenes.clear();
    mCameras.clear();
    R7EffectManager::ResetState();
    RenderDevice::GetRenderPrefs().mbGammaCorrect = false;
    DeviceFixture::TearDown();
  }

  // A listed scene with an active camera at the origin looking down +Z.
  Scene* AddScene(const char* name, bool afterEffects, Camera** camera) {
    mScenes.push_back(std::make_unique<Scene>());
    Scene* scene = mScenes.back().get();
    scene->mName = name;
    scene->mbAfterEffectsEnabled = afterEffects;
    Scene::GetSceneList().InsertBefore(nullptr, scene);
    scene->AddCameraLayer(String("default"), 0);
    mCameras.push_back(std::make_unique<Camera>());
    Camera* c = mCameras.back().get();
    c->SetHFOV(60.0f);
    c->SetNearClip(0.1f);
    c->SetFarClip(100.0f);
    scene->PushCamera(c);
    if (camera) *camera = c;
    return scene;
  }

  // Records a frame and hands `check` the main view of each drawn scene
  // (in scene order) before the frame is submitted.
  void Record(const std::function<void(const std::vector<const RenderView*>&)>& check) {
    ASSERT_TRUE(RenderThread::BeginFrame());
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    std::vector<Scene*> drawn;
    RecordSceneFrame(frame, false, drawn);
    std::vector<const RenderView*> mains;
    for (const RenderView* v = frame->GetFirstView(); v; v = v->GetNext())
      if (v->GetScene()->GetScene() && v->GetFirstEntry() && mains.size() < drawn.size()) mains.push_back(v);
    check(mains);
    RenderThread::SubmitFrame();
  }

  std::vector<std::unique_ptr<Scene>> mScenes;
  std::vector<std::unique_ptr<Camera>> mCameras;
};

TEST_F(SceneParameterBlocksTest, AFrameOfASceneWithAfterEffectsCarriesItsPackedBlocks) {
  Camera* camera = nullptr;
  Scene* fx = AddScene("fx", true, &camera);
  AddScene("plain", false, nullptr);
  fx->mbFXLevelsEnabled = true;
  fx->mFXLevelsWhitePoint = 0.8f;
  fx->mFXLevelsBlackPoint = 0.2f;
  fx->mFXLevelsIntensity = 2.0f;
  fx->mbFXTonemapEnabled = true;
  fx->mFXTonemapIntensity = 2.0f;
  fx->mFXTonemapWhitePoint = 1.0f;
  fx->mFXTonemapBlackPoint = 0.0f;
  fx->mbFXDOFEnabled = true;
  fx->mFXDOFNear = 1.0f;
  fx->mFXDOFFar = 10.0f;
  fx->mFXDOFNearFalloff = 4.0f;
  fx->mFXDOFFarFalloff = 50.0f;
  fx->mFXDOFNearMax = 0.25f;
  fx->mbFXVignetteTintEnabled = true;
  fx->mFXVignetteTint = Color(0.1f, 0.2f, 0.3f, 1.0f);
  fx->mFXVignetteCenter = 0.5f;
  fx->mFXVignetteCorners = 0.8f;
  fx->mFXBrushNearDetail = 0.3f;
  fx->mFXBrushFarPlane = 50.0f;
  fx->mFXBrushOutlineSize = 1.5f;
  camera->mFXRadialBlurActive = true;
  camera->mFXRadialBlurTint = Color(1.0f, 0.0f, 0.0f, 1.0f);
  camera->mFXRadialBlurTintIntensity = 0.5f;
  camera->mFXRadialBlurInnerRadius = 0.2f;
  camera->mFXRadialBlurOuterRadius = 0.6f;
  camera->mFXMotionBlurActive = true;
  camera->mFXMotionBlurIntensity = 0.7f;

  Record([](const std::vector<const RenderView*>& mains) {
    ASSERT_EQ(mains.size(), 2u);
    const RenderPass* main = FindPass(mains[0], eRenderPass_Main_PostShadows);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetTargetWidth(), 320);   // the HDR target at the back buffer's size
    ASSERT_EQ(main->GetTargetHeight(), 180);
    const float* post = FindBlock(main->GetChain(), kPost);
    const float* brush = FindBlock(main->GetChain(), kBrush);
    ASSERT_NE(post, nullptr);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(Copy(post, 0, 4), (std::vector<float>{-0.5f / 320, -0.5f / 180, 0.5f / 320, 0.5f / 180}));
    EXPECT_EQ(Copy(post, 16, 4), (std::vector<float>{1.5f, 0.0f, 0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(post[40], 1.0f / 0.6f);            // sLevelScalar
    EXPECT_FLOAT_EQ(post[41], -0.2f / 0.6f);           // sLevelAdder
    EXPECT_FLOAT_EQ(post[42], 0.5f);                   // sLevelIntensity
    EXPECT_FLOAT_EQ(post[44], 0.01f);                  // the scene's DOF planes over the far plane
    EXPECT_FLOAT_EQ(post[45], 0.1f);
    EXPECT_FLOAT_EQ(post[46], 25.0f);                  // far / falloff
    EXPECT_FLOAT_EQ(post[47], 2.0f);
    EXPECT_FLOAT_EQ(post[48], 0.25f);
    EXPECT_EQ(Copy(post, 52, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(post[57], 0.3f);                   // sVignetteRange
    EXPECT_EQ(Copy(post, 60, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(post[65], 2.5f);                   // 1 / (0.6 - 0.2)
    EXPECT_FLOAT_EQ(post[69], 0.7f);
    EXPECT_EQ(post[70], 1.0f);                         // depth scale
    EXPECT_FLOAT_EQ(brush[0], 3.0f);                   // near detail x 10
    EXPECT_FLOAT_EQ(brush[2], 0.5f);                   // brush far plane over the camera's
    EXPECT_FLOAT_EQ(brush[3], 2.0f);
    EXPECT_EQ(Copy(brush, 14, 2), (std::vector<float>{1.0f, 320.0f / 180.0f}));
    EXPECT_FLOAT_EQ(brush[16], 3.0f);

    // Every pass of the scene at that size shares the one camera table.
    const RenderPass* gbuffer = FindPass(mains[0], eRenderPass_GBuffer);
    ASSERT_NE(gbuffer, nullptr);
    EXPECT_EQ(FindBlock(gbuffer->GetChain(), kPost), post);

    // The scene without after effects has no post or brush block.
    const RenderPass* plain = FindPass(mains[1], eRenderPass_Main_Shadows);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FindBlock(plain->GetChain(), kPost), nullptr);
    EXPECT_EQ(FindBlock(plain->GetChain(), kBrush), nullptr);
  });

  // Effects that are off leave their inputs 0; the camera's own depth of
  // field wins over the scene's; linear lighting converts the tints.
  fx->mbFXLevelsEnabled = false;
  camera->mFXRadialBlurActive = false;
  camera->mbDOFEnabled = true;
  camera->mDOFNear = 3.0f;
  camera->mDOFFar = 20.0f;
  RenderDevice::GetRenderPrefs().mbGammaCorrect = true;
  fx->mFXVignetteTint = Color(0.5f, 0.5f, 0.5f, 0.5f);
  Record([](const std::vector<const RenderView*>& mains) {
    ASSERT_FALSE(mains.empty());
    const float* post = FindBlock(FindPass(mains[0], eRenderPass_Main_PostShadows)->GetChain(), kPost);
    ASSERT_NE(post, nullptr);
    EXPECT_FLOAT_EQ(post[42], 100.0f);                 // 1 / max(0, 0.01)
    EXPECT_EQ(Copy(post, 60, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(post[44], 0.03f);
    EXPECT_FLOAT_EQ(post[45], 0.2f);
    EXPECT_FLOAT_EQ(post[52], std::pow(0.5f, 2.2f));
    EXPECT_FLOAT_EQ(post[55], 0.5f);                   // alpha stays
  });
}

// The auto focus moves both planes by the depth range the camera sees; with
// nothing in view the far plane moves to the far clip.
TEST_F(SceneParameterBlocksTest, AutoFocusShiftsThePlanesByWhatTheCameraSees) {
  Camera* camera = nullptr;
  Scene* fx = AddScene("fx", true, &camera);
  fx->mbFXDOFEnabled = true;
  fx->mFXDOFNear = 1.0f;
  fx->mFXDOFFar = 2.0f;
  fx->mbFXDOFAutoFocusEnabled = true;
  const auto near = [](const float* post) { return post[44] * 100.0f; };
  const auto far = [](const float* post) { return post[45] * 100.0f; };

  Record([&](const std::vector<const RenderView*>& mains) {
    const float* post = FindBlock(FindPass(mains.at(0), eRenderPass_Main_PostShadows)->GetChain(), kPost);
    ASSERT_NE(post, nullptr);
    EXPECT_FLOAT_EQ(near(post), 1.0f);
    EXPECT_FLOAT_EQ(far(post), 102.0f);
  });

  // A mesh of radius 1 ten units in front of the camera.
  std::unique_ptr<RenderObject_Mesh> mesh(new RenderObject_Mesh);  // drawn by no scene
  mesh->mLocalBoundingSphere = Sphere(Vector3(0.0f, 0.0f, 0.0f), 1.0f);
  mesh->mWorldMatrix = MatrixTranslation(Vector3(0.0f, 0.0f, 10.0f));
  fx->SetAutoFocusMesh(mesh.get(), true);
  Record([&](const std::vector<const RenderView*>& mains) {
    const float* post = FindBlock(FindPass(mains.at(0), eRenderPass_Main_PostShadows)->GetChain(), kPost);
    ASSERT_NE(post, nullptr);
    EXPECT_NEAR(near(post), 1.0f + 9.0f, 1e-4f);
    EXPECT_NEAR(far(post), 2.0f + 11.0f, 1e-4f);
  });
  fx->SetAutoFocusMesh(mesh.get(), false);
}

bool AllFinite(const float* block, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(block[i])) return false;
  return true;
}

// Settings no editor should allow still make blocks without infinities or
// NaN, through the driver's frame and through the packers at zero size.
TEST_F(SceneParameterBlocksTest, DegenerateAfterEffectSettingsGiveFiniteBlocks) {
  struct Case {
    const char* mName;
    std::function<void(Scene&, Camera&)> mSet;
  } cases[] = {
      {"levels white = black", [](Scene& s, Camera&) {
         s.mbFXLevelsEnabled = true, s.mFXLevelsWhitePoint = s.mFXLevelsBlackPoint = 0.5f, s.mFXLevelsIntensity = 0;
       }},
      {"levels intensity negative", [](Scene& s, Camera&) { s.mbFXLevelsEnabled = true, s.mFXLevelsIntensity = -3; }},
      {"tonemap white = black, intensity 0", [](Scene& s, Camera&) {
         s.mbFXTonemapEnabled = true, s.mFXTonemapWhitePoint = s.mFXTonemapBlackPoint = 0.3f;
       }},
      {"tonemap white = black, intensity 2", [](Scene& s, Camera&) {
         s.mbFXTonemapEnabled = true, s.mFXTonemapIntensity = 2, s.mFXTonemapWhitePoint = s.mFXTonemapBlackPoint = 1;
       }},
      {"tonemap curves collapsed", [](Scene& s, Camera&) {
         s.mbFXTonemapEnabled = true, s.mFXTonemapFarWhitePoint = s.mFXTonemapFarBlackPoint = -2;
         s.mFXTonemapFilmicPivot = -5, s.mFXTonemapFilmicToeIntensity = 7, s.mFXTonemapFilmicShoulderIntensity = 7;
       }},
      {"far plane 0", [](Scene& s, Camera& c) { s.mbFXDOFEnabled = true, c.SetFarClip(0); }},
      {"far plane negative, auto focus", [](Scene& s, Camera& c) {
         s.mbFXDOFEnabled = s.mbFXDOFAutoFocusEnabled = true, c.SetFarClip(-1);
       }},
      {"DOF falloffs 0, FOV adjust, FOV 0", [](Scene& s, Camera& c) {
         s.mbFXDOFEnabled = s.mbFXDOFFOVAdjustEnabled = true, c.SetHFOV(0);
       }},
      {"DOF falloffs negative, FOV 180", [](Scene& s, Camera& c) {
         s.mbFXDOFEnabled = s.mbFXDOFFOVAdjustEnabled = true, s.mFXDOFNearFalloff = s.mFXDOFFarFalloff = -1;
         c.SetHFOV(180);
       }},
      {"camera DOF ramps 0", [](Scene&, Camera& c) { c.mbDOFEnabled = true, c.mDOFNearRamp = c.mDOFFarRamp = 0; }},
      {"negative thresholds", [](Scene& s, Camera&) {
         s.mFXBloomThreshold = -1, s.mFXBrushOutlineThreshold = -1, s.mFXBrushOutlineColorThreshold = -1;
       }},
      {"brush far plane and falloff 0", [](Scene& s, Camera& c) {
         s.mFXBrushFarPlane = 0, s.mFXBrushFarPlaneFalloff = 0, s.mbFXDOFFOVAdjustEnabled = true, c.SetHFOV(0);
       }},
      {"brush falloff negative, far 0", [](Scene& s, Camera& c) { s.mFXBrushFarPlaneFalloff = -4, c.SetFarClip(0); }},
      {"vignette corners below centre", [](Scene& s, Camera&) {
         s.mbFXVignetteDOFEnabled = true, s.mFXVignetteCenter = 1, s.mFXVignetteCorners = -1;
       }},
      {"radial blur radii equal", [](Scene&, Camera& c) {
         c.mFXRadialBlurActive = true, c.mFXRadialBlurInnerRadius = c.mFXRadialBlurOuterRadius = 0.5f;
       }},
      {"radial blur radii inverted", [](Scene&, Camera& c) {
         c.mFXRadialBlurActive = true, c.mFXRadialBlurInnerRadius = 0.9f, c.mFXRadialBlurOuterRadius = 0.1f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    for (auto& scene : mScenes) Scene::GetSceneList().Remove(scene.get());
    mScenes.clear();
    mCameras.clear();
    Camera* camera = nullptr;
    Scene* scene = AddScene("fx", true, &camera);
    c.mSet(*scene, *camera);
    Record([](const std::vector<const RenderView*>& mains) {
      ASSERT_FALSE(mains.empty());
      const RenderPass* pass = FindPass(mains[0], eRenderPass_Main_PostShadows);
      ASSERT_NE(pass, nullptr);
      const float* post = FindBlock(pass->GetChain(), kPost);
      const float* brush = FindBlock(pass->GetChain(), kBrush);
      ASSERT_NE(post, nullptr);
      ASSERT_NE(brush, nullptr);
      EXPECT_TRUE(AllFinite(post, kPostParameterFloats));
      EXPECT_TRUE(AllFinite(brush, kBrushParameterFloats));
    });
    // A view of no pixels, and a frame that took no time.
    PostParameterInputs post;
    BrushParameterInputs brush;
    FillPostParameterInputs(*scene, *camera, 0, 0, post);
    FillBrushParameterInputs(*scene, *camera, 0, 0, brush);
    float postBlock[kPostParameterFloats] = {};
    float brushBlock[kBrushParameterFloats] = {};
    PackPostParameters(postBlock, post, 0.0f);
    PackBrushParameters(brushBlock, brush);
    EXPECT_TRUE(AllFinite(postBlock, kPostParameterFloats));
    EXPECT_TRUE(AllFinite(brushBlock, kBrushParameterFloats));
  }
}

}  // namespace

}  // namespace sceneparameterblockstest
