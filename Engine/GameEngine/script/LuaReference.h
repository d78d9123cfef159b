// LuaReference: a copyable, reference-counted handle to any Lua value, kept
// in one private table of the registry (slot i of the table holds the value
// of reference i). Copies share a slot; the last one to go sets the table
// entry to nil and frees the slot, which is handed out again next (last
// freed first). Slot 0 is the empty reference.
//
// The table lives with the Lua state: InitializeTable at start-up,
// ReleaseTable at shutdown; ReleaseAll forgets every count when the engine
// shuts down.
// Threads: main thread only.
#pragma once
#include <cstdint>

struct lua_State;

class LuaReference {
 public:
  LuaReference() = default;                                // empty
  LuaReference(const LuaReference& other);                 // shares the slot
  LuaReference& operator=(const LuaReference& other);
  ~LuaReference() { ReleaseReference(); }

  void ReleaseReference();                                 // drops this holder's count
  void Reset() { ReleaseReference(); }
  void SetFromStack(lua_State* L, int index);              // nil gives the empty reference
  void SetFunctionFromScriptArg(lua_State* L, int index);  // a function, or the name of a global function
  void Push(lua_State* L) const;                           // the value, nil when empty
  bool IsSet() const { return mSlot != 0; }
  bool IsNil(lua_State* L) const;
  bool ClearIfNil(lua_State* L);                           // resets when nil; answers whether it did

  static void InitializeTable(lua_State* L);
  static void ReleaseTable(lua_State* L);
  static void ReleaseAll();
  static int32_t GetUsedSlotCount();                       // slots holding a value

 private:
  int32_t mSlot = 0;
};
