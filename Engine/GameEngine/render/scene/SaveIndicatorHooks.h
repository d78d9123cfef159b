// SaveIndicatorHooks: how the scene frame reaches the save indicator, which
// the save system above it owns: whether the indicator shows, and drawing it
// into the window's overlay pass. The game-logic subsystem fills the record at
// start-up (InstallSaveIndicatorHooks).
//
// A null entry answers as if there were no save system: the indicator never
// shows and draws nothing.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests), read while
// a frame is recorded.
#pragma once

class RenderPass;

struct SaveIndicatorHooks {
  bool (*mpIsVisible)() = nullptr;
  void (*mpDraw)(RenderPass* pass) = nullptr;   // null pass: nothing
};

SaveIndicatorHooks& GetSaveIndicatorHooks();   // the one record

namespace SaveIndicatorHook {
bool IsVisible();                              // false while unfilled
void Draw(RenderPass* pass);                   // nothing while unfilled
}  // namespace SaveIndicatorHook
