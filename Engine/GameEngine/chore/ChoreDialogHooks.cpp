/*
 * Holds the single hook record, built on first use.
 */
#include "chore/ChoreDialogHooks.h"

ChoreDialogHooks& GetChoreDialogHooks() {
  static ChoreDialogHooks sHooks;
  return sHooks;
}
