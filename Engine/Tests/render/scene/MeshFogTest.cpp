// The fog block a mesh's effects read: the scene's, or the mesh's own when
// it overrides the fog. Both carry the fog as (start, 1 / (end - start)), so
// one effect reads either; the mesh's own is the scene's block with the
// mesh's fog, so its colour plane and shadow colour stay the scene's.
#include <gtest/gtest.h>

#include <vector>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;

constexpr int32_t kColourPlane = 0;   // offsets in the scene block
constexpr int32_t kFogColour = 4;
constexpr int32_t kShadowColour = 8;
constexpr int32_t kFogParams = 12;

class MeshFogTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();  // the block sizes
  }
};

TEST_F(MeshFogTest, TheSceneAndAMeshOfItsOwnPackTheFogAlike) {
  struct Case {
    const char* what;
    bool override;
    bool meshFog;
    float start, end;          // the mesh's planes
    float params[2];           // what the draw reads
    float colourAlpha;         // the fog colour's alpha: 0 when the fog is off
  };
  const Case cases[] = {
      {"the scene's fog from 10 to 30", false, false, 0.0f, 0.0f, {10.0f, 0.05f}, 1.0f},
      {"the mesh's own fog from 4 to 12", true, true, 4.0f, 12.0f, {4.0f, 0.125f}, 1.0f},
      {"the mesh turns the fog off", true, false, 4.0f, 12.0f, {0.0f, 1e6f}, 0.0f},
  };
  mScene.mbFogEnabled = true;
  mScene.mFogColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
  mScene.mFogNearPlane = 10.0f;
  mScene.mFogFarPlane = 30.0f;
  mScene.mShadowColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
  mScene.mbFXColorEnabled = true;
  mScene.mFXColorTint = Color(0.25f, 0.5f, 0.75f, 1.0f);
  mScene.mFXColorOpacity = 0.5f;
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  Texture("stone.d3dtx");
  RenderObject_Mesh* block = MeshAgent("block", MakeMesh("block.d3dmesh", {{0, "stone.d3dtx"}}));
  ASSERT_NE(block, nullptr);
  Agent* cam = Find("cam");
  Camera* camera = cam->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);

  for (const Case& c : cases) {
    Set<bool>("block", "Fog Override settings", c.override);
    Set<bool>("block", "Fog Mesh Enabled", c.meshFog);
    Set<Color>("block", "Fog Mesh Color", Color(0.2f, 0.3f, 0.4f, 1.0f));
    Set<float>("block", "Fog Mesh Near Plane", c.start);
    Set<float>("block", "Fog Mesh Far Plane", c.end);

    OneViewFrame frame(mScene);
    frame.Record(camera);
    RenderInst* inst = frame.FirstDraw();
    ASSERT_NE(inst, nullptr) << c.what;
    // The mesh's own block on its draw, else the scene's.
    const float* fog = FindBlock(inst->mChain, BufferScene);
    if (!fog) fog = FindBlock(frame.mpScene->GetChain(), BufferScene);
    ASSERT_NE(fog, nullptr) << c.what;
    EXPECT_FLOAT_EQ(fog[kFogParams], c.params[0]) << c.what;
    EXPECT_NEAR(fog[kFogParams + 1], c.params[1], c.params[1] * 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(fog[kFogColour + 3], c.colourAlpha) << c.what;
    EXPECT_EQ(std::vector<float>(fog + kShadowColour, fog + kShadowColour + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}))
        << c.what;
    EXPECT_EQ(std::vector<float>(fog + kColourPlane, fog + kColourPlane + 4),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f}))
        << c.what;
  }
}

}  // namespace
