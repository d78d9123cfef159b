// Engine-wide script functions: Symbols from texts and numbers, the CRC-32
// and keyed-hash functions, the type of a script value, script enumerations,
// note categories and usage tracking. See LuaEngineFunctions.h for the
// conventions.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Crc.h"
#include "core/EngineKeys.h"
#include "core/MainHeap.h"
#include "core/Sha2.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "script/Lua.h"
#include "script/LuaEngineFunctions.h"
#include "script/ScriptHooks.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueConversion.h"
#include "UsageTracking/UsageTracking.h"

namespace LuaEngine {

namespace {

constexpr uint32_t kScriptEnumTypeFlags = 0x860c;   // 0x400 among them: built on the heap
constexpr uint32_t kScriptEnumMemberFlags = eMetaMemberFlag_EnumString | eMetaMemberFlag_HeapBuilt;

// The text of a string or number argument; whether it was one.
bool TextOrNumberArg(lua_State* L, int index, String& out) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  out = TextArg(L, index);
  return true;
}

// A table whose "__ScriptObject" field (read as an ordinary field, so an
// "__index" may answer it) holds a userdata.
bool IsScriptObjectValue(lua_State* L, int index) {
  if (!lua_istable(L, index) || !lua_checkstack(L, 1)) return false;
  lua_getfield(L, index, "__ScriptObject");
  const bool result = lua_type(L, -1) == LUA_TUSERDATA;
  lua_pop(L, 1);
  return result;
}

char* HeapCopy(const String& text) {
  char* copy = static_cast<char*>(MainHeap::Alloc(text.size() + 1, 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Builds and registers the description "ScriptEnum:<name>": one String member
// mCurValue limited to the given values, in argument order. False when memory
// ran out (nothing is registered then).
bool DefineScriptEnum(const String& fullName, lua_State* L, int firstValue, int lastValue) {
  MetaClassDescription* stringType = GetTypeDescription<String>();
  MetaClassDescription* d = new MetaClassDescription();
  MetaMemberDescription* member =
      static_cast<MetaMemberDescription*>(MainHeap::Alloc(sizeof(MetaMemberDescription), alignof(MetaMemberDescription)));
  char* name = HeapCopy(fullName);
  if (!d || !member || !name) {
    delete d;
    MainHeap::Free(member);
    MainHeap::Free(name);
    return false;
  }
  d->Initialize(name);
  d->mpExt = nullptr;
  d->mClassSize = sizeof(String);
  d->AddFlags(kScriptEnumTypeFlags);
  d->mHash = d->GetDescriptionSymbol();
  d->mpObjectOperations = stringType->mpObjectOperations;

  new (member) MetaMemberDescription();
  member->mpName = "mCurValue";
  member->mOffset = 0;
  member->mFlags = kScriptEnumMemberFlags;
  member->mpHostClass = d;
  member->mpMemberDesc = stringType;
  d->mpFirstMember = member;

  // From the last value to the first, each put at the front: the list reads
  // in argument order.
  for (int i = lastValue; i >= firstValue; --i) {
    auto* value = static_cast<MetaEnumDescription*>(MainHeap::Alloc(sizeof(MetaEnumDescription), alignof(MetaEnumDescription)));
    char* text = HeapCopy(TextArg(L, i));
    if (!value || !text) {
      MainHeap::Free(value);
      MainHeap::Free(text);
      continue;  // a value memory could not hold is left out
    }
    new (value) MetaEnumDescription();
    value->mpEnumName = text;
    value->mFlags = MetaEnumDescription::kHeapBuilt;
    value->mpNext = member->mpEnumDescriptions;
    member->mpEnumDescriptions = value;
  }
  // A type without the animated-value operations still works as text.
  if (ScriptHooks::GetAnimation().mRegisterScriptEnumOperations)
    ScriptHooks::GetAnimation().mRegisterScriptEnumOperations(*d);
  d->Insert();
  return true;
}

}  // namespace

int luaStringToSymbol(lua_State* L) {
  String text;
  const Symbol symbol = TextOrNumberArg(L, 1, text) ? Symbol(text) : Symbol();
  lua_settop(L, 0);
  PushSymbolToScript(L, symbol);
  return 1;
}

// The engine keeps no texts for its symbols.
int luaSymbolToString(lua_State* L) {
  Symbol unused;
  if (!lua_isnoneornil(L, 1)) GetSymbolFromScriptArg(unused, L, 1);
  return ReturnText(L, String());
}

// Decimal text of the 64-bit value; a text without leading digits gives the
// empty Symbol.
int luaCRCToSymbol(lua_State* L) {
  const String text = TextArg(L, 1);
  const uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
  lua_settop(L, 0);
  PushSymbolToScript(L, Symbol(value));
  return 1;
}

int luaHex64ToDec(lua_State* L) {
  const String text = TextArg(L, 1);
  char decimal[24];
  std::snprintf(decimal, sizeof(decimal), "%" PRIu64, static_cast<uint64_t>(std::strtoull(text.c_str(), nullptr, 16)));
  return ReturnText(L, String(decimal));
}

// The CRC-32 of the four texts joined, read as a signed number.
int luagic(lua_State* L) {
  uint32_t crc = 0;
  for (int i = 1; i <= 4; ++i) {
    const String text = TextArg(L, i);
    crc = CRC32(crc, text.c_str(), text.size());
  }
  return ReturnNumber(L, static_cast<float>(static_cast<int32_t>(crc)));
}

int luaTamrickHashString(lua_State* L) {
  const String message = TextArg(L, 1);
  // The engine's text hash key: the project's "Script Hash Key", read at
  // start-up (core/EngineKeys.h).
  uint32_t keyLength = 0;
  const uint8_t* key = GetTextHashKey(&keyLength);
  uint8_t digest[32];
  hmac_sha256(key, keyLength, reinterpret_cast<const uint8_t*>(message.c_str()), message.size(), digest,
              sizeof(digest));
  char hex[2 * sizeof(digest) + 1];
  for (size_t i = 0; i < sizeof(digest); ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return ReturnText(L, String(hex));
}

int luaTypeName(lua_State* L) {
  String name;
  switch (lua_type(L, 1)) {
    case LUA_TNONE: break;
    case LUA_TNIL: name = "nil"; break;
    case LUA_TBOOLEAN: name = "boolean"; break;
    case LUA_TLIGHTUSERDATA: name = "lightuserdata"; break;
    case LUA_TNUMBER: name = "number"; break;
    case LUA_TSTRING: name = "string"; break;
    case LUA_TFUNCTION: name = "function"; break;
    case LUA_TUSERDATA: name = "userdata"; break;
    case LUA_TTHREAD: name = "thread"; break;
    case LUA_TTABLE:
      if (!IsScriptObjectValue(L, 1)) {
        name = "table";
      } else if (ScriptObject* object = ScriptObject::FromScriptValue(L, 1)) {
        name = object->GetTypeName();
      }
      break;
    default: break;
  }
  return ReturnText(L, name);
}

int luaIsScriptObject(lua_State* L) { return ReturnBool(L, IsScriptObjectValue(L, 1)); }

// Defines the enumeration once: the values of an existing one are never replaced.
int luaScriptEnumSetValues(lua_State* L) {
  String fullName = String("ScriptEnum:") + TextArg(L, 1);
  StripTypeNamePrefixes(fullName);
  if (MetaClassDescription::FindBySymbol(Symbol(fullName)) == nullptr) DefineScriptEnum(fullName, L, 2, lua_gettop(L));
  return ReturnNothing(L);
}

// The colour is optional: opaque black without a table.
int luaNoteAddCategory(lua_State* L) {
  Color color;
  if (lua_type(L, 2) == LUA_TTABLE) GetColorFromScriptArg(L, 2, color);
  if (ScriptHooks::Notes& notes = ScriptHooks::GetNotes(); notes.mAddCategory) notes.mAddCategory(TextArg(L, 1), color);
  return ReturnNothing(L);
}

// Reports a usage event through the usage-tracking library, loaded by name
// for each call; a missing library or export is silent. The library stays
// loaded unless the third argument asks to unload it.
int luaVKTSendTracking(lua_State* L) {
  static constexpr const char* kVersion = "2.5.0.3";
  const int count = lua_gettop(L);
  const String event = TextArg(L, 1);
  String value = (count == 2 || count == 3) ? TextArg(L, 2) : String();
  const bool unload = count == 3 && BoolArg(L, 3);
  lua_settop(L, 0);
  UsageTracking::Library library;
  if (!UsageTracking::Load(library)) return 0;
  if (library.mpCount) {
    if (value.empty()) value = String(kVersion);
    (void)library.mpCount(event.c_str(), value.c_str(), "true", kVersion);
  }
  if (unload) UsageTracking::Unload(library);
  return 0;
}

}  // namespace LuaEngine
