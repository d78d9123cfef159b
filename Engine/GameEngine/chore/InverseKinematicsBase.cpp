#include "chore/InverseKinematicsBase.h"

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/ComputedValue.h"
#include "handles/PropertySet.h"
#include "simulation/ik/IKSkeleton.h"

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
}

bool InverseKinematicsBase::Attach(SkeletonInstance* skeleton, PlaybackController* controller,
                                   PropertySet* resourceProperties) {
  // A bound object lets its old skeleton go before its values are replaced.
  LeaveSkeleton();
  ClearValues(mAnimation);
  delete mpSolverState;
  mpSolverState = nullptr;
  if (!skeleton) return false;
  mpSkeleton = skeleton;
  mpController = Ptr<PlaybackController>(controller);
  mpResourceProperties = resourceProperties;
  if (mpResourceProperties) mpResourceProperties->RemoveAllCallbacks(this);
  mLastTime = controller ? controller->mTime : 0.0f;
  SetUpForAgent(skeleton->mpAgent.get());
  // Provisional: the chore set-up that offers an animation to the agent's
  // mixers is not built here; the values go straight to the skeleton's.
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
  if (mLastTime > now && mpSolverState) mpSolverState->Reset();
  mLastTime = now;
}

void InverseKinematicsBase::CollectSolution() {
  IKSkeleton* ik = mpSkeleton ? mpSkeleton->mpIKSkeleton : nullptr;
  if (!ik) return;
  for (int32_t i = 0; i < mAnimation.GetValueCount(); ++i) {
    IKAnimatedValue* value = ValueAt(mAnimation, i);
    Transform solved;
    if (!ik->GetBoneTransform(value->mName, &solved)) continue;
    value->mWeight = 1.0f;
    if (const SklNodeData* node = mpSkeleton->FindNode(value->mName)) {
      const Vector3 scaled(DivideOrKeep(solved.mTrans.x, node->mBoneLength.x), DivideOrKeep(solved.mTrans.y, node->mBoneLength.y),
                           DivideOrKeep(solved.mTrans.z, node->mBoneLength.z));
      solved.mTrans = Quaternion::RotateVector(scaled, node->mJointRotation.Conjugate());
    }
    value->mTransform = solved;
  }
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
  DetachChains();
  if (mpResourceProperties) mpResourceProperties->RemoveAllCallbacks(this);
  mpResourceProperties = nullptr;
  mpSkeleton = nullptr;
  mpController = nullptr;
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
