/*
 * Keeps Lua values alive for C++ holders by storing them in one registry table, with a parallel
 * vector that counts the holders of each slot. SetFromStack takes a slot and writes the value,
 * Push reads it back, and the last ReleaseReference writes nil and returns the slot to the free
 * chain. The vector and the Lua table have separate lifetimes: a value can be stored only after
 * InitializeTable, while counts can still be dropped once the table is gone.
 */
#include "script/LuaReference.h"

#include <vector>

#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace {

int32_t gLuaReferenceTable = -1;
// Element 0: minus the first free slot (0: none). Used slots: their count;
// free slots: minus the next free slot.
std::vector<int32_t> gSlots;
bool gSlotsPrepared = false;

void Prepare() {
  if (gSlotsPrepared) return;
  gSlots.assign(1, 0);
  gSlotsPrepared = true;
}

// Example: with slots 1 and 2 in use, freeing 1 and then 2 leaves element 0 at -2, slot 2 at -1
// and slot 1 at 0, so the next calls give 2, then 1, then a new slot 3.
int32_t AllocateSlot() {
  Prepare();
  if (gSlots[0] != 0) {
    const int32_t slot = -gSlots[0];
    gSlots[0] = gSlots[slot];
    gSlots[slot] = 1;
    return slot;
  }
  gSlots.push_back(1);
  return static_cast<int32_t>(gSlots.size()) - 1;
}

// Stores the stack top (popped) in the table entry of the slot.
void StoreTop(lua_State* L, int32_t slot) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, gLuaReferenceTable);
  lua_insert(L, -2);
  lua_rawseti(L, -2, slot);
  lua_pop(L, 1);
}

}  // namespace

LuaReference::LuaReference(const LuaReference& other) : mSlot(other.mSlot) {
  if (mSlot) ++gSlots[mSlot];
}

LuaReference& LuaReference::operator=(const LuaReference& other) {
  // Covers self-assignment too, where releasing first could free the very slot being shared.
  if (mSlot == other.mSlot) return *this;
  ReleaseReference();
  mSlot = other.mSlot;
  if (mSlot) ++gSlots[mSlot];
  return *this;
}

void LuaReference::ReleaseReference() {
  const int32_t slot = mSlot;
  mSlot = 0;
  // A handle may outlive ReleaseAll; these checks keep its late release from indexing the emptied
  // vector.
  if (!slot || !gSlotsPrepared || slot >= static_cast<int32_t>(gSlots.size()) || gSlots[slot] <= 0) return;
  if (--gSlots[slot] > 0) return;
  gSlots[slot] = gSlots[0];
  gSlots[0] = -slot;
  lua_State* L = ScriptManager::GetLuaState();
  if (L && gLuaReferenceTable != -1 && lua_checkstack(L, 2)) {
    lua_pushnil(L);
    StoreTop(L, slot);
  }
}

void LuaReference::SetFromStack(lua_State* L, int index) {
  mSlot = 0;
  if (!L || lua_isnoneornil(L, index) || gLuaReferenceTable == -1 || !lua_checkstack(L, 2)) return;
  mSlot = AllocateSlot();
  // Copied before StoreTop pushes the table, so a negative index still means the caller's value.
  lua_pushvalue(L, index);
  StoreTop(L, mSlot);
}

void LuaReference::SetFunctionFromScriptArg(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type == LUA_TFUNCTION) {
    SetFromStack(L, index);
    return;
  }
  mSlot = 0;
  if ((type == LUA_TSTRING || type == LUA_TNUMBER) && lua_checkstack(L, 1)) {
    lua_getglobal(L, lua_tostring(L, index));
    if (lua_isfunction(L, -1)) SetFromStack(L, -1);
    lua_pop(L, 1);
  }
}

void LuaReference::Push(lua_State* L) const {
  if (!mSlot || gLuaReferenceTable == -1) {
    lua_pushnil(L);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, gLuaReferenceTable);
  lua_rawgeti(L, -1, mSlot);
  lua_remove(L, -2);
}

bool LuaReference::IsNil(lua_State* L) const {
  if (!mSlot || !L || !lua_checkstack(L, 2)) return true;
  Push(L);
  const bool nil = lua_isnil(L, -1);
  lua_pop(L, 1);
  return nil;
}

bool LuaReference::ClearIfNil(lua_State* L) {
  if (!IsNil(L)) return false;
  Reset();
  return true;
}

void LuaReference::InitializeTable(lua_State* L) {
  Prepare();
  lua_createtable(L, static_cast<int>(gSlots.size()), 0);
  gLuaReferenceTable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaReference::ReleaseTable(lua_State* L) {
  if (L && gLuaReferenceTable != -1) luaL_unref(L, LUA_REGISTRYINDEX, gLuaReferenceTable);
  gLuaReferenceTable = -1;
}

void LuaReference::ReleaseAll() {
  gSlots.clear();
  gSlotsPrepared = false;
}

int32_t LuaReference::GetUsedSlotCount() {
  int32_t used = 0;
  for (size_t i = 1; i < gSlots.size(); ++i) used += gSlots[i] > 0;
  return used;
}
