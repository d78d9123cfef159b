// SceneNavigationHooks: the one record, empty until navigation fills it.
#include "scene/SceneNavigationHooks.h"

namespace {

constinit SceneNavigationHooks gSceneNavigationHooks;

}  // namespace

SceneNavigationHooks& GetSceneNavigationHooks() { return gSceneNavigationHooks; }
