#include "script/ScriptFile.h"

#include <cstring>

#include "core/Blowfish.h"
#include "core/EngineKeys.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace ScriptFile {

namespace {

// The whole 8-byte blocks after the signature.
uint32_t CipheredLength(uint32_t size) { return (size - kSignatureSize) & ~7u; }

int AppendChunk(lua_State*, const void* bytes, size_t size, void* out) {
  const uint8_t* first = static_cast<const uint8_t*>(bytes);
  static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), first,
                                                  first + size);
  return 0;
}

// Lua 5.2's header for this build: signature, version 5.2, official format,
// little-endian, int 4, size_t 8, instruction 4, number 4 (a float, not
// integral), then the tail that catches text-mode conversions.
constexpr uint8_t kChunkHeader[] = {0x1B, 'L', 'u', 'a', 0x52, 0, 1, 4, 8, 4, 4, 0,
                                    0x19, 0x93, '\r', '\n', 0x1A, '\n'};
static_assert(sizeof(lua_Number) == 4 && sizeof(size_t) == 8 && sizeof(int) == 4);
constexpr int kMaxFunctionDepth = 200;

// Reads a chunk as Lua's loader does, checking sizes only.
class ChunkWalker {
 public:
  ChunkWalker(const uint8_t* data, size_t size) : mpData(data), mSize(size) {}

  const char* Walk() {
    mPos = sizeof kChunkHeader;
    Function(0);
    return mpFailure;  // bytes after the main function are left alone, as Lua does
  }

 private:
  bool Fail(const char* why) {
    if (!mpFailure) mpFailure = why;
    return false;
  }
  bool Skip(size_t bytes) {
    if (mpFailure) return false;
    if (bytes > mSize - mPos) return Fail("truncated");
    mPos += bytes;
    return true;
  }
  bool Int(int32_t* out) {
    if (!Skip(4)) return false;
    std::memcpy(out, mpData + mPos - 4, 4);
    return true;
  }
  bool Count(int32_t* out) { return Int(out) && (*out >= 0 || Fail("corrupted")); }
  bool Byte(uint8_t* out) {
    if (!Skip(1)) return false;
    *out = mpData[mPos - 1];
    return true;
  }
  bool Text() {
    if (!Skip(8)) return false;
    uint64_t length;
    std::memcpy(&length, mpData + mPos - 8, 8);
    return Skip(length);
  }
  bool Function(int depth) {
    if (depth > kMaxFunctionDepth) return Fail("corrupted");
    int32_t n = 0, upvalues = 0;
    uint8_t byte = 0;
    if (!Skip(4 + 4 + 3) || !Count(&n) || !Skip(static_cast<size_t>(n) * 4)) return false;  // code
    if (!Count(&n)) return false;                                                          // constants
    for (int32_t i = 0; i < n; ++i) {
      if (!Byte(&byte)) return false;
      if (byte == LUA_TBOOLEAN && !Skip(1)) return false;
      if (byte == LUA_TNUMBER && !Skip(sizeof(lua_Number))) return false;
      if (byte == LUA_TSTRING && !Text()) return false;
    }
    if (!Count(&n)) return false;                                                          // functions
    for (int32_t i = 0; i < n; ++i) {
      if (!Function(depth + 1)) return false;
    }
    if (!Count(&upvalues) || !Skip(static_cast<size_t>(upvalues) * 2)) return false;       // upvalues
    if (!Text() || !Count(&n) || !Skip(static_cast<size_t>(n) * 4)) return false;          // source, lines
    if (!Count(&n)) return false;                                                          // locals
    for (int32_t i = 0; i < n; ++i) {
      if (!Text() || !Skip(8)) return false;
    }
    if (!Count(&n)) return false;                                                          // upvalue names
    if (n > upvalues) return Fail("corrupted");
    for (int32_t i = 0; i < n; ++i) {
      if (!Text()) return false;
    }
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

bool HasSignature(const void* data, uint32_t size) {
  return data && size >= kSignatureSize && std::memcmp(data, kSignature, kSignatureSize) == 0;
}

bool Decipher(void* data, uint32_t size) {
  if (!HasSignature(data, size)) return false;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  const uint32_t length = CipheredLength(size);
  if (length > 0) {
    Blowfish cipher(GetEngineCipherKey());
    if (!cipher.DecryptBlocks(bytes + kSignatureSize, length)) return false;
  }
  std::memcpy(bytes, kLuaSignature, kSignatureSize);
  return true;
}

bool Encipher(const void* chunk, uint32_t size, std::vector<uint8_t>* out) {
  if (!chunk || size < kSignatureSize || std::memcmp(chunk, kLuaSignature, kSignatureSize) != 0) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(chunk);
  out->assign(bytes, bytes + size);
  std::memcpy(out->data(), kSignature, kSignatureSize);
  const uint32_t length = CipheredLength(size);
  if (length > 0) {
    Blowfish cipher(GetEngineCipherKey());
    if (!cipher.EncryptBlocks(out->data() + kSignatureSize, length)) return false;
  }
  return true;
}

bool CompileAndEncipher(const char* source, size_t size, const char* chunkName, std::vector<uint8_t>* out,
                        String* error) {
  lua_State* L = luaL_newstate();
  if (!L) {
    if (error) *error = "not enough memory";
    return false;
  }
  std::vector<uint8_t> chunk;
  bool ok = luaL_loadbufferx(L, source, size, chunkName, "t") == LUA_OK;
  if (ok) {
    ok = lua_dump(L, &AppendChunk, &chunk) == 0 && chunk.size() <= UINT32_MAX &&
         Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), out);
    if (!ok && error) *error = "could not write the compiled chunk";
  } else if (error) {
    size_t length = 0;
    const char* message = lua_tolstring(L, -1, &length);
    *error = message ? String(message, message + length) : String("unknown error");
  }
  lua_close(L);
  return ok;
}

String ShortSource(const String& chunkName) {
  if (chunkName.empty()) return chunkName;
  if (chunkName.size() <= LUA_IDSIZE) return chunkName.Substr(1);
  return String("...") + chunkName.Substr(chunkName.size() - (LUA_IDSIZE - 4));
}

void ToRichSyntaxError(lua_State* L, const String& chunkName) {
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  const String message(text, text + length);
  const String prefix = ShortSource(chunkName) + ":";
  if (message.size() < prefix.size() || std::memcmp(message.c_str(), prefix.c_str(), prefix.size()) != 0) return;
  uint32_t at = prefix.size();
  uint32_t digitsEnd = at;
  while (digitsEnd < message.size() && message[digitsEnd] >= '0' && message[digitsEnd] <= '9') ++digitsEnd;
  if (digitsEnd == at) return;
  const uint32_t separator = message.find(": ", digitsEnd);
  if (separator == String::npos) return;
  int32_t line = 0;
  for (uint32_t i = at; i < digitsEnd && line < 100000000; ++i) line = line * 10 + (message[i] - '0');
  const String rest = message.Substr(separator + 2);
  lua_pop(L, 1);
  ScriptManager::PushRichError(L, rest, chunkName, line);
}

}  // namespace ScriptFile
