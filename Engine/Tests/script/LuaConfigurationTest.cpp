// The engine's Lua configuration (32-bit float numbers): random numbers stay
// in their range, and numbers become integers without undefined conversions
// (the sanitizer builds check every float-to-integer cast in Lua's code).
#include <cstdlib>

#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

class LuaConfigurationTest : public ScriptFixture {};

TEST_F(LuaConfigurationTest, RandomNumbersNeverReachTheirUpperBoundPlusOne) {
  // In float, (rand() % RAND_MAX) / RAND_MAX rounds to 1 for the largest
  // draws. Find the first such draw after seed 3 (Lua's randomseed discards
  // one), then let Lua make exactly that draw.
  srand(3);
  (void)rand();
  int64_t before = 0;
  for (;; ++before) {
    ASSERT_LT(before, 100000000) << "no draw that rounds to 1";
    const int draw = rand();
    if (static_cast<float>(draw % RAND_MAX) / static_cast<float>(RAND_MAX) >= 1.0f) break;
  }
  Eval("math.randomseed(3)");
  for (int64_t i = 0; i < before; ++i) (void)rand();  // Lua's math.random draws from the same rand()
  EXPECT_EQ(Eval("math.random(6)"), "6");

  srand(3);
  (void)rand();
  for (int64_t i = 0; i < before; ++i) (void)rand();
  EXPECT_EQ(Eval("math.random() < 1"), "true");

  EXPECT_EQ(Eval("(function() math.randomseed(7) for i = 1, 1000 do local r = math.random(3) "
                 "if r < 1 or r > 3 then return r end end return 'in range' end)()"),
            "in range");
}

TEST_F(LuaConfigurationTest, NumbersBecomeIntegersWithoutUndefinedCasts) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      // Unsigned conversions are modulo 2^32 (every state's version check
      // converts a negative number).
      {"bit32.band(-1, 0xFF)", "255"},
      {"bit32.rshift(-1, 24)", "255"},
      {"bit32.bor(-2^31)", "2147483648"},
      {"bit32.band(2^40 + 2^33)", "0"},
      {"bit32.band(0/0)", "0"},
      // Table keys of 2^31 and beyond are keys like any other.
      {"(function() local t = {} t[2^31] = 'a' t[-2^31 - 2^8] = 'b' t[2^40] = 'c' t[1e30] = 'd' "
       "return t[2^31] .. t[-2^31 - 2^8] .. t[2^40] .. t[1e30] end)()",
       "abcd"},
      {"(function() local t = {} t[2^31] = 1 return #t end)()", "0"},
      // Integers saturate: math.huge as a position means the end.
      {"('abcdef'):sub(3, math.huge)", "cdef"},
      {"('abcdef'):sub(-math.huge, 2)", "ab"},
      {"('abc'):sub(0/0)", "abc"},
      {"string.rep('x', -1e30)", ""},
      // Out-of-range numbers are refused where Lua checks the range.
      {"(pcall(string.format, '%d', 1e30))", "false"},
      {"(pcall(string.format, '%x', -1))", "false"},
      {"string.format('%d %x', -5, 255)", "-5 ff"},
      {"os.date('!%Y', 1e30)", "nil"},
      {"os.date('!%Y', 0)", "1970"},
      {"os.difftime(1e30, -1e30) > 0", "true"},
      // math.modf works on floats (the library is C++: modf(float, float*)).
      {"(math.modf(-2.5))", "-2"},
      {"select(2, math.modf(2.25))", "0.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

}  // namespace
