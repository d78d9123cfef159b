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
#include "platform/base/Console.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "scene/LuaScenes.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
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

// The active camera of the scene argument at sceneIndex (0: the bottom
// scene), or null when there is no such scene or it has no active camera.
Camera* FindSceneCamera(lua_State* L, int sceneIndex) {
  Scene* scene = sceneIndex > 0 ? GetSceneFromScriptArg(L, sceneIndex) : Scene::GetBottomScene();
  return scene ? scene->GetActiveCamera() : nullptr;
}

// Where the camera sits in the world: its agent node's world position
// (recomputed when stale); a camera without an agent node uses its own pose.
Vector3 CameraOrigin(Camera& camera) {
  const Ptr<Agent> agent = camera.GetAgent();
  if (Node* node = agent ? agent->GetNode() : nullptr) return node->GetGlobalTransform().mTrans;
  camera.RefreshTransform();
  return camera.mTransform.mTrans;
}

// Cursor 0's window pixel position, used as the viewport position.
Vector3 CursorDirection(Camera& camera) {
  int32_t x = 0, y = 0;
  Cursor::GetPositionOf(0, x, y);
  return camera.ViewportToWorldDirection(x, y);
}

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

// A ray question: the camera of the scene argument at sceneIndex (0: the
// bottom scene) answers; (0, 0, 0) with the error mark without a scene or camera.
template <class Answer>
int PushCameraAnswer(lua_State* L, int sceneIndex, Answer answer) {
  Camera* camera = FindSceneCamera(L, sceneIndex);
  const Vector3 result = camera ? answer(*camera) : Vector3(0, 0, 0);
  lua_settop(L, 0);
  if (!camera) ErrorMark();
  return PushVector(L, result);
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
  Handle<PropertySet> properties = GetHandleFromScriptArg<PropertySet>(L, 1);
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
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 1);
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
  return PushCameraAnswer(L, lua_gettop(L) == 1 ? 1 : 0, &CameraOrigin);
}

int luaCursorGet3DDirection(lua_State* L) {
  return PushCameraAnswer(L, lua_gettop(L) == 1 ? 1 : 0, &CursorDirection);
}

// The direction through a point of the screen given in fractions (each
// clamped to [0, 1]) instead of through cursor 0.
int luaScreenPosToWorldDir(lua_State* L) {
  Vector2 position;
  GetVector2FromScriptArg(L, 1, position);
  return PushCameraAnswer(L, lua_gettop(L) >= 2 ? 2 : 0, [&position](Camera& camera) {
    const Vector2 viewport = Camera::LogicalToViewport(position);
    return camera.ViewportToWorldDirection(static_cast<int32_t>(viewport.x), static_cast<int32_t>(viewport.y));
  });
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
