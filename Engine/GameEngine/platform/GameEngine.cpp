// GameEngine: the preferences handle.
#include "platform/GameEngine.h"

Handle<PropertySet> GameEngine::GetPreferences() {
  // Built once, on the first call; every later call reuses the same Symbol.
  static const Symbol kPreferencesName("prefs.prop");
  Handle<PropertySet> preferences;
  preferences.SetObject(kPreferencesName);
  return preferences;
}
