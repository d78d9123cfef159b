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
// The raw mice: while multiple cursors are on, every mouse that sends raw
// input over the game window gets a record of its own, with a position in
// client pixels and a cursor it drives (the n-th mouse cursor n, made when
// missing). The first raw input over the active window captures the
// pointer: the system cursor is hidden and parked at the window's centre,
// and each mouse moves by its own motion, clamped into the client area; a
// mouse moved past the edge lets the pointer go there (the system cursor
// shows again) and that input's buttons are dropped. Each frame's input step
// queues a move (784) for every mouse that moved, with its cursor as the
// controller; buttons and the wheel are queued as they come. The display
// reports the motion of every mouse as one mouse's, so the raw mice are
// one record there.
//
// Ownership: global state; the controller backend is owned here (the
// desktop's joystick reader, or one a test gives).
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Controller/ControllerBackend.h"
#include "platform/program/GameWindow.h"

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

// One raw mouse.
struct RawMouse {
  int64_t mDevice = 0;
  float mX = 0.0f, mY = 0.0f;          // client pixels
  float mLastX = 0.0f, mLastY = 0.0f;  // the position last sent as a move
  int32_t mCursorIndex = -1;           // the cursor it drives
};

class RawMouseInput {
 public:
  static void Initialize();                       // registers for raw mouse input; not capturing
  static void Shutdown();                         // the mice forgotten, the registration ended, the pointer shown
  static void HandleInput(int64_t rawInput);      // one raw-input message's handle
  static void Update();                           // moves of the mice that moved, while multiple cursors are on
  static void QueueButtons(const GameWindow::RawInput& input, const RawMouse& mouse);
  static int32_t GetMouseCount();
  static int32_t GetCursorIndex(int32_t index);   // -1 out of range
  static void GetPosition(int32_t index, float& x, float& y);  // (0, 0) out of range
  static void SetPosition(int32_t index, float x, float y);    // clamped into the client area; nothing out of range
  static bool IsCapturing();                      // the raw mice own the pointer
};

// x below left becomes left, x at or beyond right becomes right; y likewise
// with top and bottom.
void ClampPointToRect(const GameWindow::Rect& rect, float& x, float& y);
