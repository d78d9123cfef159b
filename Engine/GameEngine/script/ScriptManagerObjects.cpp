// The script manager's side of script objects: the record of an engine
// object found by its address, resources wrapped by their cache entry, the
// methods shared by the tables of engine objects ("__tostring") and of
// records Lua owns ("__gc"), and their release at shutdown.
#include "handles/HandleBase.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaOperation.h"
#include "script/Lua.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptManagerObjects.h"
#include "script/ScriptValueConversion.h"

namespace {

// "__tostring" of engine-object tables: the object's name in double quotes.
int ScriptObjectToString(lua_State* L) {
  if (!IsScriptObjectTable(L, 1)) return 0;
  ScriptObject* record = ScriptObject::FromScriptValue(L, 1);
  String name;
  if (record && record->mpObject && record->mpDescription)
    Meta::PerformOperation(record->mpObject, record->mpDescription, nullptr, eMetaOp_GetObjectName, &name);
  else
    name = "unknown script object";
  lua_pushliteral(L, "\"");
  PushStringToScript(L, name);
  lua_pushliteral(L, "\"");
  lua_concat(L, 3);
  return 1;
}

// "__gc" of the userdata of a record Lua owns: the record dies with it.
int CollectScriptObject(lua_State* L) {
  ScriptObject** slot = static_cast<ScriptObject**>(lua_touserdata(L, 1));
  if (!slot || !*slot) return 0;
  ScriptObject* record = *slot;
  *slot = nullptr;
  record->MarkCollected();
  delete record;
  return 0;
}

}  // namespace

void ScriptManagerObjects::InstallMetamethods(lua_State* L, int32_t metatableIndex) {
  if (metatableIndex == ScriptManager::eMeta_GarbageCollectedScriptObject) {
    lua_pushcfunction(L, &CollectScriptObject);
    lua_setfield(L, -2, "__gc");
  } else if (metatableIndex == ScriptManager::eMeta_ScriptObject || metatableIndex == ScriptManager::eMeta_PropertySet ||
             metatableIndex == ScriptManager::eMeta_Agent || metatableIndex == ScriptManager::eMeta_Container) {
    lua_pushcfunction(L, &ScriptObjectToString);
    lua_setfield(L, -2, "__tostring");
    void (*installAgent)(lua_State*) = ScriptHooks::GetAgents().mInstallAgentMetamethods;
    if (metatableIndex == ScriptManager::eMeta_Agent && installAgent) installAgent(L);
  }
}

Ptr<ScriptObject> ScriptManager::FindScriptObject(void* object) { return FindMappedScriptObject(object); }

Ptr<ScriptObject> ScriptManager::RetrieveScriptObject(void* object, MetaClassDescription* description) {
  if (ScriptObject* found = FindMappedScriptObject(object)) return found;
  if (!object) return nullptr;
  return ScriptObject::Create(object, description);
}

Ptr<ScriptObject> ScriptManager::GetScriptObjectForHandle(const HandleBase& handle) {
  return RetrieveScriptObject(handle.GetHandleObjectInfo(), GetTypeDescription<HandleObjectInfo>());
}

int32_t ScriptManager::PushHandle(lua_State* L, const HandleBase& handle) {
  if (!handle.GetHandleObjectInfo()) return 0;
  return ScriptObject::PushTableForHandle(L, handle);
}

int32_t ScriptManager::PushHandleObjectInfo(lua_State* L, const Ptr<HandleObjectInfo>& info) {
  if (!info) {
    lua_pushnil(L);
    return 0;
  }
  return ScriptObject::PushTableForHandle(L, HandleBase(info.get()));
}

void ScriptManager::ReleaseAllScriptObjects() {
  // Records an engine holder still keeps survive, detached from the state.
  LinkedList<ScriptObject, 0>& objects = GetScriptObjectList();
  ScriptObject* record = objects.GetHead();
  while (record) {
    ScriptObject* next = LinkedList<ScriptObject, 0>::Next(record);
    if (record->mRefCount == 0) delete record;
    record = next;
  }
}

void ScriptManager::DeleteCollectedScriptObjects() {
  LinkedList<ScriptObject, 0>& collected = GetScriptCollectorList();
  while (ScriptObject* record = collected.GetHead()) delete record;
  // Tables of surviving records belonged to the closed state.
  for (ScriptObject* record = GetScriptObjectList().GetHead(); record; record = LinkedList<ScriptObject, 0>::Next(record)) record->ForgetTable();
}
