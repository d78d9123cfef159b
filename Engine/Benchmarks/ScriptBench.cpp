// Script threads per frame: ScriptManager::Update with N script threads that
// each yield once per frame, beside plain lua_resume of N coroutines that
// yield, in the same Lua build (the engine's: float numbers, compiled as C++),
// and beside N coroutines yielding from a C function in a copy of the same
// Lua sources built as C, where errors and yields leave by _longjmp (its
// symbols carry the prefix "lj_").
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchServices.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/IntrinsicTypes.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace {

void BM_ScriptThreadsFrame(benchmark::State& state) {
  benchsupport::ScriptScope scripts;
  const int threads = static_cast<int>(state.range(0));
  const String text = String("for i = 1, ") + String(threads).c_str() +
                      " do ThreadStart(function() while true do Yield() end end) end";
  ScriptManager::DoString(text);
  ScriptManager::Update(1.0f / 60.0f);  // the DoString thread is collected
  for (auto _ : state) ScriptManager::Update(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * threads);
}
BENCHMARK(BM_ScriptThreadsFrame)->Arg(100);

}  // namespace

// The C build's API, as far as the benchmark uses it; its state is a type of
// its own, never the engine's lua_State.
extern "C" {
struct LjState;
using LjCFunction = int (*)(LjState*);
LjState* lj_luaL_newstate();
void lj_lua_close(LjState* L);
int lj_luaL_loadstring(LjState* L, const char* text);
LjState* lj_lua_newthread(LjState* L);
void lj_lua_pushvalue(LjState* L, int index);
void lj_lua_xmove(LjState* from, LjState* to, int count);
int lj_lua_checkstack(LjState* L, int count);
void lj_lua_settop(LjState* L, int index);
void lj_lua_pushcclosure(LjState* L, LjCFunction function, int upvalues);
void lj_lua_setglobal(LjState* L, const char* name);
int lj_lua_resume(LjState* L, LjState* from, int arguments);
int lj_lua_yieldk(LjState* L, int results, int context, LjCFunction continuation);
}

namespace {

// The calls the coroutine loop makes, in either build.
template <typename State>
struct CoroutineCalls {
  State* (*newThread)(State*);
  void (*pushValue)(State*, int);
  void (*xmove)(State*, State*, int);
  int (*checkStack)(State*, int);
  void (*setTop)(State*, int);
  int (*resume)(State*, State*, int);
  void (*close)(State*);
};

// N coroutines of the state's chunk (at index 1), each resumed once a run;
// closes the state.
template <typename State>
void ResumeCoroutines(benchmark::State& state, State* L, const CoroutineCalls<State>& lua) {
  const int count = static_cast<int>(state.range(0));
  std::vector<State*> coroutines;
  lua.checkStack(L, count + 1);
  for (int i = 0; i < count; ++i) {
    State* thread = lua.newThread(L);
    lua.pushValue(L, 1);
    lua.xmove(L, thread, 1);
    coroutines.push_back(thread);  // kept alive on L's stack
  }
  for (auto _ : state) {
    for (State* thread : coroutines) {
      lua.resume(thread, L, 0);
      lua.setTop(thread, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  lua.close(L);
}

// The engine's Lua: coroutines that call coroutine.yield.
void BM_LuaResumeCoroutines(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_loadstring(L, "while true do coroutine.yield() end");
  ResumeCoroutines<lua_State>(
      state, L, {lua_newthread, lua_pushvalue, lua_xmove, lua_checkstack, lua_settop, lua_resume, lua_close});
}
BENCHMARK(BM_LuaResumeCoroutines)->Arg(100);

int LjYield(LjState* L) { return lj_lua_yieldk(L, 0, 0, nullptr); }

// The C build: coroutines that call a C function that yields.
void BM_LuaResumeCoroutinesLongjmp(benchmark::State& state) {
  LjState* L = lj_luaL_newstate();
  lj_lua_pushcclosure(L, &LjYield, 0);
  lj_lua_setglobal(L, "Yield");
  lj_luaL_loadstring(L, "while true do Yield() end");
  ResumeCoroutines<LjState>(state, L,
                            {lj_lua_newthread, lj_lua_pushvalue, lj_lua_xmove, lj_lua_checkstack, lj_lua_settop,
                             lj_lua_resume, lj_lua_close});
}
BENCHMARK(BM_LuaResumeCoroutinesLongjmp)->Arg(100);

}  // namespace

// A Vector3 pushed to Lua and read back through the engine's converters,
// beside the same three floats through a plain table with named fields.
namespace {

void BM_ScriptPushGetVector3(benchmark::State& state) {
  benchsupport::ScriptScope scripts;
  lua_State* L = ScriptManager::GetLuaState();
  Vector3 value(1, 2, 3);
  Vector3 out;
  for (auto _ : state) {
    PushVector3ToScript(L, value);
    GetVector3FromScriptArg(L, -1, out);
    lua_pop(L, 1);
    value.x = out.y;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ScriptPushGetVector3);

void BM_LuaPushGetTable3(benchmark::State& state) {
  benchsupport::ScriptScope scripts;
  lua_State* L = ScriptManager::GetLuaState();
  Vector3 value(1, 2, 3);
  Vector3 out;
  for (auto _ : state) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, value.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, value.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, value.z);
    lua_setfield(L, -2, "z");
    lua_getfield(L, -1, "x");
    lua_getfield(L, -2, "y");
    lua_getfield(L, -3, "z");
    out = Vector3(static_cast<float>(lua_tonumber(L, -3)), static_cast<float>(lua_tonumber(L, -2)),
                  static_cast<float>(lua_tonumber(L, -1)));
    lua_pop(L, 4);
    value.x = out.y;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LuaPushGetTable3);

}  // namespace

// A script adding two vectors, 1000 times a run: through the engine's
// VectorAdd, beside the same addition written in Lua. Both read the engine's
// vectors (as scripts get them from Vector) and make a new vector each time.
namespace {

void RunVectorLoop(benchmark::State& state, const char* body) {
  benchsupport::ScriptScope scripts;
  lua_State* L = ScriptManager::GetLuaState();
  const String text = String("local a, b = Vector(1, 2, 3), Vector(4, 5, 6)\n"
                             "local function LuaVectorAdd(u, v) return {x = u.x + v.x, y = u.y + v.y, z = u.z + v.z} end\n"
                             "return function()\n"
                             "  local r\n"
                             "  for i = 1, 1000 do ") +
                      body +
                      " end\n"
                      "  return r\n"
                      "end";
  if (luaL_loadstring(L, text.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    return;
  }
  const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  luaL_unref(L, LUA_REGISTRYINDEX, loop);
}

void BM_ScriptCallEngineFunction(benchmark::State& state) { RunVectorLoop(state, "r = VectorAdd(a, b)"); }
BENCHMARK(BM_ScriptCallEngineFunction);

void BM_ScriptCallLuaFunction(benchmark::State& state) { RunVectorLoop(state, "r = LuaVectorAdd(a, b)"); }
BENCHMARK(BM_ScriptCallLuaFunction);

}  // namespace

// A script walk (for ... in c:iterator()) over N entries of a Map, a List
// and a DCArray, each a container table published to Lua. A walk whose
// container does not change costs the same per step at any size, so the
// Map and List walks should stay within a small factor of the array walk.
namespace {

void RunWalk(benchmark::State& state, ContainerInterface* c) {
  benchsupport::ScriptScope scripts;
  lua_State* L = ScriptManager::GetLuaState();
  ScriptManager::RetrieveScriptObject(c, GetTypeDescription<ContainerInterface>())->PushTable(L);
  lua_setglobal(L, "walked");
  const char* text = "return function() local n = 0 for k in walked:iterator() do n = n + 1 end return n end";
  if (luaL_loadstring(L, text) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    return;
  }
  const int walk = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, walk);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK || lua_tonumber(L, -1) != c->GetNumElements()) {
      state.SkipWithError("the walk missed entries");
      break;
    }
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  luaL_unref(L, LUA_REGISTRYINDEX, walk);
  lua_pushnil(L);
  lua_setglobal(L, "walked");
  lua_gc(L, LUA_GCCOLLECT, 0);
}

void BM_ScriptMapWalk(benchmark::State& state) {
  Map<int32_t, int32_t> map;
  for (int32_t i = 0; i < state.range(0); ++i) map[i] = i;
  RunWalk(state, &map);
}
BENCHMARK(BM_ScriptMapWalk)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_ScriptListWalk(benchmark::State& state) {
  List<int32_t> list;
  for (int32_t i = 0; i < state.range(0); ++i) list.push_back(i);
  RunWalk(state, &list);
}
BENCHMARK(BM_ScriptListWalk)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_ScriptArrayWalk(benchmark::State& state) {
  DCArray<int32_t> array;
  for (int32_t i = 0; i < state.range(0); ++i) array.Add(i);
  RunWalk(state, &array);
}
BENCHMARK(BM_ScriptArrayWalk)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
