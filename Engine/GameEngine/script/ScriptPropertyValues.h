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
#include "handles/Ptr.h"
#include "script/ScriptObject.h"

struct lua_State;
class MetaClassDescription;
class PropertySet;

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
}  // namespace ScriptPropertyValues
