/*
 * Steers a camera agent: it looks at, orbits or tracks a target, follows an animated path or takes
 * a stored scene position. The module is itself an animation: Update writes a transform and a
 * field of view into its two values, and the controller made by SetAgent plays them on the agent's
 * node through the animation manager. Property callbacks feed the settings, some of which are
 * resolved only at the next update. UpdateAll walks the shared module list; each module picks a
 * goal, eases towards it and remembers whether it is still moving.
 */
#include "navigation/NavCam.h"

#include <algorithm>
#include <cmath>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/MemoryPool.h"
#include "handles/ComputedValue.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/Scene.h"

static_assert(sizeof(NavCam) <= kPoolBlockSize_NavCam, "NavCam outgrew its pool block");

namespace {

// Each constructed module is in this list until its destructor runs, including modules made
// through the type description that have no agent.
constinit LinkedList<NavCam, 0> sNavCams;

// The symbols are built on the first call, so no other static initialiser has to run before a key
// is used. The index must be below kKeyCount; it is not checked.
const Symbol& Key(int32_t index) {
  static const Symbol sKeys[NavCam::kKeyCount] = {
      Symbol(NavCam::kKeyNames[0]),  Symbol(NavCam::kKeyNames[1]),  Symbol(NavCam::kKeyNames[2]),
      Symbol(NavCam::kKeyNames[3]),  Symbol(NavCam::kKeyNames[4]),  Symbol(NavCam::kKeyNames[5]),
      Symbol(NavCam::kKeyNames[6]),  Symbol(NavCam::kKeyNames[7]),  Symbol(NavCam::kKeyNames[8]),
      Symbol(NavCam::kKeyNames[9]),  Symbol(NavCam::kKeyNames[10]), Symbol(NavCam::kKeyNames[11]),
      Symbol(NavCam::kKeyNames[12]), Symbol(NavCam::kKeyNames[13]), Symbol(NavCam::kKeyNames[14]),
      Symbol(NavCam::kKeyNames[15]), Symbol(NavCam::kKeyNames[16]), Symbol(NavCam::kKeyNames[17]),
      Symbol(NavCam::kKeyNames[18]), Symbol(NavCam::kKeyNames[19]), Symbol(NavCam::kKeyNames[20]),
      Symbol(NavCam::kKeyNames[21])};
  return sKeys[index];
}

// The order has to match kKeyNames: eKeyTarget is 4 and so selects "NavCam - Target Agent". A new
// key needs an entry here, a name, a symbol in Key and a larger kKeyCount.
enum KeyIndex : int32_t {
  eKeyMode, eKeyHome, eKeyTriggerH, eKeyTriggerV, eKeyTarget, eKeyTargetNode, eKeyTargetOffset, eKeyOrbitOffset,
  eKeyOrbitMin, eKeyOrbitMax, eKeyAnimation, eKeyAnimationTime, eKeyAnimationMinTime, eKeyAnimationMaxTime,
  eKeyDampen, eKeyLocked, eKeyInteresting, eKeyResetOnActivate, eKeyOrbitRelative, eKeyReferenceAgent,
  eKeyConversationDistance, eKeyAlwaysActive,
};

// Update reads both keys from the agent's runtime properties in scene-position mode. The spelling
// is part of the key, so changing a letter would look up a different one.
const Symbol kSceneStartPosition("Scene: Start Position");
const Symbol kSceneStartRotation("Scene: Start Quaterion");

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Polar& p) { return std::isfinite(p.mR) && std::isfinite(p.mTheta) && std::isfinite(p.mPhi); }

// The upper bound is applied last and wins when the bounds cross: Clamp(5, 8, 3) gives 3.
float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

Polar ClampPolar(const Polar& value, const Polar& low, const Polar& high) {
  return Polar(Clamp(value.mR, low.mR, high.mR), Clamp(value.mTheta, low.mTheta, high.mTheta),
               Clamp(value.mPhi, low.mPhi, high.mPhi));
}

// The callback holds a plain pointer to the module, so it must be removed before the module goes
// away; SetAgent does this with RemoveAllCallbacks, and the destructor goes through SetAgent. A
// has to fit the parameter of the method exactly.
template <class A>
void AddCallback(PropertySet* props, int32_t key, NavCam* navCam, void (NavCam::*method)(A)) {
  props->AddKeyCallback(Key(key), new TypedMethodImpl<NavCam, A>(navCam, method));
}

Quaternion AxisAngle(const Vector3& axis, float angle) {
  Quaternion q;
  q.SetRotationVector(axis * angle);
  return q;
}

// The animation's transform value and its additive part, folded: rotation
// value x additive, translation value + value rotation applied to the
// additive translation.
Transform FoldAdditive(const ComputedValue<Transform>& record) {
  Quaternion rotation = record.mValue.mRot;
  if (rotation.LengthSquared() < 1e-12f) rotation = Quaternion();  // only an additive part was written
  Transform out;
  out.mRot = rotation * record.mAdditiveValue.mRot;
  // The additive translation is turned by the base rotation first. With a base translation of (1,
  // 0, 0), a half turn about z and an additive (2, 0, 0), the result is (-1, 0, 0).
  out.mTrans = record.mValue.mTrans + Quaternion::RotateVector(record.mAdditiveValue.mTrans, rotation);
  return out;
}

void SetNodeWorldPosition(Node* node, const Vector3& world) {
  Vector3 local = world;
  if (Node* parent = node->GetParent()) {
    const Transform& p = parent->GetGlobalTransform();
    // Undoes the parent's transform, using the conjugate as the inverse of a unit rotation. With
    // an unrotated parent at (10, 0, 0), world (12, 0, 0) becomes local (2, 0, 0).
    local = Quaternion::RotateVector(world - p.mTrans, p.mRot.Conjugate());
  }
  node->SetLocalPosition(local);
}

}  // namespace

// ----- SingleContributionValue -----------------------------------------------------------------

MetaClassDescription* SingleContributionValue::GetValueType() const { return ::GetTypeDescription<float>(); }

MetaClassDescription* SingleContributionValue::GetTypeDescription() const {
  return ::GetTypeDescription<SingleContributionValue>();
}

void SingleContributionValue::ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) {
  auto& record = *static_cast<ComputedValue<float>*>(pRecord);
  // The value's own weight is multiplied by the caller's, and a null pointer counts as 1: 0.5 and
  // 0.5 give 0.25.
  const float c = mContribution * (contribution ? *contribution : 1.0f);
  if (HasFlags(eAnimValue_Additive)) {
    // An additive value is scaled here, because its record carries a weight of zero and the weight
    // would otherwise be lost. The plain branch leaves the value unscaled and hands the weight on
    // in the record.
    record.mAdditiveValue = c < 0.99999f ? mValue * c : mValue;
    record.mContribution = 0.0f;
  } else {
    record.mValue = mValue;
    record.mContribution = c;
  }
}

void MetaBuilder<SingleContributionValue>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<SingleContributionValue>(d, sMembers)
      .AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
}

// ----- NavCam: module --------------------------------------------------------------------------

const char* const NavCam::kKeyNames[NavCam::kKeyCount] = {
    "NavCam - Mode",
    "NavCam - Home Position",
    "NavCam - Trigger Horizontal Percentage",
    "NavCam - Trigger Vertical Percentage",
    "NavCam - Target Agent",
    "NavCam - Target Agent Node",
    "NavCam - Target Offset",
    "NavCam - Orbit Offset",
    "NavCam - Orbit Min",
    "NavCam - Orbit Max",
    "NavCam - Animation",
    "NavCam - Animation Time",
    "NavCam - Animation Min Time",
    "NavCam - Animation Max Time",
    "NavCam - Dampen",
    "NavCam - Locked",
    "NavCam - Interesting Agents",
    "NavCam - Reset on Activate",
    "NavCam - Orbit Relative",
    "NavCam - Dynamic Conversation Reference Agent",
    "NavCam - Dynamic Conversation Distance",
    "NavCam - Always Active",
};

// Because this operator is noexcept, a null block makes the whole new expression yield null
// without running the constructor.
void* NavCam::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolNavCam, size, "NavCam"); }
void NavCam::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolNavCam, block, size); }

NavCam::NavCam() {
  mMode.mVal = EnumMode::eLookAt;
  mpTransformValue = new SingleValue<Transform>(Transform());
  // The two value names are the ones SetAnimation looks up in the animation being played, so
  // source and output tracks correspond by name.
  mpTransformValue->mName = Symbol("absoluteNode");
  mpTransformValue->SetKind(AnimationManager::eKindMover);
  mpFovValue = new SingleContributionValue;
  mpFovValue->mName = Symbol("Field of View");
  mpFovValue->SetKind(AnimationManager::eKindProperty);
  mpFovValue->mFlags |= AnimationValueInterfaceBase::eAnimValue_Behaviour2;
  // The field of view weighs nothing until SetAnimation finds a track for it and raises this to 1.
  mpFovValue->mContribution = 0.0f;
  AddValue(mpTransformValue);
  AddValue(mpFovValue);
  sNavCams.InsertBefore(nullptr, this);
}

NavCam::~NavCam() {
  // The order matters: SetAnimation deletes the chore instance while the controller it was created
  // on still exists, then SetAgent kills that controller and removes the property callbacks.
  // Leaving the list comes last.
  mpTarget = nullptr;
  SetAnimation(AnimOrChore());
  SetAgent(nullptr);
  sNavCams.Remove(this);
}

LinkedList<NavCam, 0>& NavCam::GetList() { return sNavCams; }

MetaClassDescription* NavCam::GetTypeDescription() { return ::GetTypeDescription<NavCam>(); }

// Does nothing unless the agent has properties, a node and both the camera and the NavCam module.
// Calling it again for the same agent is harmless, since a node that already carries a NavCam is
// left as it is.
void NavCam::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  Node* node = agent ? agent->GetNode() : nullptr;
  if (!props || !node || !moduleProps.GetHandleObjectInfo()) return;
  if (!AgentHasModule(agent, eModule_NavCam) || !AgentHasModule(agent, eModule_Camera)) return;
  if (Mover* mover = node->GetOrCreateObjData<Mover>(Symbol())) {
    // A mover that already has an agent keeps it; only a new or unbound one is bound here.
    if (!mover->GetAgent()) mover->SetAgent(Ptr<Agent>(agent));
  }
  if (AnimationManager* manager = node->GetOrCreateObjData<AnimationManager>(Symbol())) manager->mpAgent = agent;
  if (node->GetObjData<NavCam>(Symbol())) return;
  auto* navCam = new NavCam;
  // Until the node accepts the module this function still owns it, hence the delete on failure.
  // The agent is bound only after the module is attached.
  if (!node->AddObjData(navCam, Symbol())) {
    delete navCam;
    return;
  }
  navCam->SetAgent(Ptr<Agent>(agent));
}

// Gives each of the keys its default, with the value type that the matching callback in SetAgent
// expects; the two places have to change together.
void NavCam::WriteModuleProps(PropertySet& props) {
  EnumMode mode;
  mode.mVal = EnumMode::eLookAt;
  const Vector3 zero;
  const Vector3 offset(0.0f, 0.0f, 0.5f);
  const float trigger = 0.4f, animTime = 0.0f, minTime = 0.0f, maxTime = 1000.0f, dampen = 5.0f, distance = 2.0f;
  const bool off = false, on = true;
  const String empty, lookHere("LookHere"), reference("cam_nav");
  // With these bounds an orbit radius of 0 is raised to 0.0001, so an orbiting camera does not
  // land exactly on the agent it circles.
  const Polar orbit(1.0f, 0.0f, 0.0f), orbitMin(0.0001f, -99999.0f, -99999.0f), orbitMax(9999.0f, 99999.0f, 99999.0f);
  const AnimOrChore animation;
  const DCArray<String> agents;
  props.SetKeyValue<EnumMode>(Key(eKeyMode), &mode, true);
  props.SetKeyValue<Vector3>(Key(eKeyHome), &zero, true);
  props.SetKeyValue<float>(Key(eKeyTriggerH), &trigger, true);
  props.SetKeyValue<float>(Key(eKeyTriggerV), &trigger, true);
  props.SetKeyValue<String>(Key(eKeyTarget), &empty, true);
  props.SetKeyValue<String>(Key(eKeyTargetNode), &lookHere, true);
  props.SetKeyValue<Vector3>(Key(eKeyTargetOffset), &offset, true);
  props.SetKeyValue<Polar>(Key(eKeyOrbitOffset), &orbit, true);
  props.SetKeyValue<Polar>(Key(eKeyOrbitMin), &orbitMin, true);
  props.SetKeyValue<Polar>(Key(eKeyOrbitMax), &orbitMax, true);
  props.SetKeyValue<AnimOrChore>(Key(eKeyAnimation), &animation, true);
  props.SetKeyValue<float>(Key(eKeyAnimationTime), &animTime, true);
  props.SetKeyValue<float>(Key(eKeyAnimationMinTime), &minTime, true);
  props.SetKeyValue<float>(Key(eKeyAnimationMaxTime), &maxTime, true);
  props.SetKeyValue<float>(Key(eKeyDampen), &dampen, true);
  props.SetKeyValue<bool>(Key(eKeyLocked), &off, true);
  props.SetKeyValue<DCArray<String>>(Key(eKeyInteresting), &agents, true);
  props.SetKeyValue<bool>(Key(eKeyResetOnActivate), &on, true);
  props.SetKeyValue<bool>(Key(eKeyOrbitRelative), &off, true);
  props.SetKeyValue<String>(Key(eKeyReferenceAgent), &reference, true);
  props.SetKeyValue<float>(Key(eKeyConversationDistance), &distance, true);
  props.SetKeyValue<bool>(Key(eKeyAlwaysActive), &off, true);
}

// Unbinds from the old agent and then binds to the new one; null only unbinds. The old controller
// is killed and the old callbacks are removed before mpAgent changes, because afterwards the old
// property set could no longer be reached.
void NavCam::SetAgent(const Ptr<Agent>& agent) {
  // Forgets which orbit bounds have arrived, so the new agent's offset is not clamped until both
  // of its own bounds are known.
  mOrbitBoundsState = 0;
  // The local pointer keeps the controller reachable while the member is already null, so nothing
  // reached from Kill finds a dying controller through this module.
  if (Ptr<PlaybackController> controller = mpController) {
    mpController = nullptr;
    controller->Kill();
  }
  if (PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr) props->RemoveAllCallbacks(this);
  mpAgent = agent;
  mpCamera = nullptr;
  if (!agent) return;
  Node* node = agent->GetNode();
  mpCamera = node ? node->GetObjData<Camera>(Symbol()) : nullptr;

  // The controller has to exist before the callbacks are called below: the animation setting gives
  // it a length and plays chore tracks on it, and the time setting clamps against that length.
  mpController = PlaybackController::New();
  if (mpController) {
    mpController->SetName(Symbol(String(agent->GetName().c_str()) + " - Internal NavCam controller"));
    mpController->SetPriority(kControllerPriority);
    mpController->SetLength(1.0f);
    mpController->SetFlag(PlaybackController::eLooping);
    mpController->Stop();
  }
  if (node) mpTransformValue->mValue = node->GetGlobalTransform();
  if (mpAnimFovValue) mpFovValue->mValue = BaseFov();

  if (PropertySet* props = agent->GetAgentProperties()) {
    AddCallback<EnumMode>(props, eKeyMode, this, &NavCam::SetMode);
    AddCallback<const Vector3&>(props, eKeyHome, this, &NavCam::SetHomePos);
    AddCallback<float>(props, eKeyTriggerH, this, &NavCam::SetHorizontalTrigger);
    AddCallback<float>(props, eKeyTriggerV, this, &NavCam::SetVerticalTrigger);
    AddCallback<const String&>(props, eKeyTarget, this, &NavCam::SetTargetAgentName);
    AddCallback<const String&>(props, eKeyTargetNode, this, &NavCam::SetTargetNodeName);
    AddCallback<const Vector3&>(props, eKeyTargetOffset, this, &NavCam::SetTargetOffset);
    AddCallback<AnimOrChore>(props, eKeyAnimation, this, &NavCam::SetAnimationKey);
    AddCallback<float>(props, eKeyAnimationTime, this, &NavCam::SetAnimationTime);
    AddCallback<float>(props, eKeyAnimationMinTime, this, &NavCam::SetAnimationMinTime);
    AddCallback<float>(props, eKeyAnimationMaxTime, this, &NavCam::SetAnimationMaxTime);
    AddCallback<float>(props, eKeyDampen, this, &NavCam::SetDampen);
    AddCallback<bool>(props, eKeyLocked, this, &NavCam::SetLocked);
    AddCallback<const DCArray<String>&>(props, eKeyInteresting, this, &NavCam::SetInterestingAgents);
    AddCallback<const bool&>(props, eKeyResetOnActivate, this, &NavCam::SetResetOnActivate);
    AddCallback<bool>(props, eKeyOrbitRelative, this, &NavCam::SetOrbitRelative);
    AddCallback<String>(props, eKeyReferenceAgent, this, &NavCam::SetReferenceAgent);
    AddCallback<float>(props, eKeyConversationDistance, this, &NavCam::SetConversationDistance);
    AddCallback<bool>(props, eKeyAlwaysActive, this, &NavCam::SetAlwaysActive);
    // The offset and its bounds may arrive in any order; SetOrbitOffset keeps the offset aside
    // until both bounds are known.
    AddCallback<const Polar&>(props, eKeyOrbitOffset, this, &NavCam::SetOrbitOffset);
    AddCallback<const Polar&>(props, eKeyOrbitMin, this, &NavCam::SetOrbitMin);
    AddCallback<const Polar&>(props, eKeyOrbitMax, this, &NavCam::SetOrbitMax);
    // Registering alone brings in no values; this call delivers the settings already stored in the
    // agent's properties.
    props->CallCallbacks(this);
  }
  if (node && mpController) {
    if (AnimationManager* manager = node->GetOrCreateObjData<AnimationManager>(Symbol())) {
      manager->mpAgent = agent;
      // The module applies itself as the animation, which is how the values written by Update
      // reach the node.
      manager->ApplyAnimation(mpController, this, -1);
    }
  }
}

void NavCam::SetAnimation(AnimOrChore animation) {
  // These pointers may lead into the chore instance deleted just below, so they are cleared before
  // it goes.
  mpAnimation = nullptr;
  mpAnimTransformValue = nullptr;
  mpAnimFovValue = nullptr;
  delete static_cast<ChoreAgentInst*>(RemoveObjData(::GetTypeDescription<ChoreAgentInst>(), Symbol()));
  mpFovValue->mContribution = 0.0f;
  mhNavCamAnim.Clear();
  mhNavCamAnim.mhAnim = animation.mhAnim;
  mhNavCamAnim.mhChore = animation.mhChore;
  // An invalid handle leaves the module without an animation and returns before mbMoving is set,
  // so clearing the animation does not by itself cause another move.
  if (!mhNavCamAnim.IsValid()) return;
  mhNavCamAnim.Lock();
  if (Animation* loaded = mhNavCamAnim.mhAnim.Get()) {
    mpAnimation = loaded;
  } else if (Chore* chore = mhNavCamAnim.mhChore.Get()) {
    // The chore's agent named like the camera agent, else "default", else
    // its first: its tracks play on this module's controller, and the mix
    // of their values is the camera animation.
    int32_t index = mpAgent ? chore->FindAgent(mpAgent->GetName()) : -1;
    if (index < 0) index = chore->FindAgent(String("default"));
    if (index < 0 && chore->GetNumAgents() > 0) index = 0;
    ChoreAgent* choreAgent = chore->GetAgent(index);
    ChoreAgentInst* inst =
        choreAgent ? chore->CreateAgentInstance(choreAgent, mpAgent.get(), mpController.get(), nullptr) : nullptr;
    // Once added, the instance belongs to this module's object data and is deleted by the next
    // SetAnimation. Its mAnimation is embedded in it, so mpAnimation is valid only as long as the
    // instance lives.
    if (inst && AddObjData(inst, Symbol())) {
      mpAnimation = &inst->mAnimation;
    } else {
      delete inst;
    }
  }
  if (Animation* used = mpAnimation) {
    // The controller takes over the length of the animation, which is also the upper limit
    // SetAnimationTime clamps to.
    if (mpController) mpController->SetLength(used->mLength);
    mpAnimTransformValue = used->FindValue(Symbol("absoluteNode"), ::GetTypeDescription<Transform>());
    mpAnimFovValue = used->FindValue(Symbol("Field of View"), ::GetTypeDescription<float>());
    if (mpAnimFovValue) {
      mpFovValue->mValue = BaseFov();
      mpFovValue->mContribution = 1.0f;
    }
  }
  // Makes the next update move the camera even when the target is already inside the trigger area.
  mbMoving = true;
}

ChoreAgentInst* NavCam::GetChoreAgentInst() const { return ObjOwner::GetObjData<ChoreAgentInst>(Symbol()); }

// The camera on the module's own agent is preferred; without one, the target agent's camera is
// used.
Camera* NavCam::GetCamera() const {
  if (mpCamera) return mpCamera;
  Agent* target = mpTarget.Get();
  return target ? target->GetCamera() : nullptr;
}

// Passing false also cancels a reset that was already pending. Update does not clear the flag, so
// after a snap it remains set until UpdateIfActive has run.
void NavCam::Settle(bool snap) {
  mbResetPending = snap;
  if (snap) Update();
}

// Only flags the modules; each one jumps when it is next updated.
void NavCam::ResetAll() {
  for (NavCam* navCam = sNavCams.GetHead(); navCam; navCam = sNavCams.Next(navCam)) navCam->mbResetPending = true;
  ProgramServices::RaiseRenderSkipCount(1);
}

// ----- Key callbacks ---------------------------------------------------------------------------
// Numbers that are not finite leave the field as it was.

void NavCam::SetMode(EnumMode mode) {
  if (mode.mVal >= EnumMode::eNone && mode.mVal <= EnumMode::eDynamicConversationCamera) mMode = mode;
}
void NavCam::SetHomePos(const Vector3& position) {
  if (IsFinite(position)) mHomePos = position;
}
void NavCam::SetHorizontalTrigger(float percentage) {
  if (std::isfinite(percentage)) mHorizontalTriggerPercentage = percentage;
}
void NavCam::SetVerticalTrigger(float percentage) {
  if (std::isfinite(percentage)) mVerticalTriggerPercentage = percentage;
}
void NavCam::SetTargetAgentName(const String& name) {
  mTargetAgentName = name;
  // The name is only stored. The agent is searched for at the next Update, so several name changes
  // in a row cost one search.
  mbTargetResolved = false;
}
void NavCam::SetTargetNodeName(const String& name) {
  mTargetNodeName = name;
  mbTargetResolved = false;
}
void NavCam::SetTargetOffset(const Vector3& offset) {
  if (IsFinite(offset)) mTargetOffset = offset;
}

void NavCam::ClampOrbitOffset(const Polar& offset) {
  mOrbitPos = ClampPolar(offset, mOrbitMin, mOrbitMax);
  mOrbitBoundsState |= eOrbitClamped;
}

// With both bounds known the offset is clamped and used at once; otherwise it waits in
// mPendingOrbitOffset, and UpdateIfActive clamps it once the second bound has come.
void NavCam::SetOrbitOffset(const Polar& offset) {
  if (!IsFinite(offset)) return;
  if ((mOrbitBoundsState & (eOrbitMinKnown | eOrbitMaxKnown)) == (eOrbitMinKnown | eOrbitMaxKnown)) {
    ClampOrbitOffset(offset);
  } else {
    mPendingOrbitOffset = offset;
  }
}
// A bound that changes after the offset was clamped does not clamp it again; it takes effect with
// the next offset written.
void NavCam::SetOrbitMin(const Polar& bound) {
  if (!IsFinite(bound)) return;
  mOrbitMin = bound;
  mOrbitBoundsState |= eOrbitMinKnown;
}
void NavCam::SetOrbitMax(const Polar& bound) {
  if (!IsFinite(bound)) return;
  mOrbitMax = bound;
  mOrbitBoundsState |= eOrbitMaxKnown;
}

void NavCam::SetAnimationTime(float time) {
  if (!std::isfinite(time)) return;
  // Without a controller the length counts as 0 and so the time becomes 0. A fresh controller has
  // length 1, so a time of 3 written before any animation is set is cut to 1.
  const float length = mpController ? mpController->mLength : 0.0f;
  mAnimationTime = Clamp(time, 0.0f, std::max(length, 0.0f));
  if (mpController) mpController->SetTime(mAnimationTime);
}
void NavCam::SetAnimationMinTime(float time) {
  if (std::isfinite(time)) mAnimationMinTime = time;
}
void NavCam::SetAnimationMaxTime(float time) {
  if (std::isfinite(time)) mAnimationMaxTime = time;
}
void NavCam::SetDampen(float dampen) {
  if (std::isfinite(dampen)) mDampenValue = dampen;
}
void NavCam::SetLocked(bool locked) { mbLocked = locked; }
void NavCam::SetInterestingAgents(const DCArray<String>& agents) { mInterestingAgents = agents; }
// Switching this on also requests a jump at once, and switching it off drops a pending one.
void NavCam::SetResetOnActivate(const bool& reset) { mbResetOnActivate = mbResetPending = reset; }
void NavCam::SetOrbitRelative(bool relative) { mbOrbitRelative = relative; }
void NavCam::SetReferenceAgent(String name) { mReferenceAgentName = name; }
void NavCam::SetConversationDistance(float distance) {
  if (std::isfinite(distance)) mConversationDistance = distance;
}
void NavCam::SetAlwaysActive(bool always) { mbAlwaysActive = always; }

// ----- Update ----------------------------------------------------------------------------------

float NavCam::BaseFov() const {
  Camera* camera = GetCamera();
  return camera ? camera->mHFOV * camera->mHFOVScale : 0.0f;
}

bool NavCam::IsActiveCamera(Camera* camera) const {
  Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
  return scene && scene->GetActiveCamera() == camera;
}

void NavCam::UpdateAll() {
  for (NavCam* navCam = sNavCams.GetHead(); navCam;) {
    // The successor is fetched first, so the walk can go on if this module leaves the list during
    // its own update.
    NavCam* next = sNavCams.Next(navCam);
    navCam->UpdateIfActive();
    navCam = next;
  }
}

void NavCam::UpdateIfActive() {
  Camera* camera = GetCamera();
  if (!camera) return;
  // An inactive camera stops its controller and, if it resets on activation, is marked so that it
  // jumps to its goal when it becomes active again instead of easing there from an old place.
  if (!mbAlwaysActive && !IsActiveCamera(camera)) {
    if (mpController) mpController->Stop();
    if (mbResetOnActivate) mbResetPending = true;
    return;
  }
  const uint32_t bounds = eOrbitMinKnown | eOrbitMaxKnown;
  // Runs once after both bounds are known; eOrbitClamped then keeps the pending offset from
  // overwriting one that was set later.
  if ((mOrbitBoundsState & bounds) == bounds && !(mOrbitBoundsState & eOrbitClamped)) {
    ClampOrbitOffset(mPendingOrbitOffset);
  }
  Update();
  // The request is dropped even when Update returned early, for example because the camera is
  // locked.
  mbResetPending = false;
}

// Samples the animation at the controller's current time. On false, out is untouched, so a caller
// keeps the goal it had.
bool NavCam::ComputeAnimationTransform(float contribution, Transform& out) {
  if (!mpAnimation || !mpAnimTransformValue || !mpController) return false;
  ComputedValue<Transform> record;
  mpAnimTransformValue->ComputeValue(&record, mpController.get(), mpController->mEffectiveTime, &contribution);
  out = FoldAdditive(record);
  return true;
}

// The world rotation that turns the camera node, placed at position, to the
// target, found on the node itself; the node's place is put back.
Quaternion NavCam::LookAtRotation(const Vector3& position, const Vector3& target) {
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  if (!node) return Quaternion();
  // The node serves as a scratch object: it is moved, turned and read, then its local transform is
  // restored. That field is written directly, so Invalidate is needed to discard the global
  // transform computed for the trial pose.
  const Transform saved = node->mLocalXform;
  SetNodeWorldPosition(node, position);
  node->FacePoint(target);
  const Quaternion rotation = node->GetGlobalTransform().mRot;
  node->mLocalXform = saved;
  node->Invalidate();
  return rotation;
}

// The key written here has SetAnimationTime registered as its callback, so the stored time may
// come back through that method and its clamping.
void NavCam::WriteAnimationTimeKey() {
  if (PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr) {
    props->SetKeyValue<float>(Key(eKeyAnimationTime), &mAnimationTime, true);
  }
}

void NavCam::Update() {
  if (mbLocked) return;
  if (mMode.mVal == EnumMode::eNone) {
    if (mpController) mpController->Stop();
    return;
  }
  // The target counts as resolved even if no agent was found; it is not searched for again until a
  // target name is written. A newly resolved target also triggers a jump when the camera resets on
  // activation.
  if (!mbTargetResolved) {
    mpTarget = nullptr;
    if (!mTargetAgentName.empty()) mpTarget = Agent::FindAgent(Symbol(mTargetAgentName));
    mbTargetResolved = true;
    if (mbResetOnActivate) mbResetPending = true;
  }
  Agent* agent = mpAgent.get();
  Scene* scene = agent ? agent->GetScene() : nullptr;
  Node* cameraNode = agent ? agent->GetNode() : nullptr;
  // Written as a negated comparison so that a time scale of zero, below zero or not a number stops
  // the update.
  if (!scene || !cameraNode || !mpController || !(scene->mTimeScale > 0.0f)) return;
  Camera* camera = GetCamera();
  if (!camera || (!mbAlwaysActive && !IsActiveCamera(camera))) return;

  Agent* target = mpTarget.Get();
  Node* targetNode = nullptr;
  if (target) {
    if (!mTargetNodeName.empty()) targetNode = target->FindNode(Symbol(mTargetNodeName));
    if (!targetNode) targetNode = target->GetNode();
  }
  // Easing is skipped only if both flags are set. A pending reset with mbResetOnActivate off still
  // starts a move, but an eased one.
  bool damped = !(mbResetOnActivate && mbResetPending);

  // The target point, with the target's pose brought up to date first.
  Vector3 targetPoint;
  if (target && targetNode) {
    Node* node = target->GetNode();
    if (AnimationManager* manager = node ? node->GetObjData<AnimationManager>(Symbol()) : nullptr) {
      manager->Update(AnimationManager::eSkeleton);
    }
    if (Mover* mover = node ? node->GetObjData<Mover>(Symbol()) : nullptr) mover->Update();
    const Transform& world = targetNode->GetGlobalTransform();
    // The offset follows the node's own axes: (0, 0, 0.5) lies half a unit along its z axis,
    // wherever the node is turned.
    targetPoint = world.mTrans + Quaternion::RotateVector(mTargetOffset, world.mRot);
  }

  const Vector3 screen = camera->WorldToScreen(targetPoint);
  // The percentages leave a calm zone in the middle of the screen. With 0.4 it spans 0.4 .. 0.6 on
  // each axis, so a target at x = 0.5 starts nothing and one at 0.3 does. Above 0.5 there is no
  // calm zone and each update triggers.
  const bool triggered = mbResetPending || screen.x < mHorizontalTriggerPercentage ||
                         screen.x > 1.0f - mHorizontalTriggerPercentage || screen.y < mVerticalTriggerPercentage ||
                         screen.y > 1.0f - mVerticalTriggerPercentage;

  const int32_t mode = mMode.mVal;
  bool forced = false;
  switch (mode) {
    case EnumMode::eAnimation_Track:
    case EnumMode::eAnimation_Pos_ProceduralLookAt:
      mpController->Play();
      // The search moves the controller through many sample times, so the chosen time has to be
      // set on it again afterwards.
      mAnimationTime = FindAnimationTime(targetPoint);
      WriteAnimationTimeKey();
      mpController->SetTime(mAnimationTime);
      WriteAnimationTimeKey();
      break;
    case EnumMode::eAnimation_Time:
      if (!mpAnimation) return;
      mAnimationTime = Clamp(mAnimationTime, mAnimationMinTime, mAnimationMaxTime);
      mpController->Play();
      mpController->SetTime(mAnimationTime);
      WriteAnimationTimeKey();
      // A time set from outside takes effect on each update, wherever the target is on the screen.
      forced = true;
      break;
    default:
      mpController->Play();
      break;
  }
  // mbMoving carries an eased move on after the target has returned to the calm zone; without it
  // the camera would stop halfway.
  if (!forced && !triggered && !mbMoving) return;

  // Field of view.
  const float base = BaseFov();
  float fov = base;
  if (mpAnimFovValue && mpController->HasFlag(PlaybackController::eActive)) {
    ComputedValue<float> record;
    const float full = 1.0f;
    mpAnimFovValue->ComputeValue(&record, mpController.get(), mpController->mEffectiveTime, &full);
    // Blends from the camera's own angle towards the animated one: base 50, animated 70 and a
    // combined weight of 0.5 give 60, plus the additive part. The track is sampled at full weight
    // because the controller's weight is applied here.
    fov = record.mAdditiveValue + base + (record.mValue - base) * (mpController->mEffectiveContribution * record.mContribution);
  }

  // Goal position.
  Quaternion goalRotation;
  Quaternion animationRotation;
  // A home position within 0.01 units of the origin counts as not set, and the camera's present
  // place is used as the starting goal.
  Vector3 goalPosition = mHomePos.LengthSquared() > 0.0001f ? mHomePos : cameraNode->GetGlobalTransform().mTrans;
  // Must be called only with a target. The relative form turns both the target offset and the
  // orbit with the target; the other adds the orbit along the world axes and leaves the offset
  // out.
  auto orbitPosition = [&]() {
    const Vector3 orbit = mOrbitPos.ToVector3();
    const Transform& world = target->GetWorldTransform();
    return mbOrbitRelative ? world.mTrans + Quaternion::RotateVector(mTargetOffset + orbit, world.mRot)
                           : world.mTrans + orbit;
  };
  switch (mode) {
    case EnumMode::eLookAt:
      // Looking at a target does not move the camera: the goal equals the position that damping
      // starts from, so the gap is zero.
      goalPosition = cameraNode->mLocalXform.mTrans;
      break;
    case EnumMode::eOrbit:
      if (target) goalPosition = orbitPosition();
      break;
    case EnumMode::eAnimation_Track:
    case EnumMode::eAnimation_Pos_ProceduralLookAt:
    case EnumMode::eAnimation_Time: {
      Transform animated;
      // The modes that search for a time need a target; the mode with a given time does not. If
      // the animation yields no transform, the goal chosen above stands.
      if ((target || mode == EnumMode::eAnimation_Time) && ComputeAnimationTransform(1.0f, animated)) {
        goalPosition = animated.mTrans;
        animationRotation = animated.mRot;
      }
      break;
    }
    case EnumMode::eScenePosition:
      if (PropertySet* runtime = agent->GetRuntimeProperties()) {
        Vector3 start;
        if (runtime->GetKeyValue<Vector3>(kSceneStartPosition, &start, 1)) goalPosition = start;
      }
      break;
    case EnumMode::eDynamicConversationCamera:
      if (Agent* reference = Agent::FindAgent(Symbol(mReferenceAgentName))) {
        const Vector3 d = reference->GetWorldPosition() - targetPoint;
        const float lengthSquared = d.LengthSquared();
        // Places the camera on the line from the target towards the reference agent: with the
        // agent 4 units away and a distance of 2, it stands halfway. The substitute length of 1
        // avoids dividing by zero when the two points coincide.
        const float length = lengthSquared < 1e-20f ? 1.0f : std::sqrt(lengthSquared);
        goalPosition = targetPoint + d * (mConversationDistance / length);
      }
      break;
    default:
      break;
  }

  // Damping.
  float t = mDampenValue * scene->mTimeScale * FrameTimer::Get().GetAverageFrameTime();
  if (!(t > 0.0f)) damped = false;
  t = std::min(t, 1.0f);
  bool positionSettled = true;
  if (damped) {
    const Vector3 p = cameraNode->mLocalXform.mTrans;
    const Vector3 undamped = goalPosition;
    goalPosition = p + (goalPosition - p) * t;
    // Measures what is still left after this step: from 0 towards 10 with t = 0.1 the camera goes
    // to 1, and the remaining 9 is compared with mMinMoveAmount.
    positionSettled = mMinMoveAmount > (undamped - goalPosition).Length();
  }

  // Goal rotation.
  switch (mode) {
    case EnumMode::eLookAt:
      mpController->Play();
      // The rotation is found after the position was eased, so the camera aims from the place it
      // will really have in this update.
      goalRotation = LookAtRotation(goalPosition, targetPoint);
      break;
    case EnumMode::eOrbit:
      if (target) {
        // The full orbit position replaces the eased one, so in this mode only the rotation and
        // field of view are eased. positionSettled keeps the result measured on the eased
        // position.
        goalPosition = orbitPosition();
        goalRotation = LookAtRotation(goalPosition, targetPoint);
      }
      break;
    case EnumMode::eDynamicConversationCamera:
    case EnumMode::eAnimation_Pos_ProceduralLookAt:
      // The tracking position looks at its target, as the look-at mode does.
      goalRotation = LookAtRotation(goalPosition, targetPoint);
      break;
    case EnumMode::eAnimation_Track:
      if (mpAnimation) goalRotation = animationRotation;
      break;
    case EnumMode::eAnimation_Time:
      if (mpAnimation && mpAnimTransformValue) goalRotation = animationRotation;
      break;
    case EnumMode::eScenePosition:
      if (PropertySet* runtime = agent->GetRuntimeProperties()) {
        Quaternion start;
        if (runtime->GetKeyValue<Quaternion>(kSceneStartRotation, &start, 1)) goalRotation = start;
      }
      break;
    default:
      break;
  }

  bool rotationSettled = true;
  if (damped) {
    const Quaternion before = goalRotation;
    goalRotation = cameraNode->mLocalXform.mRot.Slerp(goalRotation, t);
    // Rounding can carry the product of two unit rotations past 1.
    const float dot = Clamp(Dot(before, goalRotation), -1.0f, 1.0f);
    const float angle = 2.0f * std::acos(dot) * kDegreesPerRadian;
    // A rotation and its negated quaternion are the same turn, so a dot product near -1 gives an
    // angle near 360 degrees that also counts as settled.
    rotationSettled = angle < mMinRotateAmount || angle > 360.0f - mMinRotateAmount;
    if (mpAnimFovValue) mpFovValue->mValue = fov;
    fov = base + (fov - base) * t;
    mpFovValue->mValue = fov;
  }
  mpTransformValue->mValue = Transform(goalRotation, goalPosition);

  bool fovSettled = true;
  if (mpAnimFovValue && damped) {
    // A second reduction after the one by t: base 50 and a wanted 70 with t = 0.1 give 52, then
    // 51.8. That is 1.8 from the base, so the view does not yet count as settled.
    fov = base + (fov - base) * 0.9f;
    fovSettled = std::fabs(base - fov) < 0.6f;
  }
  mpFovValue->mValue = fov;
  // After an undamped jump all three flags are still true, so the camera is at rest at once.
  mbMoving = !(rotationSettled && positionSettled && fovSettled);

  // On a reset the camera node's animation and then its mover are updated here, so the jump does
  // not wait for their next regular update.
  if (mbResetPending) {
    if (AnimationManager* manager = cameraNode->GetObjData<AnimationManager>(Symbol())) manager->Update(-1);
    if (Mover* mover = cameraNode->GetObjData<Mover>(Symbol())) mover->Update();
  }
}

// ----- Animation-time search -------------------------------------------------------------------

float NavCam::FindAnimationTime(const Vector3& targetPoint) {
  // Finds the time at which the animated camera has the target nearest its line of sight,
  // preferring times with the target in view. It samples the whole animation coarsely, then
  // narrows around the best time. The controller is left at the last sampled time.
  if (!mpTarget.Get() || !mpAnimation || !mpController) return 0.0f;
  Camera* camera = GetCamera();
  if (!camera) return 0.0f;
  Node* cameraNode = mpAgent ? mpAgent->GetNode() : nullptr;
  Node* parent = cameraNode ? cameraNode->GetParent() : nullptr;

  float h = 0.0f, v = 0.0f;
  camera->GetFieldOfView(h, v);
  struct Plane {
    Vector3 n;
    float d;
  };
  // The view volume in camera space, looking along +z: a point is inside when Dot(n, q) + d is not
  // negative for all six planes. The side planes pass through the camera, hence their zero
  // distance. With a near clip of 0.1, z = 0.05 gives -0.05 and is outside.
  const Plane planes[6] = {
      {Vector3(0, 0, 1), -camera->mNearClip},
      {Quaternion::RotateVector(Vector3(-1, 0, 0), AxisAngle(Vector3(0, 1, 0), h * 0.5f)), 0.0f},
      {Quaternion::RotateVector(Vector3(1, 0, 0), AxisAngle(Vector3(0, 1, 0), -h * 0.5f)), 0.0f},
      {Quaternion::RotateVector(Vector3(0, -1, 0), AxisAngle(Vector3(-1, 0, 0), v * 0.5f)), 0.0f},
      {Quaternion::RotateVector(Vector3(0, 1, 0), AxisAngle(Vector3(-1, 0, 0), -v * 0.5f)), 0.0f},
      {Vector3(0, 0, -1), camera->mFarClip},
  };

  const float length = mpAnimation->mLength;
  constexpr double kNone = 9999999.0;
  constexpr int32_t kPasses = 4;  // steps 0.1, 0.01, 0.001 and 0.0001
  double start = 0.0, end = length, step = 0.1;
  double bestInView = kNone, bestInViewDistance = kNone, bestOverall = kNone, bestOverallDistance = kNone;
  // Read once before the loops, since sampling changes only the controller's time and not the
  // parent node.
  const Transform parentWorld = parent ? parent->GetGlobalTransform() : Transform();
  for (int32_t pass = 0; pass < kPasses; ++pass) {
    // The end is excluded. A ten-second animation takes about 100 samples in the first pass and
    // about 20 in each later one.
    for (double s = start; s < end; s += step) {
      mpController->SetTime(static_cast<float>(s));
      Transform pose;
      if (!ComputeAnimationTransform(mpController->mEffectiveContribution, pose)) return 0.0f;
      if (parent) {
        // The sampled pose is relative to the parent node, while the target point is in world
        // space, so the pose is lifted into world space before the two are compared.
        pose.mTrans = parentWorld.mTrans + Quaternion::RotateVector(pose.mTrans, parentWorld.mRot);
        pose.mRot = parentWorld.mRot * pose.mRot;
      }
      const Vector3 q = Quaternion::RotateVector(targetPoint - pose.mTrans, pose.mRot.Conjugate());
      // Behind the camera counts as a million units off the line of sight;
      // in double, so the sideways distance still tells such times apart.
      const double z = q.z > 0.0f ? 0.0 : -1000000.0;
      const double distance = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + z * z);
      // Kept as a fallback for when the target is in view at no sampled time. The strict
      // comparison keeps the earliest of equally good times.
      if (distance < bestOverallDistance) {
        bestOverall = s;
        bestOverallDistance = distance;
      }
      bool inside = true;
      for (const Plane& plane : planes) {
        if (Dot(plane.n, q) + plane.d < 0.0f) {
          inside = false;
          break;
        }
      }
      if (inside && distance < bestInViewDistance) {
        bestInView = s;
        bestInViewDistance = distance;
      }
    }
    // With no time in view there is nothing to refine, so the fallback stays as coarse as the
    // first step of 0.1.
    if (bestInView >= kNone) break;
    // The next pass covers one step on either side of the best time, at a tenth of the step: 2.3
    // leads to 2.2 .. 2.4 in steps of 0.01. The best distances are kept, so a finer sample must
    // beat the earlier one.
    start = std::max(bestInView - step, 0.0);
    end = std::min(bestInView + step, double(length));
    step *= 0.1;
  }
  const double result = bestInView >= kNone ? bestOverall : bestInView;
  return Clamp(static_cast<float>(result), mAnimationMinTime, mAnimationMaxTime);
}

// ----- Descriptions ----------------------------------------------------------------------------

void MetaBuilder<NavCam::EnumMode>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<NavCam::EnumMode>(d, NavCam::EnumMode::kNames);
}

namespace {

void* NewNavCam() { return new NavCam; }
void DeleteNavCam(void* p) { delete static_cast<NavCam*>(p); }
// The global placement form is required, because the class's own operator new hides it. The
// storage belongs to the caller, so DestroyNavCam runs the destructor without freeing, whereas
// DeleteNavCam also returns the block to the pool.
void ConstructNavCam(void* p) {
  if (p) ::new (p) NavCam;
}
// The described members, member by member, into a module bound to nothing;
// all but mpAgent, which stays null as in a camera's copy: the pointer holds
// no count and the copy does not die with the agent's node, so its updates
// and its destructor (which unbinds from its agent) would reach a freed agent.
void CopyConstructNavCam(void* p, const void* source) {
  if (!p) return;
  // Constructing the copy also enters it in the module list. Having no agent, it leaves Update
  // before anything is moved.
  NavCam* copy = ::new (p) NavCam;
  if (!source) return;
  const NavCam& from = *static_cast<const NavCam*>(source);
  copy->mMode = from.mMode;
  copy->mHomePos = from.mHomePos;
  copy->mpTarget = from.mpTarget;
  copy->mTargetOffset = from.mTargetOffset;
  copy->mbMoving = from.mbMoving;
  // Only the handle is copied; the resolved animation and its value pointers stay as constructed
  // until SetAnimation runs on the copy.
  copy->mhNavCamAnim = from.mhNavCamAnim;
  copy->mAnimationTime = from.mAnimationTime;
  copy->mHorizontalTriggerPercentage = from.mHorizontalTriggerPercentage;
  copy->mVerticalTriggerPercentage = from.mVerticalTriggerPercentage;
  copy->mDampenValue = from.mDampenValue;
  copy->mOrbitPos = from.mOrbitPos;
  copy->mOrbitMax = from.mOrbitMax;
  copy->mOrbitMin = from.mOrbitMin;
  copy->mMinMoveAmount = from.mMinMoveAmount;
  copy->mMinRotateAmount = from.mMinRotateAmount;
  copy->mbOrbitRelative = from.mbOrbitRelative;
}
void DestroyNavCam(void* p) {
  if (p) static_cast<NavCam*>(p)->~NavCam();
}

}  // namespace

const MetaObjectOperations MetaBuilder<NavCam>::kOperations = {&NewNavCam,           &DeleteNavCam,
                                                               &ConstructNavCam,     &CopyConstructNavCam,
                                                               &DestroyNavCam,       nullptr};

void MetaBuilder<NavCam>::BuildTypeDescription(MetaClassDescription& d) {
  // Seventeen entries, one for each Add below. A member added here needs a larger array and, if
  // copies should carry it, a line in CopyConstructNavCam.
  static MetaMemberDescription sMembers[17];
  MetaMemberList<NavCam> members(d, sMembers);
  members.Add("mpAgent", &NavCam::mpAgent);
  members.Add("mMode", &NavCam::mMode);
  members.Add("mHomePos", &NavCam::mHomePos);
  members.Add("mpTarget", &NavCam::mpTarget);
  members.Add("mTargetOffset", &NavCam::mTargetOffset);
  members.Add("mbMoving", &NavCam::mbMoving);
  members.Add("mhNavCamAnim", &NavCam::mhNavCamAnim);
  members.Add("mAnimationTime", &NavCam::mAnimationTime);
  members.Add("mHorizontalTriggerPercentage", &NavCam::mHorizontalTriggerPercentage);
  members.Add("mVerticalTriggerPercentage", &NavCam::mVerticalTriggerPercentage);
  members.Add("mDampenValue", &NavCam::mDampenValue);
  members.Add("mOrbitPos", &NavCam::mOrbitPos);
  members.Add("mOrbitMax", &NavCam::mOrbitMax);
  members.Add("mOrbitMin", &NavCam::mOrbitMin);
  members.Add("mMinMoveAmount", &NavCam::mMinMoveAmount);
  members.Add("mMinRotateAmount", &NavCam::mMinRotateAmount);
  members.Add("mbOrbitRelative", &NavCam::mbOrbitRelative);
}
