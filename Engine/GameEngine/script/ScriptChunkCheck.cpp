// ScriptFile::CheckChunk: the verifier of precompiled chunks. Lua 5.2's loader
// reads a chunk's counts and operands as they come and its virtual machine
// trusts every instruction, so a script file with a string constant of length
// 0 (a null string), an instruction naming constant 100000 of 1 or a register
// past the function's frame reads or writes outside Lua's arrays. This file
// walks the chunk the way the loader reads it and, for every function, checks
// what the loader leaves unchecked before Lua sees a byte of it.
//
// Lua's own instruction layout is used (lopcodes.h, with its internal macros),
// which is why this lives apart from the rest of ScriptFile.
#include <cstdint>
#include <cstring>

#include "script/Lua.h"
#include "script/ScriptFile.h"

#include <lopcodes.h>

namespace ScriptFile {

namespace {

// Lua 5.2's header for this build: signature, version 5.2, official format,
// little-endian, int 4, size_t 8, instruction 4, number 4 (a float, not
// integral), then the tail that catches text-mode conversions.
constexpr uint8_t kChunkHeader[] = {0x1B, 'L', 'u', 'a', 0x52, 0, 1, 4, 8, 4, 4, 0,
                                    0x19, 0x93, '\r', '\n', 0x1A, '\n'};
static_assert(sizeof(lua_Number) == 4 && sizeof(size_t) == 8 && sizeof(int) == 4 && sizeof(Instruction) == 4);
static_assert(NUM_OPCODES == 40, "the checks below know Lua 5.2's 40 instructions");
constexpr int kMaxFunctionDepth = 200;
constexpr int32_t kMaxUpvalues = 255;  // a closure keeps its upvalue count in a byte

constexpr const char* kTruncated = "truncated";
constexpr const char* kCorrupted = "corrupted";
constexpr const char* kBadCode = "bad code in";

// The highest register and the highest upvalue of the enclosing function
// that a function's upvalue descriptors capture (-1: none). Lua makes a
// closure's upvalues from them without a check.
struct Captures {
  int32_t mRegister = -1;
  int32_t mUpvalue = -1;
  void Merge(const Captures& other) {
    if (other.mRegister > mRegister) mRegister = other.mRegister;
    if (other.mUpvalue > mUpvalue) mUpvalue = other.mUpvalue;
  }
};

// One function's own limits, against which its instructions are checked.
struct FunctionShape {
  const uint8_t* mpCode = nullptr;
  int32_t mCodeSize = 0;
  int32_t mRegisters = 0;  // maxstacksize: the frame Lua makes for a call
  int32_t mConstants = 0;
  int32_t mUpvalues = 0;
  int32_t mFunctions = 0;
};

class CodeCheck {
 public:
  explicit CodeCheck(const FunctionShape& f) : mF(f) {}

  bool Run() const {
    const int32_t n = mF.mCodeSize;
    // Execution can never run past the end: the compiler ends every function
    // with a return, and every skip and jump is checked to land inside.
    if (n < 1 || GET_OPCODE(At(n - 1)) != OP_RETURN) return false;
    for (int32_t pc = 0; pc < n; ++pc) {
      if (!CheckInstruction(pc)) return false;
    }
    return true;
  }

 private:
  Instruction At(int32_t pc) const {
    Instruction i;
    std::memcpy(&i, mF.mpCode + static_cast<size_t>(pc) * sizeof(Instruction), sizeof i);
    return i;
  }
  int OpAt(int32_t pc) const { return pc >= 0 && pc < mF.mCodeSize ? GET_OPCODE(At(pc)) : -1; }
  bool Reg(int32_t r) const { return r >= 0 && r < mF.mRegisters; }
  bool RK(int32_t x) const { return ISK(x) ? INDEXK(x) < mF.mConstants : Reg(x); }
  bool Upvalue(int32_t u) const { return u >= 0 && u < mF.mUpvalues; }
  bool Constant(int32_t k) const { return k >= 0 && k < mF.mConstants; }
  bool JumpTarget(int32_t pc, int32_t offset) const {
    const int64_t to = int64_t{pc} + 1 + offset;
    return to >= 0 && to < mF.mCodeSize;
  }
  // EQ, LT, LE, TEST and TESTSET take the next instruction as their jump.
  bool NextIsJump(int32_t pc) const { return OpAt(pc + 1) == OP_JMP; }
  // An instruction that leaves an open number of values (a call wanting all
  // results, a tail call, "..." wanting all) sets the stack top to the last
  // of them; only the next instruction may rely on that top, so it must be
  // one that uses it (B = 0) and starts at or below the values. Lua's
  // compiler always emits such a pair.
  bool NextTakesOpenValues(int32_t pc, int32_t firstValue) const {
    if (pc + 1 >= mF.mCodeSize) return false;
    const Instruction next = At(pc + 1);
    const int a = GETARG_A(next);
    if (GETARG_B(next) != 0) return false;
    switch (GET_OPCODE(next)) {
      case OP_CALL:
      case OP_TAILCALL:
      case OP_SETLIST:
        return a < firstValue;
      case OP_RETURN:
        return a <= firstValue;
      default:
        return false;
    }
  }

  bool CheckInstruction(int32_t pc) const {
    const Instruction i = At(pc);
    const int32_t a = GETARG_A(i), b = GETARG_B(i), c = GETARG_C(i);
    const int32_t registers = mF.mRegisters;
    switch (GET_OPCODE(i)) {
      case OP_MOVE:
      case OP_UNM:
      case OP_NOT:
      case OP_LEN:
        return Reg(a) && Reg(b);
      case OP_LOADK:
        return Reg(a) && Constant(GETARG_Bx(i));
      case OP_LOADKX:
        return Reg(a) && OpAt(pc + 1) == OP_EXTRAARG && Constant(GETARG_Ax(At(pc + 1)));
      case OP_LOADBOOL:
        return Reg(a) && (c == 0 || pc + 2 < mF.mCodeSize);
      case OP_LOADNIL:
        return Reg(a) && a + b < registers;
      case OP_GETUPVAL:
      case OP_SETUPVAL:
        return Reg(a) && Upvalue(b);
      case OP_GETTABUP:
        return Reg(a) && Upvalue(b) && RK(c);
      case OP_GETTABLE:
        return Reg(a) && Reg(b) && RK(c);
      case OP_SETTABUP:
        return Upvalue(a) && RK(b) && RK(c);
      case OP_SETTABLE:
      case OP_ADD:
      case OP_SUB:
      case OP_MUL:
      case OP_DIV:
      case OP_MOD:
      case OP_POW:
        return Reg(a) && RK(b) && RK(c);
      case OP_NEWTABLE:
        return Reg(a);
      case OP_SELF:
        return Reg(a + 1) && Reg(b) && RK(c);
      case OP_CONCAT:
        return Reg(a) && b < c && Reg(c);
      case OP_JMP:
        return a <= registers && JumpTarget(pc, GETARG_sBx(i));  // A > 0 closes upvalues from register A - 1
      case OP_EQ:
      case OP_LT:
      case OP_LE:
        return RK(b) && RK(c) && NextIsJump(pc);
      case OP_TEST:
        return Reg(a) && NextIsJump(pc);
      case OP_TESTSET:
        return Reg(a) && Reg(b) && NextIsJump(pc);
      case OP_CALL:
        return Reg(a) && (b == 0 || a + b <= registers) && (c == 0 ? NextTakesOpenValues(pc, a) : a + c - 1 <= registers);
      case OP_TAILCALL:
        return Reg(a) && (b == 0 || a + b <= registers) && NextTakesOpenValues(pc, a);
      case OP_RETURN:
        return b == 0 ? a <= registers : a + b - 1 <= registers;
      case OP_FORLOOP:
      case OP_FORPREP:
        return a + 3 < registers && JumpTarget(pc, GETARG_sBx(i));
      case OP_TFORCALL:
        // The generator, state and control are copied to A+3..A+5 and called;
        // C results land from A+3. The next instruction is its loop.
        return a + 5 < registers && a + 3 + c <= registers && OpAt(pc + 1) == OP_TFORLOOP;
      case OP_TFORLOOP:
        return a + 1 < registers && JumpTarget(pc, GETARG_sBx(i));
      case OP_SETLIST: {
        if (!Reg(a) || (b != 0 && a + b >= registers)) return false;
        int64_t block = c;
        if (c == 0) {
          if (OpAt(pc + 1) != OP_EXTRAARG) return false;
          block = GETARG_Ax(At(pc + 1));
        }
        // The last index Lua stores, (block - 1) * 50 + count, is an int.
        const int64_t count = b != 0 ? b : LUAI_MAXSTACK;
        return block >= 1 && (block - 1) * LFIELDS_PER_FLUSH + count <= INT32_MAX;
      }
      case OP_CLOSURE:
        return Reg(a) && GETARG_Bx(i) < mF.mFunctions;
      case OP_VARARG:
        return Reg(a) && (b == 0 ? NextTakesOpenValues(pc, a) : a + b - 1 <= registers);
      case OP_EXTRAARG: {
        const int previous = OpAt(pc - 1);
        return previous == OP_LOADKX || (previous == OP_SETLIST && GETARG_C(At(pc - 1)) == 0);
      }
      default:
        return false;  // not an instruction of this Lua
    }
  }

  const FunctionShape& mF;
};

// Reads a chunk as Lua's loader does and checks each function once it has
// been read whole.
class ChunkWalker {
 public:
  ChunkWalker(const uint8_t* data, size_t size) : mpData(data), mSize(size) {}

  const char* Walk() {
    mPos = sizeof kChunkHeader;
    Captures unused;
    Function(0, &unused);  // the main function's upvalues are made by lua_load, not captured
    return mpFailure;      // bytes after the main function are left alone, as Lua does
  }

 private:
  bool Fail(const char* why) {
    if (!mpFailure) mpFailure = why;
    return false;
  }
  bool Skip(size_t bytes) {
    if (mpFailure) return false;
    if (bytes > mSize - mPos) return Fail(kTruncated);
    mPos += bytes;
    return true;
  }
  bool Int(int32_t* out) {
    if (!Skip(4)) return false;
    std::memcpy(out, mpData + mPos - 4, 4);
    return true;
  }
  bool Count(int32_t* out) { return Int(out) && (*out >= 0 || Fail(kCorrupted)); }
  bool Byte(uint8_t* out) {
    if (!Skip(1)) return false;
    *out = mpData[mPos - 1];
    return true;
  }
  // A string as Lua stores it: its length with the final zero, then the
  // bytes. Length 0 is Lua's null string, which the loader leaves null.
  bool Text(bool mayBeNull) {
    if (!Skip(8)) return false;
    uint64_t length;
    std::memcpy(&length, mpData + mPos - 8, 8);
    if (length == 0 && !mayBeNull) return Fail(kCorrupted);
    return Skip(length);
  }

  bool Function(int depth, Captures* captures) {
    if (depth > kMaxFunctionDepth) return Fail(kCorrupted);
    FunctionShape shape;
    int32_t n = 0;
    uint8_t parameters = 0, byte = 0;
    if (!Skip(4 + 4) || !Byte(&parameters) || !Byte(&byte) || !Byte(&byte)) return false;
    shape.mRegisters = byte;
    if (!Count(&shape.mCodeSize)) return false;
    shape.mpCode = mpData + mPos;
    if (!Skip(static_cast<size_t>(shape.mCodeSize) * sizeof(Instruction))) return false;

    if (!Count(&shape.mConstants)) return false;
    for (int32_t i = 0; i < shape.mConstants; ++i) {
      if (!Byte(&byte)) return false;
      switch (byte) {
        case LUA_TNIL:
          break;
        case LUA_TBOOLEAN:
          if (!Skip(1)) return false;
          break;
        case LUA_TNUMBER:
          if (!Skip(sizeof(lua_Number))) return false;
          break;
        case LUA_TSTRING:
          if (!Text(false)) return false;  // a null string constant crashes Lua on first touch
          break;
        default:
          return Fail(kCorrupted);
      }
    }

    Captures nested;
    if (!Count(&shape.mFunctions)) return false;
    for (int32_t i = 0; i < shape.mFunctions; ++i) {
      Captures one;
      if (!Function(depth + 1, &one)) return false;
      nested.Merge(one);
    }

    if (!Count(&shape.mUpvalues)) return false;
    if (shape.mUpvalues > kMaxUpvalues) return Fail(kCorrupted);
    for (int32_t i = 0; i < shape.mUpvalues; ++i) {
      uint8_t inStack = 0, index = 0;
      if (!Byte(&inStack) || !Byte(&index)) return false;
      if (inStack)
        captures->Merge({index, -1});
      else
        captures->Merge({-1, index});
    }

    // Debug information: the line table is read per instruction, so it is
    // absent or as long as the code; local names are shown by name.
    if (!Text(true) || !Count(&n)) return false;
    if (n != 0 && n != shape.mCodeSize) return Fail(kCorrupted);
    if (!Skip(static_cast<size_t>(n) * 4) || !Count(&n)) return false;
    for (int32_t i = 0; i < n; ++i) {
      int32_t pc = 0;
      if (!Text(false) || !Count(&pc) || !Count(&pc)) return false;
    }
    if (!Count(&n)) return false;
    if (n > shape.mUpvalues) return Fail(kCorrupted);  // Lua writes past its upvalue array otherwise
    for (int32_t i = 0; i < n; ++i) {
      if (!Text(true)) return false;
    }

    if (parameters > shape.mRegisters) return Fail(kCorrupted);
    if (nested.mRegister >= shape.mRegisters || nested.mUpvalue >= shape.mUpvalues) return Fail(kBadCode);
    if (!CodeCheck(shape).Run()) return Fail(kBadCode);
    return true;
  }

  const uint8_t* mpData;
  size_t mSize;
  size_t mPos = 0;
  const char* mpFailure = nullptr;
};

}  // namespace

const char* CheckChunk(const uint8_t* data, size_t size) {
  if (size < sizeof kChunkHeader || std::memcmp(data, kChunkHeader, sizeof kChunkHeader) != 0) return nullptr;
  return ChunkWalker(data, size).Walk();
}

}  // namespace ScriptFile
