// CursorDrawing: the cursor list's answers, or no cursor before it hands them over.
#include "render/device/CursorDrawing.h"

namespace {

CursorDrawing::Hooks gHooks;

}  // namespace

void CursorDrawing::SetHooks(const Hooks& hooks) { gHooks = hooks; }

bool CursorDrawing::IsVisible(int32_t index) { return gHooks.mpIsVisible && gHooks.mpIsVisible(index); }

Agent* CursorDrawing::GetRolledOverAgent(int32_t index) {
  return gHooks.mpGetRolledOverAgent ? gHooks.mpGetRolledOverAgent(index) : nullptr;
}

void CursorDrawing::RollOn(int32_t index, Agent* agent) {
  if (gHooks.mpRollOn) gHooks.mpRollOn(index, agent);
}

void CursorDrawing::RollOff(int32_t index) {
  if (gHooks.mpRollOff) gHooks.mpRollOff(index);
}

bool CursorDrawing::GetLook(int32_t index, Look& look) { return gHooks.mpGetLook && gHooks.mpGetLook(index, look); }
