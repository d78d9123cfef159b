// A particle bucket's submission on the recording device: one render
// instance, one upload and one fill for each view that sees the bucket, none
// for a view that looks away (whose particles still age), the instanced
// draw counts set once the frame's jobs are done, the vertex pair
// alternating from frame to frame, and the bucket's own parameter buffer
// bound by every view and written only when a block changed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ParticleSubmitSupport.h"
#include "TextDrawTestSupport.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/Shadows.h"
#include "scene/Scene.h"
#include "scene/SceneParticleSet.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleFadeState.h"
#include "simulation/ParticleResources.h"

namespace particledraw {

class ParticleBucketDrawTest : public texttest::TextDrawFixture {
 protected:
  ParticleBucketDrawTest() : TextDrawFixture({}) {}
  void SetUp() override {
    TextDrawFixture::SetUp();
    if (HasFatalFailure()) return;
    auto* sprite = new ParticleSprite;
    sprite->mAnimations.Add(ParticleSprite::Animation{Symbol("drip"), 0, 4});
    mhSprite = Handle<ParticleSprite>(ObjectCacheManager::Get()->AddObject(
        ResourceAddress("water.sprite"), sprite, GetTypeDescription<ParticleSprite>()));
    for (Camera* camera : {&mCamera, &mSecond, &mAway}) {
      camera->SetNearClip(0.1f);
      camera->SetFarClip(100.0f);
      camera->SetHFOV(90.0f);
    }
    mAway.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, -10));
  }
  void ReleaseObjects() override {
    if (mpBucket) mpBucket->ReleaseParticles();
    mpBucket.reset();
    mhSprite.Clear();
    mScene.Close();
  }

  // A bucket of the device's variant with its particles ahead of the
  // cameras (z 5 to 20), one of them nearer than the fade's near end.
  void MakeBucket(Symbol lightingGroup = Symbol()) {
    ParticleBucketKey key;
    key.mhSprite = mhSprite;
    key.mLightingGroup = lightingGroup;
    key.mAlphaMode = 1;
    mpBucket.reset(CreateParticleBucket(key, mScene.GetParticleSet()));
    AddBinary(eEffect_Particle, mpBucket->GetEffectFeatures());
    std::vector<ParticleSpawnRecord> records;
    for (float z : {5.0f, 10.0f, 20.0f, 0.4f}) {
      ParticleSpawnRecord r{};
      r.mpState = mState.get();
      r.mPosition = Vector3(0.0f, 0.0f, z);
      r.mSizeX = r.mSizeY = 0.1f;
      r.mIntensity = r.mAlpha = 1.0f;
      r.mLifespan = 10.0f;
      mState->mLiveCount.fetch_add(1);
      records.push_back(r);
    }
    mpBucket->AddParticles(records.data(), static_cast<int32_t>(records.size()));
    // Culling uses the bounds of the last step: a first frame without time
    // gives the new particles theirs.
    AddViews({&mCamera});
    Submit(0.0f);
    NextFrame();
  }

  // The frame's views of the scene, each with the default passes and the
  // scene's render objects collected.
  std::vector<RenderView*> AddViews(std::initializer_list<Camera*> cameras) {
    RenderScene* scene = mpFrame->AddScene(&mScene, false);
    std::vector<RenderView*> views;
    for (Camera* camera : cameras) {
      RenderViewDesc desc;
      desc.mpCamera = camera;
      RenderView* view = mpFrame->AddView(scene, desc);
      view->AddDefaultPasses(RenderClear());
      view->CollectRenderObjects(&mScene, 0x10000);
      views.push_back(view);
    }
    return views;
  }

  // Submits the bucket as the frame driver does and runs the deferred
  // callbacks once its jobs are done.
  void Submit(float dt) { SubmitBucket(*mpBucket, mpFrame, dt); }
  void NextFrame() {
    EndFrame();
    mpBucket->ClearViews();
    ASSERT_TRUE(RenderThread::BeginFrame());
    mpFrame = RenderThread::GetCurrentFrame();
  }

  static std::vector<RenderInst*> Instances(RenderView* view, int32_t pass) {
    std::vector<RenderInst*> out;
    for (RenderInst* i = view->GetPass(pass)->GetInstList().GetHead(); i; i = i->mpNext) out.push_back(i);
    return out;
  }

  Scene mScene;
  Camera mCamera, mSecond, mAway;
  Handle<ParticleSprite> mhSprite;
  Ptr<ParticleEmitterState> mState = particletest::MakeFadeState();
  std::unique_ptr<ParticleBucket> mpBucket;
};

TEST_F(ParticleBucketDrawTest, EachViewThatSeesTheBucketGetsOneInstancedDraw) {
  MakeBucket();
  ASSERT_TRUE(mpBucket->IsInstanced()) << "shader model 3 brings instancing";
  ASSERT_EQ(mpBucket->GetStride(), 52);
  const std::vector<RenderView*> views = AddViews({&mCamera, &mAway, &mSecond});
  Submit(0.5f);

  for (RenderView* view : {views[0], views[2]}) {
    const std::vector<RenderInst*> insts = Instances(view, mpBucket->GetRenderPass());
    ASSERT_EQ(insts.size(), 1u) << view->GetName();
    RenderInst* inst = insts[0];
    ASSERT_NE(inst->mpEffect, nullptr);
    R7VertexArray* array = inst->mpVertexArray;
    ASSERT_EQ(array, mpBucket->GetVertexArray(0));
    EXPECT_TRUE(array->IsInstanced()) << "over the shared corner stream";
    EXPECT_EQ(array->mpVertexBuffer[0], mpBucket->GetVertexBuffer(0));
    EXPECT_NE(array->mpVertexBuffer[1], mpBucket->GetVertexBuffer(0)) << "the corners are shared";
    // Three particles lie in the fade range: one quad of corners, three instances.
    ASSERT_NE(inst->mpDrawRanges, nullptr);
    EXPECT_EQ(inst->mpDrawRanges->mpNext, nullptr);
    EXPECT_EQ(inst->mMaxVertexIndex, 3u);
    EXPECT_EQ(inst->mpDrawRanges->mPrimitiveCount, 2u);
    EXPECT_EQ(inst->mpDrawRanges->mInstanceCount, 3u);
    EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eZWriteEnable), 0u);
  }
  EXPECT_TRUE(Instances(views[1], mpBucket->GetRenderPass()).empty()) << "the view looking away";
  EXPECT_EQ(mpBucket->GetParticles()[0].mAge, 0.5f);

  // The next frame fills the other member of the pair; seen by nobody, the
  // particles still age and die.
  NextFrame();
  const std::vector<RenderView*> next = AddViews({&mCamera});
  Submit(0.5f);
  const std::vector<RenderInst*> insts = Instances(next[0], mpBucket->GetRenderPass());
  ASSERT_EQ(insts.size(), 1u);
  EXPECT_EQ(insts[0]->mpVertexArray, mpBucket->GetVertexArray(1));
  NextFrame();
  const std::vector<RenderView*> away = AddViews({&mAway});
  Submit(9.5f);
  EXPECT_TRUE(Instances(away[0], mpBucket->GetRenderPass()).empty());
  EXPECT_EQ(mpBucket->GetParticleCount(), 0);
  EXPECT_EQ(mState->mLiveCount.load(), 0);
}

TEST_F(ParticleBucketDrawTest, WithoutVertexProgramsOfModelThreeEachParticleIsFourVertices) {
  RenderDevice::ClearCapability(RenderDevice::eCap_VertexShader3);
  MakeBucket();
  ASSERT_FALSE(mpBucket->IsInstanced());
  EXPECT_EQ(mpBucket->GetStride(), 60);
  const std::vector<RenderView*> views = AddViews({&mCamera});
  Submit(0.1f);
  const std::vector<RenderInst*> insts = Instances(views[0], mpBucket->GetRenderPass());
  ASSERT_EQ(insts.size(), 1u);
  EXPECT_FALSE(insts[0]->mpVertexArray->IsInstanced());
  ASSERT_NE(insts[0]->mpDrawRanges, nullptr);
  EXPECT_EQ(insts[0]->mMaxVertexIndex, 11u);
  EXPECT_EQ(insts[0]->mpDrawRanges->mPrimitiveCount, 6u);
  EXPECT_EQ(insts[0]->mpDrawRanges->mInstanceCount, 1u);
  RenderDevice::SetCapability(RenderDevice::eCap_VertexShader3);
}

// The lights, material and particle blocks live in the bucket's buffer: the
// first frame that draws the bucket writes all three into it, every view's
// table binds that buffer at the blocks' offsets (no copy in the frame), and
// a later frame uploads only a block that changed.
TEST_F(ParticleBucketDrawTest, EveryViewBindsTheBucketsBufferWhoseBlocksGoUpWhenTheyChange) {
  mhSprite.Get()->mTextureX = 4;
  mhSprite.Get()->mTextureY = 2;
  MakeBucket(Symbol("campfire"));
  R7EffectParameterBuffer* buffer = mpBucket->GetParameterBuffer();
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(mpBucket->GetLightGroupInstance(), nullptr);
  const int32_t kIds[3] = {BufferLights, BufferMaterial, BufferParticle};
  const uint32_t kBytes[3] = {ObjectLights::kBlockFloats * 4, kMaterialBufferFloats * 4, 16};

  const std::vector<RenderView*> views = AddViews({&mCamera, &mSecond});
  Submit(0.1f);
  for (RenderView* view : views) {
    const std::vector<RenderInst*> insts = Instances(view, mpBucket->GetRenderPass());
    ASSERT_EQ(insts.size(), 1u) << view->GetName();
    const EffectParameterTable* table = insts[0]->mChain.mpTable;
    ASSERT_NE(table, nullptr);
    for (int32_t id : kIds) {
      const int32_t index = table->FindIndex(id);
      if (id == BufferParticle) {
        ASSERT_GE(index, 0) << "every instance reads the sheet";
      }
      if (index < 0) continue;  // the effect does not read it
      EXPECT_EQ(table->GetKind(index), EffectParameterTable::eBinding_Buffer) << id;
      EXPECT_EQ(EffectParameterTable::SlotBuffer(table->GetSlot(index)), buffer) << id;
      EXPECT_EQ(EffectParameterTable::SlotOffset(table->GetSlot(index)), mpBucket->GetParameterOffset(id)) << id;
    }
  }
  // Once for both views.
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(mpFrame->GetUpdateList()->GetParameterBytes(kIds[i]), kBytes[i]) << kIds[i];
  NextFrame();
  const float* storage = buffer->GetStorage();
  const float* particle = storage + mpBucket->GetParameterOffset(BufferParticle);
  EXPECT_EQ(particle[0], 4.0f);
  EXPECT_EQ(particle[1], 2.0f);
  EXPECT_EQ(storage[mpBucket->GetParameterOffset(BufferMaterial) + 31], 0.5f) << "the alpha reference";
  EXPECT_EQ(std::memcmp(storage + mpBucket->GetParameterOffset(BufferLights), mpBucket->GetLightsBlock(),
                        ObjectLights::kBlockFloats * sizeof(float)),
            0);

  // Nothing changed: nothing goes up.
  const std::vector<RenderView*> again = AddViews({&mCamera});
  Submit(0.1f);
  ASSERT_EQ(Instances(again[0], mpBucket->GetRenderPass()).size(), 1u);
  for (int32_t id : kIds) EXPECT_EQ(mpFrame->GetUpdateList()->GetParameterBytes(id), 0u) << id;

  // A change of the lights sends the lights block alone.
  NextFrame();
  AddViews({&mCamera});
  mpBucket->GetLightGroupInstance()->mbChanged = true;
  Submit(0.1f);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(mpFrame->GetUpdateList()->GetParameterBytes(kIds[i]), i == 0 ? kBytes[0] : 0u) << kIds[i];
}

// A bucket made at another quality level declines to draw: at its next
// render it lets its particles go, and takes them off their emitter's live
// count (a new bucket of the new level takes the emitter over).
TEST_F(ParticleBucketDrawTest, AQualityChangeEmptiesTheBucketAndTakesItsParticlesOffTheirCount) {
  MakeBucket();
  ASSERT_EQ(mState->mLiveCount.load(), 4);
  const int32_t level = RenderDevice::GetQualityLevel();
  R7EffectManager::SetHighQualityCapability(true);
  R7EffectManager::SetQuality(level == 0 ? 1 : 0);
  const std::vector<RenderView*> views = AddViews({&mCamera});
  Submit(0.1f);
  R7EffectManager::ResetState();
  EXPECT_TRUE(Instances(views[0], mpBucket->GetRenderPass()).empty());
  EXPECT_EQ(mpBucket->GetParticleCount(), 0);
  EXPECT_EQ(mState->mLiveCount.load(), 0);
}

}  // namespace particledraw
