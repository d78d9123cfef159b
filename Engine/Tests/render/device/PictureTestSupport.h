// Pictures through the GL back end (EGL on Mesa's software rasteriser when
// headless), for the tests that draw and read the back buffer back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"

namespace rendertest {

inline IDirect3D9* MakeGLObject(HWND window) { return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window); }

inline bool OnCI() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

// The back buffer's pixels, four bytes each (red, green, blue, alpha).
struct Readback {
  std::vector<uint8_t> mRgba;
  uint32_t mWidth = 0, mHeight = 0;
  bool mbOk = false;

  // Red, green and blue of the pixel at x, y (which must be inside).
  std::vector<int> Pixel(uint32_t x, uint32_t y) const {
    const uint8_t* p = &mRgba[(static_cast<size_t>(y) * mWidth + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  }
};

// Reads the back buffer back where the device lives.
inline Readback ReadBackBuffer() {
  Readback read;
  RenderThread::RunOnRenderThread(
      [](void* p) {
        Readback& r = *static_cast<Readback*>(p);
        IDirect3DSurface9* surface = RenderDevice::GetBackBufferTexture()->GetSurface(0, 0);
        r.mbOk = surface && D3D9Shim::ReadSurfaceRGBA(surface, r.mRgba, r.mWidth, r.mHeight);
        if (surface) surface->Release();
      },
      &read);
  return read;
}

}  // namespace rendertest

// Creates the device over the GL object; without a GL set-up the test is
// skipped, except on CI, where a broken set-up must not turn into a green
// run without pictures. Use in a test body or SetUp.
#define CREATE_GL_DEVICE_OR_SKIP()                                                          \
  do {                                                                                      \
    if (!RenderDevice::CreateDevice(0)) {                                                   \
      if (rendertest::OnCI()) FAIL() << "no GL device on CI: " << D3D9Shim::LastError();    \
      GTEST_SKIP() << "no GL device: " << D3D9Shim::LastError();                            \
    }                                                                                       \
  } while (false)
