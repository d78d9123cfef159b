// What a triangle set's material and texture blocks take from its textures:
// the light map's intensity (sLightMapColor), the toon ramp's cut-off, the
// normal map's gloss exponent, and the regions of the light map and the
// static shadow map (their UV offset and scale); the rim light a set's own
// flag turns off; and the effect features its scene's reflection
// environment and colour effect call for ("_CUBE", "_CC").
#include <gtest/gtest.h>

#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/RenderDevice.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;

// Offsets in BufferMaterial and BufferTexture.
constexpr int32_t kLightMapColor = 12;
// Offsets count floats, not bytes, because the blocks are read through a const float*.
constexpr int32_t kGlossExponent = 25;
constexpr int32_t kToonCutoff = 26;
// Each region takes four floats, offset x and y, then scale x and y: 12 to 15 for the light map
// and 16 to 19 for the shadow map. The 12 here indexes BufferTexture, so it doesn't collide with
// kLightMapColor in BufferMaterial.
constexpr int32_t kLightmapMatrix = 12;
constexpr int32_t kShadowmapMatrix = 16;

class MeshMaterialTexturesTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  }
  // A texture of the test with its stored values set by `set`.
  template <class F>
  void TextureWith(const char* name, F set) {
    // Texture() puts the new texture at the end of mTextures, so back() must be read before
    // another one is made.
    Texture(name);
    set(mTextures.back());
  }
  // The tests call this once MeshAgent or InstantiateAgents has run, because the lookup of the
  // camera agent is dereferenced unchecked.
  Camera* SceneCamera() {
    Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    camera->SetNearClip(0.1f);
    camera->SetFarClip(100.0f);
    return camera;
  }
};

// Each stored value differs from the default that the next test expects, so a value that is never
// copied into its block shows up as a mismatch.
TEST_F(MeshMaterialTexturesTest, LightMapToonRampAndNormalMapValuesReachTheMaterial) {
  TextureWith("wall.d3dtx", [](R7Texture&) {});
  TextureWith("wall_lm.d3dtx", [](R7Texture& t) {
    t.mHDRLightmapScale = 3.0f;
    t.mUVOffset = Vector2(0.5f, 0.25f);   // the light map's region of its atlas
    t.mUVScale = Vector2(0.5f, 0.25f);
  });
  TextureWith("wall_nm.d3dtx", [](R7Texture& t) { t.mSpecularGlossExponent = 12.0f; });
  TextureWith("wall_toon.d3dtx", [](R7Texture& t) { t.mToonGradientCutoff = 0.4f; });
  TextureWith("wall_sm.d3dtx", [](R7Texture& t) {
    t.mUVOffset = Vector2(0.125f, 0.0f);
    t.mUVScale = Vector2(0.25f, 0.5f);
  });
  // The toon ramp and the static shadow map are bound by plain slot number, 8 and 10.
  Handle<D3DMesh> mesh = MakeMesh("wall.d3dmesh", {{D3DMesh::eTexture_Diffuse, "wall.d3dtx"},
                                                   {D3DMesh::eTexture_LightMap, "wall_lm.d3dtx"},
                                                   {D3DMesh::eTexture_NormalMap, "wall_nm.d3dtx"},
                                                   {8, "wall_toon.d3dtx"},
                                                   {10, "wall_sm.d3dtx"}});
  // The mesh's scale multiplies the texture's, axis by axis: 2 * 0.5 and 4 * 0.25 for the light
  // map, 4 * 0.25 and 2 * 0.5 for the shadow map, all 1. With the axes swapped the light map would
  // give 2 * 0.25 = 0.5 and 4 * 0.5 = 2. The offsets aren't scaled, so 0.5 stays 0.5.
  mesh.Get()->mLightMapScale = Vector2(2.0f, 4.0f);
  mesh.Get()->mShadowMapScale = Vector2(4.0f, 2.0f);
  ASSERT_NE(MeshAgent("wall", mesh), nullptr);

  OneViewFrame frame(mScene);
  frame.Record(SceneCamera());
  RenderInst* inst = frame.FirstDraw();
  ASSERT_NE(inst, nullptr);
  const float* material = FindBlock(inst->mChain, BufferMaterial);
  ASSERT_NE(material, nullptr);
  // The light map's single intensity fills three neighbouring floats, 12 to 14.
  for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(material[kLightMapColor + i], 3.0f) << i;
  EXPECT_FLOAT_EQ(material[kGlossExponent], 12.0f);
  EXPECT_FLOAT_EQ(material[kToonCutoff], 0.4f);

  const float* texture = FindBlock(inst->mChain, BufferTexture);
  ASSERT_NE(texture, nullptr);
  const float lightMap[4] = {0.5f, 0.25f, 1.0f, 1.0f};     // the region's offset; the mesh's scale times its scale
  const float shadowMap[4] = {0.125f, 0.0f, 1.0f, 1.0f};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(texture[kLightmapMatrix + i], lightMap[i]) << i;
    EXPECT_FLOAT_EQ(texture[kShadowmapMatrix + i], shadowMap[i]) << i;
  }
}

TEST_F(MeshMaterialTexturesTest, WithoutTheTexturesTheValuesStayAtTheirDefaults) {
  TextureWith("plain.d3dtx", [](R7Texture&) {});
  Handle<D3DMesh> mesh = MakeMesh("plain.d3dmesh", {{D3DMesh::eTexture_Diffuse, "plain.d3dtx"}});
  // A mesh scale other than 1 shows that it is ignored when no light map is bound: the region
  // below still expects a scale of 1, not 2 and 4.
  mesh.Get()->mLightMapScale = Vector2(2.0f, 4.0f);
  ASSERT_NE(MeshAgent("plain", mesh), nullptr);
  OneViewFrame frame(mScene);
  frame.Record(SceneCamera());
  RenderInst* inst = frame.FirstDraw();
  ASSERT_NE(inst, nullptr);
  const float* material = FindBlock(inst->mChain, BufferMaterial);
  const float* texture = FindBlock(inst->mChain, BufferTexture);
  ASSERT_NE(material, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(material[kLightMapColor], 0.0f);
  EXPECT_EQ(material[kGlossExponent], 0.0f);
  EXPECT_EQ(material[kToonCutoff], 0.0f);
  const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};          // no light map: the whole texture
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(texture[kLightmapMatrix + i], whole[i]) << i;
}

TEST_F(MeshMaterialTexturesTest, TheSetsNoRimFlagDropsTheRimVariance) {
  TextureWith("cloth.d3dtx", [](R7Texture&) {});
  constexpr uint32_t kNoRim = 0x8000000;
  struct Case {
    const char* agent;
    bool rimKey;
    uint32_t flags;
    bool rim;
  };
  // The first row is the control. The other two each change one switch, so either one alone must
  // be enough to drop the rim.
  const Case cases[] = {
      {"rim_on", true, 0, true},
      {"rim_key_off", false, 0, false},   // the texture's key turns it off
      {"rim_flag_off", true, kNoRim, false},  // so does the set's flag
  };
  for (const Case& c : cases) mScene.AddAgent(String(c.agent), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  for (const Case& c : cases) {
    // The agents share one texture, but each gets its own mesh, because the no-rim flag is written
    // into the mesh's triangle set and would otherwise reach the other cases.
    Handle<D3DMesh> mesh = MakeMesh((std::string(c.agent) + ".d3dmesh").c_str(), {{D3DMesh::eTexture_Diffuse, "cloth.d3dtx"}});
    // Specular light, without which the rim goes with it.
    D3DMesh::TriangleSet& set = mesh.Get()->mTriangleSets[0];
    set.mFlags.mFlags |= c.flags;
    set.mfReflectivity = 1.0f;
    set.mSpecularColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Set<Handle<D3DMesh>>(c.agent, "D3D Mesh", mesh);
    Set<Color>(c.agent, "Render Specular Color", Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The key starts with the texture's name without its extension. It is set on the agent, so
    // sharing cloth.d3dtx doesn't share the switch.
    Set<bool>(c.agent, "cloth - Light Enable Rim", c.rimKey);
    ASSERT_NE(MeshOf(c.agent), nullptr) << c.agent;
    MeshOf(c.agent)->PrepareToDraw();
  }
  OneViewFrame frame(mScene);
  frame.Record(SceneCamera());
  for (const Case& c : cases) {
    const int32_t allowed = MeshOf(c.agent)->mBaseMeshInstance.mTriangleSets[0].mAllowedVariance;
    // Bit 0x2 must survive in all three cases. Otherwise a missing rim bit, 0x10, could come from
    // lost specular light and not from the switch under test.
    EXPECT_EQ((allowed & 0x2) != 0, true) << c.agent << ": specular stays";
    EXPECT_EQ((allowed & 0x10) != 0, c.rim) << c.agent;
  }
}

TEST_F(MeshMaterialTexturesTest, TheScenesReflectionAndColourEffectChooseCubeAndColourCorrection) {
  constexpr uint32_t kCube = 0x400000;
  RenderDevice::InitRenderFeatures();   // the normal maps' feature
  TextureWith("chrome.d3dtx", [](R7Texture&) {});
  TextureWith("chrome_nm.d3dtx", [](R7Texture&) {});
  TextureWith("sky.d3dtx", [](R7Texture&) {});
  // The cube feature needs all four switches of the first group, and colour correction needs both
  // the mesh's and the camera's. The last two fields are the expected results.
  struct Case {
    const char* what;
    bool meshReflection, sceneReflection, texture, gloss;
    bool meshColour, cameraColour;
    bool cube, cc;
  };
  // The first row meets every reflection condition and the next four clear one each, so each
  // condition is shown to be necessary. The last two rows differ only in the camera's effect.
  const Case cases[] = {
      {"reflective in a reflection environment", true, true, true, true, false, false, true, false},
      {"the mesh's reflection switch off", false, true, true, true, false, false, false, false},
      {"the scene's reflection off", true, false, true, true, false, false, false, false},
      {"no reflection texture", true, true, false, true, false, false, false, false},
      {"not glossy", true, true, true, false, false, false, false, false},
      {"the camera's colour effect", false, false, false, false, true, true, false, true},
      {"no colour effect on", false, false, false, false, true, false, false, false},
  };
  // One agent per case, each with a mesh of its own and the case's switches.
  const int32_t count = static_cast<int32_t>(sizeof(cases) / sizeof(cases[0]));
  auto name = [](int32_t i) { return "chrome" + std::to_string(i); };
  for (int32_t i = 0; i < count; ++i) mScene.AddAgent(String(name(i).c_str()), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  for (int32_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    Handle<D3DMesh> mesh = MakeMesh((name(i) + ".d3dmesh").c_str(), {{D3DMesh::eTexture_Diffuse, "chrome.d3dtx"},
                                                                    {D3DMesh::eTexture_NormalMap, "chrome_nm.d3dtx"}});
    D3DMesh::TriangleSet& set = mesh.Get()->mTriangleSets[0];
    // Reflectivity is the same for every case, so it can't be what separates the rows.
    set.mfReflectivity = 1.0f;
    // Gloss belongs to the triangle set, so it is fixed here once, while the scene's switches
    // change from frame to frame below.
    if (c.gloss) set.mFlags.Set(D3DMesh::TriangleSet::eFlagSpecularGloss);
    Set<Handle<D3DMesh>>(name(i).c_str(), "D3D Mesh", mesh);
    Set<bool>(name(i).c_str(), "Render LightEnv Reflection Enable", c.meshReflection);
    Set<bool>(name(i).c_str(), "Render FX Color Enabled", c.meshColour);
    ASSERT_NE(MeshOf(name(i).c_str()), nullptr) << c.what;
    MeshOf(name(i).c_str())->PrepareToDraw();
  }
  // Each case's scene, then a frame in which every set chooses again.
  for (int32_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // These switches belong to the one scene that all the agents share, so they can match only one
    // case at a time. Each pass therefore sets them for case i and checks only that case's agent.
    mScene.mbLightEnvEnabled = true;
    mScene.mbLightEnvReflectionEnabled = c.sceneReflection;
    mScene.mhLightEnvReflectionTexture =
        c.texture ? Handle<R7Texture>(ResourceAddress("sky.d3dtx")) : Handle<R7Texture>();
    mScene.mbCameraFXColorActive = c.cameraColour;
    // A set keeps the features it chose earlier, so it is marked dirty to choose again under the
    // new scene switches. Without this, a later pass could read a result from an earlier case's
    // scene.
    for (int32_t k = 0; k < count; ++k) MeshOf(name(k).c_str())->SetDirty(RenderObject_Mesh::eDirty_Effects);
    OneViewFrame frame(mScene);
    frame.Record(SceneCamera());
    const uint32_t features = MeshOf(name(i).c_str())->mBaseMeshInstance.mTriangleSets[0].mFeatures;
    EXPECT_EQ((features & kCube) != 0, c.cube);
    EXPECT_EQ((features & eEffectFeature_CC) != 0, c.cc);
    // Gloss must follow the set's own flag whatever the scene does: rows two to four keep it
    // although they lose the cube feature.
    EXPECT_EQ((features & eEffectFeature_GLOSS) != 0, c.gloss);
  }
  // Pairs with InitRenderFeatures at the top of this test, and comes after the last frame has been
  // recorded.
  RenderDevice::ShutdownRenderFeatures();
}

}  // namespace
