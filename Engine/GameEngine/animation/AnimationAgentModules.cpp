#include "animation/AnimationAgentModules.h"

#include "animation/skeleton/SkeletonInstance.h"
#include "scene/AgentModules.h"

void RegisterAnimationAgentModules() { SetAgentModuleCreateFunction(eStep_Skeleton, &SkeletonInstance::OnSetupAgent); }
