// RenderDevice: the render device's window and game-viewport geometry: the
// window client size the device renders into and the game viewport, the
// drawing area inside it, letter- or pillar-boxed when the aspect lock is on
// and centred in the window.
//
// Provisional: the Direct3D device itself (creation, resets, targets, the
// viewport cache) is not built. Until a device sets the window size, the
// window size is the current game window's client size; an aspect change
// recomputes the viewport at once instead of through a device reset.
//
// Ownership: global state. Threads: main thread only.
#pragma once

#include <cstdint>

class RenderDevice {
 public:
  static constexpr float kDefaultAspect = 16.0f / 9.0f;

  static void SetWindowSize(int32_t width, int32_t height);  // and the game viewport from it; 0, 0: follow the window
  static void GetWindowSize(int32_t& width, int32_t& height);
  static void GetViewportSize(int32_t& width, int32_t& height);
  static void GetViewportOffset(int32_t& x, int32_t& y);     // (window - viewport) / 2, whole pixels
  static void SetAspectLock(bool locked);
  static bool IsAspectLocked();
  static void SetLockedAspect(float aspect);
  static float GetDefaultAspect() { return kDefaultAspect; }
};
