// Helpers of the scene tests: a fixture with the handle table, the object
// cache and a Lua state, agents built with the property chain a scene gives
// them (agent set -> transient set -> runtime set -> scene properties), and
// a way to register a C function that destroys agents from Lua. A program
// that uses them has the engine's agent modules registered.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "handles/HandleTestSupport.h"
#include "support/EngineAgentModules.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptManager.h"

namespace scenetest {

// A property set registered in the cache under name. A set registered
// earlier under the same name (an agent made again under its old name) is
// unloaded first, however modified: the table would attach the new set to
// the old record and leave the old set to nobody.
inline Handle<PropertySet> MakeSet(const char* name, uint32_t flags = 0) {
  const ResourceAddress address(Symbol(name), eResourceAddressScheme_KVCache);
  HandleBase earlier = HandleTable::Get()->FindHandleObjectInfo(address);
  if (HandleObjectInfo* record = earlier.GetHandleObjectInfo(); record && record->mpObject) {
    record->SetNonPurgable(false);
    EXPECT_TRUE(record->Unload()) << name << " is still in use";
  }
  auto* set = new PropertySet;
  set->mPropertyFlags.Set(flags);
  Handle<PropertySet> handle(HandleTable::Get()->CreateHandleForObject(set, GetTypeDescription<PropertySet>(), true,
                                                                       Symbol(name)));
  set->AdoptSelfRecord(handle.GetHandleObjectInfo());
  return handle;
}

// The module's property file, given an empty set of the test's in the
// place of the file (after LoadAgentModuleProps).
inline Handle<PropertySet> LoadedModuleProps(AgentModule module) {
  Handle<PropertySet> handle = GetAgentModuleProps(module);
  handle.GetHandleObjectInfo()->SetObject(new PropertySet);
  handle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  return handle;
}

template <class T>
void SetKey(const Handle<PropertySet>& set, const char* key, const T& value) {
  set.Get()->SetKeyValue<T>(Symbol(key), &value, true);
}

class SceneFixture : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    InstallScriptLayerHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
    lua_register(L, "TestDestroyAgent", &DestroyAgentFromLua);
    mScene.mName = "room";
    mScene.mbActive = true;
  }
  void TearDown() override {
    // The scene's records go before the cache: their sets are children of
    // the sets they were given, which the cache cannot unload while locked.
    Set<String> names;
    mScene.GetAgentNames(names);
    for (const String& name : names) mScene.DeleteAgentNow(Symbol(name));
    while (Agent* a = Agent::GetAllAgents().GetHead()) {
      Ptr<Agent> p(a);
      Agent::Destroy(p);
    }
    ScriptManager::Shutdown();
    ScriptManager::SetPendingStartupScript(String(), false);
    HandleFixture::TearDown();
  }

  // An agent of the scene with its property chain; the scene properties
  // are returned through sceneProps.
  Ptr<Agent> MakeAgent(const char* name, Handle<PropertySet>* sceneProps = nullptr, Scene* scene = nullptr) {
    Ptr<Agent> agent = Agent::Create(String(name), scene ? scene : &mScene);
    if (!agent) return agent;
    Handle<PropertySet> props = Agent::CreateAgentProperties(String(name));
    Handle<PropertySet> runtime = MakeSet((std::string("runtime ") + name).c_str());
    Handle<PropertySet> record = MakeSet((std::string("record ") + name).c_str(), 0x1);
    Handle<PropertySet> transient = agent->GetTransientPropertiesHandle();
    props.Get()->AddParent(transient, false, false, false, false);
    transient.Get()->AddParent(runtime, false, false, false, false);
    runtime.Get()->AddParent(record, false, false, false, false);
    agent->SetPropertySets(props, runtime);
    if (sceneProps) *sceneProps = record;
    return agent;
  }

  // Lua: TestDestroyAgent(name) destroys that agent now.
  static int DestroyAgentFromLua(lua_State* L) {
    const char* name = lua_tostring(L, 1);
    Ptr<Agent> agent(name ? Agent::FindAgent(Symbol(name)) : nullptr);
    Agent::Destroy(agent);
    lua_settop(L, 0);
    return 0;
  }

  static void Run(const char* text) { ScriptManager::DoString(String(text)); }

  Scene mScene;
  lua_State* L = nullptr;
};

}  // namespace scenetest
