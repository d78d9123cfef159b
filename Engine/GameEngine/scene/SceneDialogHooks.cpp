/*
 * Keeps the one dialog hook record, built on first use.
 */
#include "scene/SceneDialogHooks.h"

SceneDialogHooks& GetSceneDialogHooks() {
  static SceneDialogHooks sHooks;
  return sHooks;
}
