// Reflected engine values and property-set keys in Lua: PushValueToScript
// chooses a value's Lua form from its type description; PushPropertyValue
// and SetPropertyFromScriptArg read and write property keys from scripts
// (the property script functions and the property-set metatable use them).
// Forms are those of ScriptValueConversion.h; engine objects reach Lua as
// their script-object tables.
//
// Nothing here raises a Lua error: a value that cannot be stored reports a
// script error and stores nothing.
//
// Threads: main thread only.
#pragma once
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"

struct lua_State;

// Pushes exactly one value (nil for no value or type); out receives the
// script object of what was pushed, when it is one.
void PushValueToScript(Ptr<ScriptObject>& out, lua_State* L, void* value, MetaClassDescription* type);
// The key's value (from the set or its parents) or nil. A key without a
// typed value selects the console channel "ScriptOutput" when report is set.
void PushPropertyValue(lua_State* L, PropertySet* set, const Symbol& key, bool report);
// Stores the Lua value at index into an existing key of the set or its
// parents; a missing key stores nothing.
void SetPropertyFromScriptArg(lua_State* L, PropertySet* set, const Symbol& key, int index);

// Marks the set as modified for save games, unless it is excluded from them.
void MarkModifiedForSaveGames(PropertySet* set);

namespace ScriptPropertyValues {
void InstallPropertySetMetamethods(lua_State* L);  // "PropertySetMetaTable" on the stack top

// Values of the types that belong to subsystems above the script layer
// (handles of meshes, textures, fonts, animations and chores; an animation
// or a chore): the program adds their converters when it starts those
// subsystems. A push converter pushes a value of its type and answers true,
// and answers false for any other type; a store converter likewise stores
// the Lua value into a key of its type. Without them such values push as
// their script objects and keys of those types are not set from scripts.
using PushConverter = bool (*)(Ptr<ScriptObject>& out, lua_State* L, void* value, MetaClassDescription* type);
using StoreConverter = bool (*)(lua_State* L, int index, MetaClassDescription* type, PropertySet::KeyInfo* info,
                                PropertySet* holder);
bool AddValueConverter(PushConverter push, StoreConverter store);  // false when the table is full
void ClearValueConverters();

// Stores the handle into the key, or reports a script error for an empty one.
void StoreHandleValue(const HandleBase& handle, MetaClassDescription* type, PropertySet::KeyInfo* info,
                      PropertySet* holder);
// The store converter of keys of type Handle<T>: the resource a table or a
// name gives; a table that names no resource of T stores nothing and reports.
template <class T>
bool StoreHandleKey(lua_State* L, int index, MetaClassDescription* type, PropertySet::KeyInfo* info,
                    PropertySet* holder) {
  if (type != GetTypeDescription<Handle<T>>()) return false;
  const Handle<T> handle = GetHandleFromScriptArg<T>(L, index);
  StoreHandleValue(handle, type, info, holder);
  return true;
}
}  // namespace ScriptPropertyValues
