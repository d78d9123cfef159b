// The particle script functions: an emitter's live count and its spawn
// counter. Both take an agent (a name or a script object) and answer one
// number; a missing agent or emitter answers 0.
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "script/ScriptFunctionGroups.h"
#include "simulation/ParticleEmitter.h"

extern const bool kScriptAreaLinked_Particles = true;

using ScriptFunctionGroups::gParticles;

namespace {

ParticleEmitter* EmitterArg(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? static_cast<ParticleEmitter*>(node->GetObjDataOfType(GetTypeDescription<ParticleEmitter>())) : nullptr;
}

int luaParticleEmitterGetCount(lua_State* L) {
  ParticleEmitter* emitter = EmitterArg(L);
  lua_pushnumber(L, emitter ? emitter->GetLiveCount() : 0);
  return 1;
}

int luaParticleEmitterGetAndResetSpawnCounter(lua_State* L) {
  ParticleEmitter* emitter = EmitterArg(L);
  lua_pushnumber(L, emitter ? emitter->TakeSpawnCounter() : 0);
  return 1;
}

}  // namespace

SCRIPT_FUNCTION(gParticles, "ParticleEmitterGetCount", luaParticleEmitterGetCount);
SCRIPT_FUNCTION(gParticles, "ParticleEmitterGetAndResetSpawnCounter", luaParticleEmitterGetAndResetSpawnCounter);
