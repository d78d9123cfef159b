// A fake desktop window for the platform tests: it keeps what the engine
// tells it (title, capture, pointer, confinement) in a State the test owns
// and answers what the test sets there.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Window/WindowBackend.h"

namespace platformtest {

// A desktop window that keeps what it is told and answers what the test sets.
class FakeWindowBackend final : public WindowShim::WindowBackend {
 public:
  struct State {
    bool mFocus = true;
    bool mCaptured = false;
    bool mCursorShown = true;
    int32_t mMouseX = 0, mMouseY = 0;
    bool mConfined = false;            // the pointer is held inside mConfineRect
    WindowShim::Rect mConfineRect;
    std::string mTitle;
    std::vector<WindowShim::Event> mEvents;
    int32_t mX = 30, mY = 30;          // the frame's top-left
    bool mFullscreen = false;
    std::set<int32_t> mKeysDown;       // virtual keys held
  };
  explicit FakeWindowBackend(State& state) : mState(state) {}

  bool Create(const char* title, int32_t, int32_t, int32_t, int32_t) override {
    mState.mTitle = title;
    return true;
  }
  void Destroy() override { mHandle = 0; }
  uintptr_t GetNativeHandle() const override { return mHandle; }
  void Show(bool show) override { mVisible = show; }
  bool IsVisible() const override { return mVisible; }
  void SetTitle(const char* title) override { mState.mTitle = title; }
  WindowShim::Rect GetWindowRect() const override { return {mState.mX, mState.mY, mState.mX + 800, mState.mY + 450}; }
  bool GetClientSize(int32_t& width, int32_t& height) const override {
    width = mWidth, height = mHeight;
    return true;
  }
  void SetClientSize(int32_t width, int32_t height) override { mWidth = width, mHeight = height; }
  void SetPosition(int32_t x, int32_t y) override { mState.mX = x, mState.mY = y; }
  void SetFullscreen(bool fullscreen) override { mState.mFullscreen = fullscreen; }
  bool HasFocus() const override { return mState.mFocus; }
  void SetFocus() override {}
  void SetCapture(bool capture) override { mState.mCaptured = capture; }
  void ConfineCursor(const WindowShim::Rect* rect) override {
    mState.mConfined = rect != nullptr;
    mState.mConfineRect = rect ? *rect : WindowShim::Rect{};
  }
  void ShowSystemCursor(bool show) override { mState.mCursorShown = show; }
  bool GetMousePosition(int32_t& x, int32_t& y) const override {
    x = mState.mMouseX, y = mState.mMouseY;
    return true;
  }
  void WarpMouse(int32_t x, int32_t y) override { mState.mMouseX = x, mState.mMouseY = y; }
  bool IsVirtualKeyDown(int32_t virtualKey) const override { return mState.mKeysDown.count(virtualKey) != 0; }
  bool PollEvent(WindowShim::Event& out) override {
    if (mState.mEvents.empty()) return false;
    out = mState.mEvents.front();
    mState.mEvents.erase(mState.mEvents.begin());
    return true;
  }
  void WaitEvent(uint32_t) override {}

 private:
  State& mState;
  uintptr_t mHandle = 77;
  bool mVisible = false;
  int32_t mWidth = 800, mHeight = 450;
};

}  // namespace platformtest
