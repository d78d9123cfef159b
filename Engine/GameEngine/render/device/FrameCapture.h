// FrameCapture: the one way a whole-program picture is taken. With
// ENGINE_CAPTURE_FILE (a PNG path) and ENGINE_CAPTURE_FRAME (N) set, the
// engine steps a fixed 1/30 s per frame, seeds its random sources with fixed
// values, finishes loads before drawing, writes the back buffer of frame N
// to the file and quits with status 0. ENGINE_CAPTURE_SIZE ("320x180") sets
// the headless back buffer's size (64x64 up to 1920x1080).
//
// Threads: main thread; the picture is read on the thread that owns the device.
#pragma once

#include <cstdint>

#include "core/String.h"

class FrameCapture {
 public:
  static constexpr float kStep = 1.0f / 30.0f;

  static bool Configure();                    // reads the environment; true when capturing
  static bool IsActive();
  static int32_t GetFrame();                  // N
  static const String& GetPath();
  // After a frame that presented a picture (drawn, or the last one shown
  // again while drawing is held back): when it is frame N or later, writes
  // it. True when the picture was taken now: the caller's loop then quits,
  // also when the file could not be written.
  static bool AfterDrawnFrame(int32_t frameNumber);
  static bool WriteBackBuffer(const String& path);  // the current back buffer as PNG
  static bool ParseSize(const char* text, int32_t& width, int32_t& height);  // "WxH"
  static void Reset();                        // forget the configuration (tests)
};
