#include "chore/InverseKinematicsBase.h"

#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonIKHooks.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/Chore.h"
#include "chore/ChoreIKHooks.h"
#include "chore/ChoreInst.h"
#include "handles/ComputedValue.h"
#include "handles/PropertySet.h"
#include "meta/Meta.h"
#include "meta/MetaOperation.h"
#include "scene/Node.h"

namespace {

IKAnimatedValue* ValueAt(const Animation& animation, int32_t i) {
  return static_cast<IKAnimatedValue*>(animation.GetValue(i));
}

float DivideOrKeep(float a, float b) { return b != 0.0f ? a / b : a; }

// A mixer may keep a value alive after its object is gone: the value then
// contributes nothing and asks for nothing.
void ClearValues(Animation& animation) {
  for (int32_t i = 0; i < animation.GetValueCount(); ++i) {
    ValueAt(animation, i)->mpOwner = nullptr;
    ValueAt(animation, i)->mWeight = 0.0f;
  }
  animation.Clear();
}

}  // namespace

// --- InverseKinematicsBase -------------------------------------------------------------------------

InverseKinematicsBase::~InverseKinematicsBase() {
  LeaveSkeleton();
  ClearValues(mAnimation);
  delete mpSolverState;
  mpSolverState = nullptr;
  ChoreIK::DeleteChain(mpChain);
  mpChain = nullptr;
}

MetaClassDescription* InverseKinematicsBase::GetTypeDescription() const {
  return ::GetTypeDescription<InverseKinematicsBase>();
}

bool InverseKinematicsBase::Bind(SkeletonInstance* skeleton, PlaybackController* controller,
                                 PropertySet* resourceProperties) {
  // A bound object lets its old skeleton go before its values are replaced.
  LeaveSkeleton();
  ClearValues(mAnimation);
  delete mpSolverState;
  mpSolverState = nullptr;
  ChoreIK::DeleteChain(mpChain);
  mpChain = nullptr;
  if (!skeleton) return false;
  mpSkeleton = skeleton;
  mpController = Ptr<PlaybackController>(controller);
  // Old callbacks go before the set is bound: a dying callback forgets its set.
  if (resourceProperties) resourceProperties->RemoveAllCallbacks(this);
  mpResourceProperties = resourceProperties;
  mLastTime = controller ? controller->mTime : 0.0f;
  SetUpForAgent(skeleton->mpAgent.get());
  return true;
}

int32_t InverseKinematicsBase::AddToChore(AddToChoreContext& context) {
  if (mpSkeleton || mAnimation.GetValueCount() > 0) {
    // Still bound to a live controller (the end of a controller detaches its
    // objects), or set up before: an earlier chore's mixers may still point
    // at these values, so they are never replaced. The new track plays a copy
    // of its own.
    InverseKinematicsBase* copy = Copy();
    MetaClassDescription* type = copy ? copy->GetTypeDescription() : nullptr;
    if (!copy || !context.mpController || !context.mpController->AddObjData(copy->GetCompleteObject(), type, Symbol())) {
      delete copy;
      return eMetaOpResult_Succeeded;
    }
    return copy->AddToChore(context);
  }
  Agent* agent = context.mpAgentInst ? context.mpAgentInst->GetAgent() : nullptr;
  SkeletonInstance* skeleton = agent ? SkeletonInstance::FindOn(agent) : nullptr;
  PropertySet* props = context.mpResource ? &context.mpResource->mResourceProperties : nullptr;
  if (!Bind(skeleton, context.mpController, props)) return eMetaOpResult_Succeeded;
  Meta::PerformOperation(&mAnimation, mAnimation.GetTypeDescription(), nullptr, eMetaOp_AddToChore, &context);
  skeleton->AddIKChain(this);
  return eMetaOpResult_Succeeded;
}

bool InverseKinematicsBase::Attach(SkeletonInstance* skeleton, PlaybackController* controller,
                                   PropertySet* resourceProperties) {
  if (!Bind(skeleton, controller, resourceProperties)) return false;
  for (int32_t i = 0; i < mAnimation.GetValueCount(); ++i) skeleton->AddAnimatedValue(controller, mAnimation.GetValue(i));
  skeleton->AddIKChain(this);
  return true;
}

void InverseKinematicsBase::LeaveSkeleton() {
  if (!mpSkeleton) return;
  // The pose mixer's compounds point at the values without holding them:
  // the controller's values leave the mixers before these values can die.
  mpSkeleton->RemoveValuesOf(mpController.get());
  mpSkeleton->RemoveIKChainsOf(mpController.get());
  if (mpSkeleton) Detach();  // bound but never registered
}

void InverseKinematicsBase::Update() {
  UpdateTargets();
  const float now = mpController ? mpController->mTime : 0.0f;
  if (mLastTime > now) {
    if (mpSolverState) mpSolverState->Reset();
    ChoreIK::RefreshFromPose(mpChain);
  }
  mLastTime = now;
}

void InverseKinematicsBase::CollectSolution() {
  IKSkeleton* ik = mpSkeleton ? mpSkeleton->mpIKSkeleton : nullptr;
  if (!ik) return;
  for (int32_t i = 0; i < mAnimation.GetValueCount(); ++i) {
    IKAnimatedValue* value = ValueAt(mAnimation, i);
    Transform solved;
    if (!ChoreIK::GetBoneTransform(ik, value->mName, &solved)) continue;
    value->mWeight = 1.0f;
    if (const SklNodeData* node = mpSkeleton->FindNode(value->mName)) {
      const Vector3 scaled(DivideOrKeep(solved.mTrans.x, node->mBoneLength.x), DivideOrKeep(solved.mTrans.y, node->mBoneLength.y),
                           DivideOrKeep(solved.mTrans.z, node->mBoneLength.z));
      solved.mTrans = Quaternion::RotateVector(scaled, node->mJointRotation.Conjugate());
    }
    value->mTransform = solved;
  }
}

std::vector<SklNodeData*> InverseKinematicsBase::ChainPath(const Symbol& endBone) const {
  std::vector<SklNodeData*> path;
  SklNodeData* joint = mpSkeleton ? mpSkeleton->FindNode(endBone) : nullptr;
  // The instance's joints are a tree: the walk ends at the root node, and the
  // joint count bounds it even so.
  const int32_t limit = mpSkeleton ? mpSkeleton->mNodes.GetSize() : 0;
  while (joint && static_cast<int32_t>(path.size()) < limit) {
    path.push_back(joint);
    Node* node = joint->GetNode();
    Node* parent = node ? node->GetParent() : nullptr;
    joint = parent ? mpSkeleton->FindNode(parent->mName) : nullptr;
  }
  return path;
}

void InverseKinematicsBase::AddChainValue(const Symbol& bone) {
  auto* value = new (std::nothrow) IKAnimatedValue(this, bone);
  if (value && !mAnimation.AddValue(value)) delete value;
}

void InverseKinematicsBase::ResetWeights() {
  for (int32_t i = 0; i < mAnimation.GetValueCount(); ++i) ValueAt(mAnimation, i)->mWeight = 0.0f;
}

void InverseKinematicsBase::MarkDrivenNodes() {
  if (!mpSkeleton) return;
  for (int32_t i = 0; i < mAnimation.GetValueCount(); ++i) {
    if (SklNodeData* node = mpSkeleton->FindNode(mAnimation.GetValue(i)->mName)) node->mBoneFlags |= SklNodeData::eIKDriven;
  }
}

void InverseKinematicsBase::Detach() {
  // The skeleton's own pose mixer points at values set up outside a chore
  // without holding them: they leave it before they can die with this object.
  if (mpSkeleton) mpSkeleton->RemoveValuesOf(mpController.get());
  DetachChains();
  // A chain left in a living IK skeleton would still be solved for.
  ChoreIK::DeleteChain(mpChain);
  mpChain = nullptr;
  PropertySet* props = mpResourceProperties;
  mpResourceProperties = nullptr;
  if (props) props->RemoveAllCallbacks(this);
  mpSkeleton = nullptr;
  mpController = nullptr;
}

// --- The skeleton instance's controller hooks -------------------------------------------------------

namespace {
InverseKinematicsBase* PrevController(InverseKinematicsBase* c) { return c->mpPrevChain; }
InverseKinematicsBase* NextController(InverseKinematicsBase* c) { return c->mpNextChain; }
void SetLinks(InverseKinematicsBase* c, InverseKinematicsBase* prev, InverseKinematicsBase* next) {
  c->mpPrevChain = prev;
  c->mpNextChain = next;
}
PlaybackController* ControllerOf(InverseKinematicsBase* c) { return c->GetController(); }
void UpdateController(InverseKinematicsBase* c) { c->Update(); }
void CollectSolution(InverseKinematicsBase* c) { c->CollectSolution(); }
void ResetWeights(InverseKinematicsBase* c) { c->ResetWeights(); }
void MarkDrivenNodes(InverseKinematicsBase* c) { c->MarkDrivenNodes(); }
void DetachController(InverseKinematicsBase* c) { c->Detach(); }
}  // namespace

void InstallIKControllerHooks() {
  SkeletonIKHooks& hooks = GetSkeletonIKHooks();
  hooks.mpPrevController = &PrevController;
  hooks.mpNextController = &NextController;
  hooks.mpSetLinks = &SetLinks;
  hooks.mpControllerOf = &ControllerOf;
  hooks.mpUpdate = &UpdateController;
  hooks.mpCollectSolution = &CollectSolution;
  hooks.mpResetWeights = &ResetWeights;
  hooks.mpMarkDrivenNodes = &MarkDrivenNodes;
  hooks.mpDetach = &DetachController;
}

// --- IKAnimatedValue ---------------------------------------------------------------------------------

IKAnimatedValue::IKAnimatedValue(InverseKinematicsBase* owner, const Symbol& bone)
    : AnimationValueInterfaceBase(bone, eAnimValue_NameHidden), mpOwner(owner) {
  SetKind(Animation::kKindBone);
}

MetaClassDescription* IKAnimatedValue::GetValueType() const { return ::GetTypeDescription<Transform>(); }

void IKAnimatedValue::ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) {
  if (mWeight == 0.0f && mpOwner && mpOwner->mpSkeleton) mpOwner->mpSkeleton->RequestIKSolve();
  auto* record = static_cast<ComputedValue<Transform>*>(pRecord);
  if (!record) return;
  const float c = contribution ? contribution[0] : 1.0f;
  record->mValue = mTransform;
  record->mTranslationContribution = c * mWeight;
  record->mRotationContribution = c * mWeight;
  record->mPassThrough = 1.0f - mWeight;
}

// --- Description -------------------------------------------------------------------------------------

namespace {
void DeleteIKBase(void* pObj) { delete static_cast<InverseKinematicsBase*>(pObj); }
void ConstructIKBase(void*) {}
void CopyConstructIKBase(void*, const void*) {}
void DestroyIKBase(void* pObj) {
  if (pObj) static_cast<InverseKinematicsBase*>(pObj)->~InverseKinematicsBase();
}
void CastIKBaseToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* ik = static_cast<InverseKinematicsBase*>(*ppObj);
  MetaClassDescription* type = ik->GetTypeDescription();
  *ppObj = ik->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}
}  // namespace

const MetaObjectOperations MetaBuilder<InverseKinematicsBase>::kOperations = {
    nullptr, &DeleteIKBase, &ConstructIKBase, &CopyConstructIKBase, &DestroyIKBase, &CastIKBaseToConcrete};

void MetaBuilder<InverseKinematicsBase>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
}
