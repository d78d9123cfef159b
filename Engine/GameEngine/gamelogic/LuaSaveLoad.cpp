// The save and load script functions (group "SaveLoad"): saving, loading and
// restarting games, the run-time property sets and the save indicator's
// set-up; thirteen of them are stubs with fixed answers. Every function
// reads its arguments, empties the stack and pushes its results; none
// raises a Lua error.
#include <cctype>

#include "gamelogic/SaveIndicator.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourcePatchSet.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_SaveLoad = true;

namespace {

using ScriptArguments::BoolArg;
using ScriptArguments::IntArg;
using ScriptArguments::NumberArg;
using ScriptArguments::PushText;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gSaveLoad;

constexpr const char* kUserLocation = "<User>/";
// Passed to RaiseRenderSkipCount just before a load begins.
constexpr int32_t kLoadRenderDelay = 3;

// Shared body for script functions that accept any arguments, do nothing and return no value.
int Nothing(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

// Saves into the user location and returns the file name actually used, extension included, which
// can differ from the text the script passed. An empty name, a missing location or a failed save
// returns nil.
int luaSaveGame(lua_State* L) {
  String name = TextArg(L, 1);
  lua_settop(L, 0);
  name = name.FileName();
  // An empty name must stay empty: with an extension added it would pass the empty test below and
  // be saved under the extension alone.
  if (!name.empty()) name.SetExtension(SaveLoadManager::kSaveExtension);
  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol(kUserLocation));
  if (name.empty() || !user || !SaveLoadManager::SaveGame(user, name)) {
    lua_pushnil(L);
    return 1;
  }
  PushText(L, name);
  return 1;
}

int luaSaveGameToBundle(lua_State* L) {
  // The lock is held until the function returns, so it covers the whole save.
  HandleLock<ResourceBundle> bundle(GetHandleFromScriptArg<ResourceBundle>(L, 1));
  lua_settop(L, 0);
  // The manager's answer, not a plain true: a save whose record could not be
  // made (no memory) must not tell the script it was written.
  lua_pushboolean(L, bundle.IsLoaded() && SaveLoadManager::SaveGameToBundle(bundle));
  return 1;
}

// A stub: it saves nothing and answers with empty text.
int luaSaveGameIncremental(lua_State* L) {
  TextArg(L, 1);
  BoolArg(L, 2);
  lua_settop(L, 0);
  PushText(L, String());
  return 1;
}

int luaLoadGame(lua_State* L) {
  const Handle<ResourceBundle> bundle = GetHandleFromScriptArg<ResourceBundle>(L, 1);
  lua_settop(L, 0);
  // Leaves before the skip count is raised, so a call without a bundle has no effect on rendering.
  if (bundle.IsNull()) return 0;
  ProgramServices::RaiseRenderSkipCount(kLoadRenderDelay);
  SaveLoadManager::LoadGame(bundle);
  return 0;
}

// Restarts with the patch sets that are in use now: only those both dynamic and enabled are handed
// on. A dynamic but disabled set, or an enabled one that is not dynamic, is left out. ResetGame
// takes its list from the script instead.
int luaNewGame(lua_State* L) {
  const String script = TextArg(L, 1);
  lua_settop(L, 0);
  Map<Symbol, Ptr<ResourcePatchSet>> sets;
  ResourcePatchSet::CollectAll(sets, nullptr);
  DCArray<Symbol> names;
  for (auto& [name, set] : sets)
    if (set && (set->GetFlags() & ResourcePatchSet::eFlag_Dynamic) && set->IsEnabled()) names.Add(name);
  SaveLoadManager::NewGame(script, names);
  return 0;
}

// Restarts with the set names found in the table of argument 2; keys are ignored and values that
// give no Symbol are skipped. Without a table the game still restarts, with an empty list.
int luaResetGame(lua_State* L) {
  const String script = TextArg(L, 1);
  DCArray<Symbol> names;
  if (lua_type(L, 2) == LUA_TTABLE) {
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
      Symbol name;
      // After lua_next the value is on top, so lua_gettop is its absolute index.
      if (GetSymbolFromScriptArg(name, L, lua_gettop(L))) names.Add(name);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, 0);
  SaveLoadManager::NewGame(script, names);
  return 0;
}

int luaSaveLoadGetRuntimeProperties(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  // An empty name asks for no set: the manager would make a run-time set under
  // the empty name, which no game can name again.
  Handle<PropertySet> set = name.empty() ? Handle<PropertySet>() : SaveLoadManager::GetRuntimeProperties(name);
  // Covers both the empty name and a set the manager could not supply; the script gets nil in
  // either case.
  if (!set.IsLoaded()) {
    lua_pushnil(L);
    return 1;
  }
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, &set, GetTypeDescription<Handle<PropertySet>>());
  return 1;
}

int luaSaveLoadClearRuntimeProperties(lua_State* L) {
  lua_settop(L, 0);
  SaveLoadManager::ClearRuntimeProperties(false);
  return 0;
}

// Saving counts as under way for as long as any resource bundle write is pending, whatever started
// it.
int luaIsSaving(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, ResourceBundle::GetPendingWriteCount() != 0);
  return 1;
}

int luaSetupSaveIndicatorFlipBook(lua_State* L) {
  const int count = lua_gettop(L);
  const String format = TextArg(L, 1);
  const int32_t first = IntArg(L, 2);
  const int32_t last = IntArg(L, 3);
  lua_settop(L, 0);
  SaveIndicator* indicator = SaveLoadManager::GetSaveIndicator();
  // With fewer than three arguments, or no indicator, the answer is false and nothing is set up.
  // Negative frame numbers are raised to 0, so -2 and 5 are passed on as 0 and 5.
  lua_pushboolean(L, count >= 3 && indicator &&
                         indicator->SetupFlipBook(format, first < 0 ? 0 : first, last < 0 ? 0 : last));
  return 1;
}

int luaSetupSaveIndicatorSpinner(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  const int32_t segments = IntArg(L, 2);
  lua_settop(L, 0);
  SaveIndicator* indicator = SaveLoadManager::GetSaveIndicator();
  // As with the flip book, too few arguments or a missing indicator gives false before any set-up
  // is tried.
  lua_pushboolean(L, count >= 2 && indicator && indicator->SetupSpinner(name, segments));
  return 1;
}

int luaSetupSaveIndicatorDisplay(lua_State* L) {
  String corner = TextArg(L, 1);
  const float size = NumberArg(L, 2);
  const float minimum = NumberArg(L, 3);
  const float fps = NumberArg(L, 4);
  lua_settop(L, 0);
  // Lower-cased so that "TL" and "tl" mean the same corner. The cast to unsigned char is needed
  // because tolower is undefined for negative values other than EOF.
  for (uint32_t i = 0; i < corner.size(); ++i)
    corner[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(corner[i])));
  // Top right is the default, so "tr", an empty text and an unknown text all end up there.
  int32_t place = SaveIndicator::eCorner_TopRight;
  if (corner == "tl") place = SaveIndicator::eCorner_TopLeft;
  else if (corner == "bl") place = SaveIndicator::eCorner_BottomLeft;
  else if (corner == "br") place = SaveIndicator::eCorner_BottomRight;
  SaveIndicator* indicator = SaveLoadManager::GetSaveIndicator();
  lua_pushboolean(L, indicator && indicator->SetupDisplay(place, size, minimum, fps));
  return 1;
}

// Takes one colour, or a colour, a cycle count and a second colour. The defaults are opaque white,
// 0 cycles and fully transparent black.
int luaSetSaveIndicatorColors(lua_State* L) {
  const int count = lua_gettop(L);
  Color a(1.0f, 1.0f, 1.0f, 1.0f);
  Color b(0.0f, 0.0f, 0.0f, 0.0f);
  int32_t cycles = 0;
  if (count >= 1) GetColorFromScriptArg(L, 1, a);
  // The cycle count is used only together with the second colour: a call with two arguments
  // ignores it and keeps 0.
  if (count >= 3) {
    cycles = IntArg(L, 2);
    GetColorFromScriptArg(L, 3, b);
  }
  lua_settop(L, 0);
  SaveIndicator* indicator = SaveLoadManager::GetSaveIndicator();
  lua_pushboolean(L, count >= 1 && indicator && indicator->SetColors(a, cycles, b));
  return 1;
}

int luaDbgShowSaveIndicator(lua_State* L) {
  BoolArg(L, 1);
  lua_settop(L, 0);
  return 0;
}

// This and the next three functions are fixed answers for script functions without a working body;
// they ignore their arguments.
int luaReturnNil(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int luaReturnEmptyText(lua_State* L) {
  lua_settop(L, 0);
  PushText(L, String());
  return 1;
}

int luaReturnTrue(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  return 1;
}

int luaReturnFalse(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  return 1;
}

}  // namespace

SCRIPT_FUNCTION(gSaveLoad, "SaveGame", luaSaveGame);
SCRIPT_FUNCTION(gSaveLoad, "SaveGameToBundle", luaSaveGameToBundle);
SCRIPT_FUNCTION(gSaveLoad, "SaveGameIncremental", luaSaveGameIncremental);
SCRIPT_FUNCTION(gSaveLoad, "LoadGame", luaLoadGame);
SCRIPT_FUNCTION(gSaveLoad, "NewGame", luaNewGame);
SCRIPT_FUNCTION(gSaveLoad, "ResetGame", luaResetGame);
SCRIPT_FUNCTION(gSaveLoad, "SaveLoadGetRuntimeProperties", luaSaveLoadGetRuntimeProperties);
SCRIPT_FUNCTION(gSaveLoad, "SaveLoadClearRuntimeProperties", luaSaveLoadClearRuntimeProperties);
SCRIPT_FUNCTION(gSaveLoad, "IsSaving", luaIsSaving);
SCRIPT_FUNCTION(gSaveLoad, "SetupSaveIndicatorFlipBook", luaSetupSaveIndicatorFlipBook);
SCRIPT_FUNCTION(gSaveLoad, "SetupSaveIndicatorSpinner", luaSetupSaveIndicatorSpinner);
SCRIPT_FUNCTION(gSaveLoad, "SetupSaveIndicatorDisplay", luaSetupSaveIndicatorDisplay);
SCRIPT_FUNCTION(gSaveLoad, "SetSaveIndicatorColors", luaSetSaveIndicatorColors);
SCRIPT_FUNCTION(gSaveLoad, "DbgShowSaveIndicator", luaDbgShowSaveIndicator);
// Several names share Nothing, so each registration is written out as an object with its own
// variable name, since names at file scope must differ.
static ScriptFunctionRegistration sRegisterDbgBump(&gSaveLoad, &Nothing, "DbgBumpSaveIndicator");
static ScriptFunctionRegistration sRegisterDbgList(&gSaveLoad, &Nothing, "DbgListSaveData");
static ScriptFunctionRegistration sRegisterCacheImage(&gSaveLoad, &Nothing, "CacheSaveGameImage");
SCRIPT_FUNCTION(gSaveLoad, "GetSaveGameImage", luaReturnNil);
static ScriptFunctionRegistration sRegisterDisplayName(&gSaveLoad, &Nothing, "SaveLoadSetSaveDisplayName");
SCRIPT_FUNCTION(gSaveLoad, "SaveLoadGetSystemWriteOpUnderwayMessage", luaReturnEmptyText);
static ScriptFunctionRegistration sRegisterPreSave(&gSaveLoad, &Nothing, "SaveLoadPreSave");
static ScriptFunctionRegistration sRegisterPostSave(&gSaveLoad, &Nothing, "SaveLoadPostSave");
static ScriptFunctionRegistration sRegisterRemoveFiles(&gSaveLoad, &Nothing, "SaveLoadRemoveUserFiles");
// Scripts that ask about free space are told yes without any check being made.
SCRIPT_FUNCTION(gSaveLoad, "SaveLoadHasAvailableSpace", luaReturnTrue);
SCRIPT_FUNCTION(gSaveLoad, "SaveLoadCreateBanner", luaReturnFalse);
