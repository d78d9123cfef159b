// The shadows of a recorded frame: records made per light kind, their maps
// and targets, the apply passes and draws, the stencil marks, and the jobs
// on the real "CPU" pool against the run-at-submit mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "SceneFrameTestSupport.h"
#include "platform/base/ThreadPool.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSceneFrame.h"
#include "render/scene/RenderView.h"
#include "render/scene/Shadows.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"

namespace {

using namespace rendertest;
using Field = R7RenderStateBlock::Field;

// The light shines straight down.
const Quaternion kDown(0.70710678f, 0.0f, 0.0f, 0.70710678f);

class ShadowFrameTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The device answers the depth-bounds test only when its format is offered.
    if (mbDepthBounds) gProfile.mFormats.push_back({D3DFMT_NVDB, D3DRTYPE_SURFACE, 0});
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    ASSERT_TRUE(Create(false));
    RenderDevice::InitRenderFeatures();
    SetQualityLevel(0);
    mScene.mName = "shadows";
    mScene.AddCameraLayer(String("default"), 0);
    mCamera.SetHFOV(60.0f);
    mCamera.SetAspectRatio(1.6f);
    mCamera.SetNearClip(0.1f);
    mCamera.SetFarClip(1000.0f);
    mCamera.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, 10));
    mScene.PushCamera(&mCamera);
  }
  void TearDown() override {
    for (auto& light : mLights) mScene.RemoveLight(light.get());
    mLights.clear();
    mMeshes.clear();
    mScene.DeleteAllCameraLayers();
    R7EffectManager::ResetState();
    DynamicDrawData::ReleaseAll();   // the quads' vertex records
    DeviceFixture::TearDown();
  }

  LightInstance* AddLight(int32_t type, bool inLightSet = true, int32_t cascades = 1) {
    mLights.push_back(std::make_unique<LightInstance>(nullptr));
    LightInstance* light = mLights.back().get();
    light->mLightType.mLightType = type;
    light->mbTurnedOn = true;
    light->mCachedXform.mRot = kDown;
    light->mCachedXform.mTrans = Vector3(0, 20, 30);
    light->mbXformStale = false;
    light->mShadowMaxDistance = 100.0f;
    light->mShadowBias = 0.2f;
    light->mShadowCascades = cascades;
    mScene.AddLight(light);
    if (inLightSet) {
      ShadowLayer layer;
      layer.insert(Ptr<LightInstance>(light));
      mScene.mShadowLayers.Add(layer);
      mScene.mShadowLayerBits = std::min(mScene.mShadowLayers.GetSize(), 6);
    }
    mScene.mbLightsDirty = false;
    return light;
  }

  RenderObject_Mesh* AddMesh(const Vector3& at, float half, bool casts, bool receives) {
    // A mesh joining marks the light sets for a rebuild; the ones made by
    // hand in AddLight are kept.
    const bool lightsDirty = mScene.mbLightsDirty;
    mMeshes.push_back(std::make_unique<RenderObject_Mesh>(&mScene));
    mScene.mbLightsDirty = lightsDirty;
    RenderObject_Mesh* mesh = mMeshes.back().get();
    mesh->mAnimatedBoundingBox = BoundingBox(Vector3(-half, -half, -half), Vector3(half, half, half));
    mesh->mLocalBoundingSphere = Sphere(Vector3(), half * 1.7320508f);
    mesh->mWorldTransform.mTrans = at;
    mesh->mWorldMatrix = MatrixTranslation(at);
    mesh->mbCastShadows = casts;
    mesh->mbReceiveShadowsNew = receives;
    return mesh;
  }

  // A ground that receives and `casters` boxes over it, at a view distance.
  void AddGroundAndCasters(int32_t casters, float z = 30.0f) {
    AddMesh(Vector3(0, -4, z), 6.0f, false, true);
    for (int32_t k = 0; k < casters; ++k) AddMesh(Vector3(-3.0f + 3.0f * static_cast<float>(k), 4, z), 0.5f, true, false);
  }

  // Opens a frame with the scene's main view.
  void Open() {
    ASSERT_TRUE(RenderThread::BeginFrame());
    mFrame = RenderThread::GetCurrentFrame();
    mContext = std::make_unique<RenderContext>(mFrame->GetHeap());
    RenderScene* rs = mFrame->AddScene(&mScene, true);
    RenderViewDesc desc;
    desc.mpCamera = &mCamera;
    mMain = mFrame->AddView(rs, desc);
    ASSERT_NE(mMain, nullptr);
    mState = std::make_unique<ShadowFrameState>();
  }
  // Sets up, adds the passes and finishes, as the driver does.
  bool Run(bool highQuality) {
    const bool on = SetUpSceneShadows(mMain, *mContext, *mState);
    if (on) {
      AddShadowApplyPasses(*mContext, *mState, highQuality);
      FinishSceneShadows(*mContext, *mState, highQuality);
    }
    return on;
  }
  void Close() {
    mState.reset();
    mContext.reset();
    RenderThread::SubmitFrame();
  }

  std::vector<ShadowMap*> Records() const {
    std::vector<ShadowMap*> out;
    for (ShadowMap* m = mState->mpFirst; m; m = m->mpNext) out.push_back(m);
    return out;
  }

  // Every draw of the main view's passes in order, as a letter: M marking,
  // A apply, C clear cascade stencil.
  std::string DrawOrder() const {
    std::string out;
    for (RenderViewEntry* e = mMain->GetFirstEntry(); e; e = e->mpNextEntry) {
      if (e->mEntryKind != RenderViewEntry::eKind_Pass) continue;
      auto* pass = static_cast<RenderPass*>(e);
      std::vector<RenderInst*> insts;
      for (RenderInst* i = const_cast<RenderPass*>(pass)->GetInstList().GetHead(); i; i = i->mpNext) insts.insert(insts.begin(), i);
      std::stable_sort(insts.begin(), insts.end(), [](RenderInst* a, RenderInst* b) { return a->mKey < b->mKey; });
      for (RenderInst* i : insts) {
        const R7RenderStateBlock& s = i->mRenderState;
        EXPECT_EQ(s.GetField(Field::eCullMode), 0u) << "a culled screen quad marks and applies nothing";
        const std::string name = i->mpDebugName ? i->mpDebugName : "";
        if (s.GetField(Field::eStencilPass) == 2) {
          out += 'M';
        } else if (s.GetField(Field::eStencilPass) == 1) {
          out += 'C';
          EXPECT_EQ(name, "Clear Cascade Stencil");
        } else {
          out += 'A';
          EXPECT_EQ(name, std::string("Apply Shadow \"") + mLights.front()->GetAgentName().AsString().c_str() + "\"");
        }
      }
    }
    return out;
  }

  // Three cascades over three receivers with a caster each: their records
  // and the draws of their apply passes.
  void CheckCascades() {
    AddLight(LightType::eDirectionalSceneShadows, true, 3);
    for (float z : {12.0f, 30.0f, 70.0f}) AddGroundAndCasters(1, z);   // a shadow in every slice
    Open();
    ASSERT_TRUE(Run(true));
    const std::vector<ShadowMap*> records = Records();
    ASSERT_EQ(records.size(), 3u);
    const float starts[3] = {0.1f, 20.44f, 44.02f};
    const bool bounds = RenderDevice::HasCapability(RenderDevice::eCap_DepthBounds);
    EXPECT_EQ(bounds, mbDepthBounds);
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t cascade = 2 - k;
      EXPECT_NEAR(records[k]->mNear, starts[cascade], 0.01f) << k;
      EXPECT_EQ(records[k]->mbClearCascadeStencil, cascade != 0 && !bounds) << k;
      EXPECT_EQ(records[k]->mApplyState.GetField(Field::eDepthBounds), bounds ? 1u : 0u) << k;
      EXPECT_EQ(records[k]->mpGridResult, records[0]->mpGridResult);   // one result per light
      EXPECT_GT(records[k]->mMaxDistanceDepth, 0.0f);
    }
    EXPECT_EQ(DrawOrder(), bounds ? "MAAA" : "MACACA");
    ASSERT_NE(mState->mpClearPass, nullptr);
    EXPECT_FALSE(mState->mpClearPass->GetParams().mbEnabled);         // shadows were applied
    Close();
  }

  // The scene in the scene list, drawn by the scene frame driver.
  void ListScene() {
    mScene.mbAfterEffectsEnabled = true;
    Scene::GetSceneList().InsertBefore(nullptr, &mScene);
    if (!RenderDevice::HasCapability(RenderDevice::eCap_DepthGradients))
      RenderDevice::SetCapability(RenderDevice::eCap_DepthGradients);
  }
  // What one frame of the scene frame driver holds of shadows: its apply
  // passes, shadow-map views and occlusion clears.
  struct ShadowPasses {
    int32_t mApplies = 0, mMaps = 0, mClears = 0;
  };
  ShadowPasses RecordSceneFrameShadows() {
    ShadowPasses out;
    if (!RenderThread::BeginFrame()) {
      ADD_FAILURE() << "no frame to record";
      return out;
    }
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    std::vector<Scene*> drawn;
    mScene.mbLightsDirty = false;   // the light sets here are made by hand, not from light groups
    RecordSceneFrame(frame, false, drawn);
    for (const std::string& line : scenerendertest::DumpFrame(frame)) {
      out.mApplies += line.find("pass Apply Shadow") != std::string::npos ? 1 : 0;
      out.mMaps += line.find("sub view ShadowMap") != std::string::npos ? 1 : 0;
      out.mClears += line.find("pass Clear occlusion") != std::string::npos ? 1 : 0;
    }
    RenderThread::SubmitFrame();
    for (auto& mesh : mMeshes) mesh->ClearViews();
    return out;
  }

  bool mbDepthBounds = false;
  Scene mScene;
  Camera mCamera;
  std::vector<std::unique_ptr<LightInstance>> mLights;
  std::vector<std::unique_ptr<RenderObject_Mesh>> mMeshes;
  RenderFrame* mFrame = nullptr;
  std::unique_ptr<RenderContext> mContext;
  RenderView* mMain = nullptr;
  std::unique_ptr<ShadowFrameState> mState;
};

TEST_F(ShadowFrameTest, PerCasterLightsMakeOneMapPerCasterAtEitherQuality) {
  struct Case {
    int32_t quality;
    int32_t size;
    bool ownTargets;
  };
  for (const Case& c : {Case{0, 1024, true}, Case{1, 512, false}}) {
    SetQualityLevel(c.quality);
    if (mLights.empty()) {
      AddLight(LightType::eDirectionalShadows);
      AddLight(LightType::ePointShadows);
      AddGroundAndCasters(3);
    }
    ASSERT_FLOAT_EQ(mLights[0]->GetWorldDirection().y, -1.0f);
    Open();
    ASSERT_TRUE(Run(c.quality == 0));
    const std::vector<ShadowMap*> records = Records();
    ASSERT_EQ(records.size(), 6u);
    for (size_t k = 0; k < records.size(); ++k) {
      const ShadowMap& r = *records[k];
      EXPECT_EQ(r.mpLight, mLights[k / 3].get()) << k;   // light by light
      EXPECT_EQ(r.mMapSize, c.size);
      ASSERT_NE(r.mpView, nullptr);
      EXPECT_GE(r.mAllocation.mTarget, 0);
      if (c.ownTargets) {
        EXPECT_EQ(r.mAllocation.mWidth, 1.0f);
        EXPECT_EQ(r.mAllocation.mX, 0.0f);
      } else {
        EXPECT_EQ(r.mAllocation.mWidth, 0.5f);
      }
      // Only its own caster draws into the map.
      int32_t casters = 0;
      for (size_t m = 1; m < mMeshes.size(); ++m)
        for (const RenderObjectInterface::ViewBlock* b = mMeshes[m]->GetViewBlocks(); b; b = b->mpNext)
          for (RenderView* v : b->mpViews) casters += v == r.mpView ? 1 : 0;
      EXPECT_EQ(casters, 1) << k;
    }
    EXPECT_EQ(mState->mpMainView, mMain);
    EXPECT_EQ(DrawOrder().find('A') != std::string::npos, true);
    for (auto& mesh : mMeshes) mesh->ClearViews();
    Close();
  }
}

TEST_F(ShadowFrameTest, CascadesApplyFarthestFirstAndClearTheStencilBetween) { CheckCascades(); }

class ShadowFrameDepthBoundsTest : public ShadowFrameTest {
 protected:
  void SetUp() override {
    mbDepthBounds = true;
    ShadowFrameTest::SetUp();
  }
};

TEST_F(ShadowFrameDepthBoundsTest, CascadesUseTheDepthBoundsInsteadOfStencilClears) { CheckCascades(); }

TEST_F(ShadowFrameTest, WithoutReachableCellsNothingIsAppliedAndTheOcclusionIsCleared) {
  struct Case {
    const char* name;
    bool receiver, inLightSet;
  };
  for (const Case& c : {Case{"no receiver", false, true}, Case{"in no light set", true, false}}) {
    for (auto& light : mLights) mScene.RemoveLight(light.get());
    mLights.clear();
    mMeshes.clear();
    mScene.mShadowLayers.ClearElements();
    AddLight(LightType::eDirectionalShadows, c.inLightSet);
    AddMesh(Vector3(0, 4, 30), 0.5f, true, false);
    if (c.receiver) AddMesh(Vector3(0, -4, 30), 6.0f, false, true);
    Open();
    ASSERT_TRUE(Run(true)) << c.name;
    ASSERT_EQ(Records().size(), 1u) << c.name;
    EXPECT_FALSE(Records()[0]->mpView->GetParams().mbDraw) << c.name;   // no depth map rendered
    EXPECT_EQ(DrawOrder(), "") << c.name;
    EXPECT_TRUE(mState->mpClearPass->GetParams().mbEnabled) << c.name;
    Close();
  }
}

TEST_F(ShadowFrameTest, LightsThatMakeNoRecordLeaveShadowsOff) {
  AddLight(LightType::eGoboShadows);              // no spot texture
  AddLight(LightType::ePointLight);               // casts no shadow
  AddLight(LightType::eDirectionalShadows)->mbTurnedOn = false;
  AddGroundAndCasters(1);
  Open();
  EXPECT_FALSE(SetUpSceneShadows(mMain, *mContext, *mState));
  EXPECT_EQ(mState->mCount, 0);
  EXPECT_EQ(mState->mpMainView, nullptr);
  EXPECT_EQ(mState->mJobs.GetPendingCount(), 0);
  Close();
}

TEST_F(ShadowFrameTest, APointLightShinesAtItsCasterOrAlongItsOwnFacingFromInside) {
  AddGroundAndCasters(1);                         // the caster's centre is (-3, 4, 30)
  LightInstance* light = AddLight(LightType::ePointShadows);
  struct Case {
    const char* name;
    Vector3 position;
    Vector3 direction;
  };
  const Case cases[] = {
      {"beside the caster", Vector3(2, 4, 30), Vector3(-1, 0, 0)},
      {"at the caster's centre", Vector3(-3, 4, 30), Vector3(0, -1, 0)},   // the light faces down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    light->mCachedXform.mTrans = c.position;
    Open();
    ASSERT_TRUE(Run(true));
    const std::vector<ShadowMap*> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const ShadowMap& map = *records[0];
    EXPECT_NEAR(map.mLightDirection.x, c.direction.x, 1e-5f);
    EXPECT_NEAR(map.mLightDirection.y, c.direction.y, 1e-5f);
    EXPECT_NEAR(map.mLightDirection.z, c.direction.z, 1e-5f);
    for (const auto& row : map.mShadowMatrix.m)
      for (float v : row) EXPECT_TRUE(std::isfinite(v));
    for (auto& mesh : mMeshes) mesh->ClearViews();
    Close();
  }
}

TEST_F(ShadowFrameTest, TheSceneFrameAppliesShadowsOnlyWhenTheFeatureIsOn) {
  AddLight(LightType::eDirectionalShadows);
  AddGroundAndCasters(1);
  ListScene();
  for (bool on : {true, false}) {
    RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_Shadows, on);
    const ShadowPasses passes = RecordSceneFrameShadows();
    EXPECT_EQ(passes.mApplies, on ? 1 : 0);
    EXPECT_EQ(passes.mMaps, on ? 1 : 0);
    EXPECT_EQ(passes.mClears, on ? 1 : 0);
  }
  Scene::GetSceneList().Remove(&mScene);
}

// The light sets come from the light groups' members, which a mesh joins
// when it is first prepared: a scene's very first frame must already see
// them and draw its shadow, as every later frame does.
TEST_F(ShadowFrameTest, AScenesFirstFrameFindsItsLightSetsAndDrawsItsShadow) {
  LightInstance* light = AddLight(LightType::eDirectionalShadows, false);
  light->mGroups.insert(Symbol("courtyard"));
  mScene.GetLightGroup(Symbol("courtyard"), true)->AddLight(light);
  AddGroundAndCasters(1);
  mMeshes[0]->mShadowReceiveGroup = Symbol("courtyard");
  mScene.SetLightsDirty();
  ListScene();
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_Shadows, true);
  for (int32_t frameNumber = 1; frameNumber <= 2; ++frameNumber) {
    const ShadowPasses passes = RecordSceneFrameShadows();
    EXPECT_EQ(passes.mApplies, 1) << "frame " << frameNumber;
    EXPECT_EQ(passes.mMaps, 1) << "frame " << frameNumber;
    EXPECT_EQ(mScene.mShadowLayers.GetSize(), 1) << "frame " << frameNumber;
  }
  Scene::GetSceneList().Remove(&mScene);
  mScene.DeleteLightGroups();
}

// Meshes of a shadow light set draw their shadowed variant, which reads the
// occlusion target, whether or not the frame made a shadow record: a frame
// without a record still clears the target (once), and a scene without light
// sets needs no clear.
TEST_F(ShadowFrameTest, AFrameWithoutShadowRecordsStillClearsTheOcclusionOfItsLightSets) {
  struct Case {
    const char* name;
    bool lightSet, turnedOn;
    int32_t applies, clears;
  };
  ListScene();
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_Shadows, true);
  AddGroundAndCasters(1);
  for (const Case& c : {Case{"a record", true, true, 1, 1}, Case{"light set, light off", true, false, 0, 1},
                        Case{"no light set", false, false, 0, 0}}) {
    for (auto& light : mLights) mScene.RemoveLight(light.get());
    mLights.clear();
    mScene.mShadowLayers.ClearElements();
    AddLight(LightType::eDirectionalShadows, c.lightSet)->mbTurnedOn = c.turnedOn;
    const ShadowPasses passes = RecordSceneFrameShadows();
    EXPECT_EQ(passes.mApplies, c.applies) << c.name;
    EXPECT_EQ(passes.mClears, c.clears) << c.name;
  }
  Scene::GetSceneList().Remove(&mScene);
}

TEST_F(ShadowFrameTest, PooledJobsGiveTheSameResultsAsRunAtSubmit) {
  const bool ownPools = ThreadPool::GetDefaultPool(ThreadPool::eCPU) == nullptr;
  if (ownPools) ThreadPool::CreateDefaultPools(4);
  auto* pool = static_cast<ThreadPool_Default*>(ThreadPool::GetDefaultPool(ThreadPool::eCPU));
  ASSERT_NE(pool, nullptr);
  AddLight(LightType::eDirectionalShadows);
  AddLight(LightType::eDirectionalSceneShadows, true, 2);
  AddGroundAndCasters(6);
  std::vector<std::vector<float>> runs;
  for (bool inline_ : {false, true}) {
    pool->SetRunAtSubmit(inline_);
    Open();
    ASSERT_TRUE(SetUpSceneShadows(mMain, *mContext, *mState));
    mState->mJobs.Wait();
    std::vector<float> cells;
    for (ShadowMap* m : Records()) {
      const ShadowGridResult& r = *m->mpGridResult;
      for (int32_t k = 0; k < r.mColumns * r.mRows; ++k) {
        const ShadowResultCell& c = r.mpCells[k];
        cells.insert(cells.end(), {c.mX0, c.mY0, c.mX1, c.mY1, c.mNear, c.mFar});
      }
    }
    runs.push_back(cells);
    for (auto& mesh : mMeshes) mesh->ClearViews();
    Close();
  }
  pool->SetRunAtSubmit(false);
  if (ownPools) ThreadPool::DestroyDefaultPools();
  ASSERT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

// However many jobs the set-up queues, none runs before the whole batch is
// handed to the pool.
TEST_F(ShadowFrameTest, NoShadowJobRunsBeforeTheBatchIsHandedOver) {
  const bool ownPools = ThreadPool::GetDefaultPool(ThreadPool::eCPU) == nullptr;
  if (ownPools) ThreadPool::CreateDefaultPools(4);
  auto* pool = static_cast<ThreadPool_Default*>(ThreadPool::GetDefaultPool(ThreadPool::eCPU));
  ASSERT_NE(pool, nullptr);
  pool->SetRunAtSubmit(true);  // a handed-over job runs at once, on this thread
  struct Jobs {
    JobCounter mCounter;
    int32_t mRan = 0;
  } jobs;
  const ThreadPool::Function job = [](void* argument) {
    auto* j = static_cast<Jobs*>(argument);
    ++j->mRan;
    j->mCounter.Complete(true);
  };
  {
    ThreadPool::Batch batch;
    for (int32_t i = 0; i < 20; ++i) SubmitShadowJob(batch, jobs.mCounter, job, &jobs);
    EXPECT_EQ(jobs.mRan, 0);
    EXPECT_EQ(batch.mCount, 20);
    pool->SubmitBatch(batch);
  }
  EXPECT_TRUE(jobs.mCounter.Wait());
  EXPECT_EQ(jobs.mRan, 20);
  pool->SetRunAtSubmit(false);
  if (ownPools) ThreadPool::DestroyDefaultPools();
}

}  // namespace
