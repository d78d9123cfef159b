// RenderDevice: window size, game viewport and the windowed flag.
#include "render/device/RenderDevice.h"

#include <atomic>
#include <cmath>

#include "handles/PropertySet.h"
#include "platform/GameEngine.h"
#include "platform/GameWindow.h"

namespace {

struct DeviceState {
  int32_t mWindowWidth = 0;    // 0: no device has set a size
  int32_t mWindowHeight = 0;
  int32_t mViewportWidth = 0;  // 0: the aspect rule over the window
  int32_t mViewportHeight = 0;
  bool mbAspectLocked = false;
  float mLockedAspect = RenderDevice::kDefaultAspect;
  bool mbWindowed = true;
};

DeviceState gState;
RenderDevice::RenderPrefs gRenderPrefs;

void StoreWindowedPreference() {
  Handle<PropertySet> prefs = GameEngine::GetPreferences();
  if (PropertySet* set = prefs.Get()) set->SetKeyValue<bool>(Symbol("Windowed"), &gState.mbWindowed, true);
}

}  // namespace

void RenderDevice::GetWindowSize(int32_t& width, int32_t& height) {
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

void RenderDevice::GetViewportSize(int32_t& width, int32_t& height) {
  if (gState.mViewportWidth > 0 && gState.mViewportHeight > 0) {
    width = gState.mViewportWidth;
    height = gState.mViewportHeight;
    return;
  }
  GetWindowSize(width, height);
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
  GetWindowSize(windowWidth, windowHeight);
  GetViewportSize(viewportWidth, viewportHeight);
  x = (windowWidth - viewportWidth) / 2;
  y = (windowHeight - viewportHeight) / 2;
}

float RenderDevice::GetViewportAspect() {
  int32_t width = 0, height = 0;
  GetViewportSize(width, height);
  // An empty viewport (no window yet) would divide by zero: the default
  // aspect keeps every projection finite.
  if (width <= 0 || height <= 0) return kDefaultAspect;
  return static_cast<float>(width) / static_cast<float>(height);
}

void RenderDevice::SetAspectLock(bool locked) { gState.mbAspectLocked = locked; }

bool RenderDevice::IsAspectLocked() { return gState.mbAspectLocked; }

void RenderDevice::SetLockedAspect(float aspect) {
  if (aspect > 0.0f && std::isfinite(aspect)) gState.mLockedAspect = aspect;
}

bool RenderDevice::IsWindowed() { return gState.mbWindowed; }

void RenderDevice::SetWindowed(bool windowed) {
  if (windowed == gState.mbWindowed) return;
  gState.mbWindowed = windowed;
  StoreWindowedPreference();
}

void RenderDevice::ToggleFullscreen(bool storeAsPreference) {
  gState.mbWindowed = !gState.mbWindowed;
  if (storeAsPreference) StoreWindowedPreference();
}

void RenderDevice::SetWindowSize(int32_t width, int32_t height) {
  const bool valid = width > 0 && height > 0;
  gState.mWindowWidth = valid ? width : 0;
  gState.mWindowHeight = valid ? height : 0;
}

void RenderDevice::SetViewportSize(int32_t width, int32_t height) {
  const bool valid = width > 0 && height > 0;
  gState.mViewportWidth = valid ? width : 0;
  gState.mViewportHeight = valid ? height : 0;
}

RenderDevice::RenderPrefs& RenderDevice::GetRenderPrefs() { return gRenderPrefs; }

namespace {
std::atomic<int32_t> gPresentCount{0};
}  // namespace

void RenderDevice::Present() { gPresentCount.fetch_add(1, std::memory_order_relaxed); }

bool RenderDevice::DrawBackgroundFrame() { return true; }

int32_t RenderDevice::GetPresentCount() { return gPresentCount.load(std::memory_order_relaxed); }
