// The actor and style-guide script functions (group "Actors and style
// guides"): the Style module's process-wide slot settings, a style guide's
// group idle, and translations between actor, agent and model names through
// the project's actor maps. None raises a Lua error: a missing or wrongly
// typed argument reads as the empty text, 0 or false.
#include <cmath>

#include "animation/playback/Animation.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "scene/ActorAgentMapper.h"
#include "scene/AgentMap.h"
#include "script/Lua.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_ActorsAndStyleGuides = true;

namespace {

using ScriptFunctionGroups::gActorsAndStyleGuides;

// A string (or number) argument's text; anything else is the empty text.
String StringArg(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return text ? String(text, text + length) : String();
}

// A number argument truncated toward zero; 0 for anything else.
int32_t IntArg(lua_State* L, int index) {
  const double value = static_cast<double>(lua_tonumberx(L, index, nullptr));
  if (!std::isfinite(value) || value >= 2147483648.0 || value < -2147483648.0) return 0;
  return static_cast<int32_t>(value);
}

// Pushes a new table holding the names that `next` gives, from no previous
// name until the first empty one. At most `limit` names: names that differ
// only in case would otherwise lead the walk back to one it already gave.
template <class Next>
void PushNameWalk(lua_State* L, int32_t limit, Next next) {
  lua_createtable(L, 0, 0);
  String name = next(nullptr);
  for (int32_t i = 1; i <= limit && !name.empty(); ++i) {
    PushStringToScript(L, name);
    lua_rawseti(L, -2, i);
    name = next(&name);
  }
}

int luaStyleIdleUsePersistentBehavior(lua_State* L) {
  lua_settop(L, 0);
  Style::SetPersistentBehavior(true, -1);
  return 0;
}

int luaStyleIdleSetPersistentBehavior(lua_State* L) {
  const int32_t slot = IntArg(L, 1);
  const bool on = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  Style::SetPersistentBehavior(on, slot <= 0 ? -1 : slot - 1);
  return 0;
}

int luaStyleIdleSetManualControl(lua_State* L) {
  const bool on = lua_toboolean(L, 1) != 0;
  lua_settop(L, 0);
  Style::SetManualControl(on);
  return 0;
}

// Changes the idle of a group of a loaded guide: the group named, or the
// class's default group for an empty name. Statuses already playing keep
// their controllers until they start again.
int luaStyleGuideSetMoodGroupIdle(lua_State* L) {
  const Handle<StyleGuide> guide = GetHandleFromScriptArg<StyleGuide>(L, 1);  // ".style" added to a bare name
  const String className = StringArg(L, 2);
  const String groupName = StringArg(L, 3);
  HandleBase idleHandle;
  GetHandleFromScriptArg(idleHandle, L, 4);
  lua_settop(L, 0);
  AnimOrChore idle;
  const MetaClassDescription* idleType = idleHandle.GetTypeDescription();
  if (idleType == GetTypeDescription<Animation>()) idle.SetAnimation(Handle<Animation>(idleHandle));
  if (idleType == GetTypeDescription<Chore>()) idle.SetChore(Handle<Chore>(idleHandle));

  bool changed = false;
  const StyleGuide* styleGuide = guide.Get();
  const ActingPaletteClass* paletteClass = styleGuide ? styleGuide->FindPaletteClass(className) : nullptr;
  ActingPaletteGroup* group = nullptr;
  if (paletteClass) group = groupName.empty() ? paletteClass->GetDefaultGroup() : paletteClass->FindGroupByName(groupName);
  if (group && idle.IsValid()) {
    group->mIdle = idle;
    changed = true;
  }
  lua_pushboolean(L, changed ? 1 : 0);
  return 1;
}

// Unlike the engine's own lookup, a script gets the actor's name back when
// no map knows the actor.
int luaActorToAgent(lua_State* L) {
  const String actor = StringArg(L, 1);
  lua_settop(L, 0);
  const String agent = ActorAgentMapper::ActorToAgentName(actor);
  PushStringToScript(L, agent.empty() ? actor : agent);
  return 1;
}

int luaAgentToActor(lua_State* L) {
  const String agent = StringArg(L, 1);
  lua_settop(L, 0);
  const AgentMap* map = AgentMap::GetProjectAgentMap().Get();
  PushStringToScript(L, map ? map->AgentToActor(agent) : String());
  return 1;
}

int luaAgentToModels(lua_State* L) {
  const String agent = StringArg(L, 1);
  lua_settop(L, 0);
  const AgentMap* map = AgentMap::GetProjectAgentMap().Get();
  if (!map) return 0;
  const AgentMap::AgentMapEntry* entry = map->FindEntry(agent);
  const int32_t limit = entry ? static_cast<int32_t>(entry->mazModels.size()) : 0;
  PushNameWalk(L, limit, [&](const String* previous) { return map->NextModel(agent, previous); });
  return 1;
}

int luaModelToAgents(lua_State* L) {
  const String model = StringArg(L, 1);
  lua_settop(L, 0);
  const AgentMap* map = AgentMap::GetProjectAgentMap().Get();
  if (!map) return 0;
  const int32_t limit = static_cast<int32_t>(map->maAgents.size());
  PushNameWalk(L, limit, [&](const String* previous) { return map->NextAgentWithModel(model, previous); });
  return 1;
}

int luaGetAgents(lua_State* L) {
  lua_settop(L, 0);
  const AgentMap* map = AgentMap::GetProjectAgentMap().Get();
  if (!map) return 0;
  Set<String> names;
  map->GetAgentNames(names);
  lua_createtable(L, static_cast<int>(names.size()), 0);
  int index = 1;
  for (const String& name : names) {
    PushStringToScript(L, name);
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

}  // namespace

// Each registration goes on the front of the group's list, so the group
// meets them last to first.
SCRIPT_FUNCTION(gActorsAndStyleGuides, "ActorToAgent", luaActorToAgent);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "AgentToActor", luaAgentToActor);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "AgentToModels", luaAgentToModels);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "ModelToAgents", luaModelToAgents);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "GetAgents", luaGetAgents);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "StyleIdleUsePersistentBehavior", luaStyleIdleUsePersistentBehavior);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "StyleIdleSetPersistentBehavior", luaStyleIdleSetPersistentBehavior);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "StyleIdleSetManualControl", luaStyleIdleSetManualControl);
SCRIPT_FUNCTION(gActorsAndStyleGuides, "StyleGuideSetMoodGroupIdle", luaStyleGuideSetMoodGroupIdle);
