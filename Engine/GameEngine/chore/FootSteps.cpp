// FootSteps (FootSteps.h): keys, foot monitors, the walk-cycle gate, sounds
// in turn with their fallbacks, and the preloads the module holds.
#include "chore/FootSteps.h"

#include <algorithm>
#include <type_traits>

#include "animation/playback/PlaybackController.h"
#include "chore/ChoreSoundHooks.h"
#include "chore/Footsteps2.h"
#include "chore/WalkAnimator.h"
#include "containers/ContainerDescriptions.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using Material = SoundFootsteps::EnumMaterial;
using SoundList = DCArray<Handle<SoundData>>;
using MaterialLists = Map<Material, SoundList>;

// Shortest scaled frame step at which feet are checked. A scene time scale of 0 gives a step of 0,
// so a paused scene makes no footsteps.
constexpr float kMinFrameStep = 0.000001f;

template <class A>
using FootStepsKeyCallback = TypedMethodImpl<FootSteps, A>;

// The type A must fit both the handler and the value stored under the key. The callback holds the
// bare module pointer, which is why the destructor takes the callbacks off the agent's properties.
template <class A>
void Bind(PropertySet* props, const char* key, FootSteps* module, void (FootSteps::*method)(A)) {
  props->AddKeyCallback(Symbol(key), new FootStepsKeyCallback<A>(module, method));
}

// Gives every material in the bank a turn counter at 0. PlayFootstep treats a material without a
// counter as having no sounds, so the two maps must keep the same keys. The address test skips
// copying a map onto itself, but the counters restart either way.
void SetMaterialLists(FootSteps::FootstepBank& bank, const MaterialLists& lists) {
  if (&lists != &bank.mMaterialFootsteps) bank.mMaterialFootsteps = lists;
  bank.mNextMaterialSound.clear();
  for (const auto& [material, list] : bank.mMaterialFootsteps) bank.mNextMaterialSound[material] = 0;
}

// Every loadable sound of the bank, in list order.
void CollectSounds(const FootSteps::FootstepBank& bank, std::vector<Symbol>& out) {
  // The search covers what earlier banks already put into the output, so a sound shared by several
  // lists appears once and gets a single preload request.
  auto add = [&out](const SoundList& list) {
    for (const Handle<SoundData>& sound : list) {
      if (!sound.IsLoaded()) continue;
      const Symbol name = sound.GetObjectName();
      if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
  };
  add(bank.mSounds);
  for (const auto& [material, list] : bank.mMaterialFootsteps) add(list);
}

}  // namespace

void MetaBuilder<FootSteps>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<FootSteps> members(d, sMembers);
  members.Add("mpAgent", &FootSteps::mpAgent);
}

// The held preloads are left out of the copy on purpose: the new module starts with none and makes
// its own requests, so each destructor gives back only what its own module asked for.
FootSteps::FootSteps(const FootSteps& other)
    : Periodic(other),
      mpAgent(other.mpAgent),
      mbUseWalkAnimator(other.mbUseWalkAnimator),
      mbPreload(other.mbPreload),
      mbPreloaded(other.mbPreloaded),
      mBus(other.mBus),
      mVolumeAdjust(other.mVolumeAdjust),
      mMinHeight(other.mMinHeight),
      mMaxHeight(other.mMaxHeight),
      mFootNodes(other.mFootNodes),
      mDefaultBank(other.mDefaultBank),
      mSelectedBank(other.mSelectedBank),
      mBanks(other.mBanks),
      mMonitors(other.mMonitors) {
  if (mbPreloaded) SyncPreloads();
}

// The agent reference is dropped last because its property set is needed to remove the callbacks.
// Each held sound is released once, matching the single request made for it in SyncPreloads.
FootSteps::~FootSteps() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  if (auto release = GetChoreSoundHooks().mpReleaseSoundDataPreload) {
    for (const Symbol& sound : mPreloadedSounds) release(sound);
  }
  mPreloadedSounds.clear();
  mMonitors.clear();
  mpAgent = nullptr;
}

void FootSteps::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<FootSteps>(agent, moduleProps);
}

// These key names and value types must match the ones bound in SetAgent, or a handler would never
// see its value. The two heights leave a gap between landing and lifting, which UpdateMonitor
// relies on.
void FootSteps::FillModuleProperties(PropertySet& set) {
  const DCArray<String> noNodes;
  const SoundList noSounds;
  const MaterialLists noLists;
  const float volume = 0.9f, minHeight = 0.05f, maxHeight = 0.075f;
  const bool yes = true, no = false;
  const Symbol none;
  const Map<Symbol, FootstepBank> noBanks;
  set.SetKeyValue<DCArray<String>>(Symbol("Footsteps - Foot Nodes"), &noNodes, true);
  set.SetKeyValue<SoundList>(Symbol("Footsteps - Sound files"), &noSounds, true);
  set.SetKeyValue<MaterialLists>(Symbol("Footsteps - Material Sound files"), &noLists, true);
  set.SetKeyValue<float>(Symbol("Footsteps - Volume Adjust"), &volume, true);
  set.SetKeyValue<float>(Symbol("Footsteps - Min Height"), &minHeight, true);
  set.SetKeyValue<float>(Symbol("Footsteps - Max Height"), &maxHeight, true);
  set.SetKeyValue<bool>(Symbol("Footsteps - Use Walk Animator"), &yes, true);
  set.SetKeyValue<bool>(Symbol("Footsteps - Preload"), &no, true);
  set.SetKeyValue<Symbol>(Symbol("Footsteps - Bus"), &none, true);
  set.SetKeyValue<Symbol>(Symbol("Footsteps - Selected Footstep Bank"), &none, true);
  set.SetKeyValue<Map<Symbol, FootstepBank>>(Symbol("Footsteps - Footstep Banks"), &noBanks, true);
}

bool FootSteps::WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleProperties(set);
  return WritePropertySetToLocation(location, String("module_footsteps.prop"), set);
}

// Every handler is bound before the callbacks are run, so the module takes its state from the
// agent's properties through the same path as later changes. The order of the height and foot node
// keys does not matter: new monitors copy the current heights, and the height handlers also update
// existing monitors.
void FootSteps::SetAgent(const Ptr<Agent>& agent) {
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  Bind<const SoundList&>(props, "Footsteps - Sound files", this, &FootSteps::OnSoundFiles);
  Bind<const MaterialLists&>(props, "Footsteps - Material Sound files", this, &FootSteps::OnMaterialSoundFiles);
  Bind<float>(props, "Footsteps - Volume Adjust", this, &FootSteps::StoreVolumeAdjust);
  Bind<float>(props, "Footsteps - Min Height", this, &FootSteps::OnMinHeight);
  Bind<float>(props, "Footsteps - Max Height", this, &FootSteps::OnMaxHeight);
  Bind<bool>(props, "Footsteps - Use Walk Animator", this, &FootSteps::StoreUseWalkAnimator);
  Bind<bool>(props, "Footsteps - Preload", this, &FootSteps::SetPreload);
  Bind<const DCArray<String>&>(props, "Footsteps - Foot Nodes", this, &FootSteps::OnFootNodes);
  Bind<const Symbol&>(props, "Footsteps - Bus", this, &FootSteps::StoreBus);
  Bind<const Symbol&>(props, "Footsteps - Selected Footstep Bank", this, &FootSteps::StoreSelectedBank);
  Bind<const Map<Symbol, FootstepBank>&>(props, "Footsteps - Footstep Banks", this, &FootSteps::OnFootstepBanks);
  props->CallCallbacks(this);
}

// --- Sound lists and preloading -------------------------------------------------------------------

void FootSteps::OnSoundFiles(const SoundList& sounds) {
  if (&sounds != &mDefaultBank.mSounds) mDefaultBank.mSounds = sounds;
  // Passing the current flag back leaves the setting alone but brings the held preloads into line
  // with the new list. The turn counter is not reset here; PlayFootstep wraps it if the new list
  // is shorter.
  SetPreload(mbPreload);
}

void FootSteps::OnMaterialSoundFiles(const MaterialLists& sounds) {
  SetMaterialLists(mDefaultBank, sounds);
  SetPreload(mbPreload);
}

void FootSteps::OnFootstepBanks(const Map<Symbol, FootstepBank>& banks) {
  if (&banks != &mBanks) {
    mBanks.clear();
    for (const auto& [name, bank] : banks) {
      // The map was cleared, so each bank is built anew and its sounds start their turns from the
      // beginning.
      FootstepBank& mine = mBanks[name];
      mine.mSounds = bank.mSounds;
      SetMaterialLists(mine, bank.mMaterialFootsteps);
    }
  }
  SetPreload(mbPreload);
}

// Once preloading has been on, mbPreloaded stays set, so later list changes still release dropped
// sounds. Switching preloading off stops new requests but keeps those already held for sounds that
// are still listed.
void FootSteps::SetPreload(bool preload) {
  mbPreload = preload;
  if (preload) mbPreloaded = true;
  if (mbPreloaded) SyncPreloads();
}

// Compares the sounds listed in all banks with those held and sends only the differences. With A
// and B held and B and C listed, A is released, C is requested and B is left untouched.
void FootSteps::SyncPreloads() {
  std::vector<Symbol> listed;
  CollectSounds(mDefaultBank, listed);
  for (const auto& [name, bank] : mBanks) CollectSounds(bank, listed);
  const ChoreSoundHooks& sound = GetChoreSoundHooks();
  // Dropped sounds are released even while preloading is off.
  std::erase_if(mPreloadedSounds, [&](const Symbol& held) {
    if (std::find(listed.begin(), listed.end(), held) != listed.end()) return false;
    if (sound.mpReleaseSoundDataPreload) sound.mpReleaseSoundDataPreload(held);
    return true;
  });
  if (!mbPreload) return;
  for (const Symbol& name : listed) {
    if (std::find(mPreloadedSounds.begin(), mPreloadedSounds.end(), name) != mPreloadedSounds.end()) continue;
    if (sound.mpPreloadSoundData) sound.mpPreloadSoundData(name);
    mPreloadedSounds.push_back(name);
  }
}

// --- Feet ------------------------------------------------------------------------------------------

void FootSteps::OnFootNodes(const DCArray<String>& names) {
  if (&names != &mFootNodes) mFootNodes = names;
  // Monitors are rebuilt from nothing, so the landing state of the old feet is lost. Without an
  // agent node the names are kept but no foot is watched, and a name that matches no node is
  // skipped.
  mMonitors.clear();
  Agent* agent = mpAgent.get();
  if (!agent || !agent->GetNode()) return;
  const Transform& world = agent->GetWorldTransform();
  for (const String& name : mFootNodes) {
    Node* node = agent->FindNode(Symbol(name.c_str()));
    if (!node) continue;
    FootStepMonitor monitor;
    monitor.mpNode = node;
    monitor.mMinHeight = mMinHeight;
    monitor.mMaxHeight = mMaxHeight;
    // The position is taken relative to the agent and turned by the inverse of its rotation, so
    // the height is measured along the agent's own up axis from its origin, wherever it stands.
    monitor.mLastPos = Quaternion::RotateVector(node->GetGlobalTransform().mTrans - world.mTrans, world.mRot.Conjugate());
    mMonitors.push_back(monitor);
  }
}

void FootSteps::OnMinHeight(float h) {
  mMinHeight = h;
  for (FootStepMonitor& m : mMonitors) m.mMinHeight = h;
}

void FootSteps::OnMaxHeight(float h) {
  mMaxHeight = h;
  for (FootStepMonitor& m : mMonitors) m.mMaxHeight = h;
}

void FootSteps::Update() { UpdateWith(FrameTimer::Get().GetFrameTime()); }

void FootSteps::UpdateWith(float frameTime) {
  bool down = false;
  // The |= operator evaluates its right side every time, so each monitor is updated even after one
  // foot has landed; a short-circuiting || would leave the others stale. Two feet landing in one
  // frame still make one sound.
  for (FootStepMonitor& monitor : mMonitors) down |= UpdateMonitor(monitor, frameTime);
  if (down) PlayFootstep(mSelectedBank, Footsteps2::GetMaterialUnder(mpAgent.get()));
}

// Returns true only in the frame in which the foot goes from up to down.
bool FootSteps::UpdateMonitor(FootStepMonitor& monitor, float frameTime) {
  Node* foot = monitor.mpNode.get();
  Agent* agent = mpAgent.get();
  if (!foot || !agent || !agent->GetNode()) return false;
  Scene* scene = agent->GetScene();
  const float scale = scene ? scene->mTimeScale : 1.0f;
  // Written as a negated comparison so that a NaN step is refused as well.
  if (!(frameTime * scale >= kMinFrameStep)) return false;
  if (mbUseWalkAnimator) {
    if (WalkAnimator* walk = WalkAnimator::FindOn(agent)) {
      PlaybackController* forward = walk->mpForwardController.get();
      // Leaving here keeps the foot's up or down state as it was, so a closed gate neither lands
      // nor lifts it. An agent without a WalkAnimator is not gated.
      if (!forward || !(forward->mEffectiveContribution >= kWalkGate)) return false;
    }
  }
  const Transform& world = agent->GetWorldTransform();
  const Vector3 p = Quaternion::RotateVector(foot->GetGlobalTransform().mTrans - world.mTrans, world.mRot.Conjugate());
  bool landed = false;
  // Two thresholds keep a foot hovering near the ground from sounding repeatedly. With 0.05 and
  // 0.075, a foot sinking to 0.04 lands, stays down at 0.06, lifts at 0.08, and must drop below
  // 0.05 again for the next step.
  if (monitor.mbDown) {
    if (p.y > monitor.mMaxHeight) monitor.mbDown = false;
  } else if (p.y < monitor.mMinHeight) {
    monitor.mbDown = true;
    landed = true;
  }
  monitor.mLastPos = p;
  return landed;
}

// --- Playing ---------------------------------------------------------------------------------------

void FootSteps::PlayFootstep(const Symbol& bankName, Material material) {
  Symbol name = bankName;
  // The longest fallback takes four passes, within the limit: an unknown bank leads to the default
  // bank, a material missing there to the selected bank with the default material, and if that
  // bank is unknown too, to the default bank's plain list.
  for (int32_t pass = 0; pass < 6; ++pass) {
    FootstepBank* bank = &mDefaultBank;
    if (!(name == Symbol::EmptySymbol)) {
      auto found = mBanks.find(name);
      if (found == mBanks.end()) {
        // An unknown bank name falls back to the default bank but keeps the material.
        name = Symbol();
        continue;
      }
      bank = &found->second;
    }
    const bool isDefault = material.mVal == Material::eDefault;
    SoundList* list = &bank->mSounds;
    int32_t* next = &bank->mNextSound;
    if (isDefault) {
      // The default material is the last resort, so an empty plain list ends the search in
      // silence, even in a named bank.
      if (list->GetSize() == 0) return;
    } else {
      auto sounds = bank->mMaterialFootsteps.find(material);
      auto index = bank->mNextMaterialSound.find(material);
      if (sounds == bank->mMaterialFootsteps.end() || sounds->second.GetSize() == 0 ||
          index == bank->mNextMaterialSound.end()) {
        name = mSelectedBank;
        material = Material(Material::eDefault);
        continue;
      }
      list = &sounds->second;
      next = &index->second;
    }
    // The first step that finds a list turns preloading on for all banks. This leaves the banks
    // themselves unchanged, so the list and counter pointers stay valid.
    if (!mbPreload) SetPreload(true);
    const Handle<SoundData>* chosen = nullptr;
    const int32_t count = list->GetSize();
    for (int32_t attempt = 0; attempt <= count && !chosen; ++attempt) {
      // The counter may equal the list size or exceed a shortened list, and then wraps to 0. With
      // three sounds and a counter of 2, entry 2 is tried and 3 is stored, so the next try takes
      // entry 0. Entries that cannot be loaded are passed over, and the loop runs long enough to
      // try each one.
      const int32_t i = (*next >= count || *next < 0) ? 0 : *next;
      *next = i + 1;
      if ((*list)[i].IsLoaded()) chosen = &(*list)[i];
    }
    if (chosen) {
      // The turn has already advanced, even when no sound system has filled the hook.
      if (auto play = GetChoreSoundHooks().mpPlaySoundData) {
        play(chosen->GetObjectName(), mpAgent ? mpAgent->GetScene() : nullptr, mBus, mVolumeAdjust);
      }
      return;
    }
    // A material whose sounds all fail to load gets one more chance with the selected bank's plain
    // list; the default material has nothing further to try.
    if (isDefault) return;
    name = mSelectedBank;
    material = Material(Material::eDefault);
  }
}
