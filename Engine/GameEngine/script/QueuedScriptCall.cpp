#include "script/QueuedScriptCall.h"

#include "script/Lua.h"

void QueuedScriptCall::AddArgument(float number) { mArguments.push_back({Argument::eNumber, number, String()}); }

void QueuedScriptCall::AddArgument(bool value) {
  mArguments.push_back({Argument::eBool, value ? 1.0f : 0.0f, String()});
}

void QueuedScriptCall::AddArgument(const String& text) { mArguments.push_back({Argument::eString, 0.0f, text}); }

bool QueuedScriptCall::PushArguments(lua_State* L) const {
  if (!lua_checkstack(L, GetArgumentCount())) return false;
  for (const Argument& a : mArguments) {
    switch (a.mKind) {
      case Argument::eNumber: lua_pushnumber(L, a.mNumber); break;
      case Argument::eBool: lua_pushboolean(L, a.mNumber != 0.0f); break;
      case Argument::eString: lua_pushlstring(L, a.mText.c_str(), a.mText.size()); break;
    }
  }
  return true;
}
