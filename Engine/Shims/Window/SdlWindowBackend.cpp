// The display backend of WindowBackend, on SDL's video subsystem.
#include <SDL2/SDL.h>

#include <cstdlib>

#include "D3D9/GLContext.h"
#include "Window/WindowBackend.h"

namespace WindowShim {
namespace {

class SdlWindowBackend final : public WindowBackend {
 public:
  SdlWindowBackend() = default;
  ~SdlWindowBackend() override {
    Destroy();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) override {
    if (mpWindow != nullptr) return true;
    // A fixed-size window with a border and a close box, hidden until shown.
    // The render device draws into it with OpenGL, which needs the GL flag at
    // creation; a display without GL still gets a window (the device then
    // renders headless).
    // A GL window loads the GL driver; pinned first, as for every GL context,
    // so that its unloading at exit leaves nothing for LeakSanitizer.
    D3D9Shim::PinGLDriver();
    mpWindow = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (mpWindow == nullptr) mpWindow = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN);
    if (mpWindow == nullptr) return false;
    mWindowId = SDL_GetWindowID(mpWindow);
    return true;
  }

  void Destroy() override {
    if (mpWindow == nullptr) return;
    SDL_DestroyWindow(mpWindow);
    mpWindow = nullptr;
    mWindowId = 0;
  }

  uintptr_t GetNativeHandle() const override { return mWindowId; }

  void Show(bool show) override {
    if (mpWindow == nullptr) return;
    if (show) {
      SDL_ShowWindow(mpWindow);
      SDL_RaiseWindow(mpWindow);
    } else {
      SDL_HideWindow(mpWindow);
    }
  }

  bool IsVisible() const override {
    return mpWindow != nullptr && (SDL_GetWindowFlags(mpWindow) & SDL_WINDOW_SHOWN) != 0;
  }

  void SetTitle(const char* title) override {
    if (mpWindow != nullptr) SDL_SetWindowTitle(mpWindow, title);
  }

  Rect GetWindowRect() const override {
    Rect rect;
    if (mpWindow == nullptr) return rect;
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(mpWindow, &x, &y);
    SDL_GetWindowSize(mpWindow, &w, &h);
    SDL_GetWindowBordersSize(mpWindow, &top, &left, &bottom, &right);  // zero without decorations
    rect.mLeft = x - left;
    rect.mTop = y - top;
    rect.mRight = x + w + right;
    rect.mBottom = y + h + bottom;
    return rect;
  }

  bool GetClientSize(int32_t& width, int32_t& height) const override {
    if (mpWindow == nullptr) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(mpWindow, &w, &h);
    width = w;
    height = h;
    return true;
  }

  void SetClientSize(int32_t width, int32_t height) override {
    if (mpWindow != nullptr && width > 0 && height > 0) SDL_SetWindowSize(mpWindow, width, height);
  }

  void SetPosition(int32_t x, int32_t y) override {
    if (mpWindow == nullptr) return;
    // SDL places the client area; the frame's top-left is what was asked.
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(mpWindow, &top, &left, nullptr, nullptr);
    SDL_SetWindowPosition(mpWindow, x + left, y + top);
  }

  // Full screen is a borderless top-most window over the whole display: it
  // needs no window manager to honour it (a bare X server has none) and no
  // change of the display's mode, since the device scales its back buffer
  // to the window. The windowed place and size come back on leaving it.
  void SetFullscreen(bool fullscreen) override {
    if (mpWindow == nullptr || fullscreen == mbFullscreen) return;
    if (fullscreen) {
      SDL_GetWindowPosition(mpWindow, &mWindowedX, &mWindowedY);
      SDL_GetWindowSize(mpWindow, &mWindowedWidth, &mWindowedHeight);
      SDL_Rect bounds{0, 0, 0, 0};
      const int display = SDL_GetWindowDisplayIndex(mpWindow);
      if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
      SDL_SetWindowBordered(mpWindow, SDL_FALSE);
      SDL_SetWindowAlwaysOnTop(mpWindow, SDL_TRUE);
      SDL_SetWindowPosition(mpWindow, bounds.x, bounds.y);
      SDL_SetWindowSize(mpWindow, bounds.w, bounds.h);
      SDL_RaiseWindow(mpWindow);
    } else {
      SDL_SetWindowAlwaysOnTop(mpWindow, SDL_FALSE);
      SDL_SetWindowBordered(mpWindow, SDL_TRUE);
      SDL_SetWindowSize(mpWindow, mWindowedWidth, mWindowedHeight);
      SDL_SetWindowPosition(mpWindow, mWindowedX, mWindowedY);
    }
    mbFullscreen = fullscreen;
  }

  bool HasFocus() const override {
    return mpWindow != nullptr && (SDL_GetWindowFlags(mpWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

  void SetFocus() override {
    if (mpWindow != nullptr) SDL_SetWindowInputFocus(mpWindow);
  }

  void SetCapture(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

  void ConfineCursor(const Rect* clientRect) override {
    if (mpWindow == nullptr) return;
    if (clientRect == nullptr) {
      SDL_SetWindowMouseRect(mpWindow, nullptr);
      return;
    }
    const SDL_Rect rect = {clientRect->mLeft, clientRect->mTop, clientRect->mRight - clientRect->mLeft,
                           clientRect->mBottom - clientRect->mTop};
    SDL_SetWindowMouseRect(mpWindow, &rect);
  }

  void ShowSystemCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

  bool GetMousePosition(int32_t& x, int32_t& y) const override {
    if (mpWindow == nullptr) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(mpWindow, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
    return true;
  }

  void WarpMouse(int32_t x, int32_t y) override {
    if (mpWindow == nullptr) return;
    SDL_WarpMouseInWindow(mpWindow, x, y);
    // The move the warp itself reports is no motion of the mouse.
    mPointerX = x;
    mPointerY = y;
    mbPointerKnown = true;
  }

  bool IsVirtualKeyDown(int32_t virtualKey) const override {
    // The mouse buttons are asked of the display: they count outside the window too.
    const uint32_t buttons = virtualKey == 1 || virtualKey == 2 || virtualKey == 4
                                 ? SDL_GetGlobalMouseState(nullptr, nullptr)
                                 : 0;
    if (virtualKey == 1) return (buttons & SDL_BUTTON_LMASK) != 0;
    if (virtualKey == 2) return (buttons & SDL_BUTTON_RMASK) != 0;
    if (virtualKey == 4) return (buttons & SDL_BUTTON_MMASK) != 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    int32_t scancodes[kMaxKeysPerVirtualKey];
    const int32_t found = ScancodesOfVirtualKey(virtualKey, scancodes);
    for (int32_t i = 0; i < found; ++i)
      if (scancodes[i] >= 0 && scancodes[i] < count && state[scancodes[i]] != 0) return true;
    return false;
  }

  bool PollEvent(Event& out) override {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
      if (Translate(event, out)) return true;
    return false;
  }

  void WaitEvent(uint32_t milliseconds) override {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds)) != 0) SDL_PushEvent(&event);  // keep it queued
  }

 private:
  // One SDL event as a window event; false for events of no interest.
  bool Translate(const SDL_Event& event, Event& out) {
    out = Event();
    switch (event.type) {
      case SDL_QUIT:
        out.mKind = EventKind::kClose;
        return true;
      case SDL_WINDOWEVENT:
        if (event.window.windowID != mWindowId) return false;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE: out.mKind = EventKind::kClose; return true;
          case SDL_WINDOWEVENT_LEAVE: out.mKind = EventKind::kMouseLeave; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: out.mKind = EventKind::kFocusGained; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: out.mKind = EventKind::kFocusLost; return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.mKind = EventKind::kResized;
            out.mX = event.window.data1;
            out.mY = event.window.data2;
            return true;
          case SDL_WINDOWEVENT_MOVED:
            out.mKind = EventKind::kMoved;
            out.mX = event.window.data1;
            out.mY = event.window.data2;
            return true;
          default: return false;
        }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.mKind = event.type == SDL_KEYDOWN ? EventKind::kKeyDown : EventKind::kKeyUp;
        out.mVirtualKey = ScancodeToVirtualKey(event.key.keysym.scancode);
        out.mRepeat = event.key.repeat != 0;
        out.mAlt = (event.key.keysym.mod & KMOD_ALT) != 0;
        return true;
      case SDL_MOUSEMOTION:
        out.mKind = EventKind::kMouseMove;
        out.mX = event.motion.x;
        out.mY = event.motion.y;
        out.mRelX = mbPointerKnown ? event.motion.x - mPointerX : event.motion.xrel;
        out.mRelY = mbPointerKnown ? event.motion.y - mPointerY : event.motion.yrel;
        out.mDevice = event.motion.which;
        mPointerX = event.motion.x;
        mPointerY = event.motion.y;
        mbPointerKnown = true;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int32_t button = -1;
        switch (event.button.button) {
          case SDL_BUTTON_LEFT: button = kButtonLeft; break;
          case SDL_BUTTON_RIGHT: button = kButtonRight; break;
          case SDL_BUTTON_MIDDLE: button = kButtonMiddle; break;
          case SDL_BUTTON_X1: case SDL_BUTTON_X2: button = kButtonX; break;
          default: return false;
        }
        out.mKind = event.type == SDL_MOUSEBUTTONDOWN ? EventKind::kButtonDown : EventKind::kButtonUp;
        out.mButton = button;
        out.mClicks = event.button.clicks;
        out.mX = event.button.x;
        out.mY = event.button.y;
        out.mDevice = event.button.which;
        return true;
      }
      case SDL_MOUSEWHEEL: {
        int32_t steps = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps == 0) return false;
        out.mKind = EventKind::kWheel;
        out.mWheelSteps = steps;
        out.mDevice = event.wheel.which;
        GetMousePosition(out.mX, out.mY);
        return true;
      }
      default:
        return false;
    }
  }

  SDL_Window* mpWindow = nullptr;
  uint32_t mWindowId = 0;
  bool mbFullscreen = false;
  int mWindowedX = 0, mWindowedY = 0, mWindowedWidth = 0, mWindowedHeight = 0;  // kept while full screen
  int32_t mPointerX = 0, mPointerY = 0;  // where the last move or warp left the pointer
  bool mbPointerKnown = false;
};

}  // namespace

bool HasDisplayEnvironment() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

std::unique_ptr<WindowBackend> CreateWindowBackend() {
  if (!HasDisplayEnvironment()) return nullptr;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the engine's own close signals stay in force
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return std::make_unique<SdlWindowBackend>();
}

}  // namespace WindowShim
