// ScriptFile: the format of the engine's script files, shared by the loader
// (ScriptManager::LoadScriptChunk) and the script packer tool.
//
//   bytes 0-3   signature 1B 4C 45 6E (escape, "LEn")
//   bytes 4-    a precompiled Lua 5.2 chunk (engine configuration: 32-bit
//               float numbers) without its own first four bytes, enciphered
//               with the engine's block cipher in whole 8-byte blocks; a tail
//               of fewer than 8 bytes after the last whole block is stored as is
//
// Deciphering writes Lua's own signature 1B 4C 75 61 over bytes 0-3, so Lua
// sees an ordinary precompiled chunk. The cipher's key is the engine's key
// setting (core/EngineKeys.h). This hides scripts from casual reading; it
// does not authenticate them.
//
// Threads: any; nothing here keeps state. Failures are returned.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/String.h"

struct lua_State;

namespace ScriptFile {

constexpr uint32_t kSignatureSize = 4;
constexpr uint8_t kSignature[kSignatureSize] = {0x1B, 0x4C, 0x45, 0x6E};     // escape, "LEn"
constexpr uint8_t kLuaSignature[kSignatureSize] = {0x1B, 0x4C, 0x75, 0x61};  // escape, "Lua"

bool HasSignature(const void* data, uint32_t size);        // at least 4 bytes, starting with kSignature
// In place: deciphers the whole blocks after the signature and writes Lua's
// signature over it. False (nothing changed) without the engine's signature.
bool Decipher(void* data, uint32_t size);
// A precompiled chunk (starting with Lua's signature) as a script file.
// False when the chunk does not start with Lua's signature.
bool Encipher(const void* chunk, uint32_t size, std::vector<uint8_t>* out);
// Verifies a deciphered precompiled chunk (with Lua's signature) before Lua
// sees it, since Lua 5.2 checks neither what its loader reads nor what its
// machine runs: every count and size must fit the bytes that remain, nesting
// stays within 200 functions, constants are nil, booleans, numbers or
// non-null strings, and in every function each instruction names only
// registers of its frame, constants, upvalues and nested functions it has,
// jumps inside its code, and comes in the pairs Lua's compiler makes (a test
// and its jump, an open call and the instruction taking its values...); a
// closure captures only registers and upvalues of the function making it.
// Answers null when the chunk is sound, else the reason in Lua's words
// ("truncated", "corrupted", "bad code in"; ScriptChunkCheck.cpp). A header
// this Lua does not use is left to Lua's loader, which refuses it.
const char* CheckChunk(const uint8_t* data, size_t size);
// Compiles Lua source with the engine's Lua (line information kept) and
// packs it as a script file. On failure answers false with Lua's message.
bool CompileAndEncipher(const char* source, size_t size, const char* chunkName, std::vector<uint8_t>* out,
                        String* error);

// Lua's short source of an "@" chunk name with the engine's 120-character
// limit: the name without "@" when the chunk name fits, else "..." and its
// last 116 characters.
String ShortSource(const String& chunkName);
// Turns the syntax-error string on top of the stack, "<short source>:<line>:
// <message>", into a rich error (file: the chunk name, with "@"); any other
// shape stays as it is.
void ToRichSyntaxError(lua_State* L, const String& chunkName);

}  // namespace ScriptFile
