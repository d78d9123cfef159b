// The skeleton-pose mixer (SkeletonPoseMixer.h).
#include "animation/playback/SkeletonPoseMixer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"
#include "animation/playback/TransitionMap.h"
#include "animation/skeleton/Skeleton.h"
#include "core/ScratchStack.h"
#include "platform/base/OnesTable.h"

namespace {

using Value = AnimationValueInterfaceBase;
using Entry = AnimationMixerValueInfo;

// The floor under divisors and squared lengths, which keeps a zero weight or a zero quaternion
// from giving infinities or NaN.
constexpr float kStateEpsilon = 1e-6f;

// The entry's own weight: its controller's contribution while active.
float OwnContribution(const PlaybackController* controller) {
  return controller->mFlags.Test(PlaybackController::eActive) ? controller->mContribution : 0.0f;
}

TransitionMap* EntryMap(const Entry* entry) {
  if (entry->mhResource.IsNull() || entry->mhResource.GetHandleObjectInfo() == nullptr) return nullptr;
  if (entry->mhResource.GetHandleObjectInfo()->mpObjectDescription != GetTypeDescription<TransitionMap>()) {
    return nullptr;
  }
  return static_cast<TransitionMap*>(entry->mhResource.GetHandleObjectPointer());
}

// Per-bone lane weights W and entry contributions c of one entry.
void EntryWeights(const Entry* entry, const Skeleton* skeleton, int32_t bones, const float* incoming, float* W,
                  float* c) {
  const float L = OwnContribution(entry->mpController.get());
  TransitionMap* map = EntryMap(entry);
  const float* weights = entry->mpContributionScale ? entry->mpContributionScale : OnesTable;
  // Four lanes are written per step whatever bones is, so the arrays must be padded to a multiple
  // of four: with 6 bones, indices up to 7 are written.
  for (int32_t g = 0; g * 4 < bones; ++g) {
    float lanes[4] = {L, L, L, L};
    if (map) AnimationMixer<SkeletonPose>::GetGroupWeights(skeleton, g, L, map, lanes);
    for (int32_t lane = 0; lane < 4; ++lane) {
      const int32_t b = g * 4 + lane;
      W[b] = lanes[lane];
      // W keeps the controller and map weight alone, because the pass-through steps multiply it by
      // the scale themselves; c is what the entry's value evaluates with. Without a map, a
      // controller at 0.8, a scale of 0.5 and an incoming weight of 0.5 give W 0.8 and c 0.2.
      c[b] = weights[b] * W[b] * (incoming ? incoming[b] : 1.0f);
    }
  }
}

Quaternion NormalizeClamped(const Quaternion& q) {
  const float inv = 1.0f / std::sqrt(std::max(q.LengthSquared(), kStateEpsilon));
  return Quaternion(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

Quaternion Scaled(const Quaternion& q, float s) { return Quaternion(q.x * s, q.y * s, q.z * s, q.w * s); }
Quaternion Sum(const Quaternion& a, const Quaternion& b) { return Quaternion(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }

// Composes the record's additive transform of one bone onto the output's,
// the record let through by R.
void ComposeAdditive(SkeletonPose& out, const SkeletonPose& record, int32_t b, float R, bool fullPass) {
  Transform add = record.GetBone(record.mAdditive, b);
  if (!fullPass) {
    const Quaternion& q = add.mRot;
    const float s = q.w >= 0.0f ? 1.0f : -1.0f;
    // Blends from the identity towards the rotation by R, starting at a w of +1 or -1, whichever
    // is nearer, so the turn takes the short way. For q.w -0.8 and R 0.5, w becomes -0.9 before
    // normalizing.
    add.mRot = NormalizeClamped(Quaternion(R * q.x, R * q.y, R * q.z, s + (q.w - s) * R));
    add.mTrans = add.mTrans * R;
  }
  Transform o = out.GetBone(out.mAdditive, b);
  // The translation is turned by the rotation gathered so far, so it has to be added before the
  // next line changes that rotation.
  o.mTrans = o.mTrans + Quaternion::RotateVector(add.mTrans, o.mRot);
  o.mRot = o.mRot * add.mRot;
  out.SetBone(out.mAdditive, b, o);
}

// Combines the accepted records of one priority group into *group.
void CombineGroup(SkeletonPose* const* records, int32_t count, const float* K, int32_t bones, SkeletonPose& group) {
  bool allFull = true;
  for (int32_t i = 0; i < count; ++i) allFull = allFull && records[i]->mCoverage == SkeletonPose::eCoverage_Full;
  for (int32_t b = 0; b < bones; ++b) {
    const float k = std::max(K[b], kStateEpsilon);
    Vector3 t;
    Quaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    float contribution = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
      const SkeletonPose& r = *records[i];
      // K is the sum of the records' weights for this bone, so the shares add up to 1: weights 0.6
      // and 0.2 give K 0.8 and shares 0.75 and 0.25. The group's own weight is the larger one,
      // 0.6, not the sum.
      const float s = r.mWeights[b] / k;
      const Transform x = r.GetBone(r.mAbsolute, b);
      t = t + x.mTrans * s;
      const Quaternion sq = Scaled(x.mRot, s);
      q = (i == 0 || Dot(q, sq) >= 0.0f) ? Sum(q, sq) : Sum(q, -sq);
      contribution = std::max(contribution, r.mWeights[b]);
    }
    group.SetBone(group.mAbsolute, b, Transform(q, t));
    group.mWeights[b] = contribution;
  }
  group.mCoverage = allFull ? SkeletonPose::eCoverage_Full : SkeletonPose::eCoverage_Partial;
}

// The pose records of one evaluation, built in the call's scratch block and
// destroyed with it (a record that had to take a heap block frees it then).
class PoseRecords {
 public:
  PoseRecords(void* at, int32_t count) : mpRecords(static_cast<SkeletonPose*>(at)), mCount(count) {
    for (int32_t i = 0; i < mCount; ++i) ::new (static_cast<void*>(mpRecords + i)) SkeletonPose;
  }
  ~PoseRecords() {
    for (int32_t i = 0; i < mCount; ++i) mpRecords[i].~SkeletonPose();
  }
  PoseRecords(const PoseRecords&) = delete;
  PoseRecords& operator=(const PoseRecords&) = delete;
  SkeletonPose& operator[](int32_t i) { return mpRecords[i]; }

 private:
  SkeletonPose* mpRecords;
  int32_t mCount;
};

}  // namespace

void AnimationMixer<SkeletonPose>::GetGroupWeights(const Skeleton* skeleton, int32_t group, float L,
                                                   TransitionMap* map, float out[4]) {
  for (int32_t lane = 0; lane < 4; ++lane) {
    const int32_t b = group * 4 + lane;
    out[lane] = L;
    // Lanes past the skeleton's last entry are padding and keep L. With 6 entries, group 1 remaps
    // bones 4 and 5 and leaves 6 and 7 at L.
    if (map && skeleton && b < skeleton->GetNumEntries()) {
      out[lane] = map->RemapBoneContribution(skeleton->mEntries[b].mResourceGroupMembership, L);
    }
  }
}

void AnimationMixer<SkeletonPose>::CollectNames(Set<Symbol, std::less<Symbol>>* names) const {
  for (const EntryList* list : {&mActiveValues, &mInactiveValues}) {
    for (Entry* e = list->GetHead(); e; e = EntryList::Next(e)) {
      if (e->mpValue) e->mpValue->CollectNames(names);
    }
  }
}

MetaClassDescription* AnimationMixer<SkeletonPose>::GetValueType() const { return ::GetTypeDescription<SkeletonPose>(); }

MetaClassDescription* AnimationMixer<SkeletonPose>::GetTypeDescription() const {
  return ::GetTypeDescription<AnimationMixer<SkeletonPose>>();
}

void AnimationMixer<SkeletonPose>::AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                            const HandleBase& resource, const float* contributionScale) {
  if (!value) return;
  if (value->GetValueType() != ::GetTypeDescription<Transform>()) {
    // A pose entry's scale is read per bone: an adder without one (a chore
    // track's pose value) weighs every bone fully, never one float.
    AnimationMixerBase::AddValue(controller, value, resource, contributionScale ? contributionScale : OnesTable);
    return;
  }
  if (AnimationMixerBase* mixer = value->GetMixer()) mixer->Sort();
  const bool additive = value->HasFlags(eAnimValue_Additive);
  const float weight = contributionScale ? contributionScale[0] : 1.0f;
  for (EntryList* list : {&mActiveValues, &mInactiveValues}) {
    for (Entry* e = list->GetHead(); e; e = EntryList::Next(e)) {
      auto* compound = dynamic_cast<SkeletonPoseCompoundValue*>(e->mpValue.get());
      // The additive flag has to match, so one controller can have two compounds here, one for
      // absolute and one for additive joints. The engine-created flag set below is what lets later
      // joint values find their compound again.
      if (!compound || e->mpController.get() != controller || compound->HasFlags(eAnimValue_Additive) != additive ||
          !compound->HasFlags(eAnimValue_EngineCreated)) {
        continue;
      }
      compound->AddEntry(value, weight);
      return;
    }
  }
  auto* compound = new SkeletonPoseCompoundValue;  // null when the pool has no block
  if (!compound) return;
  compound->mName = mName;
  compound->SetKind(8);
  compound->mFlags |= eAnimValue_EngineCreated | (additive ? uint32_t(eAnimValue_Additive) : 0u);
  compound->AddEntry(value, weight);
  // The joint's scale already sits in its compound entry, so the compound itself is added with
  // ones; passing contributionScale on would apply it twice. The resource given here also serves
  // the joint values that join later.
  AnimationMixerBase::AddValue(controller, compound, resource, OnesTable);
}

void AnimationMixer<SkeletonPose>::ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) {
  auto* out = static_cast<SkeletonPose*>(pRecord);
  if (!out) return;
  // Sorting comes first because the count, the head and the loop below depend on it: entries of
  // equal priority must lie together, highest first.
  Sort();
  const int32_t active = mActiveValues.GetCount();
  if (active == 0) return;
  const int32_t bones = out->mBoneCount;
  Skeleton* skeleton = out->mpSkeleton;
  // One scratch block for the call: the entry and group records, the list
  // of accepted records, then the per-bone arrays W, c, K, R and G. Every
  // pose the records allocate lies above it, so its release at the end of
  // the call gives all of them back.
  const size_t recordCount = active == 1 ? 0 : 2 * static_cast<size_t>(active);
  // An entry may form a priority group of its own, so there are as many group records as entry
  // records: three active entries need six. The records lie first, then the pointers, then the
  // floats, so the strictest alignment comes at the front.
  const size_t recordBytes = recordCount * sizeof(SkeletonPose);
  const size_t listBytes = active == 1 ? 0 : static_cast<size_t>(active) * sizeof(SkeletonPose*);
  const size_t floatBytes = sizeof(float) * 5 * static_cast<size_t>(bones > 0 ? bones : 1);
  ScratchPose scratch(static_cast<uint32_t>(recordBytes + listBytes + floatBytes));
  auto* block = static_cast<uint8_t*>(scratch.Get());
  if (!block) return;
  auto** accepted = reinterpret_cast<SkeletonPose**>(block + recordBytes);
  auto* W = reinterpret_cast<float*>(block + recordBytes + listBytes);
  float* c = W + bones;
  float* K = c + bones;
  float* R = K + bones;
  float* G = R + bones;

  Entry* first = mActiveValues.GetHead();
  if (active == 1) {
    PlaybackController* controller = first->mpController.get();
    if ((mFlags & eAnimValue_IgnorePaused) && controller->IsPaused()) return;
    EntryWeights(first, skeleton, bones, contribution, W, c);
    out->mpEntryWeights = first->mpContributionScale ? first->mpContributionScale : OnesTable;
    first->mpValue->ComputeValue(out, controller, controller->mEffectiveTime, c);
    // The controller's blend weight lets lower additive poses through in
    // proportion to how much of each bone this entry covers.
    const float B = controller->mAdditiveMix;
    if (out->mPassThrough && (out->mPassThroughCoverage != SkeletonPose::eCoverage_Full || B != 1.0f)) {
      const float* weights = first->mpContributionScale ? first->mpContributionScale : OnesTable;
      // The factor moves from 1 towards mPassThrough times B as the entry's weight grows. With a
      // pass-through of 1, B 0.25 and weight 0.5 it is 1 - 0.75 * 0.5 = 0.625.
      for (int32_t b = 0; b < bones; ++b) out->mPassThrough[b] = 1.0f + (out->mPassThrough[b] * B - 1.0f) * (weights[b] * W[b]);
      out->mPassThroughCoverage = SkeletonPose::CoverageOf(out->mPassThrough, bones);
    }
    return;
  }

  // Declared after scratch, so the records' destructors run before the block goes back.
  PoseRecords records(block, active);
  PoseRecords groupRecords(block + static_cast<size_t>(active) * sizeof(SkeletonPose), active);
  const bool startedUpper = first->mpController->mPriority >= mLowestAdditivePriority;
  bool upper = startedUpper;
  // K sums the accepted weights of the current group. R is what the finished groups let through of
  // the additive poses below them, and G gathers the same for the current group. The two stay
  // apart so that entries of equal priority do not dampen each other.
  std::fill(K, K + bones, 0.0f);
  std::fill(R, R + bones, 1.0f);
  std::fill(G, G + bones, 1.0f);
  int32_t stateR = SkeletonPose::eCoverage_Full;
  int32_t stateG = SkeletonPose::eCoverage_Full;
  bool additiveReceived = false;
  bool stopped = false;
  int32_t acceptedCount = 0;
  int32_t used = 0;
  int32_t groups = 0;

  // Turns the accepted records into one group record and clears the list and K for the next group,
  // even when the allocation fails and the group is left out.
  const auto finishGroup = [&](bool stopTest) {
    if (acceptedCount == 0) return;
    SkeletonPose& group = groupRecords[groups];
    const bool made = group.AllocateValue(skeleton);
    if (made) {
      ++groups;
      CombineGroup(accepted, acceptedCount, K, bones, group);
    }
    acceptedCount = 0;
    std::fill(K, K + bones, 0.0f);
    if (!made) return;
    if (group.mCoverage == SkeletonPose::eCoverage_Full) {
      out->mCoverage = SkeletonPose::eCoverage_Full;
      for (int32_t b = 0; b < bones; ++b) out->mWeights[b] = group.mWeights[b];
      // A full group hides the absolute poses below it, so the walk can end unless lower additive
      // poses may still count, which takes the additive range and an R that is not zero
      // everywhere.
      if (stopTest && (!upper || stateR == SkeletonPose::eCoverage_None)) stopped = true;
    } else {
      out->mCoverage = SkeletonPose::eCoverage_Partial;
      for (int32_t b = 0; b < bones; ++b) out->mWeights[b] = std::max(out->mWeights[b], group.mWeights[b]);
    }
  };

  int32_t priority = first->mpController->mPriority;
  for (Entry* e = first; e && !stopped; e = EntryList::Next(e)) {
    PlaybackController* controller = e->mpController.get();
    if (controller->mPriority != priority) {
      // This has to precede finishGroup, whose stop test reads stateR. With R 0.8 and G 0.5, the
      // groups below get 0.4; G then starts again at 1 so that the factor is not counted twice.
      if (upper) {
        // What the finished group lets through narrows what passes below it.
        if (stateG == SkeletonPose::eCoverage_Partial) {
          for (int32_t b = 0; b < bones; ++b) R[b] *= G[b];
          stateR = SkeletonPose::CoverageOf(R, bones);
        } else if (stateG == SkeletonPose::eCoverage_None) {
          std::fill(R, R + bones, 0.0f);
          stateR = SkeletonPose::eCoverage_None;
        }
        std::fill(G, G + bones, 1.0f);
        stateG = SkeletonPose::eCoverage_Full;
      }
      finishGroup(true);
      if (stopped) break;
      priority = controller->mPriority;
      if (upper && priority < mLowestAdditivePriority) upper = false;
    }
    if ((mFlags & eAnimValue_IgnorePaused) && controller->IsPaused()) continue;
    EntryWeights(e, skeleton, bones, contribution, W, c);
    SkeletonPose& record = records[used++];
    // Below the additive range nothing reads a record's additive part.
    if (!(upper ? record.Allocate(skeleton) : record.AllocateValue(skeleton))) continue;
    record.mpEntryWeights = e->mpContributionScale ? e->mpContributionScale : OnesTable;
    e->mpValue->ComputeValue(&record, controller, controller->mEffectiveTime, c);
    // A record without coverage stays out of the absolute blend, but its additive part and
    // pass-through can still count below.
    if (record.mCoverage != SkeletonPose::eCoverage_None) {
      for (int32_t b = 0; b < bones; ++b) K[b] += record.mWeights[b];
      accepted[acceptedCount++] = &record;
    }
    const float B = controller->mAdditiveMix;
    if (upper && (e->mpValue->HasFlags(eAnimValue_Additive) || B != 1.0f)) {
      const float* weights = e->mpContributionScale ? e->mpContributionScale : OnesTable;
      for (int32_t b = 0; b < bones; ++b) {
        const float F = 1.0f + (record.mPassThrough[b] * B - 1.0f) * (weights[b] * W[b]);
        // Within a group the strongest damping wins: factors of 0.7 and 0.4 leave 0.4, not their
        // product 0.28.
        G[b] = additiveReceived ? std::min(G[b], F) : F;
        if (additiveReceived) {
          ComposeAdditive(*out, record, b, R[b], stateR == SkeletonPose::eCoverage_Full);
        } else {
          // The first additive record is copied unscaled. R is still 1 here, because it is
          // narrowed only through G, and G is lowered nowhere but in this block.
          out->SetBone(out->mAdditive, b, record.GetBone(record.mAdditive, b));
        }
      }
      additiveReceived = true;
      stateG = SkeletonPose::CoverageOf(G, bones);
    }
  }
  // The last group has no successor to trigger its end. A stopped walk has already finished its
  // group.
  if (!stopped) finishGroup(false);
  if (groups > 0) {
    // Blend from the lowest priority reached up to the highest.
    const SkeletonPose& lowest = groupRecords[groups - 1];
    for (int32_t b = 0; b < bones; ++b) out->SetBone(out->mAbsolute, b, lowest.GetBone(lowest.mAbsolute, b));
    for (int32_t g = groups - 2; g >= 0; --g) {
      const SkeletonPose& group = groupRecords[g];
      for (int32_t b = 0; b < bones; ++b) {
        // The share is relative to the weight already gathered in out: a group at 0.5 over a total
        // of 1 moves the bone halfway from the lower pose, and one at 1 replaces it.
        const float o = group.mWeights[b] / std::max(out->mWeights[b], kStateEpsilon);
        Transform x = out->GetBone(out->mAbsolute, b);
        const Transform y = group.GetBone(group.mAbsolute, b);
        x.mTrans = x.mTrans + (y.mTrans - x.mTrans) * o;
        // The lower rotation is flipped to the upper one's side so the blend takes the short way.
        // A straight blend shortens the quaternion, hence the normalizing.
        const float k = Dot(x.mRot, y.mRot) >= 0.0f ? 1.0f : -1.0f;
        const Quaternion base = Scaled(x.mRot, k);
        x.mRot = NormalizeClamped(Sum(base, Scaled(Sum(y.mRot, -base), o)));
        out->SetBone(out->mAbsolute, b, x);
      }
    }
  }
  // A parent mixer reads what this one lets through of the poses below it.
  if (startedUpper && out->mPassThrough) {
    // The test uses the range the walk began in, since upper may have turned false while R still
    // holds the factors from above. G is the share of a group not yet folded into R, and 1
    // otherwise, so the product counts a group once.
    for (int32_t b = 0; b < bones; ++b) out->mPassThrough[b] = R[b] * G[b];
    out->mPassThroughCoverage = SkeletonPose::CoverageOf(out->mPassThrough, bones);
  }
}
