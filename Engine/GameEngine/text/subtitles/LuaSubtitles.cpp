// The subtitle script functions: the playing lines' subtitles read and steered
// by id, and the four subtitle callback lists set from scripts.
//
// Every function reads its arguments, empties the stack, then pushes its
// results. An id that names no subtitle, or an argument that cannot be used,
// gives the function's empty result (nil, "", 0 or nothing), never a script
// error. Main thread only.
#include "animation/playback/LuaControllers.h"
#include "containers/DCArray.h"
#include "handles/FunctionBase.h"
#include "scene/ActorAgentMapper.h"
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "text/language/DirectorsComments.h"
#include "text/subtitles/Subtitle.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Subtitles = true;

namespace {

using ScriptFunctionGroups::gSubtitles;

// The subtitle the argument's id names (a number, truncated), or null.
Subtitle* SubtitleArg(lua_State* L, int index) { return Subtitle::FindByID(ScriptArguments::IntArg(L, index)); }

// Empties the stack and pushes one string.
int SubtitleReturnText(lua_State* L, const String& text) {
  lua_settop(L, 0);
  ScriptArguments::PushText(L, text);
  return 1;
}

int SubtitleReturnNumber(lua_State* L, float value) {
  lua_settop(L, 0);
  lua_pushnumber(L, value);
  return 1;
}

int luaAdvanceActiveSubtitles(lua_State* L) {
  lua_settop(L, 0);
  Subtitle::AdvanceShortestActive();
  return 0;
}

int luaSubtitleAdvanceToEnd(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  lua_settop(L, 0);
  if (subtitle) subtitle->AdvanceToEnd();
  return 0;
}

int luaSubtitleGetDlgInstanceID(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  lua_settop(L, 0);
  if (subtitle && subtitle->mDlgInstanceID != -1)
    lua_pushinteger(L, subtitle->mDlgInstanceID);
  else
    lua_pushnil(L);
  return 1;
}

int luaSubtitleGetContribution(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const PlaybackController* controller = subtitle ? subtitle->mpController.get() : nullptr;
  return SubtitleReturnNumber(L, controller ? controller->mEffectiveContribution : 0.0f);
}

int luaSubtitleGetLength(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const PlaybackController* controller = subtitle ? subtitle->mpController.get() : nullptr;
  return SubtitleReturnNumber(L, controller ? controller->mLength : 0.0f);
}

int luaSubtitleGetController(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const Ptr<PlaybackController> controller = subtitle ? subtitle->GetController() : nullptr;
  lua_settop(L, 0);
  LuaControllers::PushController(L, controller.get());
  return 1;
}

int luaSubtitleGetPrefix(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  return SubtitleReturnText(L, subtitle ? subtitle->GetLinePrefix() : String());
}

int luaSubtitleGetText(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  String text = subtitle ? subtitle->GetLineText() : String();
  if (ShouldStripDirectorsComments()) text.RemoveBracketedText();
  return SubtitleReturnText(L, text);
}

int luaSubtitleGetTextComments(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const String text = subtitle ? subtitle->GetLineText() : String();
  DCArray<String> comments;
  String::ExtractDelimitedText(text.c_str(), comments, "[", "]", nullptr);
  String joined;
  for (int32_t i = 0; i < comments.GetSize(); ++i) {
    if (i > 0) joined += ", ";
    joined += comments[i];
  }
  return SubtitleReturnText(L, joined);
}

int luaSubtitleGetAgentName(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  return SubtitleReturnText(L, subtitle ? ActorAgentMapper::ActorToAgentName(subtitle->GetLinePrefix()) : String());
}

int luaSubtitleGetLangResID(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const LanguageRes* line = subtitle ? subtitle->mhLanguageRes.Get() : nullptr;
  return SubtitleReturnText(L, line ? String::Format("%u", line->mID) : String());
}

int luaSubtitleBindDisplayAgent(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  if (subtitle && agent) subtitle->BindDisplayAgent(agent);
  return 0;
}

int luaSubtitleUnbindDisplayAgent(lua_State* L) {
  Subtitle* subtitle = SubtitleArg(L, 1);
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  // The subtitle keeps its display agent: its next binding or the end of its
  // display detaches that agent again.
  if (subtitle && agent) SetSubtitleTextObjectController(agent.get(), nullptr);
  return 0;
}

// The list's one script callback becomes the function the named global holds
// now; a name that holds no function gives a callback that calls nothing.
int SetSubtitleCallback(lua_State* L, Callbacks& list) {
  String name = ScriptArguments::TextArg(L, 1);
  if (!name.empty()) {
    lua_getglobal(L, name.c_str());
    if (!lua_isfunction(L, -1)) name = String();
  }
  lua_settop(L, 0);
  list.Clear();
  list.AddCallback(new LUAFunction(name));
  return 0;
}

int luaSubtitleSetCreateCallback(lua_State* L) { return SetSubtitleCallback(L, Subtitle::GetCreateCallbacks()); }
int luaSubtitleSetDestroyCallback(lua_State* L) { return SetSubtitleCallback(L, Subtitle::GetDestroyCallbacks()); }
int luaSubtitleSetBeginSequenceCallback(lua_State* L) {
  return SetSubtitleCallback(L, Subtitle::GetBeginSequenceCallbacks());
}
int luaSubtitleSetEndSequenceCallback(lua_State* L) { return SetSubtitleCallback(L, Subtitle::GetEndSequenceCallbacks()); }

}  // namespace

SCRIPT_FUNCTION(gSubtitles, "AdvanceActiveSubtitles", luaAdvanceActiveSubtitles);
SCRIPT_FUNCTION(gSubtitles, "SubtitleAdvanceToEnd", luaSubtitleAdvanceToEnd);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetDlgInstanceID", luaSubtitleGetDlgInstanceID);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetContribution", luaSubtitleGetContribution);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetLength", luaSubtitleGetLength);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetController", luaSubtitleGetController);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetPrefix", luaSubtitleGetPrefix);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetText", luaSubtitleGetText);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetTextComments", luaSubtitleGetTextComments);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetAgentName", luaSubtitleGetAgentName);
SCRIPT_FUNCTION(gSubtitles, "SubtitleGetLangResID", luaSubtitleGetLangResID);
SCRIPT_FUNCTION(gSubtitles, "SubtitleBindDisplayAgent", luaSubtitleBindDisplayAgent);
SCRIPT_FUNCTION(gSubtitles, "SubtitleUnbindDisplayAgent", luaSubtitleUnbindDisplayAgent);
SCRIPT_FUNCTION(gSubtitles, "SubtitleSetCreateCallback", luaSubtitleSetCreateCallback);
SCRIPT_FUNCTION(gSubtitles, "SubtitleSetDestroyCallback", luaSubtitleSetDestroyCallback);
SCRIPT_FUNCTION(gSubtitles, "SubtitleSetBeginSequenceCallback", luaSubtitleSetBeginSequenceCallback);
SCRIPT_FUNCTION(gSubtitles, "SubtitleSetEndSequenceCallback", luaSubtitleSetEndSequenceCallback);
