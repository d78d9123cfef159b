// Argument readers and checks shared by the resource script functions
// (LuaResourceSets.cpp, LuaResources.cpp, LuaFiles.cpp). Every function
// reads all its arguments through these, empties the stack, then pushes its
// results; none raises a Lua error.
//
//   Text   a string (a number as its text); anything else the empty text
//   Int    a number as a 32-bit integer; anything else 0
//   Bool   Lua truth (nil and false are false)
//   Name   a string hashed into a Symbol, or a Symbol value; anything else
//          the empty Symbol after a script error
//
// Names and folder paths that scripts hand to operations that reach files
// are checked here: a resource name is one name (no separator, ':', control
// character, "." or ".."), a folder path is absolute and has no "." or ".."
// part. A refused value is reported as a script error and nothing is touched.
//
// Threads: main thread only (the Lua state's thread).
#pragma once

#include <cstdint>

#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "resources/ResourceDirectory.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace LuaResourceArgs {

inline String Text(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return String();
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return String(text, text + length);
}

inline int32_t Int(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TNUMBER) return 0;
  return static_cast<int32_t>(lua_tointeger(L, index));
}

inline bool Bool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

inline Symbol Name(lua_State* L, int index) {
  Symbol name;
  GetSymbolFromScriptArg(name, L, index);
  return name;
}

inline void PushText(lua_State* L, const String& text) { lua_pushlstring(L, text.c_str(), text.size()); }

// A new table holding the names at 1..n in the set's order; answers 1.
inline int PushNameTable(lua_State* L, const Set<String>& names) {
  lua_createtable(L, static_cast<int>(names.size()), 0);
  int index = 0;
  for (const String& name : names) {
    PushText(L, name);
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}
inline int PushNameTable(lua_State* L, const Set<Symbol>& names) {
  lua_createtable(L, static_cast<int>(names.size()), 0);
  int index = 0;
  for (const Symbol& name : names) {
    PushSymbolToScript(L, name);
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}

// The script function of the names kept for old scripts: its arguments back.
inline int ReturnArguments(lua_State* L) { return lua_gettop(L); }

// A resource name that may be joined to a folder; otherwise a script error.
inline bool CheckResourceName(const String& name) {
  if (ResourceDirectory::IsSafeResourceName(name)) return true;
  ScriptManager::ReportScriptError();
  return false;
}

// An absolute folder path ('\' counts as '/') without "." or ".." parts or
// control characters; otherwise a script error.
inline bool CheckFolderPath(const String& path) {
  String p(path);
  p.BackslashesToSlashes();
  bool safe = !p.empty() && p[0] == '/';
  uint32_t partStart = 1;
  for (uint32_t i = 0; safe && i <= p.size(); ++i) {
    if (i < p.size()) {
      const unsigned char c = static_cast<unsigned char>(p[i]);
      if (c < 0x20 || c == 0x7F) safe = false;
      if (c != '/') continue;
    }
    if (i > partStart || i == p.size()) {
      const String part = p.Substr(partStart, i - partStart);
      if (part == "." || part == "..") safe = false;
    }
    partStart = i + 1;
  }
  if (!safe) ScriptManager::ReportScriptError();
  return safe;
}

}  // namespace LuaResourceArgs
