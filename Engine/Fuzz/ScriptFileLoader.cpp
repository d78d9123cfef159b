// Feeds arbitrary bytes to the engine's script-file loader: the header check,
// the decipher and Lua's load of the chunk (never run). Whatever the bytes,
// loading answers a status with a chunk or an error value and stays inside
// its buffers.
//
// The first byte chooses how the rest is used:
//   even: as a script file, exactly as read from disk;
//   odd:  as a precompiled chunk body that is enciphered first, so the
//         fuzzer reaches Lua's loader of precompiled chunks through the
//         cipher it could not otherwise see through.
// Seeds: a few compiled chunks, each both as a chunk body and as a packed
// script file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSeeds.h"

#include "script/Lua.h"
#include "script/ScriptFile.h"
#include "script/ScriptManager.h"

namespace {

const char* const kSeedSources[] = {
    "return 1",
    "local t = {} for i = 1, 10 do t[i] = i * 0.5 end return t",
    "function f(a, ...) local s = 'x' .. a return s, select('#', ...) end",
    "local up = 3 return function(x) up = up + x; return up end",
    ("local o = {v = {1, 2}} function o:m(...) for k, v in pairs(self.v) do o[k] = v .. '' end return ... end "
     "return o:m(1, 2), {o:m(3)}"),
};

int AppendChunk(lua_State*, const void* bytes, size_t size, void* out) {
  auto* chunk = static_cast<std::vector<uint8_t>*>(out);
  chunk->insert(chunk->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  return 0;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  for (const char* source : kSeedSources) {
    lua_State* L = luaL_newstate();
    std::vector<uint8_t> chunk;
    if (luaL_loadstring(L, source) == LUA_OK) lua_dump(L, &AppendChunk, &chunk);
    lua_close(L);
    if (chunk.empty()) continue;
    seeds.push_back(FuzzPrefixed(1, chunk));  // odd: a chunk body
    std::vector<uint8_t> packed;
    if (ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &packed))
      seeds.push_back(FuzzPrefixed(0, packed));  // even: the file as stored
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  static const bool sStarted = ScriptManager::Initialize(false, false);
  if (!sStarted) return 0;
  lua_State* L = ScriptManager::GetLuaState();
  std::vector<uint8_t> bytes;
  if (data[0] & 1) {
    std::vector<uint8_t> chunk(data + 1, data + size);
    if (chunk.size() < 4) return 0;
    std::memcpy(chunk.data(), ScriptFile::kLuaSignature, 4);
    if (!ScriptFile::Encipher(chunk.data(), static_cast<uint32_t>(chunk.size()), &bytes)) return 0;
  } else {
    bytes.assign(data + 1, data + size);
  }
  const int top = lua_gettop(L);
  const int status = ScriptManager::LoadScriptChunkFromMemory(L, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                              "fuzz.lua");
  if (status == LUA_OK && !lua_isfunction(L, -1)) __builtin_trap();
  if (lua_gettop(L) != top + 1) __builtin_trap();
  lua_settop(L, top);
  return 0;
}
