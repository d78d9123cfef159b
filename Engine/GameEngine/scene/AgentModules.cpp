/*
 * Binds one property-set handle to each module file and, when an agent is set up, runs the create
 * functions of the modules its properties inherit from. File names and handles are indexed by
 * AgentModule, create functions by AgentModuleStep, and kStepModules translates from step to
 * module. LoadAgentModuleProps has to run before SetupAgentModules, since AgentHasModule answers
 * false for an unbound handle and nothing would be attached.
 */
#include "scene/AgentModules.h"

#include <array>

#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneInstData.h"
#include "scene/Selectable.h"
#include "scene/Trigger.h"

namespace {

// Indexed by AgentModule, so the order has to match the enum entry for entry. The array size
// catches only a surplus name: a missing one leaves a null pointer at the end, and two swapped
// names bind the wrong files without a compile error.
const char* const kModuleFiles[eModuleCount] = {
    "module_scene.prop",
    "module_light.prop",
    "module_camera.prop",
    "module_selectable.prop",
    "module_skeleton.prop",
    "module_renderable.prop",
    "module_path_to.prop",
    "module_nav_cam.prop",
    "module_text.prop",
    "module_text2.prop",
    "module_rollover.prop",
    "module_trigger.prop",
    "module_dialog.prop",
    "module_footsteps.prop",
    "module_footsteps2.prop",
    "module_walk_animator.prop",
    "module_style.prop",
    "module_cursor.prop",
    "module_lipsync.prop",
    "module_movieplayer.prop",
    "module_sound_3d.prop",
    "module_particleemitter.prop",
    "module_particleaffector.prop",
    "module_soundsnapshot.prop",
    "module_soundevent_emitter.prop",
    "module_sound_ambience_interface.prop",
    "module_sound_listener_interface.prop",
    "module_sound_music_interface.prop",
    "module_sound_reverb_interface.prop",
    "module_sound_sfx_interface.prop",
    "module_voicespeaker.prop",
    "module_viewport.prop",
    "module_after_effect.prop",
    "module_lightprobe.prop",
};

// Indexed by AgentModuleStep. Step and module numbers agree except at 17: the cursor module (17)
// has no step, so step 17 maps to the lip-sync module (18), as step 18 does. From 19, the movie
// player, they agree again, but code should still translate through this table.
const AgentModule kStepModules[eStepCount] = {
    eModule_Scene, eModule_Light, eModule_Camera, eModule_Selectable, eModule_Skeleton, eModule_Renderable,
    eModule_PathTo, eModule_NavCam, eModule_Text, eModule_Text2, eModule_Rollover, eModule_Trigger,
    eModule_Dialog, eModule_Footsteps, eModule_Footsteps2, eModule_WalkAnimator, eModule_Style, eModule_LipSync,
    eModule_LipSync, eModule_MoviePlayer, eModule_Sound3d, eModule_ParticleEmitter, eModule_ParticleAffector,
    eModule_SoundSnapshot, eModule_SoundEventEmitter, eModule_SoundAmbienceInterface,
    eModule_SoundListenerInterface, eModule_SoundMusicInterface, eModule_SoundReverbInterface,
    eModule_SoundSfxInterface, eModule_VoiceSpeaker, eModule_Viewport, eModule_AfterEffect, eModule_LightProbe,
};

Handle<PropertySet> gModuleProps[eModuleCount];

// The scene's own modules. The subsystems above the scene plug theirs in at
// start-up (render, animation, chores and acting, text, particles,
// navigation, the program's rollover), so a program without one of them sets
// agents up without its attachments.
// The sound modules plug in from the sound side (RegisterSoundAgentModules).
// The dialog module's step attaches nothing by design.
constexpr std::array<AgentModuleCreateFunction, eStepCount> MakeSceneCreateFunctions() {
  // The empty braces make every slot null, and SetupAgentModules skips a null step. The order of
  // the assignments below has no effect on the order of set-up, which follows the step numbers.
  std::array<AgentModuleCreateFunction, eStepCount> functions{};
  functions[eStep_Scene] = &SceneInstData::CreateForAgent;
  functions[eStep_Camera] = &Camera::CreateForAgent;
  functions[eStep_Light] = &LightInstance::CreateForAgent;
  functions[eStep_Selectable] = &Selectable::CreateForAgent;
  functions[eStep_Trigger] = &Trigger::CreateForAgent;
  return functions;
}
// Constant-initialised, so a registration made before main finds the table.
constinit std::array<AgentModuleCreateFunction, eStepCount> gCreateFunctions = MakeSceneCreateFunctions();

}  // namespace

void LoadAgentModuleProps() {
  for (int32_t i = 0; i < eModuleCount; ++i) {
    gModuleProps[i].SetObject(ResourceAddress(kModuleFiles[i]));
  }
  // Runs after the loop, so the hook finds all module handles already bound.
  if (auto bind = GetSceneAnimationHooks().mpBindModulePreferences) bind();
}

void ReleaseAgentModuleProps() {
  for (Handle<PropertySet>& handle : gModuleProps) handle.Clear();
}

const char* GetAgentModuleFileName(AgentModule module) {
  return module >= 0 && module < eModuleCount ? kModuleFiles[module] : nullptr;
}

const Handle<PropertySet>& GetAgentModuleProps(AgentModule module) {
  // The function returns a reference, so an out-of-range module needs an empty handle that
  // outlives the call.
  static const Handle<PropertySet> sEmpty;
  return module >= 0 && module < eModuleCount ? gModuleProps[module] : sEmpty;
}

AgentModule GetAgentModuleOfStep(AgentModuleStep step) {
  // eModuleCount stands for no module; passed on to AgentHasModule it gives false, and to
  // GetAgentModuleFileName null.
  return step >= 0 && step < eStepCount ? kStepModules[step] : eModuleCount;
}

bool AgentHasModule(const Agent* agent, AgentModule module) {
  // The range test has to come before gModuleProps is indexed.
  if (!agent || module < 0 || module >= eModuleCount || gModuleProps[module].IsNull()) return false;
  PropertySet* props = agent->GetAgentProperties();
  return props && props->IsMyParent(gModuleProps[module], true);
}

// Returning the old function lets a caller restore it or chain to it. Null means either that the
// step had no function or that it was out of range.
AgentModuleCreateFunction SetAgentModuleCreateFunction(AgentModuleStep step, AgentModuleCreateFunction function) {
  if (step < 0 || step >= eStepCount) return nullptr;
  AgentModuleCreateFunction old = gCreateFunctions[step];
  gCreateFunctions[step] = function;
  return old;
}

void SetupAgentModules(Agent* agent) {
  if (!agent) return;
  // Tested at the top of each step, because the code below it works with the raw pointer.
  WeakPtr<Agent> alive(agent);
  for (int32_t step = 0; step < eStepCount; ++step) {
    if (!alive.Get()) return;  // a create function's callback destroyed the agent
    if (step == eStep_Dialog) continue;  // the dialog module gives agents no attachment
    const AgentModule module = kStepModules[step];
    AgentModuleCreateFunction create = gCreateFunctions[step];
    // Membership is tested step by step and not collected beforehand, so a change that one create
    // function makes to the agent's parents counts for the steps after it.
    if (!create || !AgentHasModule(agent, module)) continue;
    create(agent, gModuleProps[module]);
  }
}
