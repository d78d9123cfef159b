// Footsteps2 (Footsteps2.h): keys, foot monitors, the material under the
// agent and the bank and material fallbacks.
#include "chore/Footsteps2.h"

#include <type_traits>

#include "chore/ChoreNavigationHooks.h"
#include "chore/ChoreSoundHooks.h"
#include "containers/ContainerDescriptions.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Smallest scaled frame step on which feet are checked. With a time scale of 0 the step is 0, so
// the monitors keep their state until time runs again.
constexpr float kMinFrameStep = 0.000001f;

template <class A>
using FootstepsKeyCallback = TypedMethodImpl<Footsteps2, A>;

// The callback carries the module as its target, which is what lets the destructor take out all of
// the module's callbacks with one call.
template <class A>
void Bind(PropertySet* props, const char* key, Footsteps2* module, void (Footsteps2::*method)(A)) {
  props->AddKeyCallback(Symbol(key), new FootstepsKeyCallback<A>(module, method));
}

}  // namespace

void MetaBuilder<Footsteps2>::BuildTypeDescription(MetaClassDescription&) {}

Footsteps2::~Footsteps2() {
  if (mpAgent) {
    // The callbacks hold a plain pointer to this module, so they have to go before it does;
    // otherwise a later key change would call into a dead object.
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mMonitors.clear();
  mpAgent = nullptr;
}

void Footsteps2::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<Footsteps2>(agent, moduleProps);
}

void Footsteps2::FillModuleProperties(PropertySet& set) {
  // These match the member defaults in the class, so a module without bound properties behaves
  // like one with untouched keys. The key names below must stay the same as in SetAgent.
  const float minHeight = 0.05f, maxHeight = 0.075f, volume = 1.0f;
  const Symbol none;
  const DCArray<Symbol> noNodes;
  const FootstepBank noBank;
  const Map<Symbol, FootstepBank> noBanks;
  set.SetKeyValue<float>(Symbol("Footsteps2 - Min Height"), &minHeight, true);
  set.SetKeyValue<float>(Symbol("Footsteps2 - Max Height"), &maxHeight, true);
  set.SetKeyValue<float>(Symbol("Footsteps2 - Volume"), &volume, true);
  set.SetKeyValue<Symbol>(Symbol("Footsteps2 - Selected Footstep Bank"), &none, true);
  set.SetKeyValue<DCArray<Symbol>>(Symbol("Footsteps2 - Foot Nodes"), &noNodes, true);
  set.SetKeyValue<FootstepBank>(Symbol("Footsteps2 - Default Footstep Bank"), &noBank, true);
  set.SetKeyValue<Map<Symbol, FootstepBank>>(Symbol("Footsteps2 - Footstep Banks"), &noBanks, true);
}

bool Footsteps2::WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleProperties(set);
  return WritePropertySetToLocation(location, String("module_footsteps2.prop"), set);
}

void Footsteps2::SetAgent(const Ptr<Agent>& agent) {
  // Set before the callbacks run, since OnFootNodes looks its nodes up on mpAgent. Without an
  // agent or properties nothing is bound and the member defaults stay in force.
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  Bind<float>(props, "Footsteps2 - Min Height", this, &Footsteps2::StoreMinHeight);
  Bind<float>(props, "Footsteps2 - Max Height", this, &Footsteps2::StoreMaxHeight);
  Bind<float>(props, "Footsteps2 - Volume", this, &Footsteps2::StoreVolume);
  Bind<const Symbol&>(props, "Footsteps2 - Selected Footstep Bank", this, &Footsteps2::StoreSelectedBank);
  Bind<const DCArray<Symbol>&>(props, "Footsteps2 - Foot Nodes", this, &Footsteps2::OnFootNodes);
  Bind<const FootstepBank&>(props, "Footsteps2 - Default Footstep Bank", this, &Footsteps2::OnDefaultBank);
  Bind<const Map<Symbol, FootstepBank>&>(props, "Footsteps2 - Footstep Banks", this, &Footsteps2::OnBanks);
  props->CallCallbacks(this);
}

void Footsteps2::OnFootNodes(const DCArray<Symbol>& names) {
  // The test allows a call with mFootNodes itself, to rebuild the monitors from the stored names.
  if (&names != &mFootNodes) mFootNodes = names;
  mMonitors.clear();
  if (!mpAgent) return;
  for (const Symbol& name : mFootNodes) {
    // A name without a node is skipped, so there can be fewer monitors than names; a name listed
    // twice gives two monitors and two sounds per step. Rebuilding puts every foot back to down.
    if (Node* node = mpAgent->FindNode(name)) mMonitors.push_back(FootMonitor{Ptr<Node>(node), true});
  }
}

void Footsteps2::OnBanks(const Map<Symbol, FootstepBank>& banks) {
  if (&banks != &mBanks) mBanks = banks;
}

SoundFootsteps::EnumMaterial Footsteps2::GetMaterialUnder(Agent* agent) {
  // The hook is optional; without it every step uses the "Default" material.
  if (auto under = GetChoreNavigationHooks().mpGetMaterialUnder) return under(agent);
  return SoundFootsteps::EnumMaterial(SoundFootsteps::EnumMaterial::eDefault);
}

void Footsteps2::Update() { UpdateWith(FrameTimer::Get().GetFrameTime()); }

void Footsteps2::UpdateWith(float frameTime) {
  for (FootMonitor& monitor : mMonitors) UpdateMonitor(monitor, frameTime);
}

void Footsteps2::UpdateMonitor(FootMonitor& monitor, float frameTime) {
  Node* foot = monitor.mpNode.get();
  Agent* agent = mpAgent.get();
  if (!foot || !agent || !agent->GetNode()) return;
  Scene* scene = agent->GetScene();
  const float scale = scene ? scene->mTimeScale : 1.0f;
  // Written as a negated comparison so that a NaN step is refused as well.
  if (!(frameTime * scale >= kMinFrameStep)) return;
  const Vector3 footPosition = foot->GetGlobalTransform().mTrans;
  const Transform& world = agent->GetWorldTransform();
  // Height of the foot along the agent's own up axis, so ground level and slope don't matter. For
  // an upright agent at y = 10 and a foot at y = 10.03, h is 0.03.
  const float h = Quaternion::RotateVector(footPosition - world.mTrans, world.mRot.Conjugate()).y;
  // Two thresholds keep a jittering foot from sounding repeatedly. With 0.05 and 0.075, a foot at
  // 0.08 becomes up, at 0.06 nothing changes, at 0.04 it lands and plays; it must pass 0.075 again
  // before the next sound.
  if (monitor.mbDown) {
    if (h > mMaxHeight) monitor.mbDown = false;
  } else if (h < mMinHeight) {
    monitor.mbDown = true;
    PlayFootstep(footPosition, mSelectedBank, GetMaterialUnder(agent));
  }
}

void Footsteps2::PlayFootstep(const Vector3& position, const Symbol& bankName, SoundFootsteps::EnumMaterial material) {
  Symbol name = bankName;
  // Each pass either plays, stops, or moves to the default bank or the
  // default material; two fallbacks at most reach a request that cannot
  // fall back further.
  for (int32_t pass = 0; pass < 6; ++pass) {
    const FootstepBank* bank = &mDefaultBank;
    // An empty name stands for the default bank. Longest chain: an unknown bank with a material
    // the default bank lacks goes to the default bank, then to the selected bank with "Default",
    // then, if that one is unknown too, to the default bank's own event on the fourth pass.
    if (!(name == Symbol::EmptySymbol)) {
      auto found = mBanks.find(name);
      if (found == mBanks.end()) {
        name = Symbol();
        continue;
      }
      bank = &found->second;
    }
    const bool isDefault = material.mVal == SoundFootsteps::EnumMaterial::eDefault;
    const SoundEventName<0>* event = &bank->mEventName;
    if (!isDefault) {
      auto found = bank->mMaterialMap.find(material);
      if (found == bank->mMaterialMap.end()) {
        // A missing material retries with the selected bank, even when the caller named another
        // one.
        name = mSelectedBank;
        material = SoundFootsteps::EnumMaterial(SoundFootsteps::EnumMaterial::eDefault);
        continue;
      }
      event = &found->second;
    }
    // An entry that exists but holds an empty event means silence: unlike a missing entry, it
    // doesn't fall back.
    if (event->IsEmpty()) return;
    const ChoreSoundHooks& sound = GetChoreSoundHooks();
    // Without the load hook no event counts as loadable, so nothing plays. "Default" has to return
    // here, because retrying it could repeat the same request.
    if (!sound.mpCanLoadEvent || !sound.mpCanLoadEvent(event->mEventGuid)) {
      if (isDefault) return;
      name = mSelectedBank;
      material = SoundFootsteps::EnumMaterial(SoundFootsteps::EnumMaterial::eDefault);
      continue;
    }
    if (sound.mpPlayEvent) {
      sound.mpPlayEvent(event->mEventGuid, mpAgent ? mpAgent->GetScene() : nullptr, position, mVolume);
    }
    return;
  }
}
