// ScriptFunctionGroup and ScriptFunctionRegistration: the engine's script
// functions, gathered before the program's entry into one group per source
// area and handed to Lua when the script manager builds a state.
//
// A registration is a static record {name, function, next} that appends itself
// to the tail of its group's list when constructed, so a file's registrations
// keep their declaration order and files follow their static-initialisation
// (link) order. The group is a constant record, so registrations in any
// translation unit may reach it during static initialisation. Nothing touches Lua until ScriptManager::Initialize calls
// RegisterWithLua on every group, in the fixed order of
// ScriptFunctionGroups::GetRegistrationOrder.
//
// Ownership: plain static data, never freed; it outlives every Lua state.
// Threads: built by static initialisers; registered on the main thread.
#pragma once
#include <cstdint>

struct lua_State;
using ScriptCFunction = int (*)(lua_State*);

class ScriptFunctionGroup;

class ScriptFunctionRegistration {
 public:
  // Appends this record to the tail of the group's list.
  ScriptFunctionRegistration(ScriptFunctionGroup* group, ScriptCFunction function, const char* name);
  ScriptFunctionRegistration(const ScriptFunctionRegistration&) = delete;
  ScriptFunctionRegistration& operator=(const ScriptFunctionRegistration&) = delete;

  const char* mpName;                          // the name Lua sees
  ScriptCFunction mpFunction;                  // the engine function
  ScriptFunctionRegistration* mpNext;          // next record of the same group, or null
};

class ScriptFunctionGroup {
 public:
  constexpr explicit ScriptFunctionGroup(const char* tableName) : mpTableName(tableName) {}
  ScriptFunctionGroup(const ScriptFunctionGroup&) = delete;
  ScriptFunctionGroup& operator=(const ScriptFunctionGroup&) = delete;

  void RegisterWithLua() const;                // every function into the script manager's state
  int32_t GetCount() const;                    // registrations in the list
  const char* GetTableName() const { return mpTableName; }
  const ScriptFunctionRegistration* GetFirst() const { return mpFirst; }

 private:
  friend class ScriptFunctionRegistration;
  const char* mpTableName;                     // global table receiving the functions; null: globals
  ScriptFunctionRegistration* mpFirst = nullptr;
  ScriptFunctionRegistration* mpLast = nullptr;
};

// Declares one script function of a group: the registration record is a
// static object named after the function.
#define SCRIPT_FUNCTION(group, name, function) \
  static ScriptFunctionRegistration sScriptRegistration_##function(&(group), (function), (name))
