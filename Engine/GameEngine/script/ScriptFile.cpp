/*
 * Converts scripts between Lua's precompiled chunks and the engine's enciphered form, and reshapes
 * Lua's syntax errors. CompileAndEncipher compiles source in a private Lua state, dumps the chunk
 * and hands it to Encipher; Decipher reverses the enciphering in place. Both directions take their
 * length from CipheredLength, so they agree on which bytes the cipher covers. ToRichSyntaxError
 * uses ShortSource to rebuild the prefix Lua put before the message.
 */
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

// lua_dump calls this once for each piece of the chunk; a result other than 0 would stop the dump.
int AppendChunk(lua_State*, const void* bytes, size_t size, void* out) {
  const uint8_t* first = static_cast<const uint8_t*>(bytes);
  static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), first,
                                                  first + size);
  return 0;
}

}  // namespace

bool HasSignature(const void* data, uint32_t size) {
  return data && size >= kSignatureSize && std::memcmp(data, kSignature, kSignatureSize) == 0;
}

bool Decipher(void* data, uint32_t size) {
  if (!HasSignature(data, size)) return false;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  // A 23-byte file has 19 bytes after the signature: 16 are deciphered and the last 3 are taken as
  // they are.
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
  // Mode "t" accepts source text only, so a chunk that is already precompiled fails here with
  // Lua's message.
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
  // The limit counts a final zero, which takes the place of the dropped "@": a 120-character chunk
  // name still fits, as 119 characters.
  if (chunkName.size() <= LUA_IDSIZE) return chunkName.Substr(1);
  // A 130-character chunk name is cut from index 14 on.
  return String("...") + chunkName.Substr(chunkName.size() - (LUA_IDSIZE - 4));
}

void ToRichSyntaxError(lua_State* L, const String& chunkName) {
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  const String message(text, text + length);
  const String prefix = ShortSource(chunkName) + ":";
  // Comparing the whole prefix, rather than looking for the first colon, copes with file names
  // that hold colons themselves.
  if (message.size() < prefix.size() || std::memcmp(message.c_str(), prefix.c_str(), prefix.size()) != 0) return;
  uint32_t at = prefix.size();
  uint32_t digitsEnd = at;
  while (digitsEnd < message.size() && message[digitsEnd] >= '0' && message[digitsEnd] <= '9') ++digitsEnd;
  if (digitsEnd == at) return;
  const uint32_t separator = message.find(": ", digitsEnd);
  if (separator == String::npos) return;
  int32_t line = 0;
  // The bound stops the sum before it can overflow: the largest line it can reach is 999999999.
  for (uint32_t i = at; i < digitsEnd && line < 100000000; ++i) line = line * 10 + (message[i] - '0');
  const String rest = message.Substr(separator + 2);
  lua_pop(L, 1);
  ScriptManager::PushRichError(L, rest, chunkName, line);
}

}  // namespace ScriptFile
