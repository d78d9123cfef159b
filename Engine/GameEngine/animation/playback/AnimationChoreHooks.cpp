// AnimationChoreHooks: the one record, empty until the chores fill it.
#include "animation/playback/AnimationChoreHooks.h"

namespace {

constinit AnimationChoreHooks gAnimationChoreHooks;

}  // namespace

AnimationChoreHooks& GetAnimationChoreHooks() { return gAnimationChoreHooks; }
