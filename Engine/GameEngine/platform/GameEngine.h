// GameEngine: the engine's own services that the lower layers reach by name.
//
// Provisional: start-up, shutdown, the frame loop and the preference files
// (loading "prefs.prop" at start-up, making it when missing, writing it back)
// do not exist yet. Only the preferences handle is here: the game preferences
// are the property set that the handle table holds under the name
// "prefs.prop", whether a location holds that file or code registered a set
// under that name.
//
// Ownership: nothing is kept here; each call answers a new reference.
// Threads: main thread (property sets are main-thread only).
#pragma once

#include "handles/Handle.h"
#include "handles/PropertySet.h"

class GameEngine {
 public:
  static Handle<PropertySet> GetPreferences();   // the record of "prefs.prop"; null before the handle table
};
