// The Lua state: its configuration, the replaced standard functions, the
// registration of the script-function groups, the heap split of the
// allocator and the collection thresholds.
#include <vector>

#include "ScriptTestSupport.h"
#include "core/MainHeap.h"
#include "script/ScriptFunctionGroups.h"

using namespace scripttest;

namespace {

// Checks the engine's Lua state from both sides: Eval and Do run script text and compare the
// results, while direct calls inspect the stack, the registry references and the allocator.
// Several tests call ScriptManager::Initialize again to show that a rebuilt state has the same
// functions and references but none of the old globals. After that call L must be fetched anew
// before it is passed to Lua directly. Tests that allocate also free their blocks, because the
// heap counts are shared with the running state.
class ScriptManagerTest : public ScriptFixture {};

TEST_F(ScriptManagerTest, KnownAnswersOfTheEnginesLua) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  // A float holds 24 bits of precision, so 16777217, which is 2^24 + 1, rounds to 16777216. The
  // replaced error returns without raising, which is why the statement after it still runs.
  const Case cases[] = {
      // 32-bit float numbers, printed with %.14g of the value widened to double.
      {"tostring(0.1)", "0.10000000149012"},
      {"16777217", "16777216"},
      {"tonumber('0.1') == 0.1", "true"},
      {"2^24 + 1 == 2^24", "true"},
      // Compatibility aliases and the engine's additions.
      {"string.gfind == string.gmatch", "true"},
      {"math.mod == math.fmod", "true"},
      {"unpack == table.unpack", "true"},
      {"loadstring == load", "true"},
      {"math.log10(1000)", "3"},
      // One module searcher, the engine's.
      {"#package.searchers", "1"},
      {"type(package.searchers[1])", "function"},
      // Replaced standard functions.
      {"debug.traceback('where', 1)", ""},
      {"select('#', print('hello'))", "0"},
      {"select('#', error('boom'))", "0"},
      {"(function() error('boom'); return 'went on' end)()", "went on"},
      // Globals of a new state.
      {"_kvbCollectGlobals", "true"},
      {"type(kvSetErrorOnGlobalCreation)", "function"},
      {"type(kvDoSystemFile)", "function"},
      {"type(kvAgttemptToWriteReadOnlyTable)", "function"},
      {"loaded", "false"},
      {"sceneOpenedFromTool", "false"},
      {"type(ThreadStart)", "function"},
      {"type(io) .. type(os) .. type(bit32)", "tabletabletable"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(ScriptManagerTest, NoScriptReachesAShellOrRemovesFilesButFilesStillOpen) {
  for (const char* removed : {"os.execute", "io.popen", "os.remove", "os.rename", "os.tmpname", "os.exit",
                              "package.loadlib"}) {
    EXPECT_EQ(Eval(std::string("type(") + removed + ")"), "nil") << removed;
  }
  for (const char* kept : {"io.open", "io.read", "io.write", "io.lines", "os.time", "os.clock", "os.date",
                           "debug.getinfo", "debug.sethook", "string.dump"}) {
    EXPECT_EQ(Eval(std::string("type(") + kept + ")"), "function") << kept;
  }
  // Every state the engine makes, not only the first.
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  EXPECT_EQ(Eval("type(os.execute) .. type(io.popen)"), "nilnil");

  const std::string file = mFolder.Path() + "note.txt";
  EXPECT_EQ(Eval("(function() local f = io.open('" + file + "', 'w') f:write('kept') f:close() "
                 "return io.open('" + file + "'):read('*a') end)()"),
            "kept");
}

TEST_F(ScriptManagerTest, StringLoadsTakeSourceTextOnly) {
  // A precompiled chunk handed to load, whatever the mode asked for, is
  // refused before Lua's loader reads it.
  EXPECT_EQ(Eval("select(2, load(string.dump(function() return 1 end)))"),
            "attempt to load a binary chunk (mode is 't')");
  // Asking for mode 'b' changes nothing: the message still reports 't'.
  EXPECT_EQ(Eval("select(2, load(string.dump(function() return 1 end), 'x', 'b'))"),
            "attempt to load a binary chunk (mode is 't')");
  EXPECT_EQ(Eval("select(2, loadstring(string.dump(function() return 1 end)))"),
            "attempt to load a binary chunk (mode is 't')");
  // Text loads as before: chunk name, reader functions and environments.
  EXPECT_EQ(Eval("load('return 2')()"), "2");
  EXPECT_EQ(Eval("load('return x', 'n', 'bt', {x = 5})()"), "5");
  EXPECT_EQ(Eval("select(2, load('return +', 'named'))"), "[string \"named\"]:1: unexpected symbol near '+'");
  EXPECT_EQ(Eval("(function() local parts = {'return ', '3'} local i = 0 "
                 "return load(function() i = i + 1 return parts[i] end)() end)()"),
            "3");

  // The engine's own string loads (DoString, script threads from text).
  EXPECT_EQ(ScriptManager::LoadText(L, "\x1bLua"), LUA_ERRSYNTAX);
  // LoadText leaves its message on the stack when it fails, so it is read and popped here. A
  // leading byte 0x1B marks a precompiled chunk, so these four characters are enough for the
  // refusal.
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("attempt to load a binary chunk"), std::string::npos);
  lua_pop(L, 1);
  EXPECT_EQ(Do("\x1bLua"), std::vector<std::string>{"FAILED"});
  EXPECT_EQ(Do("return 4"), std::vector<std::string>{"4"});
}

TEST_F(ScriptManagerTest, GroupsRegisterInTheirOrderLeavingTheStackAlone) {
  const ScriptFunctionGroup* const* groups = ScriptFunctionGroups::GetRegistrationOrder();
  EXPECT_STREQ(groups[0]->GetTableName(), "table");
  for (int i = 1; i < ScriptFunctionGroups::kGroupCount; ++i) EXPECT_EQ(groups[i]->GetTableName(), nullptr) << i;
  EXPECT_EQ(groups[26], &ScriptFunctionGroups::gThreads);
  EXPECT_EQ(ScriptFunctionGroups::gThreads.GetCount(), 13);

  // One value stays on the stack during registration, so a group that pops too much or leaves
  // something behind moves the top away from 1.
  lua_settop(L, 0);
  lua_pushinteger(L, 7);
  for (int i = 0; i < ScriptFunctionGroups::kGroupCount; ++i) groups[i]->RegisterWithLua();
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);

  // Every registered name reaches its function, in every new state.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < ScriptFunctionGroups::kGroupCount; ++i) {
      for (const ScriptFunctionRegistration* r = groups[i]->GetFirst(); r; r = r->mpNext) {
        const char* table = groups[i]->GetTableName();
        // _G is itself a global holding the table of globals, so groups with and without a table
        // name are looked up alike. The pop of 2 removes that table and the function.
        lua_getglobal(L, table ? table : "_G");
        lua_getfield(L, -1, r->mpName);
        EXPECT_EQ(lua_tocfunction(L, -1), r->mpFunction) << r->mpName;
        lua_pop(L, 2);
      }
    }
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
  }
}

TEST_F(ScriptManagerTest, InitializeTwiceLeavesOneStateWithValidReferences) {
  Do("survivor = 1");
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
  EXPECT_EQ(Eval("survivor"), "nil");
  // The strings follow the order of the KeyRef values, since the loop casts its index to KeyRef; a
  // new key must take the same place in both. The metatable list below depends on its index in the
  // same way.
  const char* const keys[] = {"__ScriptObject", "x", "y", "z", "w", "r", "g", "b", "a", "code",
                              "type", "controller", "agent", "agentName", "yaw", "pitch", "min", "max"};
  for (int i = 0; i < ScriptManager::kKeyRefCount; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetKeyRef(static_cast<ScriptManager::KeyRef>(i)));
    EXPECT_STREQ(lua_tostring(L, -1), keys[i]);
    lua_pop(L, 1);
  }
  const char* const metatables[] = {"ScriptObjectMetaTable", "PropertySetMetaTable", "AgentMetaTable",
                                    "ContainerMetaTable", "ContainerIteratorMetaTable", "SymbolMetaTable",
                                    "GarbageCollectedScriptObjectMetaTable"};
  for (int i = 0; i < ScriptManager::kMetatableCount; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetMetatableRef(i));
    luaL_getmetatable(L, metatables[i]);
    // The table check is needed because two nil values would also compare equal and let a missing
    // metatable pass.
    EXPECT_TRUE(lua_istable(L, -1) && lua_rawequal(L, -1, -2)) << metatables[i];
    lua_pop(L, 2);
  }
  luaL_getmetatable(L, "Vector3");
  EXPECT_EQ(lua_topointer(L, -1), ScriptManager::GetVector3MetatableIdentity());
  lua_pop(L, 1);
}

TEST_F(ScriptManagerTest, LoadedIsTrueOnlyForTheFirstStateAfterTheRequest) {
  // The first Initialize uses up the request, so the second state reports false again. Joining the
  // type to the text tells the boolean from a string "true".
  ScriptManager::SetPendingStartupScript(String("none.lua"), true);
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  EXPECT_EQ(Eval("type(loaded) .. tostring(loaded)"), "booleantrue");
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  EXPECT_EQ(Eval("loaded"), "false");
}

TEST_F(ScriptManagerTest, AllocatorPutsSmallBlocksInTheLuaHeapAndLargeOnesInTheMainHeap) {
  const int32_t before = ScriptManager::GetMainHeapBytes();
  // When there is no old block, Lua passes the kind of object as the old size, hence the type tag.
  // 4095 and 4096 lie on either side of the limit between the heaps.
  void* small = ScriptManager::LuaAllocator(nullptr, nullptr, LUA_TTABLE, 4095);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(ScriptManager::IsInLuaHeap(small));
  EXPECT_EQ(ScriptManager::GetMainHeapBytes(), before);

  void* large = ScriptManager::LuaAllocator(nullptr, nullptr, 0, 4096);
  ASSERT_NE(large, nullptr);
  EXPECT_FALSE(ScriptManager::IsInLuaHeap(large));
  EXPECT_EQ(ScriptManager::GetMainHeapBytes(), before + static_cast<int32_t>(MainHeap::GetBlockSize(large)));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % alignof(std::max_align_t), 0u);
  static_cast<char*>(large)[0] = 'k';

  // Growing a small block past the limit moves it to the main heap, keeping
  // its bytes; shrinking a main-heap block brings it back to the Lua heap.
  static_cast<char*>(small)[0] = 's';
  // After the two moves small and large are no longer valid; grown and shrunk take their place, so
  // only those two are freed at the end.
  void* grown = ScriptManager::LuaAllocator(nullptr, small, 4095, 8000);
  ASSERT_NE(grown, nullptr);
  EXPECT_FALSE(ScriptManager::IsInLuaHeap(grown));
  EXPECT_EQ(static_cast<char*>(grown)[0], 's');
  void* shrunk = ScriptManager::LuaAllocator(nullptr, large, 4096, 100);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_TRUE(ScriptManager::IsInLuaHeap(shrunk));
  EXPECT_EQ(static_cast<char*>(shrunk)[0], 'k');
  EXPECT_EQ(ScriptManager::LuaAllocator(nullptr, shrunk, 100, 100), shrunk);

  // The main-heap count is 32-bit: a request it could not count fails as out
  // of memory and leaves the block and the count as they were.
  const int32_t counted = ScriptManager::GetMainHeapBytes();
  // 0x80000000 is 2147483648, one more than a signed 32-bit count can hold. As with realloc, a
  // failed request leaves the old block in place, so grown is still read and freed below.
  EXPECT_EQ(ScriptManager::LuaAllocator(nullptr, nullptr, 0, size_t{0x80000000}), nullptr);
  EXPECT_EQ(ScriptManager::LuaAllocator(nullptr, grown, 8000, size_t{0x90000000}), nullptr);
  EXPECT_EQ(static_cast<char*>(grown)[0], 's');
  EXPECT_EQ(ScriptManager::GetMainHeapBytes(), counted);

  // A new size of 0 frees the block and gives null. The count must end equal to before, which also
  // proves the moves between heaps were counted.
  EXPECT_EQ(ScriptManager::LuaAllocator(nullptr, grown, 8000, 0), nullptr);
  EXPECT_EQ(ScriptManager::LuaAllocator(nullptr, shrunk, 100, 0), nullptr);
  EXPECT_EQ(ScriptManager::GetMainHeapBytes(), before);
}

TEST_F(ScriptManagerTest, NeedsCollectionAtFiveMebibytesOfMainHeapOrEightyPercentOfTheLuaHeap) {
  ASSERT_TRUE(ScriptManager::NeedsCollection() == false);
  std::vector<void*> blocks;
  // The last step starts more than 70000 below the limit and adds 65536 plus any overhead of the
  // block, so about 4464 bytes or more remain free. The 70000 that follow are then certain to
  // reach the limit.
  while (ScriptManager::GetMainHeapBytes() < ScriptManager::kMainHeapCollectBytes - 70000) {
    blocks.push_back(ScriptManager::LuaAllocator(nullptr, nullptr, 0, 65536));
    ASSERT_NE(blocks.back(), nullptr);
  }
  EXPECT_FALSE(ScriptManager::NeedsCollection());
  blocks.push_back(ScriptManager::LuaAllocator(nullptr, nullptr, 0, 70000));
  EXPECT_TRUE(ScriptManager::NeedsCollection());
  // The old size given is 1, not the real one, so the count has to drop by the block's own size.
  // Clearing the list afterwards keeps the last loop from freeing these pointers again.
  for (void* block : blocks) ScriptManager::LuaAllocator(nullptr, block, 1, 0);
  blocks.clear();
  EXPECT_FALSE(ScriptManager::NeedsCollection());

  // Blocks of 2000 bytes go to the Lua heap, leaving the main-heap threshold out of play. One
  // block must be under 1 percent of that heap, meaning a heap over 200000 bytes, or the step past
  // 0.79 could already reach 0.8.
  while (ScriptManager::GetLuaHeapUsage() < 0.79f) {
    blocks.push_back(ScriptManager::LuaAllocator(nullptr, nullptr, 0, 2000));
    ASSERT_TRUE(ScriptManager::IsInLuaHeap(blocks.back()));
  }
  EXPECT_FALSE(ScriptManager::NeedsCollection());
  while (ScriptManager::GetLuaHeapUsage() < 0.8f) blocks.push_back(ScriptManager::LuaAllocator(nullptr, nullptr, 0, 2000));
  EXPECT_TRUE(ScriptManager::NeedsCollection());
  for (void* block : blocks) ScriptManager::LuaAllocator(nullptr, block, 2000, 0);
  EXPECT_FALSE(ScriptManager::NeedsCollection());
}

}  // namespace
