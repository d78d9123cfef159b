// SceneAnimationHooks: the one record, empty until the services fill it.
#include "scene/SceneAnimationHooks.h"

namespace {

constinit SceneAnimationHooks gHooks;

}  // namespace

SceneAnimationHooks& GetSceneAnimationHooks() { return gHooks; }
