// AnimationMixer: the Transform blend.
#include "animation/playback/AnimationMixer.h"

#include <algorithm>
#include <iterator>

#include "meta/CoreTypeDescriptions.h"

// --- AnimationMixer<Transform> -----------------------------------------------------------------

MetaClassDescription* AnimationMixer<Transform>::GetValueType() const { return ::GetTypeDescription<Transform>(); }

// Translation and rotation keep separate running totals, so an entry may drive just one of them.
// If no entry contributes to a channel, its value stays as the caller filled it and its
// contribution becomes 0.
void AnimationMixer<Transform>::ComputeValue(void* pRecord, PlaybackController* /*controller*/, float /*time*/,
                                             const float* pContribution) {
  auto& out = *static_cast<ComputedValue<Transform>*>(pRecord);
  const float contribution = pContribution ? *pContribution : 1.0f;
  float positionTotal = 0.0f;
  float rotationTotal = 0.0f;
  for (const Entry& entry : mEntries) {
    if (!Counts(entry)) continue;
    PlaybackController* controller = entry.mpController.get();
    ComputedValue<Transform> one;
    // Contributions multiply down nested mixers: 0.5 passed in and 0.5 on the controller give the
    // entry 0.25.
    const float weight = controller ? contribution * controller->mContribution : contribution;
    entry.mpValue->ComputeValue(&one, controller, controller ? controller->mEffectiveTime : 0.0f, &weight);

    // Each entry weighs its contribution against those before it, so the
    // first one that counts sets the value and equal ones average.
    if (one.mTranslationContribution > 0.0f) {
      positionTotal += one.mTranslationContribution;
      // Contributions 0.5, 0.25, 0.25 give t = 1, 1/3, 1/4, which leaves final shares of 0.5,
      // 0.25, 0.25.
      const float t = one.mTranslationContribution / positionTotal;
      out.mValue.mTrans = out.mValue.mTrans + (one.mValue.mTrans - out.mValue.mTrans) * t;
      // The plain copy avoids rounding: blending from 1e8 to 0.1 at t = 1 would yield 0 in floats.
      if (t >= 1.0f) out.mValue.mTrans = one.mValue.mTrans;
    }
    if (one.mRotationContribution > 0.0f) {
      rotationTotal += one.mRotationContribution;
      const float t = one.mRotationContribution / rotationTotal;
      out.mValue.mRot = t >= 1.0f ? one.mValue.mRot : Slerp(out.mValue.mRot, one.mValue.mRot, t);
    }
    // Must precede the rotation update below, since the offset is turned by the additive rotation
    // of the earlier entries only.
    out.mAdditiveValue.mTrans = out.mAdditiveValue.mTrans + Quaternion::RotateVector(one.mAdditiveValue.mTrans, out.mAdditiveValue.mRot);
    out.mAdditiveValue.mRot = out.mAdditiveValue.mRot * one.mAdditiveValue.mRot;
  }
  // Totals can pass 1, as with two entries of 0.75, but the record reports at most 1.
  out.mTranslationContribution = std::min(positionTotal, 1.0f);
  out.mRotationContribution = std::min(rotationTotal, 1.0f);
}
