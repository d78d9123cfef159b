// The input devices the window's messages do not cover: one game controller
// and the controller cursor (a pointer the left stick moves while the
// joystick is switched to cursor mode). Each frame's input step polls the
// controller and queues input-mapper events for what changed: sticks
// (1024, 1025, with a dead zone), the trigger (1026), buttons and the hat
// through the platform translation (Xbox codes), and a quick second A press
// as a double click (772).
//
// A controller that stops answering is re-acquired at the next polls, at
// most kReacquireAttempts times; then it is dropped until a controller is
// attached again. Presses made meanwhile send nothing; the first state read
// afterwards is the new baseline.
//
// Ownership: global state; the controller backend is owned here (the
// desktop's joystick reader, or one a test gives).
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Controller/ControllerBackend.h"

class DirectInputController {
 public:
  static constexpr float kDeadZone = 9000.0f / 32767.0f;
  static constexpr float kDoublePressSeconds = 0.35f;
  static constexpr int32_t kReacquireAttempts = 30;

  static void Initialize();                       // the desktop's controller reader; chooses a controller
  static void Initialize(std::unique_ptr<ControllerShim::ControllerBackend> backend);  // a given reader (tests)
  static void Shutdown();                         // releases the device and the reader
  static void Poll();                             // reads the controller and queues events
  static bool IsPresent();                        // a controller is in use
  static bool IsXbox();                           // present, and its name is an Xbox 360 controller's
  static float ApplyDeadZone(float value);        // one stick component
};

class ControllerCursor {
 public:
  static void GetPosition(float& x, float& y);    // window pixels
  static void SetPosition(float x, float y);
  static void SetLimits(float minX, float minY, float maxX, float maxY);
  static void GetLimits(float& minX, float& minY, float& maxX, float& maxY);
  static void SetJoystickEnabled(bool enabled);   // false: the left stick moves this cursor
  static bool IsJoystickEnabled();
};
