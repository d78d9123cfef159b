// LuaAnimatedValueBase: reading the defining table and calling its function.
#include "animation/playback/LuaAnimatedValueBase.h"

#include <cmath>

#include "animation/playback/LuaControllers.h"
#include "core/Color.h"
#include "core/Vector.h"
#include "core/String.h"
#include "core/Transform.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace {

// The field of the table at index as a string, or null.
const char* StringField(lua_State* L, int index, const char* field) {
  lua_getfield(L, index, field);
  const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
  lua_pop(L, 1);  // the text stays alive in the table
  return text;
}

// The field as an integer, 0 when it is no number; held to int32.
int32_t IntegerField(lua_State* L, int index, const char* field) {
  lua_getfield(L, index, field);
  const double number = lua_type(L, -1) == LUA_TNUMBER ? static_cast<double>(lua_tonumber(L, -1)) : 0.0;
  lua_pop(L, 1);
  if (!(number == number)) return 0;
  if (number >= 2147483647.0) return INT32_MAX;
  if (number <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(number);
}

template <class T>
bool Is(const MetaClassDescription* type) {
  return type == GetTypeDescription<T>();
}

// The Lua value at index into *value of type; false when the type is not
// one the script values express or the value does not convert.
bool ReadScriptValue(lua_State* L, int index, void* value, MetaClassDescription* type) {
  const int luaType = lua_type(L, index);
  if (Is<float>(type) && luaType == LUA_TNUMBER) {
    *static_cast<float*>(value) = static_cast<float>(lua_tonumber(L, index));
    return true;
  }
  if (Is<int32_t>(type) && luaType == LUA_TNUMBER) {
    const float n = static_cast<float>(lua_tonumber(L, index));
    *static_cast<int32_t*>(value) = !(n == n) ? 0 : n >= 2147483647.0f ? INT32_MAX : n <= -2147483648.0f ? INT32_MIN
                                                                                    : static_cast<int32_t>(n);
    return true;
  }
  if (Is<bool>(type) && luaType != LUA_TNONE) {
    *static_cast<bool*>(value) = lua_toboolean(L, index) != 0;
    return true;
  }
  if (Is<String>(type) && luaType == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    *static_cast<String*>(value) = String(text, text + length);
    return true;
  }
  if (Is<Symbol>(type) && (luaType == LUA_TSTRING || luaType == LUA_TUSERDATA))
    return GetSymbolFromScriptArg(*static_cast<Symbol*>(value), L, index);
  if (Is<Vector3>(type)) return GetVector3FromScriptArg(L, index, *static_cast<Vector3*>(value));
  if (Is<Color>(type) && luaType == LUA_TTABLE) return GetColorFromScriptArg(L, index, *static_cast<Color*>(value));
  if (Is<Quaternion>(type)) return GetQuaternionFromScriptArg(L, index, *static_cast<Quaternion*>(value));
  if (Is<Polar>(type) && luaType == LUA_TTABLE) return GetPolarFromScriptArg(L, index, *static_cast<Polar*>(value));
  return false;
}

}  // namespace

bool LuaAnimatedValueBase::InitFromTable(lua_State* L, int index) {
  if (!L || !lua_istable(L, index)) return false;
  index = lua_absindex(L, index);
  lua_pushvalue(L, index);
  mTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  // A "data_type" that names no registered type leaves the value without a
  // type: it is still kept, and every reader of its type skips it.
  const char* typeName = StringField(L, index, "data_type");
  mpValueType = typeName ? MetaClassDescription::FindBySymbol(Symbol(typeName)) : nullptr;
  const char* name = StringField(L, index, "name");
  mName = Symbol(name ? name : "");
  SetKind(static_cast<uint32_t>(IntegerField(L, index, "type")) & 0xFF);
  const int32_t behaviour = IntegerField(L, index, "behaviour");
  if (behaviour == 1) mFlags |= eAnimValue_Behaviour1;
  if (behaviour == 2) mFlags |= eAnimValue_Behaviour2;
  return true;
}

void LuaAnimatedValueBase::EvaluateScript(void* value, PlaybackController* controller, float time) {
  if (!value || !mpValueType) return;
  // The default first: whatever the script does, the value is whole.
  mpValueType->Destroy(value);
  mpValueType->Construct(value);
  lua_State* L = ScriptManager::GetLuaState();
  if (!L || !lua_checkstack(L, 6)) return;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, mTableRef);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return;
  }
  const int table = lua_gettop(L);
  lua_getfield(L, table, "ComputeValue");
  if (lua_isfunction(L, -1)) {
    const int function = lua_gettop(L);
    lua_pushvalue(L, table);
    LuaControllers::PushController(L, controller);
    lua_pushnumber(L, time);
    if (ScriptManager::PCall(L, function) && lua_gettop(L) >= function) ReadScriptValue(L, function, value, mpValueType);
  }
  lua_settop(L, top);
}
