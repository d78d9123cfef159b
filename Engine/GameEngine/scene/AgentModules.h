// Agent modules: an agent has a module when the module's property file
// ("module_<name>.prop") is among the recursive parents of its agent property
// set. At start-up one global handle is bound to each of the 34 files; an
// agent's set-up offers the agent to each module's create function in a
// fixed order, and a create function attaches its object to the agent's node
// under the empty name.
//
// The table of create functions starts with the scene's own modules (scene,
// light, camera, selectable, trigger). Each subsystem above the scene plugs
// its creators in at start-up, keyed by step, through its own registration
// function (RegisterRenderAgentModules, RegisterAnimationAgentModules,
// RegisterChoreAgentModules, RegisterProgramAgentModules), which calls
// SetAgentModuleCreateFunction; SetupAgentModules still runs the steps in
// their fixed order and calls a step's function only for agents that have
// the module. A step with no function attaches nothing.
//
// Ownership: the handles live from LoadAgentModuleProps to
// ReleaseAgentModuleProps. Threads: main thread only.
#pragma once

#include <cstdint>

#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "scene/Agent.h"
#include "scene/SceneForward.h"

// The module files, in the order they are bound.
enum AgentModule : int32_t {
  eModule_Scene, eModule_Light, eModule_Camera, eModule_Selectable, eModule_Skeleton, eModule_Renderable,
  eModule_PathTo, eModule_NavCam, eModule_Text, eModule_Text2, eModule_Rollover, eModule_Trigger,
  eModule_Dialog, eModule_Footsteps, eModule_Footsteps2, eModule_WalkAnimator, eModule_Style, eModule_Cursor,
  eModule_LipSync, eModule_MoviePlayer, eModule_Sound3d, eModule_ParticleEmitter, eModule_ParticleAffector,
  eModule_SoundSnapshot, eModule_SoundEventEmitter, eModule_SoundAmbienceInterface,
  eModule_SoundListenerInterface, eModule_SoundMusicInterface, eModule_SoundReverbInterface,
  eModule_SoundSfxInterface, eModule_VoiceSpeaker, eModule_Viewport, eModule_AfterEffect, eModule_LightProbe,
  eModuleCount
};

// The create steps of an agent's set-up, in order: every module but the
// cursor, with the lip-sync module offered twice (its two attachments).
enum AgentModuleStep : int32_t {
  eStep_Scene, eStep_Light, eStep_Camera, eStep_Selectable, eStep_Skeleton, eStep_Renderable, eStep_PathTo,
  eStep_NavCam, eStep_Text, eStep_Text2, eStep_Rollover, eStep_Trigger, eStep_Dialog, eStep_Footsteps,
  eStep_Footsteps2, eStep_WalkAnimator, eStep_Style, eStep_LipSync, eStep_LipSync2, eStep_MoviePlayer,
  eStep_Sound3d, eStep_ParticleEmitter, eStep_ParticleAffector, eStep_SoundSnapshot, eStep_SoundEventEmitter,
  eStep_SoundAmbienceInterface, eStep_SoundListenerInterface, eStep_SoundMusicInterface,
  eStep_SoundReverbInterface, eStep_SoundSfxInterface, eStep_VoiceSpeaker, eStep_Viewport, eStep_AfterEffect,
  eStep_LightProbe,
  eStepCount
};

// A module's create function: called with an agent that has the module.
using AgentModuleCreateFunction = void (*)(Agent* agent, const Handle<PropertySet>& moduleProps);

void LoadAgentModuleProps();                                   // binds the 34 handles (nothing is read)
void ReleaseAgentModuleProps();                                // clears them
void SetupAgentModules(Agent* agent);                          // every step in order
const char* GetAgentModuleFileName(AgentModule module);        // "module_scene.prop" ...; null out of range
const Handle<PropertySet>& GetAgentModuleProps(AgentModule module);  // the bound handle (empty before Load)
AgentModule GetAgentModuleOfStep(AgentModuleStep step);
bool AgentHasModule(const Agent* agent, AgentModule module);   // the file is a recursive parent
// Plugs a create function into a step (null: nothing attaches); answers the
// function it replaces.
AgentModuleCreateFunction SetAgentModuleCreateFunction(AgentModuleStep step, AgentModuleCreateFunction function);

// The usual create function of a module: when the agent (with a node)
// inherits moduleProps, a new T is given the agent (T::SetAgent binds its
// keys) and hung on the agent's node under the empty name.
template <class T>
void AttachModuleObject(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  auto* object = new T;
  object->SetAgent(Ptr<Agent>(agent));
  if (!agent->GetNode()->AddObjData(object, Symbol())) delete object;
}
