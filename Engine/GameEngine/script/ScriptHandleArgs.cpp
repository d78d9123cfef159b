// Resource handles as script arguments and results.
#include "script/ScriptHandleArgs.h"

#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "resources/ResourceAddress.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

void GetHandleFromScriptArg(HandleBase& out, lua_State* L, int index) {
  out.Clear();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    const ResourceAddressString address{String(text, text + length)};
    const String extension = address.GetResourceName().Extension();
    MetaClassDescription* type = extension.empty() ? nullptr : MetaClassDescription::FindByExtension(extension.c_str());
    if (type) out = HandleBase::CreateForAddress(ResourceAddress(address), type);
    return;
  }
  if (IsSymbolScriptArg(L, index)) {
    Symbol name;
    GetSymbolFromScriptArg(name, L, index);
    if (cache) out = cache->FindHandleObjectInfo(ResourceAddress(name));
    return;
  }
  if (lua_isnoneornil(L, index)) return;
  Ptr<ScriptObject> object;
  GetScriptObjectFromScriptArg(object, L, index);
  if (object && object->mKind == ScriptObject::eKind_Object && object->mpObject &&
      object->mpDescription == GetTypeDescription<HandleObjectInfo>())
    out = HandleBase(static_cast<HandleObjectInfo*>(object->mpObject));
}

int PushHandleToScript(lua_State* L, const HandleBase& handle) {
  if (!handle.GetHandleObjectInfo() || ScriptManager::PushHandle(L, handle) == 0) lua_pushnil(L);
  return 1;
}
