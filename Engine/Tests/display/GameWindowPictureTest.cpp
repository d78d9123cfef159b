// The engine's own window on a real display (run under a virtual X server by
// the test script; skipped without a display): the render device draws into
// the game window from its render thread, and a screenshot of the window
// shows the background frame, letter-boxed under the 16:9 lock. The mode
// switch covers the display and gives the window back at its place. The
// screenshot is left in the build folder as "game-window-background.xwd".
#include <gtest/gtest.h>
// The scene headers come before X11's, whose macros clash with engine names.
#include "scene/Camera.h"
#include "scene/Scene.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "Window/WindowBackend.h"
#include "platform/program/GameWindow.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderSceneFrame.h"

namespace {

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A 32-bit XWD screenshot: its size and its pixels as 0xRRGGBB.
struct Screenshot {
  std::vector<uint8_t> mFile;
  uint32_t Width() const { return mFile.size() < 100 ? 0 : BigEndian(mFile.data() + 16); }
  uint32_t Height() const { return mFile.size() < 100 ? 0 : BigEndian(mFile.data() + 20); }
  uint32_t Pixel(uint32_t x, uint32_t y) const {
    if (mFile.size() < 100) return ~0u;
    const uint8_t* h = mFile.data();
    const uint32_t headerSize = BigEndian(h), bitsPerPixel = BigEndian(h + 44), bytesPerLine = BigEndian(h + 48);
    const uint32_t byteOrder = BigEndian(h + 28), colours = BigEndian(h + 76);
    const uint32_t masks[3] = {BigEndian(h + 56), BigEndian(h + 60), BigEndian(h + 64)};
    const size_t at = headerSize + colours * 12 + static_cast<size_t>(y) * bytesPerLine + x * 4;
    if (bitsPerPixel != 32 || at + 4 > mFile.size()) return ~0u;
    const uint8_t* p = mFile.data() + at;
    const uint32_t value =
        byteOrder == 0 ? (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0] : BigEndian(p);
    uint32_t rgb = 0;
    for (uint32_t mask : masks) {
      uint32_t shift = 0;
      while (mask != 0 && ((mask >> shift) & 1) == 0) ++shift;
      rgb = (rgb << 8) | (mask != 0 ? (value & mask) >> shift : 0);
    }
    return rgb;
  }
};

IDirect3D9* MakeGLObject(HWND window) { return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window); }

class GameWindowPicture : public testing::Test {
 protected:
  void SetUp() override {
    if (!WindowShim::HasDisplayEnvironment()) GTEST_SKIP() << "no display";
    Thread::InitializeThreadData();
    R7RenderResource::InitRegistry();
    mpWindow = std::make_unique<GameWindow>();
    ASSERT_TRUE(mpWindow->HasDisplay());
    ASSERT_TRUE(mpWindow->Show(true));
    RenderDevice::SetDirect3DMaker(&MakeGLObject);
    RenderDevice::SetWindowSizePref(Vector2(640.0f, 480.0f));  // no device yet: only kept
    RenderThread::Start();
    ASSERT_TRUE(RenderThread::IsMultithreaded());
    ASSERT_TRUE(RenderDevice::CreateDevice(mpWindow->GetHandle())) << D3D9Shim::LastError();
    ASSERT_FALSE(D3D9Shim::IsRecording(RenderDevice::GetDevice()));
    RenderDevice::SetAspectLock(true);
    RenderDevice::HandleDeviceReset();
    RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    // A frame draws the visible scenes: one with a camera and nothing in it.
    mpScene = std::make_unique<Scene>();
    mpCamera = std::make_unique<Camera>();
    mpScene->AddCameraLayer(String("default"), 0);
    mpScene->PushCamera(mpCamera.get());
    Scene::GetSceneList().InsertBefore(nullptr, mpScene.get());
  }
  void TearDown() override {
    if (!mpWindow) return;
    Scene::GetSceneList().Remove(mpScene.get());
    RenderDevice::Shutdown();
    RenderThread::Stop();
    R7RenderResource::ShutdownRegistry();
    RenderDevice::SetDirect3DMaker(nullptr);
    RenderDevice::SetAspectLock(false);
    RenderDevice::SetWindowSize(0, 0);
    RenderDevice::SetWindowSizePref(Vector2(800.0f, 450.0f));
    RenderDevice::SetBackgroundColor(Color(0, 0, 0, 0));
    RenderDevice::SetWindowed(true);
    mpWindow.reset();
    GameWindow::ClearMessages();
  }

  // Frames as the engine's rendering step makes them, with the window's
  // messages in between, for about `milliseconds`.
  void RenderFrames(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      WindowMessage message;
      while (GameWindow::PeekMessage(message)) mpWindow->ProcessMessage(message);
      if (RenderDevice::IsResetRequested()) {
        RenderDevice::HandleDeviceReset();
        continue;
      }
      RenderSceneFrame();
    }
    RenderThread::WaitForIdle();
  }

  Screenshot Take(const char* file) {
    Screenshot shot;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetWindowFromID(static_cast<Uint32>(mpWindow->GetHandle()));
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return shot;
    const std::string command = "xwd -silent -id " + std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                                " -out " + file;
    if (std::system(command.c_str()) != 0) return shot;
    std::ifstream in(file, std::ios::binary);
    shot.mFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return shot;
  }

  std::unique_ptr<GameWindow> mpWindow;
  std::unique_ptr<Scene> mpScene;
  std::unique_ptr<Camera> mpCamera;
};

TEST_F(GameWindowPicture, TheWindowShowsTheBackgroundColour) {
  Screenshot shot;
  for (int attempt = 0; attempt < 5 && shot.Pixel(320, 240) != 0x336699u; ++attempt) {
    RenderFrames(300);
    shot = Take("game-window-background.xwd");
  }
  ASSERT_EQ(shot.Width(), 640u);
  ASSERT_EQ(shot.Height(), 480u);
  // The game view's pass clears the whole back buffer to the colour before
  // it narrows the viewport to the 16:9 area (640 x 360 here), so the bands
  // above and below show the colour too.
  const uint32_t background = 0x336699u;  // (0.2, 0.4, 0.6) in 8 bits
  for (uint32_t x : {0u, 320u, 639u}) {
    for (uint32_t y : {0u, 59u, 60u, 240u, 419u, 420u, 479u}) EXPECT_EQ(shot.Pixel(x, y), background) << x << ", " << y;
  }
}

TEST_F(GameWindowPicture, FullScreenCoversTheDisplayAndTheWindowComesBack) {
  mpWindow->SetWindowPosition(50, 40);
  RenderFrames(200);
  RenderDevice::ToggleFullscreen(false);
  RenderFrames(500);
  ASSERT_TRUE(RenderDevice::IsDeviceReady());
  EXPECT_TRUE(mpWindow->IsFullscreenStyle());
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  const GameWindow::Rect covered = mpWindow->GetWindowRect();
  EXPECT_EQ(covered.mLeft, 0);
  EXPECT_EQ(covered.mTop, 0);
  EXPECT_EQ(covered.mRight - covered.mLeft, desktop.w);
  EXPECT_EQ(covered.mBottom - covered.mTop, desktop.h);
  // The picture covers the display: the full-screen back buffer, scaled to
  // the window, in the colour from edge to edge.
  // On a busy display server the window may still be mapping when the first
  // grab runs (xwd then fails and the picture is empty): try again after more
  // frames, as the windowed picture does.
  Screenshot full = Take("game-window-fullscreen.xwd");
  for (int attempt = 0; attempt < 5 && full.Width() != static_cast<uint32_t>(desktop.w); ++attempt) {
    RenderFrames(300);
    full = Take("game-window-fullscreen.xwd");
  }
  ASSERT_EQ(full.Width(), static_cast<uint32_t>(desktop.w));
  ASSERT_EQ(full.Height(), static_cast<uint32_t>(desktop.h));
  EXPECT_EQ(full.Pixel(static_cast<uint32_t>(desktop.w / 2), static_cast<uint32_t>(desktop.h / 2)), 0x336699u);
  EXPECT_EQ(full.Pixel(static_cast<uint32_t>(desktop.w / 2), 2), 0x336699u);

  RenderDevice::ToggleFullscreen(false);
  RenderFrames(500);
  EXPECT_FALSE(mpWindow->IsFullscreenStyle());
  const GameWindow::Rect back = mpWindow->GetWindowRect();
  EXPECT_EQ(back.mRight - back.mLeft, 640);
  EXPECT_EQ(back.mBottom - back.mTop, 480);
  EXPECT_EQ(back.mLeft, 50);
  EXPECT_EQ(back.mTop, 40);
}

}  // namespace
