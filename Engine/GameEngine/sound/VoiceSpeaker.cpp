// The voice speaker (VoiceSpeaker.h).
#include "sound/VoiceSpeaker.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "chore/Chore.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSystem.h"

namespace {

// The setter's parameter type A has to match the type stored under the key. The callback carries
// the module pointer, by which the destructor later takes it off again with RemoveAllCallbacks.
template <class A>
void Bind(PropertySet* props, const Symbol& key, VoiceSpeaker* module, void (VoiceSpeaker::*method)(A)) {
  props->AddKeyCallback(key, new TypedMethodImpl<VoiceSpeaker, A>(module, method));
}

// No agent gives the empty Symbol. Loads and unloads both name their owner through this helper, so
// they agree while the agent stays the same.
Symbol OwnerOf(const Ptr<Agent>& agent) { return agent ? agent->GetNameSymbol() : Symbol(); }

}  // namespace

// mSoundBanks is left out because the copy has loaded none: its destructor would otherwise unload
// banks the source still holds. No callbacks are bound until SetAgent runs on the copy.
VoiceSpeaker::VoiceSpeaker(const VoiceSpeaker& other)
    : mpAgent(other.mpAgent), mDialogEvent(other.mDialogEvent), m3DDialogEvent(other.m3DDialogEvent) {}

// Banks go first, while mpAgent still supplies the owner name; then the callbacks, so that a later
// key change cannot call into a destroyed object.
VoiceSpeaker::~VoiceSpeaker() {
  if (!mSoundBanks.empty()) {
    if (SoundSystem* system = SoundSystem::Get()) {
      const Symbol owner = OwnerOf(mpAgent);
      for (const FileName<SoundEventBankDummy>& bank : mSoundBanks) system->UnloadDialogSoundBank(owner, bank.GetFileName());
    }
  }
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpAgent = nullptr;
}

void VoiceSpeaker::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<VoiceSpeaker>(agent, moduleProps);
}

void VoiceSpeaker::SetAgent(const Ptr<Agent>& agent) {
  // Set before the callbacks run, since SetSoundBanks takes the bank owner's name from it.
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  Bind<const SoundEventName<2>&>(props, SoundKeys::kVoiceSpeakerDialogEvent, this, &VoiceSpeaker::SetDialogEvent);
  Bind<const SoundEventName<2>&>(props, SoundKeys::kVoiceSpeaker3dDialogEvent, this, &VoiceSpeaker::Set3DDialogEvent);
  Bind<const BankSet&>(props, SoundKeys::kVoiceSpeakerSoundBanks, this, &VoiceSpeaker::SetSoundBanks);
  // Runs the setters just bound, so values already in the properties take effect without waiting
  // for a change.
  props->CallCallbacks(this);
}

// Only the difference reaches the sound system: going from {A, B} to {B, C} unloads A, loads C and
// leaves B alone.
void VoiceSpeaker::SetSoundBanks(const BankSet& banks) {
  if (&banks == &mSoundBanks) return;
  std::vector<FileName<SoundEventBankDummy>> removed, added;
  std::set_difference(mSoundBanks.begin(), mSoundBanks.end(), banks.begin(), banks.end(), std::back_inserter(removed),
                      mSoundBanks.key_comp());
  std::set_difference(banks.begin(), banks.end(), mSoundBanks.begin(), mSoundBanks.end(), std::back_inserter(added),
                      mSoundBanks.key_comp());
  if (SoundSystem* system = SoundSystem::Get()) {
    const Symbol owner = OwnerOf(mpAgent);
    for (const FileName<SoundEventBankDummy>& bank : removed) system->UnloadDialogSoundBank(owner, bank.GetFileName());
    for (const FileName<SoundEventBankDummy>& bank : added) system->LoadDialogSoundBank(owner, bank.GetFileName());
  }
  mSoundBanks = banks;
}

// Writes defaults, empty events and no banks, under the three keys; the current values of this
// object are not used.
bool VoiceSpeaker::WriteModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const SoundEventName<2> none;
  const BankSet noBanks;
  set.SetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeakerDialogEvent, &none, true);
  set.SetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeaker3dDialogEvent, &none, true);
  set.SetKeyValue<BankSet>(SoundKeys::kVoiceSpeakerSoundBanks, &noBanks, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

Symbol GetVoiceSpeakerDialogEvent(Agent* agent, ChoreResource* resource) {
  if (!agent || !AgentHasModule(agent, eModule_VoiceSpeaker)) return Symbol();
  PropertySet* props = agent->GetAgentProperties();
  if (!props) return Symbol();
  bool in3d = false;
  if (resource) resource->mResourceProperties.GetKeyValue<bool>(SoundKeys::kDataPlayIn3dOnChoreAgent, &in3d, 1);
  SoundEventName<2> chosen;
  props->GetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeakerDialogEvent, &chosen, 1);
  SoundEventName<2> event3d;
  // The 3D event wins only when the resource asks for it, the key is found and the event is not
  // empty; otherwise the plain dialog event stays.
  if (in3d && props->GetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeaker3dDialogEvent, &event3d, 1) &&
      !event3d.IsEmpty()) {
    chosen = event3d;
  }
  return chosen.mEventGuid;
}

void MetaBuilder<VoiceSpeaker>::BuildTypeDescription(MetaClassDescription& d) {
  // Sized for the one member added below; static, so the array outlives the call.
  static MetaMemberDescription sMembers[1];
  MetaMemberList<VoiceSpeaker>(d, sMembers).Add("mpAgent", &VoiceSpeaker::mpAgent);
}
