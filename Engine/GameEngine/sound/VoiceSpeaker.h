// VoiceSpeaker: the agent module ("module_voicespeaker.prop") that says how
// an agent's dialog lines sound: the dialog event its lines play through
// (and the one for lines played in 3D on the chore's agent), and the dialog
// sound banks the agent speaks from. The banks are loaded while the agent
// names them, with the agent's name as their owner. Chores ask
// GetVoiceSpeakerDialogEvent for the event of a line.
//
// Ownership: the agent's node holds the module as object data under the
// empty name. Threads: main thread.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/Set.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/FileName.h"
#include "sound/SoundEventBankDummy.h"
#include "sound/SoundEventName.h"

class Agent;
class ChoreResource;
class PropertySet;
class ResourceConcreteLocation;

class VoiceSpeaker {
 public:
  using BankSet = Set<FileName<SoundEventBankDummy>>;

  VoiceSpeaker() = default;
  // A copy names the same agent and events and no banks: only a bound
  // module loads banks.
  VoiceSpeaker(const VoiceSpeaker& other);
  VoiceSpeaker& operator=(const VoiceSpeaker&) = delete;
  ~VoiceSpeaker();  // unloads the banks it loaded, then removes its key callbacks

  // The module's create function: attaches a bound speaker to an agent that
  // inherits "module_voicespeaker.prop".
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Binds the three keys on the agent's properties and takes their values.
  void SetAgent(const Ptr<Agent>& agent);
  static bool WriteModuleProps(const Ptr<ResourceConcreteLocation>& location);
  static constexpr const char* kModuleFileName = "module_voicespeaker.prop";

  void SetDialogEvent(const SoundEventName<2>& name) { mDialogEvent = name; }
  void Set3DDialogEvent(const SoundEventName<2>& name) { m3DDialogEvent = name; }
  // Unloads the banks that left the set, in order, then loads the new ones.
  void SetSoundBanks(const BankSet& banks);

  Ptr<Agent> mpAgent;
  SoundEventName<2> mDialogEvent;
  SoundEventName<2> m3DDialogEvent;
  BankSet mSoundBanks;
};

// The GUID Symbol of the dialog event through which the agent speaks the
// line that the chore resource holds: the agent's 3D dialog event when the
// track plays in 3D on its agent and the agent names one, else its dialog
// event; the empty Symbol when the agent has no voice speaker (its lines are
// plain voice files).
Symbol GetVoiceSpeakerDialogEvent(Agent* agent, ChoreResource* resource);

template <> struct MetaTypeName<VoiceSpeaker> { static constexpr MetaName kName{"VoiceSpeaker"}; };
// The agent it speaks for as its one described member; the five object
// operations.
template <> struct MetaBuilder<VoiceSpeaker> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
