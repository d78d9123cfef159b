// SoundEventEmitterInstance: the agent module ("module_soundevent_emitter.prop")
// that plays a sound event at its agent, or a legacy sound file when no
// event is named, while "Sound Event Emitter - Play" is set. The generic
// playback module (SoundGenericPlaybackModule.h) starts, restarts and
// adjusts it; this class gives its keys and hooks.
//
// Every float key of the agent's properties (parents included) other than
// the emitter's volume and its two legacy distances is sent to the playing
// event as an event parameter of the key's name on each parameter update,
// and a change of such a key causes an update. The legacy sound's stream
// choice travels with each play, never into the shared SoundData.
//
// Ownership: the agent's node owns the instance (object data, empty name).
// Threads: main thread.
#pragma once

#include <vector>

#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundModuleKeys.h"
#include "sound/SoundEventName.h"
#include "sound/SoundGenericPlaybackModule.h"
#include "sound/SoundSystem.h"

class Agent;
class ResourceConcreteLocation;
class SoundData;

class SoundEventEmitterInstance : public SoundGenericPlaybackModuleInstance<SoundEventEmitterInstance> {
 public:
  static constexpr const char* kModuleFileName = "module_soundevent_emitter.prop";

  // Writes "module_soundevent_emitter.prop" with its ten keys' defaults.
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundEventEmitterInstance(Agent* agent);   // pending at level 3; reads every key once
  ~SoundEventEmitterInstance();

  // No event is named and the legacy sound is in memory.
  bool UsesLegacySound();

  // The generic driver's hooks.
  void GetPlayResource(SoundSystem::AudioResource& out);       // the event (kind 2), else the legacy sound (kind 1)
  void PreparePlayParams(SoundSystem::PlayParams& params);     // legacy: 3D and stream flags
  void ApplyChannelParameters(const ControllerEntry& entry);   // float keys as event parameters, then distances

  // Key callbacks.
  void SetEventName(const SoundEventName<0>& name);   // level 3
  void SetLegacySound(const Handle<SoundData>& sound);  // level 3
  void SetLegacyPlayIn3d(bool on);                    // level 2
  void SetLegacyStream(bool on);                      // level 2
  void SetLegacyMinDistance(float distance);          // level 1
  void SetLegacyMaxDistance(float distance);          // level 1
  void SetVolume(float volume);                       // level 1
  void SetLooping(bool looping);                      // level 2
  void SetPlay(bool play);                            // level 2
  void SetShow3dSpheres(bool show);                   // nothing
  // A float key sent as an event parameter changed: level 1.
  void OnEventParameterChanged(float value);

  SoundEventName<0> mSoundEvent;
  Handle<SoundData> mhLegacySound;
  bool mbLegacyPlayIn3d = false;
  bool mbLegacyStream = false;
  float mfLegacyMinDistance = 5.0f;
  float mfLegacyMaxDistance = 10.0f;

 private:
  std::vector<PropertySet::KeyInfo*> mKeys;  // the agent's keys, gathered per parameter update
  std::vector<Symbol> mParameterKeys;     // keys whose changes this emitter listens to
};

// The agent set-up's create function: nothing unless moduleProps is a
// parent of the agent's properties (at any depth).
void CreateSoundEventEmitterModule(Agent* agent, const Handle<PropertySet>& moduleProps);

template <> struct MetaTypeName<SoundEventEmitterInstance> {
  static constexpr MetaName kName{"SoundEventEmitterInstance"};
};
// No members; no New, Construct or copy; Delete and Destroy run the destructor.
template <> struct MetaBuilder<SoundEventEmitterInstance> {
  static constexpr const MetaObjectOperations* kObjectOperations = &SoundModuleOperations<SoundEventEmitterInstance>::kTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
