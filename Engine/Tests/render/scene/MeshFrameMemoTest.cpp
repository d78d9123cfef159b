// What a mesh carries from one recorded frame to the next to save work:
// the culling answers of its views, the lights in its light buffers and
// the effects its triangle sets chose. None may outlive a change of what it
// was worked out from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/JobMemory.h"
#include "platform/base/ProgramServices.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/scene/BlendMode.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "scene/Node.h"

namespace {

using namespace meshtest;

class MeshFrameMemoTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    Texture("stone.d3dtx");
  }
};

// Each step changes the object, the camera or nothing, and records a frame:
// the answer must be the one a first frame would give.
TEST_F(MeshFrameMemoTest, CullingFollowsEveryMoveOfTheObjectOrTheCamera) {
  RenderObject_Mesh* block = MeshAgent("block", MakeMesh("block.d3dmesh", {{0, "stone.d3dtx"}}));
  ASSERT_NE(block, nullptr);
  Camera* camera = TheCamera();
  ASSERT_NE(camera, nullptr);
  struct Step {
    const char* what;
    float z;           // the block's place on the camera's axis
    bool turned;       // the camera looks the other way
    bool drawn;
  };
  const Step steps[] = {
      {"in front", 10.0f, false, true},
      {"nothing changed", 10.0f, false, true},
      {"the block goes behind", -10.0f, false, false},
      {"nothing changed, still behind", -10.0f, false, false},
      {"the camera turns to it", -10.0f, true, true},
      {"the camera turns back", -10.0f, false, false},
      {"the block comes back in front", 10.0f, false, true},
  };
  for (const Step& step : steps) {
    Find("block")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, step.z));
    Find("cam")->GetNode()->SetLocalRotation(step.turned ? Quaternion(0.0f, 1.0f, 0.0f, 0.0f) : Quaternion());
    OneViewFrame frame(mScene);
    frame.Record(camera);
    EXPECT_EQ(frame.FirstDraw() != nullptr, step.drawn) << step.what;
    EXPECT_EQ(block->mbVisibleLastFrame, step.drawn) << step.what;
  }
}

// Without a game window a mesh records nothing and updates nothing; it
// draws again once a window answers.
TEST_F(MeshFrameMemoTest, WithoutAGameWindowNothingIsRecorded) {
  RenderObject_Mesh* block = MeshAgent("block", MakeMesh("block.d3dmesh", {{0, "stone.d3dtx"}}));
  ASSERT_NE(block, nullptr);
  Camera* camera = TheCamera();
  ASSERT_NE(camera, nullptr);
  Find("block")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 10.0f));
  ASSERT_EQ(block->mLightGroupInstances.GetSize(), 1);
  for (const bool window : {false, true}) {
    ProgramServices::WindowQueries queries;
    if (window) queries.mHasWindow = [] { return true; };
    ProgramServices::SetWindowQueries(queries);
    OneViewFrame frame(mScene);
    frame.Record(camera);
    EXPECT_EQ(frame.FirstDraw() != nullptr, window) << window;
    EXPECT_EQ(block->mLightGroupInstances[0].mbNeedsUpdate, !window) << "lights chosen: " << window;
  }
}

// A light-group instance's lights live in a buffer of its own that every
// frame's draws read; it is written again only when what it holds changes.
TEST_F(MeshFrameMemoTest, ALightBufferIsWrittenOnlyWhenItsLightsChange) {
  const bool ownJobMemory = JobMemory::Create() != nullptr;  // upload staging lives there
  RenderObject_Mesh* block = MeshAgent("block", MakeMesh("block.d3dmesh", {{0, "stone.d3dtx"}}));
  ASSERT_NE(block, nullptr);
  Find("block")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 10.0f));
  Camera* camera = TheCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(block->mLightGroupInstances.GetSize(), 1);
  R7EffectParameterBuffer* buffer =
      block->mLightGroupInstances[0].GetLightBuffer(LightGroupInstance::eBlock_Normal, false);
  ASSERT_NE(buffer, nullptr) << "made by the set-up for the set without a light map";
  EXPECT_EQ(block->mLightGroupInstances[0].GetLightBuffer(LightGroupInstance::eBlock_LightMap, false), nullptr);
  struct Step {
    const char* what;
    bool written;
  };
  const Step steps[] = {
      {"first frame", true},
      {"nothing changed", false},
      {"the scene's ambient colour changed", true},
      {"nothing changed again", false},
  };
  for (const Step& step : steps) {
    if (std::string(step.what).find("ambient") != std::string::npos) {
      // As the scene's "Ambient Color" key does.
      mScene.mAmbientColor = Color(0.5f, 0.25f, 0.0f, 1.0f);
      mScene.SetRenderDirty(RenderObject_Mesh::eDirty_Lights);
    }
    LinearHeap heap(0x10000);
    RenderFrameUpdateList updates(&heap);
    {
      OneViewFrame frame(mScene, &updates);
      frame.Record(camera);
      RenderInst* inst = frame.FirstDraw();
      ASSERT_NE(inst, nullptr) << step.what;
      const EffectParameterTable* table = nullptr;
      for (const EffectParameterChain* c = &inst->mChain; c && c->mpTable && !table; c = c->mpParent)
        if (c->mpTable->FindIndex(BufferLights) >= 0 &&
            c->mpTable->GetKind(c->mpTable->FindIndex(BufferLights)) != EffectParameterTable::eBinding_None)
          table = c->mpTable;
      ASSERT_NE(table, nullptr) << step.what;
      const int32_t index = table->FindIndex(BufferLights);
      EXPECT_EQ(table->GetKind(index), EffectParameterTable::eBinding_Buffer) << step.what;
      EXPECT_EQ(EffectParameterTable::SlotBuffer(table->GetSlot(index)), buffer) << step.what;
    }
    EXPECT_EQ(updates.GetParameterBytes(BufferLights), step.written ? 148u * 4u : 0u) << step.what;
    updates.DropAll();
  }
  if (ownJobMemory) JobMemory::Destroy();
}

// Each step changes what a triangle set's effects are chosen from, or
// nothing, and records a frame: the set must hold the effects a fresh choice
// gives at that moment.
TEST_F(MeshFrameMemoTest, EffectsFollowEveryChangeOfWhatTheyAreChosenFrom) {
  RenderObject_Mesh* block = MeshAgent("block", MakeMesh("block.d3dmesh", {{0, "stone.d3dtx"}}));
  ASSERT_NE(block, nullptr);
  Camera* camera = TheCamera();
  ASSERT_NE(camera, nullptr);
  Find("block")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 10.0f));
  struct RestoreQuality {
    int32_t mQuality = R7EffectManager::GetCurrentQuality();
    bool mbHighCapable = R7EffectManager::IsQualitySupported(eEffectQuality_High);
    ~RestoreQuality() {
      R7EffectManager::SetHighQualityCapability(mbHighCapable);
      R7EffectManager::SetQuality(mQuality);
    }
  } restore;
  R7EffectManager::SetHighQualityCapability(true);
  struct Step {
    const char* what;
    int32_t alphaMode;
    int32_t quality;
    int32_t gbuffer, shadow, glow;   // the effect types the set's slots must hold
  };
  const Step steps[] = {
      {"first frame", BlendMode::eNormal, eEffectQuality_High, eEffect_SceneGBuffer, eEffect_SceneShadowMap,
       eEffect_SceneGlow},
      {"nothing changed", BlendMode::eNormal, eEffectQuality_High, eEffect_SceneGBuffer, eEffect_SceneShadowMap,
       eEffect_SceneGlow},
      {"alpha tested", BlendMode::eAlphaTest, eEffectQuality_High, eEffect_SceneGBufferAlphaTest,
       eEffect_SceneShadowMapAlpha, eEffect_SceneGlowAlphaTest},
      {"low quality", BlendMode::eAlphaTest, eEffectQuality_Low, eEffect_SceneGBufferAlphaTest,
       eEffect_SceneShadowMapAlpha, eEffect_SceneGlowAlphaTest},
      {"blended", BlendMode::eAlpha, eEffectQuality_Low, eEffect_SceneGBuffer, eEffect_SceneShadowMap,
       eEffect_SceneGlowAlphaBlend},
      {"all back", BlendMode::eNormal, eEffectQuality_High, eEffect_SceneGBuffer, eEffect_SceneShadowMap,
       eEffect_SceneGlow},
  };
  for (const Step& step : steps) {
    BlendMode mode;
    mode.mVal = step.alphaMode;
    Set<BlendMode>("block", "stone - Alpha Mode", mode);
    ASSERT_EQ(R7EffectManager::SetQuality(step.quality), step.quality) << step.what;
    OneViewFrame frame(mScene);
    frame.Record(camera);
    ASSERT_NE(frame.FirstDraw(), nullptr) << step.what;
    const RenderObject_Mesh::TriangleSetInstance& set = block->mBaseMeshInstance.mTriangleSets[0];
    auto expect = [&](int32_t slot, int32_t type) {
      Handle<R7EffectBinary> fresh;
      R7EffectManager::GetEffectAtCurrentQuality(fresh, type, set.mFeatures);
      EXPECT_EQ(set.mEffects[slot].GetObjectName(), fresh.GetObjectName()) << step.what << ", slot " << slot;
    };
    expect(RenderObject_Mesh::eEffectSlot_Mesh, eEffect_Mesh);
    expect(RenderObject_Mesh::eEffectSlot_GBuffer, step.gbuffer);
    expect(RenderObject_Mesh::eEffectSlot_ShadowMap, step.shadow);
    expect(RenderObject_Mesh::eEffectSlot_Glow, step.glow);
  }
}

}  // namespace
