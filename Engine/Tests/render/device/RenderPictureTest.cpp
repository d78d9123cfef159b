// Pictures through the GL back end (EGL on Mesa's software rasteriser when
// headless): the game view of a 1280 x 1024 back buffer under the 16:9 lock,
// written as PNG into the build folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "PictureTestSupport.h"
#include "RenderDeviceTestSupport.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7Texture.h"

namespace {

using namespace rendertest;

class RenderPictureTest : public DeviceFixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pictures are not taken under the thread sanitizer";
#endif
    DeviceFixture::SetUp();
    RenderDevice::SetDirect3DMaker(&MakeGLObject);
  }
};

// Binding the back buffer clears all of it to the background colour before
// the game viewport is set, so the bars of a locked aspect show it too.
TEST_F(RenderPictureTest, TheGameViewClearsTheBackBufferToTheBackground) {
  StartThread(true);
  CREATE_GL_DEVICE_OR_SKIP();
  ASSERT_FALSE(D3D9Shim::IsRecording(RenderDevice::GetDevice()));
  RenderDevice::SetAspectLock(true);
  RenderDevice::HandleDeviceReset();
  RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(BeginDrawnFrame());
    RenderThread::SubmitFrame();
  }
  RenderThread::WaitForIdle();
  EXPECT_TRUE(FrameCapture::WriteBackBuffer(String("render_background.png")));

  const Readback read = ReadBackBuffer();
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, 1280u);
  ASSERT_EQ(read.mHeight, 1024u);
  const std::vector<int> background{51, 102, 153};
  for (uint32_t y : {0u, 151u, 152u, 500u, 871u, 872u, 1023u})
    for (uint32_t x : {0u, 640u, 1279u}) EXPECT_EQ(read.Pixel(x, y), background) << x << ", " << y;
}

}  // namespace
