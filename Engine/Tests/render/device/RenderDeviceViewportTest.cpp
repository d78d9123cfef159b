// The game viewport inside the window: letter- and pillar-boxing under the
// aspect lock, the centring offset, and the window size that follows the
// game window while no device has set one.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "platform/program/GameWindow.h"
#include "render/device/RenderDevice.h"

namespace {

using Size = std::tuple<int32_t, int32_t>;

class RenderDeviceViewportTest : public testing::Test {
 protected:
  void TearDown() override {
    RenderDevice::SetWindowSize(0, 0);
    RenderDevice::SetAspectLock(false);
    RenderDevice::SetLockedAspect(RenderDevice::kDefaultAspect);
  }
};

TEST_F(RenderDeviceViewportTest, TheLockedAspectBoxesTheViewportAndCentresIt) {
  const struct {
    Size mWindow;
    bool mLocked;
    Size mViewport;
    Size mOffset;
  } cases[] = {
      {{1280, 1024}, true, {1280, 720}, {0, 152}},   // letter-box
      {{1920, 1080}, true, {1920, 1080}, {0, 0}},    // already 16:9 (within 0.01)
      {{2560, 1080}, true, {1920, 1080}, {320, 0}},  // pillar-box
      {{1280, 1024}, false, {1280, 1024}, {0, 0}},   // no lock: the whole window
  };
  for (const auto& c : cases) {
    RenderDevice::SetWindowSize(std::get<0>(c.mWindow), std::get<1>(c.mWindow));
    RenderDevice::SetAspectLock(c.mLocked);
    Size viewport, offset;
    RenderDevice::GetViewportSize(std::get<0>(viewport), std::get<1>(viewport));
    RenderDevice::GetViewportOffset(std::get<0>(offset), std::get<1>(offset));
    EXPECT_EQ(viewport, c.mViewport);
    EXPECT_EQ(offset, c.mOffset);
  }
  RenderDevice::SetAspectLock(true);
  RenderDevice::SetLockedAspect(4.0f / 3.0f);
  RenderDevice::SetWindowSize(1920, 1080);
  Size offset;
  RenderDevice::GetViewportOffset(std::get<0>(offset), std::get<1>(offset));
  EXPECT_EQ(offset, Size(240, 0));
}

TEST_F(RenderDeviceViewportTest, WithoutADeviceSizeTheWindowSizeIsTheGameWindowsClientSize) {
  Size window;
  RenderDevice::GetWindowSize(std::get<0>(window), std::get<1>(window));
  EXPECT_EQ(window, Size(0, 0));  // no game window either
  GameWindow headless(GameWindow::Backend::kHeadless);
  RenderDevice::GetWindowSize(std::get<0>(window), std::get<1>(window));
  EXPECT_EQ(window, Size(800, 450));
  headless.SetClientSize(1024, 576);
  RenderDevice::GetWindowSize(std::get<0>(window), std::get<1>(window));
  EXPECT_EQ(window, Size(1024, 576));
  RenderDevice::SetWindowSize(640, 480);
  RenderDevice::GetWindowSize(std::get<0>(window), std::get<1>(window));
  EXPECT_EQ(window, Size(640, 480));
}

}  // namespace
