// The renderable module on the agents of a scene: who gets a mesh render
// object, which keys it follows at each feature level, how property values
// reach it, and what one recorded frame holds for a small mesh.
#include <gtest/gtest.h>

#include "core/LinearHeap.h"
#include "handles/HandleTable.h"
#include "platform/program/GameEngine.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/LightGroupInstance.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

// Every key the object binds, in binding order; the two shadow-decal keys
// are bound from feature level 2 on.
const char* const kBoundKeys[] = {
    "Runtime: Visible", "D3D Mesh", "D3D Mesh List", "Camera Facing", "Camera Facing Type",
    "Render Global Scale", "Render Axis Scale", "Render Layer", "Render Depth Test", "Render Depth Write",
    "Render Depth Write Alpha", "Render 3D Alpha", "Render Texture Overrides", "Render LightMap Overrides",
    "Render Lighting Groups", "Render Shadow Cast Group", "Render Shadow Receive Group", "Render Constant Alpha",
    "Render Constant Alpha Multiply", "Render Color Write", "Render Force As Alpha", "Render Depth Test Function",
    "Render Share Skeleton With Agent", "Render Cull", "Cast Shadow", "Receive Shadows", "Receive Shadow Intensity",
    "Motion Blur Enabled", "Receive Shadows Decal", "Receive Shadows Doublesided", "Fog Override settings",
    "Fog Mesh Enabled", "Fog Mesh Color", "Fog Mesh Near Plane", "Fog Mesh Far Plane", "Render Sorted Alpha Ref",
    "Render FX Color Enabled", "Render Emission Color", "Render Color Correction", "Render Ambient Occlusion",
    "Render Ambient Occlusion Lightmap", "Render Ambient Occlusion Falloff", "Render Diffuse Color",
    "Render Specular Color", "Render Specular Intensity", "Render Rim Bump Scale", "Render Static",
    "Render Mask Write", "Render Mask Test", "Render Disable Light Bake", "Render Brush Scale",
    "Render Brush Near Detail Bias", "Render Brush Far Detail Bias", "Render Brush Scale By Vertex",
    "Render Brush Force Enable", "Render LightEnv Enable", "Render LightEnv Reflection Enable",
    "Render LightEnv Node", "Render LightEnv Intensity", "Render LightEnv Reflection Intensity",
    "Render Auto Focus Enable",
};

// Adds to the shared agent fixture a named scene, a count of bound keys and a factory for small
// cached meshes. mMesh is a member so that a test can keep its mesh referenced until tear-down or
// drop it earlier.
class MeshModuleTest : public meshtest::MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    mScene.mName = "room";
  }
  void TearDown() override {
    // The member would otherwise be destroyed after TearDown has run, so the handle is dropped
    // here, before the base fixture takes down what it set up.
    mMesh.Clear();
    MeshAgentFixture::TearDown();
  }
  static int32_t BoundKeyCount(Agent* agent) {
    int32_t count = 0;
    // Each result adds 0 or 1, so the total says how many keys of the table are bound but not
    // which. With the 61 names listed above, a fully bound agent gives 61. A key that is newly
    // bound changes the total only once it is also added to the table.
    for (const char* key : kBoundKeys) count += agent->GetAgentProperties()->HasKeyCallback(Symbol(key), nullptr);
    return count;
  }
  // A mesh in the cache: one triangle set with a diffuse texture (unless
  // told otherwise), a unit box around the origin.
  Handle<D3DMesh> MakeMesh(const char* name, bool diffuse) {
    // The mesh lives on the heap and is not deleted here: it goes to the handle table with true as
    // the third argument, where the script test passes false for a texture that lives on its
    // stack.
    auto* mesh = new D3DMesh;
    mesh->mName = name;
    mesh->mBoundingBox = BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    mesh->mBoundingSphere = Sphere(Vector3(0, 0, 0), 1.7f);
    D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddDefault();
    set->mBoundingSphere = mesh->mBoundingSphere;
    set->mNumPrimitives = 12;
    if (diffuse) {
      D3DMesh::Texture* texture = mesh->mTextures[0].AddDefault();
      texture->mName = Handle<R7Texture>(ResourceAddress("brick.d3dtx"));
      texture->mNameSymbol = Symbol("brick");
      // Points the set's layer 0 at the entry just added to mTextures[0]. Without this branch the
      // index keeps its default and the texture list stays empty, which is how the tests get a set
      // that records no main draw.
      set->mTxIndex[0] = 0;
    }
    Handle<D3DMesh> handle(
        HandleTable::Get()->CreateHandleForObject(mesh, GetTypeDescription<D3DMesh>(), true, Symbol(name)));
    return handle;
  }

  Handle<D3DMesh> mMesh;
};

TEST_F(MeshModuleTest, AgentsWithTheModuleGetOneObjectFollowingEveryKey) {
  // The module reached through a parent of a parent counts too.
  Handle<PropertySet> middle = MakeSet("middle.prop");
  // Puts a set between the agent and the module: "nested" has middle as its parent, and middle has
  // the module. A check of direct parents alone would miss it.
  middle.Get()->AddParent(mModules[eModule_Renderable], false, true, false, false);
  mScene.AddAgent(String("direct"), mModules[eModule_Renderable]);
  mScene.AddAgent(String("nested"), middle);
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.InstantiateAgents();

  RenderObject_Mesh* direct = MeshOf("direct");
  ASSERT_NE(direct, nullptr);
  EXPECT_NE(MeshOf("nested"), nullptr);
  EXPECT_EQ(MeshOf("cam"), nullptr);
  EXPECT_EQ(direct->GetName(), Symbol("direct"));
  EXPECT_EQ(direct->mpAgent.get(), Find("direct"));
  EXPECT_EQ(BoundKeyCount(Find("direct")), 61);
  // This key is missing from the table, so the count above could not show that it had been bound.
  // It is asked for by name.
  EXPECT_FALSE(Find("direct")->GetAgentProperties()->HasKeyCallback(Symbol("Render Vertex Shader"), nullptr));

  // Set-up again makes no second object.
  RenderObject_Mesh::CreateForAgent(Find("direct"), mModules[eModule_Renderable]);
  int32_t meshes = 0;
  // Counts the objects that report a mesh object, not agents: one for "direct" and one for
  // "nested". A second object made by the repeated set-up would give 3.
  for (RenderObjectInterface* object : mScene.GetRenderObjects()) meshes += object->GetMesh() != nullptr;
  EXPECT_EQ(meshes, 2);

  // Values arrive through the agent's property set.
  Set<float>("direct", "Render Constant Alpha", -0.5f);
  // A negative alpha is not stored as given: -0.5 arrives as -1.0 and leaves the constant alpha
  // flag off. The script test shows the other side, where 0.5 is kept and turns the flag on.
  EXPECT_EQ(direct->mAlphaStreamValue, -1.0f);
  EXPECT_FALSE(direct->mbConstantAlpha);
  Set<float>("direct", "Render Global Scale", 2.0f);
  Set<Vector3>("direct", "Render Axis Scale", Vector3(1.0f, -3.0f, 0.5f));
  // The two scales multiply per axis: 2 * (1, -3, 0.5) = (2, -6, 1). The largest scale is taken by
  // magnitude, so the mirrored y axis gives 6 and not 2.
  EXPECT_EQ(direct->mRenderScale, Vector3(2.0f, -6.0f, 1.0f));
  EXPECT_EQ(direct->mMaxRenderScale, 6.0f);
  Set<bool>("direct", "Runtime: Visible", false);
  EXPECT_EQ(direct->GetRenderFlags() & 0x10000u, 0u);
  Set<int32_t>("direct", "Render Layer", 3);
  EXPECT_EQ(direct->GetRenderLayer(), 3);
}

TEST_F(MeshModuleTest, BelowFeatureLevelTwoTheDecalKeysAreNotBound) {
  // The level has to be set before the agents are instantiated, because the render object chooses
  // its keys when it is made.
  SetFeatureLevel(1);
  mScene.AddAgent(String("old"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  ASSERT_NE(MeshOf("old"), nullptr);
  // 61 keys less the two shadow-decal ones.
  EXPECT_EQ(BoundKeyCount(Find("old")), 59);
  Set<bool>("old", "Receive Shadows Decal", true);
  // The property set takes the value, but with no callback on the key it never reaches the object,
  // whose member stays false.
  EXPECT_FALSE(MeshOf("old")->mbRecieveShadowsDecal);
}

TEST_F(MeshModuleTest, MeshesPrepareOnFirstQueryAndListsIgnoreMissingAndOrder) {
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  RenderObject_Mesh* object = MeshOf("box");
  ASSERT_NE(object, nullptr);
  // An object without meshes still prepares and finds nothing.
  EXPECT_EQ(object->GetTextureInstanceCount(0), 0);
  EXPECT_TRUE(object->mbPreparedToDraw);

  mMesh = MakeMesh("box.d3dmesh", true);
  Set<Handle<D3DMesh>>("box", "D3D Mesh", mMesh);
  // A new mesh only marks the object as unprepared. The instances are built by the next query, so
  // the checks of mBaseMeshInstance have to come after it.
  EXPECT_FALSE(object->mbPreparedToDraw);
  EXPECT_EQ(object->GetTextureInstanceCount(0), 1);   // prepares
  EXPECT_TRUE(object->mbPreparedToDraw);
  EXPECT_TRUE(object->mBaseMeshInstance.mbSetUp);
  EXPECT_EQ(object->mBaseMeshInstance.mTriangleSets.GetSize(), 1);
  EXPECT_EQ(object->mBaseMeshInstance.mTriangleSets[0].mParameterMask, 0x38u | 0x4000u);
  EXPECT_EQ(object->mLocalBoundingBox.mMax, Vector3(1, 1, 1));
  ASSERT_EQ(object->mLightGroupInstances.GetSize(), 1);
  // No lighting groups were set on the agent, so the texture falls into the group "default", and
  // that one group gives the single light group instance.
  EXPECT_EQ(object->mTextureInstances[0][0].mLightGroupName, Symbol("default"));

  Handle<D3DMesh> other = MakeMesh("other.d3dmesh", false);
  DCArray<Handle<D3DMesh>> list;
  list.Add(mMesh);
  // Nothing was put into the cache under this name, so the entry stands for a mesh that cannot be
  // found. The list has three entries and yields two instances.
  list.Add(Handle<D3DMesh>(ResourceAddress("nowhere.d3dmesh")));
  list.Add(other);
  Set<DCArray<Handle<D3DMesh>>>("box", "D3D Mesh List", list);
  ASSERT_EQ(object->mMeshInstanceList.GetSize(), 2);  // the missing mesh gets no instance
  // Brings the object back to the prepared state first. Otherwise the flag checked after the
  // reordering would not tell whether the new order had cleared it.
  object->PrepareToDraw();
  DCArray<Handle<D3DMesh>> reordered;
  reordered.Add(other);
  reordered.Add(mMesh);
  Set<DCArray<Handle<D3DMesh>>>("box", "D3D Mesh List", reordered);
  EXPECT_TRUE(object->mbPreparedToDraw);  // the same meshes in another order change nothing
}

TEST_F(MeshModuleTest, AFrameRecordsOneMainDrawPerTriangleSetWithADiffuseTexture) {
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.AddAgent(String("bare"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  mMesh = MakeMesh("box.d3dmesh", true);
  Handle<D3DMesh> bare = MakeMesh("bare.d3dmesh", false);
  Set<Handle<D3DMesh>>("box", "D3D Mesh", mMesh);
  Set<Handle<D3DMesh>>("bare", "D3D Mesh", bare);
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);

  // Uses AddView and Submit in place of Record, because mbDraw has to be set between them: after
  // the view has reached the object and before the draws are made. The frame ends with the lambda,
  // so the counts are returned by value.
  auto record = [&](bool draw) {
    meshtest::OneViewFrame frame(mScene);
    frame.AddView(camera);
    EXPECT_EQ(MeshOf("box")->GetViewCount(), 1);
    MeshOf("box")->mbDraw = draw;
    frame.Submit();
    return std::make_pair(frame.Pass()->GetInstCount(), frame.Pass(eRenderPass_Main_Shadows)->GetInstCount());
  };
  const auto drawn = record(true);
  EXPECT_EQ(drawn.first, 1);   // the box's one set; the bare mesh has no diffuse texture
  EXPECT_EQ(drawn.second, 0);  // no shadow index: nothing in the shadowed pass
  // The view is still added, as the check inside the lambda shows. With mbDraw off it just yields
  // no draw.
  EXPECT_EQ(record(false).first, 0);
}

// A mesh that receives shadows from a light set with a shadow index draws in
// the shadowed main pass and writes that index into the stencil, where the
// shadow passes find it; without an index, or not receiving, it draws in the
// plain main pass.
TEST_F(MeshModuleTest, AReceiverOfAShadowLightSetDrawsInTheShadowedPass) {
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  mMesh = MakeMesh("box.d3dmesh", true);
  Set<Handle<D3DMesh>>("box", "D3D Mesh", mMesh);
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);
  RenderObject_Mesh* box = MeshOf("box");
  ASSERT_NE(box, nullptr);
  // The light group instances come into being during preparation, so the size check and the group
  // pointer below depend on this call.
  box->PrepareToDraw();
  ASSERT_EQ(box->mLightGroupInstances.GetSize(), 1);
  // This is the group the object itself uses, so the loop can switch cases by writing to it,
  // without new meshes or another preparation.
  LightGroup* group = box->mLightGroupInstances[0].GetGroup();
  ASSERT_NE(group, nullptr);

  struct Case {
    const char* what;
    int32_t lightSet;
    uint32_t mask;
    bool receives;
    bool shadowed;
  };
  // A shadowed draw needs three things at once: a light set (not -1), a nonzero index in the mask,
  // and a mesh that receives. The second row has all three, and each other row lacks at least one.
  const Case cases[] = {
      {"no light set", -1, 0, true, false},
      {"light set with index 2", 0, 2, true, true},
      {"light set, index 0", 0, 0, true, false},
      {"not receiving", 0, 2, false, false},
  };
  // At high quality the g-buffer pass writes the stencil; at low quality,
  // which has none, the main pass does.
  const int32_t quality = R7EffectManager::GetCurrentQuality();
  for (int32_t level : {0, 1}) {
    // The expectations follow the value SetQuality returns, not the level asked for. Nonzero
    // counts as low quality.
    const bool low = R7EffectManager::SetQuality(level) != 0;
    for (const Case& c : cases) {
      group->mLightSetIndex = c.lightSet;
      group->mLightSetMask = c.mask;
      box->mbReceiveShadowsNew = c.receives;
      // A fresh frame for each case, so the pass counts start from nothing and the changed group
      // values are read anew.
      meshtest::OneViewFrame frame(mScene);
      frame.Record(camera);
      RenderPass* shadowedPass = frame.Pass(eRenderPass_Main_Shadows);
      RenderPass* plainPass = frame.Pass(eRenderPass_Main_PostShadows);
      ASSERT_TRUE(shadowedPass && plainPass) << c.what;
      EXPECT_EQ(shadowedPass->GetInstCount(), c.shadowed ? 1 : 0) << c.what << ", low " << low;
      EXPECT_EQ(plainPass->GetInstCount(), c.shadowed ? 0 : 1) << c.what << ", low " << low;
      // The case decides which pass holds the box's single draw, so the head of that pass's list
      // is the draw to inspect.
      RenderInst* inst = (c.shadowed ? shadowedPass : plainPass)->GetInstList().GetHead();
      ASSERT_NE(inst, nullptr) << c.what;
      const R7RenderStateBlock& state = inst->mRenderState;
      EXPECT_EQ(state.GetField(R7RenderStateBlock::eStencilEnable), low ? 1u : 0u) << c.what << ", low " << low;
      // At low quality the second case writes reference 2, its mask, while the other cases write
      // 0. At high quality the reference is 0 throughout, with the stencil off and an empty write
      // mask.
      EXPECT_EQ(state.GetField(R7RenderStateBlock::eStencilRef), low && c.shadowed ? c.mask : 0u) << c.what;
      EXPECT_EQ(state.GetField(R7RenderStateBlock::eStencilWriteMask), low ? 0x3Fu : 0u) << c.what;
    }
  }
  // The quality is static state shared beyond this fixture, so the value read before the loop is
  // put back for the tests that follow.
  R7EffectManager::SetQuality(quality);
  group->mLightSetIndex = -1;
}

TEST_F(MeshModuleTest, AMeshIsLitByTheLightsOfItsGroup) {
  // The light module's properties have to be in the table before the two light agents are added
  // with them as parent.
  mModules[eModule_Light] = LoadedModuleProps(eModule_Light);
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.AddAgent(String("lamp"), mModules[eModule_Light]);
  mScene.AddAgent(String("stray"), mModules[eModule_Light]);
  mScene.InstantiateAgents();
  mMesh = MakeMesh("box.d3dmesh", true);
  Set<Handle<D3DMesh>>("box", "D3D Mesh", mMesh);
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);
  // A white point light beside the box in the box's group, and one in a
  // group the box does not use.
  ::Set<Symbol> groups;
  groups.insert(Symbol("default"));
  // The leading :: picks the container type, since inside the fixture plain Set names the helper
  // that writes an agent's property.
  Set<::Set<Symbol>>("lamp", "Light Groups", groups);
  ::Set<Symbol> other;
  other.insert(Symbol("elsewhere"));
  Set<::Set<Symbol>>("stray", "Light Groups", other);
  // Both lights get the same values, and both stand 2 units from the box, well within the distance
  // of 10. The group is thus what keeps "stray" out, not its range or its switch.
  for (const char* light : {"lamp", "stray"}) {
    Set<Color>(light, "Light Color", Color(1, 1, 1, 1));
    Set<float>(light, "Light Dimmer", 1.0f);
    Set<float>(light, "Light Max Distance", 10.0f);
    Set<LightType>(light, "Light Type", LightType{LightType::ePointLight});
    Set<bool>(light, "Light Turned On", true);
  }
  Find("lamp")->GetNode()->SetLocalPosition(Vector3(2, 0, 0));
  Find("stray")->GetNode()->SetLocalPosition(Vector3(0, 2, 0));

  meshtest::OneViewFrame frame(mScene);
  frame.Record(camera);

  RenderObject_Mesh* mesh = MeshOf("box");
  ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
  const LightGroupInstance& lights = mesh->mLightGroupInstances[0];
  EXPECT_EQ(lights.mSlots[0].mpLight, Find("lamp")->GetNode()->GetObjData<LightInstance>(Symbol()));
  EXPECT_EQ(lights.GetSlotCount(), 1) << "a light of another group lights nothing here";
  // Recording the frame gathered the lights and cleared the flag. Before that, the slots read here
  // would not be filled.
  EXPECT_FALSE(lights.mbNeedsUpdate);
  EXPECT_EQ(lights.mVariance[LightGroupInstance::eBlock_Normal], uint32_t(eEffectVariance_DIFF | eEffectVariance_SPEC));

  // The draw reads the lamp from its own lights block.
  RenderInst* inst = frame.FirstDraw();
  ASSERT_NE(inst, nullptr);
  const float* block = meshtest::FindLights(inst->mChain);
  ASSERT_NE(block, nullptr);
  // Four floats starting at 8 hold x positions, and slot 0 sits in the last of them: float 11
  // holds the lamp's x of 2. In the same way float 95 holds its red, 1.0 from colour 1 and dimmer
  // 1. Float 94 beside it stays 0, as no second slot is filled.
  EXPECT_EQ(block[8 + 3], 2.0f) << "slot 0's x position in the last component";
  EXPECT_EQ(block[92 + 3], 1.0f) << "its red";
  EXPECT_EQ(block[92 + 2], 0.0f);
}

TEST_F(MeshModuleTest, ShaderScriptFunctionsReachTheAgentsMesh) {
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  R7Texture brick;
  Handle<R7Texture> brickHandle(
      HandleTable::Get()->CreateHandleForObject(&brick, GetTypeDescription<R7Texture>(), false, Symbol("brick.d3dtx")));
  mMesh = MakeMesh("box.d3dmesh", true);
  Set<Handle<D3DMesh>>("box", "D3D Mesh", mMesh);
  RenderObject_Mesh* object = MeshOf("box");
  ASSERT_NE(object, nullptr);

  ScriptManager::DoString(String("ShaderSetAlphaBuffer('box', 0.5)"));
  // The alpha call goes through a property whose callback is deferred, so the mesh object sees the
  // value only once the queue is run. The texture calls further down are checked without this
  // step.
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(object->mAlphaStreamValue, 0.5f);
  EXPECT_TRUE(object->mbConstantAlpha);

  ScriptManager::DoString(String("ShaderSetMoveU('box', 'brick.d3dtx', 0.25)"));
  ScriptManager::DoString(String("ShaderHideTexture('box', 'brick.d3dtx', true)"));
  // The scripts name the texture by its file name and the lookup uses a handle. Both meet at one
  // instance because the stack texture was registered under the name the mesh refers to.
  RenderObject_Mesh::TextureInstance* texture = object->FindTextureInstance(brickHandle);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->mMoveU, 0.25f);
  EXPECT_TRUE(texture->mbHidden);

  ScriptManager::DoString(String("ShaderSetLightGroup('box', 'warm')"));
  using GroupMap = Map<Symbol, Symbol>;
  GroupMap groups;
  // The light group call is checked at the agent's runtime properties, where it leaves a map from
  // texture name to group, and not at the mesh object.
  ASSERT_TRUE(Find("box")->GetRuntimeProperties()->GetKeyValue<GroupMap>(Symbol("Render Lighting Groups"), &groups, 1));
  ASSERT_EQ(groups.size(), 1u);
  // The key is the full file name, not the shorter "brick" that MakeMesh stores as the texture's
  // name symbol.
  EXPECT_EQ(groups[Symbol("brick.d3dtx")], Symbol("warm"));
  // mMesh is a fixture member and would outlive the local texture its mesh refers to. It is let go
  // first, then the local handle, while the texture still exists.
  mMesh.Clear();
  brickHandle.Clear();
}

}  // namespace
