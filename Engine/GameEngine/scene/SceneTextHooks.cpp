/*
 * Each call yields the same function-local record, whose hook starts null.
 */
#include "scene/SceneTextHooks.h"

SceneTextHooks& GetSceneTextHooks() {
  static SceneTextHooks sHooks;
  return sHooks;
}
