// What a frame takes from a Scene when the scene is added: the render
// thread later reads these copies, never the Scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

// Adds scenes to frames and checks what the render side took from them: shadow, fog and
// colour-effect constants, the parameter table with its scene block and textures, and the cameras
// of views. The frames stand on a local heap and never pass through the render thread. Each test
// builds the heap, then the frame, then calls CreateFrameParameters before adding a scene. The
// tables fixture also builds the parameter catalogue first, and Bound looks a sampler's texture up
// in the resulting table.
std::vector<float> Four(const float* f) { return std::vector<float>(f, f + 4); }

TEST(RenderSceneTest, AddingASceneCopiesItsShadowAndFogSettings) {
  // Declared before the frame so that it outlives it, since the frame takes its memory from this
  // heap.
  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  Scene scene;
  scene.mShadowColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
  scene.mFogColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
  scene.mFogNearPlane = 2.0f;
  scene.mFogFarPlane = 9.0f;

  // The fog values are already set on the Scene, but with fog disabled the copy gets zeros instead
  // of them.
  RenderScene* noFog = frame.AddScene(&scene, true);
  ASSERT_NE(noFog, nullptr);
  EXPECT_EQ(noFog->GetScene(), &scene);
  EXPECT_TRUE(noFog->HasAfterEffects());
  EXPECT_TRUE(noFog->GetConstants().mbAfterEffects);
  EXPECT_EQ(Four(noFog->GetConstants().mShadowColor), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(Four(noFog->GetConstants().mFogColor), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(noFog->GetConstants().mFogFar, 0.0f);

  scene.mbFogEnabled = true;
  // Adding the same Scene again makes a second RenderScene with the settings of this moment, here
  // with fog on.
  RenderScene* fog = frame.AddScene(&scene, false);
  EXPECT_EQ(Four(fog->GetConstants().mFogColor), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(fog->GetConstants().mFogNear, 2.0f);
  EXPECT_EQ(fog->GetConstants().mFogFar, 9.0f);

  // A render scene made without a Scene gets defaults: the name "Scene" and an opaque black shadow
  // colour.
  RenderScene* plain = frame.NewScene();
  EXPECT_EQ(plain->GetScene(), nullptr);
  EXPECT_STREQ(plain->GetName(), "Scene");
  plain->SetName("Overlay %d", 2);
  EXPECT_STREQ(plain->GetName(), "Overlay 2");
  EXPECT_EQ(Four(plain->GetConstants().mShadowColor), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(frame.GetSceneCount(), 3);
  EXPECT_EQ(frame.GetFirstScene(), noFog);
}

class RenderSceneTablesTest : public meshtest::MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
  }
  // The texture the scene's own table binds for a sampler, or null.
  static R7Texture* Bound(const RenderScene* scene, int32_t id) {
    const EffectParameterTable* table = scene->GetChain().mpTable;
    const int32_t index = table ? table->FindIndex(id) : -1;
    // A missing table or sampler gives -1, which must be ruled out before the index is used. An
    // entry that is no texture also counts as unbound.
    if (index < 0 || table->GetKind(index) != EffectParameterTable::eBinding_Texture) return nullptr;
    return EffectParameterTable::SlotTexture(table->GetSlot(index));
  }
};

TEST_F(RenderSceneTablesTest, TheScenesBrushAndReflectionTexturesJoinItsTable) {
  Texture("brush_near.d3dtx");
  // This pointer is compared after another Texture call, so mTextures has to keep its elements in
  // place while it grows.
  R7Texture* nearTexture = &mTextures.back();
  Texture("reflection.d3dtx");
  R7Texture* reflection = &mTextures.back();
  mScene.mhFXBrushNearTexture = Handle<R7Texture>(ResourceAddress("brush_near.d3dtx"));
  mScene.mhLightEnvReflectionTexture = Handle<R7Texture>(ResourceAddress("reflection.d3dtx"));
  mScene.mhFXBrushFarTexture = Handle<R7Texture>(ResourceAddress("missing.d3dtx"));  // cannot load

  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  RenderScene* scene = frame.AddScene(&mScene, false);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(Bound(scene, Sampler_sBrushNearMap), nearTexture);
  EXPECT_EQ(Bound(scene, Sampler_sEnvironmentMap), reflection);
  // A texture that does not load leaves its sampler out of the table.
  EXPECT_EQ(scene->GetChain().mpTable->FindIndex(Sampler_sBrushFarMap), -1);
  EXPECT_NE(scene->GetChain().mpTable->GetBlock(BufferScene), nullptr);

  // Without textures the table holds the scene block alone.
  mScene.mhFXBrushNearTexture.Clear();
  mScene.mhLightEnvReflectionTexture.Clear();
  RenderScene* bare = frame.AddScene(&mScene, false);
  ASSERT_NE(bare, nullptr);
  // The far-brush handle still names the texture that cannot load, so a count of 1 also shows that
  // a failed handle adds no entry.
  EXPECT_EQ(bare->GetChain().mpTable->GetCount(), 1);
}

TEST_F(RenderSceneTablesTest, TheColourPlaneTakesTheActiveColourEffect) {
  constexpr int32_t kColorPlane = 0;   // sColorPlaneColor in BufferScene
  struct Case {
    const char* what;
    bool scene, camera;
    std::vector<float> plane;
  };
  // The plane takes red, green and blue from the tint and its fourth value from the opacity. The
  // scene's tint (0.25, 0.5, 0.75, 1) with opacity 0.5 gives (0.25, 0.5, 0.75, 0.5). An active
  // camera effect replaces the scene's values and is not blended with them.
  const Case cases[] = {
      {"off", false, false, {0, 0, 0, 0}},
      {"the scene's", true, false, {0.25f, 0.5f, 0.75f, 0.5f}},
      {"the active camera's over the scene's", true, true, {1.0f, 0.0f, 0.5f, 0.25f}},
      {"the camera's alone", false, true, {1.0f, 0.0f, 0.5f, 0.25f}},
  };
  // Both effects keep their values in every case, so the two flags alone decide which one is used.
  mScene.mFXColorTint = Color(0.25f, 0.5f, 0.75f, 1.0f);
  mScene.mFXColorOpacity = 0.5f;
  mScene.mCameraFXColorTint = Color(1.0f, 0.0f, 0.5f, 1.0f);
  mScene.mCameraFXColorOpacity = 0.25f;
  for (const Case& c : cases) {
    mScene.mbFXColorEnabled = c.scene;
    mScene.mbCameraFXColorActive = c.camera;
    LinearHeap heap(0x10000);
    RenderFrame frame(&heap, nullptr);
    frame.CreateFrameParameters();
    RenderScene* scene = frame.AddScene(&mScene, false);
    ASSERT_NE(scene, nullptr) << c.what;
    EXPECT_EQ(Four(scene->GetConstants().mFXColor), c.plane) << c.what;
    // The value is checked a second time in the block, since that is the copy the effects are
    // given.
    const float* block = scene->GetChain().mpTable->GetBlock(BufferScene);
    ASSERT_NE(block, nullptr) << c.what;
    EXPECT_EQ(Four(block + kColorPlane), c.plane) << c.what;
  }
}

// A scene with after effects draws into the range-packed colour target: its
// block says so to the effects ("sHDRRange" 6), a scene without says 1.
TEST_F(RenderSceneTablesTest, TheHdrRangeFollowsTheScenesAfterEffects) {
  constexpr int32_t kHdrRange = 14;   // sHDRRange in BufferScene
  for (const bool afterEffects : {false, true}) {
    LinearHeap heap(0x10000);
    RenderFrame frame(&heap, nullptr);
    frame.CreateFrameParameters();
    // The range follows the argument of AddScene. The Scene itself is the same in both rounds.
    RenderScene* scene = frame.AddScene(&mScene, afterEffects);
    ASSERT_NE(scene, nullptr) << afterEffects;
    const float* block = scene->GetChain().mpTable->GetBlock(BufferScene);
    ASSERT_NE(block, nullptr) << afterEffects;
    EXPECT_EQ(block[kHdrRange], afterEffects ? 6.0f : 1.0f) << afterEffects;
  }
}

// Neither the new render scene nor the default description supplies a camera, so the view has to
// provide one. Its viewport runs from 0 to 1 on each axis, and so do its clip planes.
TEST(RenderSceneTest, AViewWithoutCameraGetsOneCoveringItsWholeTarget) {
  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  RenderView* view = frame.AddView(frame.NewScene(), RenderViewDesc());
  ASSERT_NE(view, nullptr);
  Camera* camera = view->GetCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(std::vector<float>(camera->mViewportRect, camera->mViewportRect + 6),
            (std::vector<float>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(camera->mNearClip, 0.0f);
  EXPECT_EQ(camera->mFarClip, 1.0f);
}

// A frame with a shadow view per caster asks for hundreds of camera
// entries: each camera, target size and viewport has its own entry, found
// again whichever order it is asked in, while the index grows under them.
// Depths compare as values: 0 and -0 share an entry, a NaN never matches.
TEST(RenderSceneTest, CameraEntriesAreFoundAgainAmongHundreds) {
  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  RenderScene* scene = frame.NewScene();
  ASSERT_NE(scene, nullptr);
  constexpr int32_t kCameras = 40;
  std::unique_ptr<Camera[]> cameras(new Camera[kCameras]);
  // Varies offset and width so that the six viewports of a camera all differ: i = 1 gives offset 1
  // and width 65, i = 4 gives offset 1 and width 64.
  auto viewport = [](int32_t i) {
    RenderViewport v;
    v.mX = i % 3;
    v.mWidth = 64 + i % 2;
    v.mHeight = 64;
    return v;
  };
  // Keeps the address of every entry, so the entries must stay where they are while the index
  // grows.
  std::vector<const EffectParameterChain*> made;
  for (int32_t c = 0; c < kCameras; ++c) {
    // The target height changes as well, 128 for the first three and 129 for the rest. Entry i of
    // camera c lands at c * 6 + i, so camera 2 with viewport 3 is at 15.
    for (int32_t i = 0; i < 6; ++i) made.push_back(scene->GetCameraEntry(&cameras[c], 256, 128 + i / 3, viewport(i)));
  }
  ASSERT_EQ(scene->GetCameraEntryCount(), 240);
  // Asks in reverse order, so a lookup that relied on the latest entry or on the order of creation
  // would fail.
  for (int32_t c = kCameras - 1; c >= 0; --c) {
    for (int32_t i = 5; i >= 0; --i) {
      SCOPED_TRACE(testing::Message() << "camera " << c << ", viewport " << i);
      const EffectParameterChain* again = scene->GetCameraEntry(&cameras[c], 256, 128 + i / 3, viewport(i));
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again, made[c * 6 + i]);
    }
  }
  // Still 40 * 6, so the second round found every entry and made none.
  EXPECT_EQ(scene->GetCameraEntryCount(), 240);

  RenderViewport zero = viewport(0), negativeZero = viewport(0), nan = viewport(0);
  negativeZero.mMinZ = -0.0f;
  nan.mMaxZ = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(scene->GetCameraEntry(&cameras[0], 256, 128, negativeZero), made[0]);
  EXPECT_EQ(scene->GetCameraEntry(&cameras[0], 256, 128, zero), made[0]);
  const EffectParameterChain* firstNan = scene->GetCameraEntry(&cameras[0], 256, 128, nan);
  EXPECT_NE(firstNan, made[0]);
  // A NaN is unequal even to itself, so the same request makes a new entry each time. The two NaN
  // requests bring the count from 240 to 242.
  EXPECT_NE(scene->GetCameraEntry(&cameras[0], 256, 128, nan), firstNan);
  EXPECT_EQ(scene->GetCameraEntryCount(), 242);
}

}  // namespace
