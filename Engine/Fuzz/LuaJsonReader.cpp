// Feeds arbitrary text to the script JSON reader in the script manager's Lua state: the
// parse, the stack growth of deep documents, Symbol strings and digit keys
// must end in one value or an error text, never a crash or a stack overrun.
// Every value read is also written back as JSON.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/LuaJsonReader.h"
#include "online/LuaJsonWriter.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "FuzzSeeds.h"

FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  for (const char* text : {"{\"a\": [1, 2.5, \"#symbol:ff\", true, null], \"10\": {}}", "[[1], [2]] // end",
                           "\"#scriptObject:x\"", "{\"\": -1e3}"}) {
    seeds.emplace_back(text, text + std::char_traits<char>::length(text));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const bool sStarted = FuzzStartServices() && ScriptManager::Initialize(false, false);
  lua_State* L = sStarted ? ScriptManager::GetLuaState() : nullptr;
  if (!L) return 0;
  lua_settop(L, 0);
  const char* text = reinterpret_cast<const char*>(data);
  LuaJsonReader reader(L);
  if (reader.Parse(String(text, text + size))) {
    LuaJsonWriter writer;
    (void)writer.ToJson(L, -1);
  }
  lua_settop(L, 0);
  return 0;
}
