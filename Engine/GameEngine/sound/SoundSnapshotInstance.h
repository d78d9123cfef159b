// SoundSnapshotInstance: the agent module ("module_soundsnapshot.prop") that
// keeps a studio snapshot playing while "Sound Snapshot - Active" is set,
// with "Sound Snapshot - Intensity" as its playback volume. The generic
// playback module (SoundGenericPlaybackModule.h) starts and stops it; a
// snapshot always loops.
//
// Ownership: the agent's node owns the instance (object data, empty name).
// Threads: main thread.
#pragma once

#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundModuleKeys.h"
#include "sound/SoundEventName.h"
#include "sound/SoundGenericPlaybackModule.h"
#include "sound/SoundSystem.h"

class Agent;
class PropertySet;
class ResourceConcreteLocation;

class SoundSnapshotInstance : public SoundGenericPlaybackModuleInstance<SoundSnapshotInstance> {
 public:
  static constexpr const char* kModuleFileName = "module_soundsnapshot.prop";

  // Writes "module_soundsnapshot.prop" with its three keys' defaults.
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundSnapshotInstance(Agent* agent);   // looping, pending at level 3; reads every key once
  ~SoundSnapshotInstance();

  // The generic driver's hooks.
  void GetPlayResource(SoundSystem::AudioResource& out);   // the snapshot (kind 3), or nothing
  void PreparePlayParams(SoundSystem::PlayParams&) {}
  void ApplyChannelParameters(const ControllerEntry&) {}

  // Key callbacks.
  void SetSnapshotEvent(const SoundEventName<1>& name);   // level 3
  void SetIntensity(float intensity);                     // level 1
  void SetActive(bool active);                            // level 2

  SoundEventName<1> mSnapshotEvent;
};

// The agent set-up's create function: nothing unless moduleProps is a
// parent of the agent's properties (at any depth).
void CreateSoundSnapshotModule(Agent* agent, const Handle<PropertySet>& moduleProps);

template <> struct MetaTypeName<SoundSnapshotInstance> { static constexpr MetaName kName{"SoundSnapshotInstance"}; };
// No members; no New, Construct or copy; Delete and Destroy run the destructor.
template <> struct MetaBuilder<SoundSnapshotInstance> {
  static constexpr const MetaObjectOperations* kObjectOperations = &SoundModuleOperations<SoundSnapshotInstance>::kTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
