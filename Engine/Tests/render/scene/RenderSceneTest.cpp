// What a frame takes from a Scene when the scene is added: the render
// thread later reads these copies, never the Scene.
#include <gtest/gtest.h>

#include <vector>

#include "core/LinearHeap.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderScene.h"
#include "scene/Scene.h"

namespace {

std::vector<float> Four(const float* f) { return std::vector<float>(f, f + 4); }

TEST(RenderSceneTest, AddingASceneCopiesItsShadowAndFogSettings) {
  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  Scene scene;
  scene.mShadowColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
  scene.mFogColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
  scene.mFogNearPlane = 2.0f;
  scene.mFogFarPlane = 9.0f;

  RenderScene* noFog = frame.AddScene(&scene, true);
  ASSERT_NE(noFog, nullptr);
  EXPECT_EQ(noFog->GetScene(), &scene);
  EXPECT_TRUE(noFog->HasAfterEffects());
  EXPECT_TRUE(noFog->GetConstants().mbAfterEffects);
  EXPECT_EQ(Four(noFog->GetConstants().mShadowColor), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(Four(noFog->GetConstants().mFogColor), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(noFog->GetConstants().mFogFar, 0.0f);

  scene.mbFogEnabled = true;
  RenderScene* fog = frame.AddScene(&scene, false);
  EXPECT_EQ(Four(fog->GetConstants().mFogColor), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(fog->GetConstants().mFogNear, 2.0f);
  EXPECT_EQ(fog->GetConstants().mFogFar, 9.0f);

  RenderScene* plain = frame.NewScene();
  EXPECT_EQ(plain->GetScene(), nullptr);
  EXPECT_STREQ(plain->GetName(), "Scene");
  plain->SetName("Overlay %d", 2);
  EXPECT_STREQ(plain->GetName(), "Overlay 2");
  EXPECT_EQ(Four(plain->GetConstants().mShadowColor), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(frame.GetSceneCount(), 3);
  EXPECT_EQ(frame.GetFirstScene(), noFog);
}

}  // namespace
