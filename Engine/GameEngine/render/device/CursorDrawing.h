// CursorDrawing: what the cursor drawing step (DebugDraw::DrawCursors) asks
// of the program's cursors: whether one is shown, the agent it is over, its
// roll onto and off an agent, and its look. The cursors belong to the
// program, which hands these over when its cursor list comes into being;
// until then no cursor is shown. The number of cursors and their positions
// come from ProgramServices.
//
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "handles/Handle.h"
#include "render/device/R7Texture.h"

class Agent;

class CursorDrawing {
 public:
  struct Look {
    Handle<R7Texture> mhTexture;                               // may be unloaded or empty
    float mOffsetX = 0.0f, mOffsetY = 0.0f;                    // pixels
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mSize = 0.0f;                                        // the square's side, pixels
  };
  struct Hooks {
    bool (*mpIsVisible)(int32_t index) = nullptr;
    Agent* (*mpGetRolledOverAgent)(int32_t index) = nullptr;
    void (*mpRollOn)(int32_t index, Agent* agent) = nullptr;
    void (*mpRollOff)(int32_t index) = nullptr;
    bool (*mpGetLook)(int32_t index, Look& look) = nullptr;
  };
  static void SetHooks(const Hooks& hooks);                    // by the cursor list

  // Every call naming no cursor answers false or null and changes nothing.
  static bool IsVisible(int32_t index);
  static Agent* GetRolledOverAgent(int32_t index);             // null once that agent is gone
  static void RollOn(int32_t index, Agent* agent);             // only an agent with a rollover attachment is taken
  static void RollOff(int32_t index);                          // the callback or the default look
  static bool GetLook(int32_t index, Look& look);
};
