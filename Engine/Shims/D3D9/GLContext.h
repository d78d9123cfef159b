// GLContext: the one way the engine, its tests and its tools make an OpenGL
// context: 3.3 core, in an SDL window made with SDL_WINDOW_OPENGL when the
// handle names one, else headless (EGL without a config on Mesa's
// surfaceless platform, which renders with llvmpipe and needs no display).
//
// Before any context is made the software driver is loaded and pinned in
// memory: Mesa unloads it at exit and leaves a leak that LeakSanitizer cannot
// attribute; keeping it loaded makes sanitizer runs clean.
//
// Threads: a new context is current on the calling thread. A context is
// current on one thread at a time: ReleaseCurrent on the old thread before
// MakeCurrent on the new one.
#pragma once

#include <memory>
#include <string>

#include "D3D9/D3D9Types.h"

namespace D3D9Shim {

class GLContext {
 public:
  // window: an SDL window id (0 or unknown: headless). Null on failure, with
  // the reason in *error when error is not null.
  static std::unique_ptr<GLContext> Create(HWND window, std::string* error);
  virtual ~GLContext() = default;

  virtual bool MakeCurrent() = 0;
  virtual void ReleaseCurrent() = 0;
  virtual bool IsHeadless() const = 0;
  virtual void SwapBuffers() = 0;                                 // the window's; nothing headless
  virtual void SetSwapInterval(int interval) = 0;                 // the window's; nothing headless
  virtual bool GetDrawableSize(int& width, int& height) const = 0; // the window's; false headless
  virtual const std::string& Renderer() const = 0;                // GL_RENDERER

 protected:
  GLContext() = default;
};

// Loads and pins the software GL driver (idempotent).
void PinGLDriver();

}  // namespace D3D9Shim
