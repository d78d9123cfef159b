/*
 * Gives callers one shared, writable table that starts with an empty hook.
 */
#include "chore/ChoreNavigationHooks.h"

ChoreNavigationHooks& GetChoreNavigationHooks() {
  static ChoreNavigationHooks sHooks;
  return sHooks;
}
