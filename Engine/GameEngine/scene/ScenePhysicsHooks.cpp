/*
 * Hands out one function-local record, ready even for callers before main.
 */
#include "scene/ScenePhysicsHooks.h"

ScenePhysicsHooks& GetScenePhysicsHooks() {
  static ScenePhysicsHooks sHooks;
  return sHooks;
}
