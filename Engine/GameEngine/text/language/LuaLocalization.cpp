// The localisation script functions (group "Localization"). Each drops its
// arguments first; only LocalizationGetEnabled reads one. Enabling and
// clearing localisations from scripts has no effect: the set of open
// localisations comes from the preferences alone.
#include "containers/Set.h"
#include "core/String.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "script/Lua.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Localization = true;

namespace {

using ScriptFunctionGroups::gLocalization;

// name (a missing argument reads as ""): whether the lower-cased name is in
// the Set<String> of "Open Localizations" (own keys, then parents).
int luaLocalizationGetEnabled(lua_State* L) {
  size_t length = 0;
  const char* text = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tolstring(L, 1, &length)
                                                                                    : nullptr;
  String name = text ? String(text, text + length) : String();
  lua_settop(L, 0);
  name.ToLower();
  bool enabled = false;
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  if (PropertySet* set = preferences.Get()) {
    if (const Set<String>* open = set->GetKeyValuePtr<Set<String>>(Symbol("Open Localizations"), true)) {
      enabled = open->find(name) != open->end();
    }
  }
  lua_pushboolean(L, enabled ? 1 : 0);
  return 1;
}

int luaLocalizationGetAll(lua_State* L) {
  lua_settop(L, 0);
  lua_newtable(L);
  return 1;
}

int luaLocalizationSetEnabled(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int luaLocalizationClearAll(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gLocalization, "LocalizationGetEnabled", luaLocalizationGetEnabled);
SCRIPT_FUNCTION(gLocalization, "LocalizationGetAll", luaLocalizationGetAll);
SCRIPT_FUNCTION(gLocalization, "LocalizationSetEnabled", luaLocalizationSetEnabled);
SCRIPT_FUNCTION(gLocalization, "LocalizationClearAll", luaLocalizationClearAll);
