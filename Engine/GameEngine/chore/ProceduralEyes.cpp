// ProceduralEyes (ProceduralEyes.h): the eyes resource, its values, the look
// rotation and the descriptions.
#include "chore/ProceduralEyes.h"

#include <cmath>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "meta/MetaMemberDescription.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using Value = AnimationValueInterfaceBase;

// Compared with squared lengths: 1e-20 corresponds to a length of 1e-10, below which a direction
// is treated as having no length.
constexpr float kTinySquare = 1e-20f;
// The order matters: the constructor gives the first two the contribution ramp, index 1 names the
// joint the look is measured in, and index 2 gets the fixed weight.
const char* const kValueNames[3] = {"eye_left", "eye_right", "head"};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The joint (or added node) of that name in the agent's skeleton instance.
SklNodeData* FindJoint(Agent* agent, const Symbol& name) {
  SkeletonInstance* instance = agent ? SkeletonInstance::FindOn(agent) : nullptr;
  return instance ? instance->FindAnyNode(name) : nullptr;
}

// Reads back the agent that AddToChore recorded on the controller; null when nothing was recorded
// there.
Agent* AgentOn(PlaybackController* controller) {
  Procedural_LookAt_InstanceData* data = Procedural_LookAt_InstanceData::FindOn(controller);
  return data ? data->mpHostAgent.Get() : nullptr;
}

}  // namespace

// --- The values ---------------------------------------------------------------------------------

MetaClassDescription* Procedural_Eyes_Value::GetTypeDescription() const {
  return ::GetTypeDescription<Procedural_Eyes_Value>();
}

// Fills the caller's record, which must be a ComputedValue<Transform>. Without an owner the
// rotation is the identity, and without a joint the record keeps the translation it came with.
void Procedural_Eyes_Value::ComputeValue(void* pRecord, PlaybackController* controller, float,
                                         const float* contribution) {
  if (!pRecord) return;
  auto* record = static_cast<ComputedValue<Transform>*>(pRecord);
  record->mValue.mRot = mpOwner ? mpOwner->ComputeLookRotation(controller) : Quaternion();
  if (SklNodeData* joint = FindJoint(AgentOn(controller), mName)) record->mValue.mTrans = joint->mCurrentPose.mTrans;
  const float c = contribution ? contribution[0] : 1.0f;
  // With the ramp on, a contribution of 0.05 gives w = 0.5 and a rotation contribution of 0.025;
  // from 0.1 upwards w stays 1 and the contribution passes unchanged. With the ramp off and a
  // fixed weight of 0.1, a contribution of 0.5 gives 0.05.
  const float w = mbContributionRamp ? (10.0f * c < 1.0f ? 10.0f * c : 1.0f) : mFixedWeight;
  record->mTranslationContribution = 0.0f;
  record->mRotationContribution = w * c;
}

int32_t Procedural_Eyes_Value::Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// --- Construction -------------------------------------------------------------------------------

ProceduralEyes::ProceduralEyes() {
  mLength = 1.0f;
  for (int32_t i = 0; i < 3; ++i) {
    auto* value = new (std::nothrow) Procedural_Eyes_Value();
    // A failed allocation leaves the slot null, which is why the other methods test mpValues
    // before using it.
    if (!value) continue;
    value->mName = Symbol(kValueNames[i]);
    value->SetKind(kKindBone);
    // Joint data in bone-length units, so the values join a skeleton pose.
    value->mFlags |= Value::eAnimValue_NameHidden;
    // The third value uses its fixed weight instead, which stays 0 until AddToChore sets it.
    value->mbContributionRamp = i < 2;
    value->mpOwner = this;
    // The list takes ownership on success; a refused value is still ours to delete and must not
    // reach mpValues.
    if (!AddValue(value)) {
      delete value;
      continue;
    }
    mpValues[i] = value;
  }
}

// Delegates to the default constructor first, so the copy's values have the copy as their mpOwner
// and sit in its own value list. Copying the source's pointers would leave two animations sharing
// the same values.
ProceduralEyes::ProceduralEyes(const ProceduralEyes& other) : ProceduralEyes() {
  mFlags = other.mFlags;
  mName = other.mName;
  mLength = other.mLength;
  mThirdValueWeight = other.mThirdValueWeight;
  mHorizontalLimit = other.mHorizontalLimit;
  mUpwardLimit = other.mUpwardLimit;
  mDownwardLimit = other.mDownwardLimit;
  for (int32_t i = 0; i < 3; ++i) {
    if (!mpValues[i] || !other.mpValues[i]) continue;
    mpValues[i]->mName = other.mpValues[i]->mName;
    // The copy's values belong to its own list, whatever the source's flag says, so the not-owned
    // bit is not carried over.
    mpValues[i]->mFlags = other.mpValues[i]->mFlags & ~uint32_t(Value::eAnimValue_NotOwned);
    mpValues[i]->mbContributionRamp = other.mpValues[i]->mbContributionRamp;
    mpValues[i]->mFixedWeight = other.mpValues[i]->mFixedWeight;
  }
}

ProceduralEyes::~ProceduralEyes() {
  // Deleting the values here as well would free them twice.
  for (Procedural_Eyes_Value*& value : mpValues) value = nullptr;  // the value list deletes them
}

MetaClassDescription* ProceduralEyes::GetTypeDescription() { return ::GetTypeDescription<ProceduralEyes>(); }

// --- The look -----------------------------------------------------------------------------------

Quaternion ProceduralEyes::RotationFor(const Vector3& d) const {
  // Splits the direction into a sideways angle from +z in the x/z plane and a vertical angle from
  // that plane, each limited separately. For (1, 0, 1) the sideways angle is 45 degrees, cut to
  // the default 40, and the vertical angle is 0.
  const float horizontalSquare = d.x * d.x + d.z * d.z;
  float horizontal = 0.0f;
  // Straight above or below there is no horizontal direction: no sideways turn.
  if (!(horizontalSquare < kTinySquare)) {
    const float c = Clamp(d.z / std::sqrt(horizontalSquare), -1.0f, 1.0f);
    if (c < 1.0f) {
      horizontal = std::acos(c);
      if (horizontal > mHorizontalLimit) horizontal = mHorizontalLimit;
      // acos gives no sign, so the side comes from x. A target exactly behind, with x = 0, turns
      // to the positive limit.
      if (d.x < 0.0f) horizontal = -horizontal;
    }
  }
  float lengthSquare = d.x * d.x + d.y * d.y + d.z * d.z;
  // Dividing a near-zero direction by 1 instead of its length keeps the vertical angle near 0.
  const float length = lengthSquare < kTinySquare ? 1.0f : std::sqrt(lengthSquare);
  // The limits differ by direction: with the defaults, (0, 1, 1) gives 45 degrees cut to 35, and
  // (0, -1, 1) gives -45 cut to -20. The inner clamp keeps rounding from pushing the ratio outside
  // the range of asin.
  const float vertical = Clamp(std::asin(Clamp(d.y / length, -1.0f, 1.0f)), -mDownwardLimit, mUpwardLimit);
  Quaternion q;
  // Looking up is a negative first angle, hence the sign change.
  q.SetEuler(-vertical, horizontal, 0.0f);
  return q;
}

Quaternion ProceduralEyes::ComputeLookRotation(PlaybackController* controller) {
  Agent* agent = AgentOn(controller);
  if (!agent || !mpValues[1]) return Quaternion();
  // With no bottom scene at all, the world origin remains the target.
  Vector3 target(0.0f, 0.0f, 0.0f);
  if (Scene* scene = Scene::GetBottomScene()) {
    Camera* camera = scene->GetActiveCamera();
    Ptr<Agent> cameraAgent = camera ? camera->GetAgent() : Ptr<Agent>();
    Node* cameraNode = cameraAgent ? cameraAgent->GetNode() : nullptr;
    if (!cameraNode) return Quaternion();  // a scene without a camera to look at
    target = cameraNode->GetGlobalTransform().mTrans;
  }
  SklNodeData* frame = FindJoint(agent, mpValues[1]->mName);
  Node* node = frame ? frame->GetNode() : nullptr;
  if (!node) return Quaternion();
  // The frame is measured with the joint's local rotation set to identity, so the turn already
  // applied to the eye does not feed into the next result. The parents' rotation still counts.
  const Quaternion saved = node->mLocalXform.mRot;
  node->mLocalXform.mRot = Quaternion();
  // Needed so that the global transform is worked out from the identity rotation; the second call
  // after the restore keeps that temporary result from being used by others.
  node->Invalidate();
  const Transform world = node->GetGlobalTransform();
  node->mLocalXform.mRot = saved;
  node->Invalidate();
  // The conjugate of the unit world rotation is its inverse, so it brings the world-space offset
  // to the target into the eye frame.
  return RotationFor(Quaternion::RotateVector(target - world.mTrans, world.mRot.Conjugate()));
}

// The agent must be on the controller before the values are evaluated, since ComputeLookRotation
// finds it there and gives the identity without it. Setting up again on the same controller
// replaces the recorded agent.
int32_t ProceduralEyes::AddToChore(ProceduralChoreSetup& setup) {
  if (setup.mpController) {
    if (auto* data = setup.mpController->GetOrCreateObjData<Procedural_LookAt_InstanceData>(Symbol())) {
      data->mpHostAgent = setup.mpAgent;
      data->mpChoreInst = setup.mpChoreInst;
    }
  }
  // Copied at each setup, so a change to mThirdValueWeight takes effect at the next AddToChore.
  // The value is shared by all agents using this resource.
  if (mpValues[2]) mpValues[2]->mFixedWeight = mThirdValueWeight;
  AnimationAddToChoreRequest request;
  request.mAddAnimatedValue = setup.mAddValue;
  request.mpController = setup.mpController;
  Animation::AddToChore(request);
  return eMetaOpResult_Succeeded;
}

// --- Meta-operations ----------------------------------------------------------------------------

int32_t ProceduralEyes::Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t ProceduralEyes::SetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// The argument is an AddToChoreContext, from which the setup is made; a null object or context
// fails before anything changes.
int32_t ProceduralEyes::AddToChoreOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSetup) {
  if (!pObj || !pSetup) return eMetaOpResult_Failed;
  ProceduralChoreSetup setup = MakeProceduralChoreSetup(*static_cast<AddToChoreContext*>(pSetup));
  return static_cast<ProceduralEyes*>(pObj)->AddToChore(setup);
}

namespace {

void* NewEyes() { return new (std::nothrow) ProceduralEyes(); }
void DeleteEyes(void* pObj) { delete static_cast<ProceduralEyes*>(pObj); }
// Builds in storage the caller provides, so it pairs with DestroyEyes, whereas NewEyes pairs with
// DeleteEyes.
void ConstructEyes(void* pMemory) {
  if (pMemory) ::new (pMemory) ProceduralEyes();
}
// A null source gives a default object rather than leaving the storage unconstructed.
void CopyConstructEyes(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  if (pSource) {
    ::new (pMemory) ProceduralEyes(*static_cast<const ProceduralEyes*>(pSource));
  } else {
    ::new (pMemory) ProceduralEyes();
  }
}
// Runs the destructor without freeing the memory, which stays with the caller.
void DestroyEyes(void* pObj) {
  if (pObj) static_cast<ProceduralEyes*>(pObj)->~ProceduralEyes();
}
// Replaces the pointer with the complete object and reports its dynamic type. A null object leaves
// both arguments untouched, and the description argument may be null.
void CastEyesToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  ProceduralEyes* eyes = static_cast<ProceduralEyes*>(*ppObj);
  MetaClassDescription* type = eyes->GetTypeDescription();
  *ppObj = eyes->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

// Filled by position, so the order has to follow the fields of MetaObjectOperations.
const MetaObjectOperations MetaBuilder<ProceduralEyes>::kOperations = {&NewEyes,     &DeleteEyes,  &ConstructEyes,
                                                                       &CopyConstructEyes, &DestroyEyes,
                                                                       &CastEyesToConcrete};

void MetaBuilder<ProceduralEyes>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "eyes";
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &ProceduralEyes::Serialize);
  // The length is answered by the base class; the other three operations are the eyes' own.
  ops.Add(eMetaOp_GetLength, &Animation::GetLength);
  ops.Add(eMetaOp_SetupChoreResource, &ProceduralEyes::SetupChoreResource);
  ops.Add(eMetaOp_AddToChore, &ProceduralEyes::AddToChoreOp);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ProceduralEyes>(d, sMembers).AddBase<Animation>("Baseclass_Animation");
}

void MetaBuilder<Procedural_Eyes_Value>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<Procedural_Eyes_Value>(d, sMembers)
      .AddBase<AnimatedValueInterface<Transform>>("Baseclass_AnimatedValueInterface<Transform>");
  // Registers the value's own serialiser, which succeeds without touching the stream.
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Procedural_Eyes_Value::Serialize);
}
