// SceneAnimationHooks: the one record, empty until the services fill it.
#include "scene/SceneAnimationHooks.h"

namespace {

constinit SceneAnimationHooks gSceneAnimationHooks;

}  // namespace

SceneAnimationHooks& GetSceneAnimationHooks() { return gSceneAnimationHooks; }
