// The math and vector script functions (group "Math"): vector arithmetic,
// lengths, distances and angle deltas, quaternion construction and
// conversion, rotation about an axis, and ray tests against planes and
// agents.
//
// Vector arguments go through GetVector3FromScriptArg: a table or a text is
// replaced on the stack by a new Vector3 first, so the in-place functions
// change only a Vector3 passed as their first argument. An argument that is
// no vector leaves a script error and reads as (0, 0, 0); a quaternion reads
// as the identity; a number that is missing reads as 0. Lengths that are
// divided by are safe lengths: 1 when the squared length is below 1e-20.
// Nothing here raises a Lua error.
#include <cmath>

#include "core/BoundingBox.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Math = true;

namespace {

using ScriptArguments::NumberArg;
using ScriptFunctionGroups::gMath;

constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCompareDistanceSquared = 1e-8f;

Vector3 VectorArg(lua_State* L, int index) {
  Vector3 v;
  GetVector3FromScriptArg(L, index, v);
  return v;
}

Quaternion QuaternionArg(lua_State* L, int index) {
  Quaternion q;
  GetQuaternionFromScriptArg(L, index, q);
  return q;
}

Vector3 ScaledToLength(const Vector3& v, float length) { return v * (length / v.LengthOrOne()); }

// Whether assigning fields of the value at index can work without a Lua
// error: a table, or a userdata whose metatable takes new fields.
bool AcceptsFields(lua_State* L, int index) {
  if (lua_istable(L, index)) return true;
  if (lua_type(L, index) != LUA_TUSERDATA) return false;
  if (!luaL_getmetafield(L, index, "__newindex")) return false;
  lua_pop(L, 1);
  return true;
}

// v.x, v.y, v.z = x, y, z on the value at index 1 through Lua assignment, so
// a Vector3's own field rule applies. A value that takes no fields is left
// alone with a script error.
void AssignFields(lua_State* L, float x, float y, float z) {
  if (!AcceptsFields(L, 1) || !lua_checkstack(L, 2)) {
    ScriptManager::ReportScriptError();
    return;
  }
  const int32_t keys[3] = {ScriptManager::GetKeyRefX(), ScriptManager::GetKeyRefY(), ScriptManager::GetKeyRefZ()};
  const float values[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, keys[i]);
    lua_pushnumber(L, values[i]);
    lua_settable(L, 1);
  }
}

int PushVector(lua_State* L, const Vector3& v) {
  lua_settop(L, 0);
  PushVector3ToScript(L, v);
  return 1;
}

int PushNumber(lua_State* L, float value) {
  lua_settop(L, 0);
  lua_pushnumber(L, value);
  return 1;
}

int PushBoolean(lua_State* L, bool value) {
  lua_settop(L, 0);
  lua_pushboolean(L, value);
  return 1;
}

int PushQuaternion(lua_State* L, const Quaternion& q) {
  lua_settop(L, 0);
  PushQuaternionToScript(L, q);
  return 1;
}

// Writes v into the first argument, then clears the stack.
int AssignVector(lua_State* L, const Vector3& v) {
  AssignFields(L, v.x, v.y, v.z);
  lua_settop(L, 0);
  return 0;
}

// The signed angle from a to b about the axis k, in (-pi, pi], positive when
// a turns towards b counter-clockwise about k.
float AngleDelta(lua_State* L, const Vector3& k) {
  const Vector3 a = VectorArg(L, 1).Normalized();
  const Vector3 b = VectorArg(L, 2).Normalized();
  return static_cast<float>(std::atan2(static_cast<double>(Dot(k, Cross(a, b))), static_cast<double>(Dot(a, b))));
}

// The quaternion of an axis and a half angle, normalised (identity when it
// has no length).
Quaternion AxisRotation(const Vector3& axis, float halfAngle) {
  const float s = std::sin(halfAngle);
  Quaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
  q.Normalize();
  return q;
}

// --- Construction and arithmetic --------------------------------------------------------

int luaVector(lua_State* L) {
  const int count = lua_gettop(L);
  if (count >= 4) return count;
  Vector3 v;
  if (count == 1) v = VectorArg(L, 1);
  if (count == 2) v = Vector3(NumberArg(L, 1), NumberArg(L, 2), 0.0f);
  if (count == 3) v = Vector3(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
  return PushVector(L, v);
}

int luaVectorSet(lua_State* L) {
  AssignFields(L, NumberArg(L, 2), NumberArg(L, 3), NumberArg(L, 4));
  lua_settop(L, 0);
  return 0;
}

int luaVectorAdd(lua_State* L) { return PushVector(L, VectorArg(L, 1) + VectorArg(L, 2)); }
int luaVectorAddInPlace(lua_State* L) { return AssignVector(L, VectorArg(L, 1) + VectorArg(L, 2)); }
int luaVectorSubtract(lua_State* L) { return PushVector(L, VectorArg(L, 1) - VectorArg(L, 2)); }
int luaVectorSubtractInPlace(lua_State* L) { return AssignVector(L, VectorArg(L, 1) - VectorArg(L, 2)); }
int luaVectorScale(lua_State* L) { return PushVector(L, VectorArg(L, 1) * NumberArg(L, 2)); }
int luaVectorScaleInPlace(lua_State* L) { return AssignVector(L, VectorArg(L, 1) * NumberArg(L, 2)); }
int luaVectorNegate(lua_State* L) { return PushVector(L, VectorArg(L, 1) * -1.0f); }
int luaVectorNegateInPlace(lua_State* L) { return AssignVector(L, VectorArg(L, 1) * -1.0f); }
int luaVectorCross(lua_State* L) { return PushVector(L, Cross(VectorArg(L, 1), VectorArg(L, 2))); }
int luaVectorCrossInPlace(lua_State* L) { return AssignVector(L, Cross(VectorArg(L, 1), VectorArg(L, 2))); }

int luaVectorNormalize(lua_State* L) {
  const Vector3 a = VectorArg(L, 1);
  const float length = lua_gettop(L) >= 2 ? NumberArg(L, 2) : 1.0f;
  return PushVector(L, ScaledToLength(a, length));
}

int luaVectorNormalizeInPlace(lua_State* L) { return AssignVector(L, ScaledToLength(VectorArg(L, 1), 1.0f)); }
int luaVectorSetLength(lua_State* L) { return PushVector(L, ScaledToLength(VectorArg(L, 1), NumberArg(L, 2))); }
int luaVectorSetLengthInPlace(lua_State* L) { return AssignVector(L, ScaledToLength(VectorArg(L, 1), NumberArg(L, 2))); }

// a brought within [min, max] in length; min is read only with exactly three
// arguments.
Vector3 Clamped(lua_State* L) {
  const Vector3 a = VectorArg(L, 1);
  const float max = NumberArg(L, 2);
  const float min = lua_gettop(L) == 3 ? NumberArg(L, 3) : 0.0f;
  const float length = a.Length();
  if (min > length) return ScaledToLength(a, min);
  if (length > max) return ScaledToLength(a, max);
  return a;
}

int luaVectorClamp(lua_State* L) { return PushVector(L, Clamped(L)); }
int luaVectorClampInPlace(lua_State* L) { return AssignVector(L, Clamped(L)); }

int luaVectorProject(lua_State* L) {
  const Vector3 a = VectorArg(L, 1);
  const Vector3 b = VectorArg(L, 2);
  return PushVector(L, b * (Dot(a, b) / Dot(b, b)));
}

// --- Measures and tests -----------------------------------------------------------------

int luaVectorDot(lua_State* L) { return PushNumber(L, Dot(VectorArg(L, 1), VectorArg(L, 2))); }
int luaVectorLength(lua_State* L) { return PushNumber(L, VectorArg(L, 1).Length()); }
int luaVectorLengthSq(lua_State* L) { return PushNumber(L, VectorArg(L, 1).LengthSquared()); }
int luaVectorDistance(lua_State* L) { return PushNumber(L, (VectorArg(L, 1) - VectorArg(L, 2)).Length()); }
int luaVectorDistanceSq(lua_State* L) { return PushNumber(L, (VectorArg(L, 1) - VectorArg(L, 2)).LengthSquared()); }

int luaVectorCompare(lua_State* L) {
  return PushBoolean(L, (VectorArg(L, 1) - VectorArg(L, 2)).LengthSquared() < kCompareDistanceSquared);
}

int luaVectorIsFinite(lua_State* L) {
  const Vector3 a = VectorArg(L, 1);
  return PushBoolean(L, !std::isnan(a.x) && !std::isnan(a.y) && !std::isnan(a.z));
}

int luaVectorGetPitchDelta(lua_State* L) { return PushNumber(L, AngleDelta(L, Vector3(1.0f, 0.0f, 0.0f))); }
int luaVectorGetYawDelta(lua_State* L) { return PushNumber(L, AngleDelta(L, Vector3(0.0f, 1.0f, 0.0f))); }
int luaVectorGetRollDelta(lua_State* L) { return PushNumber(L, AngleDelta(L, Vector3(0.0f, 0.0f, 1.0f))); }

// --- Quaternions and geometry -----------------------------------------------------------

int luaQuaternion(lua_State* L) {
  const int count = lua_gettop(L);
  if (count >= 3) return count;
  Quaternion q;
  if (count == 1) {
    q.SetDirection(VectorArg(L, 1).Normalized());
  } else if (count == 2) {
    const Vector3 axis = VectorArg(L, 1).Normalized();
    q = AxisRotation(axis, NumberArg(L, 2) * 0.5f);
  }
  return PushQuaternion(L, q);
}

int luaQuaternionGetEuler(lua_State* L) {
  const Quaternion q = QuaternionArg(L, 1);
  const float s = q.x * q.y + q.z * q.w;
  if (s > 0.499f || s < -0.499f) {
    // Looking straight up or down: the roll folds into the yaw.
    const float g = s > 0.499f ? 1.0f : -1.0f;
    return PushVector(L, Vector3(0.0f, g * 2.0f * std::atan2(q.x, q.w), g * static_cast<float>(M_PI / 2.0)));
  }
  const float rx = std::atan2(2.0f * q.x * q.w - 2.0f * q.y * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z);
  const float ry = std::atan2(2.0f * q.y * q.w - 2.0f * q.x * q.z, 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z);
  return PushVector(L, Vector3(rx, ry, std::asin(2.0f * s)));
}

int luaQuaternionGetForward(lua_State* L) {
  return PushVector(L, Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), QuaternionArg(L, 1)));
}

int luaQuaternionSlerp(lua_State* L) {
  const Quaternion q0 = QuaternionArg(L, 1);
  const Quaternion q1 = QuaternionArg(L, 2);
  return PushQuaternion(L, Slerp(q0, q1, NumberArg(L, 3)));
}

int luaQuaternionComposite(lua_State* L) { return PushQuaternion(L, QuaternionArg(L, 1) * QuaternionArg(L, 2)); }

int luaMathGetEulars(lua_State* L) {
  const Vector3 n = VectorArg(L, 1).Normalized();
  const float r = n.LengthOrOne();
  const float yaw = std::atan2(n.x / r, n.z / r);
  const float pitch = -std::asin(n.y / r);
  return PushVector(L, Vector3(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, 0.0f));
}

int luaMathRotateAroundAxis(lua_State* L) {
  const Vector3 v = VectorArg(L, 1);
  const Vector3 axis = VectorArg(L, 2);  // not normalised: its length changes the angle turned
  const Quaternion q = AxisRotation(axis, NumberArg(L, 3) * kDegreesToRadians * 0.5f);
  return PushVector(L, Quaternion::RotateVector(v, q));
}

// |(a - p) x (b - a)| / |b - a| in plain float arithmetic, which is not the
// geometry library's PointLineDistance (extended-precision quotient, and the
// distance to the point for a = b): a script gets this formula's own
// rounding, and not-a-number (0 / 0) for a line through two equal points.
int luaMathPointLineDistance(lua_State* L) {
  const Vector3 p = VectorArg(L, 1);
  const Vector3 a = VectorArg(L, 2);
  const Vector3 b = VectorArg(L, 3);
  return PushNumber(L, Cross(a - p, b - a).Length() / (b - a).Length());
}

int luaMathRayPlaneIntersect(lua_State* L) {
  const Vector3 origin = VectorArg(L, 1);
  const Vector3 direction = VectorArg(L, 2);
  const Vector3 point = VectorArg(L, 3);
  const Vector3 n = VectorArg(L, 4);
  const float d = Dot(n, direction);
  if (d == 0.0f) return PushVector(L, Vector3());
  const float t = (Dot(n, point) - Dot(n, origin)) / d;  // the whole line: t may be negative
  return PushVector(L, origin + direction * t);
}

int luaMathDoRayAndPlaneIntersect(lua_State* L) {
  VectorArg(L, 1);
  const Vector3 direction = VectorArg(L, 2);
  VectorArg(L, 3);
  const Vector3 n = VectorArg(L, 4);
  return PushBoolean(L, Dot(n, direction) != 0.0f);
}

// The selection box of the agent at index, in the agent's own frame; null
// when there is no agent or it has no selection box.
const BoundingBox* AgentSelectionBox(lua_State* L, int index) {
  const BoundingBox* (*find)(lua_State*, int) = ScriptHooks::GetAgents().mFindSelectionBox;
  return find ? find(L, index) : nullptr;
}

int luaMathRayAgentIntersect(lua_State* L) {
  const Vector3 start = VectorArg(L, 1);
  const Vector3 delta = VectorArg(L, 2);
  const BoundingBox* box = AgentSelectionBox(L, 3);
  float t = 0.0f;
  const bool hit = box != nullptr && box->IntersectSegment(start, start + delta, &t);
  lua_settop(L, 0);
  if (hit) {
    lua_pushnumber(L, t);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

}  // namespace

SCRIPT_FUNCTION(gMath, "MathRayAgentIntersect", luaMathRayAgentIntersect);
SCRIPT_FUNCTION(gMath, "Vector", luaVector);
SCRIPT_FUNCTION(gMath, "VectorSet", luaVectorSet);
SCRIPT_FUNCTION(gMath, "VectorAdd", luaVectorAdd);
SCRIPT_FUNCTION(gMath, "VectorAddInPlace", luaVectorAddInPlace);
SCRIPT_FUNCTION(gMath, "VectorSubtract", luaVectorSubtract);
SCRIPT_FUNCTION(gMath, "VectorSubtractInPlace", luaVectorSubtractInPlace);
SCRIPT_FUNCTION(gMath, "VectorScale", luaVectorScale);
SCRIPT_FUNCTION(gMath, "VectorScaleInPlace", luaVectorScaleInPlace);
SCRIPT_FUNCTION(gMath, "VectorNegate", luaVectorNegate);
SCRIPT_FUNCTION(gMath, "VectorNegateInPlace", luaVectorNegateInPlace);
SCRIPT_FUNCTION(gMath, "VectorCross", luaVectorCross);
SCRIPT_FUNCTION(gMath, "VectorCrossInPlace", luaVectorCrossInPlace);
SCRIPT_FUNCTION(gMath, "VectorNormalize", luaVectorNormalize);
SCRIPT_FUNCTION(gMath, "VectorNormalizeInPlace", luaVectorNormalizeInPlace);
SCRIPT_FUNCTION(gMath, "VectorSetLength", luaVectorSetLength);
SCRIPT_FUNCTION(gMath, "VectorSetLengthInPlace", luaVectorSetLengthInPlace);
SCRIPT_FUNCTION(gMath, "VectorClamp", luaVectorClamp);
SCRIPT_FUNCTION(gMath, "VectorClampInPlace", luaVectorClampInPlace);
SCRIPT_FUNCTION(gMath, "VectorProject", luaVectorProject);
SCRIPT_FUNCTION(gMath, "VectorDot", luaVectorDot);
SCRIPT_FUNCTION(gMath, "VectorLength", luaVectorLength);
SCRIPT_FUNCTION(gMath, "VectorLengthSq", luaVectorLengthSq);
SCRIPT_FUNCTION(gMath, "VectorDistance", luaVectorDistance);
SCRIPT_FUNCTION(gMath, "VectorDistanceSq", luaVectorDistanceSq);
SCRIPT_FUNCTION(gMath, "VectorCompare", luaVectorCompare);
SCRIPT_FUNCTION(gMath, "VectorIsFinite", luaVectorIsFinite);
SCRIPT_FUNCTION(gMath, "VectorGetPitchDelta", luaVectorGetPitchDelta);
SCRIPT_FUNCTION(gMath, "VectorGetYawDelta", luaVectorGetYawDelta);
SCRIPT_FUNCTION(gMath, "VectorGetRollDelta", luaVectorGetRollDelta);
SCRIPT_FUNCTION(gMath, "Quaternion", luaQuaternion);
SCRIPT_FUNCTION(gMath, "QuaternionGetEuler", luaQuaternionGetEuler);
SCRIPT_FUNCTION(gMath, "QuaternionGetForward", luaQuaternionGetForward);
SCRIPT_FUNCTION(gMath, "QuaternionSlerp", luaQuaternionSlerp);
SCRIPT_FUNCTION(gMath, "QuaternionComposite", luaQuaternionComposite);
SCRIPT_FUNCTION(gMath, "MathGetEulars", luaMathGetEulars);
SCRIPT_FUNCTION(gMath, "MathRotateAroundAxis", luaMathRotateAroundAxis);
SCRIPT_FUNCTION(gMath, "MathPointLineDistance", luaMathPointLineDistance);
SCRIPT_FUNCTION(gMath, "MathRayPlaneIntersect", luaMathRayPlaneIntersect);
SCRIPT_FUNCTION(gMath, "MathDoRayAndPlaneIntersect", luaMathDoRayAndPlaneIntersect);
