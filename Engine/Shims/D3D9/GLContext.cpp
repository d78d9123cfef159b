/*
 * Makes and owns OpenGL 3.3 core contexts of two kinds behind one interface: one drawing to an SDL
 * window, the other on EGL with no surface at all. The factory at the end pins the driver, picks
 * the kind from the window handle, runs that class's Create and checks the version while the new
 * context is still current. Headless contexts share one counted EGL display under a mutex, whereas
 * a window context keeps only the window's id. A failed Create leaves its object half built, and
 * the destructor frees whatever was obtained.
 */
#include "D3D9/GLContext.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <mutex>

namespace D3D9Shim {

namespace {

constexpr const char* kSoftwareDriver = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

// Matches whole words in a space-separated list, since a plain substring search would accept a
// longer name: EGL_KHR_image is found inside EGL_KHR_image_base, but the next character is '_', so
// the search moves on. A null list, which EGL gives when a query fails, counts as holding nothing.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

std::string ReadRenderer() {
  const GLubyte* text = glGetString(GL_RENDERER);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// The surfaceless EGL display is shared by every headless context in the
// process; it is terminated when the last of them goes.
std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
int gDisplayUsers = 0;

// Every success adds one user that a ReleaseDisplay must take away; a failure adds none. With two
// contexts the count goes 1, 2, then back 1, 0, and only the last step terminates the display. A
// later call initialises it afresh.
EGLDisplay AcquireDisplay(std::string* error) {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  if (gDisplayUsers > 0) {
    ++gDisplayUsers;
    return gDisplay;
  }
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    *error = "EGL has no surfaceless platform";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    *error = "the surfaceless EGL display does not initialise";
    return EGL_NO_DISPLAY;
  }
  gDisplay = display;
  gDisplayUsers = 1;
  return display;
}

void ReleaseDisplay() {
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  if (--gDisplayUsers == 0) {
    eglTerminate(gDisplay);
    gDisplay = EGL_NO_DISPLAY;
  }
}

class HeadlessContext final : public GLContext {
 public:
  // Also cleans up after a Create that stopped part way: each handle is released only if it was
  // obtained. The context goes before the display reference, because giving up the last reference
  // terminates the display the context belongs to.
  ~HeadlessContext() override {
    if (mContext != EGL_NO_CONTEXT) {
      if (eglGetCurrentContext() == mContext) eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(mDisplay, mContext);
    }
    if (mDisplay != EGL_NO_DISPLAY) ReleaseDisplay();
  }

  bool Create(std::string* error) {
    mDisplay = AcquireDisplay(error);
    if (mDisplay == EGL_NO_DISPLAY) return false;
    const char* extensions = eglQueryString(mDisplay, EGL_EXTENSIONS);
    // Either extension allows the EGL_NO_CONFIG_KHR below; with no surface to draw to there is no
    // pixel format to choose.
    if (!HasExtension(extensions, "EGL_KHR_no_config_context") &&
        !HasExtension(extensions, "EGL_MESA_configless_context")) {
      *error = "EGL cannot make a context without a config";
      return false;
    }
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
      *error = "EGL cannot make a context current without a surface";
      return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      *error = "EGL has no desktop OpenGL";
      return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    mContext = eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (mContext == EGL_NO_CONTEXT) {
      *error = "EGL refused an OpenGL 3.3 core context";
      return false;
    }
    // ReadRenderer and the version check in GLContext::Create both read the current context.
    if (!MakeCurrent()) {
      *error = "the EGL context cannot be made current";
      return false;
    }
    mRenderer = ReadRenderer();
    return true;
  }

  bool MakeCurrent() override {
    // The bound API is per-thread state in EGL and starts as OpenGL ES, so it is bound again here
    // in case the context has moved to a thread that never ran Create.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext) == EGL_TRUE;
  }
  void ReleaseCurrent() override {
    if (eglGetCurrentContext() == mContext) eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  bool IsHeadless() const override { return true; }
  void SwapBuffers() override {}
  void SetSwapInterval(int) override {}
  bool GetDrawableSize(int&, int&) const override { return false; }
  const std::string& Renderer() const override { return mRenderer; }

 private:
  EGLDisplay mDisplay = EGL_NO_DISPLAY;
  EGLContext mContext = EGL_NO_CONTEXT;
  std::string mRenderer;
};

// The window is looked up by id at each use: if the game window goes before
// the context, the context stops drawing instead of touching a freed window.
class WindowContext final : public GLContext {
 public:
  explicit WindowContext(Uint32 windowId) : mWindowId(windowId) {}
  ~WindowContext() override {
    if (mContext != nullptr) {
      if (SDL_GL_GetCurrentContext() == mContext) SDL_GL_MakeCurrent(Window(), nullptr);
      SDL_GL_DeleteContext(mContext);
    }
  }

  bool Create(std::string* error) {
    SDL_Window* window = Window();
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
      *error = "the window was made without OpenGL";
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // SDL reads the attributes at this call, and makes the new context current on success.
    mContext = SDL_GL_CreateContext(window);
    if (mContext == nullptr) {
      *error = std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError();
      return false;
    }
    mRenderer = ReadRenderer();
    return true;
  }

  bool MakeCurrent() override {
    SDL_Window* window = Window();
    return window != nullptr && SDL_GL_MakeCurrent(window, mContext) == 0;
  }
  void ReleaseCurrent() override {
    if (SDL_GL_GetCurrentContext() == mContext) SDL_GL_MakeCurrent(Window(), nullptr);
  }
  bool IsHeadless() const override { return false; }
  void SwapBuffers() override {
    if (SDL_Window* window = Window()) SDL_GL_SwapWindow(window);
  }
  void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
  bool GetDrawableSize(int& width, int& height) const override {
    SDL_Window* window = Window();
    if (window == nullptr) return false;
    SDL_GL_GetDrawableSize(window, &width, &height);
    return width > 0 && height > 0;
  }
  const std::string& Renderer() const override { return mRenderer; }

 private:
  SDL_Window* Window() const { return SDL_GetWindowFromID(mWindowId); }

  Uint32 mWindowId;
  SDL_GLContext mContext = nullptr;
  std::string mRenderer;
};

}  // namespace

// call_once makes threads that arrive together wait for the one load. Its result is not examined,
// so context creation goes on even where the driver file is absent.
void PinGLDriver() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept for the whole process on purpose: see the header.
    dlopen(kSoftwareDriver, RTLD_NOW | RTLD_NODELETE);
  });
}

std::unique_ptr<GLContext> GLContext::Create(HWND window, std::string* error) {
  std::string reason;
  PinGLDriver();
  std::unique_ptr<GLContext> made;
  // SDL ids are 32 bits wide: without the range check a handle of 0x100000001 would be cut to 1
  // and could name an unrelated window.
  const bool hasWindow = window != 0 && window <= 0xFFFFFFFFu && SDL_WasInit(SDL_INIT_VIDEO) != 0 &&
                         SDL_GetWindowFromID(static_cast<Uint32>(window)) != nullptr;
  // The choice is final: a window that exists but cannot take a context gives null, not a headless
  // context.
  if (hasWindow) {
    auto context = std::make_unique<WindowContext>(static_cast<Uint32>(window));
    if (context->Create(&reason)) made = std::move(context);
  } else {
    auto context = std::make_unique<HeadlessContext>();
    if (context->Create(&reason)) made = std::move(context);
  }
  // epoxy reports the version as major * 10 + minor, so 3.3 is 33.
  if (made != nullptr && epoxy_gl_version() < 33) {
    reason = "the GL context is older than 3.3";
    made.reset();
  }
  if (made == nullptr && error != nullptr) *error = reason;
  return made;
}

}  // namespace D3D9Shim
