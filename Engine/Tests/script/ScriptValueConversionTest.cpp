// Value conversion between Lua and the engine: round trips of every value
// form, the readers' handling of wrong kinds, and the Vector3 and Symbol
// metatables.
#include <cstring>
#include <string>

#include "ScriptTestSupport.h"
#include "platform/base/Console.h"
#include "script/ScriptValueConversion.h"

namespace {

using scripttest::ScriptErrorFixture;

// Lets the Lua text of a case build a Vector3. lua_tonumber gives 0 for a missing or non-numeric
// argument, so TestVector3(1) would push (1, 0, 0).
int TestVector3(lua_State* L) {
  PushVector3ToScript(L, Vector3(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                                 static_cast<float>(lua_tonumber(L, 3))));
  return 1;
}

// The same for a Symbol. The argument has to be a string or a number, since lua_tostring gives
// null for other kinds.
int TestSymbol(lua_State* L) {
  PushSymbolToScript(L, Symbol(lua_tostring(L, 1)));
  return 1;
}

// TestRead(kind, value): reads value with the converter of that kind into an
// output preset to 7s; answers whether it succeeded and the output's first
// component, so a script sees both the result and that a failure kept it.
int TestRead(lua_State* L) {
  // A kind that matches no branch below answers false and 7, the same pair as a failed read that
  // kept its output.
  const std::string kind = lua_tostring(L, 1);
  bool ok = false;
  float first = 7.0f;
  if (kind == "vector2") {
    Vector2 v(7, 7);
    ok = GetVector2FromScriptArg(L, 2, v);
    first = v.x;
  } else if (kind == "vector3") {
    Vector3 v(7, 7, 7);
    ok = GetVector3FromScriptArg(L, 2, v);
    first = v.x;
  } else if (kind == "color") {
    Color v(7, 7, 7, 7);
    ok = GetColorFromScriptArg(L, 2, v);
    first = v.r;
  } else if (kind == "quaternion") {
    Quaternion v;
    // Only x is preset, because x is the one component reported back.
    v.x = 7;
    ok = GetQuaternionFromScriptArg(L, 2, v);
    first = v.x;
  } else if (kind == "polar") {
    Polar v(7, 7, 7);
    ok = GetPolarFromScriptArg(L, 2, v);
    first = v.mR;
  } else if (kind == "range") {
    TRange<float> v{7, 7};
    ok = GetRangeFromScriptArg(L, 2, v);
    first = v.min;
  } else if (kind == "symbol") {
    Symbol v("seven");
    ok = GetSymbolFromScriptArg(v, L, 2);
    // A Symbol has no number to show, so 0 stands for the empty Symbol and 7 for any other. A
    // successful read of 'text' therefore also answers 7, and only the boolean tells it from an
    // untouched output.
    first = v == Symbol() ? 0.0f : 7.0f;
  } else if (kind == "object") {
    Ptr<ScriptObject> v;
    // The third script argument is the quiet flag; left out, it reads as false. The reader's
    // result is judged by whether the pointer was filled, and the number is a fixed 0.
    GetScriptObjectFromScriptArg(v, L, 2, lua_toboolean(L, 3));
    ok = v != nullptr;
    first = 0;
  }
  lua_pushboolean(L, ok);
  lua_pushnumber(L, first);
  // Two results, in push order: a script sees the success flag first and the component second.
  return 2;
}

class ScriptValueConversionTest : public ScriptErrorFixture {
 protected:
  // The helpers become globals of L, so the base set-up runs before they are registered.
  void SetUp() override {
    ScriptErrorFixture::SetUp();
    lua_register(L, "TestVector3", &TestVector3);
    lua_register(L, "TestSymbol", &TestSymbol);
    lua_register(L, "TestRead", &TestRead);
  }
};

TEST_F(ScriptValueConversionTest, TableFormsRoundTrip) {
  const int top = lua_gettop(L);
  Vector2 v2;
  // The push functions for table forms return the stack index of what they pushed, which goes
  // straight to the reader. Exact comparison is right even for values such as 0.1f: a float
  // widened to Lua's usual double and narrowed again does not change.
  ASSERT_TRUE(GetVector2FromScriptArg(L, PushVector2ToScript(L, Vector2(1.5f, -2)), v2));
  EXPECT_EQ(v2, Vector2(1.5f, -2));
  Color color;
  ASSERT_TRUE(GetColorFromScriptArg(L, PushColorToScript(L, Color(0.1f, 0.2f, 0.3f, 0.4f)), color));
  EXPECT_EQ(color.r, 0.1f);
  EXPECT_EQ(color.a, 0.4f);
  Quaternion q;
  Quaternion in;
  in.x = 0.5f;
  in.w = -0.5f;
  ASSERT_TRUE(GetQuaternionFromScriptArg(L, PushQuaternionToScript(L, in), q));
  EXPECT_EQ(q.x, 0.5f);
  EXPECT_EQ(q.w, -0.5f);
  Polar polar;
  ASSERT_TRUE(GetPolarFromScriptArg(L, PushPolarToScript(L, Polar(2, 0.25f, -0.5f)), polar));
  EXPECT_EQ(polar.mR, 2);
  EXPECT_EQ(polar.mTheta, 0.25f);
  EXPECT_EQ(polar.mPhi, -0.5f);
  TRange<float> range;
  ASSERT_TRUE(GetRangeFromScriptArg(L, PushRangeToScript(L, TRange<float>{-1, 3}), range));
  EXPECT_EQ(range.min, -1);
  EXPECT_EQ(range.max, 3);
  Vector3 v3;
  PushVector3ToScript(L, Vector3(1, 2, 3));
  EXPECT_TRUE(IsVector3ScriptArg(L, -1));
  ASSERT_TRUE(GetVector3FromScriptArg(L, -1, v3));
  EXPECT_EQ(v3, Vector3(1, 2, 3));
  // The pushes above leave their values on the stack; this drops them all at once, back to the
  // height at entry.
  lua_settop(L, top);

  // The pushed tables carry the named fields a script reads.
  PushPolarToScript(L, Polar(2, 0.25f, -0.5f));
  // Setting a global pops the table, so these pushes need no clean-up of their own.
  lua_setglobal(L, "p");
  PushRangeToScript(L, TRange<float>{-1, 3});
  lua_setglobal(L, "rg");
  EXPECT_EQ(Eval("p.r .. ' ' .. p.yaw .. ' ' .. p.pitch .. ' ' .. rg.min .. ' ' .. rg.max"), "2 0.25 -0.5 -1 3");
}

TEST_F(ScriptValueConversionTest, Vector3FromTablesAndStringsBecomesUserdataInPlace) {
  lua_newtable(L);
  lua_pushnumber(L, 1);
  lua_setfield(L, -2, "x");
  lua_pushnumber(L, 2);
  lua_setfield(L, -2, "y");
  lua_pushliteral(L, "4,5,6");
  // Index -2 is the table, which lies under the string. Conversion replaces a value in its own
  // slot, so -2 and -1 keep naming the same two values throughout and the height stays 2.
  const float* fromTable = GetVector3PtrFromScriptArg(L, -2);
  ASSERT_TRUE(fromTable);
  EXPECT_EQ(fromTable[0], 1);
  EXPECT_EQ(fromTable[1], 2);
  EXPECT_EQ(fromTable[2], 0);  // missing field reads as 0
  EXPECT_TRUE(IsVector3ScriptArg(L, -2));
  const float* fromText = GetVector3PtrFromScriptArg(L, -1);
  ASSERT_TRUE(fromText);
  EXPECT_EQ(fromText[2], 6);
  EXPECT_TRUE(IsVector3ScriptArg(L, -1));
  EXPECT_EQ(lua_gettop(L), 2);
  lua_settop(L, 0);
}

TEST_F(ScriptValueConversionTest, StringsSymbolsAndDialogIds) {
  const String longText("twenty characters...");
  ASSERT_EQ(longText.size(), 20u);
  size_t length = 0;
  PushStringToScript(L, longText);
  EXPECT_EQ(std::string(lua_tolstring(L, -1, &length)), "twenty characters...");
  const char zero[] = {'a', '\0', 'b'};
  // Built from a pointer range because the array has an embedded zero and no terminator. All 3
  // bytes must reach Lua; a push that treated the text as a C string would stop after the 'a' and
  // give length 1.
  PushStringToScript(L, String(zero, zero + 3));
  lua_tolstring(L, -1, &length);
  EXPECT_EQ(length, 3u);

  Symbol a, b;
  lua_pushliteral(L, "Hello");
  lua_pushliteral(L, "hELLO");
  ASSERT_TRUE(GetSymbolFromScriptArg(a, L, -2));
  ASSERT_TRUE(GetSymbolFromScriptArg(b, L, -1));
  // Symbols ignore case, so two spellings of one word compare equal.
  EXPECT_EQ(a, b);
  PushSymbolToScript(L, Symbol("other"));
  EXPECT_TRUE(IsSymbolScriptArg(L, -1));
  // Below the Symbol lies the string "hELLO": it can be converted to a Symbol but does not count
  // as one.
  EXPECT_FALSE(IsSymbolScriptArg(L, -2));
  ASSERT_TRUE(GetSymbolFromScriptArg(a, L, -1));
  EXPECT_EQ(a, Symbol("other"));

  // The ids travel as text, which keeps all 64 bits; a double holds whole numbers exactly only up
  // to 2^53. The largest id here is 18446744073709551615.
  for (uint64_t id : {uint64_t(0), uint64_t(42), ~uint64_t(0)}) {
    PushDlgIdToScript(L, id);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "dlg_id: " + std::to_string(id));
    // Preset to a value that is none of the ids, so each pass proves that the reader wrote it.
    uint64_t back = 1;
    Symbol name("untouched");
    GetDlgIdFromScriptArg(L, -1, back, name);
    EXPECT_EQ(back, id);
    EXPECT_EQ(name, Symbol("untouched"));
  }
  uint64_t id = 5;
  Symbol name;
  lua_pushliteral(L, "Node Name");
  // Text without the "dlg_id: " prefix is taken as a name: the name is filled and the id keeps its
  // 5.
  GetDlgIdFromScriptArg(L, -1, id, name);
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(name, Symbol("node name"));
  lua_pushboolean(L, 1);
  GetDlgIdFromScriptArg(L, -1, id, name);
  // A value that is neither text form clears the name instead of keeping the earlier one.
  EXPECT_EQ(name, Symbol());
  lua_settop(L, 0);
}

TEST_F(ScriptValueConversionTest, WrongKindsReportAndKeepTheOutput) {
  struct Case {
    const char* kind;
    // Lua source pasted into the call as it stands, so it may hold more than one argument: "{},
    // true" also supplies the quiet flag.
    const char* value;
    bool ok;
    float first;
    // Separate from ok, since a failure may be silent. For objects, nil fails without a report, {}
    // reports unless quiet, and a table whose __ScriptObject is a number reports even when quiet.
    bool reported;
  };
  const Case cases[] = {
      {"vector2", "{x=1, y=2}", true, 1, false},
      {"vector2", "TestVector3(3, 4, 5)", true, 3, false},
      {"vector2", "'1,2'", false, 7, true},
      {"vector3", "{x=1}", true, 1, false},
      {"vector3", "'2,3,4'", true, 2, false},
      {"vector3", "12", true, 12, false},  // a number is read as its text
      {"vector3", "true", false, 7, true},
      {"vector3", "nil", false, 7, true},
      {"color", "{r=0.5}", true, 0.5f, false},
      {"color", "TestVector3(1, 2, 3)", false, 7, true},
      {"quaternion", "'1,0,0,0'", true, 1, false},
      {"quaternion", "{x=2, w=1}", true, 2, false},
      {"quaternion", "false", false, 7, true},
      {"quaternion", "42", false, 7, true},  // a number is no rotation
      {"polar", "{r=3}", true, 3, false},
      {"polar", "5", false, 7, true},
      {"range", "{min=-2, max=2}", true, -2, false},
      {"range", "'0,1'", false, 7, true},
      {"symbol", "'text'", true, 7, false},
      {"symbol", "TestSymbol('text')", true, 7, false},
      {"symbol", "{}", false, 0, true},  // the empty Symbol
      {"object", "nil", false, 0, false},
      {"object", "{}", false, 0, true},
      {"object", "{}, true", false, 0, false},  // quiet
      {"object", "{__ScriptObject = 1}, true", false, 0, true},
      {"object", "'name'", false, 0, true},
  };
  for (const Case& c : cases) {
    bool reported = false;
    // The first case runs as: return TestRead('vector2', {x=1, y=2}). Results come back as text,
    // hence the comparison with "true" and the parse of the number below.
    const auto results = Run(std::string("return TestRead('") + c.kind + "', " + c.value + ")", &reported);
    ASSERT_EQ(results.size(), 2u) << c.kind << " " << c.value;
    EXPECT_EQ(results[0], c.ok ? "true" : "false") << c.kind << " " << c.value;
    EXPECT_EQ(std::stof(results[1]), c.first) << c.kind << " " << c.value;
    EXPECT_EQ(reported, c.reported) << c.kind << " " << c.value;
  }
}

TEST_F(ScriptValueConversionTest, Vector3Metatable) {
  // All cases share this v, so none may change it. Writes to unknown fields such as v.xy are
  // ignored, and the case that assigns a string to y, which stores 0, uses a vector of its own.
  Do("v = TestVector3(1, 2, 3)");
  // Each expression is evaluated to text. v * v is the dot product, 1 + 4 + 9 = 14, while a number
  // on either side scales. Equality has a tolerance: a difference of 0.00005 still counts as
  // equal, 0.0002 does not.
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"v.x .. v.y .. v.z", "123"},
      {"tostring(v.w)", "nil"},
      {"tostring(v.xy)", "nil"},
      {"(function() v.xy = 5; v.w = 1; return v.x end)()", "1"},
      {"(function() local c = TestVector3(1, 2, 3); c.y = 'a'; return c.y end)()", "0"},
      {"tostring(v + TestVector3(1, 1, 1) == TestVector3(2, 3, 4))", "true"},
      {"tostring(v - {x=1, y=2, z=3} == TestVector3(0, 0, 0))", "true"},
      // Subtraction keeps its order, whichever operand brings the metatable.
      {"tostring(v - TestVector3(5, 1, 0))", "-4.000000,1.000000,3.000000"},
      {"tostring(TestVector3(5, 1, 0) - v)", "4.000000,-1.000000,-3.000000"},
      {"tostring({x=10, y=10, z=10} - v)", "9.000000,8.000000,7.000000"},
      {"tostring('10,10,10' - v)", "9.000000,8.000000,7.000000"},
      {"tostring(v + '1,1,1' == TestVector3(2, 3, 4))", "true"},
      {"tostring(2 * v == v * 2)", "true"},
      {"(2 * v).z", "6"},
      {"v * v", "14"},
      {"(-v).y", "-2"},
      {"tostring(TestVector3(1, 0, 0) == TestVector3(1.00005, 0, 0))", "true"},
      {"tostring(TestVector3(1, 0, 0) == TestVector3(1.0002, 0, 0))", "false"},
      {"tostring(v)", "1.000000,2.000000,3.000000"},
      {"select(2, pcall(function() return v + true end))", "<err>"},
      {"tostring(pcall(function() return -TestSymbol('a') end))", "false"},
  };
  for (const auto& c : cases) {
    const std::string result = Eval(c.expression);
    // "<err>" marks the case whose result is an error message; only part of it is matched, so text
    // around that part does not matter. The std::string makes this compare characters, not
    // pointers.
    if (std::string(c.result) == "<err>")
      EXPECT_NE(result.find("Vector3 expected, got boolean"), std::string::npos) << result;
    else
      EXPECT_EQ(result, c.result) << c.expression;
  }
}

TEST_F(ScriptValueConversionTest, SymbolMetatable) {
  // The expected text is taken from the Symbol itself, so the test does not fix what AsString
  // gives for "abc".
  const std::string crc = Symbol("abc").AsString().c_str();
  EXPECT_EQ(Eval("tostring(TestSymbol('abc'))"), "symbol: \"" + crc + "\"");
  EXPECT_EQ(Eval("tostring(TestSymbol('ABC') == TestSymbol('abc'))"), "true");
  // Appending a string to a Symbol gives the Symbol of the joined text, still as userdata and not
  // as a Lua string.
  EXPECT_EQ(Eval("tostring(TestSymbol('ab') .. 'c' == TestSymbol('abc'))"), "true");
  EXPECT_EQ(Eval("type(TestSymbol('ab') .. 'c')"), "userdata");
  // Only strings may be appended: a number raises an error, although Lua joins numbers to plain
  // strings. tostring looks at just the first result of pcall, the false.
  EXPECT_EQ(Eval("tostring(pcall(function() return TestSymbol('ab') .. 1 end))"), "false");
}

}  // namespace
