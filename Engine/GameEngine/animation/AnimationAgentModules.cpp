#include "animation/AnimationAgentModules.h"

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "scene/AgentModules.h"
#include "scene/SceneAnimationHooks.h"

namespace {

SklNodeData* FindSkeletonNode(const Agent& agent, const Symbol& name) {
  SkeletonInstance* skeleton = SkeletonInstance::FindOn(&agent);
  return skeleton ? skeleton->FindAnyNode(name) : nullptr;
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
  hooks.mpFindSkeletonNode = &FindSkeletonNode;
  hooks.mpRetimeSceneControllers = &RetimeSceneControllers;
  hooks.mpDeleteReleasedControllers = &DeleteReleasedControllers;
}
