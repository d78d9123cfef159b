// LuaJsonWriter: a Lua value as compact JSON text (script function HttpToJson).
//
// Booleans and strings as themselves; numbers (32-bit floats) in "%g" form,
// infinities and NaN (which JSON cannot hold) as null; a Symbol as the
// string "#symbol:" and its CRC in 16 upper-case hex digits; a script object
// as "#scriptObject:" and one character of its kind; a table as an array when
// its keys, in traversal order, are 1, 2, 3 ... (numbers or numeric strings)
// and as an object otherwise. Object keys are strings: a number key is
// written as its text and a pair whose key is neither is left out. A table
// reached a second time (a cycle or a shared reference) is written as null,
// and so is one nested deeper than kMaxDepth. Anything else is null.
//
// Threads: the Lua state's (main thread). Never throws.
#pragma once

#include <cstdint>

#include "containers/Set.h"
#include "core/String.h"

struct lua_State;
struct yajl_gen_t;

class LuaJsonWriter {
 public:
  static constexpr int32_t kMaxDepth = 100;   // nested tables written; deeper ones are null

  LuaJsonWriter();                            // a generator without indentation
  ~LuaJsonWriter();
  LuaJsonWriter(const LuaJsonWriter&) = delete;
  LuaJsonWriter& operator=(const LuaJsonWriter&) = delete;

  // The value at the stack index as JSON text; the stack is left as it was.
  String ToJson(lua_State* L, int index);

 private:
  void WriteValue(lua_State* L, int index, int32_t depth);
  void WriteTable(lua_State* L, int index, int32_t depth);
  void WriteKey(lua_State* L, int index);     // a string or number key as an object key
  void WriteText(const char* text, size_t length);
  void WriteNull();

  yajl_gen_t* mpGenerator;
  String mResult;
  Set<const void*> mVisited;                  // tables written during this ToJson
};
