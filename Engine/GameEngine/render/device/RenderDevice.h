// RenderDevice: the render device's window and game-viewport geometry and its
// windowed flag: the window client size the device renders into and the game
// viewport, the drawing area inside it, letter- or pillar-boxed when the
// aspect lock is on and centred in the window.
//
// Provisional: the device itself (creation, resets, targets, drawing, the
// viewport cache) is not built. Until a device sets the window size, the
// window size is the current game window's client size; an aspect change
// recomputes the viewport at once instead of through a device reset. The
// windowed flag ("Windowed", true at start) is kept and stored as a
// preference, but toggling full screen changes no display.
//
// Ownership: global state, program lifetime. Threads: main thread only.
#pragma once

#include <cstdint>

class RenderDevice {
 public:
  static constexpr float kDefaultAspect = 16.0f / 9.0f;

  static void GetWindowSize(int32_t& width, int32_t& height);    // the client area the device keeps
  static void GetViewportSize(int32_t& width, int32_t& height);  // the game viewport inside it
  static void GetViewportOffset(int32_t& x, int32_t& y);         // (window - viewport) / 2, whole pixels
  static float GetViewportAspect();                              // width / height; the default aspect while empty
  static void SetAspectLock(bool locked);
  static bool IsAspectLocked();
  static void SetLockedAspect(float aspect);
  static float GetDefaultAspect() { return kDefaultAspect; }

  static bool IsWindowed();                                      // true while the game runs in a window
  static void SetWindowed(bool windowed);                        // stores "Windowed" when it changes
  static void ToggleFullscreen(bool storeAsPreference);          // flips the windowed flag

  // The render preferences. Provisional: only the record exists; binding
  // its fields to the preference keys ("Legacy Light Limits", "Gamma
  // Correct" ...) and the callbacks that re-mix the light colours and mark
  // the render objects dirty come with the device's preference binding.
  struct RenderPrefs {
    bool mbRegistered = false;
    bool mbLegacyLightLimits = false;                          // read by the light collection
    bool mbExtendedSpecular = false;
    bool mbForceLoadFullTextures = false;
    bool mbEnableBrushOutline = false;
    bool mbGammaCorrect = false;                               // read when a light mixes its colour
  };
  static RenderPrefs& GetRenderPrefs();

  // --- Frames (the thread that owns the device) -------------------------------------------------
  static void Present();                                         // after a drawn frame
  static bool DrawBackgroundFrame();                             // the provisional frame; true: drawn
  static int32_t GetPresentCount();                              // presents since start (tests, capture)

  // Provisional: what the device will learn from its swap chain; tests and
  // the window set them. A size of 0 x 0 forgets the stored figure (the
  // window size then follows the game window, the viewport the aspect rule).
  static void SetWindowSize(int32_t width, int32_t height);
  static void SetViewportSize(int32_t width, int32_t height);
};
