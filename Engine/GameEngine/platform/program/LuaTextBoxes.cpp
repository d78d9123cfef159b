// The password and text box script functions (group "Platform"). Scripts ask
// for a box, poll until it is finished, then fetch its texts.
#include <strings.h>

#include "platform/program/GameEngine.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_TextBoxes = true;

namespace {

using ScriptFunctionGroups::gPlatform;

using ScriptArguments::PushText;
using ScriptArguments::TextArg;

int luaIsPasswordBoxSupported(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  return 1;
}

int luaShowPasswordBox(lua_State* L) {
  // Both texts and the flag are taken off the stack before lua_settop empties it; clearing first
  // would leave nothing to read.
  const String email = TextArg(L, 1);
  const String prompt = TextArg(L, 2);
  const bool confirm = lua_toboolean(L, 3) != 0;
  lua_settop(L, 0);
  GameEngine::RequestPasswordBox(email, prompt, confirm);
  return 0;
}

int luaIsPasswordBoxFinished(lua_State* L) {
  lua_settop(L, 0);
  // Null outputs ask for the state alone, so a script can poll without fetching the texts. Every
  // nonzero result counts as finished, while the fetch below hands out texts only for 1; a
  // finished box can therefore still answer nils.
  lua_pushboolean(L, GameEngine::GetPasswordBoxResult(nullptr, nullptr, nullptr) != 0);
  return 1;
}

int luaGetPasswordBoxResults(lua_State* L) {
  lua_settop(L, 0);
  String email, password, confirmation;
  // A result other than 1 gives three nils, so the script gets three values either way.
  if (GameEngine::GetPasswordBoxResult(&email, &password, &confirmation) != 1) {
    lua_pushnil(L);
    lua_pushnil(L);
    lua_pushnil(L);
    return 3;
  }
  PushText(L, email);
  PushText(L, password);
  PushText(L, confirmation);
  // The wipe comes after the pushes, which still need the texts. explicit_bzero is used because a
  // plain memset just before the strings die may be optimized away. The size checks keep index 0
  // from being taken on an empty string.
  if (!password.empty()) explicit_bzero(&password[0], password.size());
  if (!confirmation.empty()) explicit_bzero(&confirmation[0], confirmation.size());
  return 3;
}

int luaShowGenericTextBox(lua_State* L) {
  const String text = TextArg(L, 1);
  const String prompt = TextArg(L, 2);
  lua_settop(L, 0);
  GameEngine::RequestTextBox(text, prompt);
  return 0;
}

int luaIsGenericTextBoxFinished(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, GameEngine::GetTextBoxResult(nullptr) != 0);
  return 1;
}

int luaGetGenericTextBoxResults(lua_State* L) {
  lua_settop(L, 0);
  String text;
  // The same rule as for the password box: polling reports finished for every nonzero result, but
  // only 1 yields the text, and otherwise the answer is a single nil.
  if (GameEngine::GetTextBoxResult(&text) != 1) {
    lua_pushnil(L);
    return 1;
  }
  PushText(L, text);
  return 1;
}

}  // namespace

SCRIPT_FUNCTION(gPlatform, "IsPasswordBoxSupported", luaIsPasswordBoxSupported);
SCRIPT_FUNCTION(gPlatform, "ShowPasswordBox", luaShowPasswordBox);
SCRIPT_FUNCTION(gPlatform, "IsPasswordBoxFinished", luaIsPasswordBoxFinished);
SCRIPT_FUNCTION(gPlatform, "GetPasswordBoxResults", luaGetPasswordBoxResults);
SCRIPT_FUNCTION(gPlatform, "ShowGenericTextBox", luaShowGenericTextBox);
SCRIPT_FUNCTION(gPlatform, "IsGenericTextBoxFinished", luaIsGenericTextBoxFinished);
SCRIPT_FUNCTION(gPlatform, "GetGenericTextBoxResults", luaGetGenericTextBoxResults);
