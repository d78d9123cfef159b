// Pictures through the GL back end (EGL on Mesa's software rasteriser when
// headless): the game view of a 1280 x 1024 back buffer under the 16:9 lock,
// written as PNG into the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "RenderDeviceTestSupport.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7Texture.h"

namespace {

using namespace rendertest;

IDirect3D9* MakeGLObject(HWND window) { return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window); }

bool OnCI() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

struct Readback {
  std::vector<uint8_t> mRgba;
  uint32_t mWidth = 0, mHeight = 0;
  bool mbOk = false;
};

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
  if (!RenderDevice::CreateDevice(0)) {
    // A broken GL set-up must not turn into a green run without pictures.
    if (OnCI()) FAIL() << "no GL device on CI: " << D3D9Shim::LastError();
    GTEST_SKIP() << "no GL device: " << D3D9Shim::LastError();
  }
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

  Readback read;
  RenderThread::RunOnRenderThread(
      [](void* p) {
        Readback& r = *static_cast<Readback*>(p);
        IDirect3DSurface9* surface = RenderDevice::GetBackBufferTexture()->GetSurface(0, 0);
        r.mbOk = surface && D3D9Shim::ReadSurfaceRGBA(surface, r.mRgba, r.mWidth, r.mHeight);
        if (surface) surface->Release();
      },
      &read);
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, 1280u);
  ASSERT_EQ(read.mHeight, 1024u);
  auto row = [&](uint32_t y, uint32_t x) {
    const uint8_t* p = &read.mRgba[(static_cast<size_t>(y) * read.mWidth + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> background{51, 102, 153};
  for (uint32_t y : {0u, 151u, 152u, 500u, 871u, 872u, 1023u})
    for (uint32_t x : {0u, 640u, 1279u}) EXPECT_EQ(row(y, x), background) << x << ", " << y;
}

}  // namespace
