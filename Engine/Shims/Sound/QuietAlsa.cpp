#include "QuietAlsa.h"

#include <dlfcn.h>

#include <mutex>

namespace SoundShim {

namespace QuietAlsaDetail {

// ALSA's error handler and its setter, as the library declares them.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

void DropError(const char*, int, const char*, int, const char*, ...) {}

struct State {
  std::mutex mLock;
  int mUsers = 0;                  // under mLock
  void* mpLibrary = nullptr;       // our reference to ALSA while silenced
  SetErrorHandler mpSet = nullptr;
};

State& Quiet() {
  static State state;
  return state;
}

}  // namespace QuietAlsaDetail

using namespace QuietAlsaDetail;

void SilenceAlsaErrors() {
  State& state = Quiet();
  std::lock_guard<std::mutex> hold(state.mLock);
  if (state.mUsers++ > 0) return;
  state.mpLibrary = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (state.mpLibrary == nullptr) return;
  state.mpSet = reinterpret_cast<SetErrorHandler>(dlsym(state.mpLibrary, "snd_lib_error_set_handler"));
  if (state.mpSet != nullptr) state.mpSet(&DropError);
}

void RestoreAlsaErrors() {
  State& state = Quiet();
  std::lock_guard<std::mutex> hold(state.mLock);
  if (state.mUsers == 0 || --state.mUsers > 0) return;
  if (state.mpSet != nullptr) state.mpSet(nullptr);  // null brings back ALSA's own handler
  state.mpSet = nullptr;
  if (state.mpLibrary != nullptr) dlclose(state.mpLibrary);
  state.mpLibrary = nullptr;
}

}  // namespace SoundShim
