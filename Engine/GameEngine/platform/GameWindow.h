// GameWindow: the one top-level window the engine draws into, and the main
// thread's message queue that the main loop pumps.
//
// Provisional: only the headless backend exists: a window object with the
// window's rectangles, title and flags and no display behind it. Its
// "native window" is a number that exists from creation until the window is
// destroyed or closed. The message modes, input, cursor confinement and the
// display backend come with the window itself; with no display the engine
// always uses this backend. Without a display nothing can be the active
// window, so the main loop waits for messages; the headless queue's wait
// ends after one frame's time (1/60 s) so frames keep coming.
//
// SIGINT and SIGTERM (InstallCloseSignals) post the window's close message,
// so Ctrl-C or `kill` ends the game through the normal shutdown.
//
// Ownership: the engine owns the window object (GameEngine keeps it across
// restarts); the global pointer (GetCurrent) is set by the constructor and
// cleared by the destructor and when the window closes.
// Threads: main thread, except that the signal handler may run on any
// thread: it only writes one byte to a pipe and sets one atomic flag.
#pragma once

#include <cstdint>

#include "core/String.h"

// The messages the queue carries (their meaning follows the system's own).
enum WindowMessageType : uint32_t {
  eWindowMessage_Null = 0,
  eWindowMessage_Destroy = 0x0002,
  eWindowMessage_Close = 0x0010,
  eWindowMessage_Quit = 0x0012,
  eWindowMessage_ActivateApp = 0x001C,
  eWindowMessage_KeyDown = 0x0100,
  eWindowMessage_KeyUp = 0x0101,
  eWindowMessage_SysKeyDown = 0x0104,
};

struct WindowMessage {
  uint32_t mType = eWindowMessage_Null;
  uint64_t mWParam = 0;
  int64_t mLParam = 0;           // bit 30 on a key-down: the key was already down (a repeat)
};

class GameWindow {
 public:
  struct Rect {
    int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
  };
  static constexpr uint32_t kFrameWaitMs = 16;        // the headless wait for a message

  GameWindow();                                        // created hidden at {30, 30, 830, 480}; becomes current
  ~GameWindow();                                       // clears the global pointer when it is this one

  static GameWindow* GetCurrent();                     // the current game window, or null

  uintptr_t GetHandle() const { return mHandle; }      // the native window; 0 when none
  bool Show(bool show);                                // shows or hides the native window; false without one
  bool IsVisible() const { return mHandle != 0 && mbVisible; }
  bool Destroy();                                      // destroys the native window; true when there was one
  bool IsActive() const { return false; }              // headless: never the active window
  static bool IsApplicationActive();                   // the flag the activation message keeps
  Rect GetWindowRect() const { return mWindowRect; }   // screen pixels
  Rect GetClientRect() const;                          // {0, 0, width, height}
  const String& GetTitle() const { return mTitle; }
  bool IsSystemCursorVisible() const { return mbSystemCursorVisible; }
  void SetSystemCursorVisible(bool visible) { mbSystemCursorVisible = visible; }

  // The window's own message handling (close, destroy, Alt keys, activation).
  void ProcessMessage(const WindowMessage& message);

  // The main thread's message queue.
  static void PostMessage(const WindowMessage& message);  // appends
  static void PostQuitMessage(int32_t code);               // appends the quit message
  static bool PeekMessage(WindowMessage& out);             // takes the oldest; false when none
  static void WaitMessage();                               // until a message is queued, at most kFrameWaitMs
  static void ClearMessages();                             // drops every queued message

  // SIGINT and SIGTERM post the current window's close message.
  static bool InstallCloseSignals();                       // false when the handlers cannot be set
  static void RemoveCloseSignals();                        // the default actions again

 private:
  static uintptr_t sNextHandle;
  uintptr_t mHandle = 0;
  bool mbVisible = false;
  bool mbSystemCursorVisible = true;
  Rect mWindowRect;
  String mTitle;
};
