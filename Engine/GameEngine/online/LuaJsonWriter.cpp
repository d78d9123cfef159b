// Lua values as JSON text (LuaJsonWriter.h).
#include "online/LuaJsonWriter.h"

#include <yajl/yajl_gen.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "script/Lua.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueConversion.h"

namespace LuaJsonWriting {

// A number key, or a string key that spells a number, as that number.
bool KeyNumber(lua_State* L, int index, double& out) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    out = static_cast<double>(lua_tonumber(L, index));
    return true;
  }
  // The type is tested first because lua_tolstring turns a number into a string in place, and a
  // key changed that way would break the caller's lua_next walk.
  if (lua_type(L, index) != LUA_TSTRING) return false;
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  // For an empty string strtod consumes nothing, so the end test below would accept it as 0.
  if (length == 0) return false;
  char* end = nullptr;
  out = std::strtod(text, &end);
  // The whole string must be consumed: "12" passes, "12a" does not.
  return end == text + length;
}

// The table at index (absolute) walks as 1, 2, 3 ...
bool IsArray(lua_State* L, int index) {
  double i = 1.0;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    double key = 0.0;
    // Keys must match in traversal order, without gaps: keys 1 then 3 fail at the second step,
    // where 2 is expected.
    const bool fits = KeyNumber(L, -2, key) && std::fabs(key - i) <= 1.1920929e-7;
    // Drops the value and keeps the key, which lua_next needs to go on; an early exit has to drop
    // that key as well.
    lua_pop(L, 1);
    if (!fits) {
      lua_pop(L, 1);
      return false;
    }
    i += 1.0;
  }
  // An empty table gets here with no key tested, so it is written as [].
  return true;
}

}  // namespace LuaJsonWriting

using LuaJsonWriting::IsArray;

LuaJsonWriter::LuaJsonWriter() : mpGenerator(yajl_gen_alloc(nullptr)) {}

LuaJsonWriter::~LuaJsonWriter() {
  if (mpGenerator) yajl_gen_free(mpGenerator);
}

String LuaJsonWriter::ToJson(lua_State* L, int index) {
  mResult = String();
  // Table addresses count for one call only; kept longer, they would turn the same table into null
  // on the next call.
  mVisited.clear();
  if (!mpGenerator) return mResult;
  const int top = lua_gettop(L);
  // The index is made absolute because the walks push keys and values, which would shift a
  // negative one.
  WriteValue(L, lua_absindex(L, index), 0);
  lua_settop(L, top);
  const unsigned char* buffer = nullptr;
  size_t length = 0;
  // The buffer belongs to the generator, so its text is copied out before the clear.
  if (yajl_gen_get_buf(mpGenerator, &buffer, &length) == yajl_gen_status_ok && buffer)
    mResult.assign(reinterpret_cast<const char*>(buffer), static_cast<uint32_t>(length));
  yajl_gen_clear(mpGenerator);
  // A finished document leaves the generator refusing more values.
  yajl_gen_reset(mpGenerator, nullptr);
  return mResult;
}

void LuaJsonWriter::WriteText(const char* text, size_t length) {
  yajl_gen_string(mpGenerator, reinterpret_cast<const unsigned char*>(text), length);
}

void LuaJsonWriter::WriteNull() { yajl_gen_null(mpGenerator); }

void LuaJsonWriter::WriteValue(lua_State* L, int index, int32_t depth) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: yajl_gen_bool(mpGenerator, lua_toboolean(L, index)); return;
    case LUA_TNUMBER: {
      const double value = static_cast<double>(lua_tonumber(L, index));
      // Tested before formatting, since "%g" would give inf or nan and the generator copies number
      // text as it stands.
      if (!std::isfinite(value)) {
        WriteNull();
        return;
      }
      char text[32];
      // Six significant digits are kept: 0.5 gives 0.5, 1234567 gives 1.23457e+06.
      const int length = std::snprintf(text, sizeof text, "%g", value);
      yajl_gen_number(mpGenerator, text, static_cast<size_t>(length));
      return;
    }
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      WriteText(text, length);
      return;
    }
    case LUA_TTABLE: WriteTable(L, index, depth); return;
    case LUA_TUSERDATA:
      if (IsSymbolScriptArg(L, index)) {
        Symbol symbol;
        GetSymbolFromScriptArg(symbol, L, index);
        char text[32];
        const int length = std::snprintf(text, sizeof text, "#symbol:%016" PRIX64, symbol.GetCRC());
        WriteText(text, static_cast<size_t>(length));
        return;
      }
      WriteNull();
      return;
    default: WriteNull(); return;
  }
}

void LuaJsonWriter::WriteTable(lua_State* L, int index, int32_t depth) {
  // Script objects are tables too, so they are caught before the plain table walk.
  if (IsScriptObjectTable(L, index)) {
    ScriptObject* object = ScriptObject::FromScriptValue(L, index);
    if (!object) {
      WriteNull();
      return;
    }
    char text[] = "#scriptObject:?";
    // The array holds 15 characters and a terminator, so index 14 is the question mark.
    text[sizeof text - 2] = static_cast<char>(object->mKind & 0xFF);
    WriteText(text, sizeof text - 1);
    return;
  }
  const void* identity = lua_topointer(L, index);
  // A table seen before, one nested past the limit, or no stack room: null.
  if (mVisited.count(identity) || depth >= kMaxDepth || !lua_checkstack(L, 4)) {
    // The outermost table has depth 0, so depths 0 to 99 are written.
    WriteNull();
    return;
  }
  // Entered before the walk, so a table that contains itself is found on the way down.
  mVisited.insert(identity);
  const bool array = IsArray(L, index);
  if (array) {
    yajl_gen_array_open(mpGenerator);
  } else {
    yajl_gen_map_open(mpGenerator);
  }
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    const int value = lua_gettop(L);
    if (array) {
      WriteValue(L, value, depth + 1);
    } else if (lua_type(L, value - 1) == LUA_TSTRING || lua_type(L, value - 1) == LUA_TNUMBER) {
      WriteKey(L, value - 1);
      WriteValue(L, value, depth + 1);
    }
    // Leaves the key on top for the next lua_next, whichever branch ran.
    lua_settop(L, value - 1);
  }
  if (array) {
    yajl_gen_array_close(mpGenerator);
  } else {
    yajl_gen_map_close(mpGenerator);
  }
}

// A number key as its text (integers without a fraction), a string as itself.
void LuaJsonWriter::WriteKey(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    WriteText(text, length);
    return;
  }
  // The generator refuses a bare number where a key is due, so the digits go out as a string.
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%g", static_cast<double>(lua_tonumber(L, index)));
  WriteText(text, static_cast<size_t>(length));
}
