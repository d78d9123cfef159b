// AnimationChoreHooks: the one record, empty until the chores fill it.
#include "animation/playback/AnimationChoreHooks.h"

namespace {

constinit AnimationChoreHooks gHooks;

}  // namespace

AnimationChoreHooks& GetAnimationChoreHooks() { return gHooks; }
