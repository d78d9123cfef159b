// Script value conversion: how engine values look to scripts and how script
// arguments are read back. Every script function reads its arguments and
// pushes its results through these converters, so values look the same to
// scripts everywhere:
//   int32, float, enumerations   number
//   bool                         boolean
//   String                       string (every byte, zero bytes included)
//   Symbol                       8-byte userdata with "SymbolMetaTable"
//   Vector2                      table {x, y}
//   Vector3                      12-byte userdata with the "Vector3" metatable;
//                                a table {x, y, z} or a string is accepted as input
//   Quaternion                   table {x, y, z, w}; a string is accepted as input
//   Color                        table {r, g, b, a}
//   Polar                        table {r, yaw, pitch}
//   TRange<float>                table {min, max}
//   engine object                the table of its ScriptObject
//   dialog node id               string "dlg_id: <decimal 64-bit id>"
// Table fields are read raw (no metamethods run) through the script
// manager's key references; a missing field reads as 0. Where a converter
// accepts a string, a number is accepted as well (read as its text).
//
// A reader that meets a value of the wrong kind reports a script error
// (ScriptManager::ReportScriptError) and leaves its output unchanged; none of
// them raises a Lua error.
//
// Ownership: nothing here owns anything; pushed values belong to Lua.
// Threads: main thread only (the Lua state's thread).
#pragma once
#include <cstdint>

#include "core/Color.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/TRange.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "script/ScriptObject.h"

struct lua_State;

// --- Reading script arguments -----------------------------------------------------------
// nil gives null silently; a table without "__ScriptObject" gives null and,
// unless quiet, a script error; anything else that is no script object gives
// null and a script error.
void GetScriptObjectFromScriptArg(Ptr<ScriptObject>& out, lua_State* L, int index, bool quiet = false);
bool IsScriptObjectTable(lua_State* L, int index);         // a table whose "__ScriptObject" is a userdata
bool GetSymbolFromScriptArg(Symbol& out, lua_State* L, int index);  // string (hashed) or Symbol userdata
bool IsSymbolScriptArg(lua_State* L, int index);           // a userdata with "SymbolMetaTable"
bool IsVector3ScriptArg(lua_State* L, int index);          // a userdata with the Vector3 metatable
// The three floats of a Vector3 userdata at index; a string or a table there
// is first replaced in place by a new Vector3 userdata. Null (and a script
// error) for anything else.
float* GetVector3PtrFromScriptArg(lua_State* L, int index);
bool GetVector3FromScriptArg(lua_State* L, int index, Vector3& out);
bool GetVector2FromScriptArg(lua_State* L, int index, Vector2& out);    // table {x, y} or a Vector3
bool GetColorFromScriptArg(lua_State* L, int index, Color& out);        // table {r, g, b, a}
bool GetQuaternionFromScriptArg(lua_State* L, int index, Quaternion& out);  // string or table {x, y, z, w}
bool GetPolarFromScriptArg(lua_State* L, int index, Polar& out);        // table {r, yaw, pitch}
bool GetRangeFromScriptArg(lua_State* L, int index, TRange<float>& out);  // table {min, max}
// A string beginning "dlg_id: " sets the id: every "dlg_id: " in it is
// dropped and the decimal digits up to the first other character read (no
// digits: 0). Any other string (a number as its text), or a Symbol userdata,
// sets the name; any other value sets the name to the empty Symbol (no
// report).
void GetDlgIdFromScriptArg(lua_State* L, int index, uint64_t& id, Symbol& name);

// --- Pushing engine values (each pushes exactly one value) ------------------------------
const char* PushStringToScript(lua_State* L, const String& text);  // Lua's copy of the text
void PushSymbolToScript(lua_State* L, const Symbol& symbol);
float* PushVector3ToScript(lua_State* L, const Vector3& value);    // the new userdata's floats
int PushVector2ToScript(lua_State* L, const Vector2& value);       // table helpers answer its index
int PushColorToScript(lua_State* L, const Color& value);
int PushQuaternionToScript(lua_State* L, const Quaternion& value);
int PushPolarToScript(lua_State* L, const Polar& value);
int PushRangeToScript(lua_State* L, const TRange<float>& value);
void PushDlgIdToScript(lua_State* L, uint64_t id);

namespace ScriptValueConversion {
// Installs the metamethods of the "Vector3" and "SymbolMetaTable" metatables
// (the metatable is on the stack top). Called by ScriptManager::Initialize.
void InstallVector3Metamethods(lua_State* L);
void InstallSymbolMetamethods(lua_State* L);
}  // namespace ScriptValueConversion
