#include "script/ScriptPropertyValues.h"

#include <cmath>

#include "containers/ContainerInterface.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/Console.h"
#include "script/Lua.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace {

template <class T>
bool Is(const MetaClassDescription* type) {
  return type == GetTypeDescription<T>();
}

// Pushes the value with its converter when the type is T.
template <class T, class Result>
bool PushAs(lua_State* L, void* value, const MetaClassDescription* type, Result (*push)(lua_State*, const T&)) {
  if (!Is<T>(type)) return false;
  push(L, *static_cast<T*>(value));
  return true;
}

// The ContainerInterface inside a container value (its first member).
ContainerInterface* AsContainer(void* value, MetaClassDescription* type) {
  const MetaMemberDescription* base = type->mpFirstMember;
  return reinterpret_cast<ContainerInterface*>(static_cast<char*>(value) + (base ? base->mOffset : 0));
}

void PushScriptObject(Ptr<ScriptObject>& out, lua_State* L, void* object, MetaClassDescription* type) {
  out = ScriptManager::RetrieveScriptObject(object, type);
  if (out)
    out->PushTable(L);
  else
    lua_pushnil(L);
}

// The property set a resource table wraps, loaded when needed; null when the
// table wraps no property-set resource.
PropertySet* PropertySetOfTable(lua_State* L, int index) {
  ScriptObject* record = ScriptObject::FromScriptValue(L, index);
  if (!record || !record->mpObject || record->mpDescription != GetTypeDescription<HandleObjectInfo>()) return nullptr;
  HandleObjectInfo* info = static_cast<HandleObjectInfo*>(record->mpObject);
  if (info->mpObjectDescription != GetTypeDescription<PropertySet>()) return nullptr;
  return static_cast<PropertySet*>(HandleBase(info).GetHandleObjectPointer());
}

int PropertySetIndex(lua_State* L) {
  Symbol key;
  GetSymbolFromScriptArg(key, L, 2);
  if (key == Symbol()) return 0;
  PropertySet* set = PropertySetOfTable(L, 1);
  if (!set) {
    if (!ScriptObject::FromScriptValue(L, 1)) return 0;
    lua_pushnil(L);
    return 1;
  }
  PushPropertyValue(L, set, key, false);
  return 1;
}

int PropertySetNewIndex(lua_State* L) {
  Symbol key;
  GetSymbolFromScriptArg(key, L, 2);
  if (key == Symbol()) return 0;
  if (PropertySet* set = PropertySetOfTable(L, 1)) SetPropertyFromScriptArg(L, set, key, 3);
  return 0;
}

// Stores a value of the key's type read by a converter from a table.
template <class T, bool (*Read)(lua_State*, int, T&)>
void StoreConverted(lua_State* L, int index, PropertySet::KeyInfo* info, PropertySet* holder) {
  T value{};
  if (Read(L, index, value)) info->SetValue(holder, &value, GetTypeDescription<T>());
}

// The converters of the types above the script layer, in the order they
// were added; each answers only for its own type.
struct ValueConverter {
  ScriptPropertyValues::PushConverter mPush;
  ScriptPropertyValues::StoreConverter mStore;
};
constexpr int32_t kMaxValueConverters = 16;
ValueConverter gValueConverters[kMaxValueConverters];
int32_t gValueConverterCount = 0;

}  // namespace

void PushValueToScript(Ptr<ScriptObject>& out, lua_State* L, void* value, MetaClassDescription* type) {
  out = nullptr;
  if (!value || !type) {
    lua_pushnil(L);
    return;
  }
  if (Is<int32_t>(type)) return lua_pushnumber(L, static_cast<float>(*static_cast<int32_t*>(value)));
  if (Is<float>(type)) return lua_pushnumber(L, *static_cast<float*>(value));
  if (Is<bool>(type)) return lua_pushboolean(L, *static_cast<bool*>(value));
  if (PushAs<String>(L, value, type, &PushStringToScript)) return;
  // Localised-line proxies belong to the text layer, which this layer does
  // not include: they are recognised by their registered name and pushed as
  // their text (their description's text operation).
  if (type->mHash == Symbol("LanguageResProxy")) {
    String text;
    Meta::PerformOperation(value, type, nullptr, eMetaOp_ToString, &text);
    PushStringToScript(L, text);
    return;
  }
  if (PushAs<Vector3>(L, value, type, &PushVector3ToScript) || PushAs<Vector2>(L, value, type, &PushVector2ToScript) ||
      PushAs<Color>(L, value, type, &PushColorToScript) || PushAs<Polar>(L, value, type, &PushPolarToScript) ||
      PushAs<TRange<float>>(L, value, type, &PushRangeToScript))
    return;
  // A playback controller is wrapped by its own script object, as the last
  // step below does for any value of a plain described type.
  for (int32_t i = 0; i < gValueConverterCount; ++i) {
    const ValueConverter& converter = gValueConverters[i];
    if (converter.mPush && converter.mPush(out, L, value, type)) return;
  }
  if (Is<PropertySet>(type)) {
    const Handle<PropertySet> self = static_cast<PropertySet*>(value)->GetHandleToSelf();
    if (!self.GetHandleObjectInfo()) return lua_pushnil(L);
    out = ScriptManager::GetScriptObjectForHandle(self);
    out->PushTable(L);
    return;
  }
  if (PushAs<Symbol>(L, value, type, &PushSymbolToScript)) return;
  if (type->mFlags & eMetaClassFlag_Container) {
    out = ScriptManager::RetrieveScriptObject(AsContainer(value, type), GetTypeDescription<ContainerInterface>());
    if (!out) return lua_pushnil(L);
    out->PushTable(L, true);
    out->TransferToCollector(L, true);
    return;
  }
  // A script enumeration (the base type, and every "ScriptEnum:<name>" one,
  // which also carries the wrapper flag) is its text.
  if (type->mFlags & eMetaClassFlag_ScriptEnum) {
    PushStringToScript(L, *static_cast<String*>(value));
    return;
  }
  if (type->mFlags & eMetaClassFlag_EnumWrapper)
    return lua_pushnumber(L, static_cast<float>(*static_cast<int32_t*>(value)));
  if (type->mFlags & eMetaClassFlag_Handle) {
    // The load may sweep whatever holds the value (a key, a container
    // element): only a copy is used from here on.
    const HandleBase handle(*static_cast<HandleBase*>(value));
    if (!handle.GetHandleObjectInfo() || !handle.IsLoaded()) return lua_pushnil(L);
    out = ScriptManager::GetScriptObjectForHandle(handle);
    out->PushTable(L);
    return;
  }
  PushScriptObject(out, L, value, type);
}

void PushPropertyValue(lua_State* L, PropertySet* set, const Symbol& key, bool report) {
  PropertySet* holder = nullptr;
  PropertySet::KeyInfo* info = set ? set->GetKeyInfo(key, PropertySet::eLookup_Parents, &holder) : nullptr;
  if (!info) return lua_pushnil(L);
  MetaClassDescription* type = info->mValue.GetType();
  if (!type) {
    if (report) {
      if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
        console->SetLevel(0);
        console->SetChannel("ScriptOutput");
      }
    }
    return lua_pushnil(L);
  }
  void* const value = info->mValue.GetValuePtr();
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, value, type);
  // Pushing a handle (or a value holding one) may load its target, and the
  // load may sweep the set: the key is read again only where the push loads
  // nothing (a container, a value of a plain described type).
  // A table over the value itself lets go of it when the key's value is
  // released.
  if (pushed && pushed->mpObject == value && pushed->mpDescription == type) pushed->MarkBorrowed();
  if ((type->mFlags & eMetaClassFlag_Container) && pushed && holder) {
    // Edits through the wrapper land in the set that owns the key.
    info->mFlags |= PropertySet::KeyInfo::eKeyFlag_ScriptReference;
    holder->mPropertyFlags.Set(PropertySet::eFlag_Modified);
    // The wrapper locks the owner once, however often the key is read.
    const Handle<PropertySet> owner = holder->GetHandleToSelf();
    HandleObjectInfo* ownerInfo = owner.GetHandleObjectInfo();
    if (ownerInfo && pushed->mhOwnerLock.GetHandleObjectInfo() != ownerInfo) {
      if (HandleObjectInfo* previous = pushed->mhOwnerLock.GetHandleObjectInfo()) previous->ModifyLockCount(-1);
      pushed->mhOwnerLock.SetHandleObjectInfo(ownerInfo);
      ownerInfo->ModifyLockCount(1);
    }
  }
}

void SetPropertyFromScriptArg(lua_State* L, PropertySet* set, const Symbol& key, int index) {
  if (!set) return;
  PropertySet* holder = nullptr;
  PropertySet::KeyInfo* info = set->GetKeyInfo(key, PropertySet::eLookup_Parents, &holder);
  if (!info || !holder) return;
  set->mPropertyFlags.Set(PropertySet::eFlag_Modified);
  MetaClassDescription* type = info->mValue.GetType();
  const int luaType = lua_type(L, index);
  if (luaType == LUA_TNIL) return;
  if (luaType == LUA_TNUMBER || (luaType == LUA_TSTRING && lua_isnumber(L, index))) {
    const float number = static_cast<float>(lua_tonumber(L, index));
    if (Is<float>(type)) {
      info->SetValue(holder, &number, type);
    } else if (Is<int32_t>(type)) {
      const int32_t whole = static_cast<int32_t>(std::trunc(number));
      info->SetValue(holder, &whole, type);
    } else if (Is<String>(type)) {
      size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      const String value(text, text + length);
      info->SetValue(holder, &value, type);
    }
    return;
  }
  if (luaType == LUA_TBOOLEAN) {
    const bool value = lua_toboolean(L, index) != 0;
    info->SetValue(holder, &value, GetTypeDescription<bool>());
    return;
  }
  if (luaType == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    PropertySet::KeyInfo* local = holder == set ? info : set->MakeKeyLocal(key);
    if (!local || !local->mValue.GetValuePtr()) return;
    const String value(text, text + length);
    // String has no from-string operation of its own: its text is the value.
    if (Is<String>(local->mValue.GetType()))
      *static_cast<String*>(local->mValue.GetValuePtr()) = value;
    else
      Meta::PerformOperation(local->mValue.GetValuePtr(), local->mValue.GetType(), nullptr, eMetaOp_FromString,
                             const_cast<String*>(&value));
    set->NotifyKeyChanged(key);
    return;
  }
  if (luaType == LUA_TUSERDATA) {
    if (Is<Vector3>(type) && IsVector3ScriptArg(L, index)) StoreConverted<Vector3, GetVector3FromScriptArg>(L, index, info, holder);
    return;
  }
  if (luaType != LUA_TTABLE) return;
  if (Is<Vector3>(type)) return StoreConverted<Vector3, GetVector3FromScriptArg>(L, index, info, holder);
  if (Is<Vector2>(type)) return StoreConverted<Vector2, GetVector2FromScriptArg>(L, index, info, holder);
  if (Is<Color>(type)) return StoreConverted<Color, GetColorFromScriptArg>(L, index, info, holder);
  if (Is<Polar>(type)) return StoreConverted<Polar, GetPolarFromScriptArg>(L, index, info, holder);
  if (Is<TRange<float>>(type)) return StoreConverted<TRange<float>, GetRangeFromScriptArg>(L, index, info, holder);
  if (Is<String>(type)) {
    ScriptObject* record = ScriptObject::FromScriptValue(L, index);
    String text;
    if (record && record->mpObject)
      Meta::PerformOperation(record->mpObject, record->mpDescription, nullptr, eMetaOp_ToString, &text);
    if (text.empty()) {
      ScriptManager::ReportScriptError();
      return;
    }
    info->SetValue(holder, &text, type);
    return;
  }
  if (ScriptPropertyValues::StoreHandleKey<PropertySet>(L, index, type, info, holder)) return;
  for (int32_t i = 0; i < gValueConverterCount; ++i) {
    const ValueConverter& converter = gValueConverters[i];
    if (converter.mStore && converter.mStore(L, index, type, info, holder)) return;
  }
  ScriptManager::ReportScriptError();
}

void MarkModifiedForSaveGames(PropertySet* set) {
  if (set && !set->mPropertyFlags.Test(PropertySet::eFlag_ExcludedFromSaves))
    set->mChangeFlags |= PropertySet::eChange_Unsaved;
}

void ScriptPropertyValues::StoreHandleValue(const HandleBase& handle, MetaClassDescription* type,
                                            PropertySet::KeyInfo* info, PropertySet* holder) {
  if (handle.GetHandleObjectInfo())
    info->SetValue(holder, &handle, type);
  else
    ScriptManager::ReportScriptError();
}

bool ScriptPropertyValues::AddValueConverter(PushConverter push, StoreConverter store) {
  if (gValueConverterCount == kMaxValueConverters) return false;
  gValueConverters[gValueConverterCount++] = ValueConverter{push, store};
  return true;
}

void ScriptPropertyValues::ClearValueConverters() { gValueConverterCount = 0; }

void ScriptPropertyValues::InstallPropertySetMetamethods(lua_State* L) {
  lua_pushcfunction(L, &PropertySetIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &PropertySetNewIndex);
  lua_setfield(L, -2, "__newindex");
}
