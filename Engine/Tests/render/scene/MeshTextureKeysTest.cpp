// The per-texture keys of a mesh agent: which slots bind which keys, what
// each setter stores and which dirty bits it marks, the render texture that
// the render keys make, and how the "Texture" key, the script's hiding and
// the agent's texture overrides meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LinearHeap.h"
#include "handles/FunctionBase.h"
#include "render/scene/BlendMode.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderTexture.h"
#include "render/scene/RenderView.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;
using TextureInstance = RenderObject_Mesh::TextureInstance;

class MeshTextureKeysTest : public MeshAgentFixture {
 protected:
  // "stone" the diffuse texture, "shade" a light map, "bumps" a normal map.
  RenderObject_Mesh* Statue() {
    Texture("stone.d3dtx");
    Texture("shade.d3dtx");
    Texture("bumps.d3dtx");
    Handle<D3DMesh> mesh = MakeMesh("statue.d3dmesh", {{0, "stone.d3dtx"}, {1, "shade.d3dtx"}, {2, "bumps.d3dtx"}});
    return MeshAgent("statue", mesh);
  }
  static bool Bound(const char* key) {
    return Find("statue")->GetAgentProperties()->HasKeyCallback(Symbol(key), nullptr);
  }
};

TEST_F(MeshTextureKeysTest, EachSlotBindsItsOwnKeysAndALightMapNone) {
  RenderObject_Mesh* statue = Statue();
  ASSERT_NE(statue, nullptr);
  ASSERT_EQ(statue->GetTextureInstanceCount(0), 1);
  ASSERT_EQ(statue->GetTextureInstanceCount(1), 1);
  ASSERT_EQ(statue->GetTextureInstanceCount(2), 1);

  int32_t diffuse = 0;
  for (const char* key : {"Texture", "Alpha", "Move U", "Move V", "Scale U", "Scale V", "Scale Origin U",
                          "Scale Origin V", "Shear U", "Shear V", "Shear Origin U", "Shear Origin V",
                          "Rotate Origin U", "Rotate Origin V", "Rotate", "Alpha Mode", "Alpha Ref",
                          "Glow Intensity", "Light Intensity", "Light Intensity Diffuse", "Light Intensity Specular",
                          "Light Enable Rim", "Light Color Diffuse", "Light Color Specular", "Visible",
                          "Render Scene", "Render Camera", "Render Size", "Render Clear Color", "Gloss"})
    diffuse += Bound((std::string("stone - ") + key).c_str());
  EXPECT_EQ(diffuse, 30);
  EXPECT_FALSE(Bound("shade - Texture")) << "a light map binds nothing";
  EXPECT_TRUE(Bound("bumps - Texture"));
  EXPECT_TRUE(Bound("bumps - Bump Scale"));
  EXPECT_FALSE(Bound("bumps - Move U"));

  // The preparation gave every instance the keys' values: the diffuse
  // texture's rim light is on by its key; the normal map has no such key.
  EXPECT_TRUE(statue->GetTextureInstance(0, 0)->mbLightEnableRim);
  EXPECT_FALSE(statue->GetTextureInstance(2, 0)->mbLightEnableRim);

  // A new mesh unbinds the old textures' keys.
  Texture("marble.d3dtx");
  Set<Handle<D3DMesh>>("statue", "D3D Mesh", MakeMesh("bust.d3dmesh", {{0, "marble.d3dtx"}}));
  statue->PrepareToDraw();
  EXPECT_FALSE(Bound("stone - Move U"));
  EXPECT_FALSE(Bound("bumps - Texture"));
  EXPECT_TRUE(Bound("marble - Move U"));
}

// The keys of a texture name are made once and kept for the next objects
// showing it: an agent shown with many names in turn, each met again after
// the others, binds each name's own keys and no other name's.
TEST_F(MeshTextureKeysTest, ManyTextureNamesMetInTurnEachBindTheirOwnKeys) {
  constexpr int kNames = 40;
  RenderObject_Mesh* shelf = nullptr;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kNames; ++i) {
      const std::string name = "tex" + std::to_string(i);
      if (round == 0) Texture((name + ".d3dtx").c_str());
      Handle<D3DMesh> mesh =
          MakeMesh((name + "_" + std::to_string(round) + ".d3dmesh").c_str(), {{0, (name + ".d3dtx").c_str()}});
      if (!shelf) {
        shelf = MeshAgent("shelf", mesh);
        ASSERT_NE(shelf, nullptr);
      } else {
        Set<Handle<D3DMesh>>("shelf", "D3D Mesh", mesh);
        shelf->PrepareToDraw();
      }
      PropertySet* props = Find("shelf")->GetAgentProperties();
      for (const char* key : {"Texture", "Move U", "Gloss"})
        EXPECT_TRUE(props->HasKeyCallback(Symbol((name + " - " + key).c_str()), nullptr)) << name << " " << key;
      const std::string previous = "tex" + std::to_string((i + kNames - 1) % kNames);
      EXPECT_FALSE(props->HasKeyCallback(Symbol((previous + " - Move U").c_str()), nullptr)) << name;
    }
  }
}

// A key that two textures of one name bind (a diffuse and a detail map) is
// called back once when the object is prepared, with the value it has.
TEST_F(MeshTextureKeysTest, AKeyTwoTexturesBindIsCalledBackOncePerPreparation) {
  Texture("stone.d3dtx");
  Handle<D3DMesh> first = MakeMesh("plinth.d3dmesh", {{0, "stone.d3dtx"}, {4, "stone.d3dtx"}});
  Handle<D3DMesh> second = MakeMesh("plinth2.d3dmesh", {{0, "stone.d3dtx"}, {4, "stone.d3dtx"}});
  RenderObject_Mesh* plinth = MeshAgent("plinth", first);
  ASSERT_NE(plinth, nullptr);
  ASSERT_EQ(plinth->GetTextureInstanceCount(0), 1);
  ASSERT_EQ(plinth->GetTextureInstanceCount(4), 1);
  Set<float>("plinth", "stone - Move U", 0.25f);
  static std::vector<float> sHeard;
  sHeard.clear();
  Find("plinth")->GetAgentProperties()->AddKeyCallback(
      Symbol("stone - Move U"), new FunctionImpl<void (*)(float)>([](float v) { sHeard.push_back(v); }));
  Set<Handle<D3DMesh>>("plinth", "D3D Mesh", second);
  plinth->PrepareToDraw();
  EXPECT_EQ(sHeard, std::vector<float>{0.25f});
}

// Each key: the value stored and the bits marked; the same value again marks
// nothing.
TEST_F(MeshTextureKeysTest, SettersStoreChangedValuesAndMarkTheirBits) {
  RenderObject_Mesh* statue = Statue();
  ASSERT_NE(statue, nullptr);
  TextureInstance& stone = *statue->GetTextureInstance(0, 0);
  TextureInstance& bumps = *statue->GetTextureInstance(2, 0);
  struct Row {
    const char* key;
    float value;
    float* member;
    uint32_t bits;
  };
  const Row rows[] = {
      {"stone - Move U", 0.25f, &stone.mMoveU, 4},           {"stone - Move V", -1.5f, &stone.mMoveV, 4},
      {"stone - Scale U", 2.0f, &stone.mScaleU, 4},          {"stone - Shear V", 0.5f, &stone.mShearV, 4},
      {"stone - Rotate", 90.0f, &stone.mRotate, 4},          {"stone - Rotate Origin U", 0.5f, &stone.mRotateOriginU, 4},
      {"stone - Alpha", 0.5f, &stone.mAlpha, 2},             {"stone - Alpha Ref", 0.25f, &stone.mAlphaRef, 0x12},
      {"stone - Glow Intensity", 3.0f, &stone.mGlowIntensity, 2},
      {"stone - Light Intensity Specular", 0.0f, &stone.mLightIntensitySpecular, 2},
      {"stone - Gloss", 0.5f, &stone.mGloss, 2},             {"bumps - Bump Scale", 4.0f, &bumps.mBumpScale, 2},
  };
  for (const Row& row : rows) {
    statue->ClearDirty(0xFFFFFFFFu);
    Set<float>("statue", row.key, row.value);
    EXPECT_EQ(*row.member, row.value) << row.key;
    EXPECT_EQ(statue->GetDirtyFlags(), row.bits) << row.key;
    statue->ClearDirty(0xFFFFFFFFu);
    Set<float>("statue", row.key, row.value);
    EXPECT_EQ(statue->GetDirtyFlags(), 0u) << row.key << " again";
  }

  statue->ClearDirty(0xFFFFFFFFu);
  BlendMode add;
  add.mVal = BlendMode::eAdd;
  Set<BlendMode>("statue", "stone - Alpha Mode", add);
  EXPECT_EQ(stone.mAlphaMode, BlendMode::eAdd);
  EXPECT_EQ(statue->GetDirtyFlags(), 0x70u);

  // Only red, green and blue of the diffuse light colour; all of specular.
  statue->ClearDirty(0xFFFFFFFFu);
  Set<Color>("statue", "stone - Light Color Diffuse", Color(0.5f, 0.5f, 0.5f, 0.2f));
  EXPECT_EQ(stone.mLightColorDiffuse, Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(statue->GetDirtyFlags(), 2u);
  Set<Color>("statue", "stone - Light Color Specular", Color(0.5f, 0.5f, 0.5f, 0.2f));
  EXPECT_EQ(stone.mLightColorSpecular, Color(0.5f, 0.5f, 0.5f, 0.2f));

  // "Visible" hides without marking anything.
  statue->ClearDirty(0xFFFFFFFFu);
  Set<bool>("statue", "stone - Visible", false);
  EXPECT_TRUE(stone.mbHidden);
  EXPECT_EQ(statue->GetDirtyFlags(), 0u);

  // A value of another type than the key's reaches no setter.
  Set<int32_t>("statue", "stone - Move U", 7);
  EXPECT_EQ(stone.mMoveU, 0.25f);

  // The script's texture scale: a change below 1e-4 is none.
  statue->ClearDirty(0xFFFFFFFFu);
  stone.SetTextureScale(Vector3(1.0f, 1.00005f, 1.0f));
  EXPECT_EQ(statue->GetDirtyFlags(), 0u);
  stone.SetTextureScale(Vector3(1.0f, -1.0f, 1.0f));
  EXPECT_EQ(stone.mTextureScale, Vector3(1.0f, -1.0f, 1.0f));
  EXPECT_EQ(statue->GetDirtyFlags(), 0x12u);
}

// The render keys make a render texture only when a value leaves its
// default; it joins the scene's list and goes with the texture instance.
TEST_F(MeshTextureKeysTest, RenderKeysMakeARenderTextureOnlyForNonDefaultValues) {
  RenderObject_Mesh* statue = Statue();
  ASSERT_NE(statue, nullptr);
  TextureInstance& stone = *statue->GetTextureInstance(0, 0);
  EXPECT_EQ(stone.mpRenderTexture, nullptr);

  statue->ClearDirty(0xFFFFFFFFu);
  Set<int32_t>("statue", "stone - Render Size", 512);
  Set<Color>("statue", "stone - Render Clear Color", Color(0.0f, 0.0f, 0.0f, 1.0f));
  Set<Symbol>("statue", "stone - Render Camera", Symbol());
  EXPECT_EQ(stone.mpRenderTexture, nullptr);
  EXPECT_EQ(statue->GetDirtyFlags(), 0u);

  Set<int32_t>("statue", "stone - Render Size", 256);
  ASSERT_NE(stone.mpRenderTexture, nullptr);
  EXPECT_EQ(stone.mpRenderTexture->GetSize(), 256);
  EXPECT_EQ(statue->GetDirtyFlags(), 4u);
  ASSERT_EQ(mScene.GetRenderTextures().size(), 1u);
  EXPECT_EQ(mScene.GetRenderTextures()[0], stone.mpRenderTexture);

  // Once made it takes every value, the defaults too.
  Set<Symbol>("statue", "stone - Render Camera", Symbol("side"));
  Set<int32_t>("statue", "stone - Render Size", 512);
  EXPECT_EQ(stone.mpRenderTexture->GetCameraName(), Symbol("side"));
  EXPECT_EQ(stone.mpRenderTexture->GetSize(), 512);

  // Another mesh: the old texture instances and their render texture go.
  Texture("marble.d3dtx");
  Set<Handle<D3DMesh>>("statue", "D3D Mesh", MakeMesh("bust.d3dmesh", {{0, "marble.d3dtx"}}));
  statue->PrepareToDraw();
  EXPECT_TRUE(mScene.GetRenderTextures().empty());
}

// Texture instances live in arrays that copy them as they grow: a copy owns
// a render texture of its own with the same values.
TEST(MeshTextureInstanceTest, ACopyOwnsItsOwnRenderTexture) {
  TextureInstance first;
  first.SetRenderSize(128);
  first.SetRenderCamera(Symbol("side"));
  ASSERT_NE(first.mpRenderTexture, nullptr);
  TextureInstance copy(first);
  TextureInstance assigned;
  assigned.SetRenderSize(64);
  assigned = first;
  for (const TextureInstance* t : {&copy, &assigned}) {
    ASSERT_NE(t->mpRenderTexture, nullptr);
    EXPECT_NE(t->mpRenderTexture, first.mpRenderTexture);
    EXPECT_EQ(t->mpRenderTexture->GetSize(), 128);
    EXPECT_EQ(t->mpRenderTexture->GetCameraName(), Symbol("side"));
  }
  TextureInstance plain;
  assigned = plain;
  EXPECT_EQ(assigned.mpRenderTexture, nullptr);
}

// "Texture" locks the instance on a texture that exists; the agent's texture
// overrides then leave it alone, as they do an instance the script hid.
TEST_F(MeshTextureKeysTest, TheTextureKeyAndTheScriptLockAgainstOverrides) {
  Texture("brick.d3dtx");
  Texture("moss.d3dtx");
  const Handle<R7Texture> moss(ResourceAddress("moss.d3dtx"));
  RenderObject_Mesh* wall = MeshAgent("statue", MakeMesh("wall.d3dmesh", {{0, "brick.d3dtx"}, {4, "moss.d3dtx"}}));
  ASSERT_NE(wall, nullptr);
  TextureInstance& brick = *wall->GetTextureInstance(0, 0);
  using Overrides = Map<String, String>;
  Overrides hideBrick;
  hideBrick[String("brick.d3dtx")] = String();

  wall->ClearDirty(0xFFFFFFFFu);
  Set<Handle<R7Texture>>("statue", "brick - Texture", moss);
  EXPECT_TRUE(brick.mbLocked);
  EXPECT_EQ(brick.mhTexture, moss);
  EXPECT_EQ(wall->GetDirtyFlags(), 0x1Cu);
  Set<Handle<R7Texture>>("statue", "brick - Texture", Handle<R7Texture>(ResourceAddress("nowhere.d3dtx")));
  EXPECT_FALSE(brick.mbLocked);
  EXPECT_EQ(brick.mhTexture, brick.mhOriginalTexture);

  // The script hides and locks: an override map that shows everything it
  // does not name leaves the hidden instance hidden.
  brick.SetHidden(true);
  Set<Overrides>("statue", "Render Texture Overrides", Overrides{});
  EXPECT_TRUE(brick.mbHidden);
  // A map entry for the texture itself still applies, and unlocks.
  Set<Overrides>("statue", "Render Texture Overrides", hideBrick);
  EXPECT_TRUE(brick.mbHidden);
  EXPECT_FALSE(brick.mbLocked);
  Set<Overrides>("statue", "Render Texture Overrides", Overrides{});
  EXPECT_FALSE(brick.mbHidden);

  // An override from the agent's map survives the preparation, which calls
  // the (empty) "Texture" key after the map.
  Overrides mossy;
  mossy[String("brick.d3dtx")] = String("moss.d3dtx");
  Set<Overrides>("statue", "Render Texture Overrides", mossy);
  Set<Handle<D3DMesh>>("statue", "D3D Mesh", MakeMesh("wall2.d3dmesh", {{0, "brick.d3dtx"}}));
  wall->PrepareToDraw();
  EXPECT_EQ(wall->GetTextureInstance(0, 0)->mhTexture, moss);
}

// A frame: the render texture of a mesh that names a camera makes its own
// view before the main one, and the mesh's main draw marks it drawn.
TEST_F(MeshTextureKeysTest, ARenderTextureGivesItsCameraAViewTheMeshDraws) {
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("side"), mModules[eModule_Camera]);
  Texture("screen.d3dtx");
  RenderObject_Mesh* monitor = MeshAgent("monitor", MakeMesh("monitor.d3dmesh", {{0, "screen.d3dtx"}}));
  ASSERT_NE(monitor, nullptr);
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);
  Set<Symbol>("monitor", "screen - Render Camera", Symbol("side"));
  Set<int32_t>("monitor", "screen - Render Size", 256);
  RenderTexture* screen = monitor->GetTextureInstance(0, 0)->mpRenderTexture;
  ASSERT_NE(screen, nullptr);

  OneViewFrame frame(mScene);
  for (RenderTexture* texture : mScene.GetRenderTextures()) texture->Render(frame.mpScene, frame.mContext);
  ASSERT_NE(screen->GetView(), nullptr);
  EXPECT_STREQ(screen->GetView()->GetName(), "RenderTexture");
  EXPECT_FALSE(screen->GetView()->GetParams().mbDraw) << "not drawn until a mesh uses it";
  const int32_t target = screen->GetTargetId().mId;
  EXPECT_NE(target, -1);
  EXPECT_EQ(frame.mContext.GetTargetRefCount(target), 2) << "the texture's own two passes write it";

  frame.Record(camera);
  EXPECT_EQ(frame.mFrame.GetViewCount(), 2);
  EXPECT_TRUE(screen->GetView()->GetParams().mbDraw);
  EXPECT_GT(frame.Pass()->GetInstCount(), 0);
  // The main view reads the target, so its texture outlives the passes that
  // drew it until the screen is drawn.
  bool read = false;
  for (PassInputNode* n = frame.mpView->GetInputs().mpHead; n; n = n->mpNext) read = read || n->mId == target;
  EXPECT_TRUE(read);
  EXPECT_GT(frame.mContext.GetTargetRefCount(target), 2);

  for (RenderTexture* texture : mScene.GetRenderTextures()) texture->EndFrame();
  EXPECT_EQ(screen->GetView(), nullptr);
  EXPECT_EQ(screen->GetTargetId().mId, -1);
}

}  // namespace
