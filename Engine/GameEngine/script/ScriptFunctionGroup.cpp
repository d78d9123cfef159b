/*
 * Links script functions into one list per group during static construction, then walks a list to
 * hand its functions to Lua.
 */
#include "script/ScriptFunctionGroup.h"

#include "script/Lua.h"
#include "script/ScriptManager.h"

ScriptFunctionRegistration::ScriptFunctionRegistration(ScriptFunctionGroup* group, ScriptCFunction function,
                                                       const char* name)
    : mpName(name), mpFunction(function), mpNext(nullptr) {
  // A null mpLast means an empty group, whose first record becomes both head and tail.
  if (group->mpLast)
    group->mpLast->mpNext = this;
  else
    group->mpFirst = this;
  group->mpLast = this;
}

void ScriptFunctionGroup::RegisterWithLua() const {
  lua_State* L = ScriptManager::GetLuaState();
  if (!L) return;
  for (const ScriptFunctionRegistration* r = mpFirst; r; r = r->mpNext) {
    if (mpTableName) {
      // The named table must already exist as a global, since luaL_setfuncs writes into the value
      // on top of the stack.
      lua_getglobal(L, mpTableName);
      const luaL_Reg entry[2] = {{r->mpName, r->mpFunction}, {nullptr, nullptr}};
      luaL_setfuncs(L, entry, 0);
      lua_pop(L, 1);
    } else {
      lua_pushcclosure(L, r->mpFunction, 0);
      // A name registered twice keeps the later function.
      lua_setglobal(L, r->mpName);
    }
  }
}

int32_t ScriptFunctionGroup::GetCount() const {
  int32_t count = 0;
  for (const ScriptFunctionRegistration* r = mpFirst; r; r = r->mpNext) ++count;
  return count;
}
