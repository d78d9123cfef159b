/*
 * One static record is built on the first call and shared afterwards.
 */
#include "scene/SceneSoundHooks.h"

SceneSoundHooks& GetSceneSoundHooks() {
  static SceneSoundHooks sHooks;
  return sHooks;
}
