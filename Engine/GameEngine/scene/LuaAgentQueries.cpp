// The agent script functions for properties, visibility and queries: scripts
// hide and show agents, reorder and restore their scene records, read the
// agent's property sets and single keys, set keys, import or remove the key
// values another set supplies, hang Lua functions on the agent's destruction
// and reach the objects attached to the agent's node.
//
// Every function reads its arguments by position, clears the stack, pushes
// its results and answers the stack height; none raises a Lua error or
// prints a message. An agent argument that names no agent gives the
// function's "missing" answer (nil, false, an empty table or nothing).
#include <climits>
#include <cmath>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "handles/WeakPointer.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneRenderHooks.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_AgentQueries = true;

namespace {

using ScriptFunctionGroups::gAgents;

const Symbol kGameSelectableKey("Game Selectable");
const Symbol kRenderLightingGroupsKey("Render Lighting Groups");

Symbol KeyArg(lua_State* L, int index) {
  Symbol key;
  GetSymbolFromScriptArg(key, L, index);
  return key;
}

// Pushes the set's script object; nothing when the handle has none.
void PushPropertySetToScript(lua_State* L, const HandleBase& set) { ScriptManager::PushHandle(L, set); }

// --- Agent-object hooks --------------------------------------------------------------------
// The agent of the scene's active camera, or null.
Agent* ActiveCameraAgent(const Agent* agent) {
  Camera* camera = agent->GetCamera();
  return camera ? camera->GetAgent().get() : nullptr;
}

// Pushes a table of the controllers of the agent's animation manager (in
// set order); 0 without a manager (or without animation).
int32_t PushPlaybackControllers(lua_State* L, Agent* agent) {
  const SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  return hooks.mpPushPlaybackControllers ? hooks.mpPushPlaybackControllers(L, *agent) : 0;
}

int32_t HighestControllerPriority(Agent* agent) {
  const SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  return hooks.mpHighestControllerPriority ? hooks.mpHighestControllerPriority(*agent) : INT32_MIN;
}

// Forced to draw as alpha, or a triangle set of its mesh blends with plain
// alpha; alpha testing and additive modes do not count (the render layer
// answers; without it there are no meshes).
bool MeshDrawsAlphaBlended(Agent* agent) {
  const SceneRenderHooks& hooks = GetSceneRenderHooks();
  return agent && hooks.mpMeshDrawsAlphaBlended && hooks.mpMeshDrawsAlphaBlended(*agent);
}

// Strict: the skeleton knows the joint and the instance has its node.
bool SkeletonHasNode(Agent* agent, const Symbol& name) {
  const SceneAnimationHooks& hooks = GetSceneAnimationHooks();
  return hooks.mpHasSkeletonJoint && hooks.mpHasSkeletonJoint(*agent, name);
}

// With a loaded skeleton: the skeleton instance (when there is one) takes its
// derived joint data, then the mesh render object drops its mesh set-up and
// builds it again, so its bone maps follow the skeleton.
void ResetSkeletonHomogenousInfo(Agent* agent, lua_State* L, int index) {
  const SceneAnimationHooks& animation = GetSceneAnimationHooks();
  if (!animation.mpResetSkeletonHomogenousInfo || !animation.mpResetSkeletonHomogenousInfo(*agent, L, index)) return;
  const SceneRenderHooks& render = GetSceneRenderHooks();
  if (render.mpResetAgentMesh) render.mpResetAgentMesh(*agent);
}

// --- Visibility and records ----------------------------------------------------------------

int AgentHide(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool hide = lua_toboolean(L, 2) != 0;
  const bool recursive = lua_gettop(L) >= 3 && lua_toboolean(L, 3) != 0;
  lua_settop(L, 0);
  if (!agent) return 0;
  WeakPtr<Agent> alive(agent.get());  // key callbacks may run scripts that destroy it
  if (agent->IsHidden() != hide) {
    agent->SetHidden(hide);
    const bool visible = !hide;
    if (PropertySet* runtime = agent->GetRuntimeProperties())
      runtime->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
  }
  if (recursive && alive.Get()) agent->SetAttachedAgentsHidden(hide);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentHide", AgentHide);

int AgentIsHidden(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    lua_pushboolean(L, agent->IsHidden());
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsHidden", AgentIsHidden);

int AgentInsert(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> before = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  Scene* scene = before ? before->GetScene() : nullptr;
  if (agent && scene) scene->MoveAgentRecordBefore(agent->GetName(), before->GetName());
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentInsert", AgentInsert);

int AgentRestore(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  uint32_t mode = 0x0FFFFFFF;
  if (lua_gettop(L) >= 2) mode = std::trunc(lua_tonumber(L, 2)) < 2.0f ? 1u : 2u;
  lua_settop(L, 0);
  if (agent && agent->GetScene()) agent->GetScene()->RestoreAgent(agent.get(), mode);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentRestore", AgentRestore);

// --- Simple facts ----------------------------------------------------------------------------

int AgentIsValid(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    lua_pushboolean(L, 1);
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsValid", AgentIsValid);

int AgentIsReferenced(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    lua_pushboolean(L, agent->mbReferenced);
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsReferenced", AgentIsReferenced);

int AgentGetScene(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) {
    lua_pushnil(L);
  } else if (Scene* scene = agent->GetScene()) {
    ScriptManager::PushHandle(L, scene->GetHandle());
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetScene", AgentGetScene);

int AgentGetCamera(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  PushAgentToScript(L, agent ? ActiveCameraAgent(agent.get()) : nullptr);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetCamera", AgentGetCamera);

// --- Property sets -----------------------------------------------------------------------------

int AgentGetProperties(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    PushPropertySetToScript(L, agent->GetAgentPropertiesHandle());
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetProperties", AgentGetProperties);

int AgentGetTransientProperties(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    PushPropertySetToScript(L, agent->GetTransientPropertiesHandle());
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetTransientProperties", AgentGetTransientProperties);

int AgentGetRuntimeProperties(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    PushPropertySetToScript(L, agent->GetRuntimePropertiesHandle());
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetRuntimeProperties", AgentGetRuntimeProperties);

int AgentGetSceneProperties(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    PushPropertySetToScript(L, agent->GetSceneProperties());
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetSceneProperties", AgentGetSceneProperties);

// One result per class set, the largest name Symbol first.
int AgentGetClassProperties(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  const Set<Handle<PropertySet>> classes = agent->GetClassProperties();
  if (!lua_checkstack(L, static_cast<int>(classes.size()))) return lua_gettop(L);
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) PushPropertySetToScript(L, *it);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetClassProperties", AgentGetClassProperties);

// --- Single keys -------------------------------------------------------------------------------

int AgentGetProperty(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (props) {
    PushPropertyValue(L, props, key, false);  // nil when no set of the chain holds a value
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetProperty", AgentGetProperty);

int AgentHasProperty(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Symbol key = KeyArg(L, 2);
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  lua_pushboolean(L, props && props->ExistKey(key, true));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentHasProperty", AgentHasProperty);

int AgentSetProperty(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Symbol key = KeyArg(L, 2);
  if (agent) SetPropertyFromScriptArg(L, agent->GetAgentProperties(), key, 3);
  lua_settop(L, 0);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentSetProperty", AgentSetProperty);

int AgentSetSceneProperty(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Symbol key = KeyArg(L, 2);
  if (agent) {
    Handle<PropertySet> sceneProps = agent->GetSceneProperties();
    SetPropertyFromScriptArg(L, sceneProps.Get(), key, 3);
  }
  lua_settop(L, 0);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentSetSceneProperty", AgentSetSceneProperty);

int AgentSetSelectable(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  if (agent) SetPropertyFromScriptArg(L, agent->GetAgentProperties(), kGameSelectableKey, 2);
  lua_settop(L, 0);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentSetSelectable", AgentSetSelectable);

int AgentIsParentProperty(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Handle<PropertySet> set = GetHandleFromScriptArg<PropertySet>(L, 2);
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  lua_pushboolean(L, props && set.IsLoaded() && props->IsMyParent(set, true));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsParentProperty", AgentIsParentProperty);

// --- Key values from other sets ----------------------------------------------------------------

// Stores the value that source supplies for key into the agent set: where the
// agent set (or a set it is embedded in) holds the key, else on the outermost
// set of that chain. An equal value changes nothing.
void ImportKeyValue(PropertySet* agentProps, PropertySet* source, const Symbol& key) {
  const void* value = source->GetKeyValuePtr(key, true);
  if (!value) return;
  MetaClassDescription* type = source->GetKeyMetaClassDescription(key);
  PropertySet* holder = nullptr;
  PropertySet::KeyInfo* info = agentProps->GetKeyInfo(key, PropertySet::eLookup_Create, &holder);
  if (info && holder && type) info->SetValue(holder, value, type);
}

// (agent, set S, optional key set K): the keys of K and its parents that S
// supplies are removed from, or imported into, the agent property set.
int ChangeKeyValues(lua_State* L, bool remove) {
  const int n = lua_gettop(L);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Handle<PropertySet> source = GetHandleFromScriptArg<PropertySet>(L, 2);
  Handle<PropertySet> keySet = n == 3 ? GetHandleFromScriptArg<PropertySet>(L, 3) : source;
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props || !source.IsLoaded() || !keySet.IsLoaded()) return 0;
  Set<Symbol> keys;
  keySet.Get()->GetKeys(keys, true);
  if (source == agent->GetAgentPropertiesHandle()) return 0;
  PropertySet* from = source.Get();
  WeakPtr<Agent> alive(agent.get());  // key callbacks may run scripts that destroy it
  for (const Symbol& key : keys) {
    if (!alive.Get()) break;
    if (!from->GetKeyValuePtr(key, true)) continue;
    if (remove) {
      props->RemoveKey(key);
    } else {
      ImportKeyValue(props, from, key);
    }
  }
  return 0;
}

int AgentRemovePropertyKeyValues(lua_State* L) { return ChangeKeyValues(L, true); }
SCRIPT_FUNCTION(gAgents, "AgentRemovePropertyKeyValues", AgentRemovePropertyKeyValues);

int AgentImportPropertyKeyValues(lua_State* L) { return ChangeKeyValues(L, false); }
SCRIPT_FUNCTION(gAgents, "AgentImportPropertyKeyValues", AgentImportPropertyKeyValues);

int AgentImportAgentPropertyKeyValues(lua_State* L) {
  const int n = lua_gettop(L);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> source = GetAgentFromScriptArg(L, 2);
  Handle<PropertySet> keySet;
  if (n == 3) {
    keySet = GetHandleFromScriptArg<PropertySet>(L, 3);
  } else if (source) {
    keySet = source->GetAgentPropertiesHandle();
  }
  lua_settop(L, 0);
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  PropertySet* from = source ? source->GetAgentProperties() : nullptr;
  if (!props || !from || !keySet.IsLoaded()) return 0;
  Set<Symbol> keys;
  keySet.Get()->GetKeys(keys, true);
  WeakPtr<Agent> agentAlive(agent.get());  // key callbacks may run scripts that destroy either agent
  WeakPtr<Agent> sourceAlive(source.get());
  for (const Symbol& key : keys) {
    if (!agentAlive.Get() || !sourceAlive.Get()) break;
    ImportKeyValue(props, from, key);
  }
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentImportAgentPropertyKeyValues", AgentImportAgentPropertyKeyValues);

// --- Attached objects and callbacks ------------------------------------------------------------

int AgentEnableMover(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool enable = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  // The agent gets a mover when it has none; a new one made to be
  // disabled is attached all the same.
  Mover* mover = agent && agent->GetNode() ? agent->GetNode()->GetOrCreateObjData<Mover>(Symbol()) : nullptr;
  if (!mover) return 0;
  mover->SetAgent(agent);
  mover->SetEnabled(enable);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentEnableMover", AgentEnableMover);

int AgentAddOnDestroyCallback(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  if (agent && lua_type(L, 2) == LUA_TFUNCTION) agent->mOnDestroyCallbacks.AddCallback(new LUAFunction(L, 2));
  lua_settop(L, 0);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentAddOnDestroyCallback", AgentAddOnDestroyCallback);

int AgentSetLightingForAllTextures(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Symbol group = lua_type(L, 2) == LUA_TSTRING ? Symbol(GetScriptArgText(L, 2)) : Symbol();
  lua_settop(L, 0);
  PropertySet* props = agent && agent->GetAgentPropertiesHandle().IsLoaded() ? agent->GetAgentProperties() : nullptr;
  if (!props || !props->ExistKey(kRenderLightingGroupsKey, true)) return 0;
  Map<Symbol, Symbol> groups;
  if (!props->GetKeyValue<Map<Symbol, Symbol>>(kRenderLightingGroupsKey, &groups, 1)) return 0;
  for (auto& entry : groups) entry.second = group;
  props->SetKeyValue<Map<Symbol, Symbol>>(kRenderLightingGroupsKey, &groups, true);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentSetLightingForAllTextures", AgentSetLightingForAllTextures);

int AgentHasAlphaBlendedTexture(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, agent && MeshDrawsAlphaBlended(agent.get()));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentHasAlphaBlendedTexture", AgentHasAlphaBlendedTexture);

int AgentGetControllers(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent || PushPlaybackControllers(L, agent.get()) == 0) lua_createtable(L, 0, 0);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetControllers", AgentGetControllers);

int AgentGetPriorityOfHighestPriorityContoller(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  lua_pushinteger(L, agent ? HighestControllerPriority(agent.get()) : INT32_MIN);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetPriorityOfHighestPriorityContoller", AgentGetPriorityOfHighestPriorityContoller);

int AgentHasNode(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 2);
  lua_settop(L, 0);
  lua_pushboolean(L, agent && !name.empty() && SkeletonHasNode(agent.get(), Symbol(name)));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentHasNode", AgentHasNode);

int AgentResetSkeletonHomogenousInfo(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  if (agent) ResetSkeletonHomogenousInfo(agent.get(), L, 2);
  lua_settop(L, 0);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentResetSkeletonHomogenousInfo", AgentResetSkeletonHomogenousInfo);

}  // namespace
