// The rules script functions (group "Rules") and the game-logic script
// functions (group "GameLogic"). Every function reads its arguments, empties
// the stack, does its work and pushes its results; none raises a Lua error.
#include "gamelogic/GameLogic.h"
#include "gamelogic/Rule.h"
#include "gamelogic/Rules.h"
#include "handles/HandleObjectInfo.h"
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Rules = true;

namespace {

using ScriptArguments::BoolArg;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gGameLogic;
using ScriptFunctionGroups::gRules;

// The rules object a name, Symbol or table names, loaded on demand; null
// when it cannot be loaded. A name without an extension gets "rules".
Rules* RulesArg(lua_State* L, int index) { return GetHandleFromScriptArg<Rules>(L, index).Get(); }

// The rule a table wraps, directly or through a handle record of a rule;
// a record of another type is reported and is no rule.
Rule* RuleArg(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return nullptr;
  Ptr<ScriptObject> object;
  GetScriptObjectFromScriptArg(object, L, index, true);
  if (!object || !object->mpObject) return nullptr;
  if (object->mpDescription == GetTypeDescription<Rule>()) return static_cast<Rule*>(object->mpObject);
  if (object->mpDescription != GetTypeDescription<HandleObjectInfo>()) return nullptr;
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(object->mpObject);
  if (record->mpObjectDescription != GetTypeDescription<Rule>()) {
    ScriptManager::ReportScriptError();
    return nullptr;
  }
  return static_cast<Rule*>(HandleBase(record).GetHandleObjectPointer());
}

int luaRulesEdit(lua_State* L) {
  TextArg(L, 1);
  lua_settop(L, 0);
  return 0;
}

int luaRulesAddAgentSelectionFilter(lua_State* L) {
  TextArg(L, 1);
  TextArg(L, 2);
  lua_settop(L, 0);
  return 0;
}

int luaRulesSetActive(lua_State* L) {
  Rules* rules = RulesArg(L, 1);
  const bool active = BoolArg(L, 2);
  lua_settop(L, 0);
  if (rules) rules->SetActive(active);
  return 0;
}

int luaRulesExecute(lua_State* L) {
  Rules* rules = RulesArg(L, 1);
  lua_settop(L, 0);
  if (rules) rules->Execute();
  return 0;
}

int luaRuleExecute(lua_State* L) {
  Rule* rule = RuleArg(L, 1);
  lua_settop(L, 0);
  if (rule) rule->Execute();
  return 0;
}

int luaRuleTestCondition(lua_State* L) {
  Rule* rule = RuleArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, rule ? rule->TestConditions() : true);
  return 1;
}

int luaRulePerformActions(lua_State* L) {
  Rule* rule = RuleArg(L, 1);
  lua_settop(L, 0);
  if (rule) rule->PerformActions();
  return 0;
}

int luaGameLogicClear(lua_State* L) {
  lua_settop(L, 0);
  GameLogic::Clear();
  return 0;
}

int luaGameLogicSetChangedCallback(lua_State* L) {
  TextArg(L, 1);
  lua_settop(L, 0);
  return 0;
}

int luaGameLogicSet(lua_State* L) {
  const Handle<PropertySet> set = GetHandleFromScriptArg<PropertySet>(L, 1);
  lua_settop(L, 0);
  GameLogic::Set(set);
  return 0;
}

int luaGameLogicGet(lua_State* L) {
  lua_settop(L, 0);
  Handle<PropertySet> logic = GameLogic::GetHandle();
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, &logic, GetTypeDescription<Handle<PropertySet>>());
  return 1;
}

int luaGameLogicSetAgent(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) GameLogic::SetAgent(agent.get());
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gRules, "RulesEdit", luaRulesEdit);
SCRIPT_FUNCTION(gRules, "RulesAddAgentSelectionFilter", luaRulesAddAgentSelectionFilter);
SCRIPT_FUNCTION(gRules, "RulesSetActive", luaRulesSetActive);
SCRIPT_FUNCTION(gRules, "RulesExecute", luaRulesExecute);
SCRIPT_FUNCTION(gRules, "RuleExecute", luaRuleExecute);
SCRIPT_FUNCTION(gRules, "RuleTestCondition", luaRuleTestCondition);
SCRIPT_FUNCTION(gRules, "RulePerformActions", luaRulePerformActions);
SCRIPT_FUNCTION(gGameLogic, "GameLogicClear", luaGameLogicClear);
SCRIPT_FUNCTION(gGameLogic, "GameLogicSetChangedCallback", luaGameLogicSetChangedCallback);
SCRIPT_FUNCTION(gGameLogic, "GameLogicSet", luaGameLogicSet);
SCRIPT_FUNCTION(gGameLogic, "GameLogicGet", luaGameLogicGet);
SCRIPT_FUNCTION(gGameLogic, "GameLogicSetAgent", luaGameLogicSetAgent);
