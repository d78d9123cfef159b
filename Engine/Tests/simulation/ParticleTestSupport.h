// A scene "room" whose agents can inherit the particle emitter and affector
// module files (filled with the modules' own defaults), one water sprite and
// one properties resource in the object cache that the emitter module names,
// and a seeded global generator: what the particle tests start from.
#pragma once

#include <gtest/gtest.h>

#include "core/Random.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/RenderDevice.h"
#include "resources/ResourceAddress.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneParticleSet.h"
#include "scene/SceneTestSupport.h"
#include "simulation/ParticleAffector.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleResources.h"
#include "types/EngineTypeRegistration.h"

namespace particletest {

using namespace scenetest;

class ParticleFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    RegisterParticleAgentModules();
    LoadAgentModuleProps();
    mEmitterModule = LoadedModuleProps(eModule_ParticleEmitter);
    ParticleEmitter::AddModuleKeyDefaults(*mEmitterModule.Get());
    mAffectorModule = LoadedModuleProps(eModule_ParticleAffector);
    ParticleAffector::AddModuleKeyDefaults(*mAffectorModule.Get());

    auto* sprite = new ParticleSprite;
    sprite->mAnimations.Add(ParticleSprite::Animation{Symbol("drip"), 0, 4});
    mhSprite = Handle<ParticleSprite>(ObjectCacheManager::Get()->AddObject(
        ResourceAddress("water.sprite"), sprite, GetTypeDescription<ParticleSprite>()));
    auto* properties = new ParticleProperties;
    ParticleProperties::Animation animation;
    animation.mName = Symbol("fall");
    properties->mAnimations.Add(animation);
    mhProperties = Handle<ParticleProperties>(ObjectCacheManager::Get()->AddObject(
        ResourceAddress("water.particle"), properties, GetTypeDescription<ParticleProperties>()));
    SetKey<Handle<ParticleSprite>>(mEmitterModule, "Emitter - Sprite", mhSprite);
    SetKey<Handle<ParticleProperties>>(mEmitterModule, "Emitter - Properties", mhProperties);
    Random::Global().Seed(7, 0, 0, 0);
    mScene.mbActive = false;
  }
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    mhSprite.Clear();
    mhProperties.Clear();
    mEmitterModule.Clear();
    mAffectorModule.Clear();
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }

  // An agent of the scene with the given module file (or none).
  Agent* AddAgent(const char* name, const Handle<PropertySet>& module) {
    mScene.AddAgent(String(name), module);
    mScene.InstantiateAgents();
    return Agent::FindAgent(Symbol(name));
  }
  ParticleEmitter* Emitter(const char* name) {
    Agent* agent = Agent::FindAgent(Symbol(name));
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<ParticleEmitter>(Symbol()) : nullptr;
  }
  ParticleAffector* Affector(const char* name) {
    Agent* agent = Agent::FindAgent(Symbol(name));
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<ParticleAffector>(Symbol()) : nullptr;
  }
  // Writes a key of an agent and runs the deferred callbacks.
  template <class T>
  static void Key(const char* agent, const char* key, const T& value) {
    SetKey<T>(Agent::FindAgent(Symbol(agent))->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }
  SceneParticleSet* Particles() { return mScene.GetParticleSet(); }

  Handle<PropertySet> mEmitterModule, mAffectorModule;
  Handle<ParticleSprite> mhSprite;
  Handle<ParticleProperties> mhProperties;
};

}  // namespace particletest
