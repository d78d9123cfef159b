/*
 * Converts values between Lua stack slots and engine types in both directions, and supplies the
 * operators scripts use on vectors and symbols. Fixed-size float types share one path: a key array
 * names the Lua fields in member order, and a float array is copied to or from the value as bytes.
 * Vectors and symbols are userdata recognised by their metatable, so the script manager's
 * references must exist before one is pushed or tested. The metamethods read operands through the
 * same readers as script functions, but the arithmetic ones raise a Lua error where a reader only
 * reports.
 */
#include "script/ScriptValueConversion.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace {

constexpr char kDlgIdPrefix[] = "dlg_id: ";
// sizeof counts the closing zero byte, so one is taken off: 9 - 1 = 8 characters.
constexpr size_t kDlgIdPrefixLength = sizeof(kDlgIdPrefix) - 1;
// Compared with a squared length, so it means a distance of 0.0001. Vectors 0.00005 apart are
// equal (2.5e-9 is below the limit); 0.0002 apart they differ (4e-8).
constexpr float kVector3EqualDistanceSquared = 1e-8f;

using KeyRef = ScriptManager::KeyRef;

// The raw field of the table at absolute index `table` named by a key
// reference, as a number (0 when missing or not a number).
float ReadField(lua_State* L, int table, KeyRef key) {
  // The key goes on the stack first, which would shift a relative index; that is why the table
  // index must be absolute. The raw get then replaces the key with the field. lua_tonumber also
  // accepts numeric text, so a field "2.5" reads as 2.5.
  lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetKeyRef(key));
  lua_rawget(L, table);
  const float value = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

// Reads `count` fields of a table into `out`; false (nothing read) for a
// value that is no table.
bool ReadFields(lua_State* L, int index, const KeyRef* keys, int count, float* out) {
  if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return false;
  const int table = lua_absindex(L, index);
  for (int i = 0; i < count; ++i) out[i] = ReadField(L, table, keys[i]);
  return true;
}

// A new table holding `count` fields; answers its stack index.
int PushFields(lua_State* L, const KeyRef* keys, int count, const float* values) {
  lua_createtable(L, 0, count);
  for (int i = 0; i < count; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetKeyRef(keys[i]));
    lua_pushnumber(L, values[i]);
    // With key and value pushed, the table sits at -3. The raw set pops both, which leaves the
    // table on top for the next field.
    lua_rawset(L, -3);
  }
  return lua_gettop(L);
}

// Reads a fixed-size table form into a value of floats, reporting a script
// error for anything else.
template <typename T, int N>
bool ReadTableValue(lua_State* L, int index, const KeyRef (&keys)[N], T& out) {
  float values[N];
  if (!ReadFields(L, index, keys, N, values)) {
    ScriptManager::ReportScriptError();
    return false;
  }
  // This checks the size only. The bytes land in T in key order, so each key array must follow T's
  // member order. For a Vector3, {x=1, y=2} gives the floats 1, 2, 0. The output is written only
  // here, after the table test has passed, so a failed read leaves it alone.
  static_assert(sizeof(T) == sizeof(values));
  std::memcpy(&out, values, sizeof(values));
  return true;
}

// The reverse of ReadTableValue. Both use the same key array for a type, so a pushed table reads
// back into the same members.
template <typename T, int N>
int PushTableValue(lua_State* L, const KeyRef (&keys)[N], const T& value) {
  float values[N];
  static_assert(sizeof(T) == sizeof(values));
  std::memcpy(values, &value, sizeof(values));
  return PushFields(L, keys, N, values);
}

// The order of keys is the memory order of the members, not just a list of names: swapping two
// entries would silently swap two components in both directions.
constexpr KeyRef kVector2Keys[] = {ScriptManager::eKey_x, ScriptManager::eKey_y};
constexpr KeyRef kVector3Keys[] = {ScriptManager::eKey_x, ScriptManager::eKey_y, ScriptManager::eKey_z};
constexpr KeyRef kQuaternionKeys[] = {ScriptManager::eKey_x, ScriptManager::eKey_y, ScriptManager::eKey_z,
                                      ScriptManager::eKey_w};
constexpr KeyRef kColorKeys[] = {ScriptManager::eKey_r, ScriptManager::eKey_g, ScriptManager::eKey_b,
                                 ScriptManager::eKey_a};
constexpr KeyRef kPolarKeys[] = {ScriptManager::eKey_r, ScriptManager::eKey_yaw, ScriptManager::eKey_pitch};
constexpr KeyRef kRangeKeys[] = {ScriptManager::eKey_min, ScriptManager::eKey_max};

// True when the value at index is a userdata whose metatable is the one the
// registry reference names.
bool HasMetatable(lua_State* L, int index, int32_t metatableRef) {
  // Stack room is needed for two metatables: the value's own and the registered one.
  // lua_getmetatable pushes nothing when there is none, so this early return leaves the stack
  // balanced.
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_checkstack(L, 2) || !lua_getmetatable(L, index)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRef);
  const bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same;
}

// The text of a string or number argument (Lua's own number conversion).
String ArgText(lua_State* L, int index) {
  size_t length = 0;
  // lua_tolstring turns a number into a string in the stack slot itself, so a later lua_type on
  // that slot answers string. The explicit length keeps zero bytes inside the text.
  const char* text = lua_tolstring(L, index, &length);
  return text ? String(text, text + length) : String();
}

// --- Vector3 metamethods ----------------------------------------------------------------

// Lua's argument error for an operand that is no vector (raises).
float* CheckVector3(lua_State* L, int arg) {
  float* v = GetVector3PtrFromScriptArg(L, arg);
  if (!v) {
    const char* message = lua_pushfstring(L, "%s expected, got %s", "Vector3", luaL_typename(L, arg));
    luaL_argerror(L, arg, message);
  }
  return v;
}

// Copies the components out of Lua's memory, so the arithmetic works on engine values and not on
// the userdata.
Vector3 Load(const float* v) { return {v[0], v[1], v[2]}; }

// The component index of a one-character key "x", "y" or "z", else -1.
int ComponentIndex(lua_State* L, int index) {
  // The type test comes before lua_tolstring, which would otherwise convert a numeric key in
  // place. So v[1] has no component and reads as nil.
  if (lua_type(L, index) != LUA_TSTRING) return -1;
  size_t length = 0;
  const char* key = lua_tolstring(L, index, &length);
  if (length != 1) return -1;
  switch (key[0]) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    default: return -1;
  }
}

int Vector3Index(lua_State* L) {
  const int component = ComponentIndex(L, 2);
  if (component < 0 || !IsVector3ScriptArg(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, static_cast<float*>(lua_touserdata(L, 1))[component]);
  return 1;
}

int Vector3NewIndex(lua_State* L) {
  const int component = ComponentIndex(L, 2);
  // Writes to other keys are dropped without an error. A value that is not a number, nil included,
  // stores 0.
  if (component >= 0 && IsVector3ScriptArg(L, 1))
    static_cast<float*>(lua_touserdata(L, 1))[component] = static_cast<float>(lua_tonumber(L, 3));
  return 0;
}

// CheckVector3 also converts tables, so v + {x=1} adds (1, 0, 0). The result is a new userdata and
// a vector operand keeps its value.
int Vector3Add(lua_State* L) {
  const Vector3 a = Load(CheckVector3(L, 1));
  const Vector3 b = Load(CheckVector3(L, 2));
  PushVector3ToScript(L, a + b);
  return 1;
}

int Vector3Sub(lua_State* L) {
  const Vector3 a = Load(CheckVector3(L, 1));
  const Vector3 b = Load(CheckVector3(L, 2));
  PushVector3ToScript(L, a - b);
  return 1;
}

// Lua calls this with the operands in source order, so a number is looked for on either side
// before both are taken as vectors. (1, 2, 3) * 2 gives the vector (2, 4, 6), while (1, 2, 3) *
// (4, 5, 6) gives the dot product 4 + 10 + 18 = 32 as a plain number.
int Vector3Mul(lua_State* L) {
  if (lua_type(L, 1) == LUA_TNUMBER) {
    const float scale = static_cast<float>(lua_tonumber(L, 1));
    PushVector3ToScript(L, Load(CheckVector3(L, 2)) * scale);
    return 1;
  }
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const float scale = static_cast<float>(lua_tonumber(L, 2));
    PushVector3ToScript(L, Load(CheckVector3(L, 1)) * scale);
    return 1;
  }
  const Vector3 a = Load(CheckVector3(L, 1));
  const Vector3 b = Load(CheckVector3(L, 2));
  lua_pushnumber(L, Dot(a, b));
  return 1;
}

int Vector3Unm(lua_State* L) {
  PushVector3ToScript(L, -Load(CheckVector3(L, 1)));
  return 1;
}

int Vector3Eq(lua_State* L) {
  bool equal = false;
  // Tests the operands without converting them, so a foreign userdata compares unequal and no
  // script error is reported.
  if (IsVector3ScriptArg(L, 1) && IsVector3ScriptArg(L, 2)) {
    const Vector3 d = Load(static_cast<float*>(lua_touserdata(L, 1))) - Load(static_cast<float*>(lua_touserdata(L, 2)));
    equal = d.LengthSquared() < kVector3EqualDistanceSquared;
  }
  lua_pushboolean(L, equal);
  return 1;
}

int Vector3ToString(lua_State* L) {
  if (!IsVector3ScriptArg(L, 1)) return 0;
  String text;
  Meta::ToString(Load(static_cast<float*>(lua_touserdata(L, 1))), text);
  PushStringToScript(L, text);
  return 1;
}

// --- Symbol metamethods -----------------------------------------------------------------

int SymbolEq(lua_State* L) {
  // Lua does not call __eq for operands of different types, so symbol == "name" is false without
  // reaching this code; both sides must be Symbol userdata.
  Symbol a, b;
  GetSymbolFromScriptArg(a, L, 1);
  GetSymbolFromScriptArg(b, L, 2);
  lua_pushboolean(L, a == b);
  return 1;
}

int SymbolConcat(lua_State* L) {
  // Only a real string may stand on the right: symbol .. "5" works, symbol .. 5 raises a Lua
  // error. The check precedes the Symbol because the raise may leave the function without running
  // destructors.
  luaL_checktype(L, 2, LUA_TSTRING);
  Symbol symbol;
  GetSymbolFromScriptArg(symbol, L, 1);
  symbol.Concat(lua_tostring(L, 2));
  PushSymbolToScript(L, symbol);
  return 1;
}

int SymbolToString(lua_State* L) {
  Symbol symbol;
  GetSymbolFromScriptArg(symbol, L, 1);
  lua_pushfstring(L, "symbol: \"%s\"", symbol.AsCString());
  return 1;
}

void SetMethod(lua_State* L, const char* name, lua_CFunction function) {
  lua_pushcfunction(L, function);
  lua_setfield(L, -2, name);
}

}  // namespace

// --- Reading ----------------------------------------------------------------------------

bool IsScriptObjectTable(lua_State* L, int index) {
  if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return false;
  const int table = lua_absindex(L, index);
  ScriptManager::PushScriptObjectKey(L);
  lua_rawget(L, table);
  const bool result = lua_type(L, -1) == LUA_TUSERDATA;
  lua_pop(L, 1);
  return result;
}

void GetScriptObjectFromScriptArg(Ptr<ScriptObject>& out, lua_State* L, int index, bool quiet) {
  // Cleared first, so each early return below hands back null and not the caller's earlier object.
  out = nullptr;
  const int type = lua_type(L, index);
  if (type == LUA_TNIL) return;
  if (type != LUA_TTABLE || !lua_checkstack(L, 2)) {
    ScriptManager::ReportScriptError();
    return;
  }
  const int table = lua_absindex(L, index);
  ScriptManager::PushScriptObjectKey(L);
  lua_rawget(L, table);
  const int fieldType = lua_type(L, -1);
  lua_pop(L, 1);
  if (fieldType == LUA_TNIL) {
    // Quiet covers just this case, a table without the key. A key holding something other than a
    // userdata is still reported below.
    if (!quiet) ScriptManager::ReportScriptError();
    return;
  }
  if (fieldType != LUA_TUSERDATA) {
    ScriptManager::ReportScriptError();
    return;
  }
  out = ScriptObject::FromScriptValue(L, table);
}

bool IsSymbolScriptArg(lua_State* L, int index) {
  return HasMetatable(L, index, ScriptManager::GetMetatableRef(ScriptManager::eMeta_Symbol));
}

bool GetSymbolFromScriptArg(Symbol& out, lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    // Numbers are hashed as their text, so 12 and "12" give the same Symbol.
    out = Symbol(ArgText(L, index));
    return true;
  }
  if (IsSymbolScriptArg(L, index)) {
    uint64_t crc = 0;
    std::memcpy(&crc, lua_touserdata(L, index), sizeof(crc));
    out = Symbol(crc);
    return true;
  }
  // Unlike the table readers, a failure here overwrites the output with the empty Symbol.
  out = Symbol();
  ScriptManager::ReportScriptError();
  return false;
}

bool IsVector3ScriptArg(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
  // Compares table addresses, so no registry lookup is needed. Callers cast the userdata to float*
  // on the strength of this test.
  const bool same = lua_topointer(L, -1) == ScriptManager::GetVector3MetatableIdentity();
  lua_pop(L, 1);
  return same;
}

float* GetVector3PtrFromScriptArg(lua_State* L, int index) {
  if (IsVector3ScriptArg(L, index)) return static_cast<float*>(lua_touserdata(L, index));
  const int type = lua_type(L, index);
  Vector3 value;
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    Meta::FromString(value, ArgText(L, index));
  } else if (!ReadTableValue(L, index, kVector3Keys, value)) {
    return nullptr;
  }
  if (!lua_checkstack(L, 2)) return nullptr;
  // The slot is made absolute before the push moves the stack top. lua_replace then pops the new
  // userdata into it, which keeps the returned pointer alive while the slot holds it and lets a
  // second read take the short path above. Writes through the pointer do not reach the script's
  // original table.
  const int slot = lua_absindex(L, index);
  float* result = PushVector3ToScript(L, value);
  lua_replace(L, slot);
  return result;
}

bool GetVector3FromScriptArg(lua_State* L, int index, Vector3& out) {
  const float* v = GetVector3PtrFromScriptArg(L, index);
  if (!v) return false;
  out = Load(v);
  return true;
}

bool GetVector2FromScriptArg(lua_State* L, int index, Vector2& out) {
  if (IsVector3ScriptArg(L, index)) {
    const float* v = static_cast<float*>(lua_touserdata(L, index));
    // The z component is dropped.
    out = Vector2(v[0], v[1]);
    return true;
  }
  return ReadTableValue(L, index, kVector2Keys, out);
}

bool GetColorFromScriptArg(lua_State* L, int index, Color& out) { return ReadTableValue(L, index, kColorKeys, out); }

bool GetQuaternionFromScriptArg(lua_State* L, int index, Quaternion& out) {
  // Only real text is parsed: a number is no rotation, so it keeps the
  // caller's value (and reports like any other wrong argument).
  if (lua_type(L, index) == LUA_TSTRING) {
    // Starts from the caller's value, so a component the parser does not write keeps what it had.
    Quaternion value = out;
    Meta::FromString(value, ArgText(L, index));
    out = value;
    return true;
  }
  return ReadTableValue(L, index, kQuaternionKeys, out);
}

bool GetPolarFromScriptArg(lua_State* L, int index, Polar& out) { return ReadTableValue(L, index, kPolarKeys, out); }

bool GetRangeFromScriptArg(lua_State* L, int index, TRange<float>& out) {
  return ReadTableValue(L, index, kRangeKeys, out);
}

void GetDlgIdFromScriptArg(lua_State* L, int index, uint64_t& id, Symbol& name) {
  const int type = lua_type(L, index);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    // Just one output is set: the id here, the name otherwise. The caller must give both a
    // starting value to tell which one arrived.
    if (length >= kDlgIdPrefixLength && std::memcmp(text, kDlgIdPrefix, kDlgIdPrefixLength) == 0) {
      // Every "dlg_id: " goes, then the digits up to the first other
      // character (none: 0); no blank, sign or base prefix is accepted.
      uint64_t value = 0;
      // The prefix is tested before the digit, since its first letter would end the number.
      // "dlg_id: 12dlg_id: 34x" skips 8 characters, reads 12, skips 8 more, reads on to 1234 and
      // stops at x. Values beyond 64 bits wrap around.
      for (size_t at = 0; at < length;) {
        if (length - at >= kDlgIdPrefixLength && std::memcmp(text + at, kDlgIdPrefix, kDlgIdPrefixLength) == 0) {
          at += kDlgIdPrefixLength;
          continue;
        }
        if (text[at] < '0' || text[at] > '9') break;
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        ++at;
      }
      id = value;
    } else {
      name = Symbol(String(text, text + length));
    }
    return;
  }
  if (IsSymbolScriptArg(L, index)) {
    GetSymbolFromScriptArg(name, L, index);
    return;
  }
  name = Symbol();
}

// --- Pushing ----------------------------------------------------------------------------

const char* PushStringToScript(lua_State* L, const String& text) { return lua_pushlstring(L, text.data(), text.size()); }

void PushSymbolToScript(lua_State* L, const Symbol& symbol) {
  // Only the 64-bit hash travels to Lua, not the text; GetSymbolFromScriptArg rebuilds the Symbol
  // from these 8 bytes.
  const uint64_t crc = symbol.GetCRC();
  std::memcpy(lua_newuserdata(L, sizeof(crc)), &crc, sizeof(crc));
  lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetMetatableRef(ScriptManager::eMeta_Symbol));
  lua_setmetatable(L, -2);
}

float* PushVector3ToScript(lua_State* L, const Vector3& value) {
  float* v = static_cast<float*>(lua_newuserdata(L, 3 * sizeof(float)));
  v[0] = value.x;
  v[1] = value.y;
  v[2] = value.z;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetVector3MetatableRef());
  lua_setmetatable(L, -2);
  // Lua owns this memory: the pointer holds only while the userdata stays reachable, for example
  // on the stack.
  return v;
}

int PushVector2ToScript(lua_State* L, const Vector2& value) { return PushTableValue(L, kVector2Keys, value); }
int PushColorToScript(lua_State* L, const Color& value) { return PushTableValue(L, kColorKeys, value); }
int PushQuaternionToScript(lua_State* L, const Quaternion& value) {
  return PushTableValue(L, kQuaternionKeys, value);
}
int PushPolarToScript(lua_State* L, const Polar& value) { return PushTableValue(L, kPolarKeys, value); }
int PushRangeToScript(lua_State* L, const TRange<float>& value) { return PushTableValue(L, kRangeKeys, value); }

void PushDlgIdToScript(lua_State* L, uint64_t id) {
  // The largest 64-bit id has 20 digits, so 8 + 20 = 28 characters fit in the 32 bytes. The length
  // is passed explicitly and no closing zero is needed.
  char text[kDlgIdPrefixLength + 24];
  std::memcpy(text, kDlgIdPrefix, kDlgIdPrefixLength);
  const String digits(id);
  std::memcpy(text + kDlgIdPrefixLength, digits.data(), digits.size());
  lua_pushlstring(L, text, kDlgIdPrefixLength + digits.size());
}

// --- Metatables -------------------------------------------------------------------------

void ScriptValueConversion::InstallVector3Metamethods(lua_State* L) {
  // __index is a function and not a table, so reading a key other than x, y or z gives nil and the
  // metamethods cannot be reached as fields of a vector.
  SetMethod(L, "__index", &Vector3Index);
  SetMethod(L, "__newindex", &Vector3NewIndex);
  SetMethod(L, "__add", &Vector3Add);
  SetMethod(L, "__sub", &Vector3Sub);
  SetMethod(L, "__mul", &Vector3Mul);
  SetMethod(L, "__unm", &Vector3Unm);
  SetMethod(L, "__eq", &Vector3Eq);
  SetMethod(L, "__tostring", &Vector3ToString);
}

void ScriptValueConversion::InstallSymbolMetamethods(lua_State* L) {
  // Each SetMethod call pops what it pushed, so the metatable is on top again for the next one.
  SetMethod(L, "__eq", &SymbolEq);
  SetMethod(L, "__concat", &SymbolConcat);
  SetMethod(L, "__tostring", &SymbolToString);
}
