// LuaJsonReader: JSON text as a Lua value on the Lua stack (script function
// HttpParseJson).
//
// Objects and arrays become tables (arrays from 1); numbers become script
// numbers (32-bit floats); an object key made only of decimal digits (the
// empty key too) becomes the number it spells; a string "#symbol:" followed
// by hex digits becomes that Symbol. Comments are allowed and strings must be
// UTF-8. A text that is not one whole JSON value fails, and so does a bare
// number, which the parser cannot tell finished. Nesting deeper than
// kMaxDepth fails rather than growing the Lua stack without bound.
//
// Threads: the Lua state's (main thread). Never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/String.h"

struct lua_State;

class LuaJsonReader {
 public:
  static constexpr int32_t kMaxDepth = 512;   // nested objects and arrays

  explicit LuaJsonReader(lua_State* L) : mpLuaState(L) {}

  // True: exactly one value (the root) pushed. False: GetError holds the
  // parser's verbose text; the stack may hold partial values for the caller
  // to drop.
  bool Parse(const String& text);
  const String& GetError() const { return mError; }

  // The parser callbacks' steps; public for the callback table only.
  enum State : int32_t { eState_Value = 1, eState_Array = 2, eState_Object = 3, eState_Root = 4 };
  bool BeforeValue();                         // an array element gets its index key
  bool AfterValue(int32_t states);            // pops the states; stores into the parent
  bool OpenContainer(int32_t state);
  bool PushKey(const char* text, size_t length);
  void PushString(const char* text, size_t length);

  lua_State* mpLuaState;
  std::vector<int32_t> mStates;
  String mError;
  bool mbFailed = false;                      // an allocation or the depth limit stopped the parse
};
