// RenderDevice: window size and game viewport.
#include "render/device/RenderDevice.h"

#include <cmath>

#include "platform/GameWindow.h"

namespace {

struct ViewportState {
  int32_t mWindowWidth = 0;   // 0: no device has set a size
  int32_t mWindowHeight = 0;
  bool mbAspectLocked = false;
  float mLockedAspect = RenderDevice::kDefaultAspect;
};

ViewportState gState;

// The window size in use: the device's, else the game window's client size.
void WindowSize(int32_t& width, int32_t& height) {
  width = gState.mWindowWidth;
  height = gState.mWindowHeight;
  if (width > 0 && height > 0) return;
  width = height = 0;
  if (GameWindow* window = GameWindow::GetCurrent()) {
    const GameWindow::Rect client = window->GetClientRect();
    width = client.mRight - client.mLeft;
    height = client.mBottom - client.mTop;
  }
}

}  // namespace

void RenderDevice::SetWindowSize(int32_t width, int32_t height) {
  gState.mWindowWidth = width > 0 && height > 0 ? width : 0;
  gState.mWindowHeight = width > 0 && height > 0 ? height : 0;
}

void RenderDevice::GetWindowSize(int32_t& width, int32_t& height) { WindowSize(width, height); }

void RenderDevice::GetViewportSize(int32_t& width, int32_t& height) {
  WindowSize(width, height);
  if (!gState.mbAspectLocked || width <= 0 || height <= 0) return;
  const float aspect = gState.mLockedAspect;
  const float windowAspect = static_cast<float>(width) / static_cast<float>(height);
  if (std::fabs(windowAspect - aspect) < 0.01f) return;
  if (windowAspect > aspect)
    width = static_cast<int32_t>(static_cast<float>(height) * aspect);   // pillar-box
  else
    height = static_cast<int32_t>(static_cast<float>(width) / aspect);   // letter-box
}

void RenderDevice::GetViewportOffset(int32_t& x, int32_t& y) {
  int32_t windowWidth = 0, windowHeight = 0, viewportWidth = 0, viewportHeight = 0;
  WindowSize(windowWidth, windowHeight);
  GetViewportSize(viewportWidth, viewportHeight);
  x = (windowWidth - viewportWidth) / 2;
  y = (windowHeight - viewportHeight) / 2;
}

void RenderDevice::SetAspectLock(bool locked) { gState.mbAspectLocked = locked; }

bool RenderDevice::IsAspectLocked() { return gState.mbAspectLocked; }

void RenderDevice::SetLockedAspect(float aspect) {
  if (aspect > 0.0f && std::isfinite(aspect)) gState.mLockedAspect = aspect;
}
