// Script files: the enciphered format, the loader's statuses and messages,
// the module searcher, dofile and loadfile, and what RunScriptFile records.
#include <cstring>

#include "ScriptTestSupport.h"
#include "core/Blowfish.h"
#include "core/EngineKeys.h"

using namespace scripttest;

namespace {

// Checks script files by three routes: Load asks the engine's loader for a status and error text,
// Eval goes through require, dofile and loadfile inside Lua, and RunScriptFile runs whole files.
// Compile supplies plain chunks, which a test can alter before ScriptFile::Encipher, so that the
// file deciphers to a bad chunk, or after it, so that deciphering itself goes wrong.
// SetupCallbacks turns the references recorded by runs into readable names. The tests share the
// state L, and these helpers leave its stack as they found it.
class ScriptFileTest : public ScriptFixture {
 protected:
  // Status and error text of loading a file through the engine's loader.
  std::pair<int, std::string> Load(const char* name) {
    // The loader leaves one value on either outcome, the chunk or the error, so a single pop suits
    // both. The text must be read before that pop.
    const int status = ScriptManager::LoadScriptChunk(L, name);
    const std::string text = status == LUA_OK ? "" : ScriptManager::ValueToString(L, -1).c_str();
    lua_pop(L, 1);
    return {status, text};
  }
  // A precompiled chunk of the engine's Lua.
  static std::vector<uint8_t> Compile(const std::string& source) {
    lua_State* plain = luaL_newstate();
    std::vector<uint8_t> chunk;
    EXPECT_EQ(luaL_loadstring(plain, source.c_str()), LUA_OK);
    // lua_dump hands out the chunk in pieces, so the writer appends each one. Returning 0 tells
    // Lua to carry on; another value would stop the dump.
    lua_dump(plain, [](lua_State*, const void* p, size_t n, void* out) {
      auto* bytes = static_cast<std::vector<uint8_t>*>(out);
      bytes->insert(bytes->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
      return 0;
    }, &chunk);
    lua_close(plain);
    return chunk;
  }
  // The registered "OnSetupAgent" references as the values they hold.
  std::vector<std::string> SetupCallbacks() {
    std::vector<std::string> out;
    for (int32_t reference : ScriptManager::GetAgentSetupCallbacks()) {
      if (reference == -1) {
        out.push_back("-1");
        continue;
      }
      lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
      // Each test script's OnSetupAgent returns its own name, so calling it shows which one was
      // stored. The call is unprotected, so the function must not raise an error.
      lua_call(L, 0, 1);
      out.push_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
};

TEST_F(ScriptFileTest, FormatIsSignatureThenWholeEncipheredBlocksThenAPlainTail) {
  std::string text = "tail";
  std::vector<uint8_t> chunk = Compile("return '" + text + "'");
  while ((chunk.size() - 4) % 8 == 0) chunk = Compile("return '" + (text += "x") + "'");
  std::vector<uint8_t> packed;
  ASSERT_TRUE(ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &packed));
  ASSERT_EQ(packed.size(), chunk.size());
  const uint8_t signature[4] = {0x1B, 0x4C, 0x45, 0x6E};
  EXPECT_EQ(std::memcmp(packed.data(), signature, 4), 0);
  // Integer division drops the tail: a chunk of 103 bytes has 99 after the signature, so 12 whole
  // blocks make 96 and 3 bytes are left. The loop above lengthens the text until such a tail
  // exists, or the last comparison would check nothing.
  const ptrdiff_t whole = static_cast<ptrdiff_t>((chunk.size() - 4) / 8 * 8);
  std::vector<uint8_t> expected(chunk.begin() + 4, chunk.begin() + 4 + whole);
  Blowfish cipher(GetEngineCipherKey());
  ASSERT_TRUE(cipher.EncryptBlocks(expected.data(), static_cast<uint32_t>(expected.size())));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packed.begin() + 4));
  EXPECT_TRUE(std::equal(chunk.begin() + 4 + whole, chunk.end(), packed.begin() + 4 + whole));  // tail as stored

  WriteBytes("tail.lua", packed);
  EXPECT_EQ(Load("tail.lua"), std::make_pair(LUA_OK, std::string()));
  EXPECT_EQ(Eval("dofile('tail.lua')"), text);
}

TEST_F(ScriptFileTest, LoaderStatusesAndMessages) {
  WriteScript("good.lua", "return 'good'");
  WriteBytes("short.lua", {0x1B, 0x4C, 0x45});
  WriteBytes("empty.lua", {});
  WriteBytes("plain.lua", Compile("return 1"));  // Lua's own signature: not enciphered
  const std::string text = "return 'text'";
  WriteBytes("text.lua", std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<uint8_t> truncated;
  const std::vector<uint8_t> chunk = Compile("local t = {} for i = 1, 10 do t[i] = i * 2 end return t");
  ASSERT_TRUE(ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &truncated));
  std::vector<uint8_t> corrupted = truncated;
  truncated.resize(truncated.size() / 2);
  WriteBytes("truncated.lua", truncated);
  // Starting at 12 spares the signature and the first block (bytes 4 to 11), so the file still
  // counts as enciphered. A step of 7 is shorter than a block, so every later whole block gets at
  // least one changed byte.
  for (size_t i = 12; i < corrupted.size(); i += 7) corrupted[i] ^= 0x5A;
  WriteBytes("corrupted.lua", corrupted);

  struct Case {
    const char* name;
    // A negative status accepts anything but LUA_OK, since the test does not fix which error
    // damaged blocks lead to.
    int status;
    const char* message;  // null: any
  };
  const Case cases[] = {
      {"good.lua", LUA_OK, ""},
      {"short.lua", LUA_ERRFILE, "Unencrypted: short.lua"},
      {"empty.lua", LUA_ERRFILE, "Unencrypted: empty.lua"},
      {"plain.lua", LUA_ERRFILE, "Unencrypted: plain.lua"},
      {"text.lua", LUA_ERRFILE, "Unencrypted: text.lua"},
      {"missing.lua", LUA_ERRFILE, "Couldn't read file: missing.lua"},
      {"truncated.lua", LUA_ERRSYNTAX, "truncated.lua: truncated precompiled chunk"},
      {"corrupted.lua", -1, nullptr},
  };
  for (const Case& c : cases) {
    const auto [status, message] = Load(c.name);
    if (c.status >= 0) {
      EXPECT_EQ(status, c.status) << c.name;
    } else {
      EXPECT_NE(status, LUA_OK) << c.name;
    }
    if (c.message) {
      EXPECT_EQ(message, c.message) << c.name;
    }
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptFileTest, ASizeFieldAskingForMoreThanTheFileHoldsFailsBeforeLuaAllocates) {
  // Header (18 bytes), then the main function: two line numbers, three
  // bytes of counts, and the instruction count, claimed here as 2^28.
  std::vector<uint8_t> chunk = Compile("return 1");
  // The instruction count takes bytes 29 to 32 (18 + 8 + 3 = 29), so the chunk must be long enough
  // to hold it with something after it.
  ASSERT_GT(chunk.size(), 33u);
  const uint32_t claimed = 0x10000000;  // 1 GiB of instructions
  std::memcpy(chunk.data() + 29, &claimed, 4);
  std::vector<uint8_t> packed;
  ASSERT_TRUE(ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &packed));
  WriteBytes("hostile.lua", packed);
  EXPECT_EQ(Load("hostile.lua"), std::make_pair(LUA_ERRSYNTAX, std::string("hostile.lua: truncated precompiled chunk")));
}

TEST_F(ScriptFileTest, MoreUpvalueNamesThanUpvaluesAreRefusedBeforeLuaReadsThem) {
  // The main function has one upvalue (_ENV) and ends with its one name:
  // count 1, length 5, "_ENV\0". Claim three names and supply them.
  std::vector<uint8_t> chunk = Compile("return 1");
  // 17 is 4 bytes of count, 8 of length and 5 of name. The assertion on the old count catches a
  // chunk laid out otherwise, for example with a 4-byte size_t.
  const size_t at = chunk.size() - 17;
  int32_t names = 0;
  std::memcpy(&names, chunk.data() + at, 4);
  ASSERT_EQ(names, 1);
  names = 3;
  std::memcpy(chunk.data() + at, &names, 4);
  // Each entry is an 8-byte length of 2, low byte first, then u and its zero byte. As the claimed
  // names are really there, the chunk is not short, and the answer is "corrupted" rather than
  // "truncated".
  for (int i = 0; i < 2; ++i) chunk.insert(chunk.end(), {2, 0, 0, 0, 0, 0, 0, 0, 'u', 0});
  EXPECT_STREQ(ScriptFile::CheckChunk(chunk.data(), chunk.size()), "corrupted");
  std::vector<uint8_t> packed;
  ASSERT_TRUE(ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &packed));
  WriteBytes("names.lua", packed);
  EXPECT_EQ(Load("names.lua"), std::make_pair(LUA_ERRSYNTAX, std::string("names.lua: corrupted precompiled chunk")));

  // Sound chunks pass, whatever they hold.
  for (const char* source : {"return 1", "local a, b = 1, 'x' return function() return a, b, print end",
                             "local t = {1.5, true, nil, 'k'} for i = 1, 3 do t[i] = function() return i end end"}) {
    const std::vector<uint8_t> sound = Compile(source);
    EXPECT_EQ(ScriptFile::CheckChunk(sound.data(), sound.size()), nullptr) << source;
  }
}

TEST_F(ScriptFileTest, SyntaxErrorsBecomeRichErrorsWithLuasShortSource) {
  // With the @ these are 120 and 121 characters long. The first keeps all 119 after the @; the
  // second is one too long and becomes three dots and its last 116 characters, again 119.
  const String name120 = String("@") + String(std::string(119, 'n').c_str());
  const String name121 = String("@") + String(std::string(112, 'a').c_str()) + "tail.lua";
  EXPECT_STREQ(ScriptFile::ShortSource(name120).c_str(), std::string(119, 'n').c_str());
  const std::string last116 = std::string(name121.c_str()).substr(121 - 116);
  EXPECT_EQ(std::string(ScriptFile::ShortSource(name121).c_str()), "..." + last116);

  struct Case {
    const char* chunkName;
    std::string message;
    std::string tostring;  // of the value left on the stack
  };
  // A message is converted when it starts with the chunk's short source and a line number. The
  // third row names another file and the fourth has no line number, so both stay strings.
  // Converted errors print the full chunk name with its @.
  const Case cases[] = {
      {"@scene.lua", "scene.lua:7: '=' expected near 'x'", "@scene.lua:7: '=' expected near 'x'"},
      {name121.c_str(), "..." + last116 + ":3: unexpected symbol", name121.c_str() + std::string(":3: unexpected symbol")},
      {"@scene.lua", "other.lua:7: not this file", "other.lua:7: not this file"},   // stays a string
      {"@scene.lua", "scene.lua: truncated precompiled chunk", "scene.lua: truncated precompiled chunk"},
  };
  for (const Case& c : cases) {
    lua_pushstring(L, c.message.c_str());
    ScriptFile::ToRichSyntaxError(L, String(c.chunkName));
    EXPECT_EQ(std::string(ScriptManager::ValueToString(L, -1).c_str()), c.tostring) << c.message;
    lua_pop(L, 1);
  }
}

TEST_F(ScriptFileTest, ScriptsLoadEachOtherThroughTheSameLoader) {
  WriteScript("module.lua", "local m = {} function m.twice(x) return 2 * x end return m");
  WriteScript("multi.lua", "return 1, 'two', 3");
  WriteScript("env.lua", "value = 'set'; return value");
  struct Case {
    const char* expression;
    const char* expected;
  };
  // The last two rows depend on their order: running env.lua with the table t must leave the
  // global value nil, and the next row then sets that global. Swapped, the table row would give
  // "setset". The two require calls compare equal because the module's table is kept; running the
  // file again would make a new one.
  const Case cases[] = {
      {"require('module.lua').twice(21)", "42"},  // the name as it is: no suffix or path is added
      {"require('module.lua') == require('module.lua')", "true"},
      {"select(2, pcall(require, 'module'))", "Couldn't read file: module"},
      {"select(2, pcall(require, 'nosuch'))", "Couldn't read file: nosuch"},
      {"select('#', dofile('multi.lua'))", "3"},
      {"select(2, pcall(dofile, 'nosuch.lua'))", "Couldn't read file: nosuch.lua"},
      {"select(2, loadfile('nosuch.lua'))", "Couldn't read file: nosuch.lua"},
      {"(function() local t = {} loadfile('env.lua', t)() return t.value .. tostring(value) end)()", "setnil"},
      {"loadfile('env.lua')() .. value", "setset"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(ScriptFileTest, RunScriptFileRecordsTheAgentSetUpFunction) {
  WriteScript("first.lua", "function OnSetupAgent() return 'first' end");
  WriteScript("second.lua", "function OnSetupAgent() return 'second' end");
  WriteScript("none.lua", "local unrelated = 1");
  WriteScript("clears.lua", "OnSetupAgent = nil");
  WriteScript("fails.lua", "function OnSetupAgent() return 'failed' end local x = nil; x.y = 1");

  EXPECT_TRUE(ScriptManager::RunScriptFile(String("first.lua")));
  EXPECT_EQ(Eval("_kvbCollectGlobals"), "false");
  EXPECT_TRUE(ScriptManager::RunScriptFile(String("second.lua")));
  EXPECT_TRUE(ScriptManager::RunScriptFile(String("none.lua")));  // records the earlier function again
  EXPECT_STREQ(ScriptManager::GetCurrentScriptName().c_str(), "none.lua");
  EXPECT_TRUE(ScriptManager::RunScriptFile(String("clears.lua")));
  // fails.lua replaces OnSetupAgent before its error, yet a failed run records nothing and keeps
  // the current script name, as does a missing file.
  EXPECT_FALSE(ScriptManager::RunScriptFile(String("fails.lua")));
  EXPECT_FALSE(ScriptManager::RunScriptFile(String("missing.lua")));
  EXPECT_STREQ(ScriptManager::GetCurrentScriptName().c_str(), "clears.lua");
  // Six runs give four entries: the two failures add none, and clears.lua adds -1 because the
  // global is nil when it ends.
  EXPECT_EQ(SetupCallbacks(), (std::vector<std::string>{"first", "second", "second", "-1"}));
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
