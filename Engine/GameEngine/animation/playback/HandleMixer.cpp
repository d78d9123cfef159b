// The mixing shared by every AnimationMixer<Handle<T>>: handles cannot be
// interpolated, so the result is the handle of the highest priority group
// that counts (within it, the last counted entry), with the largest group
// contribution seen. Handles are never added up: the additive part of the
// result is empty.
#include "animation/playback/AnimationMixer.h"

#include "animation/playback/ValueMixing.h"

namespace {

struct HandleTraits {
  static constexpr bool kAdditive = false;
  static void StartAdditive(HandleBase& a) { a.Clear(); }
  static void Start(ComputedValue<HandleBase>& r) {
    r.mValue.Clear();
    r.mAdditiveValue.Clear();
    r.mContribution = 0.0f;
    r.mPassThrough = 1.0f;
  }
  static void Accumulate(HandleBase&, const HandleBase&, float) {}
  static void GroupBegin(HandleBase&) {}
  static void GroupAdd(HandleBase& group, const HandleBase& value, float) { group = value; }
  static void Assign(HandleBase& to, const HandleBase& from) { to = from; }
  // Groups are assigned from the lowest up, so the highest one that closed
  // wins whatever its contribution.
  static void Blend(HandleBase& result, const HandleBase& group, float) { result = group; }
  static void Finish(HandleBase&) {}
};

}  // namespace

void HandleAnimationMixer::ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) {
  if (!pRecord) return;
  // Every Handle<T> is a HandleBase with no data of its own, so the records
  // of all handle types share this layout.
  ValueMixing::Mix<HandleBase, HandleTraits>(*this, *static_cast<ComputedValue<HandleBase>*>(pRecord), contribution);
}
