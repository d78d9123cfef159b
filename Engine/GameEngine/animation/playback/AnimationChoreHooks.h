// AnimationChoreHooks: how animation reaches the chores and acting that stand
// above it: an animation added to a chore track takes its request from the
// chore's set-up context, a controller names the chore it plays, and an
// agent's animation manager hands style values to the agent's style module.
// The chore subsystem fills the record at start-up
// (InstallAnimationChoreHooks).
//
// A null entry answers as if there were no chores: no set-up context can be
// read (the animation's add-to-chore operation fails), no controller plays a
// chore, and no agent has a style module (its style values are ignored).
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests).
#pragma once

class Agent;
class AnimationValueInterfaceBase;
class HandleBase;
class PlaybackController;
struct AnimationAddToChoreRequest;

struct AnimationChoreHooks {
  // Fills the request from a chore's set-up context (its track, agent and
  // controller); false when the context has no agent to add values to.
  bool (*mpReadAddToChoreContext)(void* context, AnimationAddToChoreRequest& request) = nullptr;
  // The chore handle of the chore instance the controller carries; null without one.
  const HandleBase* (*mpChoreOfController)(PlaybackController* controller) = nullptr;
  // The agent's style module: whether there is one, taking a style value
  // (true when taken), and dropping the values of a controller.
  bool (*mpHasStyle)(Agent* agent) = nullptr;
  bool (*mpStyleAddAnimatedValue)(Agent* agent, PlaybackController* controller, AnimationValueInterfaceBase* value) = nullptr;
  void (*mpStyleRemoveValuesOf)(Agent* agent, PlaybackController* controller) = nullptr;
};

AnimationChoreHooks& GetAnimationChoreHooks();   // the one record
