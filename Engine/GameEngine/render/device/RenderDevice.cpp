#include "render/device/RenderDevice.h"

#include "handles/PropertySet.h"
#include "platform/GameEngine.h"
#include "platform/GameWindow.h"

namespace {

int32_t gWindowWidth = 0, gWindowHeight = 0;      // 0: the game window's client size
int32_t gViewportWidth = 0, gViewportHeight = 0;  // 0: the whole window
bool gbWindowed = true;

void StoreWindowedPreference() {
  Handle<PropertySet> prefs = GameEngine::GetPreferences();
  if (PropertySet* set = prefs.Get()) set->SetKeyValue<bool>(Symbol("Windowed"), &gbWindowed, true);
}

}  // namespace

void RenderDevice::GetWindowSize(int32_t& width, int32_t& height) {
  width = gWindowWidth;
  height = gWindowHeight;
  if (width > 0 && height > 0) return;
  width = height = 0;
  if (GameWindow* window = GameWindow::GetCurrent()) {
    const GameWindow::Rect client = window->GetClientRect();
    width = client.mRight - client.mLeft;
    height = client.mBottom - client.mTop;
  }
}

void RenderDevice::GetViewportSize(int32_t& width, int32_t& height) {
  if (gViewportWidth > 0 && gViewportHeight > 0) {
    width = gViewportWidth;
    height = gViewportHeight;
    return;
  }
  GetWindowSize(width, height);
}

void RenderDevice::GetViewportOffset(int32_t& x, int32_t& y) {
  int32_t ww = 0, wh = 0, vw = 0, vh = 0;
  GetWindowSize(ww, wh);
  GetViewportSize(vw, vh);
  x = (ww - vw) / 2;
  y = (wh - vh) / 2;
}

bool RenderDevice::IsWindowed() { return gbWindowed; }

void RenderDevice::SetWindowed(bool windowed) {
  if (windowed == gbWindowed) return;
  gbWindowed = windowed;
  StoreWindowedPreference();
}

void RenderDevice::ToggleFullscreen(bool storeAsPreference) {
  gbWindowed = !gbWindowed;
  if (storeAsPreference) StoreWindowedPreference();
}

void RenderDevice::SetWindowSize(int32_t width, int32_t height) {
  gWindowWidth = width;
  gWindowHeight = height;
}

void RenderDevice::SetViewportSize(int32_t width, int32_t height) {
  gViewportWidth = width;
  gViewportHeight = height;
}
