// Sound3dInstance: the agent module that plays a sound file in 3D from the
// agent's property keys ("Sound3d: Filename", "Sound3d: Play", ...). An agent
// whose property set has "module_sound_3d.prop" among its parents gets one,
// attached to its node as object data under the empty name.
//
// Each key's callback stores its value and raises the instance's pending
// change (SoundGenericPlaybackModule.h): 1 re-applies volume, pitch and the
// 3D distances to the playing sounds, 2 re-evaluates whether it plays, 3
// stops what plays and starts again. "Sound3d: Draw Min/Max Spheres" raises
// nothing. The sound frame's 3D driver (UpdateGenericPlaybackModules) does
// the work. The stream choice travels with each play, never into the shared
// SoundData.
//
// Ownership: the agent's node owns the instance; the instance holds its
// agent and the controllers of the sounds it started. Threads: main thread.
#pragma once

#include <cstdint>

#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundGenericPlaybackModule.h"
#include "sound/SoundSystem.h"

class Agent;
class PropertySet;
class ResourceConcreteLocation;
class SoundData;

class Sound3dInstance : public SoundGenericPlaybackModuleInstance<Sound3dInstance> {
 public:
  static constexpr const char* kModuleFileName = "module_sound_3d.prop";
  static constexpr const char* kParamsFileName = "module_sound_3d_params.prop";

  // Makes and attaches an instance when the agent's properties have the
  // module's property set among their parents at any depth.
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Writes "module_sound_3d_params.prop" and "module_sound_3d.prop" (its child).
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);

  explicit Sound3dInstance(Agent* agent);   // pending at level 3; reads every key once
  ~Sound3dInstance();

  // The generic driver's hooks.
  void GetPlayResource(SoundSystem::AudioResource& out);       // kind 1, the sound file
  void PreparePlayParams(SoundSystem::PlayParams& params);     // plays in 3D, streamed as "Sound3d: Stream" says
  void ApplyChannelParameters(const ControllerEntry& entry);   // 3D distances, then pitch

  // Key callbacks.
  void SetFilename(const Handle<SoundData>& sound);   // level 3
  void SetPlay(bool play);                            // level 2
  void SetLoop(bool loop);                            // level 2
  void SetStream(bool stream);                        // level 2
  void SetVolume(float volume);                       // level 1
  void SetPitch(float pitch);                         // level 1
  void SetMinDistance(float distance);                // level 1
  void SetMaxDistance(float distance);                // level 1
  void SetDrawSpheres(bool draw);                     // nothing raised

  bool mbDrawSpheres = false;
  Handle<SoundData> mhSound;
  bool mbStream = false;
  float mMinDistance = 5.0f;
  float mMaxDistance = 30.0f;
  float mPitch = 1.0f;
};

template <> struct MetaTypeName<Sound3dInstance> { static constexpr MetaName kName{"Sound3dInstance"}; };
// No New (instances come from CreateIfKeyed only); Construct and copy do nothing.
template <> struct MetaBuilder<Sound3dInstance> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
