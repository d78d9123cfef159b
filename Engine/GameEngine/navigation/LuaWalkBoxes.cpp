// The walk-box script functions: the walk-box point under the mouse, snapping
// positions onto the walk boxes, testing positions, moving vertices and
// switching triangles off and on, singly or around an agent.
//
// Each reads its arguments, clears the stack and pushes its results; none
// raises a script error or prints. Missing or unloaded walk boxes make a
// function do nothing, or answer (0, 0, 0), false or nil. Indices that are
// not finite numbers inside the 32-bit range name nothing.
#include <cmath>

#include "navigation/WalkBoxes.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LuaAgents.h"
#include "scene/LuaScenes.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_WalkBoxes = true;

namespace {

using ScriptFunctionGroups::gWalkBoxes;

// The index argument truncated, 0 when it is not a number (as every number
// argument reads), or -1 when it is no finite number in the 32-bit range.
int32_t WalkBoxIndexArg(lua_State* L, int index) {
  // Lua also accepts a string that reads as a number here. A missing argument gives 0, which is a
  // real index: it names the first triangle or vertex.
  if (!lua_isnumber(L, index)) return 0;
  // Truncating before the range test lets 2147483647.5 through as 2147483647 and turns -0.5 into
  // index 0. The test has to come before the cast, because converting a double outside the int32_t
  // range is undefined behaviour.
  const double value = std::trunc(lua_tonumberx(L, index, nullptr));
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return -1;
  return static_cast<int32_t>(value);
}

WalkBoxes* Loaded(Handle<WalkBoxes>& boxes) { return boxes.IsLoaded() ? boxes.Get() : nullptr; }

// A null scene yields an empty handle, so callers need no scene check of their own before passing
// the result to Loaded.
Handle<WalkBoxes> SceneWalkBoxes(Scene* scene) {
  return scene ? Handle<WalkBoxes>(scene->mhWalkBoxes) : Handle<WalkBoxes>();
}

int WalkBoxesGetClickPos(lua_State* L) {
  // One argument names the walk boxes and keeps the bottom scene for the camera. With two, the
  // second names the scene that supplies both, and the first is not read. Any other count uses the
  // bottom scene for both.
  const int n = lua_gettop(L);
  Scene* scene = Scene::GetBottomScene();
  Handle<WalkBoxes> boxes;
  if (n == 1) {
    boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  } else if (n == 2) {
    scene = GetSceneFromScriptArg(L, 2);
    boxes = SceneWalkBoxes(scene);
  } else {
    boxes = SceneWalkBoxes(scene);
  }
  lua_settop(L, 0);
  WalkBoxes* walkBoxes = Loaded(boxes);
  Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
  Ptr<Agent> cameraAgent = camera ? camera->GetAgent() : nullptr;
  // Nil stands for missing walk boxes or a missing camera node. The outcome of the ray itself is
  // not tested: the script receives the point as CastRay left it, starting from (0, 0, 0).
  if (!walkBoxes || !cameraAgent || !cameraAgent->GetNode()) {
    lua_pushnil(L);
    return 1;
  }
  int32_t x = 0, y = 0;
  ProgramServices::GetCursorPosition(0, x, y);
  const Vector3 origin = cameraAgent->GetNode()->GetGlobalTransform().mTrans;
  const Vector3 direction = camera->WindowToWorld(x, y);
  Vector3 point(0, 0, 0);
  walkBoxes->CastRay(origin, direction, 0.0f, &point, false, -1.0f);
  PushVector3ToScript(L, point);
  return 1;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesGetClickPos", WalkBoxesGetClickPos);

int WalkBoxesPosOnWalkBoxes(lua_State* L) {
  const int n = lua_gettop(L);
  Vector3 position(0, 0, 0);
  GetVector3FromScriptArg(L, 1, position);
  const float radius = ScriptArguments::NumberArg(L, 2);
  // The height range stays -1 unless a fourth argument is given. With fewer than two arguments no
  // walk boxes are chosen at all, so the answer is (0, 0, 0).
  float heightRange = -1.0f;
  Handle<WalkBoxes> boxes;
  if (n > 2) {
    boxes = GetHandleFromScriptArg<WalkBoxes>(L, 3);
    if (n > 3) heightRange = ScriptArguments::NumberArg(L, 4);
  } else if (n == 2) {
    boxes = SceneWalkBoxes(Scene::GetBottomScene());
  }
  lua_settop(L, 0);
  Vector3 point(0, 0, 0);
  if (WalkBoxes* walkBoxes = Loaded(boxes)) walkBoxes->GetClosestPoint(position, radius, &point, false, heightRange);
  PushVector3ToScript(L, point);
  return 1;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesPosOnWalkBoxes", WalkBoxesPosOnWalkBoxes);

int WalkBoxesEnableAll(lua_State* L) {
  Handle<WalkBoxes> boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  lua_settop(L, 0);
  if (WalkBoxes* walkBoxes = Loaded(boxes)) walkBoxes->EnableAllTris();
  return 0;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesEnableAll", WalkBoxesEnableAll);

int WalkBoxesDisableTri(lua_State* L) {
  Handle<WalkBoxes> boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  const int32_t index = WalkBoxIndexArg(L, 2);
  // Leaving the third argument out disables the triangle. An explicit nil counts as an argument
  // and reads as false, so it enables the triangle just as false does.
  const bool disable = lua_gettop(L) > 2 ? lua_toboolean(L, 3) != 0 : true;
  lua_settop(L, 0);
  WalkBoxes* walkBoxes = Loaded(boxes);
  if (!walkBoxes || index < 0 || index >= walkBoxes->mTris.GetSize()) return 0;
  if (disable)
    walkBoxes->mTris[index].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  else
    walkBoxes->mTris[index].mFlags.Clear(WalkBoxes::eTriFlag_Disabled);
  return 0;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesDisableTri", WalkBoxesDisableTri);

int WalkBoxesValidatePosition(lua_State* L) {
  Handle<WalkBoxes> boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  Vector3 position(0, 0, 0);
  GetVector3FromScriptArg(L, 2, position);
  lua_settop(L, 0);
  bool valid = false;
  if (WalkBoxes* walkBoxes = Loaded(boxes)) {
    // FindTri answers -1 when no triangle is found, so that test must stay in front of the array
    // access. A triangle that is found but disabled also makes the position invalid.
    const int32_t tri = walkBoxes->FindTri(position);
    valid = tri != -1 && !walkBoxes->mTris[tri].mFlags.Test(WalkBoxes::eTriFlag_Disabled);
  }
  lua_pushboolean(L, valid);
  return 1;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesValidatePosition", WalkBoxesValidatePosition);

int WalkBoxesSetVertexPos(lua_State* L) {
  Handle<WalkBoxes> boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  const int32_t index = WalkBoxIndexArg(L, 2);
  Vector3 position(0, 0, 0);
  GetVector3FromScriptArg(L, 3, position);
  lua_settop(L, 0);
  WalkBoxes* walkBoxes = Loaded(boxes);
  if (walkBoxes && index >= 0 && index < walkBoxes->mVerts.GetSize()) {
    // The position is written before the triangle grid is invalidated, so a grid built after this
    // call works from the moved vertex.
    walkBoxes->mVerts[index].mPos = position;
    walkBoxes->InvalidateTriangleGrid();
  }
  return 0;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesSetVertexPos", WalkBoxesSetVertexPos);

// Shared by the two area functions. The box is widened by grow on both sides of each axis: -1 .. 1
// with a grow of 0.5 becomes -1.5 .. 1.5. An agent without a node or a Selectable changes nothing.
void SwitchAreaAroundAgent(WalkBoxes* walkBoxes, Agent* agent, const Vector3& grow, bool enable) {
  if (!walkBoxes || !agent || !agent->GetNode()) return;
  Selectable* selectable = agent->GetNode()->GetObjData<Selectable>(Symbol());
  if (!selectable) return;
  BoundingBox box = selectable->GetBoundingBox();
  box.mMin = box.mMin - grow;
  box.mMax = box.mMax + grow;
  // The box itself stays untransformed and is handed over beside the node's global transform,
  // which is therefore brought up to date first.
  agent->GetNode()->UpdateGlobalTransform();
  walkBoxes->EnableTrisInBox(box, agent->GetNode()->GetGlobalTransform(), enable);
}

int WalkBoxesDisableAreaAroundAgent(lua_State* L) {
  Handle<WalkBoxes> boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 2);
  float margin = 0.0f;
  Vector3 extents(0, 0, 0);
  if (lua_gettop(L) > 2) {
    // Either a number or a vector may follow the agent; the one not given stays zero, so their sum
    // below serves both forms. A margin of 0.5 becomes (0.5, 0.5, 0.5).
    if (lua_isnumber(L, 3))
      margin = ScriptArguments::NumberArg(L, 3);
    else
      GetVector3FromScriptArg(L, 3, extents);
  }
  lua_settop(L, 0);
  SwitchAreaAroundAgent(Loaded(boxes), agent.get(), extents + Vector3(margin, margin, margin), false);
  return 0;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesDisableAreaAroundAgent", WalkBoxesDisableAreaAroundAgent);

int WalkBoxesEnableAreaAroundAgent(lua_State* L) {
  Handle<WalkBoxes> boxes = GetHandleFromScriptArg<WalkBoxes>(L, 1);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  // No margin is taken here: the agent's bare box is switched on, while the disabling function may
  // have covered a wider one.
  SwitchAreaAroundAgent(Loaded(boxes), agent.get(), Vector3(0, 0, 0), true);
  return 0;
}
SCRIPT_FUNCTION(gWalkBoxes, "WalkBoxesEnableAreaAroundAgent", WalkBoxesEnableAreaAroundAgent);

}  // namespace
