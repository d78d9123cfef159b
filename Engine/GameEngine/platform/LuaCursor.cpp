// The cursor script functions (group "Cursor", Lua globals): show, hide,
// enable, place and restyle the engine's cursors, confine the system pointer,
// and turn cursor positions into world rays and points on agents.
//
// An optional cursor index is read only when the call has an argument at its
// place; otherwise it is cursor 0. Every function reads its arguments, clears
// the stack and pushes exactly its results. None raises a Lua error: an
// unknown cursor or a missing window, scene or camera leaves the error mark
// (console level 0, channel "ScriptError", no line) and the function answers
// its fallback.
#include <cmath>

#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "platform/Console.h"
#include "platform/Cursor.h"
#include "platform/GameWindow.h"
#include "scene/Agent.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/LuaAgents.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Cursor = true;

namespace {

using ScriptFunctionGroups::gCursor;

void ErrorMark() {
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(0);
    console->SetChannel("ScriptError");
  }
}

// The cursor named by the optional index at position, or null.
Cursor* CursorArg(lua_State* L, int position) {
  const int32_t index = lua_gettop(L) >= position ? ScriptArguments::IntArg(L, position) : 0;
  return Cursor::Get(index);
}

bool BoolArg(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
float FloatArg(lua_State* L, int index) { return static_cast<float>(lua_tonumberx(L, index, nullptr)); }

// A window fraction for placing a cursor: below 0 and not-a-number give 0, 1 or more gives 1.
float ClampFraction(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value >= 1.0f ? 1.0f : value;
}

// A resource handle of type from a script argument: a resource name (the
// type's extension added when the name has none), a Symbol naming it, or the
// script object of a resource of that type; otherwise the empty handle. A
// value that is no script object is reported.
// Provisional: the shared typed handle readers come with the property script
// functions; fold this into them then.
HandleBase ResourceArg(lua_State* L, int index, MetaClassDescription* type) {
  const int kind = lua_type(L, index);
  if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
    String name = ScriptArguments::TextArg(L, index);
    if (name.empty()) return HandleBase();
    if (name.Extension().empty() && type->mpExt) name.SetExtension(type->mpExt);
    return HandleBase::CreateForAddress(ResourceAddress(name), type);
  }
  if (IsSymbolScriptArg(L, index)) {
    Symbol name;
    GetSymbolFromScriptArg(name, L, index);
    return HandleBase::CreateForAddress(ResourceAddress(name), type);
  }
  Ptr<ScriptObject> object;
  GetScriptObjectFromScriptArg(object, L, index);
  if (!object || object->mpDescription != GetTypeDescription<HandleObjectInfo>() || !object->mpObject)
    return HandleBase();
  HandleObjectInfo* info = static_cast<HandleObjectInfo*>(object->mpObject);
  if (info->mpObjectDescription != type) return HandleBase();
  return HandleBase(info);
}

// Provisional: scenes have no cameras yet, so no scene has an active camera
// and every ray question answers "no camera". With cameras this finds the
// scene argument (or the bottom scene) and its active camera.
struct CameraRay {
  Vector3 mOrigin;
  Vector3 mDirection;
};
bool FindCameraRay(lua_State*, int /*sceneIndex: 0 for the bottom scene*/, CameraRay&) { return false; }

// The point where the ray from the agent's scene camera through cursor 0
// meets the agent's selection box, in the world. False (the error mark) for
// no agent or no camera; an agent without a game-selectable box, or a ray
// that misses it, answers (0, 0, 0).
bool FindPointOnAgent(lua_State* L, int agentIndex, Vector3& point) {
  point = Vector3(0, 0, 0);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, agentIndex);
  if (!agent) return false;
  Selectable* selectable = Selectable::FindForAgent(agent.get());
  if (!selectable || !selectable->IsGameSelectable()) return true;
  if (!selectable->GetCamera()) return false;
  int32_t x = 0, y = 0;
  Cursor::GetPositionOf(0, x, y);
  Vector3 hit;
  if (selectable->GetPointAtScreenPos(x, y, hit)) point = hit;
  return true;
}

int PushVector(lua_State* L, const Vector3& value) {
  PushVector3ToScript(L, value);
  return 1;
}

// The common shapes: the cursor named by the optional index at position is
// read and the stack cleared; an unknown cursor leaves the error mark. A
// setter then changes the cursor; a getter pushes one answer, or nil.
template <class Change>
int SetOnCursor(lua_State* L, int position, Change change) {
  Cursor* cursor = CursorArg(L, position);
  lua_settop(L, 0);
  if (cursor)
    change(*cursor);
  else
    ErrorMark();
  return 0;
}

template <class Push>
int GetFromCursor(lua_State* L, int position, Push push) {
  Cursor* cursor = CursorArg(L, position);
  lua_settop(L, 0);
  if (!cursor) {
    ErrorMark();
    lua_pushnil(L);
    return 1;
  }
  push(*cursor);
  return 1;
}

// A ray question: (0, 0, 0) with the error mark without a scene or camera.
int PushCameraRay(lua_State* L, int sceneIndex, Vector3 CameraRay::*part) {
  CameraRay ray;
  const bool found = FindCameraRay(L, sceneIndex, ray);
  lua_settop(L, 0);
  if (!found) ErrorMark();
  return PushVector(L, found ? ray.*part : Vector3());
}

// --- Showing, enabling and placing ----------------------------------------------------------------

int luaCursorEnableMultiple(lua_State* L) {
  const bool enable = BoolArg(L, 1);
  const int32_t count = lua_gettop(L) >= 2 ? ScriptArguments::IntArg(L, 2) : 1;
  lua_settop(L, 0);
  Cursor::SetMultipleEnabled(enable);
  while (Cursor::GetCount() < count) {
    if (Cursor::Create() == nullptr) {  // more than the engine keeps
      ErrorMark();
      break;
    }
  }
  return 0;
}

int luaCursorHide(lua_State* L) {
  const bool hide = BoolArg(L, 1);
  return SetOnCursor(L, 2, [hide](Cursor& cursor) { cursor.SetVisible(!hide); });
}

int luaCursorHidden(lua_State* L) {
  Cursor* cursor = CursorArg(L, 1);
  lua_settop(L, 0);
  if (cursor)
    lua_pushboolean(L, !cursor->IsVisible());
  else
    lua_pushnil(L);
  return 1;
}

int luaCursorEnable(lua_State* L) {
  const bool enable = BoolArg(L, 1);
  return SetOnCursor(L, 2, [enable](Cursor& cursor) { cursor.SetEnabled(enable); });
}

int luaCursorIsEnabled(lua_State* L) {
  return GetFromCursor(L, 1, [L](Cursor& cursor) { lua_pushboolean(L, cursor.IsEnabled()); });
}

int luaCursorGetPos(lua_State* L) {
  return GetFromCursor(L, 1, [L](Cursor& cursor) {
    float x = 0.0f, y = 0.0f;
    cursor.GetNormalizedPosition(x, y);
    PushVector(L, Vector3(x, y, 0.0f));
  });
}

int luaCursorGetDevicePos(lua_State* L) {
  return GetFromCursor(L, 1, [L](Cursor& cursor) {
    int32_t x = 0, y = 0;
    cursor.GetPosition(x, y);
    PushVector(L, Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
  });
}

int luaCursorSetPos(lua_State* L) {
  Vector2 position;
  GetVector2FromScriptArg(L, 1, position);
  return SetOnCursor(L, 2, [&position](Cursor& cursor) {
    int32_t x = 0, y = 0;
    GameWindow::NormalizedToWindowPixels(ClampFraction(position.x), ClampFraction(position.y), x, y);
    cursor.SetPosition(x, y);
  });
}

int luaCursorSetAtScreenCenter(lua_State* L) {
  Cursor* cursor = CursorArg(L, 1);
  lua_settop(L, 0);
  GameWindow* window = GameWindow::GetCurrent();
  if (!cursor || !window) {
    ErrorMark();
    return 0;
  }
  const GameWindow::Rect r = window->GetClientRect();
  cursor->SetPosition(static_cast<int32_t>(static_cast<float>(r.mRight - r.mLeft) * 0.5f),
                      static_cast<int32_t>(static_cast<float>(r.mBottom - r.mTop) * 0.5f));
  return 0;
}

int luaCursorConfine(lua_State* L) {
  const int count = lua_gettop(L);
  GameWindow* window = GameWindow::GetCurrent();
  if (!window) {
    lua_settop(L, 0);
    return 0;
  }
  if (count == 0) {
    window->ClipCursor(true);
  } else if (count == 1) {
    if (lua_type(L, 1) == LUA_TBOOLEAN) window->ClipCursor(BoolArg(L, 1));
  } else if (count == 2) {
    if (lua_type(L, 1) == LUA_TTABLE && lua_type(L, 2) == LUA_TTABLE) {
      Vector2 first, second;
      GetVector2FromScriptArg(L, 1, first);
      GetVector2FromScriptArg(L, 2, second);
      int32_t left = 0, top = 0, right = 0, bottom = 0;
      GameWindow::NormalizedToWindowPixels(first.x, first.y, left, top);
      GameWindow::NormalizedToWindowPixels(second.x, second.y, right, bottom);
      window->ClipCursorToRect(left, top, right, bottom);
    }
  } else if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(0);
    console->SetChannel(nullptr);
  }
  lua_settop(L, 0);
  return 0;
}

// --- Look -----------------------------------------------------------------------------------------

int luaCursorSet(lua_State* L) {
  Handle<PropertySet> properties(ResourceArg(L, 1, GetTypeDescription<PropertySet>()));
  Cursor* cursor = CursorArg(L, 2);
  lua_settop(L, 0);
  if (!properties.IsLoaded()) return 0;
  if (cursor)
    cursor->SetProperties(properties);
  else
    ErrorMark();
  return 0;
}

int luaCursorReset(lua_State* L) {
  return SetOnCursor(L, 1, [](Cursor& cursor) { cursor.ApplyProperties(); });
}

int luaCursorSetSize(lua_State* L) {
  const float size = FloatArg(L, 1);
  return SetOnCursor(L, 2, [size](Cursor& cursor) { cursor.SetSize(size); });
}

int luaCursorSetOffset(lua_State* L) {
  const float x = FloatArg(L, 1);
  const float y = FloatArg(L, 2);
  return SetOnCursor(L, 3, [x, y](Cursor& cursor) { cursor.SetOffset(x, y); });
}

int luaCursorSetColor(lua_State* L) {
  const Color color(FloatArg(L, 1), FloatArg(L, 2), FloatArg(L, 3), FloatArg(L, 4));
  return SetOnCursor(L, 5, [&color](Cursor& cursor) { cursor.SetColor(color); });
}

int luaCursorSetTexture(lua_State* L) {
  const Handle<R7Texture> texture(ResourceArg(L, 1, GetTypeDescription<R7Texture>()));
  return SetOnCursor(L, 2, [&texture](Cursor& cursor) { cursor.SetTexture(texture); });
}

int luaCursorGetTexture(lua_State* L) {
  return GetFromCursor(L, 1, [L](Cursor& cursor) {
    Handle<R7Texture> texture = cursor.GetTexture();
    Ptr<ScriptObject> pushed;
    PushValueToScript(pushed, L, &texture, GetTypeDescription<Handle<R7Texture>>());
  });
}

// --- Agents and rays ------------------------------------------------------------------------------

int luaCursorGetAgent(lua_State* L) {
  const int32_t index = lua_gettop(L) >= 1 ? ScriptArguments::IntArg(L, 1) : 0;
  lua_settop(L, 0);
  PushAgentToScript(L, GameWindow::PickUnderCursor(index, true));
  return 1;
}

// The scene argument is read only when it is the one argument.
int luaCursorGet3DOrigin(lua_State* L) {
  return PushCameraRay(L, lua_gettop(L) == 1 ? 1 : 0, &CameraRay::mOrigin);
}

int luaCursorGet3DDirection(lua_State* L) {
  return PushCameraRay(L, lua_gettop(L) == 1 ? 1 : 0, &CameraRay::mDirection);
}

// Provisional: with cameras the screen position (clamped to [0, 1]) is
// turned into the direction through that point instead of cursor 0's.
int luaScreenPosToWorldDir(lua_State* L) {
  Vector2 position;
  GetVector2FromScriptArg(L, 1, position);
  (void)position;
  return PushCameraRay(L, lua_gettop(L) >= 2 ? 2 : 0, &CameraRay::mDirection);
}

// No agent, or an agent without a camera: the error mark and (0, 0, 0); a
// ray that misses the agent's selection box: (0, 0, 0).
int luaCursorGetPointOnAgent(lua_State* L) {
  Vector3 point;
  const bool found = FindPointOnAgent(L, 1, point);
  lua_settop(L, 0);
  if (!found) ErrorMark();
  return PushVector(L, point);
}

}  // namespace

SCRIPT_FUNCTION(gCursor, "CursorEnableMultiple", luaCursorEnableMultiple);
SCRIPT_FUNCTION(gCursor, "CursorHide", luaCursorHide);
SCRIPT_FUNCTION(gCursor, "CursorHidden", luaCursorHidden);
SCRIPT_FUNCTION(gCursor, "CursorEnable", luaCursorEnable);
SCRIPT_FUNCTION(gCursor, "CursorIsEnabled", luaCursorIsEnabled);
SCRIPT_FUNCTION(gCursor, "CursorGetPos", luaCursorGetPos);
SCRIPT_FUNCTION(gCursor, "CursorGetDevicePos", luaCursorGetDevicePos);
SCRIPT_FUNCTION(gCursor, "CursorSetPos", luaCursorSetPos);
SCRIPT_FUNCTION(gCursor, "CursorSetAtScreenCenter", luaCursorSetAtScreenCenter);
SCRIPT_FUNCTION(gCursor, "CursorConfine", luaCursorConfine);
SCRIPT_FUNCTION(gCursor, "CursorSet", luaCursorSet);
SCRIPT_FUNCTION(gCursor, "CursorReset", luaCursorReset);
SCRIPT_FUNCTION(gCursor, "CursorSetSize", luaCursorSetSize);
SCRIPT_FUNCTION(gCursor, "CursorSetOffset", luaCursorSetOffset);
SCRIPT_FUNCTION(gCursor, "CursorSetColor", luaCursorSetColor);
SCRIPT_FUNCTION(gCursor, "CursorSetTexture", luaCursorSetTexture);
SCRIPT_FUNCTION(gCursor, "CursorGetTexture", luaCursorGetTexture);
SCRIPT_FUNCTION(gCursor, "CursorGetAgent", luaCursorGetAgent);
SCRIPT_FUNCTION(gCursor, "CursorGet3DOrigin", luaCursorGet3DOrigin);
SCRIPT_FUNCTION(gCursor, "CursorGet3DDirection", luaCursorGet3DDirection);
SCRIPT_FUNCTION(gCursor, "ScreenPosToWorldDir", luaScreenPosToWorldDir);
SCRIPT_FUNCTION(gCursor, "CursorGetPointOnAgent", luaCursorGetPointOnAgent);
