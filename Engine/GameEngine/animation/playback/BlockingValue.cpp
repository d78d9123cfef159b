// BlockingValue: the evaluation and the end of its controller.
#include "animation/playback/BlockingValue.h"

#include "animation/playback/AnimationMixer.h"
#include "animation/playback/PlaybackController.h"
#include "handles/FunctionBase.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"

namespace {
using EndSignature = void (*)(PlaybackController*);
using EndCallback = MethodOptimizedImpl<BlockingValue, EndSignature>;
}  // namespace

// mpController stays null in the copy because no callback is registered for it, so the copy's
// destructor finds nothing to remove.
BlockingValue::BlockingValue(const BlockingValue& other)
    : AnimationValueInterfaceBase(other),
      mpBaseValue(other.mpBaseValue),
      mpBlockingValue(other.mpBlockingValue),
      mpBlockingController(other.mpBlockingController) {}

BlockingValue::~BlockingValue() {
  // The registered callback holds a raw pointer to this object; left in place, it would be called
  // on a destroyed wrapper when the controller ends.
  StopFollowing();
  mpBlockingController = nullptr;
}

void BlockingValue::StopFollowing() {
  if (!mpController) return;
  // The temporary names the same object and method as the callback added in SetValues, which is
  // how the registered one is found. The count in mpController is given up only afterwards, so the
  // controller is still there during the removal.
  mpController->mEndReachedCallbacks.RemoveCallback(EndCallback(this, &BlockingValue::OnControllerKilled));
  mpController = nullptr;
}

void BlockingValue::SetValues(AnimationValueInterfaceBase* base, AnimationValueInterfaceBase* blocking,
                              const Ptr<PlaybackController>& controller) {
  // Must come before mpController is replaced, or a second call would leave this wrapper
  // registered with the earlier controller.
  StopFollowing();
  mpBaseValue = base;
  mpBlockingValue = blocking;
  // Without a controller this is null, and ComputeValue then evaluates the blocking value at time
  // 0.
  mpBlockingController = controller ? controller->GetParent() : Ptr<PlaybackController>();
  if (controller) {
    controller->mEndReachedCallbacks.AddCallback(new EndCallback(this, &BlockingValue::OnControllerKilled));
    mpController = controller;
  }
  if (base) {
    mName = base->mName;
    // Base's ownership bit must not pass to the wrapper, whose lifetime is decided separately;
    // bits already set on the wrapper stay, because the flags are ORed in.
    mFlags |= base->mFlags & ~uint32_t(eAnimValue_EngineCreated | eAnimValue_MixerDirty);
  }
}

void BlockingValue::OnControllerKilled(PlaybackController* controller) {
  // The values are not counted here, so the pointers are dropped before their animations can go
  // away.
  mpBaseValue = nullptr;
  mpBlockingValue = nullptr;
  mpBlockingController = nullptr;
  if (controller) controller->mEndReachedCallbacks.RemoveCallback(EndCallback(this, &BlockingValue::OnControllerKilled));
  if (controller == mpController.get()) mpController = nullptr;  // the caller holds it meanwhile
}

MetaClassDescription* BlockingValue::GetValueType() const { return ::GetTypeDescription<Transform>(); }

MetaClassDescription* BlockingValue::GetTypeDescription() const { return ::GetTypeDescription<BlockingValue>(); }

void BlockingValue::ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) {
  if (!pRecord) return;
  auto& result = *static_cast<ComputedValue<Transform>*>(pRecord);
  // Writes the animated transform into the record, which the steps below change in place; without
  // a base the record keeps what the caller put there.
  if (mpBaseValue) mpBaseValue->ComputeValue(pRecord, controller, time, contribution);
  // With no usable blocking value the base result stands unmoved.
  if (!mpBlockingValue || mpBlockingValue->HasFlags(eAnimValue_Disabled) || mpBlockingValue->IsEmpty()) return;
  ComputedValue<Transform> blocking;  // value rotation (0, 0, 0, 0); additive part the identity
  PlaybackController* blockingController = mpBlockingController.get();
  const float full = 1.0f;
  // Blocking runs on its own controller's clock, not on the time passed in, and at full weight:
  // the caller's contribution applies to the base value alone, so a fading animation is not placed
  // only part of the way.
  mpBlockingValue->ComputeValue(&blocking, blockingController, blockingController ? blockingController->mTime : 0.0f,
                                &full);
  const Quaternion& a = blocking.mAdditiveValue.mRot;
  // Turns the position about the blocking origin, then shifts it. With a half turn about z and a
  // shift of (5, 0, 0), a base position of (1, 0, 0) becomes (-1, 0, 0) and then (4, 0, 0). The
  // record's additive part and contribution stay as the base left them.
  result.mValue.mTrans = blocking.mAdditiveValue.mTrans + Quaternion::RotateVector(result.mValue.mTrans, a);
  result.mValue.mRot = a * result.mValue.mRot;
}

const MetaObjectOperations* const MetaBuilder<BlockingValue>::kObjectOperations =
    &AnimationMixerObjectOps<BlockingValue>::kTable;

void MetaBuilder<BlockingValue>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<BlockingValue>(d, sMembers).AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
}
