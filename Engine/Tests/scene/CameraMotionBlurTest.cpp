// Whether the frame may draw motion blur: the bottom scene's active camera
// must be the one of the frame before, not told to wait, and within its
// movement and rotation thresholds since then.
#include <gtest/gtest.h>

#include "render/scene/RenderSceneFrame.h"
#include "scene/CameraSceneSupport.h"
#include "scene/Node.h"

namespace {

using namespace scenetest;

class CameraMotionBlurTest : public CameraSceneFixture {
 protected:
  void SetUp() override {
    CameraSceneFixture::SetUp();
    if (!Scene::GetSceneList().GetHead()) {
      Scene::GetSceneList().InsertBefore(nullptr, &mScene);
      mbListed = true;
    }
  }
  void TearDown() override {
    if (mbListed) Scene::GetSceneList().Remove(&mScene);
    CheckCameraMotionBlur();   // forgets this test's cameras
    CameraSceneFixture::TearDown();
  }
  Camera* Make(const char* name) {
    Camera* camera = MakeCamera(name);
    camera->mFXMotionBlurActive = true;
    return camera;
  }
  static void Move(Camera* camera, const Vector3& position) {
    camera->GetAgent()->GetNode()->SetLocalPosition(position);
  }

  bool mbListed = false;
};

TEST_F(CameraMotionBlurTest, ANewCameraWaitsAFrameAndIsThenComparedWithThePoseBeforeTheChange) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Camera* a = Make("a");
  mScene.PushCamera(a);
  EXPECT_FALSE(CheckCameraMotionBlur());   // the camera is new
  EXPECT_TRUE(CheckCameraMotionBlur());
  a->mFXMotionBlurActive = false;
  EXPECT_FALSE(CheckCameraMotionBlur());   // allowed, but the camera's blur is off
  a->mFXMotionBlurActive = true;

  // A second camera far from the first: no blur in the frame of the change,
  // nor in the next, which measures it against the first camera's pose.
  Camera* b = Make("b");
  Move(b, Vector3(50, 0, 0));
  b->mFXMotionBlurMovementThresholdActive = true;
  b->mFXMotionBlurMovementThreshold = 1.0f;
  mScene.PushCamera(b);
  EXPECT_FALSE(CheckCameraMotionBlur());
  EXPECT_FALSE(CheckCameraMotionBlur());
  EXPECT_TRUE(CheckCameraMotionBlur());    // from then on against its own pose

  Move(b, Vector3(52, 0, 0));   // two units in a frame: over the threshold
  EXPECT_FALSE(CheckCameraMotionBlur());
  Move(b, Vector3(52.5f, 0, 0));
  EXPECT_TRUE(CheckCameraMotionBlur());

  // A cut to a camera within the threshold of the pose before it blurs from
  // the frame after the change.
  Camera* c = Make("c");
  Move(c, Vector3(53, 0, 0));
  c->mFXMotionBlurMovementThresholdActive = true;
  c->mFXMotionBlurMovementThreshold = 1.0f;
  mScene.PushCamera(c);
  EXPECT_FALSE(CheckCameraMotionBlur());
  EXPECT_TRUE(CheckCameraMotionBlur());
}

TEST_F(CameraMotionBlurTest, DelayingBlursNoFrameAndTurnsTheKeyOff) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Camera* a = Make("a");
  mScene.PushCamera(a);
  CheckCameraMotionBlur();
  SetAgentKey<bool>(a->GetAgent().get(), "FX Delay Motion Blur", true);
  ASSERT_TRUE(a->IsFXDelayMotionBlur());
  EXPECT_FALSE(CheckCameraMotionBlur());
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_FALSE(a->IsFXDelayMotionBlur());
  EXPECT_TRUE(CheckCameraMotionBlur());
}

TEST_F(CameraMotionBlurTest, TurningAwayBlocksBlurWhateverTheThreshold) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  Camera* a = Make("a");
  a->mFXMotionBlurRotationThresholdActive = true;
  a->mFXMotionBlurRotationThreshold = -400.0f;   // acts as 180 degrees
  mScene.PushCamera(a);
  // The first check takes the new camera and measures nothing; the second
  // records its own pose, whatever an earlier camera left.
  CheckCameraMotionBlur();
  CheckCameraMotionBlur();
  // Half a turn about y: the forward axis points back.
  a->GetAgent()->GetNode()->SetLocalRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(CheckCameraMotionBlur());
  EXPECT_TRUE(CheckCameraMotionBlur());   // no further turn
}

TEST_F(CameraMotionBlurTest, WithoutAVisibleSceneOrCameraThereIsNoBlur) {
  if (Scene::GetBottomScene() != &mScene) GTEST_SKIP() << "another scene is listed";
  EXPECT_FALSE(CheckCameraMotionBlur());   // no camera
  mScene.mbHidden = true;
  Camera* a = Make("a");
  mScene.PushCamera(a);
  EXPECT_FALSE(CheckCameraMotionBlur());
  EXPECT_FALSE(CheckCameraMotionBlur());
  mScene.mbHidden = false;
}

}  // namespace
