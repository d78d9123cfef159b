// The string, symbol and table script functions: path pieces, Symbol
// comparisons and UTF-8 measures (group "Strings", Lua globals), and three
// additions to Lua's own "table" library (group "table").
//
// The string functions never raise a Lua error; the table functions check
// that their first argument is a table with the auxiliary library's argument
// check, as Lua's own table functions do.
#include "core/UTF8.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Strings = true;

namespace {

using ScriptArguments::PushText;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gStrings;
using ScriptFunctionGroups::gTable;

// --- Strings and symbols ----------------------------------------------------------------

int luaStringPath(lua_State* L) {
  const String path = TextArg(L, 1);
  lua_settop(L, 0);
  PushText(L, path.Path());
  return 1;
}

int luaStringFilename(lua_State* L) {
  const String path = TextArg(L, 1);
  lua_settop(L, 0);
  PushText(L, path.FileName());
  return 1;
}

int luaSymbolCompare(lua_State* L) {
  Symbol a, b;
  GetSymbolFromScriptArg(a, L, 1);
  GetSymbolFromScriptArg(b, L, 2);
  lua_settop(L, 0);
  lua_pushboolean(L, a == b);
  return 1;
}

int luaSymbolStringCompare(lua_State* L) {
  Symbol a;
  GetSymbolFromScriptArg(a, L, 1);
  const Symbol b(TextArg(L, 2));
  lua_settop(L, 0);
  lua_pushboolean(L, a == b);
  return 1;
}

int luaUTF8Length(lua_State* L) {
  const String text = TextArg(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, static_cast<lua_Number>(UTF8::Length(text.c_str(), text.c_str() + text.size())));
  return 1;
}

int luaUTF8Truncate(lua_State* L) {
  const String text = TextArg(L, 1);
  const int32_t count = ScriptArguments::IntArg(L, 2);
  lua_settop(L, 0);
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  if (count < UTF8::Length(begin, end)) end = UTF8::Advance(begin, end, count);
  lua_pushlstring(L, begin, static_cast<size_t>(end - begin));
  return 1;
}

// --- Lua's table library ----------------------------------------------------------------

// Leaves the key of the first entry whose value equals the value at index 2
// (Lua's equality, "__eq" included) on the stack top and answers true; false
// with nothing left when no entry matches.
bool FindValue(lua_State* L) {
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    if (lua_compare(L, -1, 2, LUA_OPEQ)) {
      lua_pop(L, 1);
      return true;
    }
    lua_pop(L, 1);
  }
  return false;
}

int luaTableFind(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  if (!FindValue(L)) lua_pushnil(L);
  return 1;
}

int luaTableContains(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  const bool found = FindValue(L);
  lua_pushboolean(L, found);
  return 1;
}

int luaTableGetn(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushnumber(L, static_cast<lua_Number>(lua_rawlen(L, 1)));
  return 1;
}

}  // namespace

SCRIPT_FUNCTION(gTable, "find", luaTableFind);
SCRIPT_FUNCTION(gTable, "contains", luaTableContains);
SCRIPT_FUNCTION(gTable, "getn", luaTableGetn);

SCRIPT_FUNCTION(gStrings, "StringPath", luaStringPath);
SCRIPT_FUNCTION(gStrings, "StringFilename", luaStringFilename);
SCRIPT_FUNCTION(gStrings, "SymbolCompare", luaSymbolCompare);
SCRIPT_FUNCTION(gStrings, "SymbolStringCompare", luaSymbolStringCompare);
SCRIPT_FUNCTION(gStrings, "UTF8Length", luaUTF8Length);
SCRIPT_FUNCTION(gStrings, "UTF8Truncate", luaUTF8Truncate);
