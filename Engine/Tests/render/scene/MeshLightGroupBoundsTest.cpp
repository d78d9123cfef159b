// A mesh's light-group instances take their light centre, radius and option
// flags from the diffuse textures bound to them as soon as the light groups
// are set up: the lights are chosen for the mesh's extent, not for a point
// at its agent's origin.
#include <gtest/gtest.h>

#include "render/device/EffectParameterCatalogue.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/LightInstance.h"

namespace {

using namespace meshtest;

class MeshLightGroupBoundsTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
    mModules[eModule_Light] = LoadedModuleProps(eModule_Light);
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    Texture("floor.d3dtx");
  }
  // A floor 20 units across whose diffuse texture covers all of it, with
  // the texture's flag bits.
  RenderObject_Mesh* Floor(uint32_t textureFlags) {
    Handle<D3DMesh> mesh = MakeMesh("floor.d3dmesh", {{0, "floor.d3dtx"}});
    D3DMesh* m = mesh.Get();
    m->mBoundingBox = BoundingBox(Vector3(-10, -1, -10), Vector3(10, 1, 10));
    m->mBoundingSphere = Sphere(Vector3(0, 0, 0), 10.0f);
    D3DMesh::Texture& texture = m->mTextures[0][0];
    texture.mBoundingBox = m->mBoundingBox;
    texture.mBoundingSphere = Sphere(Vector3(1, 0, 0), 10.0f);
    texture.mFlags.mFlags = textureFlags;
    return MeshAgent("floor", mesh);
  }
};

// A point light of range 5 beside the floor: it reaches the floor's edge
// though the floor's origin lies far outside its range.
TEST_F(MeshLightGroupBoundsTest, APointLightReachingTheMeshButNotItsOriginLightsIt) {
  mScene.AddAgent(String("lamp"), mModules[eModule_Light]);
  RenderObject_Mesh* floor = Floor(0);
  ASSERT_NE(floor, nullptr);
  ::Set<Symbol> groups;
  groups.insert(Symbol("default"));
  Set<::Set<Symbol>>("lamp", "Light Groups", groups);
  Set<Color>("lamp", "Light Color", Color(1, 1, 1, 1));
  Set<float>("lamp", "Light Dimmer", 1.0f);
  Set<float>("lamp", "Light Max Distance", 5.0f);
  Set<LightType>("lamp", "Light Type", LightType{LightType::ePointLight});
  Set<bool>("lamp", "Light Turned On", true);
  LightInstance* lamp = Find("lamp")->GetNode()->GetObjData<LightInstance>(Symbol());
  ASSERT_NE(lamp, nullptr);
  Camera* camera = TheCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(floor->mLightGroupInstances.GetSize(), 1);
  const LightGroupInstance& lights = floor->mLightGroupInstances[0];
  EXPECT_EQ(lights.mRadius, 10.0f) << "the texture's sphere, before any frame";
  EXPECT_EQ(lights.mLocalCenter.x, 1.0f);

  struct Case {
    const char* what;
    float x;       // the lamp's place on the x axis
    bool lit;
  };
  const Case cases[] = {
      {"the light's range reaches the floor's edge", 15.0f, true},
      {"the floor lies beyond the light's range", 17.0f, false},
      {"back within reach", 14.0f, true},
  };
  for (const Case& c : cases) {
    Find("lamp")->GetNode()->SetLocalPosition(Vector3(c.x, 0, 0));
    OneViewFrame frame(mScene);
    frame.Record(camera);
    EXPECT_EQ(lights.mSlots[0].mpLight == lamp, c.lit) << c.what;
    EXPECT_EQ(lights.mRadius, 10.0f) << c.what;
  }
}

// The texture's flags choose how the lights are applied: the strongest key
// light stays direct, all lights direct, and a texture with alpha.
TEST_F(MeshLightGroupBoundsTest, TheTextureFlagsReachTheLightChoice) {
  RenderObject_Mesh* floor = Floor(0x1 | 0x2 | 0x20);
  ASSERT_NE(floor, nullptr);
  Camera* camera = TheCamera();
  ASSERT_NE(camera, nullptr);
  OneViewFrame frame(mScene);
  frame.Record(camera);
  ASSERT_EQ(floor->mLightGroupInstances.GetSize(), 1);
  const LightGroupInstance& lights = floor->mLightGroupInstances[0];
  EXPECT_TRUE(lights.mFlags[LightGroupInstance::eFlag_StrongestStaysDirect]);
  EXPECT_TRUE(lights.mFlags[LightGroupInstance::eFlag_AllDirect]);
  EXPECT_TRUE(lights.mFlags[LightGroupInstance::eFlag_HasAlpha]);
}

}  // namespace
