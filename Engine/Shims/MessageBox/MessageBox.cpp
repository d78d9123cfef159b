// MessageBox: standard error plus a record for tests, and a real box when a
// display exists.
#include "MessageBox/MessageBox.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdio>
#include <mutex>

#include "Window/WindowBackend.h"

namespace {

std::mutex& RecordLock() {
  static std::mutex lock;
  return lock;
}

std::vector<MessageBoxRecord>& Record() {
  static std::vector<MessageBoxRecord> record;
  return record;
}

}  // namespace

void MessageBoxShow(const char* text, const char* caption) {
  const char* t = text != nullptr ? text : "";
  const char* c = caption != nullptr ? caption : "";
  fprintf(stderr, "[%s] %s\n", c, t);
  fflush(stderr);
  {
    std::lock_guard<std::mutex> guard(RecordLock());
    Record().push_back({t, c});
  }
  if (WindowShim::HasDisplayEnvironment())
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c, t, nullptr);  // returns when closed; fails quietly
}

std::vector<MessageBoxRecord> MessageBoxGetRecord() {
  std::lock_guard<std::mutex> guard(RecordLock());
  return Record();
}

void MessageBoxClearRecord() {
  std::lock_guard<std::mutex> guard(RecordLock());
  Record().clear();
}
