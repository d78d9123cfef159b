// RenderDevice: the render device's window and viewport figures and its
// windowed flag, as the engine's script functions and window read them.
//
// Provisional: the device itself (creation, resets, drawing) is not built.
// Until it is, the device keeps only the figures it answers: the window size
// (the game window's client size unless one was stored), the letter-boxed
// viewport (the whole window unless one was stored, centred as the device
// centres it) and the windowed flag ("Windowed", true at start). Toggling
// full screen flips the flag and stores the preference; no display changes.
//
// Ownership: class-wide state, program lifetime.
// Threads: main thread only.
#pragma once
#include <cstdint>

class RenderDevice {
 public:
  static void GetWindowSize(int32_t& width, int32_t& height);      // the client area the device keeps
  static void GetViewportSize(int32_t& width, int32_t& height);    // the game viewport inside it
  static void GetViewportOffset(int32_t& x, int32_t& y);           // (window - viewport) / 2 per axis
  static bool IsWindowed();                                        // true while the game runs in a window
  static void SetWindowed(bool windowed);                          // stores "Windowed" when it changes
  static void ToggleFullscreen(bool storeAsPreference);            // flips the windowed flag

  // Provisional: what the device will learn from its swap chain; tests and
  // the window set them. A size of 0 x 0 forgets the stored figure.
  static void SetWindowSize(int32_t width, int32_t height);
  static void SetViewportSize(int32_t width, int32_t height);
};
