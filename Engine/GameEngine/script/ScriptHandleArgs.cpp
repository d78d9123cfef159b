/*
 * Turns a script argument into a resource handle by testing its forms in a fixed order: text or
 * number first, then Symbol, and last a script object's table. The first two go through a
 * ResourceAddress, while a table already wraps its cache entry and needs no lookup. The public
 * functions differ in where the type comes from and in whether an unknown resource gets an entry.
 */
#include "script/ScriptHandleArgs.h"

#include "handles/HandleDescriptions.h"
#include "handles/ObjectCacheManager.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace {

bool IsName(lua_State* L, int index) {
  const int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

String NameText(lua_State* L, int index) { return ScriptArguments::TextArg(L, index); }

Symbol SymbolArg(lua_State* L, int index) {
  Symbol name;
  GetSymbolFromScriptArg(name, L, index);
  return name;
}

// The cache entry a script object wraps, or null (reported by
// GetScriptObjectFromScriptArg when the value is no script object).
HandleObjectInfo* WrappedEntry(lua_State* L, int index) {
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, index);
  // The description check makes the cast below valid, since mpObject carries no type of its own.
  if (!record || record->mpDescription != GetTypeDescription<HandleObjectInfo>()) return nullptr;
  return static_cast<HandleObjectInfo*>(record->mpObject);
}

HandleBase FindExisting(const ResourceAddress& address) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  return cache ? cache->FindHandleObjectInfo(address) : HandleBase();
}

}  // namespace

// Clearing first means a name without an extension, or with one no type has, leaves the handle
// empty.
void GetHandleFromScriptArg(HandleBase& out, lua_State* L, int index) {
  out.Clear();
  if (IsName(L, index)) {
    const String name = NameText(L, index);
    const String extension = name.Extension();
    MetaClassDescription* type = extension.empty() ? nullptr : MetaClassDescription::FindByExtension(extension.c_str());
    if (type) out = HandleBase::CreateForAddress(ResourceAddress(name), type);
    return;
  }
  if (IsSymbolScriptArg(L, index)) {
    // A Symbol offers no extension to take a type from, so no entry can be made here, only found.
    out = FindExisting(ResourceAddress(SymbolArg(L, index)));
    return;
  }
  if (HandleObjectInfo* entry = WrappedEntry(L, index)) out.SetHandleObjectInfo(entry);
}

HandleBase GetTypedHandleFromScriptArg(lua_State* L, int index, MetaClassDescription* type) {
  if (!type) return HandleBase();
  if (IsName(L, index)) {
    String name = NameText(L, index);
    if (name.empty()) return HandleBase();  // no resource has the empty name
    // With mpExt "abc", "door" becomes "door.abc", while "door.xyz" keeps its own extension.
    if (name.Extension().empty() && type->mpExt) name.SetExtension(type->mpExt);
    return HandleBase::CreateForAddress(ResourceAddress(name), type);
  }
  if (IsSymbolScriptArg(L, index)) return HandleBase::CreateForAddress(ResourceAddress(SymbolArg(L, index)), type);
  HandleObjectInfo* entry = WrappedEntry(L, index);
  if (!entry) return HandleBase();
  // A resource of another type must never be read as this one.
  if (entry->mpObjectDescription != type) {
    ScriptManager::ReportScriptError();
    return HandleBase();
  }
  return HandleBase(entry);
}

// Unlike the untyped handle function, this asks for an entry even when the extension gives no
// type; type is then null.
Ptr<HandleObjectInfo> GetHandleObjectInfoFromScriptArg(lua_State* L, int index) {
  if (IsName(L, index)) {
    const String name = NameText(L, index);
    const String extension = name.Extension();
    MetaClassDescription* type = extension.empty() ? nullptr : MetaClassDescription::FindByExtension(extension.c_str());
    const HandleBase handle = HandleBase::CreateForAddress(ResourceAddress(name), type);
    return Ptr<HandleObjectInfo>(handle.GetHandleObjectInfo());
  }
  return Ptr<HandleObjectInfo>(WrappedEntry(L, index));
}

int PushHandleToScript(lua_State* L, const HandleBase& handle) {
  // Nil also stands in when PushHandle answers 0, so callers can return the 1 as their Lua result
  // count.
  if (!handle.GetHandleObjectInfo() || ScriptManager::PushHandle(L, handle) == 0) lua_pushnil(L);
  return 1;
}
