// SoundSfxInterface: the agent module ("module_sound_sfx_interface.prop")
// that makes its agent the scene's sound-effects interface. It has no keys:
// making it names the agent in the scene's mSfxInterfaceAgent (the last one
// made wins), and destroying it takes the name back while the scene still
// names this agent (another interface agent made later keeps its name).
//
// Ownership: the agent's node owns the object (object data, empty name).
// Threads: main thread.
#pragma once

#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundModuleKeys.h"

class Agent;
class PropertySet;
class ResourceConcreteLocation;

class SoundSfxInterface {
 public:
  static constexpr const char* kModuleFileName = "module_sound_sfx_interface.prop";

  // Writes "module_sound_sfx_interface.prop" (no keys).
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundSfxInterface(Agent* agent);
  ~SoundSfxInterface();
  SoundSfxInterface(const SoundSfxInterface&) = delete;
  SoundSfxInterface& operator=(const SoundSfxInterface&) = delete;

  Ptr<Agent> mpAgent;
};

// The agent set-up's create function: nothing unless moduleProps is a
// parent of the agent's properties (at any depth).
void CreateSoundSfxInterfaceModule(Agent* agent, const Handle<PropertySet>& moduleProps);

template <> struct MetaTypeName<SoundSfxInterface> { static constexpr MetaName kName{"SoundSfxInterface"}; };
// No members; no New, Construct or copy; Delete and Destroy run the destructor.
template <> struct MetaBuilder<SoundSfxInterface> {
  static constexpr const MetaObjectOperations* kObjectOperations = &SoundModuleOperations<SoundSfxInterface>::kTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
