// Yields and errors of the engine's Lua (compiled as C++): a C function that
// the coroutine's own Lua code calls yields by returning, without unwinding;
// every other yield and every error unwinds C++ frames with their
// destructors. Values cross each yield both ways as Lua defines them.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "script/Lua.h"

namespace {

// How each C function below was left, in order: 'r' returned, 'u' unwound
// by an exception (a yield or an error thrown through it).
std::string gLeft;

struct Witness {
  ~Witness() { gLeft += std::uncaught_exceptions() > 0 ? 'u' : 'r'; }
};

// Yields its arguments; the values of the next resume are its results.
int luaYieldArgs(lua_State* L) {
  Witness witness;
  return lua_yield(L, lua_gettop(L));
}

// A continuation that yields again what the resume gave it.
int YieldAgain(lua_State* L) {
  Witness witness;
  return lua_yield(L, lua_gettop(L));
}

// Yields its arguments, then (in its continuation) yields once more.
int luaYieldTwice(lua_State* L) {
  Witness witness;
  return lua_yieldk(L, lua_gettop(L), 0, &YieldAgain);
}

// Calls its first argument with the rest, then yields what the call gave,
// from its continuation when the call yielded.
int luaCallThenYield(lua_State* L) {
  lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, &YieldAgain);
  return YieldAgain(L);
}

int luaRefuse(lua_State* L) {
  Witness witness;
  lua_pushliteral(L, "engine refused");
  return lua_error(L);
}

// Runs a coroutine of `body` through the given resumes (a table of
// arguments each) and answers what each resume gave, as text.
const char* const kSteps =
    "function Steps(body, ...)\n"
    "  local co, out = coroutine.create(body), {}\n"
    "  for _, args in ipairs({...}) do\n"
    "    local r = table.pack(coroutine.resume(co, table.unpack(args)))\n"
    "    for i = 1, r.n do r[i] = tostring(r[i]) end\n"
    "    out[#out + 1] = table.concat(r, ',', 1, r.n)\n"
    "  end\n"
    "  return table.concat(out, ' | ')\n"
    "end\n";

class LuaYieldTest : public testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "YieldArgs", &luaYieldArgs);
    lua_register(L, "YieldTwice", &luaYieldTwice);
    lua_register(L, "CallThenYield", &luaCallThenYield);
    lua_register(L, "Refuse", &luaRefuse);
    ASSERT_EQ(luaL_dostring(L, kSteps), LUA_OK) << lua_tostring(L, -1);
    gLeft.clear();
  }
  void TearDown() override { lua_close(L); }

  // The text a chunk returns, or its error.
  std::string Run(const char* chunk) {
    lua_settop(L, 0);
    if (luaL_dostring(L, chunk) != LUA_OK) return std::string("error: ") + lua_tostring(L, -1);
    const char* text = lua_tostring(L, -1);
    return text ? text : "<no text>";
  }

  lua_State* L = nullptr;
};

TEST_F(LuaYieldTest, ValuesCrossEachYieldAndOnlyNestedYieldsUnwind) {
  struct Case {
    const char* chunk;
    const char* expected;
    const char* left;  // how the C functions were left
  };
  const Case cases[] = {
      // Straight from the coroutine's Lua code: fixed and open result
      // counts, a tail call, and the C function as the coroutine's body.
      {"return Steps(function(a) local x, y = YieldArgs(a + 1, 'k') return x * 2, y end, {1}, {5, 'z'})",
       "true,2,k | true,10,z", "r"},
      {"return Steps(function() return select('#', YieldArgs()) + 1 end, {}, {1, 2, 3})", "true | true,4", "r"},
      {"return Steps(function(a) return YieldArgs(a) end, {'in'}, {'out', 'more'}, {})",
       "true,in | true,out,more | false,cannot resume dead coroutine", "r"},
      {"return Steps(YieldArgs, {1, 2}, {3}, {})", "true,1,2 | true,3 | false,cannot resume dead coroutine", "r"},
      {"return Steps(function() for i = 1, 3 do YieldArgs(i) end return 'end' end, {}, {}, {}, {})",
       "true,1 | true,2 | true,3 | true,end", "rrr"},
      // A coroutine resuming another: each yields for itself.
      {"return Steps(function()\n"
       "  local inner = coroutine.create(function() local v = YieldArgs('b1') return v .. 'b2' end)\n"
       "  local _, v = coroutine.resume(inner)\n"
       "  local w = YieldArgs(v)\n"
       "  local _, x = coroutine.resume(inner, w)\n"
       "  return x\n"
       "end, {}, {'a'})",
       "true,b1 | true,ab2", "rr"},
      // Through pcall and a metamethod the yield unwinds, and resumes as
      // before; after a recovered error the coroutine yields by returning
      // again.
      {"return Steps(function() return pcall(function() return YieldArgs(1) + 1 end) end, {}, {2})",
       "true,1 | true,true,3", "u"},
      {"return Steps(function()\n"
       "  local ok, e = pcall(function() YieldArgs('p') error('boom', 0) end)\n"
       "  return YieldArgs(tostring(ok) .. e)\n"
       "end, {}, {}, {'done'})",
       "true,p | true,falseboom | true,done", "ur"},
      {"return Steps(function()\n"
       "  local t = setmetatable({}, {__index = function(_, k) return YieldArgs(k) end})\n"
       "  return t.key .. '!'\n"
       "end, {}, {'v'})",
       "true,key | true,v!", "u"},
      // A continuation's own yield unwinds; the values still arrive.
      {"return Steps(function() return YieldTwice('a') end, {}, {'b'}, {'c'})", "true,a | true,b | true,c", "ru"},
      {"return Steps(function() return CallThenYield(YieldArgs, 'a') end, {}, {'b'}, {'c'})",
       "true,a | true,b | true,c", "uu"},
      {"return Steps(function() return CallThenYield(function(...) return ... end, 'a') end, {}, {'b'})",
       "true,a | true,b", "r"},
      // Where no yield can go, it fails as before.
      {"return Steps(function() table.sort({3, 2, 1}, function(a, b) YieldArgs() return a < b end) end, {})",
       "false,attempt to yield across a C-call boundary", "u"},
      {"return select(2, pcall(YieldArgs))", "attempt to yield from outside a coroutine", "u"},
  };
  for (const Case& c : cases) {
    gLeft.clear();
    EXPECT_EQ(Run(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(gLeft, c.left) << c.chunk;
  }
}

TEST_F(LuaYieldTest, ErrorsUnwindCppFramesWithTheirDestructors) {
  EXPECT_EQ(Run("return Steps(function() YieldArgs() Refuse() end, {}, {}, {})"),
            "true | false,engine refused | false,cannot resume dead coroutine");
  EXPECT_EQ(gLeft, "ru");
  gLeft.clear();
  EXPECT_EQ(Run("local ok, e = pcall(Refuse) return tostring(ok) .. ' ' .. e"), "false engine refused");
  EXPECT_EQ(gLeft, "u");
}

// A yield from a line hook leaves the coroutine inside its Lua code; the
// next resume runs on from there, and a C function's yield by returning then
// ends that resume like any other.
int gHookYields = 0;
void YieldOnFirstLine(lua_State* L, lua_Debug* ar) {
  if (ar->event == LUA_HOOKLINE && gHookYields++ == 0) lua_yield(L, 0);
}

TEST_F(LuaYieldTest, AHookYieldResumesIntoYieldsByReturning) {
  ASSERT_EQ(luaL_loadstring(L, "local x = YieldArgs('y1')\nreturn x .. '!'"), LUA_OK);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  gHookYields = 0;
  lua_sethook(co, &YieldOnFirstLine, LUA_MASKLINE, 0);
  EXPECT_EQ(lua_resume(co, L, 0), LUA_YIELD);
  EXPECT_EQ(lua_gettop(co), 0);
  EXPECT_EQ(gLeft, "");
  EXPECT_EQ(lua_resume(co, L, 0), LUA_YIELD);
  ASSERT_EQ(lua_gettop(co), 1);
  EXPECT_STREQ(lua_tostring(co, -1), "y1");
  EXPECT_EQ(gLeft, "r");
  lua_settop(co, 0);
  lua_pushliteral(co, "v");
  EXPECT_EQ(lua_resume(co, L, 1), LUA_OK);
  ASSERT_EQ(lua_gettop(co), 1);
  EXPECT_STREQ(lua_tostring(co, -1), "v!");
}

}  // namespace
