// The property script functions (group "Properties"): scripts create, read
// and write the keys of property sets, list keys and their types, manage the
// ordered parent sets ("globals" to scripts), make inherited keys local,
// import values and hang Lua functions on keys as change callbacks
// (LUAPropertyKeyCallback).
//
// Argument 1 is always the set, named as GetHandleFromScriptArg<PropertySet>
// reads it; a set that does not load makes every function a no-op with its
// fallback answer, and no function ever creates a set. Every function pops
// its arguments before it pushes its results.
#include "containers/Set.h"
#include "handles/HandleDescriptions.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/Console.h"
#include "script/Lua.h"
#include "script/LuaPropertyKeyCallback.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Properties = true;

namespace {

using ScriptFunctionGroups::gProperties;

// A set argument and the set itself when it loads (null otherwise). The
// handle keeps the entry while the function runs.
struct SetArg {
  SetArg(lua_State* L, int index) : mHandle(GetHandleFromScriptArg<PropertySet>(L, index)) {
    mpSet = mHandle.GetHandleObjectPointer();
  }
  Handle<PropertySet> mHandle;
  PropertySet* mpSet = nullptr;
};

Symbol KeyArg(lua_State* L, int index) {
  Symbol key;
  GetSymbolFromScriptArg(key, L, index);
  return key;
}

bool OptionalBool(lua_State* L, int index, bool fallback) {
  return lua_isnoneornil(L, index) ? fallback : lua_toboolean(L, index) != 0;
}

// A script error, with the set's name handed to the console.
void ReportForSet(const HandleBase& set) {
  ScriptManager::ReportScriptError();
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) *console << set.GetObjectName();
}

// The set's table, or nil for a handle that names no set.
void PushSetOrNil(lua_State* L, const HandleBase& set) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  HandleObjectInfo* entry = set.GetHandleObjectInfo();
  if (!entry || (cache && entry == cache->GetEmptyHandle().GetHandleObjectInfo()) ||
      !ScriptManager::PushHandle(L, set))
    lua_pushnil(L);
}

void PushKeyArray(lua_State* L, PropertySet* set) {
  Set<Symbol> keys;
  set->GetKeys(keys, true);
  lua_createtable(L, static_cast<int>(keys.size()), 0);
  int i = 0;
  for (const Symbol& key : keys) {
    PushSymbolToScript(L, key);
    lua_rawseti(L, -2, ++i);
  }
}

// The type registered under a script's type name ("int" stands for int32).
MetaClassDescription* TypeByScriptName(lua_State* L, int index) {
  String name;
  if (lua_type(L, index) == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    name = String(text, text + length);
  }
  Symbol symbol(name);
  if (symbol == Symbol("int")) symbol = Symbol("int32");
  return MetaClassDescription::FindBySymbol(symbol);
}

// Builds a key callback from (set, key, function argument): a string (or a
// number) names a global function, any other value is referenced directly.
void MakeKeyCallback(LUAPropertyKeyCallback& callback, lua_State* L, PropertySet* set, const Symbol& key,
                     int functionIndex) {
  const int type = lua_type(L, functionIndex);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, functionIndex, &length);
    callback.SetByName(String(text, text + length));
  } else {
    callback.SetFromStack(L, functionIndex);
  }
  callback.mKey = key;
  callback.AttachToPropertySet(set);
}

// Registers a new callback unless an equal one is; answers whether it did
// (otherwise the callback is deleted).
bool RegisterKeyCallback(lua_State* L, PropertySet* set, const Symbol& key, int functionIndex) {
  LUAPropertyKeyCallback* callback = new LUAPropertyKeyCallback;  // null when the pool has none
  if (!callback) return false;
  MakeKeyCallback(*callback, L, set, key, functionIndex);
  callback->mpValueDescription = set->GetKeyMetaClassDescription(key);
  if (set->HasKeyCallback(key, callback)) {
    delete callback;
    return false;
  }
  set->AddKeyCallback(key, callback);
  return true;
}

// The keys of a multi-key call: of the key source when it loads, else of
// the set.
Set<Symbol> MultiKeys(lua_State* L, PropertySet* set, int sourceIndex, bool withParents) {
  PropertySet* source = nullptr;
  Handle<PropertySet> sourceHandle;
  if (!lua_isnoneornil(L, sourceIndex)) {
    sourceHandle = GetHandleFromScriptArg<PropertySet>(L, sourceIndex);
    source = sourceHandle.GetHandleObjectPointer();
  }
  Set<Symbol> keys;
  (source ? source : set)->GetKeys(keys, withParents);
  return keys;
}

// --- Keys and values --------------------------------------------------------------------

int luaPropertyCreate(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  MetaClassDescription* type = TypeByScriptName(L, 3);
  if (!type) {
    ScriptManager::ReportScriptError();
  } else if (set.mpSet) {
    set.mpSet->CreateKey(key, type);
    if (lua_gettop(L) >= 4) SetPropertyFromScriptArg(L, set.mpSet, key, 4);
  }
  lua_settop(L, 0);
  return 0;
}

int luaPropertySet(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  if (set.mpSet) SetPropertyFromScriptArg(L, set.mpSet, key, 3);
  lua_settop(L, 0);
  return 0;
}

int luaPropertyGet(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  PushPropertyValue(L, set.mpSet, key, true);  // nil without a set
  return 1;
}

int luaPropertyExists(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  const bool withParents = OptionalBool(L, 3, true);
  lua_settop(L, 0);
  lua_pushboolean(L, set.mpSet && set.mpSet->ExistKey(key, withParents));
  return 1;
}

int luaPropertyRemove(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  if (set.mpSet) set.mpSet->RemoveKey(key);
  return 0;
}

int luaPropertyGetKeyType(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  MetaClassDescription* type = set.mpSet ? set.mpSet->GetKeyMetaClassDescription(key) : nullptr;
  if (type)
    PushSymbolToScript(L, type->mHash);
  else
    lua_pushnil(L);
  return 1;
}

int luaPropertyNumKeys(lua_State* L) {
  SetArg set(L, 1);
  const bool withParents = OptionalBool(L, 2, false);
  lua_settop(L, 0);
  if (set.mpSet)
    lua_pushnumber(L, static_cast<float>(set.mpSet->GetNumKeys(withParents)));
  else
    lua_pushnil(L);
  return 1;
}

int luaPropertyKeys(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (set.mpSet) {
    PushKeyArray(L, set.mpSet);
  } else {
    ScriptManager::ReportScriptError();
    lua_pushnil(L);
  }
  return 1;
}

int luaPropertyGetKeys(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (set.mpSet)
    PushKeyArray(L, set.mpSet);
  else
    lua_pushnil(L);
  return 1;
}

int luaPropertyClearKeys(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (set.mpSet) set.mpSet->ClearKeys(true);
  return 0;
}

int luaPropertyIsLocal(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  bool local = false;
  if (set.mpSet) local = set.mpSet->FindKeyOwner(key, true).GetHandleObjectPointer() == set.mpSet;
  lua_pushboolean(L, local);
  return 1;
}

int luaPropertyMakeLocal(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  bool made = false;
  if (set.mpSet) {
    PropertySet* owner = set.mpSet->FindKeyOwner(key, true).GetHandleObjectPointer();
    if (!set.mpSet->ExistKey(key, true)) {
      ReportForSet(set.mHandle);
    } else if (owner != set.mpSet && set.mpSet->MakeKeyLocal(key)) {
      MarkModifiedForSaveGames(set.mpSet);
      made = true;
    }
  }
  lua_pushboolean(L, made);
  return 1;
}

int luaPropertyGetKeyPropertySet(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  PushSetOrNil(L, set.mpSet ? set.mpSet->GetKeyPropertySet(key) : Handle<PropertySet>());
  return 1;
}

int luaPropertyGetValuePropertySet(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  PushSetOrNil(L, set.mpSet ? set.mpSet->FindKeyOwner(key, true) : Handle<PropertySet>());
  return 1;
}

// Copies the source's values into the target: with its parents' keys or
// only its own, limited to the filter set's keys when one is given.
int ImportValues(lua_State* L, bool withParents) {
  SetArg target(L, 1);
  SetArg source(L, 2);
  Handle<PropertySet> filter;
  if (!lua_isnoneornil(L, 3)) filter = GetHandleFromScriptArg<PropertySet>(L, 3);
  lua_settop(L, 0);
  if (target.mpSet && source.mpSet) target.mpSet->ImportKeyValues(*source.mpSet, withParents, false, filter, true);
  return 0;
}

int luaPropertyImportKeyValues(lua_State* L) { return ImportValues(L, true); }
int luaPropertyImportLocalKeyValues(lua_State* L) { return ImportValues(L, false); }

// --- Parents and flags ------------------------------------------------------------------

int luaPropertyAddGlobal(lua_State* L) {
  SetArg set(L, 1);
  SetArg parent(L, 2);
  lua_settop(L, 0);
  if (set.mpSet && parent.mpSet) set.mpSet->AddParent(parent.mHandle, true, true, false, false);
  return 0;
}

int luaPropertyMoveGlobalToFront(lua_State* L) {
  SetArg set(L, 1);
  SetArg parent(L, 2);
  lua_settop(L, 0);
  if (set.mpSet && parent.mpSet) set.mpSet->MoveParentToFront(parent.mHandle);
  return 0;
}

int luaPropertyHasGlobal(lua_State* L) {
  SetArg set(L, 1);
  SetArg parent(L, 2);
  const bool recursive = OptionalBool(L, 3, true);
  lua_settop(L, 0);
  lua_pushboolean(L, set.mpSet && parent.mpSet && set.mpSet->IsMyParent(parent.mHandle, recursive));
  return 1;
}

int luaPropertyRemoveGlobal(lua_State* L) {
  SetArg set(L, 1);
  SetArg parent(L, 2);
  // Script mode 1 removes only the parent; any other mode also the set's own
  // keys that come from it (the set's removal modes 0 and 1).
  const bool onlyParent = lua_type(L, 3) == LUA_TNUMBER && lua_tonumber(L, 3) == 1;
  lua_settop(L, 0);
  if (set.mpSet && parent.mpSet) set.mpSet->RemoveParent(parent.mHandle, onlyParent ? 0 : 1, false);
  return 0;
}

int luaPropertyClearGlobals(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (set.mpSet) set.mpSet->ClearParents();
  return 0;
}

int luaPropertyGetGlobals(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (!set.mpSet) {
    ScriptManager::ReportScriptError();
    return 0;
  }
  Set<Handle<PropertySet>> parents;
  set.mpSet->GetParents(parents, false);
  lua_createtable(L, static_cast<int>(parents.size()), 0);
  int i = 0;
  for (const Handle<PropertySet>& parent : parents) {
    Ptr<ScriptObject> record = ScriptManager::GetScriptObjectForHandle(parent);
    if (!record || !record->PushTable(L)) continue;
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int luaPropertySetIsRuntime(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (set.mpSet && set.mpSet->mPropertyFlags.Test(PropertySet::eFlag_RunTime))
    PushSetOrNil(L, set.mHandle);
  else
    lua_pushnil(L);
  return 1;
}

int luaPropertySetModified(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  // No key: no callback is marked; run-time sets (and those that inherit
  // from them) get their modified mark.
  if (set.mpSet) set.mpSet->NotifyChange(PropertySet::eChange_ValueChanged, set.mpSet, nullptr);
  return 0;
}

int luaPropertyDontSaveInSaveGames(lua_State* L) {
  SetArg set(L, 1);
  lua_settop(L, 0);
  if (set.mpSet) {
    set.mpSet->mChangeFlags &= ~static_cast<uint32_t>(PropertySet::eChange_Unsaved);
    set.mpSet->mPropertyFlags.Set(PropertySet::eFlag_ExcludedFromSaves);
  }
  return 0;
}

// --- Key callbacks ----------------------------------------------------------------------

int luaPropertyAddKeyCallback(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  if (set.mpSet) RegisterKeyCallback(L, set.mpSet, key, 3);
  lua_settop(L, 0);
  return 0;
}

int luaPropertyHasKeyCallback(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  bool has = false;
  if (set.mpSet && lua_isnoneornil(L, 3)) {
    has = set.mpSet->HasKeyCallback(key, nullptr);
  } else if (set.mpSet) {
    LUAPropertyKeyCallback probe;
    MakeKeyCallback(probe, L, set.mpSet, key, 3);
    has = set.mpSet->HasKeyCallback(key, &probe);
  }
  lua_settop(L, 0);
  lua_pushboolean(L, has);
  return 1;
}

int luaPropertyRemoveKeyCallback(lua_State* L) {
  SetArg set(L, 1);
  const Symbol key = KeyArg(L, 2);
  if (set.mpSet) {
    LUAPropertyKeyCallback probe;
    MakeKeyCallback(probe, L, set.mpSet, key, 3);
    set.mpSet->RemoveKeyCallback(key, probe);
  }
  lua_settop(L, 0);
  return 0;
}

int luaPropertyAddMultiKeyCallback(lua_State* L) {
  SetArg set(L, 1);
  if (set.mpSet) {
    for (const Symbol& key : MultiKeys(L, set.mpSet, 2, OptionalBool(L, 4, true))) {
      if (!RegisterKeyCallback(L, set.mpSet, key, 3)) ReportForSet(set.mHandle);
    }
  }
  lua_settop(L, 0);
  return 0;
}

int luaPropertyRemoveMultiKeyCallback(lua_State* L) {
  SetArg set(L, 1);
  if (set.mpSet) {
    for (const Symbol& key : MultiKeys(L, set.mpSet, 2, OptionalBool(L, 4, true))) {
      LUAPropertyKeyCallback probe;
      MakeKeyCallback(probe, L, set.mpSet, key, 3);
      set.mpSet->RemoveKeyCallback(key, probe);
    }
  }
  lua_settop(L, 0);
  return 0;
}

int luaPropertyClearKeyCallbacks(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

}  // namespace

// Registered in the group's order, from PropertyGetKeys on.
SCRIPT_FUNCTION(gProperties, "PropertyGetKeys", luaPropertyGetKeys);
SCRIPT_FUNCTION(gProperties, "PropertyCreate", luaPropertyCreate);
SCRIPT_FUNCTION(gProperties, "PropertySet", luaPropertySet);
SCRIPT_FUNCTION(gProperties, "PropertyGet", luaPropertyGet);
SCRIPT_FUNCTION(gProperties, "PropertyExists", luaPropertyExists);
SCRIPT_FUNCTION(gProperties, "PropertyRemove", luaPropertyRemove);
SCRIPT_FUNCTION(gProperties, "PropertyGetKeyType", luaPropertyGetKeyType);
SCRIPT_FUNCTION(gProperties, "PropertyNumKeys", luaPropertyNumKeys);
SCRIPT_FUNCTION(gProperties, "PropertyKeys", luaPropertyKeys);
SCRIPT_FUNCTION(gProperties, "PropertyClearKeys", luaPropertyClearKeys);
SCRIPT_FUNCTION(gProperties, "PropertyIsLocal", luaPropertyIsLocal);
SCRIPT_FUNCTION(gProperties, "PropertyMakeLocal", luaPropertyMakeLocal);
SCRIPT_FUNCTION(gProperties, "PropertyGetKeyPropertySet", luaPropertyGetKeyPropertySet);
SCRIPT_FUNCTION(gProperties, "PropertyGetValuePropertySet", luaPropertyGetValuePropertySet);
SCRIPT_FUNCTION(gProperties, "PropertyImportKeyValues", luaPropertyImportKeyValues);
SCRIPT_FUNCTION(gProperties, "PropertyImportLocalKeyValues", luaPropertyImportLocalKeyValues);
SCRIPT_FUNCTION(gProperties, "PropertyAddGlobal", luaPropertyAddGlobal);
SCRIPT_FUNCTION(gProperties, "PropertyMoveGlobalToFront", luaPropertyMoveGlobalToFront);
SCRIPT_FUNCTION(gProperties, "PropertyHasGlobal", luaPropertyHasGlobal);
SCRIPT_FUNCTION(gProperties, "PropertyRemoveGlobal", luaPropertyRemoveGlobal);
SCRIPT_FUNCTION(gProperties, "PropertyClearGlobals", luaPropertyClearGlobals);
SCRIPT_FUNCTION(gProperties, "PropertyGetGlobals", luaPropertyGetGlobals);
SCRIPT_FUNCTION(gProperties, "PropertySetIsRuntime", luaPropertySetIsRuntime);
SCRIPT_FUNCTION(gProperties, "PropertySetModified", luaPropertySetModified);
SCRIPT_FUNCTION(gProperties, "PropertyDontSaveInSaveGames", luaPropertyDontSaveInSaveGames);
SCRIPT_FUNCTION(gProperties, "PropertyAddKeyCallback", luaPropertyAddKeyCallback);
SCRIPT_FUNCTION(gProperties, "PropertyHasKeyCallback", luaPropertyHasKeyCallback);
SCRIPT_FUNCTION(gProperties, "PropertyRemoveKeyCallback", luaPropertyRemoveKeyCallback);
SCRIPT_FUNCTION(gProperties, "PropertyAddMultiKeyCallback", luaPropertyAddMultiKeyCallback);
SCRIPT_FUNCTION(gProperties, "PropertyRemoveMultiKeyCallback", luaPropertyRemoveMultiKeyCallback);
SCRIPT_FUNCTION(gProperties, "PropertyClearKeyCallbacks", luaPropertyClearKeyCallbacks);
