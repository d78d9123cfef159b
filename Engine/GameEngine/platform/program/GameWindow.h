// GameWindow: the one top-level window the engine draws into, and the main
// thread's message queue that the main loop pumps.
//
// With a display the window is a real desktop window (the window shim's
// display backend); its input arrives as the engine's own window messages:
// key messages carry the desktop's virtual-key numbers and the repeat bit,
// mouse messages client pixels, a wheel notch one message each. Without a
// display the window is headless: a window object with the window's
// rectangles, title and flags, whose "native window" is a number that exists
// from creation until the window is destroyed or closed; nothing can be the
// active window, so the main loop waits for messages, and the headless wait
// ends after one frame's time (1/60 s) so frames keep coming.
//
// Closing the window (its close box, or a close signal) hides it and ends the
// game; the native window stays until the engine destroys it, after its
// render thread has stopped drawing into it.
//
// Messages the window does not handle itself (its close, destroy, size, move,
// Alt keys and activation) go to its message modes (GameWindowModes.h); the
// play mode is entered when the window is made, so game input is on.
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

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/String.h"
#include "handles/Ptr.h"
#include "scene/PickHit.h"
#include "scene/SceneForward.h"

class Agent;
class GameWindow_GameMode;
namespace WindowShim {
class WindowBackend;
struct Event;
}

// The messages the queue carries (their meaning follows the system's own).
enum WindowMessageType : uint32_t {
  eWindowMessage_Null = 0,
  eWindowMessage_Create = 0x0001,
  eWindowMessage_Destroy = 0x0002,
  eWindowMessage_Move = 0x0003,
  eWindowMessage_Size = 0x0005,          // lParam: client width | height << 16
  eWindowMessage_Activate = 0x0006,      // wParam: not 0 when the window became active
  eWindowMessage_Close = 0x0010,
  eWindowMessage_Quit = 0x0012,
  eWindowMessage_ActivateApp = 0x001C,
  eWindowMessage_SetCursor = 0x0020,
  eWindowMessage_Input = 0x00FF,         // lParam: the raw input's handle (GetRawInputData)
  eWindowMessage_KeyDown = 0x0100,       // wParam: virtual key; lParam bit 30: a repeat
  eWindowMessage_KeyUp = 0x0101,
  eWindowMessage_SysKeyDown = 0x0104,    // a key pressed while Alt is held
  eWindowMessage_MouseMove = 0x0200,     // lParam: x | y << 16, client pixels, signed 16 bits each
  eWindowMessage_LButtonDown = 0x0201,
  eWindowMessage_LButtonUp = 0x0202,
  eWindowMessage_LButtonDblClk = 0x0203,
  eWindowMessage_RButtonDown = 0x0204,
  eWindowMessage_RButtonUp = 0x0205,
  eWindowMessage_MButtonDown = 0x0207,
  eWindowMessage_MButtonUp = 0x0208,
  eWindowMessage_MouseWheel = 0x020A,    // wParam high 16 bits: the signed delta, 120 a notch
  eWindowMessage_XButtonDown = 0x020B,
  eWindowMessage_XButtonUp = 0x020C,
  eWindowMessage_PowerBroadcast = 0x0218,  // wParam 4: suspend; 7: resumed
  eWindowMessage_ExitSizeMove = 0x0232,
  eWindowMessage_MouseLeave = 0x02A3,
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
  // One raw input: a mouse's motion (relative, client pixels), the buttons
  // that changed and the wheel, as its input message names it.
  struct RawInput {
    static constexpr uint32_t kTypeMouse = 0;
    static constexpr uint16_t kLeftDown = 0x0001, kLeftUp = 0x0002, kRightDown = 0x0004, kRightUp = 0x0008,
                              kMiddleDown = 0x0010, kMiddleUp = 0x0020, kButton4Down = 0x0040,
                              kButton4Up = 0x0080, kButton5Down = 0x0100, kButton5Up = 0x0200, kWheel = 0x0400;
    uint32_t mType = kTypeMouse;
    int64_t mDevice = 0;           // the mouse
    int32_t mLastX = 0, mLastY = 0;  // the motion
    uint16_t mButtonFlags = 0;
    int16_t mButtonData = 0;       // the wheel's delta, kWheelDelta a notch forward
  };
  static constexpr size_t kMaxRawInputs = 256;         // raw inputs kept for their messages
  static constexpr uint32_t kFrameWaitMs = 16;        // the headless wait for a message
  static constexpr int32_t kWheelDelta = 120;          // one wheel notch

  enum class Backend { kAuto, kHeadless };
  // Created hidden at {30, 30, 830, 480}, titled "Game Window" and then given
  // its name; becomes current and enters the play mode. kAuto opens a
  // desktop window when a display exists.
  explicit GameWindow(Backend backend = Backend::kAuto);
  explicit GameWindow(std::unique_ptr<WindowShim::WindowBackend> backend);  // a given backend (tests)
  ~GameWindow();                                       // clears the global pointer when it is this one

  static GameWindow* GetCurrent();                     // the current game window, or null
  static String GetWindowName();                       // "Kestrove Games", or the preference "Game Window Name"

  uintptr_t GetHandle() const { return mHandle; }      // the native window; 0 when none
  bool HasDisplay() const { return mpBackend != nullptr; }  // a desktop window stands behind it
  bool Show(bool show);                                // shows or hides the native window; false without one
  bool IsVisible() const;
  bool Destroy();                                      // destroys the native window (a closed one too); true when it was open
  bool IsActive() const;                               // the desktop's active window; never when headless
  static bool IsApplicationActive();                   // the flag the activation message keeps
  Rect GetWindowRect() const;                          // screen pixels
  Rect GetClientRect() const;                          // {0, 0, width, height}; full screen: the device's full-screen size
  void SetClientSize(int32_t width, int32_t height);
  void GetWindowPosition(int32_t& x, int32_t& y) const;  // the frame's top-left, screen pixels
  void SetWindowPosition(int32_t x, int32_t y);        // moves the frame there; the size stays
  void RestorePosition();                              // to "Game Window Position", when the preferences hold one
  void BringToForeground();                            // a shown window comes to the front with the focus
  void SavePosition();                                 // the position as "Game Window Position" {left, top, 0, 0}
  // The window's look, applied by the render device's mode switch.
  // Windowed: border and caption, not kept above other windows. Full
  // screen: no border, kept on top, covering the display (the device scales
  // its back buffer to it). A headless window only records the look.
  void SetWindowedStyle();
  void SetFullscreenStyle();
  bool IsFullscreenStyle() const { return mbFullscreenStyle; }
  const String& GetTitle() const { return mTitle; }
  void UpdateTitle();                                  // the title becomes GetWindowName
  bool IsSystemCursorVisible() const { return mbSystemCursorVisible; }
  void SetSystemCursorVisible(bool visible) { mbSystemCursorVisible = visible; }
  void ShowSystemCursor(bool show);                    // the desktop pointer over the window
  // A key (a virtual-key number; 1, 2 and 4 the mouse buttons) is down now,
  // or was pressed since the previous question about it: a tap between two
  // frames is seen once. A headless window has no keys down.
  bool IsVirtualKeyDown(int32_t virtualKey);
  GameWindow_GameMode* GetModes() { return mpModes.get(); }
  void ReleaseModes();                                 // drops the modes; the window stays

  // Mouse devices and the pointer. While multiple cursors are on, the
  // devices are the raw mice (RawMouseInput), each driving its own cursor;
  // otherwise the desktop mouse is the one device, driving cursor 0.
  // Device 0's position is the controller cursor's while the joystick is
  // switched to cursor mode. A headless window keeps a pointer position of
  // its own, which SetMousePosition moves.
  int32_t GetMouseCount() const;                       // raw mice while multiple cursors are on, else 1
  int32_t GetMouseId(int32_t index) const;             // the cursor device index drives
  int32_t FindMouseIndex(int32_t mouseId) const;       // -1 for an id no mouse has
  void GetMousePosition(int32_t index, int32_t& x, int32_t& y) const;  // client pixels
  void SetMousePosition(int32_t mouseId, int32_t x, int32_t y);        // moves that device
  void GetSystemCursorPosition(int32_t& x, int32_t& y) const;  // the desktop pointer, client pixels
  void SetSystemCursorPosition(int32_t x, int32_t y);  // moves it there; no move is reported
  void SetCapture(bool capture);                       // mouse input keeps coming outside the window
  static bool HasMouseCapture();                       // a window holds the mouse capture
  // Raw input. While registered, every move, button and wheel input of the
  // desktop window also comes as an input message whose handle reads the
  // raw input back (the last kMaxRawInputs are kept).
  static void RegisterRawInput(bool registered);
  static bool IsRawInputRegistered();
  static bool GetRawInputData(int64_t handle, RawInput& out);  // false for a handle not kept
  static int64_t PostRawInput(const RawInput& input);  // keeps it and posts its message; its handle
  void ClipCursor(bool confine);                       // confines the pointer to the game viewport
  void ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom);  // client pixels
  void TrackMouseLeave() {}                            // the display backend always reports leaving
  void RenderOverlay(void* renderContext);             // the mode draws into the frame's view (a RenderView*): the cursors

  // Conversions over the current window; zeros without one. "Window size"
  // is the render device's (RenderDevice::GetWindowSize).
  static void NormalizeIntPoint(int32_t x, int32_t y, float& outX, float& outY);
  static void NormalizePoint(float x, float y, float& outX, float& outY);            // over the window size
  static void NormalizedToWindowPixels(float fx, float fy, int32_t& outX, int32_t& outY);  // window size, truncated
  static void NormalizedToClient(float fx, float fy, int32_t& outX, int32_t& outY);  // client size, truncated
  static void GetMousePositionNormalized(int32_t index, float& outX, float& outY);
  // Picking through the selectables. enabledOnly: game-selectable agents
  // only; a scene limits the search to it (null: every scene).
  // The agent under a window position; null unless the current game window is active.
  static Agent* PickAt(int32_t x, int32_t y, bool enabledOnly, const Ptr<Scene>& scene = nullptr);
  static Agent* PickAtEx(float x, float y, bool enabledOnly, const Ptr<Scene>& scene);  // logical point, any window
  static void PickAllAt(PickHitSet& out, float x, float y, bool enabledOnly, const Ptr<Scene>& scene);  // nearest first
  static Agent* PickUnderCursor(int32_t cursorIndex, bool enabledOnly);  // null for an unknown cursor
  static bool HitTestAgent(Agent* agent, float x, float y);              // its box under a logical point
  static bool HitTestAgentUnderCursor(Agent* agent, int32_t cursorIndex);  // its box under that cursor
  static bool HitTestAgentBounds(Agent* agent, float x, float y);        // its box's screen outline holds a logical point

  // The window's own message handling (close, destroy, size, Alt keys,
  // activation); everything else goes to the current message mode.
  void ProcessMessage(const WindowMessage& message);
  void OnExitSizeMove();                               // end of a move or resize by the user

  // The main thread's message queue; the desktop window's input joins it as it is read.
  static void PostMessage(const WindowMessage& message);  // appends
  static void PostQuitMessage(int32_t code);               // appends the quit message
  static bool PeekMessage(WindowMessage& out);             // takes the oldest; false when none
  static void WaitMessage();                               // until a message is queued, at most kFrameWaitMs
  static void ClearMessages();                             // drops every queued message
  static void PostBackendEvent(const WindowShim::Event& event);  // the desktop window's input as messages
  WindowShim::WindowBackend* GetBackend() { return mpBackend.get(); }  // null when headless

  // SIGINT and SIGTERM post the current window's close message.
  static bool InstallCloseSignals();                       // false when the handlers cannot be set
  static void RemoveCloseSignals();                        // the default actions again

 private:
  static uintptr_t sNextHandle;
  uintptr_t mHandle = 0;
  bool mbVisible = false;
  bool mbSystemCursorVisible = true;
  bool mbFullscreenStyle = false;
  bool mbMouseCaptured = false;
  int32_t mHeadlessMouseX = 0, mHeadlessMouseY = 0;   // the pointer of a window without a display
  std::bitset<256> mPressedSinceAsked;                 // key-downs read since the key was last asked about
  Rect mWindowRect;
  Rect mClientRect;
  String mTitle;
  std::unique_ptr<GameWindow_GameMode> mpModes;
  std::unique_ptr<WindowShim::WindowBackend> mpBackend;
};
