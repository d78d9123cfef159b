// The text script functions: an agent's text keys read and written (which
// reaches both kinds of text render object, since both bind the same keys),
// and the page, size and line queries of the agent's text object: the older
// RenderObject_Text first, else the "text2" object.
//
// Every function reads its arguments, empties the stack, then pushes its
// results; a missing agent or text object gives the empty result (nil, 0,
// false, zero extents or nothing), never a script error. Main thread only.
#include <cmath>
#include <cstdint>

#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "containers/DCArray.h"
#include "handles/HandleDescriptions.h"
#include "platform/base/FrameTimer.h"
#include "render/scene/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"
#include "text/render/RenderObject_Text2.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Text = true;

namespace {

using ScriptFunctionGroups::gText;
using ScriptArguments::IntArg;
using ScriptArguments::NumberArg;

RenderObject_Text* OlderText(Agent* agent) {
  return agent && agent->GetNode() ? agent->GetNode()->GetObjData<RenderObject_Text>(Symbol()) : nullptr;
}

RenderObject_Text2* Text2(Agent* agent) {
  return agent && agent->GetNode() ? agent->GetNode()->GetObjData<RenderObject_Text2>(Symbol()) : nullptr;
}

// Writes a key of the agent with the create rule (the callbacks run).
template <class T>
void SetTextKey(Agent* agent, const char* key, const T& value) {
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (props) props->SetKeyValue<T>(Symbol(key), &value, true);
}

// Reads a key of the agent, parents searched; false when it holds no T.
template <class T>
bool GetTextKey(Agent* agent, const char* key, T& out) {
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  return props && props->GetKeyValue<T>(Symbol(key), &out, 1);
}

// The shape of every key setter: the agent (argument 1), the value that
// `read` takes from argument 2, an empty stack, then the key written.
template <class Read>
int SetKeyFromArg(lua_State* L, const char* key, Read read) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const auto value = read(L, 2);
  lua_settop(L, 0);
  SetTextKey(agent.get(), key, value);
  return 0;
}

// The shape of every key getter: the key's value pushed by `push`, or nil
// when the agent's keys hold no T under it.
template <class T, class Push>
int PushKey(lua_State* L, const char* key, Push push) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  T value{};
  if (GetTextKey(agent.get(), key, value)) {
    push(L, value);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// The colour table's r, g, b, a (missing fields 0); (0, 0, 0, 1) for a value that is no table.
Color ColorArg(lua_State* L, int index) {
  Color color(0.0f, 0.0f, 0.0f, 1.0f);
  if (lua_type(L, index) == LUA_TTABLE) {
    color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    GetColorFromScriptArg(L, index, color);
  }
  return color;
}

// 1, 2 or 3 when the number is one of them after truncation, else 0.
template <class Alignment>
Alignment AlignmentArg(lua_State* L, int index) {
  const int32_t number = IntArg(L, index);
  Alignment value;
  value.mVal = number >= 1 && number <= 3 ? number : 0;
  return value;
}

// The optional text of the measuring functions: present when the call passed two arguments.
bool OptionalText(lua_State* L, String& text) {
  if (lua_gettop(L) < 2) return false;
  text = ScriptArguments::TextArg(L, 2);
  return true;
}

int luaTextRenderEmptyChars(lua_State* L) {
  const bool enable = ScriptArguments::BoolArg(L, 1);
  lua_settop(L, 0);
  RenderObject_Text::SetRenderEmptyChars(enable);
  return 0;
}

int luaTextGet(lua_State* L) { return PushKey<String>(L, "Text String", ScriptArguments::PushText); }
int luaTextSet(lua_State* L) { return SetKeyFromArg(L, "Text String", ScriptArguments::TextArg); }
int luaTextEnableBackground(lua_State* L) { return SetKeyFromArg(L, "Text Background", ScriptArguments::BoolArg); }
int luaTextGetBackgroundColor(lua_State* L) {
  return PushKey<Color>(L, "Text Background Color", PushColorToScript);
}
int luaTextSetBackgroundColor(lua_State* L) { return SetKeyFromArg(L, "Text Background Color", ColorArg); }
int luaTextSetColor(lua_State* L) { return SetKeyFromArg(L, "Text Color", ColorArg); }

int luaTextSetFont(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<Font> font = GetHandleFromScriptArg<Font>(L, 2);
  lua_settop(L, 0);
  if (agent && font.IsLoaded()) SetTextKey(agent.get(), "Text Font", font);
  return 0;
}

int luaTextSetKerning(lua_State* L) { return SetKeyFromArg(L, "Text Kerning", NumberArg); }
int luaTextSetMinWidth(lua_State* L) { return SetKeyFromArg(L, "Text Min Width", NumberArg); }
int luaTextSetScale(lua_State* L) { return SetKeyFromArg(L, "Text Scale", NumberArg); }
int luaTextSetWidth(lua_State* L) { return SetKeyFromArg(L, "Text Width", NumberArg); }

int luaTextGetMinWidth(lua_State* L) {
  return PushKey<float>(L, "Text Min Width", [](lua_State* state, float value) { lua_pushnumber(state, value); });
}

int luaTextSetHorizAlign(lua_State* L) {
  return SetKeyFromArg(L, "Text Alignment Horizontal", AlignmentArg<EnumHTextAlignmentType>);
}
int luaTextSetVertAlign(lua_State* L) {
  return SetKeyFromArg(L, "Text Alignment Vertical", AlignmentArg<EnumVTextAlignmentType>);
}

int luaTextGetExtents(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Vector2 min, max;
  if (RenderObject_Text2* text = Text2(agent.get())) text->GetExtents(min, max);
  PushVector2ToScript(L, min);
  PushVector2ToScript(L, max);
  return 2;
}

int luaTextGetNumPages(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (RenderObject_Text* older = OlderText(agent.get())) {
    lua_pushinteger(L, older->GetNumPages());
  } else if (RenderObject_Text2* text = Text2(agent.get())) {
    lua_pushinteger(L, text->GetNumPages());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int luaTextGetCurPage(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (RenderObject_Text* older = OlderText(agent.get())) {
    lua_pushinteger(L, older->GetCurPage());
  } else if (RenderObject_Text2* text = Text2(agent.get())) {
    lua_pushinteger(L, text->GetCurPage());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// The page-offset table entry of the older object; nil outside it. The page
// is 64-bit so that the page after any 32-bit page is past the table, never
// a wrapped index.
int PushPageStart(lua_State* L, RenderObject_Text* older, int64_t page, int32_t minus) {
  if (older) older->GetNumPages();  // lays the text out when needed
  const DCArray<int>* starts = older ? &older->GetPageStarts() : nullptr;
  if (starts && page >= 0 && page < starts->GetSize()) {
    lua_pushinteger(L, (*starts)[static_cast<int32_t>(page)] - minus);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int luaTextGetPageStart(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const int32_t page = IntArg(L, 2);
  lua_settop(L, 0);
  return PushPageStart(L, OlderText(agent.get()), page, 0);
}

int luaTextGetPageEnd(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const int32_t page = IntArg(L, 2);
  lua_settop(L, 0);
  return PushPageStart(L, OlderText(agent.get()), static_cast<int64_t>(page) + 1, 1);
}

int luaTextSetCurPage(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const int32_t page = IntArg(L, 2);
  lua_settop(L, 0);
  if (RenderObject_Text* older = OlderText(agent.get())) {
    if (page != older->GetCurPage() && page >= 0 && page <= older->GetNumPages() - 1) older->SetCurPage(page);
  } else if (RenderObject_Text2* text = Text2(agent.get())) {
    text->SetCurPage(page);
  }
  return 0;
}

int luaTextAdvancePage(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  bool advanced = false;
  if (RenderObject_Text* older = OlderText(agent.get())) {
    older->SetCurPage(older->GetPageFromProgress());
    advanced = older->AdvancePage();
  } else if (RenderObject_Text2* text = Text2(agent.get())) {
    text->SetCurPage(text->GetPageFromTime());
    advanced = text->AdvancePage();
  }
  lua_pushboolean(L, advanced);
  return 1;
}

// Height or width of the older object's text, or of the given one.
int PushMeasure(lua_State* L, bool height) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  String text;
  const bool given = OptionalText(L, text) && !text.empty();
  lua_settop(L, 0);
  float value = 0.0f;
  if (RenderObject_Text* older = OlderText(agent.get())) {
    if (height) {
      value = given ? older->GetHeight(text) : older->GetHeight();
    } else {
      value = given ? older->GetWidth(text) : older->GetWidth();
    }
  }
  lua_pushnumber(L, std::fabs(value));
  return 1;
}

int luaTextGetHeight(lua_State* L) { return PushMeasure(L, true); }
int luaTextGetWidth(lua_State* L) { return PushMeasure(L, false); }

int luaTextSetPlaybackController(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Ptr<PlaybackController> controller(LuaControllers::ControllerArgument(L, 2));
  lua_settop(L, 0);
  if (!agent || !controller) return 0;
  if (RenderObject_Text* older = OlderText(agent.get())) {
    older->SetPlaybackController(controller);
  } else if (RenderObject_Text2* text = Text2(agent.get())) {
    text->SetPlaybackController(controller);
  }
  return 0;
}

int luaTextCreatePlaybackController(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  RenderObject_Text* older = OlderText(agent.get());
  RenderObject_Text2* text = older ? nullptr : Text2(agent.get());
  if (!older && !text) {
    lua_pushnil(L);
    return 1;
  }
  Ptr<PlaybackController> controller(PlaybackController::New());
  if (!controller) {  // out of memory: the text keeps the controller it has
    lua_pushnil(L);
    return 1;
  }
  controller->SetLength(0.0f);
  controller->SetName(Symbol((String("ScriptTextPBC_") + agent->GetName()).c_str()));
  if (older) {
    older->SetPlaybackController(controller);
  } else {
    text->SetPlaybackController(controller);
  }
  LuaControllers::PushController(L, controller.get());
  return 1;
}

int luaTextGetLines(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  String text;
  const bool given = OptionalText(L, text);
  lua_settop(L, 0);
  RenderObject_Text* older = OlderText(agent.get());
  if (!older) return 0;
  DCArray<String> lines;
  older->GetLines(&lines, given ? text : older->GetDisplayText());
  lua_createtable(L, lines.GetSize(), 0);
  for (int32_t i = 0; i < lines.GetSize(); ++i) {
    ScriptArguments::PushText(L, lines[i]);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int luaTextGetNumLines(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  String text;
  const bool given = OptionalText(L, text);
  lua_settop(L, 0);
  RenderObject_Text* older = OlderText(agent.get());
  lua_pushinteger(L, older ? (given ? older->GetNumLines(text) : older->GetNumLines()) : 0);
  return 1;
}

int luaTextGetLineHeight(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  RenderObject_Text* older = OlderText(agent.get());
  lua_pushnumber(L, older ? older->GetLineHeight() : 0.0f);
  return 1;
}

int luaTextRefreshRenderedText(lua_State* L) {
  lua_settop(L, 0);
  const int32_t frame = FrameTimer::Get().GetFrameNumber();
  RenderObject_Text::RefreshRenderedText(frame);
  RenderObject_Text2::RefreshRenderedText(frame);
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gText, "TextRenderEmptyChars", luaTextRenderEmptyChars);
SCRIPT_FUNCTION(gText, "TextGet", luaTextGet);
SCRIPT_FUNCTION(gText, "TextSet", luaTextSet);
SCRIPT_FUNCTION(gText, "TextEnableBackground", luaTextEnableBackground);
SCRIPT_FUNCTION(gText, "TextGetBackgroundColor", luaTextGetBackgroundColor);
SCRIPT_FUNCTION(gText, "TextSetBackgroundColor", luaTextSetBackgroundColor);
SCRIPT_FUNCTION(gText, "TextSetColor", luaTextSetColor);
SCRIPT_FUNCTION(gText, "TextSetFont", luaTextSetFont);
SCRIPT_FUNCTION(gText, "TextSetKerning", luaTextSetKerning);
SCRIPT_FUNCTION(gText, "TextGetMinWidth", luaTextGetMinWidth);
SCRIPT_FUNCTION(gText, "TextSetMinWidth", luaTextSetMinWidth);
SCRIPT_FUNCTION(gText, "TextSetScale", luaTextSetScale);
SCRIPT_FUNCTION(gText, "TextSetWidth", luaTextSetWidth);
SCRIPT_FUNCTION(gText, "TextSetHorizAlign", luaTextSetHorizAlign);
SCRIPT_FUNCTION(gText, "TextSetVertAlign", luaTextSetVertAlign);
SCRIPT_FUNCTION(gText, "TextGetNumPages", luaTextGetNumPages);
SCRIPT_FUNCTION(gText, "TextGetCurPage", luaTextGetCurPage);
SCRIPT_FUNCTION(gText, "TextGetPageStart", luaTextGetPageStart);
SCRIPT_FUNCTION(gText, "TextGetPageEnd", luaTextGetPageEnd);
SCRIPT_FUNCTION(gText, "TextSetCurPage", luaTextSetCurPage);
SCRIPT_FUNCTION(gText, "TextAdvancePage", luaTextAdvancePage);
SCRIPT_FUNCTION(gText, "TextGetHeight", luaTextGetHeight);
SCRIPT_FUNCTION(gText, "TextGetWidth", luaTextGetWidth);
SCRIPT_FUNCTION(gText, "TextSetPlaybackController", luaTextSetPlaybackController);
SCRIPT_FUNCTION(gText, "TextCreatePlaybackController", luaTextCreatePlaybackController);
SCRIPT_FUNCTION(gText, "TextGetLines", luaTextGetLines);
SCRIPT_FUNCTION(gText, "TextGetNumLines", luaTextGetNumLines);
SCRIPT_FUNCTION(gText, "TextGetLineHeight", luaTextGetLineHeight);
SCRIPT_FUNCTION(gText, "TextRefreshRenderedText", luaTextRefreshRenderedText);
SCRIPT_FUNCTION(gText, "TextGetExtents", luaTextGetExtents);
