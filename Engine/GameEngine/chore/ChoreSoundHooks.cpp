/*
 * Keeps one table for the whole program; callers get a reference, not a copy.
 */
#include "chore/ChoreSoundHooks.h"

ChoreSoundHooks& GetChoreSoundHooks() {
  static ChoreSoundHooks sHooks;
  return sHooks;
}
