// WindowPicking: the game window's agent picks, as the agent script functions
// and the cursor drawing ask for them. The picks belong to the window (they
// hold only while it is the active window, and they know where its cursors
// are), so the window hands them over when it is made; until then no pick
// finds an agent and no hit test succeeds.
//
// Points are window pixels (PickAt) or logical screen coordinates, 0 to 1
// across the game viewport (the Logical forms). enabledOnly: game-selectable
// agents only; a scene limits the search to it (null: every scene).
//
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "handles/Ptr.h"
#include "scene/PickHit.h"
#include "scene/SceneForward.h"

class WindowPicking {
 public:
  struct Hooks {
    Agent* (*mpPickAt)(int32_t x, int32_t y, bool enabledOnly, const Ptr<Scene>& scene) = nullptr;
    Agent* (*mpPickAtLogical)(float x, float y, bool enabledOnly, const Ptr<Scene>& scene) = nullptr;
    void (*mpPickAllAtLogical)(PickHitSet& out, float x, float y, bool enabledOnly, const Ptr<Scene>& scene) = nullptr;
    Agent* (*mpPickUnderCursor)(int32_t cursorIndex, bool enabledOnly) = nullptr;
    bool (*mpHitTestAgent)(Agent* agent, float x, float y) = nullptr;
    bool (*mpHitTestAgentUnderCursor)(Agent* agent, int32_t cursorIndex) = nullptr;
  };
  static void SetHooks(const Hooks& hooks);                   // by the game window

  static Agent* PickAt(int32_t x, int32_t y, bool enabledOnly, const Ptr<Scene>& scene = nullptr);  // null unless the window is active
  static Agent* PickAtLogical(float x, float y, bool enabledOnly, const Ptr<Scene>& scene);
  static void PickAllAtLogical(PickHitSet& out, float x, float y, bool enabledOnly, const Ptr<Scene>& scene);  // nearest first
  static Agent* PickUnderCursor(int32_t cursorIndex, bool enabledOnly);  // null for an unknown cursor
  static bool HitTestAgent(Agent* agent, float x, float y);   // its selection box under a logical point
  static bool HitTestAgentUnderCursor(Agent* agent, int32_t cursorIndex);  // its box under that cursor
};
