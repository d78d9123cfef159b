// What animation asks of the chores (AnimationChoreHooks): reading a chore
// track's set-up context for an animation, the chore a controller plays, and
// the agents' style modules (InstallAnimationChoreHooks in ChoreInst.h).
#include "animation/playback/Animation.h"
#include "animation/playback/AnimationChoreHooks.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/Style.h"

namespace {

// Returns false, leaving the request untouched, when the context has no agent instance to receive
// values.
bool ReadAddToChoreContext(void* pContext, AnimationAddToChoreRequest& request) {
  AddToChoreContext& context = *static_cast<AddToChoreContext*>(pContext);
  if (!context.mpAgentInst) return false;
  // The context is captured by reference, so this function may only be called while the chore's
  // set-up context is still alive.
  request.mAddAnimatedValue = [&context](AnimationValueInterfaceBase* value) {
    return context.mpAgentInst->AddValue(context, value);
  };
  // Without a track the flags read as 0.
  request.mResourceFlags = context.mpResource ? context.mpResource->mFlags.mFlags : 0u;
  request.mpController = context.mpController;
  request.mbSkipConstantValues =
      context.mpController && context.mpController->HasFlag(PlaybackController::eSkipConstantValues);
  return true;
}

// The ChoreInst is found as object data on the controller, where Chore::CreateInstance and the
// nested start put it. A controller that plays no chore gives null.
const HandleBase* ChoreOfController(PlaybackController* controller) {
  ChoreInst* inst = controller->GetObjData<ChoreInst>(Symbol());
  return inst ? &inst->GetChoreHandle() : nullptr;
}

bool HasStyle(Agent* agent) { return Style::FindForAgent(agent) != nullptr; }

// False for an agent without a style or for a null value; the style receives only the value's
// name.
bool StyleAddAnimatedValue(Agent* agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
  Style* style = Style::FindForAgent(agent);
  return style && value && style->AddAnimatedValue(Ptr<PlaybackController>(controller), value->mName);
}

void StyleRemoveValuesOf(Agent* agent, PlaybackController* controller) {
  if (Style* style = Style::FindForAgent(agent)) style->RemoveValuesOf(controller);
}

}  // namespace

// Assigning the entries again stores the same addresses, so a repeated call is harmless.
void InstallAnimationChoreHooks() {
  AnimationChoreHooks& hooks = GetAnimationChoreHooks();
  hooks.mpReadAddToChoreContext = &ReadAddToChoreContext;
  hooks.mpChoreOfController = &ChoreOfController;
  hooks.mpHasStyle = &HasStyle;
  hooks.mpStyleAddAnimatedValue = &StyleAddAnimatedValue;
  hooks.mpStyleRemoveValuesOf = &StyleRemoveValuesOf;
}
