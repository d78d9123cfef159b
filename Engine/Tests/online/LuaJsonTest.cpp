// The JSON bridges: Lua values to JSON text, JSON text to Lua values, and
// JSON text to typed parser events.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "online/JsonEvent.h"
#include "online/LuaJsonReader.h"
#include "online/LuaJsonWriter.h"
#include "script/LuaResultsSupport.h"
#include "script/ScriptTestSupport.h"

namespace LuaJsonTest {

// Write and Read turn one value each way on the fixture's Lua state. Both empty the stack first,
// so the value they work on is at index 1 whatever ran before.
class LuaJsonTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    scripttest::ScriptFixture::SetUp();
    // Lets the Lua expressions in the tests build symbols by name.
    lua_register(L, "Sym", scripttest::LuaSymbol);
  }
  // The JSON text of a Lua expression's value.
  std::string Write(const std::string& expression) {
    lua_settop(L, 0);
    // An error in the expression is returned as text, so the caller's comparison fails and shows
    // it.
    if (luaL_dostring(L, ("return " + expression).c_str()) != 0) return std::string("error: ") + lua_tostring(L, -1);
    LuaJsonWriter writer;
    const String json = writer.ToJson(L, 1);
    EXPECT_EQ(lua_gettop(L), 1) << "the stack is left as it was";
    lua_settop(L, 0);
    // The length is passed along so that a zero byte in the JSON would not cut the text short.
    return std::string(json.c_str(), json.length());
  }
  // Parses into the global v; the error text when it fails.
  std::string Read(const std::string& json) {
    lua_settop(L, 0);
    LuaJsonReader reader(L);
    // Built from a pointer range, so the parser gets the bytes unchanged, including the invalid
    // one in the refusal test.
    const bool ok = reader.Parse(String(json.data(), json.data() + json.size()));
    if (!ok) {
      // A failed parse may leave unfinished values on the stack; they are dropped so that the next
      // call starts clean.
      lua_settop(L, 0);
      return std::string("error: ") + reader.GetError().c_str();
    }
    // Success must leave exactly one value, which lua_setglobal then pops.
    EXPECT_EQ(lua_gettop(L), 1) << json;
    lua_setglobal(L, "v");
    return "ok";
  }
};

std::string SymbolText(const char* name) {
  // The longest text is two quotes, the 8 characters of "#symbol:" and 16 digits, 26 in all, so 40
  // bytes are enough with the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "\"#symbol:%016" PRIX64 "\"", Symbol(name).GetCRC());
  return text;
}

TEST_F(LuaJsonTest, WritesLuaValuesAsJson) {
  // Keys that run from 1 make an array, even when the 1 is a string, while a lone 10 makes an
  // object. A boolean key is left out, numbers keep six significant digits, and infinity, NaN,
  // functions and coroutines become null because JSON has no form for them.
  const struct {
    const char* mExpression;
    std::string mJson;
  } cases[] = {
      {"{1, 2, 3}", "[1,2,3]"},
      {"{}", "[]"},
      {"{a = 1}", "{\"a\":1}"},
      {"{['1'] = 'x'}", "[\"x\"]"},
      {"{1, {2, {}}}", "[1,[2,[]]]"},
      {"{[10] = 'x'}", "{\"10\":\"x\"}"},
      {"{[true] = 1}", "{}"},
      {"1.5", "1.5"},
      {"1 / 3", "0.333333"},
      {"1e20", "1e+20"},
      {"math.huge", "null"},
      {"{0 / 0}", "[null]"},
      {"true", "true"},
      {"'q\"\\n'", "\"q\\\"\\n\""},
      {"nil", "null"},
      {"print", "null"},
      {"coroutine.create(print)", "null"},
      {"Sym('hero')", SymbolText("hero")},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.mExpression), c.mJson) << c.mExpression;
}

TEST_F(LuaJsonTest, ATableReachedTwiceIsWrittenOnce) {
  // The table contains itself, so writing null at the second meeting is what ends the walk.
  EXPECT_EQ(Write("(function() local t = {} t[1] = t return t end)()"), "[null]");
  // No cycle here, yet the second use of s is null too: the writer remembers tables it has
  // written, not just the ones it is inside.
  EXPECT_EQ(Write("(function() local s = {7} return {s, s} end)()"), "[[7],null]");
  LuaJsonWriter writer;
  ASSERT_EQ(luaL_dostring(L, "shared = {1}; return {shared}"), 0);
  // Index -1 still names the same table in the second call, because ToJson leaves the stack
  // unchanged.
  EXPECT_EQ(std::string(writer.ToJson(L, -1).c_str()), "[[1]]");
  EXPECT_EQ(std::string(writer.ToJson(L, -1).c_str()), "[[1]]") << "each call starts with no table seen";
  lua_settop(L, 0);
}

TEST_F(LuaJsonTest, DeepTablesStopAtTheDepthLimitAndStayReadable) {
  // The loop wraps an empty table 300 times. Each level writes one "[", so the position of the
  // first null equals the number of levels written before the limit.
  const std::string json = Write("(function() local t = {} for i = 1, 300 do t = {t} end return t end)()");
  EXPECT_EQ(json.find("null"), static_cast<size_t>(LuaJsonWriter::kMaxDepth));
  // Cutting off at the limit must still close each open bracket, or the reader would refuse the
  // text.
  EXPECT_EQ(Read(json), "ok");
}

TEST_F(LuaJsonTest, ReadsJsonAsLuaValues) {
  // Results prints numbers with two decimals and strings in quotes. Keys of digits become numbers,
  // so v['10'] is nil, and an empty key becomes 0. 16777217 is 2^24 + 1, which a 32-bit float
  // cannot hold, so it reads back as 16777216. A symbol text without valid hex digits stays a
  // string.
  const struct {
    const char* mJson;
    const char* mExpression;
    const char* mExpected;
  } cases[] = {
      {"[1, 2, 3]", "#v, v[3]", "3.00,3.00"},
      {"{\"10\": \"x\"}", "v[10], v['10']", "'x',nil"},
      {"{\"\": 5}", "v[0]", "5.00"},
      {"{\"a1\": 5}", "v.a1", "5.00"},
      {"[[1], [2]]", "#v, v[2][1]", "2.00,2.00"},
      // A null element stores nothing, so the next element takes its index.
      {"{\"a\": {\"b\": [true, null, false]}}", "v.a.b[1], v.a.b[2], #v.a.b", "true,false,2.00"},
      {"[16777217]", "v[1] == 16777216", "true"},
      {"\"hi\"", "v", "'hi'"},
      {"/* note */ [1] // end", "v[1]", "1.00"},
      {"\"#scriptObject:x\"", "v", "'#scriptObject:x'"},
      {"\"#symbol:xyz\"", "v", "'#symbol:xyz'"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.mJson), "ok") << c.mJson;
    EXPECT_EQ(luatest::Results(L, c.mExpression), c.mExpected) << c.mJson;
  }
}

TEST_F(LuaJsonTest, SymbolsReadBackAsSymbols) {
  // The digits are hexadecimal, so ff is 255, and no digits at all give 0. The last row sends the
  // writer's own output through the reader.
  const struct {
    std::string mJson;
    uint64_t mCrc;
  } cases[] = {
      {"\"#symbol:ff\"", 255},
      {"\"#symbol:\"", 0},
      {Write("Sym('hero')"), Symbol("hero").GetCRC()},
  };
  for (const auto& c : cases) {
    LuaJsonReader reader(L);
    lua_settop(L, 0);
    ASSERT_TRUE(reader.Parse(String(c.mJson.c_str()))) << c.mJson;
    // Checked first because a text the reader did not recognize would be left as a plain string.
    ASSERT_TRUE(IsSymbolScriptArg(L, 1)) << c.mJson;
    Symbol symbol;
    GetSymbolFromScriptArg(symbol, L, 1);
    EXPECT_EQ(symbol.GetCRC(), c.mCrc) << c.mJson;
    lua_settop(L, 0);
  }
}

TEST_F(LuaJsonTest, RefusesWhatIsNotOneWholeValue) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  // Builds 10000 objects nested in one another around the value 1, well formed, so that only the
  // depth is wrong.
  const std::string deepObject = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i) s += "{\"a\":";
    return s + "1" + std::string(10000, '}');
  }();
  // A number alone is refused although a string alone is accepted. The others are cut short, lack
  // a value, have trailing text, hold a byte that is not valid UTF-8, use a key that is not a
  // string or nest too deeply.
  const std::string cases[] = {"42", "-1.5", "", "[1, 2", "{\"a\":}", "[1] x", "\"\xff\"", "{1: 2}", deep, deepObject};
  for (const std::string& json : cases) {
    const std::string result = Read(json);
    EXPECT_EQ(result.rfind("error: ", 0), 0u) << json.substr(0, 20);
    // The prefix "error: " has 7 characters, so a longer result means that the reader gave a text
    // of its own.
    EXPECT_GT(result.size(), 7u) << "an error text: " << json.substr(0, 20);
  }
  EXPECT_NE(Read("{\"a\":}").find("(right here)"), std::string::npos) << "the parser's verbose text";
}

// Records the events of a parse.
class Recorder : public JsonEvent::Handler {
 public:
  // Stores a copy, since the reference belongs to the running parse.
  void HandleEvent(const JsonEvent::Event& event) override { mEvents.push_back(event); }
  std::vector<JsonEvent::Event> mEvents;
};

// Builds an expected event that carries only a kind and a text; the helpers below set the one
// value that fits their kind.
JsonEvent::Event Make(int32_t kind, const char* text = "") {
  JsonEvent::Event e(kind);
  e.mText = String(text);
  return e;
}
JsonEvent::Event Integer(int32_t value) {
  JsonEvent::Event e(JsonEvent::eKind_Integer);
  e.mValue.mInteger = value;
  return e;
}
JsonEvent::Event Double(double value) {
  JsonEvent::Event e(JsonEvent::eKind_Double);
  e.mValue.mDouble = value;
  return e;
}
JsonEvent::Event Bool(bool value) {
  JsonEvent::Event e(JsonEvent::eKind_Bool);
  e.mValue.mBool = value;
  return e;
}

TEST(JsonEvent, ParserCallbacksBecomeTypedEvents) {
  using namespace JsonEvent;
  const char* text = "{\"a\": [1, 12.5, \"s\", true, null, -2147483648, 2147483647]}";
  Recorder recorder;
  String error;
  ASSERT_TRUE(ParseText(recorder, text, std::strlen(text), &error)) << error.c_str();
  // The smallest 32-bit integer is written as -2147483647 - 1 because 2147483648 itself does not
  // fit an int before the minus applies. Both ends of the range must still arrive as integers.
  const std::vector<Event> expected = {Make(eKind_MapStart), Make(eKind_MapKey, "a"), Make(eKind_ArrayStart),
                                       Integer(1), Double(12.5), Make(eKind_String, "s"), Bool(true),
                                       Make(eKind_Null), Integer(-2147483647 - 1), Integer(2147483647),
                                       Make(eKind_ArrayEnd), Make(eKind_MapEnd)};
  // Stops the test on a different count, since the loop below indexes both lists by the expected
  // size.
  ASSERT_EQ(recorder.mEvents.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(recorder.mEvents[i] == expected[i]) << i;
  EXPECT_FALSE(Make(eKind_String, "s") == Make(eKind_MapKey, "s")) << "kinds differ";
  EXPECT_FALSE(Make(eKind_String, "s") == Make(eKind_String, "t"));
  EXPECT_TRUE(Make(eKind_PatternEnd) == Make(eKind_PatternEnd));
}

TEST(JsonEvent, IntegersBeyond32BitsEndTheParse) {
  // The first two are one step outside the range on either side. 4294967296 is 2^32, which would
  // turn into 0 if cut to 32 bits, and the last does not fit 64 bits either.
  for (const char* text : {"[2147483648]", "[-2147483649]", "[4294967296]", "[99999999999999999999]"}) {
    Recorder recorder;
    String error;
    EXPECT_FALSE(JsonEvent::ParseText(recorder, text, std::strlen(text), &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    // The parse has to end at the number itself, without passing on a wrapped or rounded value.
    EXPECT_EQ(recorder.mEvents.size(), 1u) << text << ": only the array start arrived";
  }
}

}  // namespace LuaJsonTest
