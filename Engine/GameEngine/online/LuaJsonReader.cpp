// JSON text into Lua values (LuaJsonReader.h).
#include "online/LuaJsonReader.h"

#include <yajl/yajl_parse.h>

#include <cstdlib>
#include <cstring>

#include "core/CallbackGuard.h"
#include "core/Symbol.h"
#include "script/Lua.h"
#include "script/ScriptValueConversion.h"

namespace LuaJsonReading {

LuaJsonReader& Reader(void* ctx) { return *static_cast<LuaJsonReader*>(ctx); }

// Runs a callback's body; a throw (no memory) stops the parse.
template <class Body>
int Guarded(void* ctx, Body&& body) {
  LuaJsonReader& reader = Reader(ctx);
  return GuardCallback<int>(&reader.mbFailed, 0, [&] { return body(reader) ? 1 : 0; });
}

int OnNull(void* ctx) {
  return Guarded(ctx, [](LuaJsonReader& r) {
    if (!r.BeforeValue()) return false;
    lua_pushnil(r.mpLuaState);
    return r.AfterValue(1);
  });
}

int OnBool(void* ctx, int value) {
  return Guarded(ctx, [&](LuaJsonReader& r) {
    if (!r.BeforeValue()) return false;
    lua_pushboolean(r.mpLuaState, value);
    return r.AfterValue(1);
  });
}

int OnNumber(void* ctx, const char* text, size_t length) {
  return Guarded(ctx, [&](LuaJsonReader& r) {
    if (!r.BeforeValue()) return false;
    const std::string copy(text, length);
    lua_pushnumber(r.mpLuaState, static_cast<lua_Number>(std::strtod(copy.c_str(), nullptr)));
    return r.AfterValue(1);
  });
}

int OnString(void* ctx, const unsigned char* text, size_t length) {
  return Guarded(ctx, [&](LuaJsonReader& r) {
    if (!r.BeforeValue()) return false;
    r.PushString(reinterpret_cast<const char*>(text), length);
    return r.AfterValue(1);
  });
}

int OnMapStart(void* ctx) {
  return Guarded(ctx, [](LuaJsonReader& r) { return r.BeforeValue() && r.OpenContainer(LuaJsonReader::eState_Object); });
}

int OnArrayStart(void* ctx) {
  return Guarded(ctx, [](LuaJsonReader& r) { return r.BeforeValue() && r.OpenContainer(LuaJsonReader::eState_Array); });
}

int OnMapKey(void* ctx, const unsigned char* text, size_t length) {
  return Guarded(ctx, [&](LuaJsonReader& r) { return r.PushKey(reinterpret_cast<const char*>(text), length); });
}

int OnContainerEnd(void* ctx) {
  return Guarded(ctx, [](LuaJsonReader& r) { return r.AfterValue(2); });
}

const yajl_callbacks kCallbacks = {OnNull,     OnBool,   nullptr,        nullptr,      OnNumber,      OnString,
                                   OnMapStart, OnMapKey, OnContainerEnd, OnArrayStart, OnContainerEnd};

bool IsHexDigits(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace LuaJsonReading

using LuaJsonReading::IsHexDigits;

bool LuaJsonReader::BeforeValue() {
  if (mStates.empty() || mStates.back() != eState_Array) return true;
  if (!lua_checkstack(mpLuaState, 3)) return false;
  lua_pushnumber(mpLuaState, static_cast<lua_Number>(lua_rawlen(mpLuaState, -1) + 1));
  mStates.push_back(eState_Value);
  return true;
}

bool LuaJsonReader::AfterValue(int32_t states) {
  if (mStates.size() < static_cast<size_t>(states) + 1) return false;
  mStates.resize(mStates.size() - static_cast<size_t>(states));
  const int32_t top = mStates.back();
  if (top == eState_Array || top == eState_Object) lua_settable(mpLuaState, -3);
  return true;
}

bool LuaJsonReader::OpenContainer(int32_t state) {
  // Each level holds its table, a key and a value on the Lua stack.
  if (static_cast<int32_t>(mStates.size()) > kMaxDepth * 2 || !lua_checkstack(mpLuaState, 4)) {
    mbFailed = true;
    mError = String("JSON nested too deeply");
    return false;
  }
  lua_newtable(mpLuaState);
  mStates.push_back(state);
  return true;
}

bool LuaJsonReader::PushKey(const char* text, size_t length) {
  if (!lua_checkstack(mpLuaState, 3)) return false;
  bool digits = true;
  uint32_t number = 0;
  for (size_t i = 0; i < length && digits; ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    number = number * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (digits) {
    lua_pushnumber(mpLuaState, static_cast<lua_Number>(static_cast<int32_t>(number)));
  } else {
    lua_pushlstring(mpLuaState, text, length);
  }
  mStates.push_back(eState_Value);
  return true;
}

void LuaJsonReader::PushString(const char* text, size_t length) {
  static constexpr char kSymbolPrefix[] = "#symbol:";
  constexpr size_t kPrefixLength = sizeof kSymbolPrefix - 1;
  if (length >= kPrefixLength && std::memcmp(text, kSymbolPrefix, kPrefixLength) == 0 &&
      IsHexDigits(text + kPrefixLength, length - kPrefixLength)) {
    const std::string digits(text + kPrefixLength, length - kPrefixLength);
    PushSymbolToScript(mpLuaState, Symbol(static_cast<uint64_t>(std::strtoull(digits.c_str(), nullptr, 16))));
    return;
  }
  lua_pushlstring(mpLuaState, text, length);
}

bool LuaJsonReader::Parse(const String& text) {
  mStates.assign({eState_Root, eState_Value});
  mError = String();
  mbFailed = false;
  yajl_handle parser = yajl_alloc(&LuaJsonReading::kCallbacks, nullptr, this);
  if (!parser) {
    mError = String("out of memory");
    return false;
  }
  yajl_config(parser, yajl_allow_comments, 1);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  const size_t length = text.length();
  yajl_status status = yajl_parse(parser, bytes, length);
  // The text must finish its value by itself: a bare number (or any value
  // cut short) is left waiting for more input, which is a failure here.
  const bool finished = status == yajl_status_ok && mStates.size() == 1;
  if (status == yajl_status_ok && finished) status = yajl_complete_parse(parser);
  bool ok = status == yajl_status_ok && finished;
  if (!ok && mError.empty()) {
    if (status == yajl_status_ok) {
      mError = String("premature end of JSON text");
    } else {
      unsigned char* message = yajl_get_error(parser, 1, bytes, length);
      mError = message ? String(reinterpret_cast<const char*>(message)) : String("parse error");
      if (message) yajl_free_error(parser, message);
    }
  }
  yajl_free(parser);
  return ok;
}
