// WindowPicking: the window's picks, or none before the window hands them over.
#include "scene/WindowPicking.h"

namespace {

WindowPicking::Hooks gHooks;

}  // namespace

void WindowPicking::SetHooks(const Hooks& hooks) { gHooks = hooks; }

Agent* WindowPicking::PickAt(int32_t x, int32_t y, bool enabledOnly, const Ptr<Scene>& scene) {
  return gHooks.mpPickAt ? gHooks.mpPickAt(x, y, enabledOnly, scene) : nullptr;
}

Agent* WindowPicking::PickAtLogical(float x, float y, bool enabledOnly, const Ptr<Scene>& scene) {
  return gHooks.mpPickAtLogical ? gHooks.mpPickAtLogical(x, y, enabledOnly, scene) : nullptr;
}

void WindowPicking::PickAllAtLogical(PickHitSet& out, float x, float y, bool enabledOnly, const Ptr<Scene>& scene) {
  if (gHooks.mpPickAllAtLogical) gHooks.mpPickAllAtLogical(out, x, y, enabledOnly, scene);
}

Agent* WindowPicking::PickUnderCursor(int32_t cursorIndex, bool enabledOnly) {
  return gHooks.mpPickUnderCursor ? gHooks.mpPickUnderCursor(cursorIndex, enabledOnly) : nullptr;
}

bool WindowPicking::HitTestAgent(Agent* agent, float x, float y) {
  return gHooks.mpHitTestAgent && gHooks.mpHitTestAgent(agent, x, y);
}

bool WindowPicking::HitTestAgentUnderCursor(Agent* agent, int32_t cursorIndex) {
  return gHooks.mpHitTestAgentUnderCursor && gHooks.mpHitTestAgentUnderCursor(agent, cursorIndex);
}
