/*
 * Holds the hook table in a function-local static, built on first call.
 */
#include "chore/ChoreNavCamHooks.h"

ChoreNavCamHooks& GetChoreNavCamHooks() {
  static ChoreNavCamHooks sHooks;
  return sHooks;
}
