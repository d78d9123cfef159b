// WindowPicking: the window's picks, or none before the window hands them over.
#include "scene/WindowPicking.h"

namespace {

// Every pointer starts null by constant initialization, so a pick made even during static
// construction takes the empty answer. Each forwarder tests only its own pointer, so a partly
// filled set is valid.
WindowPicking::Hooks gWindowPickingHooks;

}  // namespace

// Copies the whole set over the old one: a pointer left null in hooks switches that pick off
// again, and a default Hooks switches off all of them.
void WindowPicking::SetHooks(const Hooks& hooks) { gWindowPickingHooks = hooks; }

Agent* WindowPicking::PickAt(int32_t x, int32_t y, bool enabledOnly, const Ptr<Scene>& scene) {
  return gWindowPickingHooks.mpPickAt ? gWindowPickingHooks.mpPickAt(x, y, enabledOnly, scene) : nullptr;
}

Agent* WindowPicking::PickAtLogical(float x, float y, bool enabledOnly, const Ptr<Scene>& scene) {
  return gWindowPickingHooks.mpPickAtLogical ? gWindowPickingHooks.mpPickAtLogical(x, y, enabledOnly, scene) : nullptr;
}

void WindowPicking::PickAllAtLogical(PickHitSet& out, float x, float y, bool enabledOnly, const Ptr<Scene>& scene) {
  // Without a hook, out is left as it came, not cleared, so hits already in it stay.
  if (gWindowPickingHooks.mpPickAllAtLogical) gWindowPickingHooks.mpPickAllAtLogical(out, x, y, enabledOnly, scene);
}

Agent* WindowPicking::PickUnderCursor(int32_t cursorIndex, bool enabledOnly) {
  return gWindowPickingHooks.mpPickUnderCursor ? gWindowPickingHooks.mpPickUnderCursor(cursorIndex, enabledOnly) : nullptr;
}

bool WindowPicking::HitTestAgent(Agent* agent, float x, float y) {
  return gWindowPickingHooks.mpHitTestAgent && gWindowPickingHooks.mpHitTestAgent(agent, x, y);
}

bool WindowPicking::HitTestAgentUnderCursor(Agent* agent, int32_t cursorIndex) {
  return gWindowPickingHooks.mpHitTestAgentUnderCursor && gWindowPickingHooks.mpHitTestAgentUnderCursor(agent, cursorIndex);
}
