// The idle script functions (group "Idles"): reading a slot's defaults from
// the game preferences and changing them. None raises a Lua error: a missing
// number reads as 0 and a missing text as the empty text.
//
// A script holds slot defaults as a reference made of the preferences handle
// and the slot's key, looked up again on each use: a pointer into the set
// would dangle once the key's value is replaced or the preferences reload.
#include <cmath>

#include "chore/IdleInstance.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/Meta.h"
#include "platform/base/ProgramServices.h"
#include "script/Lua.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Idles = true;

// What IdleGetSlotDefaults hands to scripts; Lua's collector owns it.
struct IdleSlotDefaultsReference {
  Handle<PropertySet> mhSet;
  Symbol mKey;

  IdleSlotDefaults* Resolve() const {
    PropertySet* set = mhSet.GetHandleObjectPointer();
    return set ? set->GetKeyValuePtr<IdleSlotDefaults>(mKey, true) : nullptr;
  }
};

template <> struct MetaTypeName<IdleSlotDefaultsReference> {
  static constexpr MetaName kName{"IdleSlotDefaultsReference"};
};
template <> struct MetaBuilder<IdleSlotDefaultsReference> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

namespace {

using ScriptFunctionGroups::gIdles;

int32_t ReleaseReference(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  delete static_cast<IdleSlotDefaultsReference*>(pObj);
  return eMetaOpResult_Succeeded;
}

String StringArg(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER
                         ? lua_tolstring(L, index, &length)
                         : nullptr;
  return text ? String(text, text + length) : String();
}

// A number argument truncated toward zero; 0 for anything else.
int32_t IntArg(lua_State* L, int index) {
  const double value = static_cast<double>(lua_tonumberx(L, index, nullptr));
  if (!std::isfinite(value) || value >= 2147483648.0 || value < -2147483648.0) return 0;
  return static_cast<int32_t>(value);
}

// The slot defaults the first argument stands for, or null.
IdleSlotDefaults* SlotDefaultsArg(lua_State* L) {
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, 1);
  if (!record || !record->mpObject) return nullptr;
  if (record->mpDescription == GetTypeDescription<IdleSlotDefaultsReference>())
    return static_cast<IdleSlotDefaultsReference*>(record->mpObject)->Resolve();
  if (record->mpDescription == GetTypeDescription<IdleSlotDefaults>())
    return static_cast<IdleSlotDefaults*>(record->mpObject);
  if (record->mpDescription == GetTypeDescription<HandleObjectInfo>()) {
    auto* info = static_cast<HandleObjectInfo*>(record->mpObject);
    if (info->mpObjectDescription != GetTypeDescription<IdleSlotDefaults>()) {
      ScriptManager::ReportScriptError();
      return nullptr;
    }
    return static_cast<IdleSlotDefaults*>(HandleBase(info).GetHandleObjectPointer());
  }
  return nullptr;
}

// The settings "in", "transition" or "out" (any case) name, or null.
IdleTransitionSettings* WhichArg(IdleSlotDefaults& defaults, const String& which) {
  if (which.EqualsIgnoreCase(String("in"))) return &defaults.mTransitionInDefault;
  if (which.EqualsIgnoreCase(String("transition"))) return &defaults.mTransitionDefault;
  if (which.EqualsIgnoreCase(String("out"))) return &defaults.mTransitionOutDefault;
  return nullptr;
}

int luaIdleGetSlotDefaults(lua_State* L) {
  const Symbol key(StringArg(L, 1));
  lua_settop(L, 0);
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.GetHandleObjectPointer();
  if (!set || !set->GetKeyValuePtr<IdleSlotDefaults>(key, true)) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  auto* reference = new IdleSlotDefaultsReference{preferences, key};
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, reference, GetTypeDescription<IdleSlotDefaultsReference>());
  if (!pushed) delete reference;
  return lua_gettop(L);
}

int luaIdleSetSlotDefaultsBasePriority(lua_State* L) {
  IdleSlotDefaults* defaults = SlotDefaultsArg(L);
  const int32_t priority = IntArg(L, 2);
  lua_settop(L, 0);
  if (defaults) defaults->mBasePriority = priority;
  return 0;
}

int luaIdleSetSlotDefaultsFriendlyName(lua_State* L) {
  IdleSlotDefaults* defaults = SlotDefaultsArg(L);
  const String name = StringArg(L, 2);
  lua_settop(L, 0);
  if (defaults) defaults->mSlotFriendlyName = Symbol(name);
  return 0;
}

int luaIdleSetSlotDefaultsTransitionStyle(lua_State* L) {
  IdleSlotDefaults* defaults = SlotDefaultsArg(L);
  const String which = StringArg(L, 2);
  const String style = StringArg(L, 3);
  lua_settop(L, 0);
  IdleTransitionSettings* settings = defaults ? WhichArg(*defaults, which) : nullptr;
  if (!settings) return 0;
  if (style.EqualsIgnoreCase(String("ease"))) {
    settings->mTransitionStyle = IdleTransitionSettings::eStyle_Eased;
  } else if (style.EqualsIgnoreCase(String("immediate"))) {
    settings->mTransitionStyle = IdleTransitionSettings::eStyle_Cut;
  } else if (style.EqualsIgnoreCase(String("linear"))) {
    settings->mTransitionStyle = IdleTransitionSettings::eStyle_Linear;
  }
  return 0;
}

int luaIdleSetSlotDefaultsTransitionTime(lua_State* L) {
  IdleSlotDefaults* defaults = SlotDefaultsArg(L);
  const String which = StringArg(L, 2);
  const float seconds = static_cast<float>(lua_tonumberx(L, 3, nullptr));
  lua_settop(L, 0);
  IdleTransitionSettings* settings = defaults ? WhichArg(*defaults, which) : nullptr;
  if (settings) settings->mTransitionTime = seconds;
  return 0;
}

}  // namespace

void MetaBuilder<IdleSlotDefaultsReference>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_ScriptTransient | eMetaClassFlag_NotSerialized);
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ScriptObjectCreated, &Meta::Handled);
  ops.Add(eMetaOp_ScriptObjectReleased, &ReleaseReference);
}

SCRIPT_FUNCTION(gIdles, "IdleGetSlotDefaults", luaIdleGetSlotDefaults);
SCRIPT_FUNCTION(gIdles, "IdleSetSlotDefaultsBasePriority", luaIdleSetSlotDefaultsBasePriority);
SCRIPT_FUNCTION(gIdles, "IdleSetSlotDefaultsFriendlyName", luaIdleSetSlotDefaultsFriendlyName);
SCRIPT_FUNCTION(gIdles, "IdleSetSlotDefaultsTransitionStyle", luaIdleSetSlotDefaultsTransitionStyle);
SCRIPT_FUNCTION(gIdles, "IdleSetSlotDefaultsTransitionTime", luaIdleSetSlotDefaultsTransitionTime);
