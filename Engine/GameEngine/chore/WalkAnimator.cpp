// WalkAnimator (WalkAnimator.h): key bindings, looping controllers, the
// per-frame walk-cycle drive and the priority scheme.
#include "chore/WalkAnimator.h"

#include <cmath>
#include <type_traits>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/Random.h"
#include "handles/ComputedValue.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "handles/WeakPointer.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/PtrDescription.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Plays an agent's idle, face, eye, talking and forward animations through looping controllers,
// and paces the forward one by how far the agent moved since the last frame. SetAgent binds
// property keys to methods and calls them at once, so first set-up and later changes take the same
// path into ReplaceLooping or SetTalkIdle. UpdateAll then goes through the global list of walkers,
// turning displacement into speed and speed into cycle time. The priority globals are shared by
// all walkers and read when a controller is made, so controllers already playing keep their old
// numbers.
uint32_t gWalkPriorityMode = 0;       // bit 0: face-idle chore priority; bit 1: eye controller priority
int32_t gForwardWalkPriority = -599;
int32_t gEyeWalkPriority = -598;

constexpr float kRandomScale = 1.0f / 4294967296.0f;  // 2^-32
constexpr float kScaleSpan = 1.15f - 0.85f;          // 0.29999995 in single precision
constexpr int32_t kAllBits = AnimationManager::eSkeleton | AnimationManager::eMover | AnimationManager::eMesh |
                             AnimationManager::eProperties;

// Scales a 32-bit draw to the range 0 to 1: 2147483648 gives 0.5. The largest draws round up to
// 2^32 as a float, so exactly 1.0 can come out.
float Draw() { return static_cast<float>(Random::Global().Next()) * kRandomScale; }

const Symbol kRelativeNode("relativeNode");
const Symbol kTalkingIdleKey("Talking Idle");
const Symbol kTalkingKey("Talking");
const Symbol kEyeLookAtPositionKey("Eye Look-At Position");
const Symbol kShadowOffsetKey("Shadow Offset");
const Symbol kLookAtNodeNameKey("Look-at Target Node Name");

// Falls back both when there is no property set and when the key yields no value of this type. The
// answer is a copy, so it doesn't depend on the set afterwards.
template <class T>
T ReadOr(PropertySet* props, const Symbol& key, const T& fallback) {
  const T* value = props ? props->GetKeyValuePtr<T>(key, true) : nullptr;
  return value ? *value : fallback;
}

// Makes an agent of the walker's scene placed relative to the walker's node.
// Making it may run other agents' set-up (and their scripts): the answer is
// null when the walker went away meanwhile.
Ptr<Agent> MakeChildAgent(Agent* agent, const String& name, const Handle<PropertySet>& props,
                          const Vector3& position) {
  Scene* scene = agent->GetScene();
  if (!scene) return nullptr;
  WeakPtr<Agent> alive(agent);
  Ptr<Agent> child = scene->CreateAgent(name, props, position, Quaternion(), false);
  // The alive test stands first because agent is a raw pointer: its node may be asked for only
  // when the walker outlived the set-up code run by CreateAgent.
  if (!alive.Get() || !child || !child->GetNode() || !agent->GetNode()) return nullptr;
  child->GetNode()->SetParent(agent->GetNode(), false);
  return child;
}

template <class A>
using WalkKeyCallback = TypedMethodImpl<WalkAnimator, A>;

// Makes one callback object per key and hands it to the property set. The walker is the target of
// each of them, which is what RemoveAllCallbacks(this) in SetAgent goes by.
template <class A>
void Bind(PropertySet* props, const char* key, WalkAnimator* walk, void (WalkAnimator::*method)(A)) {
  props->AddKeyCallback(Symbol(key), new WalkKeyCallback<A>(walk, method));
}

// Transition time of the talking idle: a game preference, read each time.
float TalkTransitionTime() {
  float seconds = 0.1f;
  if (PropertySet* prefs = ProgramServices::GetPreferences().Get()) {
    if (const float* value = prefs->GetKeyValuePtr<float>(Symbol("Talking Idle Transition Time"), true)) {
      seconds = *value;
    }
  }
  return seconds;
}

int32_t WalkTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  // The argument is optional; null counts as priority 0.
  const float priority = pFloat ? *static_cast<const float*>(pFloat) : 0.0f;
  auto* walk = static_cast<WalkAnimator*>(pObj);
  walk->mIdleAnim.TouchHandles(priority);
  walk->mFaceIdleAnim.TouchHandles(priority);
  walk->mForwardAnim.TouchHandles(priority);
  walk->mEyeAnim.TouchHandles(priority);
  walk->mTalkIdleAnim.TouchHandles(priority);
  return eMetaOpResult_Succeeded;
}

// The operation that gathers the handle records an object uses; its
// argument is the caller's Set<HandleObjectInfo*>.
constexpr int32_t kMetaOpCollectResources = 62;

int32_t WalkCollectHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSet) {
  // A null object or set gathers nothing and still answers success.
  if (pObj && pSet) static_cast<WalkAnimator*>(pObj)->CollectHandles(*static_cast<Set<HandleObjectInfo*>*>(pSet));
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<WalkAnimator>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_TouchHandles, &WalkTouchHandles);
  ops.Add(kMetaOpCollectResources, &WalkCollectHandles);
  static MetaMemberDescription sMembers[10];
  MetaMemberList<WalkAnimator> members(d, sMembers);
  members.Add("mpAgent", &WalkAnimator::mpAgent);
  members.Add("mpIdleController", &WalkAnimator::mpIdleController);
  members.Add("mpFaceIdleController", &WalkAnimator::mpFaceIdleController);
  members.Add("mpEyeController", &WalkAnimator::mpEyeController);
  members.Add("mpTalkController", &WalkAnimator::mpTalkController);
  members.Add("mpForwardController", &WalkAnimator::mpForwardController);
  members.Add("mPrevPos", &WalkAnimator::mPrevPos);
  members.Add("mPrevQuat", &WalkAnimator::mPrevQuat);
  members.Add("mIdleScaleRange", &WalkAnimator::mIdleScaleRange);
  members.Add("mIdleForceStart", &WalkAnimator::mIdleForceStart);
}

// --- Globals --------------------------------------------------------------------------------------

LinkedList<WalkAnimator, 0>& WalkAnimator::GetList() {
  // Built on first use, so the list is there before the first walker's constructor enters itself.
  static LinkedList<WalkAnimator, 0> list;
  return list;
}

void WalkAnimator::UpdateAll() {
  // The next link is read from the walker after its Update returns, so Update must not destroy the
  // walker it runs on.
  for (WalkAnimator* walk = GetList().GetHead(); walk; walk = LinkedList<WalkAnimator, 0>::Next(walk)) walk->Update();
}

// Turns on both mode bits but leaves the two priority numbers as they are.
void WalkAnimator::UseCurrentPriorities() { gWalkPriorityMode |= 3; }

// Besides both mode bits, this raises the two priorities by 50, from -599 and -598 to -549 and
// -548, so the eyes stay one above the walk.
void WalkAnimator::UsePrioritiesVer2() {
  gWalkPriorityMode |= 3;
  gForwardWalkPriority = -549;
  gEyeWalkPriority = -548;
}

uint32_t WalkAnimator::GetPriorityMode() { return gWalkPriorityMode; }
int32_t WalkAnimator::GetForwardWalkPriority() { return gForwardWalkPriority; }
int32_t WalkAnimator::GetEyeWalkPriority() { return gEyeWalkPriority; }

void WalkAnimator::ResetPriorities() {
  gWalkPriorityMode = 0;
  gForwardWalkPriority = -599;
  gEyeWalkPriority = -598;
}

// --- Life -----------------------------------------------------------------------------------------

WalkAnimator::WalkAnimator() { GetList().InsertBefore(nullptr, this); }

WalkAnimator::~WalkAnimator() {
  // Leaving the list comes first, so UpdateAll can't reach a walker that is being taken down.
  // SetAgent(nullptr) then removes the callbacks, which would otherwise call into a dead object
  // when a property changes.
  GetList().Remove(this);
  KillControllers();
  SetAgent(nullptr);
  // Gives back the lock OnWalkBoxes took. The count sits in the record the handle leads to, so it
  // must be lowered before the handle is emptied.
  if (HandleObjectInfo* info = mhWalkBoxes.GetHandleObjectInfo()) info->ModifyLockCount(-1);
  mhWalkBoxes = Handle<WalkBoxes>();
  mpForwardRelativeNode = nullptr;
  mpForwardAnimation = nullptr;
}

void WalkAnimator::KillControllers() {
  Ptr<PlaybackController>* controllers[] = {&mpEyeController, &mpIdleController, &mpFaceIdleController,
                                            &mpForwardController, &mpTalkController};
  for (Ptr<PlaybackController>* slot : controllers) {
    // The local pointer keeps the controller alive while its slot is emptied, so anything Kill
    // sets off finds the member already null.
    if (Ptr<PlaybackController> controller = *slot) {
      *slot = nullptr;
      controller->Kill();
    }
  }
}

void WalkAnimator::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  // Only agents whose properties descend from the walk module's get a walker.
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  auto* walk = new WalkAnimator;
  // Once the node has taken the walker, it is the node's object data. When the node refuses, the
  // walker is still owned here and is deleted before any callback was bound to it.
  if (!agent->GetNode()->AddObjData(walk, Symbol())) {
    delete walk;
    return;
  }
  // Comes last because SetAgent runs the callbacks at once, and those can end the agent and the
  // walker with it; the walker isn't touched after this call.
  walk->SetAgent(Ptr<Agent>(agent));
}

WalkAnimator* WalkAnimator::FindOn(const Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<WalkAnimator>(Symbol()) : nullptr;
}

// Gives each key the walker listens to a default value, so an agent that inherits this set has
// them all. The values are named constants because SetKeyValue takes an address.
void WalkAnimator::FillModuleProperties(PropertySet& set) {
  const AnimOrChore none;
  const bool no = false, yes = true;
  const float tenth = 0.1f;
  const Set<String> noNames;
  const String lookHere("LookHere"), empty;
  const Vector3 lookAt(0.0f, 1.5f, 0.0f), zero(0.0f, 0.0f, 0.0f), eyes(0.0f, 1.5f, 1.5f);
  const Handle<WalkBoxes> noBoxes;
  const Handle<PropertySet> noSet;
  // The negative force start means "none": ReplaceLooping then picks a random start and a speed
  // from the idle range. The huge maximum speed in effect switches that limit off until a project
  // sets its own.
  const float dampen = 12.5f, forceStart = -1.0f, one = 1.0f, maxSpeed = 1000000000.0f;
  const TRange<float> idleRange{0.85f, 1.15f};
  set.SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Idle"), &none, true);
  set.SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Idle Face"), &none, true);
  set.SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Forward"), &none, true);
  set.SetKeyValue<AnimOrChore>(Symbol("Walk Animation - Eyes"), &none, true);
  set.SetKeyValue<AnimOrChore>(kTalkingIdleKey, &none, true);
  set.SetKeyValue<bool>(kTalkingKey, &no, true);
  set.SetKeyValue<bool>(Symbol("Walk Animation - Blend Animations"), &yes, true);
  set.SetKeyValue<float>(Symbol("Walk Animation - Fade In Time"), &tenth, true);
  set.SetKeyValue<float>(Symbol("Walk Animation - Fade Out Time"), &tenth, true);
  set.SetKeyValue<Set<String>>(Symbol("Walk Animation - Animation Set"), &noNames, true);
  set.SetKeyValue<String>(Symbol("Look-at Target Node Name"), &lookHere, true);
  set.SetKeyValue<Vector3>(Symbol("Look-at Target Node Position"), &lookAt, true);
  set.SetKeyValue<Vector3>(Symbol("Look-at Target Node Offset"), &zero, true);
  set.SetKeyValue<Handle<WalkBoxes>>(Symbol("Walk Animator - Walk Boxes"), &noBoxes, true);
  set.SetKeyValue<Handle<PropertySet>>(Symbol("Shadow Properties"), &noSet, true);
  set.SetKeyValue<float>(Symbol("Turn Dampen"), &dampen, true);
  set.SetKeyValue<TRange<float>>(Symbol("Idle Scale Range"), &idleRange, true);
  set.SetKeyValue<float>(Symbol("Idle Force Start"), &forceStart, true);
  set.SetKeyValue<Handle<PropertySet>>(Symbol("Eye Look-At Properties"), &noSet, true);
  set.SetKeyValue<Vector3>(Symbol("Eye Look-At Position"), &eyes, true);
  set.SetKeyValue<bool>(Symbol("Use Forward Scale Min Clamp"), &no, true);
  set.SetKeyValue<float>(Symbol("Forward Scale Min Clamp"), &one, true);
  set.SetKeyValue<float>(Symbol("Walk Speed Scale"), &one, true);
  set.SetKeyValue<bool>(Symbol("Walk Animator - Enabled"), &yes, true);
  set.SetKeyValue<float>(Symbol("Walk Animator - Max Walk Speed"), &maxSpeed, true);
  set.SetKeyValue<String>(Symbol("Skeleton Body"), &empty, true);
  set.SetKeyValue<String>(Symbol("Skeleton Face"), &empty, true);
}

bool WalkAnimator::WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleProperties(set);
  return WritePropertySetToLocation(location, String("module_walk_animator.prop"), set);
}

// --- Binding --------------------------------------------------------------------------------------

void WalkAnimator::ReadAgentPlacement(Vector3& position, Quaternion& rotation) const {
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  // Without a node both arguments keep what they held, so callers pass in values they can go on
  // with.
  if (!node) return;
  const Transform& world = node->GetGlobalTransform();
  position = world.mTrans;
  rotation = world.mRot;
}

void WalkAnimator::SetAgent(const Ptr<Agent>& agent) {
  // The old agent's callbacks have to go while mpAgent still leads to its property set; after the
  // assignment below there is no way back to it.
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  // A null agent ends here, which is how the destructor uses this method to unbind only.
  if (!props) return;
  Bind<const AnimOrChore&>(props, "Walk Animation - Forward", this, &WalkAnimator::OnForward);
  Bind<const TRange<float>&>(props, "Idle Scale Range", this, &WalkAnimator::StoreIdleScaleRange);
  Bind<float>(props, "Idle Force Start", this, &WalkAnimator::StoreIdleForceStart);
  Bind<Handle<PropertySet>>(props, "Eye Look-At Properties", this, &WalkAnimator::OnEyeLookAtProperties);
  Bind<Handle<PropertySet>>(props, "Shadow Properties", this, &WalkAnimator::OnShadowProperties);
  Bind<const Set<String>&>(props, "Walk Animation - Animation Set", this, &WalkAnimator::OnAnimationSet);
  Bind<const AnimOrChore&>(props, "Walk Animation - Idle", this, &WalkAnimator::OnIdle);
  Bind<const AnimOrChore&>(props, "Walk Animation - Idle Face", this, &WalkAnimator::OnIdleFace);
  Bind<const AnimOrChore&>(props, "Walk Animation - Eyes", this, &WalkAnimator::OnEyes);
  Bind<const AnimOrChore&>(props, "Talking Idle", this, &WalkAnimator::OnTalkingIdle);
  Bind<bool>(props, "Talking", this, &WalkAnimator::OnTalking);
  Bind<bool>(props, "Walk Animation - Blend Animations", this, &WalkAnimator::StoreBlendAnimations);
  Bind<float>(props, "Walk Animation - Fade In Time", this, &WalkAnimator::StoreWalkFadeInTime);
  Bind<float>(props, "Walk Animation - Fade Out Time", this, &WalkAnimator::StoreWalkFadeOutTime);
  Bind<const Handle<WalkBoxes>&>(props, "Walk Animator - Walk Boxes", this, &WalkAnimator::OnWalkBoxes);
  Bind<const Vector3&>(props, "Look-at Target Node Position", this, &WalkAnimator::OnLookAtTargetNodePosition);
  Bind<float>(props, "Turn Dampen", this, &WalkAnimator::StoreTurnDampen);
  Bind<bool>(props, "Use Forward Scale Min Clamp", this, &WalkAnimator::StoreUseForwardScaleMinClamp);
  Bind<float>(props, "Forward Scale Min Clamp", this, &WalkAnimator::StoreForwardScaleMinClamp);
  Bind<float>(props, "Walk Speed Scale", this, &WalkAnimator::StoreWalkSpeedScale);
  Bind<bool>(props, "Walk Animator - Enabled", this, &WalkAnimator::StoreWalkEnabled);
  Bind<float>(props, "Walk Animator - Max Walk Speed", this, &WalkAnimator::StoreMaxWalkSpeed);
  // The look-at and shadow keys make agents, whose set-up may run scripts
  // that end this agent (and this module with it).
  WeakPtr<Agent> alive(mpAgent.get());
  props->CallCallbacks(this);
  // This return must come before any use of a member, because the walker itself may be gone by
  // now.
  if (!alive.Get()) return;
  // Taking the agent's present place as the previous one keeps the first Update from reading the
  // distance to some earlier place as a very fast step.
  ReadAgentPlacement(mPrevPos, mPrevQuat);
}

// --- Controllers ----------------------------------------------------------------------------------

Ptr<PlaybackController> WalkAnimator::ReplaceLooping(Slot slot, const AnimOrChore& value) {
  AnimOrChore* anim = nullptr;
  Ptr<PlaybackController>* controller = nullptr;
  // The slot picks a pair of members that the rest of the method changes through pointers, so the
  // stored value and the controller that plays it are replaced together.
  switch (slot) {
    case Slot::kIdle: anim = &mIdleAnim, controller = &mpIdleController; break;
    case Slot::kFaceIdle: anim = &mFaceIdleAnim, controller = &mpFaceIdleController; break;
    case Slot::kEyes: anim = &mEyeAnim, controller = &mpEyeController; break;
    case Slot::kForward: anim = &mForwardAnim, controller = &mpForwardController; break;
  }
  if (*controller) {
    // The same resource under an existing controller plays on. OnHiddenChanged calls all callbacks
    // again, and without this test each idle would restart from a new random point.
    if (value.GetAddress() == anim->GetAddress()) return *controller;
    Ptr<PlaybackController> old = *controller;
    *controller = nullptr;
    old->Kill();
  }
  anim->Clear();
  if (slot == Slot::kForward) {
    // Both pointers lead into the old animation, which for a chore lives in the instance made with
    // the old controller, so they are dropped along with it.
    mpForwardAnimation = nullptr;
    mpForwardRelativeNode = nullptr;
  }
  Agent* agent = mpAgent.get();
  // A hidden agent or an empty value leaves the slot cleared, with the old controller already
  // killed. For a hidden agent, OnHiddenChanged(false) runs the callbacks again and fills it.
  if (!agent || agent->IsHidden() || value.IsEmpty()) return nullptr;
  *anim = value;
  anim->Lock();

  Ptr<PlaybackController> c = PlaybackController::New();
  if (!c) return nullptr;
  *controller = c;
  const float length = value.GetLength();
  int32_t priority = kIdlePriority, chorePriority = kIdlePriority, flags = kAllBits;
  float timeScale = 1.0f, start = 0.0f;
  if (slot == Slot::kIdle) {
    // Both numbers are drawn even if a force start leaves them unused, so the shared random
    // sequence moves on by two either way.
    const float r1 = Draw(), r2 = Draw();
    if (mIdleForceStart < 0.0f && mIdleScaleRange.min != mIdleScaleRange.max) {
      // With the range 0.85 to 1.15, a draw of 0.5 gives speed 1.0, and a second draw of 0.25
      // starts a 4 second loop at 1 second. Different speeds and starts keep characters that share
      // an idle from moving in step.
      timeScale = mIdleScaleRange.min + (mIdleScaleRange.max - mIdleScaleRange.min) * r1;
      start = r2 * length;
    } else {
      // A force start of 0 or more is the start time itself, and the speed stays 1. A range whose
      // ends are equal also comes here: speed 1, and time 0 unless a start is forced.
      start = mIdleForceStart < 0.0f ? 0.0f : mIdleForceStart;
    }
  } else if (slot == Slot::kForward) {
    priority = chorePriority = gForwardWalkPriority;
    // The mover part is left out because here the agent's movement paces the animation; the
    // animation is not to move the agent in turn.
    flags = kAllBits & ~AnimationManager::eMover;
  } else {
    const float r1 = Draw(), r2 = Draw();
    timeScale = 0.85f + kScaleSpan * r1;
    start = r2 * length;
    if (slot == Slot::kFaceIdle) {
      priority = kFaceIdlePriority;
      // Controller and chore priority can differ. With mode 0 a face idle's controller has the
      // face priority and its chore the plain idle one. For the eyes it is the reverse: the chore
      // gets the eye priority in either mode, the controller only when bit 1 is set.
      chorePriority = (gWalkPriorityMode & 1) ? kFaceIdlePriority : kIdlePriority;
    } else {
      priority = (gWalkPriorityMode & 2) ? gEyeWalkPriority : kIdlePriority;
      chorePriority = gEyeWalkPriority;
    }
  }
  c->SetPriority(priority);
  c->SetFlag(PlaybackController::eLooping);
  c->SetLength(length);
  c->mTimeScale = timeScale;
  c->SetTime(start);

  // A loaded animation is taken before a loaded chore. When neither is loaded, the controller is
  // still made and kept, with nothing applied to it.
  if (value.mhAnim.IsLoaded()) {
    Animation* animation = value.mhAnim.Get();
    if (AnimationManager* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol())) {
      // The manager may have been created by the call above, so it is told its agent before
      // anything is applied.
      manager->mpAgent = agent;
      manager->ApplyAnimation(c, animation, flags);
    }
    if (slot == Slot::kForward) mpForwardAnimation = animation;
  } else if (value.mhChore.IsLoaded()) {
    Map<String, String> remap;
    // The chore's "default" agent is mapped to this agent's name, so one chore can serve any
    // walker.
    remap[String("default")] = agent->GetName();
    ChoreInst* inst = value.mhChore.Get()->CreateInstance(chorePriority, &remap, c.get());
    if (slot == Slot::kForward && inst) {
      // For a chore, the forward animation is the one inside this agent's instance. The pointer is
      // good only as long as that chore instance, which is why ForwardValueLive looks at the
      // controller first.
      if (ChoreAgentInst* agentInst = inst->FindAgentInstance(agent->GetName())) {
        mpForwardAnimation = &agentInst->mAnimation;
      }
    }
  }
  c->SetName(value.GetName());
  // The forward cycle isn't started here: UpdateWith sets its time by hand from the distance
  // walked.
  if (slot != Slot::kForward) c->Play();
  return c;
}

void WalkAnimator::OnIdle(const AnimOrChore& value) { ReplaceLooping(Slot::kIdle, value); }
void WalkAnimator::OnIdleFace(const AnimOrChore& value) { ReplaceLooping(Slot::kFaceIdle, value); }
void WalkAnimator::OnEyes(const AnimOrChore& value) { ReplaceLooping(Slot::kEyes, value); }

void WalkAnimator::OnForward(const AnimOrChore& value) {
  // ReplaceLooping makes the same test, but stopping here also keeps the contribution from being
  // reset to 0 in the middle of a walk and the listeners from hearing of a change that didn't
  // happen.
  if (mpForwardController && value.GetAddress() == mForwardAnim.GetAddress()) return;
  ReplaceLooping(Slot::kForward, value);
  if (mpForwardAnimation && mpForwardController) {
    mpForwardRelativeNode = mpForwardAnimation->FindValue(kRelativeNode, GetTypeDescription<Transform>());
    // Starts silent; UpdateWith raises the contribution once the agent walks.
    mpForwardController->SetContribution(0.0f);
  }
  // Listeners get the address of this local, so it is good only during the call. They are told of
  // a removed animation too, in which case the pointer inside is null.
  Animation* animation = mpForwardAnimation;
  mForwardAnimationChanged.Call(&animation, GetTypeDescription<Animation>());
}

// Unlike ReplaceLooping, this doesn't kill the former controller but only lets go of it, so that
// OnTalkingIdle can fade from the old one to the new. An agent that is gone or a value that isn't
// valid leaves no controller.
void WalkAnimator::SetTalkIdle(const AnimOrChore& value) {
  mTalkIdleAnim.Clear();
  Agent* agent = mpAgent.get();
  if (!agent || !value.IsValid()) {
    mpTalkController = nullptr;
    return;
  }
  mTalkIdleAnim = value;
  mTalkIdleAnim.Lock();
  Ptr<PlaybackController> c = PlaybackController::New();
  mpTalkController = c;
  if (!c) return;
  const float length = value.GetLength();
  const float r1 = Draw(), r2 = Draw();
  c->SetPriority(kTalkPriority);
  c->SetFlag(PlaybackController::eLooping);
  c->SetLength(length);
  // The speed lies between 0.85 and 1.15: a draw of 0.5 gives 1.0. The second draw picks the start
  // within the loop.
  c->mTimeScale = 0.85f + kScaleSpan * r1;
  c->SetTime(r2 * length);
  // Silent until the caller raises it: OnTalking with a fade-in, OnTalkingIdle with a cross-fade.
  c->SetContribution(0.0f);
  if (value.mhAnim.IsLoaded()) {
    if (AnimationManager* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol())) {
      manager->mpAgent = agent;
      manager->ApplyAnimation(c, value.mhAnim.Get(), kAllBits);
    }
  } else if (value.mhChore.IsLoaded()) {
    Map<String, String> remap;
    remap[String("default")] = agent->GetName();
    value.mhChore.Get()->CreateInstance(kTalkPriority, &remap, c.get());
  }
  c->SetName(value.GetName());
  c->Play();
}

void WalkAnimator::OnTalking(bool talking) {
  const float t = TalkTransitionTime();
  if (talking) {
    // A repeated "talking" leaves the present controller alone, so the loop doesn't jump.
    if (mpTalkController) return;
    AnimOrChore idle;
    if (PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr) {
      if (const AnimOrChore* value = props->GetKeyValuePtr<AnimOrChore>(kTalkingIdleKey, true)) idle = *value;
    }
    SetTalkIdle(idle);
    if (mpTalkController) {
      // SetTalkIdle left the contribution at 0, so it is set to full before the fade-in is
      // started.
      mpTalkController->SetContribution(1.0f);
      mpTalkController->FadeIn(t, PlaybackController::eFadeLinear);
    }
  } else if (mpTalkController) {
    mpTalkController->FadeOut(t, PlaybackController::eFadeLinear);
    // The member lets go at once though the fade has only begun, so talking again during the fade
    // makes a new controller and doesn't bring this one back.
    mpTalkController = nullptr;
  }
}

void WalkAnimator::OnTalkingIdle(const AnimOrChore& value) {
  bool talking = false;
  if (PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr) {
    if (const bool* flag = props->GetKeyValuePtr<bool>(kTalkingKey, true)) talking = *flag;
  }
  // A new talking idle matters only during talk. Otherwise nothing is made, since OnTalking reads
  // the key afresh when talk begins.
  if (!talking) return;
  if (mpTalkController && value.GetAddress() == mTalkIdleAnim.GetAddress()) return;
  // SetTalkIdle overwrites the member, so the old controller is held here for the cross-fade.
  Ptr<PlaybackController> old = mpTalkController;
  SetTalkIdle(value);
  PlaybackController::CrossFade(old, mpTalkController, TalkTransitionTime(), 1.0f, PlaybackController::eFadeLinear);
}

void WalkAnimator::OnAnimationSet(const Set<String>& names) {
  Agent* agent = mpAgent.get();
  if (!agent || !agent->GetNode()) return;
  if (AnimationManager* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol())) {
    manager->mpAgent = agent;
    // Skips the copy when the callback is handed the manager's own set.
    if (&manager->mWalkAnimationSet != &names) manager->mWalkAnimationSet = names;
  }
}

void WalkAnimator::OnWalkBoxes(const Handle<WalkBoxes>& boxes) {
  // Each lock taken below is given back here at the next change, or in the destructor at the end.
  // Setting the same boxes again lowers the count by one and raises it by one.
  if (HandleObjectInfo* info = mhWalkBoxes.GetHandleObjectInfo()) info->ModifyLockCount(-1);
  mhWalkBoxes = boxes;
  if (HandleObjectInfo* info = mhWalkBoxes.GetHandleObjectInfo()) info->ModifyLockCount(1);
}

void WalkAnimator::OnEyeLookAtProperties(Handle<PropertySet> props) {
  Agent* agent = mpAgent.get();
  if (!agent || !props.IsLoaded()) return;
  String name("obj_lookAt");
  name += agent->GetName();
  // The name is the only record of the object made earlier: agent "bob" has "obj_lookAtbob". If it
  // exists, nothing is made, so running the callbacks again adds no second one.
  if (Agent::FindAgent(Symbol(name))) return;
  const Vector3 position = ReadOr(agent->GetAgentProperties(), kEyeLookAtPositionKey, Vector3(0.0f, 0.0f, 0.0f));
  MakeChildAgent(agent, name, props, position);
}

void WalkAnimator::OnShadowProperties(Handle<PropertySet> props) {
  Agent* agent = mpAgent.get();
  if (!agent || !props.IsLoaded()) return;
  String name = agent->GetName();
  name += "_shadow";
  // As with the look-at object, an existing agent of this name, such as "bob_shadow", ends the
  // work, so new shadow properties don't rebuild a shadow already made.
  if (Agent::FindAgent(Symbol(name))) return;
  // The offset comes from the shadow's own properties, while the look-at position is read from the
  // walker's. Without the key the shadow sits 0.001 above the walker's node.
  const Vector3 position = ReadOr(props.Get(), kShadowOffsetKey, Vector3(0.0f, 0.001f, 0.0f));
  Ptr<Agent> shadow = MakeChildAgent(agent, name, props, position);
  Scene* scene = agent->GetScene();
  if (!shadow || !scene) return;
  PropertySet* own = scene->GetAgentRuntimeProperties(agent->GetName()).Get();
  PropertySet* theirs = scene->GetAgentRuntimeProperties(name).Get();
  if (!own || !theirs) return;
  // The shadow starts with the visibility its agent has now, or hidden when the agent has no such
  // key. Later changes reach it through OnHiddenChanged.
  const bool visible = ReadOr(own, Agent::kRuntimeVisibleKey, false);
  theirs->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
}

// Looks the shadow up by name on each call and keeps no pointer, so a shadow removed elsewhere is
// simply not found.
Agent* WalkAnimator::GetShadowAgent() const {
  if (!mpAgent) return nullptr;
  String name = mpAgent->GetName();
  name += "_shadow";
  return Agent::FindAgent(Symbol(name));
}

void WalkAnimator::OnLookAtTargetNodePosition(const Vector3& position) {
  Agent* agent = mpAgent.get();
  SkeletonInstance* skeleton = agent ? SkeletonInstance::FindOn(agent) : nullptr;
  // The target node belongs to the skeleton, so an agent without one ignores the key.
  if (!skeleton || !agent->GetNode()) return;
  const String name = ReadOr(agent->GetAgentProperties(), kLookAtNodeNameKey, String());
  SkeletonInstance::AddedNode* added = skeleton->GetAddedNode(Symbol(name), true);
  Node* node = added ? added->mJoint.GetNode() : nullptr;
  if (!node) return;
  node->SetLocalPosition(position);  // tells the listeners and children when it was valid
  node->SetParent(agent->GetNode(), false);
}

void WalkAnimator::CollectHandles(Set<HandleObjectInfo*>& infos) const {
  // A resource used in two slots enters the set once, and a slot without a handle record adds
  // nothing.
  for (const AnimOrChore* value : {&mIdleAnim, &mFaceIdleAnim, &mForwardAnim, &mEyeAnim, &mTalkIdleAnim}) {
    HandleBase handle;
    value->GetHandle(handle);
    if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) infos.insert(info);
  }
}

bool WalkAnimator::HasTalkingIdle() const {
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return false;
  // Asks the property and not mTalkIdleAnim, because that member is filled only when talk begins
  // or the idle changes during talk.
  const AnimOrChore* value = props->GetKeyValuePtr<AnimOrChore>(kTalkingIdleKey, true);
  return value && value->IsValid();
}

Ptr<PlaybackController> WalkAnimator::GetIdleController() const { return mpIdleController; }
Ptr<PlaybackController> WalkAnimator::GetForwardController() const { return mpForwardController; }
Ptr<PlaybackController> WalkAnimator::GetTalkController() const { return mpTalkController; }
Ptr<PlaybackController> WalkAnimator::GetFaceIdleController() const { return mpFaceIdleController; }
Ptr<PlaybackController> WalkAnimator::GetEyeController() const { return mpEyeController; }

// A forward controller killed from elsewhere has taken its chore instance
// (and the animation in it) along: its relative node is no longer there.
bool WalkAnimator::ForwardValueLive() const {
  return mpForwardController && mpForwardRelativeNode &&
         !mpForwardController->HasFlag(PlaybackController::eFinished);
}

Animation* WalkAnimator::GetForwardAnimation() const {
  // The stored pointer isn't cleared when the controller is ended from elsewhere, so a finished
  // controller has to hide it here.
  if (mpForwardController && mpForwardController->HasFlag(PlaybackController::eFinished)) return nullptr;
  return mpForwardAnimation;
}

bool WalkAnimator::ForwardTranslation(Vector3& out) const {
  // On false, out is left untouched.
  if (!ForwardValueLive()) return false;
  ComputedValue<Transform> record;
  // The record starts with a zero value, no contributions and full pass-through, so the result
  // comes from the relative node alone and not from what is playing on the agent.
  record.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  record.mAdditiveValue = Transform();
  record.mTranslationContribution = 0.0f;
  record.mRotationContribution = 0.0f;
  record.mPassThrough = 1.0f;
  mpForwardRelativeNode->ComputeValue(&record, nullptr, mpForwardController->mEffectiveTime, nullptr);
  // The additive translation is turned by the value's rotation before it is added. With no turn, a
  // value of (0, 0, 1) and an additive part of (0, 0, 0.2) give (0, 0, 1.2).
  out = record.mValue.mTrans + Quaternion::RotateVector(record.mAdditiveValue.mTrans, record.mValue.mRot);
  return true;
}

Vector3 WalkAnimator::GetForwardAnimVelocity() {
  if (!ForwardValueLive()) return Vector3(0.0f, 0.0f, 0.0f);
  PlaybackController* c = mpForwardController.get();
  const float contribution = c->mEffectiveContribution;
  const bool active = c->HasFlag(PlaybackController::eActive);
  // A standing agent's forward controller has contribution 0 and may be inactive, so it is made
  // active at full strength for the sample. Both states are put back below, and playback goes on
  // as before.
  c->SetContribution(1.0f);
  if (!active) c->SetActive(true);
  Vector3 t;
  ForwardTranslation(t);
  if (!active) c->SetActive(false);
  c->SetContribution(contribution);
  // The sample is a speed per second, the same unit UpdateWith compares with the agent's movement.
  // A sample of 1.5 with a walk speed scale of 2 gives 3.
  return t * mWalkSpeedScale;
}

void WalkAnimator::SetForwardSampling(bool sampling) {
  PlaybackController* c = mpForwardController.get();
  if (!c) return;
  // Calls come in pairs: true saves the state, false puts it back. A second true in between would
  // save the sampling state itself, and the walker's own would be lost.
  if (sampling) {
    mbSavedForwardActive = c->HasFlag(PlaybackController::eActive);
    mSavedForwardContribution = c->mEffectiveContribution;
    c->SetActive(true);
    c->SetContribution(1.0f);
  } else {
    c->SetActive(mbSavedForwardActive);
    c->SetContribution(mSavedForwardContribution);
  }
}

void WalkAnimator::OnHiddenChanged(bool hidden) {
  if (Agent* shadow = GetShadowAgent()) shadow->SetHidden(hidden);
  Ptr<PlaybackController> controllers[] = {mpEyeController, mpIdleController, mpFaceIdleController};
  if (hidden) {
    for (const Ptr<PlaybackController>& c : controllers) {
      // Stopped and not killed, so the controllers stay in their members and can play again when
      // the agent is shown.
      if (c) c->Stop();
    }
    return;
  }
  if (mpAgent) {
    // Values set while the agent was hidden left their slots empty in ReplaceLooping; running the
    // callbacks again fills them.
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->CallCallbacks(this);
  }
  // The members are read afresh because the callbacks may have replaced them; the array above
  // still holds the controllers from before.
  for (const Ptr<PlaybackController>& c : {mpEyeController, mpIdleController, mpFaceIdleController}) {
    if (c) c->Play();
  }
}

// --- Per frame ------------------------------------------------------------------------------------

void WalkAnimator::Update() {
  const FrameTimer& timer = FrameTimer::Get();
  UpdateWith(timer.GetTimeScale() * timer.GetFrameTime());
}

void WalkAnimator::UpdateWith(float frameStep) {
  Agent* agent = mpAgent.get();
  Scene* scene = agent ? agent->GetScene() : nullptr;
  if (!agent || !agent->GetNode()) return;
  const float s = scene ? scene->mTimeScale : 1.0f;
  // A scale of 0 would make step 0 and the speed below a division by zero. mPrevPos isn't updated
  // on this path, so movement made while the scene stands still counts in its next running frame.
  if (s == 0.0f) return;
  const float step = frameStep * s;
  Vector3 position = mPrevPos;
  Quaternion rotation;
  ReadAgentPlacement(position, rotation);
  // The world displacement is turned into the agent's own frame and divided by the step, so z is
  // forward speed: 0.05 units forward in a step of 0.025 gives v.z = 2.
  const Vector3 v = Quaternion::RotateVector(position - mPrevPos, rotation.Conjugate()) * (1.0f / step);
  const float speed = v.Length();
  // A move faster than the maximum counts as no walking at all and isn't cut down to the limit.
  // mbIgnoreNextMove does the same for one frame and is cleared at the end.
  const bool walking = !mbIgnoreNextMove && mbWalkEnabled && speed <= mMaxWalkSpeed && speed > kStandingSpeed;
  mbWalking = walking;

  if (PlaybackController* c = mpForwardController.get()) {
    if (walking) {
      // Paused, so that the only time that passes in the cycle is what SetTime gives it below.
      c->Pause();
      const float current = c->mEffectiveContribution;
      float contribution = current;
      if (current < 1.0f) {
        // With a fade of 0.1 and a step of 0.025 the contribution grows by 0.25 a frame and is
        // full after four. A fade time of 0 divides to infinity, which fmin cuts to 1.
        contribution = mbBlendAnimations ? std::fmin(current + step / mWalkFadeInTime, 1.0f) : 1.0f;
      }
      // The plain step is the fallback when the cycle has no usable forward speed to compare with.
      float time = c->mTime + step;
      if (ForwardValueLive()) {
        // Raised to full only for the sample; the faded contribution worked out above goes in
        // after the time is set.
        c->SetContribution(1.0f);
        Vector3 t;
        ForwardTranslation(t);
        // The ratio of the agent's forward speed to the cycle's own. An agent at 2 units a second
        // over a cycle made for 1.6 gives 1.25, so a step of 0.04 moves the cycle by 0.05. Walking
        // backwards gives a negative ratio and runs the cycle in reverse, unless the clamp lifts
        // it.
        float f = v.z / t.z;
        if (mbUseForwardScaleMinClamp && f < mForwardScaleMinClamp) f = mForwardScaleMinClamp;
        // A cycle without forward movement gives infinity or NaN, and a sideways move gives a
        // ratio near 0 that would freeze the feet. In such cases the plain step stays.
        if (std::isfinite(f) && std::fabs(f) < 1e30f && std::fabs(f) > 0.001f) time = c->mTime + f * step;
      }
      c->SetTime(time);
      c->SetContribution(contribution);
    } else {
      const float current = c->mEffectiveContribution;
      if (current > 0.0f && !mbIgnoreNextMove) {
        // The contribution falls by the step's share of the fade time: from 1.0, with 0.1 and
        // 0.025, to 0.75. The time isn't moved here, so the cycle fades out in the pose where the
        // walk ended.
        float contribution = mbBlendAnimations ? current - std::fmin(step / mWalkFadeOutTime, 1.0f) : 0.0f;
        if (contribution <= 0.0f) contribution = 0.0f;
        c->SetContribution(contribution);
      } else {
        // Reached when the fade is over or this move is to be ignored; rewinding makes the next
        // walk start at the beginning of the cycle.
        c->SetTime(0.0f);
        c->Stop();
      }
    }
  }
  mbIgnoreNextMove = false;
  // The new place is stored even when the move was ignored or too fast, so the same jump isn't
  // counted again in the next frame.
  ReadAgentPlacement(mPrevPos, rotation);
}
