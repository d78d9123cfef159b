// Procedural_LookAt (Procedural_LookAt.h): the look-at resource, its value,
// its per-controller data, its key bindings, the look computation and the
// descriptions.
#include "chore/Procedural_LookAt.h"

#include <cmath>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/skeleton/SkeletonPose.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// Turns one node of a host agent towards a target agent whenever an animation value is evaluated.
// AddToChore binds the look-at to the track's property set, records the host agent on the
// controller, replays the keys and hands out the value. After that ComputeValue fetches the
// controller's data and calls ComputeLookTransform, which finds host node and target point,
// measures the direction in the host's frame and limits the angles. The key values live in the
// look-at and are shared by every track that uses it, while the host agent comes from the
// controller. The end of the code registers all this with the meta system.
const String Procedural_LookAt::kTargetAgentKey("Target Agent");
const String Procedural_LookAt::kTargetAgentNodeKey("Target Agent Node");
const String Procedural_LookAt::kTargetAgentNodeOffsetKey("Target Agent Node Offset");
const String Procedural_LookAt::kHostAgentNodeKey("Host Agent Node");
const String Procedural_LookAt::kUsePrivateNodeKey("Use Private Node");
const String Procedural_LookAt::kConstraintsKey("Constraints");

namespace {

using Value = AnimationValueInterfaceBase;

// Contributions at or below this leave the pose's bone and weight as they came in.
constexpr float kContributionFloor = 1e-5f;
// Squared lengths under this are replaced by a length of 1, so the angle code never divides by
// zero.
constexpr float kTinySquare = 1e-20f;

// One angle against one constraint's limits (equal limits do not limit):
// inside them it is taken as it is, outside it is clamped when it lies
// nearer than the best so far. True when this constraint gave the result.
bool NarrowToLimits(float angle, float low, float high, float& result, float& best) {
  // A best of 0 means an earlier constraint already contained the angle, so the first constraint
  // that contains it wins and later ones cannot replace it.
  if (best <= 0.0f || low == high) return false;
  if (angle >= low && angle <= high) {
    result = angle;
    best = 0.0f;
    return true;
  }
  // With angle 50 and limits -30 to 30 the distance is 20 and the result 30. A later constraint of
  // 40 to 60 contains 50, so the result becomes 50 and best drops to 0.
  const float distance = angle < low ? low - angle : angle - high;
  // On equal distances the earlier constraint is kept.
  if (distance >= best) return false;
  result = ClampFloat(angle, low, high);
  best = distance;
  return true;
}

// A key callback of a look-at. A value of another type changes nothing; when
// the watched set goes away (and deletes its callbacks) the look-at forgets
// it, so it never reaches back into a dead set.
template <class A>
class LookAtKeyCallback final : public MethodOptimizedImpl<Procedural_LookAt, void (*)(A)> {
 public:
  using Base = MethodOptimizedImpl<Procedural_LookAt, void (*)(A)>;
  LookAtKeyCallback(Procedural_LookAt* lookAt, typename Base::Method method, PropertySet* set)
      : Base(lookAt, method), mpSet(set) {}
  ~LookAtKeyCallback() override {
    // The comparison with mpSet matters when the look-at has moved on to another set: the end of
    // an old callback must not clear the new link. BindToProperties and the look-at's destructor
    // null the link before they remove callbacks, so this test then finds nothing to do.
    if (this->mpObject && this->mpObject->mpWatchedProps == mpSet) this->mpObject->mpWatchedProps = nullptr;
  }
  void Call(const void* value, MetaClassDescription* valueType) override {
    // Base::Call gets an untyped pointer, so a value of a different type has to be stopped here. A
    // null type is let through and taken to match.
    if (valueType && valueType != this->GetArgumentDescription()) return;
    Base::Call(value, valueType);
  }

 private:
  // Compared with the look-at's link, never dereferenced here.
  PropertySet* mpSet;
};

template <class A>
void AddKeyCallback(PropertySet* set, const String& key, Procedural_LookAt* lookAt,
                    void (Procedural_LookAt::*method)(A)) {
  // The set takes over the new callback and deletes it; the look-at keeps no pointer to it.
  set->AddKeyCallback(Symbol(key), new LookAtKeyCallback<A>(lookAt, method, set));
}

// The rest translation of a host node, in its joint's data space.
Vector3 BaseTranslation(const SklNodeData* node) { return node ? node->mCurrentPose.mTrans : Vector3(); }

// Symbol of text, then ":procedural look" appended.
Symbol PrivateNodeNameOf(const Symbol& host) {
  // Works on a copy, because Concat changes the Symbol it is called on.
  Symbol name = host;
  name.Concat(":procedural look");
  return name;
}

}  // namespace

String MapChoreAgentName(ChoreInst* choreInst, const String& name) {
  return choreInst ? choreInst->RemapAgentName(name) : name;
}

// The returned set-up holds a lambda that refers to the context, and a pointer to the resource's
// own property set. It must therefore not be used after the context or the resource is gone.
ProceduralChoreSetup MakeProceduralChoreSetup(AddToChoreContext& context) {
  ProceduralChoreSetup setup;
  ChoreAgentInst* agentInst = context.mpAgentInst;
  setup.mpAgent = agentInst ? agentInst->GetAgent() : nullptr;
  setup.mpChoreInst = agentInst ? agentInst->GetChoreInst() : nullptr;
  setup.mpResourceProperties = context.mpResource ? &context.mpResource->mResourceProperties : nullptr;
  setup.mpController = context.mpController;
  setup.mAddValue = [&context](AnimationValueInterfaceBase* value) {
    // The agent instance is read when the lambda runs, not when the set-up is made; without one
    // the value counts as not taken.
    return context.mpAgentInst && context.mpAgentInst->AddValue(context, value);
  };
  return setup;
}

// --- Instance data ------------------------------------------------------------------------------

Procedural_LookAt_InstanceData* Procedural_LookAt_InstanceData::FindOn(PlaybackController* controller) {
  // The empty Symbol must stay the same key that AddToChore passes to GetOrCreateObjData, or
  // evaluation would not find the host agent.
  return controller ? controller->GetObjData<Procedural_LookAt_InstanceData>(Symbol()) : nullptr;
}

// --- The value ----------------------------------------------------------------------------------

MetaClassDescription* Procedural_LookAt_Value::GetValueType() const {
  // Uses the same kind test as ComputeValue. The two must agree, because ComputeValue casts its
  // untyped record according to the kind.
  if (static_cast<uint8_t>(GetKindByte()) == Animation::kKindBone) return ::GetTypeDescription<Transform>();
  return ::GetTypeDescription<SkeletonPose>();
}

MetaClassDescription* Procedural_LookAt_Value::GetTypeDescription() const {
  return ::GetTypeDescription<Procedural_LookAt_Value>();
}

void Procedural_LookAt_Value::ComputeValue(void* pRecord, PlaybackController* controller, float,
                                           const float* contribution) {
  if (!pRecord) return;
  Procedural_LookAt_InstanceData* data = Procedural_LookAt_InstanceData::FindOn(controller);
  // Runs in both modes and before the bone is looked up. It can also change the scene graph, since
  // finding the host node may splice in a private node that is still loose. Without instance data
  // the result is a default Transform.
  const Transform look = mpLookAt ? mpLookAt->ComputeLookTransform(data) : Transform();
  if (static_cast<uint8_t>(GetKindByte()) == Animation::kKindBone) {
    auto* record = static_cast<ComputedValue<Transform>*>(pRecord);
    record->mValue = look;
    // The transform carries the node's own translation, but a weight of 0 keeps it out of the
    // blend, so the look-at affects rotation alone.
    record->mTranslationContribution = 0.0f;
    record->mRotationContribution = contribution ? contribution[0] : 1.0f;
    return;
  }
  auto* pose = static_cast<SkeletonPose*>(pRecord);
  // The bone index holds for one skeleton. It is looked up again when a pose of another skeleton
  // arrives, as happens when agents with different skeletons share this look-at. A result of -1 is
  // cached too, so a skeleton without the bone is not searched at each evaluation.
  if (pose->mpSkeleton != mpCachedSkeleton) {
    mpCachedSkeleton = pose->mpSkeleton;
    mBoneIndex = mpCachedSkeleton ? mpCachedSkeleton->FindEntryIndex(mBoneName) : -1;
  }
  if (mBoneIndex >= 0 && pose->HasBone(mBoneIndex)) {
    // In pose mode the contributions are indexed by bone, unlike the single entry read in the
    // Transform case; a null array means full weight.
    const float c = contribution ? contribution[mBoneIndex] : 1.0f;
    if (c > kContributionFloor) {
      pose->SetBone(pose->mAbsolute, mBoneIndex, look);
      pose->mWeights[mBoneIndex] = c;
    }
  }
  // Set even when no bone was written, since this value never fills more than one bone of the
  // pose.
  pose->mCoverage = SkeletonPose::eCoverage_Partial;
}

// Succeeds without touching the stream, so the owner and the bone have to be set again after a
// read; Procedural_LookAt::Serialize restores the owner.
int32_t Procedural_LookAt_Value::Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// --- Construction -------------------------------------------------------------------------------

Procedural_LookAt::Procedural_LookAt() {
  mLength = 1.0f;
  auto* value = new (std::nothrow) Procedural_LookAt_Value();
  // A value that AddValue refuses still belongs to this constructor and is deleted. The look-at
  // then has no value, which is why users of GetLookValue test for null.
  if (value && !AddValue(value)) {
    delete value;
    value = nullptr;
  }
  // Passes the member to its own setter to derive the node names and to give the new value its
  // kind, name and owner. As mbUsePrivateNode starts out true, that is the Transform kind.
  SetHostNode(mHostNode);
}

// mpWatchedProps is deliberately absent from the list and stays null: the registered callbacks
// point at the source object, so the copy has none to remove.
Procedural_LookAt::Procedural_LookAt(const Procedural_LookAt& other)
    : Animation(other),
      mHostNode(other.mHostNode),
      mHostNodeSymbol(other.mHostNodeSymbol),
      mPrivateNodeName(other.mPrivateNodeName),
      mTargetAgent(other.mTargetAgent),
      mTargetNode(other.mTargetNode),
      mbUsePrivateNode(other.mbUsePrivateNode),
      mTargetOffset(other.mTargetOffset),
      mLookRotation(other.mLookRotation),
      mForcedConstraint(other.mForcedConstraint),
      mConstraints(other.mConstraints) {
  if (Procedural_LookAt_Value* value = GetLookValue()) {
    // The copied value still points at the source look-at. Left so, it would compute with the
    // other object's settings and dangle once that object is deleted.
    value->mpLookAt = this;
    value->mpCachedSkeleton = nullptr;
    value->mBoneIndex = -1;
  }
}

Procedural_LookAt::~Procedural_LookAt() {
  if (PropertySet* set = mpWatchedProps) {
    // Cleared first, so that the callbacks destroyed by the next call find no link to reset.
    // Removing them is essential, as the set may outlive this object and would otherwise call into
    // freed memory.
    mpWatchedProps = nullptr;
    set->RemoveAllCallbacks(this);
  }
}

MetaClassDescription* Procedural_LookAt::GetTypeDescription() { return ::GetTypeDescription<Procedural_LookAt>(); }

Procedural_LookAt_Value* Procedural_LookAt::GetLookValue() const {
  if (mValues.GetSize() < 1 || !mValues[0]) return nullptr;
  Value* value = mValues[0].get();
  // An exact comparison of descriptions guards the static_cast below; a value of any other type,
  // even a derived one with its own description, gives null.
  if (value->GetTypeDescription() != ::GetTypeDescription<Procedural_LookAt_Value>()) return nullptr;
  return static_cast<Procedural_LookAt_Value*>(value);
}

// --- Key callbacks ------------------------------------------------------------------------------

void Procedural_LookAt::SetHostNode(const String& hostNode) {
  mHostNode = hostNode;
  mHostNodeSymbol = Symbol(mHostNode);
  mPrivateNodeName = PrivateNodeNameOf(mHostNodeSymbol);
  ApplyHostNodeToValue();
}

void Procedural_LookAt::ApplyHostNodeToValue() {
  Procedural_LookAt_Value* value = GetLookValue();
  if (!value) return;
  value->mpLookAt = this;
  // SetUsePrivateNode merely stores the flag. The value follows it when this method next runs,
  // through SetHostNode.
  if (mbUsePrivateNode) {
    value->mName = mPrivateNodeName;
    // The Transform branch of ComputeValue writes no named bone, so the name is left empty here.
    value->mBoneName = Symbol();
    value->SetKind(kKindBone);
    value->mFlags &= ~uint32_t(Value::eAnimValue_NameHidden);
  } else {
    value->mName = Symbol("SkeletonPose");
    value->mBoneName = mHostNodeSymbol;
    value->SetKind(kKindSkeletonPose);
    value->mFlags |= Value::eAnimValue_NameHidden;
    // The cached index belongs to the previous bone name. Without this reset a pose of the same
    // skeleton would keep writing the old joint.
    value->mpCachedSkeleton = nullptr;
    value->mBoneIndex = -1;
  }
}

void Procedural_LookAt::SetConstraints(const DCArray<Constraint>& constraints) {
  // Clearing the list would also empty the source if both were the same array.
  if (&constraints == &mConstraints) return;
  mConstraints.ClearElements();
  // If the memory cannot be had, the list stays empty, and ConstrainAngles then answers 0 for both
  // angles.
  if (constraints.GetSize() > mConstraints.mCapacity && !mConstraints.Reserve(constraints.GetSize())) return;
  for (const Constraint& c : constraints) mConstraints.Add(c);
}

// --- Chore set-up -------------------------------------------------------------------------------

void Procedural_LookAt::BindToProperties(PropertySet* props) {
  // Setting up again with the same set must not register a second round of callbacks.
  if (props == mpWatchedProps) return;
  if (PropertySet* old = mpWatchedProps) {
    // The link goes before the callbacks do, for the same reason as in the destructor.
    mpWatchedProps = nullptr;
    old->RemoveAllCallbacks(this);
  }
  mpWatchedProps = props;
  if (!props) return;
  // The private-node switch first, so that the host node's callback gives
  // the value the kind that switch asks for.
  AddKeyCallback<bool>(props, kUsePrivateNodeKey, this, &Procedural_LookAt::SetUsePrivateNode);
  AddKeyCallback<const String&>(props, kTargetAgentKey, this, &Procedural_LookAt::SetTargetAgent);
  AddKeyCallback<const String&>(props, kTargetAgentNodeKey, this, &Procedural_LookAt::SetTargetNode);
  AddKeyCallback<const Vector3&>(props, kTargetAgentNodeOffsetKey, this, &Procedural_LookAt::SetTargetOffset);
  AddKeyCallback<const String&>(props, kHostAgentNodeKey, this, &Procedural_LookAt::SetHostNode);
  AddKeyCallback<const DCArray<Constraint>&>(props, kConstraintsKey, this, &Procedural_LookAt::SetConstraints);
}

// The steps depend on each other. Binding comes before the replay of the keys, the replay before
// AttachHostNode, which needs the host node's name, and the value is handed over last, when its
// kind and name are settled.
int32_t Procedural_LookAt::AddToChore(ProceduralChoreSetup& setup) {
  Procedural_LookAt_Value* value = GetLookValue();
  if (value) value->mpLookAt = this;
  BindToProperties(setup.mpResourceProperties);
  Procedural_LookAt_InstanceData* data = nullptr;
  if (setup.mpController) {
    // A repeated set-up on the same controller finds the existing data and overwrites its agent
    // and chore instance.
    data = setup.mpController->GetOrCreateObjData<Procedural_LookAt_InstanceData>(Symbol());
    if (data) {
      data->mpHostAgent = setup.mpAgent;
      data->mpChoreInst = setup.mpChoreInst;
    }
  }
  // Pushes the current key values through the callbacks. This is needed even when the set was
  // already bound, because BindToProperties returns early then and does not read values itself.
  if (mpWatchedProps) mpWatchedProps->CallCallbacks(this);
  AttachHostNode(data);
  if (value && setup.mAddValue) setup.mAddValue(value);
  return eMetaOpResult_Succeeded;
}

void Procedural_LookAt::AttachHostNode(Procedural_LookAt_InstanceData* data) {
  Agent* agent = data ? data->mpHostAgent.Get() : nullptr;
  // Without a host name or a live agent there is nothing to splice. The agent is held weakly, so
  // it may be gone by the time this runs.
  if (mHostNode.empty() || mHostNodeSymbol == Symbol() || !agent) return;
  SkeletonInstance* instance = SkeletonInstance::FindOn(agent);
  Skeleton* skeleton = instance ? instance->GetSkeleton() : nullptr;
  const int32_t entry = skeleton ? skeleton->FindEntryIndex(mHostNodeSymbol) : -1;
  SklNodeData* joint = entry >= 0 ? instance->FindNode(mHostNodeSymbol) : nullptr;
  if (!joint || !joint->GetNode()) return;
  SkeletonInstance::AddedNode* added = instance->GetAddedNode(mPrivateNodeName, true);
  if (added) {
    added->mJoint.mBoneFlags &= ~uint32_t(SklNodeData::eBlendFromBase);
    Node* privateNode = added->mJoint.GetNode();
    Node* jointNode = joint->GetNode();
    Node* parent = jointNode->GetParent();
    // A private node that already has a parent was spliced before, so repeated calls do not insert
    // it twice. The joint's parent is fetched before any link changes; afterwards the chain runs
    // parent, private node, joint.
    if (privateNode && !privateNode->GetParent() && parent && privateNode->SetParent(parent, false)) {
      jointNode->SetParent(privateNode, false);
      // The private node takes over the joint's group membership, so both count as the same part
      // of the body.
      added->mResourceGroupMembership = skeleton->mEntries[entry].mResourceGroupMembership;
      instance->SortAddedNodes();
    }
  }
  // Reached whenever the host joint was found, also when the private node was already in place.
  // ComputeLookTransform measures with this rotation.
  mLookRotation = Quaternion();
}

SklNodeData* Procedural_LookAt::FindHostNode(Procedural_LookAt_InstanceData* data) {
  Agent* agent = data ? data->mpHostAgent.Get() : nullptr;
  SkeletonInstance* instance = agent ? SkeletonInstance::FindOn(agent) : nullptr;
  if (!instance) return nullptr;
  // In pose mode the joint itself is turned and no private node is involved.
  if (!mbUsePrivateNode) return instance->FindNode(mHostNodeSymbol);
  SkeletonInstance::AddedNode* added = instance->GetAddedNode(mPrivateNodeName, true);
  if (!added) return nullptr;
  // A spliced private node has the host joint as its child, so a childless one is still loose and
  // is attached now. This covers a joint that was not available when AddToChore ran.
  if (added->mJoint.GetNode() && !added->mJoint.GetNode()->GetFirstChild()) AttachHostNode(data);
  return &added->mJoint;
}

// --- The look -----------------------------------------------------------------------------------

Agent* Procedural_LookAt::FindTargetAgent(Procedural_LookAt_InstanceData* data) const {
  // The mapping runs before the test for "cam", so a chore can map an agent name to the camera and
  // the other way round.
  const String name = data && data->mpChoreInst ? MapChoreAgentName(data->mpChoreInst, mTargetAgent) : mTargetAgent;
  if (name == "cam") {
    Scene* scene = Scene::GetBottomScene();
    Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
    return camera ? camera->GetAgent().get() : nullptr;
  }
  return Agent::FindAgent(Symbol(name));
}

Vector3 Procedural_LookAt::TargetPoint(Agent* target) const {
  // Starts with the agent's own node and replaces it if the named node is found. A target without
  // that node is therefore still looked at.
  Node* node = target->GetNode();
  if (!mTargetNode.empty()) {
    if (SkeletonInstance* instance = SkeletonInstance::FindOn(target)) {
      const Symbol name(mTargetNode);
      SkeletonInstance::AddedNode* added = instance->GetAddedNode(name, false);
      // An added node takes precedence over a skeleton joint of the same name.
      SklNodeData* joint = added ? &added->mJoint : instance->FindNode(name);
      if (joint && joint->GetNode()) node = joint->GetNode();
    }
  }
  if (!node) return Vector3();
  const Transform& world = node->GetGlobalTransform();
  // The offset is turned with the node but not scaled: if the node is rotated so that its z axis
  // points along world x, an offset of (0, 0, 2) moves the point 2 units along world x.
  return world.mTrans + Quaternion::RotateVector(mTargetOffset, world.mRot);
}

void Procedural_LookAt::ConstrainAngles(const Vector3& v, float* yawOut, float* pitchOut) const {
  float horizontal = v.x * v.x + v.z * v.z;
  // For a direction straight up or down both x and z are 0; dividing by 1 instead gives a yaw of
  // 0.
  horizontal = horizontal < kTinySquare ? 1.0f : std::sqrt(horizontal);
  // acos alone yields 0 to 180 degrees, so the side comes from the sign of x: (1, 0, 1) gives a
  // yaw of 45 and (-1, 0, 1) gives -45.
  const float s = v.x > 0.0f ? 1.0f : (v.x < 0.0f ? -1.0f : 0.0f);
  float c = v.z / horizontal;
  // Rounding can push the ratio slightly past 1, where acos would return NaN. The sine below is
  // clamped for the same reason.
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  const float yaw = s * std::acos(c) * kDegreesPerRadian;
  float length = v.x * v.x + v.y * v.y + v.z * v.z;
  length = length < kTinySquare ? 1.0f : std::sqrt(length);
  float sn = v.y / length;
  sn = sn > 1.0f ? 1.0f : (sn < -1.0f ? -1.0f : sn);
  // Positive when the target is above: (0, 1, 1) gives a pitch of 45.
  const float pitch = std::asin(sn) * kDegreesPerRadian;

  float yawResult = 0.0f, pitchResult = 0.0f;
  // Starts far above ordinary distances in degrees, so the first constraint that limits an angle
  // is accepted.
  float bestYaw = 99999.0f, bestPitch = 99999.0f;
  const int32_t count = mConstraints.GetSize();
  // A forced index past the array counts as no forcing.
  const int32_t forced = mForcedConstraint >= 0 && mForcedConstraint < count ? mForcedConstraint : -1;
  // Starting from the forced index lets that constraint's offsets apply even when its equal limits
  // restrict neither angle.
  int32_t chosen = forced;
  for (int32_t i = 0; i < count; ++i) {
    if (forced != -1 && i != forced) continue;
    const Constraint& k = mConstraints[i];
    // Yaw and pitch are settled separately and may come from different constraints, while chosen
    // is the last one that gave either result. Take yaw 50 and pitch 10: limits of -30 to 30 and
    // -20 to 35 give 30 and 10, then a second constraint with yaw 40 to 60 raises the yaw to 50
    // and becomes the chosen one.
    if (NarrowToLimits(yaw, k.mMinLeftRight, k.mMaxLeftRight, yawResult, bestYaw)) chosen = i;
    if (NarrowToLimits(pitch, k.mMinUp, k.mMaxUp, pitchResult, bestPitch)) chosen = i;
  }
  if (chosen >= 0) {
    // Added after the clamping, so the result can pass the limit: a yaw held at 30 with an offset
    // of 5 ends at 35.
    yawResult += mConstraints[chosen].mLeftRightFixedOffsset;
    pitchResult += mConstraints[chosen].mUpDownFixedOffsset;
  }
  *yawOut = yawResult;
  *pitchOut = pitchResult;
}

Transform Procedural_LookAt::ComputeLookTransform(Procedural_LookAt_InstanceData* data) {
  Agent* host = data ? data->mpHostAgent.Get() : nullptr;
  // The weak link is empty once the host agent is gone; a default Transform is the answer then, as
  // it is when no target is found.
  if (!host || !host->GetNode()) return Transform();
  SklNodeData* hostJoint = FindHostNode(data);
  Node* node = hostJoint ? hostJoint->GetNode() : nullptr;
  // Uses the joint's stored pose translation. If no joint node is found, the agent's own node is
  // measured and its current local translation kept.
  Vector3 translation = BaseTranslation(hostJoint);
  if (!node) {
    node = host->GetNode();
    translation = node->mLocalXform.mTrans;
  }
  Agent* target = FindTargetAgent(data);
  if (!target) return Transform();
  const Vector3 point = TargetPoint(target);

  // Measure in the host's neutral frame.
  const Quaternion saved = node->mLocalXform.mRot;
  // The node may still carry the turn of the last evaluation. Measuring with that rotation would
  // feed the result back into itself, so the neutral one is put in for a moment.
  node->mLocalXform.mRot = mLookRotation;
  // Makes the global transform be worked out anew with the neutral rotation. The second
  // Invalidate, after the restore, keeps later readers from getting the neutral frame.
  node->Invalidate();
  // Held as a copy, because the node's rotation is put back before the frame is used.
  const Transform frame = node->GetGlobalTransform();
  node->mLocalXform.mRot = saved;
  node->Invalidate();
  // For a unit quaternion the conjugate is the inverse, so this turns the world direction into the
  // host's frame.
  const Vector3 v = Quaternion::RotateVector(point - frame.mTrans, frame.mRot.Conjugate());

  float yaw = 0.0f, pitch = 0.0f;
  ConstrainAngles(v, &yaw, &pitch);
  Quaternion rotation;
  // A positive turn about x tips +z downwards, while the pitch counts upwards, hence the minus
  // sign.
  rotation.SetEuler(-pitch * kRadiansPerDegree, yaw * kRadiansPerDegree, 0.0f);
  return Transform(rotation, translation);
}

// --- Module file --------------------------------------------------------------------------------

void Procedural_LookAt::FillModuleDefaults(PropertySet& set) {
  const String empty;
  const String lookHere("LookHere");
  const Vector3 zero(0.0f, 0.0f, 0.0f);
  const bool usePrivate = true;
  DCArray<Constraint> constraints;
  // The values go by position, each maximum before its minimum: yaw -30 to 30, pitch -20 to 35, no
  // offsets. Reordering the fields of Constraint would silently change their meaning here.
  constraints.Add(Constraint{30.0f, -30.0f, 35.0f, -20.0f, 0.0f, 0.0f});
  String host;
  Handle<PropertySet> prefs = ProgramServices::GetPreferences();
  // The host name stays empty when there is no preference set.
  if (PropertySet* p = prefs.Get()) p->GetKeyValue<String>(Symbol("Default LookAt Host Node"), &host, 1);
  set.SetKeyValue<String>(Symbol(kTargetAgentKey), &empty, true);
  set.SetKeyValue<String>(Symbol(kTargetAgentNodeKey), &lookHere, true);
  set.SetKeyValue<Vector3>(Symbol(kTargetAgentNodeOffsetKey), &zero, true);
  set.SetKeyValue<bool>(Symbol(kUsePrivateNodeKey), &usePrivate, true);
  set.SetKeyValue<DCArray<Constraint>>(Symbol(kConstraintsKey), &constraints, true);
  set.SetKeyValue<String>(Symbol(kHostAgentNodeKey), &host, true);
}

bool Procedural_LookAt::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleDefaults(set);
  return WritePropertySetToLocation(location, String("module_procedual_look_at.prop"), set);
}

// --- Meta-operations ----------------------------------------------------------------------------

int32_t Procedural_LookAt::Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Procedural_LookAt* lookAt = static_cast<Procedural_LookAt*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  // A read replaces the value the look-at was made with.
  if (reading) lookAt->Clear();
  // Goes through Animation's description rather than this class's own, which is why the members
  // described for the look-at do not reach the stream.
  const int32_t result = Animation::Serialize(static_cast<Animation*>(lookAt), ::GetTypeDescription<Animation>(),
                                              nullptr, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  // Tested on writing as well as on reading, so a look-at that lost its value is reported instead
  // of being written as a success.
  if (lookAt->mValues.GetSize() != 1 || !lookAt->GetLookValue()) {
    stream.AddError(0, String::Format("%s: a look-at needs exactly one Procedural_LookAt_Value",
                                      stream.GetName().AsString().c_str()));
    // Drops the values just read, so a refused look-at does not keep a foreign one. On a write the
    // object is left as it was.
    if (reading) lookAt->Clear();
    return eMetaOpResult_Failed;
  }
  // The owner link and the derived Symbols are not in the stream and have to be rebuilt before the
  // value is evaluated.
  lookAt->GetLookValue()->mpLookAt = lookAt;
  lookAt->mHostNodeSymbol = Symbol(lookAt->mHostNode);
  lookAt->mPrivateNodeName = PrivateNodeNameOf(lookAt->mHostNodeSymbol);
  return eMetaOpResult_Succeeded;
}

int32_t Procedural_LookAt::SetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t Procedural_LookAt::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSetup) {
  if (!pObj || !pSetup) return eMetaOpResult_Failed;
  // The set-up refers to the caller's context, which is fine because AddToChore uses it within
  // this call and does not keep it.
  ProceduralChoreSetup setup = MakeProceduralChoreSetup(*static_cast<AddToChoreContext*>(pSetup));
  return static_cast<Procedural_LookAt*>(pObj)->AddToChore(setup);
}

namespace {

void* NewLookAt() { return new (std::nothrow) Procedural_LookAt(); }
void DeleteLookAt(void* pObj) { delete static_cast<Procedural_LookAt*>(pObj); }
// Builds the object in memory supplied by the caller; DestroyLookAt is its counterpart and runs
// the destructor without freeing that memory.
void ConstructLookAt(void* pMemory) {
  if (pMemory) ::new (pMemory) Procedural_LookAt();
}
void CopyConstructLookAt(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  // Without a source the memory still receives a valid, default-built look-at.
  if (pSource) {
    ::new (pMemory) Procedural_LookAt(*static_cast<const Procedural_LookAt*>(pSource));
  } else {
    ::new (pMemory) Procedural_LookAt();
  }
}
void DestroyLookAt(void* pObj) {
  if (pObj) static_cast<Procedural_LookAt*>(pObj)->~Procedural_LookAt();
}
void CastLookAtToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  Procedural_LookAt* lookAt = static_cast<Procedural_LookAt*>(*ppObj);
  // A virtual call, so the type reported is that of the actual object. For a null object neither
  // output is changed.
  MetaClassDescription* type = lookAt->GetTypeDescription();
  *ppObj = lookAt->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// The entries are matched by position, so their order must follow the fields of
// MetaObjectOperations.
const MetaObjectOperations MetaBuilder<Procedural_LookAt>::kOperations = {
    &NewLookAt, &DeleteLookAt, &ConstructLookAt, &CopyConstructLookAt, &DestroyLookAt, &CastLookAtToConcrete};

void MetaBuilder<Procedural_LookAt>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "look";
  // Static because the description goes on using this storage after the function returns. The size
  // matches the four operations added below and has to grow with them.
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Procedural_LookAt::Serialize);
  ops.Add(eMetaOp_GetLength, &Animation::GetLength);
  ops.Add(eMetaOp_SetupChoreResource, &Procedural_LookAt::SetupChoreResource);
  ops.Add(eMetaOp_AddToChore, &Procedural_LookAt::AddToChoreOp);
  // One slot for the base class and five for the members. The constraints, the forced index and
  // the measuring rotation are not described.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Procedural_LookAt> members(d, sMembers);
  members.AddBase<Animation>("Baseclass_Animation");
  members.Add("mHostNode", &Procedural_LookAt::mHostNode);
  members.Add("mTargetAgent", &Procedural_LookAt::mTargetAgent);
  members.Add("mTargetNode", &Procedural_LookAt::mTargetNode);
  members.Add("mTargetOffset", &Procedural_LookAt::mTargetOffset);
  members.Add("mbUsePrivateNode", &Procedural_LookAt::mbUsePrivateNode);
}

void MetaBuilder<Procedural_LookAt::Constraint>::BuildTypeDescription(MetaClassDescription& d) {
  using Constraint = Procedural_LookAt::Constraint;
  // One slot for each of the six floats; a new field needs a larger array as well as its own Add.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Constraint> members(d, sMembers);
  members.Add("mMaxLeftRight", &Constraint::mMaxLeftRight);
  members.Add("mMinLeftRight", &Constraint::mMinLeftRight);
  members.Add("mMaxUp", &Constraint::mMaxUp);
  members.Add("mMinUp", &Constraint::mMinUp);
  members.Add("mLeftRightFixedOffsset", &Constraint::mLeftRightFixedOffsset);
  members.Add("mUpDownFixedOffsset", &Constraint::mUpDownFixedOffsset);
}

void MetaBuilder<Procedural_LookAt_Value>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<Procedural_LookAt_Value>(d, sMembers)
      .AddBase<AnimatedValueInterface<Transform>>("Baseclass_AnimatedValueInterface<Transform>");
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Procedural_LookAt_Value::Serialize);
}

void MetaBuilder<Procedural_LookAt_InstanceData>::BuildTypeDescription(MetaClassDescription& d) {
  // Both links are flagged as not serialized, since they point at objects of the running scene;
  // AddToChore fills them in for each controller.
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Procedural_LookAt_InstanceData> members(d, sMembers);
  // The instance owns neither: the chore instance is a plain pointer-wide
  // link, described as the shared pointer's unstored link.
  members.AddAs<Ptr<PtrBase>>("mpChoreInst", &Procedural_LookAt_InstanceData::mpChoreInst,
                              eMetaMemberFlag_NotSerialized);
  members.Add("mpHostAgent", &Procedural_LookAt_InstanceData::mpHostAgent, eMetaMemberFlag_NotSerialized);
}
