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
// When the corpus folder is empty it is seeded with a few compiled chunks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "script/Lua.h"
#include "script/ScriptFile.h"
#include "script/ScriptManager.h"

namespace {

const char* const kSeedSources[] = {
    "return 1",
    "local t = {} for i = 1, 10 do t[i] = i * 0.5 end return t",
    "function f(a, ...) local s = 'x' .. a return s, select('#', ...) end",
    "local up = 3 return function(x) up = up + x; return up end",
};

int AppendChunk(lua_State*, const void* bytes, size_t size, void* out) {
  auto* chunk = static_cast<std::vector<uint8_t>*>(out);
  chunk->insert(chunk->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  return 0;
}

void SeedCorpus(const char* folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) || !std::filesystem::is_empty(folder, ec)) return;
  int index = 0;
  for (const char* source : kSeedSources) {
    lua_State* L = luaL_newstate();
    std::vector<uint8_t> seed{1};  // odd: a chunk body
    if (luaL_loadstring(L, source) == LUA_OK) lua_dump(L, &AppendChunk, &seed);
    lua_close(L);
    std::ofstream(std::filesystem::path(folder) / ("seed" + std::to_string(index++)), std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = *argc - 1; i > 0; --i) {
    if ((*argv)[i][0] != '-') {
      SeedCorpus((*argv)[i]);
      break;
    }
  }
  ScriptManager::Initialize(false, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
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
