// The GL back end in a real window (run under a virtual X server by the test
// script; skipped without a display): the device draws into the SDL window's
// context, and Present turns the top-row-first back buffer the right way up.
// A screenshot of the window is left in the build folder as "gl-window.xwd".
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "Window/WindowBackend.h"

namespace {

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The pixel at (x, y) of a 32-bit XWD screenshot as 0xRRGGBB, or ~0u.
uint32_t XwdPixel(const std::vector<uint8_t>& file, uint32_t x, uint32_t y) {
  if (file.size() < 100) return ~0u;
  const uint8_t* h = file.data();
  const uint32_t headerSize = BigEndian(h), bitsPerPixel = BigEndian(h + 44), bytesPerLine = BigEndian(h + 48);
  const uint32_t byteOrder = BigEndian(h + 28), colours = BigEndian(h + 76);
  const uint32_t redMask = BigEndian(h + 56), greenMask = BigEndian(h + 60), blueMask = BigEndian(h + 64);
  const size_t at = headerSize + colours * 12 + static_cast<size_t>(y) * bytesPerLine + x * 4;
  if (bitsPerPixel != 32 || at + 4 > file.size()) return ~0u;
  const uint8_t* p = file.data() + at;
  const uint32_t value = byteOrder == 0 ? (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]
                                        : BigEndian(p);
  auto channel = [value](uint32_t mask) {
    if (mask == 0) return 0u;
    uint32_t shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return (value & mask) >> shift;
  };
  return (channel(redMask) << 16) | (channel(greenMask) << 8) | channel(blueMask);
}

TEST(GLWindow, PresentShowsTheBackBufferUpright) {
  if (!WindowShim::HasDisplayEnvironment()) GTEST_SKIP() << "no display";
  std::unique_ptr<WindowShim::WindowBackend> window = WindowShim::CreateWindowBackend();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Create("GL window test", 40, 40, 160, 120));
  window->Show(true);

  IDirect3D9* d3d = D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window->GetNativeHandle());
  ASSERT_NE(d3d, nullptr) << D3D9Shim::LastError();
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = 160;
  params.BackBufferHeight = 120;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.hDeviceWindow = window->GetNativeHandle();
  params.Windowed = 1;
  params.EnableAutoDepthStencil = 1;
  params.AutoDepthStencilFormat = D3DFMT_D24S8;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window->GetNativeHandle(), 0x56, &params, &device), D3D_OK);

  // Top half red, bottom half blue, in the back buffer's own (top-first) rows.
  std::vector<uint8_t> shot;
  for (int attempt = 0; attempt < 5 && XwdPixel(shot, 80, 20) != 0xFF0000u; ++attempt) {
    const D3DVIEWPORT9 top{0, 0, 160, 60, 0.0f, 1.0f}, bottom{0, 60, 160, 60, 0.0f, 1.0f};
    device->SetViewport(&top);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    device->SetViewport(&bottom);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
    WindowShim::Event event;
    while (window->PollEvent(event)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(static_cast<Uint32>(window->GetNativeHandle())), &info));
    const std::string command =
        "xwd -silent -id " + std::to_string(static_cast<unsigned long>(info.info.x11.window)) + " -out gl-window.xwd";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file("gl-window.xwd", std::ios::binary);
    shot.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(XwdPixel(shot, 80, 20), 0xFF0000u);
  EXPECT_EQ(XwdPixel(shot, 80, 100), 0x0000FFu);

  device->Release();
  d3d->Release();
  window->Destroy();
}

}  // namespace
