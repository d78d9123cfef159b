// ScriptManager: the Lua heap and allocator, and the state's start-up and
// shutdown. Calls into Lua are in ScriptManagerCalls.cpp, script files in
// ScriptManagerFiles.cpp, the update and script threads in
// ScriptManagerThreads.cpp.
#include "script/ScriptManager.h"

#include <algorithm>
#include <cstring>

#include "core/MainHeap.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/Console.h"
#include "platform/base/Timer.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceUserSpace.h"
#include "handles/FunctionBase.h"
#include "script/Lua.h"
#include "script/LuaContainers.h"
#include "script/LuaReference.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptFunctionGroups.h"
#include "script/HandleScriptHooks.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManagerObjects.h"
#include "script/ScriptManagerState.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"
#include "meta/IntrinsicTypes.h"
#include "platform/base/ProgramServices.h"
#include "script/ScriptSleepHandler.h"

namespace ScriptManagerState {

State::State() {
  std::fill(std::begin(mKeyRefs), std::end(mKeyRefs), -1);
  std::fill(std::begin(mMetatableRefs), std::end(mMetatableRefs), -1);
  mLastCollectionTicks = PerformanceTimer::ReadCounter();
}

State& Get() {
  static State state;
  return state;
}

void LuaHeap::Create() {
  if (mpBlock) return;
  mpBlock = MainHeap::Alloc(ScriptManager::kLuaHeapSize, 32);
  if (!mpBlock) return;
  unsigned char* begin = static_cast<unsigned char*>(mpBlock);
  if (!mHeap.Initialize(eErrorAlloc, begin, begin + ScriptManager::kLuaHeapSize)) {
    MainHeap::Free(mpBlock);
    mpBlock = nullptr;
  }
}

}  // namespace ScriptManagerState

using ScriptManagerState::Get;

namespace {

const char* const kKeyNames[ScriptManager::kKeyRefCount] = {
    "__ScriptObject", "x", "y", "z", "w", "r", "g", "b", "a", "code",
    "type", "controller", "agent", "agentName", "yaw", "pitch", "min", "max",
};

const char* const kMetatableNames[ScriptManager::kMetatableCount] = {
    "ScriptObjectMetaTable", "PropertySetMetaTable", "AgentMetaTable", "ContainerMetaTable",
    "ContainerIteratorMetaTable", "SymbolMetaTable", "GarbageCollectedScriptObjectMetaTable",
};

// Lua blocks in the main heap are aligned for any type of the platform (a
// 4-byte alignment would misalign Lua's 8-byte fields).
constexpr size_t kMainHeapAlignment = alignof(std::max_align_t);

// A main-heap block for Lua, counted in the main-heap bytes. The count is a
// signed 32-bit figure, so Lua may hold at most 2 GiB there: a larger
// request (a corrupted chunk can ask for any size) fails as out of memory
// instead of wrapping the count.
void* AllocateMainHeapBlock(size_t size) {
  ScriptManagerState::State& s = Get();
  if (size > static_cast<size_t>(INT32_MAX - s.mMainHeapBytes)) return nullptr;
  void* block = MainHeap::Alloc(size, kMainHeapAlignment);
  if (!block) return nullptr;
  const size_t counted = MainHeap::GetBlockSize(block);
  if (counted > static_cast<size_t>(INT32_MAX - s.mMainHeapBytes)) {
    MainHeap::Free(block);
    return nullptr;
  }
  s.mMainHeapBytes += static_cast<int32_t>(counted);
  return block;
}

// A block of the new size by the rules for new blocks: small requests from
// the Lua heap while it has room, everything else from the main heap.
void* AllocateBlock(size_t size) {
  ScriptManagerState::State& s = Get();
  if (size < ScriptManager::kSmallBlockLimit && s.mLuaHeap.mpBlock) {
    if (void* block = s.mLuaHeap.mHeap.Alloc(size)) return block;
  }
  return AllocateMainHeapBlock(size);
}

void FreeBlock(void* block) {
  ScriptManagerState::State& s = Get();
  if (ScriptManager::IsInLuaHeap(block)) {
    s.mLuaHeap.mHeap.Free(block);
  } else {
    s.mMainHeapBytes -= static_cast<int32_t>(MainHeap::GetBlockSize(block));
    MainHeap::Free(block);
  }
}

// The replaced standard functions.
int LuaTraceback(lua_State* L) {
  lua_pushliteral(L, "");
  return 1;
}

int LuaPrint(lua_State*) { return 0; }

// Raises nothing: each string argument selects the "ScriptError" channel at
// level 0, the engine's way of marking a script error without text.
int LuaError(lua_State* L) {
  const int count = lua_gettop(L);
  for (int i = 1; i <= count; ++i) {
    if (lua_type(L, i) != LUA_TSTRING) continue;
    if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
      console->SetLevel(0);
      console->SetChannel("ScriptError");
    }
  }
  return 0;
}

// load (and loadstring, its alias) take source text only, whatever mode the
// script asks for: a precompiled chunk reaches Lua only through the script
// files' loader, which verifies it first (Lua 5.2 does not). The original
// load is the upvalue.
int LuaLoadText(lua_State* L) {
  if (lua_gettop(L) < 3) lua_settop(L, 3);
  lua_pushliteral(L, "t");
  lua_replace(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Standard functions that no script may reach: a shell and other programs,
// removing and renaming files anywhere, temporary names, ending the process
// without the engine's shutdown, and native libraries from any path. The
// engine's own Execute, file functions and EngineQuit do those jobs.
void RemoveUnsafeFunctions(lua_State* L) {
  static const char* const kRemoved[][2] = {
      {"os", "execute"}, {"io", "popen"},  {"os", "remove"},       {"os", "rename"},
      {"os", "tmpname"}, {"os", "exit"},   {"package", "loadlib"},
  };
  for (const auto& entry : kRemoved) {
    lua_getglobal(L, entry[0]);
    if (lua_istable(L, -1)) {
      lua_pushnil(L);
      lua_setfield(L, -2, entry[1]);
    }
    lua_pop(L, 1);
  }
}

// Built-in chunks, run in every new state; their failures are ignored.
const char* const kBuiltinChunks[] = {
    "_kvbCollectGlobals = true;",
    "function kvSetErrorOnGlobalCreation()\n"
    "  _kvbCollectGlobals = false\n"
    "end\n",
    "function kvAgttemptToWriteReadOnlyTable(t,k,v)\n"
    "  Print(\"Attemp to write read only value\")\n"
    "end\n",
    "function kvDoSystemFile( file )\n"
    "  _kvbCollectGlobals = true\n"
    "  dofile( file )\n"
    "end\n",
    "function math.log10(x) return math.log(x,10) end",
};

// The metatables of engine values, each with its metamethod names.
// Each slot first holds a function that answers nothing, so the tables have
// their final shape; the real methods replace them (ScriptValueConversion,
// ScriptManagerObjects, ScriptPropertyValues, LuaContainers, and LuaAgents
// for the agent table's "__index" and "__newindex").
struct MetatableShape {
  const char* mpName;
  const char* mpMethods[9];
};
const MetatableShape kMetatables[8] = {
    {"Vector3", {"__index", "__newindex", "__add", "__sub", "__mul", "__unm", "__eq", "__tostring", nullptr}},
    {"ScriptObjectMetaTable", {"__tostring", nullptr}},
    {"PropertySetMetaTable", {"__index", "__newindex", "__tostring", nullptr}},
    {"AgentMetaTable", {"__index", "__newindex", "__tostring", nullptr}},
    {"ContainerMetaTable", {"__index", "__newindex", "__tostring", nullptr}},
    {"ContainerIteratorMetaTable", {"__gc", nullptr}},
    {"SymbolMetaTable", {"__eq", "__concat", "__tostring", nullptr}},
    {"GarbageCollectedScriptObjectMetaTable", {"__gc", nullptr}},
};

int PendingMetamethod(lua_State*) { return 0; }

void SetField(lua_State* L, const char* table, const char* name, const char* sourceTable, const char* sourceName) {
  lua_getglobal(L, sourceTable ? sourceTable : "_G");
  lua_getfield(L, -1, sourceName);
  lua_getglobal(L, table ? table : "_G");
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 3);
}

// The engine's preference of that name, or empty (provisional: the engine
// preferences are read straight from the preferences' property set).
String ReadPreferenceText(const char* key) {
  String value;
  const Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  if (PropertySet* set = preferences.GetHandleObjectPointer()) set->GetKeyValue(Symbol(key), &value, 1);
  return value;
}

// A script the game's own data holds (user space is passed by).
bool ScriptExists(const String& name) { return !name.empty() && ResourceLocateGameDataLocation(Symbol(name)); }

}  // namespace

// --- Allocation -------------------------------------------------------------------------

void* ScriptManager::LuaAllocator(void*, void* block, size_t oldSize, size_t newSize) {
  ScriptManagerState::State& s = Get();
  if (!block) oldSize = 0;  // Lua passes the kind of the new object there
  if (block && oldSize == newSize) return block;
  if (newSize == 0) {
    if (block) FreeBlock(block);
    return nullptr;
  }
  if (!block || IsInLuaHeap(block)) {
    if (newSize < kSmallBlockLimit && s.mLuaHeap.mpBlock) {
      if (void* result = s.mLuaHeap.mHeap.Realloc(block, newSize)) return result;
    }
    void* fresh = AllocateMainHeapBlock(newSize);
    if (!fresh) return nullptr;
    if (block) {
      std::memcpy(fresh, block, std::min(oldSize, newSize));
      s.mLuaHeap.mHeap.Free(block);
    }
    return fresh;
  }
  // A main-heap block always moves, even when it shrinks.
  void* fresh = AllocateBlock(newSize);
  if (!fresh) return nullptr;
  std::memcpy(fresh, block, std::min(oldSize, newSize));
  FreeBlock(block);
  return fresh;
}

bool ScriptManager::IsInLuaHeap(const void* block) {
  const ScriptManagerState::LuaHeap& heap = Get().mLuaHeap;
  return block && heap.mpBlock && heap.mHeap.Contains(block);
}

float ScriptManager::GetLuaHeapUsage() {
  const ScriptManagerState::LuaHeap& heap = Get().mLuaHeap;
  if (!heap.mpBlock) return 0.0f;
  return static_cast<float>(heap.mHeap.GetAllocatedBytes()) / static_cast<float>(heap.mHeap.GetRegionSize());
}

bool ScriptManager::NeedsCollection() {
  return Get().mMainHeapBytes >= kMainHeapCollectBytes || GetLuaHeapUsage() >= kLuaHeapCollectUsage;
}

int32_t ScriptManager::GetMainHeapBytes() { return Get().mMainHeapBytes; }

// --- State and lifecycle ----------------------------------------------------------------

lua_State* ScriptManager::GetLuaState() { return Get().mpLua; }
bool ScriptManager::IsInitialized() { return Get().mpLua != nullptr; }
bool ScriptManager::IsShuttingDown() { return Get().mbShuttingDown; }
int32_t ScriptManager::GetKeyRef(KeyRef key) { return Get().mKeyRefs[key]; }
int32_t ScriptManager::GetMetatableRef(int32_t index) {
  return index >= 0 && index < kMetatableCount ? Get().mMetatableRefs[index] : -1;
}
const void* ScriptManager::GetVector3MetatableIdentity() { return Get().mpVector3Identity; }
int32_t ScriptManager::GetVector3MetatableRef() { return Get().mVector3Ref; }
int32_t ScriptManager::GetWrapperMetatableRef() { return Get().mWrapperMetatableRef; }
void ScriptManager::PushScriptObjectKey(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, Get().mKeyRefs[eKey_ScriptObject]); }
void ScriptManager::ReadFloatResult(lua_State* L, const MetaClassDescription* type, float* out) {
  if (!type || type != GetTypeDescription<float>()) return;
  *out = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
}
int ScriptManager::Panic(lua_State*) { return 0; }

void ScriptManager::SetPendingStartupScript(const String& name, bool loaded) {
  Get().mPendingStartupScript = name;
  Get().mbPendingLoaded = loaded;
}

const String& ScriptManager::GetPendingStartupScript() { return Get().mPendingStartupScript; }

bool ScriptManager::Initialize(bool runSystemFile, bool runEngineScript) {
  ScriptManagerState::State& s = Get();
  Shutdown();
  // The handle layer below reaches this runtime through its hooks from now on.
  InstallHandleScriptHooks();
  s.mLuaHeap.Create();
  lua_State* L = lua_newstate(&ScriptManager::LuaAllocator, nullptr);
  if (!L) return false;
  s.mpLua = L;
  s.mQueueLock.Enter();
  s.mbQueueClosed = false;
  s.mQueueLock.Leave();
  lua_atpanic(L, &ScriptManager::Panic);
  luaL_openlibs(L);
  RemoveUnsafeFunctions(L);
  lua_getglobal(L, "load");
  lua_pushcclosure(L, &LuaLoadText, 1);
  lua_setglobal(L, "load");

  // Compatibility aliases.
  SetField(L, "string", "gfind", "string", "gmatch");
  SetField(L, "math", "mod", "math", "fmod");
  SetField(L, nullptr, "unpack", "table", "unpack");
  SetField(L, nullptr, "loadstring", nullptr, "load");

  // The engine's searcher is the only one: modules are script resources.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  for (int i = 1;; ++i) {
    lua_rawgeti(L, -1, i);
    const bool end = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (end) break;
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pushcfunction(L, &ScriptManager::LuaSearcher);
  lua_rawseti(L, -2, 1);
  lua_pop(L, 2);

  // Replacements of standard functions.
  lua_getglobal(L, "debug");
  lua_pushcfunction(L, &LuaTraceback);
  lua_setfield(L, -2, "traceback");
  lua_pop(L, 1);
  lua_register(L, "dofile", &ScriptManager::LuaDoFile);
  lua_register(L, "loadfile", &ScriptManager::LuaLoadFile);
  lua_register(L, "print", &LuaPrint);
  lua_register(L, "error", &LuaError);

  const ScriptFunctionGroup* const* groups = ScriptFunctionGroups::GetRegistrationOrder();
  for (int32_t i = 0; i < ScriptFunctionGroups::kGroupCount; ++i) groups[i]->RegisterWithLua();

  for (int32_t i = 0; i < kKeyRefCount; ++i) {
    lua_pushlstring(L, kKeyNames[i], std::strlen(kKeyNames[i]));
    s.mKeyRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  LuaReference::InitializeTable(L);

  for (const char* chunk : kBuiltinChunks) {
    if (ScriptManager::LoadText(L, chunk) == LUA_OK) {
      if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
    } else {
      lua_pop(L, 1);
    }
  }

  for (int32_t i = 0; i < 8; ++i) {
    const MetatableShape& shape = kMetatables[i];
    luaL_newmetatable(L, shape.mpName);
    for (const char* const* method = shape.mpMethods; *method; ++method) {
      lua_pushcfunction(L, &PendingMetamethod);
      lua_setfield(L, -2, *method);
    }
    if (i == 0) ScriptValueConversion::InstallVector3Metamethods(L);
    if (i == 1 + eMeta_Symbol) ScriptValueConversion::InstallSymbolMetamethods(L);
    if (i > 0) ScriptManagerObjects::InstallMetamethods(L, i - 1);
    if (i == 1 + eMeta_PropertySet) ScriptPropertyValues::InstallPropertySetMetamethods(L);
    if (i > 0) ScriptContainers::InstallMetamethods(L, i - 1);
    if (i == 0) s.mpVector3Identity = lua_topointer(L, -1);
    const int32_t reference = luaL_ref(L, LUA_REGISTRYINDEX);
    if (i == 0)
      s.mVector3Ref = reference;
    else
      s.mMetatableRefs[i - 1] = reference;
  }
  // The metatable a script object's userdata carries until the record passes
  // to the collector. Lua takes an object for finalisation only when the
  // metatable given to it has "__gc", and then looks for the object in its
  // list of all objects, from the newest: given later, when the collector's
  // metatable replaces it, that search walks every object made since the
  // userdata. Set right after the userdata is made, it finds it first, and the
  // later switch finds it marked already. Its "__gc" is false: Lua calls only
  // a function, so nothing runs when the userdata of a record the engine
  // keeps is freed.
  lua_createtable(L, 0, 1);
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__gc");
  s.mWrapperMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_settop(L, 0);
  s.mpCurrentThread = nullptr;
  s.mpCurrentThreadState = nullptr;
  lua_pushboolean(L, s.mbPendingLoaded);
  lua_setglobal(L, "loaded");
  s.mbPendingLoaded = false;
  lua_pushboolean(L, false);
  lua_setglobal(L, "sceneOpenedFromTool");

  if (runEngineScript) {
    const String engineScript = ReadPreferenceText("Engine Script");
    if (ScriptExists(engineScript)) RunScriptFile(engineScript);
  }
  if (runSystemFile) {
    const String systemFile = ReadPreferenceText("LUA System File");
    if (ScriptExists(systemFile)) {
      lua_getglobal(L, "kvDoSystemFile");
      lua_pushlstring(L, systemFile.c_str(), systemFile.size());
      if (lua_pcall(L, 1, 0, 0) != LUA_OK) lua_pop(L, 1);
    }
  }
  return true;
}

namespace {
// Controllers that scripts let go of are deleted here, so none outlives the
// state whose tables they hold.
void DeleteReleasedControllers() {
  if (ScriptHooks::GetAnimation().mDeleteReleased) ScriptHooks::GetAnimation().mDeleteReleased();
}
}  // namespace

void ScriptManager::Shutdown() {
  ScriptManagerState::State& s = Get();
  s.mbShuttingDown = true;
  s.mQueueLock.Enter();
  s.mbQueueClosed = true;
  s.mQueueLock.Leave();
  DiscardQueuedScriptCalls();
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->ClearLoadingCall();
  const ScriptHooks::Subtitles& subtitles = ScriptHooks::GetSubtitles();
  if (subtitles.mEndAllDisplays) subtitles.mEndAllDisplays();
  if (ScriptHooks::GetDialogs().mForgetLegacyTestFunction) ScriptHooks::GetDialogs().mForgetLegacyTestFunction();
  if (s.mpLua) DoString(String("InputMapperDeactivateAll()"));
  const ProgramServices::ScriptQueries& program = ProgramServices::GetScriptQueries();
  if (program.mReleaseInputHandlers) program.mReleaseInputHandlers();
  if (subtitles.mClearCallbacks) subtitles.mClearCallbacks();
  LUAFunction::ReleaseAll();
  if (program.mClearRolloverCallbacks) program.mClearRolloverCallbacks();  // no cursor names a function of this state
  ReleaseAllScriptObjects();
  ScriptManagerState::ReleaseAllThreads();
  DeleteReleasedControllers();
  DeleteReleasedControllers();

  if (lua_State* L = s.mpLua) {
    for (int32_t& reference : s.mKeyRefs) luaL_unref(L, LUA_REGISTRYINDEX, reference);
    luaL_unref(L, LUA_REGISTRYINDEX, s.mVector3Ref);
    for (int32_t& reference : s.mMetatableRefs) luaL_unref(L, LUA_REGISTRYINDEX, reference);
    luaL_unref(L, LUA_REGISTRYINDEX, s.mWrapperMetatableRef);
    s.mWrapperMetatableRef = -1;
    for (int32_t reference : s.mAgentSetupCallbacks) luaL_unref(L, LUA_REGISTRYINDEX, reference);
    s.mAgentSetupCallbacks.ClearElements();
    LuaReference::ReleaseTable(L);
    lua_close(L);
    s.mpLua = nullptr;
  }
  DeleteCollectedScriptObjects();
  DeleteReleasedControllers();
  s.mpVector3Identity = nullptr;
  s.mbShuttingDown = false;
}
