// Script functions of single resources (group gResources, Lua globals):
// create, load (at once, asynchronously, with a cipher key), unload, save,
// revert, copy and delete resources; ask for their names and addresses; list
// the resources of the whole system or of one logical location; and the
// preload batch and the object cache's loading-call text.
//
// A resource argument is read with GetHandleFromScriptArg; "loads on
// demand" means HandleBase::IsLoaded (loaded synchronously when the record
// allows it). A resource's script table is the table of the script object
// of its HandleObjectInfo.
#include "core/Blowfish.h"
#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaOperation.h"
#include "platform/base/ProgramServices.h"
#include "resources/AsyncLoadManager.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "script/LuaResourceArgs.h"
#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"

// Exposes resource handling to Lua. The functions mostly follow one path: copy the arguments off
// the Lua stack, empty it, act through the object cache, the resource's record or a concrete
// location, then push the answer. Two kinds of place run through the code: KVCache addresses live
// only in the object cache, while other addresses go through the concrete location of their root
// address. Failure is answered with nil or false, and a few functions also report a script error.
// The registrations at the end bind the functions to their script names, and the external constant
// gives other code a symbol to refer to.
extern const bool kScriptAreaLinked_Resources = true;

using namespace LuaResourceArgs;
using ScriptFunctionGroups::gResources;

namespace {

// The outcome of the conversion is not passed on, so a caller must test GetHandleObjectInfo()
// before it uses the record.
HandleBase Resource(lua_State* L, int index) {
  HandleBase handle;
  GetHandleFromScriptArg(handle, L, index);
  return handle;
}

// Looks up by the root of the address, not by the full address. An address without a root gives an
// empty Ptr, which callers treat like a location that was not found.
Ptr<ResourceConcreteLocation> LocationOfRoot(const ResourceAddress& address) {
  const ResourceAddress* root = address.GetRootAddress();
  return root ? ResourceConcreteLocation::FindByAddress(*root) : Ptr<ResourceConcreteLocation>();
}

// The resource's table when its object is (or can now be brought) in memory, else nil.
int PushLoaded(lua_State* L, const HandleBase& handle) {
  // The record is tested first because IsLoaded works through it and may load synchronously.
  // Callers can therefore pass a handle without a record and get nil.
  if (handle.GetHandleObjectInfo() && handle.IsLoaded()) return PushHandleToScript(L, handle);
  lua_pushnil(L);
  return 1;
}

// --- Creating and finding -----------------------------------------------------------------

int luaCreate(lua_State* L) {
  // Creates a new object from an address whose name's extension selects the type. The arguments
  // are copied out before the stack is emptied, since emptying it drops Lua's hold on the strings.
  // A KVCache object is only added to the cache; for other schemes a resource is also created in
  // the location and the object saved into it.
  const ResourceAddressString addressText(Text(L, 1), eResourceAddressScheme_KVCache);
  lua_settop(L, 0);
  const String name = addressText.GetResourceName();
  const ResourceAddress address(addressText);
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  const int32_t scheme = address.GetScheme();
  MetaClassDescription* type = MetaClassDescription::FindByExtension(name.Extension().c_str());
  Ptr<ResourceConcreteLocation> location;
  // A KVCache address has no concrete location to look for, so the empty Ptr is expected there and
  // is not a reason to refuse.
  if (scheme != eResourceAddressScheme_KVCache) location = LocationOfRoot(address);
  // Every refusal comes before the object is made, so nothing is left over.
  bool refused = !cache || cache->HasObject(address) || scheme == eResourceAddressScheme_None ||
                 scheme == eResourceAddressScheme_Locator || !type;
  // The location and the resource name matter only when something will be written to a location.
  // The earlier refusals are kept, because this line runs only when none of them applied.
  if (!refused && scheme != eResourceAddressScheme_KVCache) refused = !location || !CheckResourceName(name);
  void* object = refused ? nullptr : type->New();
  // Catches both a refusal and a New that gave no object. The script gets an error report as well
  // as false.
  if (!object) {
    ScriptManager::ReportScriptError();
    lua_pushboolean(L, false);
    return 1;
  }
  String objectName(name);
  // The object gets its name before it enters the cache, so whoever finds it there sees it already
  // named.
  Meta::PerformOperation(object, type, nullptr, eMetaOp_SetObjectName, &objectName);
  if (scheme == eResourceAddressScheme_KVCache) {
    HandleBase handle = cache->AddObject(address, object, type);
    // This branch writes nothing to a location, so there would be no stored copy to load the
    // object from again; it is marked so that it is not purged.
    if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) info->SetNonPurgable(true);
    lua_pushboolean(L, true);
    return 1;
  }
  const bool created = location->CreateResource(name, eResourceAccess_Write) != nullptr;  // released at once
  HandleBase handle = cache->AddObject(address, object, type);
  // SaveObject works through the handle, so it has to follow AddObject. It is skipped when the
  // resource could not be created, and the answer is then false.
  lua_pushboolean(L, created && handle.SaveObject());
  return 1;
}

// The test depends on the kind of argument. A table exists if it belongs to a script object; a
// string or number is read as an address and looked up in the cache for KVCache, or in the root's
// location for other schemes. An address of scheme None, and any other Lua type such as nil or a
// boolean, answers false.
int luaResourceExists(lua_State* L) {
  bool exists = false;
  if (lua_istable(L, 1)) {
    exists = ScriptObject::FromScriptValue(L, 1) != nullptr;
  } else if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
    const ResourceAddress address(Text(L, 1));
    if (address.GetScheme() == eResourceAddressScheme_KVCache) {
      ObjectCacheManager* cache = ObjectCacheManager::Get();
      exists = cache && cache->HasObject(address);
    } else if (address.GetScheme() != eResourceAddressScheme_None) {
      if (const Ptr<ResourceConcreteLocation> location = LocationOfRoot(address))
        exists = location->HasResource(address.GetResourceName());
    }
  }
  lua_settop(L, 0);
  lua_pushboolean(L, exists);
  return 1;
}

// --- Loading and unloading ------------------------------------------------------------------

int luaLoad(lua_State* L) {
  // There is no explicit load call: PushLoaded asks IsLoaded, and that is what brings the object
  // in.
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  return PushLoaded(L, handle);
}

// Queues the load and returns at once with no result, so a script has to ask ResourceIsLoaded
// later. A handle without a record or an object name is ignored.
int luaLoadAsync(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  if (HandleObjectInfo* info = handle.GetHandleObjectInfo())
    if (handle.HasObjectName()) AsyncLoadManager::QueueHandleLoad(info, 0.0f);
  return 0;
}

int luaLoadWithEncryptionKey(lua_State* L) {
  const int count = lua_gettop(L);
  const HandleBase handle = Resource(L, 1);
  const String key = Text(L, 2);
  lua_settop(L, 0);
  // Given a second argument, a cipher is made for this one call; otherwise the shared instance is
  // used. The AddRef and Release pair serves both cases: it frees the temporary cipher after the
  // load and leaves the shared one's count as it was.
  Blowfish* cipher = count >= 2 ? new Blowfish(key.c_str()) : Blowfish::GetInstance();
  cipher->AddRef();
  if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) info->Load(cipher);
  Blowfish::Release(cipher);
  // The result of Load is not looked at; the state of the handle afterwards decides between table
  // and nil.
  return PushLoaded(L, handle);
}

// Sets the record's priority, 0 unless argument 2 is really a number: the string "5" has type
// LUA_TSTRING and so gives 0. The answer says whether the handle has a record with an object name,
// not whether the object is in memory.
int luaPreLoad(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  const float priority = lua_type(L, 2) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, 2)) : 0.0f;
  lua_settop(L, 0);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  if (info) info->SetPriority(priority);
  lua_pushboolean(L, info != nullptr && handle.HasObjectName());
  return 1;
}

int luaResourceIsLoaded(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  // Uses IsLoadedFlag and not IsLoaded, because the latter loads on demand and the question would
  // then change its own answer.
  lua_pushboolean(L, handle.GetHandleObjectInfo() && handle.IsLoadedFlag());
  return 1;
}

int luaUnloadAll(lua_State* L) {
  lua_settop(L, 0);
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->FlushAll();
  return 0;
}

// The handle goes to the cache without a test for a record, unlike in the functions that use the
// record themselves.
int luaUnload(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->UnloadObject(handle);
  return 0;
}

int luaResourceSetNonPurgable(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  const bool on = Bool(L, 2);
  lua_settop(L, 0);
  // Loads on demand before the flag is set, so calling this can bring a resource into memory. If
  // it cannot be loaded, the flag stays as it was.
  if (handle.GetHandleObjectInfo() && handle.IsLoaded()) handle.GetHandleObjectInfo()->SetNonPurgable(on);
  return 0;
}

// Reloads the object through its record. The optional location is only a condition: if it names no
// known concrete location nothing is reloaded and the answer is false, but it does not change
// where the reload reads from. It counts only with exactly two arguments; an empty text acts as if
// it were absent.
int luaRevert(lua_State* L) {
  const int count = lua_gettop(L);
  const HandleBase handle = Resource(L, 1);
  const String location = count == 2 ? Text(L, 2) : String();
  lua_settop(L, 0);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  bool reverted = false;
  if (info && handle.HasObjectName()) {
    if (location.empty() || ResourceConcreteLocation::FindByAddress(ResourceAddress(location)))
      reverted = info->Reload();
  }
  lua_pushboolean(L, reverted);
  return 1;
}

// --- Copying, deleting and saving -----------------------------------------------------------

int luaResourceCopy(lua_State* L) {
  const String sourceText = Text(L, 1);
  const ResourceAddressString destination(Text(L, 2));
  lua_settop(L, 0);
  const ResourceAddress source(sourceText);
  const ResourceAddress destinationAddress(destination);
  // A resource of a known type is copied as an object (its own copy
  // operation, its new name); anything else byte for byte.
  MetaClassDescription* type = MetaClassDescription::FindByExtension(sourceText.Extension().c_str());
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  // Without a cache even a known type falls through to the byte copy below.
  if (type && cache) {
    const HandleBase record = cache->GetHandleObjectInfo(source, type);
    const bool inMemory = destination.GetScheme() == eResourceAddressScheme_KVCache;
    // A name is checked only when the copy will be written to a location; a KVCache destination
    // skips the check.
    lua_pushboolean(L, (inMemory || CheckResourceName(destination.GetResourceName())) &&
                           cache->CopyResource(record, destination));
    return 1;
  }
  const Ptr<ResourceConcreteLocation> from = LocationOfRoot(source);
  const Ptr<ResourceConcreteLocation> to = LocationOfRoot(destinationAddress);
  const Symbol sourceName = source.GetResourceName();
  bool copied = false;
  // Copying a resource onto itself succeeds without opening anything. Otherwise the same resource
  // would be opened for writing while it is still the source being read.
  if (from && from == to && Symbol(destination.GetResourceName()) == sourceName) {
    copied = true;
  } else if (from && to && destination.GetScheme() != eResourceAddressScheme_KVCache &&
             CheckResourceName(destination.GetResourceName())) {
    // The destination is created only once the source is open, so a missing source leaves no new
    // resource behind. Copy must report more than 0, so an empty source answers false.
    const Ptr<DataStream> in = from->OpenStream(sourceName, eResourceAccess_Read, 0);
    const Ptr<DataStream> out = in ? to->CreateResource(destination.GetResourceName(), eResourceAccess_Write) : nullptr;
    copied = in && out && in->Copy(out, 0, 0, 0) > 0;
  }
  lua_pushboolean(L, copied);
  return 1;
}

int luaResourceDelete(lua_State* L) {
  HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  bool deleted = false;
  // Decides whether there is anything to delete: an object in memory, a record flagged as loaded
  // or unloaded, or a resource that still exists. ResourceExists is asked last, and not at all
  // after a failed load.
  if (info && handle.HasObjectName() &&
      (info->mpObject || info->HasFlags(HandleObjectInfo::eFlag_Loaded | HandleObjectInfo::eFlag_Unloaded) ||
       (!info->HasFlags(HandleObjectInfo::eFlag_LoadFailed) && info->ResourceExists()))) {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) deleted = cache->DeleteResource(handle);
  }
  lua_pushboolean(L, deleted);
  return 1;
}

int luaSave(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  lua_pushboolean(L, info && handle.HasObjectName() && info->Save());
  return 1;
}

// The stack is not emptied: arguments come back before the answer.
int luaSavePrefs(lua_State* L) {
  lua_pushboolean(L, ProgramServices::SavePreferences());
  return lua_gettop(L);
}

int luaResourceSetLoadingCall(lua_State* L) {
  const String text = Text(L, 1);
  lua_settop(L, 0);
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->SetLoadingCall(text);
  return 0;
}

int luaResourceGetLoadingCall(lua_State* L) {
  lua_settop(L, 0);
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  PushText(L, cache ? cache->GetLoadingCall() : String());
  return 1;
}

// --- Names and addresses ----------------------------------------------------------------------

int luaResourceResolveAddressToConcreteLocationID(lua_State* L) {
  ResourceAddress address(Text(L, 1));
  lua_settop(L, 0);
  // An address outside the resource system is used as it stands; others are resolved first, so
  // that the root belongs to a concrete location and not a logical one.
  if (!address.IsOutsideResourceSystem()) address = address.ResolveToConcrete();
  if (const Ptr<ResourceConcreteLocation> location = LocationOfRoot(address))
    PushSymbolToScript(L, location->GetName());
  else
    lua_pushnil(L);
  return 1;
}

int luaResourceAddressGetResourceName(lua_State* L) {
  const String name = ResourceAddressString(Text(L, 1)).GetResourceName();
  lua_settop(L, 0);
  if (name.empty())
    lua_pushnil(L);
  else
    PushText(L, name);
  return 1;
}

int luaResourceResolveURLToConcrete(lua_State* L) {
  const ResourceAddress resolved = ResourceAddress(Text(L, 1)).ResolveToConcrete();
  lua_settop(L, 0);
  if (resolved.GetScheme() == eResourceAddressScheme_None)
    lua_pushnil(L);
  else
    PushText(L, resolved.AsString());
  return 1;
}

int luaResourceGetURLAsLocal(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

// Loads on demand, so asking for the address may load the resource; nil if that fails. The
// record's own address is resolved to its concrete form before it is turned into text.
int luaResourceGetURL(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  if (handle.GetHandleObjectInfo() && handle.IsLoaded())
    PushText(L, handle.GetHandleObjectInfo()->GetResourceAddress().ResolveToConcrete().AsString());
  else
    lua_pushnil(L);
  return 1;
}

int luaResourceGetName(lua_State* L) {
  const HandleBase handle = Resource(L, 1);
  lua_settop(L, 0);
  Ptr<ResourceConcreteLocation> location;
  // The location stays empty when the resource cannot be loaded, so that case and a loaded object
  // without a location share the nil answer below.
  if (handle.GetHandleObjectInfo() && handle.IsLoaded()) location = handle.GetLocation();
  if (location)
    PushText(L, location->GetResourceNameString(handle.GetObjectName()));
  else
    lua_pushnil(L);
  return 1;
}

int luaIgnoreText(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

// --- Listing ------------------------------------------------------------------------------------

// Every name of the resource system that matches argument 1, as texts or
// as Symbols. Not under the resource-system lock for the whole walk: the
// walk may reach a bundle through the handle table, whose bucket locks are
// never taken under that lock (a load worker holding one may be waiting for
// it). The collector takes the master under the lock and walks without it.
template <class Key, bool (*Collect)(Set<Key>&, const String&)>
int ListAllNames(lua_State* L) {
  const String mask = Text(L, 1);
  lua_settop(L, 0);
  Set<Key> names;
  // The collector's result is not used: when nothing matches, the script gets the table of an
  // empty set, not nil.
  Collect(names, mask);
  return PushNameTable(L, names);
}

// The names of the logical location named by argument 1 that match argument
// 2; nil after a script error when no logical location has that name.
template <class Key, bool (ResourceLogicalLocation::*Collect)(Set<Key>&, const String*)>
int ListLocationNames(lua_State* L) {
  const Symbol name = Name(L, 1);
  const String mask = Text(L, 2);
  lua_settop(L, 0);
  const Ptr<ResourceLogicalLocation> location = ResourceLogicalLocation::Find(name);
  if (!location) {
    ScriptManager::ReportScriptError();
    lua_pushnil(L);
    return 1;
  }
  Set<Key> names;
  (location.get()->*Collect)(names, &mask);
  return PushNameTable(L, names);
}

int luaResourceAdvancePreloadBatch(lua_State* L) {
  // Without arguments the batch advances by 1; a call with 3 advances it by 3. An explicit nil
  // counts as an argument and goes through Int.
  const int32_t count = lua_gettop(L) >= 1 ? Int(L, 1) : 1;
  lua_settop(L, 0);
  FrameCounters::AdvancePreloadBatch(count);
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gResources, "Create", luaCreate);
SCRIPT_FUNCTION(gResources, "ResourceExists", luaResourceExists);
SCRIPT_FUNCTION(gResources, "Load", luaLoad);
SCRIPT_FUNCTION(gResources, "_LoadAsync", luaLoadAsync);
SCRIPT_FUNCTION(gResources, "LoadWithEncryptionKey", luaLoadWithEncryptionKey);
// One function serves two script names, so PreLoad and PreloadAsync behave identically.
static ScriptFunctionRegistration sRegisterPreLoad(&gResources, &luaPreLoad, "PreLoad");
static ScriptFunctionRegistration sRegisterPreloadAsync(&gResources, &luaPreLoad, "PreloadAsync");
SCRIPT_FUNCTION(gResources, "ResourceIsLoaded", luaResourceIsLoaded);
SCRIPT_FUNCTION(gResources, "UnloadAll", luaUnloadAll);
SCRIPT_FUNCTION(gResources, "Unload", luaUnload);
SCRIPT_FUNCTION(gResources, "ResourceSetNonPurgable", luaResourceSetNonPurgable);
SCRIPT_FUNCTION(gResources, "Revert", luaRevert);
SCRIPT_FUNCTION(gResources, "ResourceCopy", luaResourceCopy);
SCRIPT_FUNCTION(gResources, "ResourceDelete", luaResourceDelete);
SCRIPT_FUNCTION(gResources, "Save", luaSave);
SCRIPT_FUNCTION(gResources, "SavePrefs", luaSavePrefs);
SCRIPT_FUNCTION(gResources, "ResourceSetLoadingCall", luaResourceSetLoadingCall);
SCRIPT_FUNCTION(gResources, "ResourceGetLoadingCall", luaResourceGetLoadingCall);
SCRIPT_FUNCTION(gResources, "ResourceResolveAddressToConcreteLocationID", luaResourceResolveAddressToConcreteLocationID);
SCRIPT_FUNCTION(gResources, "ResourceAddressGetResourceName", luaResourceAddressGetResourceName);
SCRIPT_FUNCTION(gResources, "ResourceResolveURLToConcrete", luaResourceResolveURLToConcrete);
SCRIPT_FUNCTION(gResources, "ResourceGetURLAsLocal", luaResourceGetURLAsLocal);
SCRIPT_FUNCTION(gResources, "ResourceGetURL", luaResourceGetURL);
SCRIPT_FUNCTION(gResources, "ResourceGetName", luaResourceGetName);
static ScriptFunctionRegistration sRegisterSaveManifest(&gResources, &luaIgnoreText, "ResourceSaveManifest");
static ScriptFunctionRegistration sRegisterLoadManifest(&gResources, &luaIgnoreText, "ResourceLoadManifest");
// The template arguments choose the key type and its collector together; the Names functions use
// String and the Symbols functions Symbol, and both must match the Set being filled.
static ScriptFunctionRegistration sRegisterGetNames(
    &gResources, &ListAllNames<String, &ResourceLogicalLocation::GetAllResourceNameStrings>, "ResourceGetNames");
static ScriptFunctionRegistration sRegisterGetSymbols(
    &gResources, &ListAllNames<Symbol, &ResourceLogicalLocation::GetAllResourceNames>, "ResourceGetSymbols");
static ScriptFunctionRegistration sRegisterLocationGetNames(
    &gResources, &ListLocationNames<String, &ResourceLogicalLocation::GetResourceNameStrings>,
    "ResourceLocationGetNames");
static ScriptFunctionRegistration sRegisterLocationGetSymbols(
    &gResources, &ListLocationNames<Symbol, &ResourceLogicalLocation::GetResourceNames>, "ResourceLocationGetSymbols");
static ScriptFunctionRegistration sRegisterOpenUser(&gResources, &ReturnArguments, "ResourceOpenUser");
SCRIPT_FUNCTION(gResources, "ResourceAdvancePreloadBatch", luaResourceAdvancePreloadBatch);
