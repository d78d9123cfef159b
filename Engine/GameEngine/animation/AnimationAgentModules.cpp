/*
 * Connects the scene layer to skeletons and playback controllers through function pointers.
 * Registration sets the creation function for the skeleton step and fills the shared hook table,
 * and the functions here then run when called through that table. Joint lookups start from the
 * agent's SkeletonInstance and controller queries from the AnimationManager on its node; an agent
 * without one gets an empty answer rather than an error. Retiming and deletion work on
 * PlaybackController's own static functions instead, not through an agent.
 */
#include "animation/AnimationAgentModules.h"

#include <cstdint>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneAnimationHooks.h"
#include "script/Lua.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptPropertyValues.h"

namespace {

SklNodeData* FindSkeletonNode(const Agent& agent, const Symbol& name) {
  SkeletonInstance* skeleton = SkeletonInstance::FindOn(&agent);
  return skeleton ? skeleton->FindAnyNode(name) : nullptr;
}

// A script that reads a joint asks for the whole pose, so the skeleton is
// brought fully up to date first.
Node* FindPoseNode(const Agent& agent, const Symbol& name, bool strict) {
  SkeletonInstance* instance = SkeletonInstance::FindOn(&agent);
  if (!instance) return nullptr;
  instance->Update(false, false);
  // Strict accepts only a name the loaded skeleton lists, so a node that FindAnyNode alone would
  // find gives null. Index 0 is a valid entry, hence the test for below zero.
  if (strict) {
    Skeleton* skeleton = instance->GetSkeleton();
    if (!skeleton || skeleton->FindEntryIndex(name) < 0) return nullptr;
    SklNodeData* joint = instance->FindNode(name);
    return joint ? joint->GetNode() : nullptr;
  }
  SklNodeData* node = instance->FindAnyNode(name);
  return node ? node->GetNode() : nullptr;
}

// Applies the same test as a strict pose lookup but leaves the pose as it is, with no Update.
bool HasSkeletonJoint(const Agent& agent, const Symbol& name) {
  SkeletonInstance* instance = SkeletonInstance::FindOn(&agent);
  Skeleton* skeleton = instance ? instance->GetSkeleton() : nullptr;
  return skeleton && skeleton->FindEntryIndex(name) >= 0 && instance->FindNode(name) != nullptr;
}

// False means only that the script argument is not a loaded skeleton; an agent with no skeleton
// instance still gives true.
bool ResetAgentSkeletonHomogenousInfo(const Agent& agent, lua_State* L, int index) {
  const Handle<Skeleton> skeleton = GetHandleFromScriptArg<Skeleton>(L, index);
  if (!skeleton.IsLoaded()) return false;
  if (SkeletonInstance* instance = SkeletonInstance::FindOn(&agent)) instance->ResetHomogenousInfo(skeleton);
  return true;
}

// The agent's animation manager, or null; never made here.
AnimationManager* FindAnimationManager(const Agent& agent) {
  Node* node = agent.GetNode();
  return node ? node->GetObjData<AnimationManager>(Symbol()) : nullptr;
}

// Returns the number of Lua results: 0 with no manager, 1 for the table, even an empty one.
int PushAgentControllers(lua_State* L, const Agent& agent) {
  AnimationManager* manager = FindAnimationManager(agent);
  if (!manager) return 0;
  lua_createtable(L, static_cast<int>(manager->mpControllers.size()), 0);
  const int table = lua_gettop(L);
  lua_Integer index = 1;
  for (const Ptr<PlaybackController>& controller : manager->mpControllers) {
    Ptr<ScriptObject> pushed;
    PushValueToScript(pushed, L, controller.get(), GetTypeDescription<PlaybackController>());
    // Pops the pushed controller, so the table is on top again for the next turn and for the
    // return.
    lua_rawseti(L, table, index++);
  }
  return 1;
}

// INT32_MIN means no controller was found. Starting there keeps negative priorities: a lone
// controller at -3 gives -3.
int32_t HighestAgentControllerPriority(const Agent& agent) {
  int32_t highest = INT32_MIN;
  if (AnimationManager* manager = FindAnimationManager(agent))
    for (const Ptr<PlaybackController>& controller : manager->mpControllers)
      if (controller && controller->mPriority > highest) highest = controller->mPriority;
  return highest;
}

// The controllers pick the new scale up on their next update.
void RetimeSceneControllers(const Scene& scene) {
  LinkedList<PlaybackController, 0>& controllers = PlaybackController::GetList();
  for (PlaybackController* c = controllers.GetHead(); c; c = LinkedList<PlaybackController, 0>::Next(c))
    if (c->GetScene() == &scene) c->SetFlag(PlaybackController::eTimeSet);
}

void DeleteReleasedControllers() { PlaybackController::DeleteReleased(); }

}  // namespace

void RegisterAnimationAgentModules() {
  SetAgentModuleCreateFunction(eStep_Skeleton, &SkeletonInstance::OnSetupAgent);
  SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  // These functions have internal linkage, so other files reach them only through this table.
  hooks.mpFindSkeletonNode = &FindSkeletonNode;
  hooks.mpFindPoseNode = &FindPoseNode;
  hooks.mpHasSkeletonJoint = &HasSkeletonJoint;
  hooks.mpResetSkeletonHomogenousInfo = &ResetAgentSkeletonHomogenousInfo;
  hooks.mpPushPlaybackControllers = &PushAgentControllers;
  hooks.mpHighestControllerPriority = &HighestAgentControllerPriority;
  hooks.mpRetimeSceneControllers = &RetimeSceneControllers;
  hooks.mpDeleteReleasedControllers = &DeleteReleasedControllers;
}
