// ScriptManager: script files. Every Lua file the engine runs is a resource
// read whole, deciphered in place and loaded as a precompiled chunk
// (script/ScriptFile.h has the format); plain text scripts are refused, and
// so is every file in user space.
#include <cstring>

#include "core/TempBuffer.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStream.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceUserSpace.h"
#include "script/Lua.h"
#include "script/ScriptFile.h"
#include "script/ScriptManager.h"
#include "script/ScriptManagerState.h"

using ScriptManagerState::Get;

namespace {

constexpr int kStatusFileError = LUA_ERRERR + 1;  // Lua's LUA_ERRFILE (7)
static_assert(kStatusFileError == LUA_ERRFILE);

int PushFileError(lua_State* L, const char* format, const char* name) {
  lua_pushfstring(L, format, name);
  return LUA_ERRFILE;
}

struct WholeBuffer {
  const char* mpData;
  size_t mSize;
};

const char* ReadWhole(lua_State*, void* data, size_t* size) {
  WholeBuffer* buffer = static_cast<WholeBuffer*>(data);
  *size = buffer->mSize;
  buffer->mSize = 0;
  return *size ? buffer->mpData : nullptr;
}

// Scripts come from the game's own data only: a bare name is looked up past
// user space (where players and downloads write), so a file there never runs
// in the game's place, and a path or location that leads into user space is
// not found. Null when the script cannot be found.
Ptr<ResourceConcreteLocation> FindScriptLocation(const ResourceAddress& address) {
  Ptr<ResourceConcreteLocation> location;
  if (address.GetScheme() != eResourceAddressScheme_Locator) {
    if (const ResourceAddress* root = address.GetRootAddress()) location = ResourceConcreteLocation::FindByAddress(*root);
    if (ResourceIsUserSpaceLocation(location.get())) return nullptr;
  }
  if (!location) location = ResourceLocateGameDataLocation(address.GetResourceName());
  return location;
}

}  // namespace

bool ScriptManager::ScriptFileExists(const String& name) {
  if (name.empty()) return false;
  const ResourceAddress address{name};
  Ptr<ResourceConcreteLocation> location = FindScriptLocation(address);
  return location && location->HasResource(address.GetResourceName());
}

int ScriptManager::LoadScriptChunk(lua_State* L, const char* name) {
  if (!lua_checkstack(L, 4)) return LUA_ERRMEM;
  const ResourceAddress address{String(name)};
  const Symbol resource = address.GetResourceName();
  Ptr<ResourceConcreteLocation> location = FindScriptLocation(address);
  if (!location) return PushFileError(L, "Couldn't read file: %s", name);
  Ptr<DataStream> stream = location->OpenStream(resource, eResourceAccess_Read, 0);
  if (!stream) return PushFileError(L, "Couldn't read file: %s", name);

  ObjectCacheManager::KeepResponsiveDuringLoad(false);
  if (AsyncStreamManager* streams = AsyncStreamManager::Get()) streams->ProcessCompletions(0);

  const uint64_t size = stream->GetSize();
  if (size > INT32_MAX) return PushFileError(L, "Couldn't read file: %s", name);
  if (size < ScriptFile::kSignatureSize) return PushFileError(L, "Unencrypted: %s", name);
  TempBuffer buffer(static_cast<int32_t>(size), 4);
  if (!buffer.GetData()) return PushFileError(L, "Couldn't read file: %s", name);
  DataStreamCursor cursor(stream);
  if (!cursor.ReadExact(buffer.GetData(), static_cast<uint32_t>(size)))
    return PushFileError(L, "Couldn't read file: %s", name);
  stream = nullptr;
  return LoadScriptChunkFromMemory(L, buffer.GetData(), static_cast<uint32_t>(size), name);
}

int ScriptManager::LoadScriptChunkFromMemory(lua_State* L, void* data, uint32_t size, const char* name) {
  if (!lua_checkstack(L, 4)) return LUA_ERRMEM;
  if (!ScriptFile::Decipher(data, size)) return PushFileError(L, "Unencrypted: %s", name);
  const String chunkName = String("@") + name;
  // Lua's loader trusts the chunk's counts and its machine the operands;
  // both are verified first, so a corrupted file fails before Lua allocates,
  // writes or runs anything of it.
  if (const char* why = ScriptFile::CheckChunk(static_cast<const uint8_t*>(data), size)) {
    lua_pushfstring(L, "%s: %s precompiled chunk", ScriptFile::ShortSource(chunkName).c_str(), why);
    return LUA_ERRSYNTAX;
  }
  WholeBuffer whole{static_cast<const char*>(data), size};
  const int status = lua_load(L, &ReadWhole, &whole, chunkName.c_str(), "bt");
  if (status == LUA_ERRSYNTAX && lua_type(L, -1) == LUA_TSTRING) ScriptFile::ToRichSyntaxError(L, chunkName);
  return status;
}

bool ScriptManager::RunScriptFile(const String& name) {
  ScriptManagerState::State& s = Get();
  lua_State* L = s.mpLua;
  if (!L) return false;
  const int top = lua_gettop(L);
  bool ok = false;
  if (LoadScriptChunk(L, name.c_str()) != LUA_OK) {
    lua_pop(L, 1);
  } else if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    lua_pop(L, 1);
  } else {
    ok = true;
    lua_getglobal(L, "OnSetupAgent");
    AddAgentSetupCallback(luaL_ref(L, LUA_REGISTRYINDEX));  // nil gives LUA_REFNIL (-1)
    s.mCurrentScriptName = name;
  }
  lua_getglobal(L, "kvSetErrorOnGlobalCreation");
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
  lua_settop(L, top);
  return ok;
}

int ScriptManager::LuaSearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (LoadScriptChunk(L, name) != LUA_OK) return lua_error(L);
  return 1;
}

namespace {
int DoFileContinue(lua_State* L) { return lua_gettop(L) - 1; }
}  // namespace

int ScriptManager::LuaDoFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  if (LoadScriptChunk(L, name) != LUA_OK) return lua_error(L);
  lua_callk(L, 0, LUA_MULTRET, 0, &DoFileContinue);
  return DoFileContinue(L);
}

int ScriptManager::LuaLoadFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const bool hasEnvironment = !lua_isnone(L, 2);
  if (LoadScriptChunk(L, name) != LUA_OK) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  if (hasEnvironment) {
    lua_pushvalue(L, 2);
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  }
  return 1;
}

const DCArray<int32_t>& ScriptManager::GetAgentSetupCallbacks() { return Get().mAgentSetupCallbacks; }

void ScriptManager::AddAgentSetupCallback(int32_t reference) {
  DCArray<int32_t>& callbacks = Get().mAgentSetupCallbacks;
  if (callbacks.GetSize() == 0) callbacks.Reserve(8);
  callbacks.Add(reference);
}

const String& ScriptManager::GetCurrentScriptName() { return Get().mCurrentScriptName; }
void ScriptManager::SetCurrentScriptName(const String& name) { Get().mCurrentScriptName = name; }
