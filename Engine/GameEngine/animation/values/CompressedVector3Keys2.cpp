// CompressedVector3Keys2 and CompressedQuaternionKeys2: loading, evaluation
// and descriptions.
#include "animation/values/CompressedVector3Keys2.h"

#include "animation/values/CompressedKeyDescriptions.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/KeySegment.h"

namespace {

// Evaluates packed vector and rotation tracks, which share one path and differ in component count,
// scale table and empty result. Loading hands the key times, decoder and scale table to
// SerializePackedKeys, which also receives the malformed flag. Evaluation passes that flag to
// LocatePackedKey, which yields a key index and a fraction, then blends four neighbouring keys and
// writes the result with the caller's contribution. The location step has to come before any
// window read.
Vector3 AsVector(const PackedKeyDecoder<3>::Key& k) { return Vector3(k.c[0], k.c[1], k.c[2]); }
// The packed component order is x, y, z, w, the scalar part last.
Quaternion AsRotation(const PackedKeyDecoder<4>::Key& k) { return Quaternion(k.c[0], k.c[1], k.c[2], k.c[3]); }

}  // namespace

// --- CompressedVector3Keys2 ---------------------------------------------------------------------

const float CompressedVector3Keys2::kScaleTable[15] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.5f, 2.0f,
                                                       2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};

MetaClassDescription* CompressedVector3Keys2::GetValueType() const { return ::GetTypeDescription<Vector3>(); }

MetaClassDescription* CompressedVector3Keys2::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedVector3Keys2>();
}

int32_t CompressedVector3Keys2::Serialize(AnimationValueArena* arena, int32_t) {
  // The false marks a stream without a rotation; the rotation and transform streams pass true
  // here. The scale table has to be this class's own, because the same stored index stands for
  // another scale in the other tables: index 0 is 0.5 here and 0.01 for rotations.
  return SerializePackedKeys(arena, mKeyTimes, mDecoder, kScaleTable, false, &mbMalformed, "CompressedVector3Keys2");
}

void CompressedVector3Keys2::ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) {
  auto& out = *static_cast<ComputedValue<Vector3>*>(pRecord);
  int32_t c = 0;
  float u = 0.0f;
  // Without a usable key, c and u must not be used, so the empty result is written and the window
  // is left unread.
  if (!LocatePackedKey(mKeyTimes, mDecoder, mbMalformed, time, &c, &u)) {
    WriteEmptyResult(out, IsAdditive());
    return;
  }
  // Keys c and c + 1 bound the segment, u is the fraction between them, and the outer two serve
  // the curve. For c = 4 the window must hold keys 3 to 6.
  const Vector3 v = EvaluateKeySegment<Vector3>(AsVector(mDecoder.WindowKey(c - 1)), AsVector(mDecoder.WindowKey(c)),
                                                AsVector(mDecoder.WindowKey(c + 1)), AsVector(mDecoder.WindowKey(c + 2)),
                                                mDecoder.TangentMode(c), mDecoder.TangentMode(c + 1), u);
  // Callers may pass no contribution, which then counts as 1.
  WriteAnimatedResult(out, v, IsAdditive(), contribution ? *contribution : 1.0f);
}

const MetaObjectOperations MetaBuilder<CompressedVector3Keys2>::kOperations =
    AnimatedValueMeta::WithCast<CompressedVector3Keys2>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<CompressedVector3Keys2>::BuildTypeDescription(MetaClassDescription& d) {
  CompressedKeyMeta::BuildBaseOnly<CompressedVector3Keys2>(d);
}

// --- CompressedQuaternionKeys2 ------------------------------------------------------------------

const float CompressedQuaternionKeys2::kScaleTable[15] = {0.01f, 0.05f, 0.1f, 0.5f, 0.7f, 0.8f, 1.0f, 1.5f,
                                                          2.0f,  2.5f,  3.0f, 4.0f, 5.0f, 6.0f, 8.0f};

MetaClassDescription* CompressedQuaternionKeys2::GetValueType() const { return ::GetTypeDescription<Quaternion>(); }

MetaClassDescription* CompressedQuaternionKeys2::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedQuaternionKeys2>();
}

int32_t CompressedQuaternionKeys2::Serialize(AnimationValueArena* arena, int32_t) {
  return SerializePackedKeys(arena, mKeyTimes, mDecoder, kScaleTable, true, &mbMalformed, "CompressedQuaternionKeys2");
}

void CompressedQuaternionKeys2::ComputeValue(void* pRecord, PlaybackController*, float time,
                                             const float* contribution) {
  auto& out = *static_cast<ComputedValue<Quaternion>*>(pRecord);
  int32_t c = 0;
  float u = 0.0f;
  if (!LocatePackedKey(mKeyTimes, mDecoder, mbMalformed, time, &c, &u)) {
    // No keys: the identity (not the empty rotation of the key tracks), contribution 0.
    const bool additive = IsAdditive();
    (additive ? out.mAdditiveValue : out.mValue) = Quaternion();
    // Written directly, because WriteEmptyResult would leave a different rotation here. The zero
    // contribution keeps the identity from weighing in a blend.
    out.mContribution = 0.0f;
    return;
  }
  // The same four-key scheme as for vectors, with the Quaternion form of the evaluation, so that
  // the result is a rotation and not four separately blended numbers.
  const Quaternion q = EvaluateKeySegment<Quaternion>(
      AsRotation(mDecoder.WindowKey(c - 1)), AsRotation(mDecoder.WindowKey(c)), AsRotation(mDecoder.WindowKey(c + 1)),
      AsRotation(mDecoder.WindowKey(c + 2)), mDecoder.TangentMode(c), mDecoder.TangentMode(c + 1), u);
  WriteAnimatedResult(out, q, IsAdditive(), contribution ? *contribution : 1.0f);
}

const MetaObjectOperations MetaBuilder<CompressedQuaternionKeys2>::kOperations =
    AnimatedValueMeta::WithCast<CompressedQuaternionKeys2>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<CompressedQuaternionKeys2>::BuildTypeDescription(MetaClassDescription& d) {
  CompressedKeyMeta::BuildBaseOnly<CompressedQuaternionKeys2>(d);
}
