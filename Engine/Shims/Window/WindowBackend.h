// WindowBackend: the desktop window the game draws into, as the engine needs
// it: create, show, title, size and position, focus, mouse capture and
// confinement, the system pointer, and the window's input as a stream of
// plain events with keys already turned into the desktop's virtual-key
// numbers (so stored key bindings mean the same key on every platform).
//
// CreateWindowBackend answers the display backend when a display can be
// opened and null otherwise; callers then run headless.
// Threads: the thread that created the backend (the main thread) only.
#pragma once

#include <cstdint>
#include <memory>

namespace WindowShim {

enum class EventKind {
  kNone,
  kClose,          // the close box or the desktop asked the window to close
  kKeyDown,        // mVirtualKey, mRepeat, mAlt
  kKeyUp,          // mVirtualKey, mAlt
  kMouseMove,      // mX, mY client pixels; mRelX, mRelY the motion since the last one
  kMouseLeave,     // the pointer left the window
  kButtonDown,     // mButton, mX, mY, mClicks (2: a double click)
  kButtonUp,       // mButton, mX, mY
  kWheel,          // mWheelSteps (positive: forward), mX, mY
  kFocusGained,
  kFocusLost,
  kResized,        // mX, mY: the new client width and height
  kMoved,          // mX, mY: the new window position
};

enum MouseButton : int32_t { kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2, kButtonX = 3 };

struct Event {
  EventKind mKind = EventKind::kNone;
  int32_t mVirtualKey = 0;   // 0 for a key without a virtual-key number
  bool mRepeat = false;      // a key-down while the key is already down
  bool mAlt = false;         // an Alt key is held
  int32_t mButton = 0;
  int32_t mClicks = 1;
  int32_t mX = 0;
  int32_t mY = 0;
  int32_t mWheelSteps = 0;
  int32_t mRelX = 0;         // a move's motion, client pixels; warps of the pointer excluded
  int32_t mRelY = 0;
  int64_t mDevice = 0;       // the mouse of a move, button or wheel event (the display tells none apart: 0)
};

struct Rect {
  int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  virtual bool Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void Destroy() = 0;                               // the window goes; safe without one
  virtual uintptr_t GetNativeHandle() const = 0;            // 0 without a window
  virtual void Show(bool show) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetTitle(const char* title) = 0;             // UTF-8
  virtual Rect GetWindowRect() const = 0;                   // screen pixels, frame included
  virtual bool GetClientSize(int32_t& width, int32_t& height) const = 0;
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;       // the frame's top-left, as GetWindowRect gives it
  // The window's look. Windowed: border and caption, not kept above other
  // windows, at its place and size from before. Full screen: no border, kept
  // on top, covering the whole display.
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool HasFocus() const = 0;                        // the window takes keyboard input
  virtual void SetFocus() = 0;
  virtual void SetCapture(bool capture) = 0;                // mouse events keep coming outside the window
  virtual void ConfineCursor(const Rect* clientRect) = 0;   // null releases the confinement
  virtual void ShowSystemCursor(bool show) = 0;
  virtual bool GetMousePosition(int32_t& x, int32_t& y) const = 0;  // client pixels
  virtual void WarpMouse(int32_t x, int32_t y) = 0;         // client pixels
  // The key of a virtual-key number is down now, as the events read so far
  // left it (1, 2 and 4: the mouse buttons, anywhere on the display).
  virtual bool IsVirtualKeyDown(int32_t virtualKey) const = 0;
  virtual bool PollEvent(Event& out) = 0;                   // false when nothing is waiting
  virtual void WaitEvent(uint32_t milliseconds) = 0;        // until an event arrives or the time is up
};

// True when the environment names a display to open.
bool HasDisplayEnvironment();

// The display backend, or null when no display can be opened.
std::unique_ptr<WindowBackend> CreateWindowBackend();

// The desktop virtual-key number of a display key (scan) code, 0 when the key has
// none; and the key code of a virtual key, 0 when no key gives it.
int32_t ScancodeToVirtualKey(int32_t scancode);
int32_t VirtualKeyToScancode(int32_t virtualKey);
// Every key code that gives a virtual key, into out (room for kMaxKeysPerVirtualKey);
// the count. The generic Shift, Control and Alt keys (16 to 18) have both
// sides; the sided ones (160 to 165) one each.
constexpr int32_t kMaxKeysPerVirtualKey = 4;
int32_t ScancodesOfVirtualKey(int32_t virtualKey, int32_t* out);

}  // namespace WindowShim
