// CursorDrawing: the cursor list's answers, or no cursor before it hands them over.
#include "render/device/CursorDrawing.h"

namespace {

CursorDrawing::Hooks gCursorDrawingHooks;

}  // namespace

void CursorDrawing::SetHooks(const Hooks& hooks) { gCursorDrawingHooks = hooks; }

bool CursorDrawing::IsVisible(int32_t index) { return gCursorDrawingHooks.mpIsVisible && gCursorDrawingHooks.mpIsVisible(index); }

Agent* CursorDrawing::GetRolledOverAgent(int32_t index) {
  return gCursorDrawingHooks.mpGetRolledOverAgent ? gCursorDrawingHooks.mpGetRolledOverAgent(index) : nullptr;
}

void CursorDrawing::RollOn(int32_t index, Agent* agent) {
  if (gCursorDrawingHooks.mpRollOn) gCursorDrawingHooks.mpRollOn(index, agent);
}

void CursorDrawing::RollOff(int32_t index) {
  if (gCursorDrawingHooks.mpRollOff) gCursorDrawingHooks.mpRollOff(index);
}

bool CursorDrawing::GetLook(int32_t index, Look& look) { return gCursorDrawingHooks.mpGetLook && gCursorDrawingHooks.mpGetLook(index, look); }
