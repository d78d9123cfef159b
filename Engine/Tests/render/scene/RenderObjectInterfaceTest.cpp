// Render objects learn the views of a frame in blocks of four and draw into
// them once each; render textures size their targets from the camera and
// draw nothing while their camera cannot be found.
#include <gtest/gtest.h>

#include <vector>

#include "core/LinearHeap.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectInterface.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderTexture.h"
#include "render/scene/RenderView.h"
#include "scene/Scene.h"

namespace {

// Records the views it is asked to draw into.
class RecordingObject : public RenderObjectBase_PerView {
 public:
  RecordingObject() : RenderObjectBase_PerView(nullptr, 0x20, 0) {}
  void RenderView(::RenderView* view) override { mDrawn.push_back(view); }
  std::vector<::RenderView*> mDrawn;
};

class RenderObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFrame.CreateFrameParameters();
    mpScene = mFrame.NewScene();
  }
  std::vector<::RenderView*> MakeViews(int32_t count) {
    std::vector<::RenderView*> views;
    for (int32_t i = 0; i < count; ++i) views.push_back(mpScene->CreateView(RenderViewDesc()));
    return views;
  }

  LinearHeap mHeap{0x10000};
  RenderFrame mFrame{&mHeap, nullptr};
  RenderScene* mpScene = nullptr;
};

TEST_F(RenderObjectTest, SixViewsMakeTwoBlocksAndTheNewestDrawFirst) {
  RecordingObject object;
  const std::vector<::RenderView*> views = MakeViews(6);
  for (::RenderView* view : views) ASSERT_TRUE(object.AddView(view));
  EXPECT_EQ(object.GetViewCount(), 6);
  EXPECT_EQ(object.GetViewSlotCount(), 2);
  ASSERT_NE(object.GetViewBlocks(), nullptr);
  ASSERT_NE(object.GetViewBlocks()->mpNext, nullptr);
  EXPECT_EQ(object.GetViewBlocks()->mpNext->mpNext, nullptr);

  object.SetDirty(0x100);
  object.RenderFrame(nullptr);   // the base kinds never read the frame context
  EXPECT_EQ(object.mDrawn, (std::vector<::RenderView*>{views[4], views[5], views[0], views[1], views[2], views[3]}));
  EXPECT_EQ(object.GetDirtyFlags(), 0u);

  // The next frame starts from an empty list.
  object.ClearViews();
  EXPECT_EQ(object.GetViewCount(), 0);
  object.mDrawn.clear();
  ASSERT_TRUE(object.AddView(views[3]));
  object.RenderFrame(nullptr);
  EXPECT_EQ(object.mDrawn, (std::vector<::RenderView*>{views[3]}));
  EXPECT_FALSE(object.AddView(nullptr));
}

TEST_F(RenderObjectTest, FlagsLayerAndDirtyBits) {
  RecordingObject object;
  EXPECT_EQ(object.GetRenderFlags(), 0x10020u);   // drawn in scene views whatever the creator said
  EXPECT_EQ(object.GetDirtyFlags(), 0xFFu);
  EXPECT_EQ(object.GetScene(), nullptr);
  EXPECT_EQ(object.GetMesh(), nullptr);           // not a mesh
  object.SetRenderFlags(0x10000, false);
  object.SetRenderFlags(0x4, true);
  EXPECT_EQ(object.GetRenderFlags(), 0x24u);
  object.ClearDirty(0x0F);
  EXPECT_EQ(object.GetDirtyFlags(), 0xF0u);
  object.SetDirty(0x10);   // a render texture changed
  object.ClearAllDirty();
  EXPECT_EQ(object.GetDirtyFlags(), 0u);
  object.SetRenderLayer(-3);
  EXPECT_EQ(object.GetRenderLayer(), -3);
}

TEST(RenderTextureTest, TargetSizesFollowTheSizeAndTheCameraAspect) {
  struct Case {
    int32_t mSize;
    float mAspect;
    int32_t mWidth, mHeight;
  };
  const Case kCases[] = {
      {8, 1.0f, 16, 16},            // at least 16 wide
      {8, 0.5f, 16, 32},
      {512, 2.0f, 512, 256},
      {512, 64.0f, 512, 16},        // at least 16 high
      {4000, 16.0f / 9.0f, 2048, 1152},
      {512, 0.0f, 512, 16},         // a degenerate aspect gives no division by zero
      {512, 0.0001f, 512, 2048},    // nor a target beyond the largest size
      {-5, 1.0f, 16, 16},
  };
  for (const Case& c : kCases) {
    int32_t width = 0, height = 0;
    RenderTexture::GetTargetSize(c.mSize, c.mAspect, width, height);
    EXPECT_EQ(width, c.mWidth) << c.mSize << " " << c.mAspect;
    EXPECT_EQ(height, c.mHeight) << c.mSize << " " << c.mAspect;
  }
}

TEST(RenderTextureTest, NoCameraDrawsNothing) {
  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  Scene scene;
  RenderScene* renderScene = frame.AddScene(&scene, false);
  RenderContext usage(&heap);

  {
    // A texture is in its owner's list exactly while it lives.
    RenderTexture other(&scene);
    ASSERT_EQ(scene.GetRenderTextures().size(), 1u);
    EXPECT_EQ(scene.GetRenderTextures()[0], &other);
  }
  EXPECT_TRUE(scene.GetRenderTextures().empty());
  RenderTexture texture(&scene);
  EXPECT_EQ(texture.GetSize(), 512);
  texture.SetCameraName(Symbol("nobody"));
  texture.Render(renderScene, usage);
  texture.Render(nullptr, usage);
  EXPECT_EQ(texture.GetView(), nullptr);
  EXPECT_EQ(texture.Use().mId, -1);
  EXPECT_EQ(frame.GetViewCount(), 0);
  EXPECT_EQ(usage.GetInUseList().mCount, 0);
  EXPECT_EQ(usage.GetFreeList().mCount, 0);
  texture.EndFrame();
  EXPECT_EQ(texture.GetTargetId().mId, -1);
}

}  // namespace
