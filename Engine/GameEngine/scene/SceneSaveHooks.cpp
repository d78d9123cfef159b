/*
 * Returns the single record by reference, so filling it reaches every caller.
 */
#include "scene/SceneSaveHooks.h"

SceneSaveHooks& GetSceneSaveHooks() {
  static SceneSaveHooks sHooks;
  return sHooks;
}
