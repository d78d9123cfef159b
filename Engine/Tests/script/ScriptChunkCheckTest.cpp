// The verifier of precompiled chunks: hand-made chunks whose constants or
// instruction operands fall outside their function's limits are refused
// before Lua loads them, and what Lua's compiler makes passes.
#include <cstring>

#include "ScriptTestSupport.h"

using namespace scripttest;

namespace {

// Lua 5.2's instruction encoding: opcode in 6 bits, A in 8, C in 9, B in 9.
enum Op : uint32_t {
  // These values go into the chunks as they stand, so they must equal Lua 5.2's own opcode
  // numbers. Not every opcode is listed, hence gaps such as 13 to 22. The highest is 39, which
  // leaves 63, the largest that 6 bits hold, free for the unknown instruction below.
  MOVE = 0, LOADK = 1, LOADKX = 2, LOADBOOL = 3, LOADNIL = 4, GETUPVAL = 5, GETTABUP = 6, GETTABLE = 7,
  SETTABUP = 8, SETUPVAL = 9, NEWTABLE = 11, SELF = 12, ADD = 13, CONCAT = 22, JMP = 23, EQ = 24, TEST = 27,
  CALL = 29, TAILCALL = 30, RETURN = 31, FORLOOP = 32, FORPREP = 33, TFORCALL = 34, TFORLOOP = 35, SETLIST = 36,
  CLOSURE = 37, VARARG = 38, EXTRAARG = 39,
};
// Bit 8 of a 9-bit operand separates constants from registers: K(1) is 257 and means constant 1,
// while a plain 1 means register 1. The index must stay below 256.
constexpr uint32_t K(uint32_t index) { return index | 256; }  // an RK operand naming a constant
// C sits below B in the word although it is the last parameter. Nothing is masked, so a must be
// below 256 and b and c below 512, or they spill into the neighbouring field.
constexpr uint32_t ABC(Op op, uint32_t a, uint32_t b, uint32_t c) { return op | a << 6 | c << 14 | b << 23; }
// Bx takes the 18 bits of B and C together, up to 262143.
constexpr uint32_t ABx(Op op, uint32_t a, uint32_t bx) { return op | a << 6 | bx << 14; }
// A jump distance is stored with 131071 added, so that it is never negative in the word: -3
// becomes 131068 and 2 becomes 131073.
constexpr uint32_t AsBx(Op op, uint32_t a, int32_t sbx) { return ABx(op, a, static_cast<uint32_t>(sbx + 131071)); }
// Ax uses all 26 bits above the opcode.
constexpr uint32_t Ax(Op op, uint32_t ax) { return op | ax << 6; }
// RETURN's B is the number of values plus one: 1 returns nothing, 2 returns one value, and 0
// returns everything up to the open top.
constexpr uint32_t kReturn = ABC(RETURN, 0, 1, 0);

// One function of a hand-made chunk, written as Lua 5.2 dumps it.
struct Proto {
  // The defaults make a function that passes as it is: no parameters, registers 0 and 1, and a
  // single return.
  uint8_t params = 0, registers = 2;
  std::vector<uint32_t> code{kReturn};
  std::vector<std::vector<uint8_t>> constants;  // kind byte and payload each
  std::vector<Proto> protos;
  std::vector<std::pair<uint8_t, uint8_t>> upvalues;  // in-stack flag, index
  int32_t lines = -1;                                 // line-table length; -1: one per instruction
  std::vector<std::string> locals;                    // "" writes Lua's null string

  // Numbers are written as 4-byte floats after their kind byte, five bytes in all.
  static std::vector<uint8_t> Number(float value) {
    std::vector<uint8_t> out{LUA_TNUMBER, 0, 0, 0, 0};
    std::memcpy(out.data() + 1, &value, 4);
    return out;
  }
  static std::vector<uint8_t> Text(const std::string& text, bool null = false) {
    std::vector<uint8_t> out{LUA_TSTRING};
    AppendText(out, text, null);
    return out;
  }
  // The bytes are copied in the machine's own order, as Lua's dump does too.
  static void AppendInt(std::vector<uint8_t>& out, int32_t value) {
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4);
  }
  static void AppendText(std::vector<uint8_t>& out, const std::string& text, bool null) {
    // The stored size counts the final zero, so an empty text has size 1 and one byte, while the
    // null string has size 0 and no bytes. The loader tells the two apart by this alone.
    const uint64_t size = null ? 0 : text.size() + 1;
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 8);
    if (!null) out.insert(out.end(), text.c_str(), text.c_str() + text.size() + 1);
  }
  // Writes the fields in the order Lua's loader reads them. There are no markers between them,
  // only counts, so a field left out or moved would shift the meaning of everything after it.
  void Append(std::vector<uint8_t>& out) const {
    AppendInt(out, 0);
    AppendInt(out, 0);
    // The 1 in the middle marks the function as taking variable arguments, which the VARARG cases
    // rely on.
    out.insert(out.end(), {params, 1, registers});
    AppendInt(out, static_cast<int32_t>(code.size()));
    for (uint32_t i : code) AppendInt(out, static_cast<int32_t>(i));
    AppendInt(out, static_cast<int32_t>(constants.size()));
    for (const auto& k : constants) out.insert(out.end(), k.begin(), k.end());
    AppendInt(out, static_cast<int32_t>(protos.size()));
    // Nested functions stand inside their parent, after its constants and before its upvalues,
    // each in this same layout.
    for (const Proto& p : protos) p.Append(out);
    AppendInt(out, static_cast<int32_t>(upvalues.size()));
    for (const auto& [inStack, index] : upvalues) out.insert(out.end(), {inStack, index});
    AppendText(out, "", true);  // no source name
    // A count set in lines wins over the length of the code, so a test can write a line table that
    // does not match it.
    const int32_t lineCount = lines < 0 ? static_cast<int32_t>(code.size()) : lines;
    AppendInt(out, lineCount);
    for (int32_t i = 0; i < lineCount; ++i) AppendInt(out, 1);
    AppendInt(out, static_cast<int32_t>(locals.size()));
    for (const std::string& name : locals) {
      // An empty name is written as the null string, so a local with a real but empty name cannot
      // be expressed here.
      AppendText(out, name, name.empty());
      AppendInt(out, 0);
      // Each local is live from instruction 0 to the end of the code.
      AppendInt(out, static_cast<int32_t>(code.size()));
    }
    AppendInt(out, 0);  // no upvalue names
  }
  std::vector<uint8_t> Chunk() const {
    // The header is 18 bytes long and comes once, before the main function; nested functions have
    // none.
    std::vector<uint8_t> out{0x1B, 'L', 'u', 'a', 0x52, 0, 1, 4, 8, 4, 4, 0, 0x19, 0x93, '\r', '\n', 0x1A, '\n'};
    Append(out);
    return out;
  }
};

class ScriptChunkCheckTest : public ScriptFixture {
 protected:
  // Takes the route of a real script file: encipher, write, load by name. Answers the load status
  // and, on failure, the message.
  std::pair<int, std::string> LoadPacked(const char* name, const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> packed;
    // An EXPECT, because googletest's ASSERT macros work only in functions that return void.
    EXPECT_TRUE(ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &packed));
    WriteBytes(name, packed);
    const int status = ScriptManager::LoadScriptChunk(L, name);
    // The message has to be copied out before the pop, and the std::string does so while the
    // temporary text still exists.
    const std::string text = status == LUA_OK ? "" : ScriptManager::ValueToString(L, -1).c_str();
    // One pop fits both outcomes: the load leaves either the function or the error message.
    lua_pop(L, 1);
    return {status, text};
  }
};

TEST_F(ScriptChunkCheckTest, ANullStringConstantIsRefusedBeforeLuasLoaderTouchesIt) {
  // A 78-byte boot script whose one constant is a string of length 0: Lua's
  // loader stores a null string and reads through it at once.
  Proto main;
  main.constants = {Proto::Text("", true)};
  // Without line entries the chunk is 4 bytes shorter, which the size below counts on.
  main.lines = 0;
  const std::vector<uint8_t> chunk = main.Chunk();
  // Header 18, line range 8, three single bytes, code 4 + 4, constants 4 + 1 + 8, then 4 each for
  // nested functions and upvalues, 8 for the source name, and 4 each for lines, locals and upvalue
  // names: 78.
  ASSERT_EQ(chunk.size(), 78u);
  // CheckChunk answers only the first words of the message; loading puts the file name before them
  // and "precompiled chunk" after.
  EXPECT_STREQ(ScriptFile::CheckChunk(chunk.data(), chunk.size()), "corrupted");
  EXPECT_EQ(LoadPacked("_boot.lua", chunk),
            std::make_pair(LUA_ERRSYNTAX, std::string("_boot.lua: corrupted precompiled chunk")));
  // A script that calls dofile meets the same check and the same message.
  EXPECT_EQ(Eval("select(2, pcall(dofile, '_boot.lua'))"), "_boot.lua: corrupted precompiled chunk");

  // The empty string (length 1, its final zero) is an ordinary constant.
  main.constants = {Proto::Text("")};
  // lines is still 0 while the code now has two instructions, so this load also shows that an
  // empty line table is accepted. A table that is merely too short is refused further down.
  main.code = {ABx(LOADK, 0, 0), ABC(RETURN, 0, 2, 0)};
  EXPECT_EQ(LoadPacked("empty_text.lua", main.Chunk()), std::make_pair(LUA_OK, std::string()));
}

TEST_F(ScriptChunkCheckTest, AConstantPastTheFunctionsConstantsIsRefused) {
  Proto main;
  main.constants = {Proto::Number(1)};
  // 100000 fits in the 18 bits of Bx, so the chunk is well formed and only the index is wrong: the
  // sole constant is number 0.
  main.code = {ABx(LOADK, 0, 100000), ABC(RETURN, 0, 2, 0)};
  EXPECT_EQ(LoadPacked("far.lua", main.Chunk()),
            std::make_pair(LUA_ERRSYNTAX, std::string("far.lua: bad code in precompiled chunk")));
  // Only the index changes, so the refusal above can have no other cause.
  main.code[0] = ABx(LOADK, 0, 0);
  EXPECT_EQ(LoadPacked("near.lua", main.Chunk()), std::make_pair(LUA_OK, std::string()));
  EXPECT_EQ(Eval("dofile('near.lua')"), "1");
}

TEST_F(ScriptChunkCheckTest, OperandsOutsideTheirFunctionsLimitsAreRefused) {
  // Each case changes a sound function of 2 registers, 1 constant (the
  // number 1) and 1 upvalue; first the sound one itself.
  struct Case {
    const char* what;
    std::vector<uint32_t> code;  // empty: the sound code
    const char* expected;        // null: sound
    // Runs after the code is set, for faults that instructions alone cannot express. A plain
    // function pointer is enough, as the lambdas capture nothing.
    void (*change)(Proto&) = nullptr;
  };
  // Valid are registers 0 and 1, constant 0 and upvalue 0; most cases go just past one of these.
  // LOADNIL 0, 2 clears registers 0 to 2. SELF 1 writes registers 1 and 2. CALL with B 3 reads
  // arguments from registers 1 and 2, and with C 4 puts three results in 0 to 2. A jump counts
  // from the next instruction: at instruction 0, -3 leads to -2 and 2 leads to 3, where only 0 and
  // 1 exist. An open result list, count 0, must be taken by the very next instruction.
  const Case cases[] = {
      {"sound", {}, nullptr},
      {"register past the frame", {ABC(MOVE, 0, 2, 0), kReturn}, "bad code in"},
      {"target register past the frame", {ABx(LOADK, 2, 0), kReturn}, "bad code in"},
      {"constant operand past the constants", {ABC(ADD, 0, K(1), 0), kReturn}, "bad code in"},
      {"upvalue past the upvalues", {ABC(GETTABUP, 0, 1, K(0)), kReturn}, "bad code in"},
      {"table upvalue past the upvalues", {ABC(SETTABUP, 1, K(0), K(0)), kReturn}, "bad code in"},
      {"setting an upvalue past the upvalues", {ABC(SETUPVAL, 0, 3, 0), kReturn}, "bad code in"},
      {"nil run past the frame", {ABC(LOADNIL, 0, 2, 0), kReturn}, "bad code in"},
      {"self past the frame", {ABC(SELF, 1, 0, K(0)), kReturn}, "bad code in"},
      {"concat backwards", {ABC(CONCAT, 0, 1, 0), kReturn}, "bad code in"},
      {"jump before the code", {AsBx(JMP, 0, -3), kReturn}, "bad code in"},
      {"jump past the code", {AsBx(JMP, 0, 2), kReturn}, "bad code in"},
      {"loop jump past the code", {AsBx(FORPREP, 0, 5), kReturn}, "bad code in"},
      {"comparison without its jump", {ABC(EQ, 1, 0, 1), ABC(MOVE, 0, 1, 0), kReturn}, "bad code in"},
      {"test at the end of the code", {ABC(TEST, 0, 0, 1), kReturn}, "bad code in"},
      {"call arguments past the frame", {ABC(CALL, 0, 3, 1), kReturn}, "bad code in"},
      {"call results past the frame", {ABC(CALL, 0, 1, 4), kReturn}, "bad code in"},
      {"open call results nobody takes", {ABC(CALL, 0, 1, 0), ABC(MOVE, 1, 0, 0), kReturn}, "bad code in"},
      {"open results taken from above them", {ABC(CALL, 0, 1, 0), ABC(RETURN, 1, 0, 0), kReturn}, "bad code in"},
      {"tail call without its return", {ABC(TAILCALL, 0, 1, 0), kReturn}, "bad code in"},
      {"open vararg nobody takes", {ABC(VARARG, 0, 0, 0), kReturn}, "bad code in"},
      {"generic loop call without its loop", {ABC(TFORCALL, 0, 0, 1), kReturn}, "bad code in"},
      {"list stored from past the frame", {ABC(SETLIST, 0, 2, 1), kReturn}, "bad code in"},
      {"list block without its extra argument", {ABC(SETLIST, 0, 1, 0), kReturn}, "bad code in"},
      {"constant with a missing extra argument", {ABx(LOADKX, 0, 0), kReturn}, "bad code in"},
      {"extra argument past the constants", {ABx(LOADKX, 0, 0), Ax(EXTRAARG, 1), kReturn}, "bad code in"},
      {"extra argument on its own", {Ax(EXTRAARG, 0), kReturn}, "bad code in"},
      {"closure of a missing function", {ABx(CLOSURE, 0, 0), kReturn}, "bad code in"},
      {"unknown instruction", {63, kReturn}, "bad code in"},
      {"code that runs off its end", {ABx(LOADK, 0, 0)}, "bad code in"},
      {"no code", {}, "bad code in", [](Proto& p) { p.code.clear(); }},
      {"unknown constant kind", {}, "corrupted", [](Proto& p) { p.constants.push_back({7}); }},
      {"more parameters than registers", {}, "corrupted", [](Proto& p) { p.params = 3; }},
      {"short line table", {}, "corrupted", [](Proto& p) { p.code.insert(p.code.begin(), kReturn); p.lines = 1; }},
      {"null local name", {}, "corrupted", [](Proto& p) { p.locals = {""}; }},
      {"closure capturing a register past the frame", {ABx(CLOSURE, 0, 0), kReturn}, "bad code in",
       [](Proto& p) { p.protos.resize(1); p.protos[0].upvalues = {{1, 2}}; }},
      {"closure capturing a missing upvalue", {ABx(CLOSURE, 0, 0), kReturn}, "bad code in",
       [](Proto& p) { p.protos.resize(1); p.protos[0].upvalues = {{0, 1}}; }},
      {"nested function with bad code", {ABx(CLOSURE, 0, 0), kReturn}, "bad code in",
       [](Proto& p) { p.protos.resize(1); p.protos[0].code = {ABC(MOVE, 0, 9, 0), kReturn}; }},
  };
  for (const Case& c : cases) {
    // A fresh function for each case, so that no change carries over to the next.
    Proto main;
    main.constants = {Proto::Number(1)};
    main.upvalues = {{1, 0}};
    // An empty list keeps the default return, which is why the "no code" case has to clear the
    // code through its change.
    if (!c.code.empty()) main.code = c.code;
    // This comes last because some changes build on the code: the short line table adds a second
    // instruction and then allows for only one line.
    if (c.change) c.change(main);
    const std::vector<uint8_t> chunk = main.Chunk();
    const char* verdict = ScriptFile::CheckChunk(chunk.data(), chunk.size());
    if (c.expected) {
      // Should the check wrongly pass a chunk, verdict is null, and EXPECT_STREQ reports that as a
      // failure without reading through it.
      EXPECT_STREQ(verdict, c.expected) << c.what;
    } else {
      EXPECT_EQ(verdict, nullptr) << c.what;
    }
  }
  // A closure capturing the parent's registers and upvalues within range,
  // and the instruction pairs as the compiler makes them, pass.
  Proto sound;
  sound.constants = {Proto::Number(1)};
  sound.upvalues = {{1, 0}};
  sound.protos.resize(1);
  // Register 1 and upvalue 0 of the parent are the last ones in range; the refused cases above ask
  // for register 2 and upvalue 1.
  sound.protos[0].upvalues = {{1, 1}, {0, 0}};
  // CALL leaves an open list from register 0 and RETURN takes it from there; VARARG does the same
  // from register 1 for SETLIST, which stores what lies above its table in register 0. LOADKX is
  // followed by its EXTRAARG naming constant 0. The chunk is only checked, never run, so it does
  // not matter that the first RETURN comes early.
  sound.code = {ABx(CLOSURE, 0, 0), ABC(CALL, 0, 1, 0), ABC(RETURN, 0, 0, 0), ABx(LOADKX, 0, 0), Ax(EXTRAARG, 0),
                ABC(NEWTABLE, 0, 0, 0), ABC(VARARG, 1, 0, 0), ABC(SETLIST, 0, 0, 1), kReturn};
  const std::vector<uint8_t> chunk = sound.Chunk();
  EXPECT_EQ(ScriptFile::CheckChunk(chunk.data(), chunk.size()), nullptr);
}

// Guards against a check that is too strict: a refusal here would mean that ordinary scripts no
// longer load. The table of 60 numbers is there because Lua 5.2 stores list items in blocks of 50,
// so it needs a second block.
TEST_F(ScriptChunkCheckTest, WhatLuasCompilerMakesPasses) {
  // Every kind of instruction the compiler emits, nested functions and
  // upvalues at several levels among them.
  const char* const sources[] = {
      "local a, b, c = 1, 'two', nil local t = {a, b, c, x = 1, [2] = 3} t.y = t[1] + t.x * 2 - 1 / 3 % 2 ^ 2 "
      "return -a, not b, #t, a .. b .. 'c', a == b, a < 2, a <= 2",
      "local t = {} for i = 1, 10, 2 do t[#t + 1] = i end for k, v in pairs(t) do t[k] = v end "
      "for k, v, w in next, t do end while #t > 0 do table.remove(t) if #t == 3 then break end end "
      "repeat local z = 1 until z return t",
      "local function f(...) local a, b = ... return select('#', ...), {...}, ... end return f(1, f(2, 3))",
      "local up = 1 local function outer() local mid = 2 return function(x) up = up + x mid = mid + up "
      "return up, mid end end return outer()(3)",
      "local o = {v = 1} function o:get() return self.v end return o:get(), (o:get()), o.get(o)",
      "local s = '' for i = 1, 60 do s = s .. i end local big = {"
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,"
          "38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60} return s, #big",
      "local x = 1 do local y = x + 1 local function g() return y end x = g() end goto done ::done:: "
      "return x and x or false, x ~= nil, 0.5 > x, x >= 0.5",
      "return function(...) return ... end",
  };
  for (const char* source : sources) {
    std::vector<uint8_t> packed;
    String error;
    // An ASSERT, since without a compiled chunk the steps below would have nothing to work on.
    ASSERT_TRUE(ScriptFile::CompileAndEncipher(source, std::strlen(source), "@x.lua", &packed, &error)) << source;
    // Decipher works in place, so it must come before the check, which reads the plain chunk from
    // the same buffer.
    ASSERT_TRUE(ScriptFile::Decipher(packed.data(), static_cast<uint32_t>(packed.size())));
    EXPECT_EQ(ScriptFile::CheckChunk(packed.data(), packed.size()), nullptr) << source;
  }
}

}  // namespace
