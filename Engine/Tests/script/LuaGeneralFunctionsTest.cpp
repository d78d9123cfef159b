// The string, table, math, trace and SQL script functions driven from Lua:
// the known answers run from a packed script file, the edge rows of each
// function, the in-place rule of the vector functions, the table library's
// argument check and the registered names of each group.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptFunctionGroups.h"

namespace {

// Drives the engine's script functions from Lua and checks the answers as text. Most tests hold a
// table of rows, each a Lua expression and the string expected from it, and loop over them; the
// in-place test runs whole scripts, and the known answers run from a script file that gathers its
// own mismatches. A last test compares each registration group with a written list of names, then
// looks the names up in the Lua state. Since results are compared as strings, number formatting,
// float rounding and the sign of a zero all belong to the expected value.
class LuaGeneralFunctionsTest : public scripttest::ScriptErrorFixture {};

// Each case compares what the engine answers with the known answer; the
// failures are gathered in one text so a run shows them all.
constexpr const char* kKnownAnswers = R"LUA(
failures = ""
local function check(name, got, want)
  if got ~= want then failures = failures .. name .. " gave " .. tostring(got) .. "; " end
end
local function near(name, got, want)
  if type(got) ~= "number" or math.abs(got - want) > 1e-5 then
    failures = failures .. name .. " gave " .. tostring(got) .. "; "
  end
end
local function vec(name, v, x, y, z)
  near(name .. ".x", v.x, x) near(name .. ".y", v.y, y) near(name .. ".z", v.z, z)
end

check("UTF8Length", UTF8Length("h\195\169llo"), 5)
check("UTF8Truncate", UTF8Truncate("h\195\169llo", 2), "h\195\169")
check("StringFilename", StringFilename("data/archive.pk!sub/file.lua"), "sub/file.lua")
vec("VectorNormalize", VectorNormalize(Vector(3, 0, 4), 10), 6, 0, 8)
vec("VectorClamp", VectorClamp(Vector(3, 0, 4), 10, 6), 3.6, 0, 4.8)
near("yaw delta", VectorGetYawDelta(Vector(0, 0, 1), Vector(1, 0, 0)), math.pi / 2)
check("SQLConnect()", select("#", SQLConnect()), 1)
check("SQLConnect() value", SQLConnect(), false)
local a, b, c = SQLConnect("a", 1)
check("SQLConnect('a', 1)", tostring(a) .. tostring(b) .. tostring(c), "a1false")
)LUA";

// The script tests by its own helpers: check wants equality, near allows 1e-5 of difference, and
// vec applies near to x, y and z. A worked row: VectorClamp of (3, 0, 4) with maximum 10 and
// minimum 6 starts from length 5, so it is scaled up by 6/5 to (3.6, 0, 4.8).
TEST_F(LuaGeneralFunctionsTest, KnownAnswersFromAPackedScript) {
  WriteScript("known.lua", kKnownAnswers);
  // Stops the test if the file does not run, because the global failures read below is set by that
  // file and would say nothing about the answers.
  ASSERT_TRUE(ScriptManager::RunScriptFile(String("known.lua")));
  // An empty text means that no check failed. Each mismatch appends its name and the value it got,
  // so the failure message lists them all.
  EXPECT_EQ(Eval("failures"), "");
}

TEST_F(LuaGeneralFunctionsTest, StringAndSymbolFunctions) {
  // Escapes are undone twice, first by C++ and then by Lua: four backslashes here reach the
  // function as one. Decimal escapes such as \226 pass through C++ as text and become bytes in
  // Lua. UTF8Truncate counts characters, so a limit of 1 on two 3-byte characters keeps three
  // bytes; a limit of zero or below gives an empty text.
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"StringPath('a/b\\\\c.txt')", "a/b\\"},
      {"StringPath('c.txt')", ""},
      {"StringFilename('file.lua')", "file.lua"},
      {"StringFilename()", ""},
      {"tostring(SymbolCompare('Hello', 'hello'))", "true"},
      {"tostring(SymbolCompare('Hello', 'world'))", "false"},
      {"tostring(SymbolStringCompare('A', 'a'))", "true"},
      {"UTF8Length('')", "0"},
      {"UTF8Length('\\226\\130\\172\\240\\159\\152\\128x')", "3"},  // 3-byte, 4-byte, 1-byte characters
      {"UTF8Length('\\128\\128')", "2"},                            // stray continuation bytes count one each
      {"UTF8Length('a\\240\\159')", "2"},                           // a cut sequence counts once
      {"UTF8Truncate('abc', 3)", "abc"},
      {"UTF8Truncate('abc', 10)", "abc"},
      {"UTF8Truncate('abc', 0)", ""},
      {"UTF8Truncate('abc', -1)", ""},
      {"UTF8Truncate('\\226\\130\\172\\226\\130\\172', 1)", "\xE2\x82\xAC"},
  };
  // The expression is added to the message because all rows fail at this same line; EXPECT rather
  // than ASSERT lets the remaining rows run.
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
  EXPECT_TRUE(Reports("SymbolCompare({}, 'a')"));  // neither a text nor a Symbol
}

// table.find answers with the key of a match, which may be a string, and with nil when there is
// none. The row with two equal values accepts index 2 or 3, so it does not fix which duplicate is
// found. table.getn ignores a __len metamethod: the empty table whose __len says 9 still counts 0.
TEST_F(LuaGeneralFunctionsTest, TableLibraryAdditions) {
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"tostring(table.find({10, 20, 20}, 20) >= 2)", "true"},
      {"tostring(table.find({}, 1))", "nil"},
      {"table.find({a = 'x'}, 'x')", "a"},
      {"tostring(table.contains({a = 1}, 1))", "true"},
      {"tostring(table.contains({}, nil))", "false"},
      {"table.getn({1, 2, 3})", "3"},
      {"table.getn(setmetatable({}, {__len = function() return 9 end}))", "0"},
      // Lua's equality: a "__eq" metamethod takes part.
      {"(function() local mt = {__eq = function() return true end}"
       " return tostring(table.contains({setmetatable({}, mt)}, setmetatable({}, mt))) end)()", "true"},
      {"type(table.insert)", "function"},  // Lua's own functions stay
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
  // The argument check raises the auxiliary library's error, as Lua's own do.
  EXPECT_EQ(Eval("tostring(select(2, pcall(table.getn, 5)):find('bad argument #1 to', 1, true) ~= nil and "
                 "select(2, pcall(table.getn, 5)):find('(table expected, got number)', 1, true) ~= nil)"),
            "true");
  // A nil in place of the table raises a Lua error, which pcall turns into false. tostring uses
  // only its first argument, so the error text that follows the status is dropped.
  EXPECT_EQ(Eval("tostring(pcall(table.find, nil, 1))"), "false");
}

TEST_F(LuaGeneralFunctionsTest, VectorArithmetic) {
  // Wrapping a call in {} collects all its results, so the table.concat row shows that Vector with
  // four arguments hands back four plain values instead of a vector. Clamping (3, 0, 4) to a
  // maximum of 2 scales it by 2/5 to (1.2, 0, 1.6). VectorProject divides by the squared length of
  // its second argument: 2/4 of (2, 0, 0) is (1, 0, 0). The delta rows are radians and signed: yaw
  // from x to z is minus a quarter turn, and the packed script checks the opposite direction as
  // plus.
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"tostring(Vector(1, 2))", "1.000000,2.000000,0.000000"},
      {"tostring(Vector())", "0.000000,0.000000,0.000000"},
      {"table.concat({Vector(1, 2, 3, 4)}, ',')", "1,2,3,4"},
      {"tostring(Vector({x = 1, y = 2, z = 3}))", "1.000000,2.000000,3.000000"},
      {"tostring(VectorAdd(Vector(1, 2, 3), {x = 1, y = 1, z = 1}))", "2.000000,3.000000,4.000000"},
      {"tostring(VectorSubtract(Vector(1, 2, 3), Vector(1, 1, 1)))", "0.000000,1.000000,2.000000"},
      {"tostring(VectorScale(Vector(1, 2, 3), 2))", "2.000000,4.000000,6.000000"},
      {"tostring(VectorNegate(Vector(1, -2, 0)))", "-1.000000,2.000000,-0.000000"},
      {"tostring(VectorCross(Vector(1, 0, 0), Vector(0, 1, 0)))", "0.000000,0.000000,1.000000"},
      {"tostring(VectorNormalize(Vector(0, 0, 0)))", "0.000000,0.000000,0.000000"},
      {"tostring(VectorNormalize(Vector(0, 3, 4)))", "0.000000,0.600000,0.800000"},
      {"tostring(VectorSetLength(Vector(3, 0, 4), 10))", "6.000000,0.000000,8.000000"},
      {"tostring(VectorSetLength(Vector(3, 0, 4)))", "0.000000,0.000000,0.000000"},
      {"tostring(VectorClamp(Vector(3, 0, 4), 2))", "1.200000,0.000000,1.600000"},
      {"tostring(VectorClamp(Vector(3, 0, 4), 5, 6, 7))", "3.000000,0.000000,4.000000"},  // min read only with 3 arguments
      {"tostring(VectorClamp(Vector(3, 0, 4), 10, 1))", "3.000000,0.000000,4.000000"},
      {"tostring(VectorProject(Vector(1, 1, 0), Vector(2, 0, 0)))", "1.000000,0.000000,0.000000"},
      {"VectorDot(Vector(1, 2, 3), Vector(4, 5, 6))", "32"},
      {"VectorLength(Vector(3, 0, 4))", "5"},
      {"VectorLengthSq(Vector(3, 0, 4))", "25"},
      {"VectorDistance(Vector(1, 1, 1), Vector(4, 1, 5))", "5"},
      {"VectorDistanceSq(Vector(1, 1, 1), Vector(4, 1, 5))", "25"},
      {"tostring(VectorCompare(Vector(1, 0, 0), Vector(1.00005, 0, 0)))", "true"},
      {"tostring(VectorCompare(Vector(1, 0, 0), Vector(1.0002, 0, 0)))", "false"},
      {"tostring(VectorIsFinite(Vector(math.huge, 0, 0)))", "true"},
      {"tostring(VectorIsFinite(Vector(0/0, 0, 0)))", "false"},
      {"string.format('%.5f', VectorGetYawDelta(Vector(1, 0, 0), Vector(0, 0, 1)))", "-1.57080"},
      {"string.format('%.5f', VectorGetPitchDelta(Vector(0, 1, 0), Vector(0, 0, 1)))", "1.57080"},
      {"string.format('%.5f', VectorGetRollDelta(Vector(1, 0, 0), Vector(0, 1, 0)))", "1.57080"},
  };
  // Vectors are compared in their printed form with six decimals, so a negated zero must be
  // expected as -0.000000.
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(LuaGeneralFunctionsTest, InPlaceFunctionsChangeOnlyAVector3FirstArgument) {
  // These rows are statements with their own return, since an in-place function gives back no
  // value and the change must be read from the argument afterwards. The plain table passed to
  // VectorAddInPlace still reads 1, 2, 3, whereas VectorSet does write x, y and z into a plain
  // table, taking the text '2' as a number and filling the missing z with 0.
  const struct {
    const char* script;
    const char* result;
  } cases[] = {
      {"local v = Vector(1, 2, 3) VectorAddInPlace(v, Vector(1, 1, 1)) return tostring(v)", "2.000000,3.000000,4.000000"},
      {"local t = {x = 1, y = 2, z = 3} VectorAddInPlace(t, Vector(1, 1, 1)) return t.x .. t.y .. t.z", "123"},
      {"local v = Vector(1, 2, 3) VectorSubtractInPlace(v, Vector(1, 1, 1)) return tostring(v)", "0.000000,1.000000,2.000000"},
      {"local v = Vector(1, 2, 3) VectorScaleInPlace(v, 2) return tostring(v)", "2.000000,4.000000,6.000000"},
      {"local v = Vector(1, 2, 3) VectorNegateInPlace(v) return tostring(v)", "-1.000000,-2.000000,-3.000000"},
      {"local v = Vector(1, 0, 0) VectorCrossInPlace(v, Vector(0, 1, 0)) return tostring(v)", "0.000000,0.000000,1.000000"},
      {"local v = Vector(0, 3, 4) VectorNormalizeInPlace(v) return tostring(v)", "0.000000,0.600000,0.800000"},
      {"local v = Vector(0, 3, 4) VectorSetLengthInPlace(v, 10) return tostring(v)", "0.000000,6.000000,8.000000"},
      {"local v = Vector(3, 0, 4) VectorClampInPlace(v, 10, 6) return tostring(v)", "3.600000,0.000000,4.800000"},
      {"local t = {} VectorSet(t, 1, '2') return t.x .. t.y .. t.z", "120"},  // a table is used as given
      {"local v = Vector() VectorSet(v, 7, 8, 9) return tostring(v)", "7.000000,8.000000,9.000000"},
      {"return select('#', VectorAddInPlace(Vector(), Vector()))", "0"},
  };
  for (const auto& c : cases) {
    // Do runs the whole script and returns its results as a list of strings.
    const std::vector<std::string> results = Do(c.script);
    // Must be an ASSERT: results[0] is read next and would be out of range for a script that
    // returned nothing.
    ASSERT_EQ(results.size(), 1u) << c.script;
    EXPECT_EQ(results[0], c.result) << c.script;
  }
  // A first argument that takes no fields leaves a script error and nothing else.
  EXPECT_TRUE(Reports("VectorAddInPlace(nil, Vector(1, 1, 1))"));
  EXPECT_TRUE(Reports("VectorSet(5, 1, 2, 3)"));
  // The bad argument is reported without raising a Lua error, so pcall still answers true and a
  // calling script carries on. The table library differs: there the same kind of mistake makes
  // pcall answer false.
  EXPECT_EQ(Eval("tostring(pcall(VectorAddInPlace, nil, Vector()))"), "true");
}

TEST_F(LuaGeneralFunctionsTest, QuaternionsAndGeometry) {
  // Components rounded to 1e-4, without the sign of a rounded zero.
  Do("function rounded(v) local function r(c) return math.floor(c * 1e4 + 0.5) / 1e4 + 0 end "
     "return r(v.x) .. ',' .. r(v.y) .. ',' .. r(v.z) end");
  // The rotation about (0, 2, 0) by 90 degrees works on half angles: the doubled axis makes the
  // tangent of the half angle 2 instead of 1, so the half angle is 63.43 degrees and the turn
  // 126.87. QuaternionGetEuler answers in radians, MathGetEulars in degrees. Digits such as
  // 0.60000002384186 are 0.6 after storage in single precision. For the line along (1, 1, 2), the
  // squared distance is 1 - 1/6, whose root is about 0.91287. A direction parallel to the plane
  // gives the zero vector, which looks like a hit at the origin; MathDoRayAndPlaneIntersect tells
  // the two apart.
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"(function() local q = Quaternion() return q.x .. q.y .. q.z .. q.w end)()", "0001"},
      {"(function() local q = Quaternion(Vector(0, 0, 0)) return q.x .. q.y .. q.z .. q.w end)()", "0001"},
      {"table.concat({Quaternion(1, 2, 3)}, ',')", "1,2,3"},
      {"rounded(QuaternionGetForward(Quaternion(Vector(0, 1, 0), math.pi)))", "0,0,-1"},
      {"rounded(QuaternionGetForward(Quaternion(Vector(1, 0, 0))))", "1,0,0"},
      {"tostring(QuaternionGetEuler(Quaternion()))", "0.000000,0.000000,0.000000"},
      {"string.format('%.4f', QuaternionGetEuler(Quaternion(Vector(0, 1, 0), 1)).y)", "1.0000"},
      {"(function() local q = QuaternionComposite({x = 0.6, y = 0, z = 0, w = 0.8}, Quaternion())"
       " return q.x .. ',' .. q.w end)()", "0.60000002384186,0.80000001192093"},
      {"(function() local q = QuaternionSlerp(Quaternion(), Quaternion(Vector(0, 1, 0), 1), 0.5)"
       " return string.format('%.4f', QuaternionGetEuler(q).y) end)()", "0.5000"},
      {"tostring(MathGetEulars(Vector(0, 0, 5)))", "-0.000000,0.000000,0.000000"},
      {"tostring(MathGetEulars(Vector(1, 0, 0)))", "-0.000000,90.000000,0.000000"},
      {"string.format('%.3f', MathGetEulars(Vector(0, 1, 1)).x)", "-45.000"},
      {"rounded(MathRotateAroundAxis(Vector(1, 0, 0), Vector(0, 1, 0), 90))", "0,0,-1"},
      {"rounded(MathRotateAroundAxis(Vector(1, 0, 0), Vector(0, 2, 0), 90))",
       "-0.60000002384186,0,-0.80000001192093"},  // the axis's length counts: 126.87 degrees
      {"MathPointLineDistance(Vector(0, 2, 0), Vector(-1, 0, 0), Vector(1, 0, 0))", "2"},
      // Plain float rounding (one step below the geometry library's answer
      // here), and not-a-number for a line through one point.
      {"MathPointLineDistance(Vector(0, 1, 0), Vector(0, 0, 0), Vector(1, 1, 2))", "0.91287088394165"},
      {"(function() local d = MathPointLineDistance(Vector(1, 2, 3), Vector(1, 1, 1), Vector(1, 1, 1)) "
       "return d ~= d end)()", "true"},
      {"tostring(MathRayPlaneIntersect(Vector(0, 5, 0), Vector(0, -1, 0), Vector(0, 1, 0), Vector(0, 1, 0)))",
       "0.000000,1.000000,0.000000"},
      {"tostring(MathRayPlaneIntersect(Vector(0, 5, 0), Vector(0, 1, 0), Vector(0, 1, 0), Vector(0, 1, 0)))",
       "0.000000,1.000000,0.000000"},  // the whole line: behind the origin too
      {"tostring(MathRayPlaneIntersect(Vector(0, 5, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 1, 0)))",
       "0.000000,0.000000,0.000000"},
      {"tostring(MathDoRayAndPlaneIntersect(Vector(), Vector(1, 0, 0), Vector(), Vector(0, 1, 0)))", "false"},
      {"tostring(MathDoRayAndPlaneIntersect(Vector(), Vector(1, 1, 0), Vector(), Vector(0, 1, 0)))", "true"},
      {"tostring(MathRayAgentIntersect(Vector(), Vector(1, 0, 0), nil))", "nil"},
  };
  // The rows that call rounded need the global function defined at the top of this test.
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

// Some of these functions hand their arguments back as results, others return nothing. select('#',
// ...) counts results, so 0 means no value at all, while a returned nil would count as 1.
TEST_F(LuaGeneralFunctionsTest, TraceAndSqlFunctionsDoNothing) {
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"table.concat({BreakIntoDebugger(1, 2)}, ',')", "1,2"},
      {"table.concat({ValidateMemory('a', 3)}, ',')", "a,3"},
      {"select('#', Trace({}, true))", "0"},
      {"select('#', Trace('text', true))", "0"},
      {"select('#', TrackR7Object(1))", "0"},
      {"select('#', DisableStats())", "0"},
      {"table.concat({SQLDisconnect('x', 2)}, ',')", "x,2"},
      {"select('#', SQLSetLanguage('english'))", "0"},
      {"select('#', SQLSetProjectName({}))", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

// The names of a group, sorted. Registration lists run in either direction
// while the list order is being settled; the set of names is what scripts
// rely on here.
std::vector<std::string> GroupNames(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  // Follows the group's linked list until the null mpNext; an empty group gives an empty vector.
  // Names are copied into strings so that the later comparison is by text and not by pointer.
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  // Duplicates are kept, so a function registered twice makes the list longer than the expected
  // one and the comparison fails.
  std::sort(names.begin(), names.end());
  return names;
}

// Takes its list by value, so sorting leaves the caller's vector in its written order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LuaGeneralFunctionsTest, EveryFunctionIsRegisteredUnderItsName) {
  using namespace ScriptFunctionGroups;
  const std::vector<std::string> strings = {"StringPath", "StringFilename", "SymbolCompare", "SymbolStringCompare",
                                            "UTF8Length", "UTF8Truncate"};
  // These names are fields of Lua's table library, not globals, so they are looked up separately
  // at the end.
  const std::vector<std::string> table = {"find", "contains", "getn"};
  const std::vector<std::string> trace = {"Trace", "BreakIntoDebugger", "ValidateMemory", "TrackR7Object",
                                          "DisableStats"};
  const std::vector<std::string> sql = {"SQLConnect", "SQLDisconnect", "SQLSetLanguage", "SQLSetProjectName"};
  const std::vector<std::string> math = {
      "Vector", "VectorSet", "VectorAdd", "VectorAddInPlace", "VectorSubtract", "VectorSubtractInPlace",
      "VectorScale", "VectorScaleInPlace", "VectorNegate", "VectorNegateInPlace", "VectorCross",
      "VectorCrossInPlace", "VectorNormalize", "VectorNormalizeInPlace", "VectorSetLength",
      "VectorSetLengthInPlace", "VectorClamp", "VectorClampInPlace", "VectorProject", "VectorDot",
      "VectorLength", "VectorLengthSq", "VectorDistance", "VectorDistanceSq", "VectorCompare", "VectorIsFinite",
      "VectorGetPitchDelta", "VectorGetYawDelta", "VectorGetRollDelta", "Quaternion", "QuaternionGetEuler",
      "QuaternionGetForward", "QuaternionSlerp", "QuaternionComposite", "MathGetEulars", "MathRotateAroundAxis",
      "MathPointLineDistance", "MathRayPlaneIntersect", "MathDoRayAndPlaneIntersect", "MathRayAgentIntersect"};
  // Vector equality needs the same length and the same names, so a missing, extra or misspelled
  // registration fails. Adding a function to a group means adding its name to the list above.
  EXPECT_EQ(GroupNames(gStrings), Sorted(strings));
  EXPECT_EQ(GroupNames(gTable), Sorted(table));
  EXPECT_EQ(GroupNames(gTrace), Sorted(trace));
  EXPECT_EQ(GroupNames(gSql), Sorted(sql));
  EXPECT_EQ(GroupNames(gMath), Sorted(math));
  // Being in a group's list does not prove that a script can call the name, so each one is also
  // looked up in the Lua state. The loop goes over pointers to avoid copying the vectors.
  for (const auto* names : {&strings, &trace, &sql, &math}) {
    for (const std::string& name : *names) EXPECT_EQ(Eval("type(" + name + ")"), "function") << name;
  }
  for (const std::string& name : table) EXPECT_EQ(Eval("type(table." + name + ")"), "function") << name;
}

}  // namespace
