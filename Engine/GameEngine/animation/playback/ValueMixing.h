// ValueMixing: the walk that every mixer of a plain value type and of a
// resource handle runs over its sorted active entries, and the per-type steps
// it calls (the mixers' own source files include it; nothing else does).
//
// The walk, in short: the active entries stand in descending priority; each
// run of equal priority is a group. Within a group the entries whose result
// counts (contribution above 1e-5) are averaged by their contributions (or,
// for discrete types, the last one decides) and the group is as strong as its
// strongest entry. Across groups the lowest group reached is the base and
// each higher group pulls the result towards its own value by its strength
// relative to the strongest group. The result is as strong as the strongest
// group. At and above the mixer's lowest additive priority (the upper range)
// the walk also tracks how much of the lower additive parts passes through
// each group, and sums the additive parts with that weight. The walk stops
// at a full group (above 0.99999) once nothing more can pass.
//
// A traits class per type supplies: Start (a fresh record; kStartsWholeRecord
// when it sets every field), kAdditive with
// Accumulate (the additive part), GroupBegin/GroupAdd (a group's value from
// its counted records and their weights), Blend (the result towards a
// group's value by a factor) and Finish (after all blending).
//
// Threads: main thread; the scratch records live on the call's stack.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "animation/playback/AnimationMixerBase.h"
#include "handles/ComputedValue.h"

namespace ValueMixing {

constexpr float kCountThreshold = 1e-5f;    // a record counts above this
constexpr float kFullGroup = 0.99999f;      // a group above this covers fully
constexpr float kDivisorFloor = 1e-6f;      // sums and maxima are floored at this before dividing

// Scratch records for one walk: on the stack for the usual handful of
// entries, on the heap for unusually crowded mixers. With kUnbuilt, for
// walks that start every field of a record before reading it, records of
// plain types (trivially copied and destroyed) are not built in advance.
template <class R, bool kUnbuilt = false>
class ScratchRecords {
 public:
  static constexpr int32_t kInline = 8;
  static constexpr bool kPlain =
      kUnbuilt && std::is_trivially_copyable_v<R> && std::is_trivially_destructible_v<R>;
  explicit ScratchRecords(int32_t count) {
    if (count > kInline) {
      mpHeap.reset(new R[static_cast<size_t>(count)]);
      mpData = mpHeap.get();
      return;
    }
    if constexpr (!kPlain) {
      for (int32_t i = 0; i < kInline; ++i) ::new (static_cast<void*>(mRaw + i * sizeof(R))) R;
    }
    mpData = std::launder(reinterpret_cast<R*>(mRaw));
  }
  ~ScratchRecords() {
    if constexpr (!kPlain) {
      if (!mpHeap) {
        for (int32_t i = 0; i < kInline; ++i) mpData[i].~R();
      }
    }
  }
  ScratchRecords(const ScratchRecords&) = delete;
  ScratchRecords& operator=(const ScratchRecords&) = delete;
  R& operator[](int32_t i) { return mpData[i]; }
  // The records; walks keep this in a local, which calls out of the walk
  // (given a record's address) cannot be assumed to leave alone otherwise.
  R* Data() const { return mpData; }

 private:
  alignas(R) unsigned char mRaw[kInline * sizeof(R)];
  std::unique_ptr<R[]> mpHeap;
  R* mpData = nullptr;
};

// Traits without kStartsWholeRecord leave fields unset.
template <class Traits>
constexpr bool StartsWholeRecord() {
  if constexpr (requires { Traits::kStartsWholeRecord; }) {
    return Traits::kStartsWholeRecord;
  } else {
    return false;
  }
}

// The walk below for a mixer with one active entry (a nested mixer's usual
// case: one track, one chore), without its scratch arrays: the same steps in
// the same order, so the same result to the bit.
template <class T, class Traits>
void MixOne(AnimationMixerBase& mixer, ComputedValue<T>& out, float incoming, bool skipPaused) {
  T additive;
  Traits::StartAdditive(additive);
  AnimationMixerValueInfo* entry = mixer.mActiveValues.GetHead();
  PlaybackController* controller = entry->mpController.get();
  const bool upper = controller->mPriority >= mixer.mLowestAdditivePriority;
  const float own = controller->mFlags.Test(PlaybackController::eActive) ? controller->mContribution : 0.0f;
  const float weight = (entry->mpContributionScale[0] * own) * incoming;
  float groupPass = 1.0f;
  float strongest = 0.0f;
  ComputedValue<T> group;
  bool grouped = false;
  if (!(skipPaused && controller->IsPaused())) {
    ComputedValue<T> record;
    Traits::Start(record);
    entry->mpValue->ComputeValue(&record, controller, controller->mEffectiveTime, &weight);
    const float passThrough = record.mPassThrough;
    const bool counts = record.mContribution > kCountThreshold;
    if (upper) {
      groupPass = std::min(groupPass, 1.0f + (passThrough * controller->mAdditiveMix - 1.0f) * weight);
      if constexpr (Traits::kAdditive) Traits::Accumulate(additive, record.mAdditiveValue, 1.0f);
    }
    const float sum = counts ? record.mContribution : 0.0f;
    if (counts && sum > 0.0f) {
      const float inverse = 1.0f / (sum > kDivisorFloor ? sum : kDivisorFloor);
      Traits::Start(group);
      Traits::GroupBegin(group.mValue);
      Traits::GroupAdd(group.mValue, record.mValue, record.mContribution * inverse);
      strongest = std::max(0.0f, record.mContribution);
      grouped = true;
    }
  }
  if (grouped && strongest > 0.0f) {
    Traits::Assign(out.mValue, group.mValue);
    Traits::Finish(out.mValue);
  }
  out.mContribution = strongest;
  out.mPassThrough = groupPass * 1.0f;
  Traits::Assign(out.mAdditiveValue, additive);
}

// The walk over any number of sorted active entries (two or more).
template <class T, class Traits>
void MixWalk(AnimationMixerBase& mixer, ComputedValue<T>& out, float incoming, bool skipPaused) {
  const int32_t count = mixer.mActiveValues.GetCount();
  const int32_t lowestAdditive = mixer.mLowestAdditivePriority;

  ScratchRecords<ComputedValue<T>, StartsWholeRecord<Traits>()> recordStore(count);
  ScratchRecords<ComputedValue<T>, StartsWholeRecord<Traits>()> groupStore(count);
  ComputedValue<T>* const records = recordStore.Data();
  ComputedValue<T>* const groups = groupStore.Data();
  int32_t groupCount = 0;
  float passProduct = 1.0f;   // R: how much of the lower additive parts gets through
  float groupPass = 1.0f;     // G: the current group's smallest pass-through
  float strongest = 0.0f;     // M: the largest group contribution
  int32_t counted = 0;        // n
  float sum = 0.0f;           // S
  T additive;
  Traits::StartAdditive(additive);

  AnimationMixerValueInfo* entry = mixer.mActiveValues.GetHead();
  int32_t priority = entry->mpController->mPriority;
  bool upper = priority >= lowestAdditive;

  auto finishGroup = [&]() -> float {
    const float divisor = sum > kDivisorFloor ? sum : kDivisorFloor;
    const float inverse = 1.0f / divisor;
    ComputedValue<T>& group = groups[groupCount++];
    Traits::Start(group);
    Traits::GroupBegin(group.mValue);
    float largest = 0.0f;
    for (int32_t i = 0; i < counted; ++i) {
      Traits::GroupAdd(group.mValue, records[i].mValue, records[i].mContribution * inverse);
      largest = std::max(largest, records[i].mContribution);
    }
    group.mContribution = largest;
    strongest = std::max(strongest, largest);
    return largest;
  };

  bool stopped = false;
  for (; entry; entry = AnimationMixerBase::EntryList::Next(entry)) {
    PlaybackController* controller = entry->mpController.get();
    if (controller->mPriority != priority) {
      if (upper) {
        passProduct *= groupPass;
        groupPass = 1.0f;
      }
      if (counted >= 1) {
        const float closed = finishGroup();
        if (closed > kFullGroup && (!upper || passProduct < kCountThreshold)) {
          stopped = true;
          break;
        }
      }
      counted = 0;
      sum = 0.0f;
      priority = controller->mPriority;
      if (upper && priority < lowestAdditive) upper = false;
    }
    const float own = controller->mFlags.Test(PlaybackController::eActive) ? controller->mContribution : 0.0f;
    const float weight = (entry->mpContributionScale[0] * own) * incoming;
    if (skipPaused && controller->IsPaused()) continue;

    ComputedValue<T>& record = records[counted];
    Traits::Start(record);
    entry->mpValue->ComputeValue(&record, controller, controller->mEffectiveTime, &weight);
    const float passThrough = record.mPassThrough;
    if (record.mContribution > kCountThreshold) {
      sum += record.mContribution;
      ++counted;
    }
    if (upper) {
      groupPass = std::min(groupPass, 1.0f + (passThrough * controller->mAdditiveMix - 1.0f) * weight);
      if constexpr (Traits::kAdditive) {
        if (passProduct > kCountThreshold) Traits::Accumulate(additive, record.mAdditiveValue, passProduct);
      }
    }
  }
  if (!stopped && counted >= 1 && sum > 0.0f) finishGroup();

  if (groupCount > 0 && strongest > 0.0f) {
    const float inverse = 1.0f / (strongest > kDivisorFloor ? strongest : kDivisorFloor);
    Traits::Assign(out.mValue, groups[groupCount - 1].mValue);
    for (int32_t i = groupCount - 2; i >= 0; --i) {
      Traits::Blend(out.mValue, groups[i].mValue, groups[i].mContribution * inverse);
    }
    Traits::Finish(out.mValue);
  }
  out.mContribution = strongest;
  out.mPassThrough = groupPass * passProduct;
  Traits::Assign(out.mAdditiveValue, additive);
}

// The walk for exactly two active entries (a cross-fade, or one animation
// over another), without its scratch arrays: the same steps in the same
// order as MixWalk, so the same result to the bit. The second entry and its
// controller are read after the first is evaluated, as the walk reads them.
// kMayBeUpper false: the first entry stands below the lowest additive
// priority, so neither entry is in the upper range (the usual mix without
// additive entries); the range's bookkeeping then drops out.
template <class T, class Traits, bool kMayBeUpper>
void MixTwo(AnimationMixerBase& mixer, ComputedValue<T>& out, float incoming, bool skipPaused) {
  const int32_t lowestAdditive = mixer.mLowestAdditivePriority;
  float passProduct = 1.0f;
  float groupPass = 1.0f;
  float strongest = 0.0f;
  T additive;
  Traits::StartAdditive(additive);
  ComputedValue<T> first, second;     // the two records
  ComputedValue<T> upperGroup, lowerGroup;
  bool haveUpperGroup = false;        // a group closed before the second entry
  bool haveLowerGroup = false;

  AnimationMixerValueInfo* entry = mixer.mActiveValues.GetHead();
  PlaybackController* controller = entry->mpController.get();
  const int32_t priority = controller->mPriority;
  bool upper = kMayBeUpper && priority >= lowestAdditive;
  bool firstCounts = false;
  float sum = 0.0f;
  // Evaluates the current entry into `record`, as one step of the walk;
  // `counts` tells whether it adds to the open group.
  auto evaluate = [&](ComputedValue<T>& record, bool& counts) {
    const float own = controller->mFlags.Test(PlaybackController::eActive) ? controller->mContribution : 0.0f;
    const float weight = (entry->mpContributionScale[0] * own) * incoming;
    if (skipPaused && controller->IsPaused()) return;
    Traits::Start(record);
    entry->mpValue->ComputeValue(&record, controller, controller->mEffectiveTime, &weight);
    const float passThrough = record.mPassThrough;
    if (record.mContribution > kCountThreshold) {
      sum += record.mContribution;
      counts = true;
    }
    if (upper) {
      groupPass = std::min(groupPass, 1.0f + (passThrough * controller->mAdditiveMix - 1.0f) * weight);
      if constexpr (Traits::kAdditive) {
        if (passProduct > kCountThreshold) Traits::Accumulate(additive, record.mAdditiveValue, passProduct);
      }
    }
  };
  evaluate(first, firstCounts);

  // Read after the evaluation, which may call out; should the entry have
  // gone, the walk ends with the first.
  entry = AnimationMixerBase::EntryList::Next(entry);
  bool stopped = false;
  bool secondCounts = false;
  if (entry) {
    controller = entry->mpController.get();
    if (controller->mPriority != priority) {
      if (upper) {
        passProduct *= groupPass;
        groupPass = 1.0f;
      }
      if (firstCounts) {
        const float inverse = 1.0f / (sum > kDivisorFloor ? sum : kDivisorFloor);
        Traits::Start(upperGroup);
        Traits::GroupBegin(upperGroup.mValue);
        Traits::GroupAdd(upperGroup.mValue, first.mValue, first.mContribution * inverse);
        const float largest = std::max(0.0f, first.mContribution);
        upperGroup.mContribution = largest;
        strongest = std::max(strongest, largest);
        haveUpperGroup = true;
        if (largest > kFullGroup && (!upper || passProduct < kCountThreshold)) stopped = true;
      }
      if (!stopped) {
        firstCounts = false;
        sum = 0.0f;
        if (upper && controller->mPriority < lowestAdditive) upper = false;
      }
    }
    if (!stopped) evaluate(second, secondCounts);
  }
  if (!stopped) {
    // The open group: the first record too when both share a priority.
    if ((firstCounts || secondCounts) && sum > 0.0f) {
      const float inverse = 1.0f / (sum > kDivisorFloor ? sum : kDivisorFloor);
      Traits::Start(lowerGroup);
      Traits::GroupBegin(lowerGroup.mValue);
      float largest = 0.0f;
      if (firstCounts) {
        Traits::GroupAdd(lowerGroup.mValue, first.mValue, first.mContribution * inverse);
        largest = std::max(largest, first.mContribution);
      }
      if (secondCounts) {
        Traits::GroupAdd(lowerGroup.mValue, second.mValue, second.mContribution * inverse);
        largest = std::max(largest, second.mContribution);
      }
      lowerGroup.mContribution = largest;
      strongest = std::max(strongest, largest);
      haveLowerGroup = true;
    }
  }

  if ((haveUpperGroup || haveLowerGroup) && strongest > 0.0f) {
    const float inverse = 1.0f / (strongest > kDivisorFloor ? strongest : kDivisorFloor);
    if (haveLowerGroup) {
      Traits::Assign(out.mValue, lowerGroup.mValue);
      if (haveUpperGroup) Traits::Blend(out.mValue, upperGroup.mValue, upperGroup.mContribution * inverse);
    } else {
      Traits::Assign(out.mValue, upperGroup.mValue);
    }
    Traits::Finish(out.mValue);
  }
  out.mContribution = strongest;
  out.mPassThrough = groupPass * passProduct;
  Traits::Assign(out.mAdditiveValue, additive);
}

// The walk for every type with one contribution per record.
template <class T, class Traits>
void Mix(AnimationMixerBase& mixer, ComputedValue<T>& out, const float* pContribution) {
  const bool skipPaused = (mixer.mFlags & AnimationValueInterfaceBase::eAnimValue_IgnorePaused) != 0;
  mixer.Sort();
  const int32_t count = mixer.mActiveValues.GetCount();
  if (count == 0) {
    out.mContribution = 0.0f;
    return;
  }
  const float incoming = pContribution ? *pContribution : 1.0f;
  if (count == 1) {
    MixOne<T, Traits>(mixer, out, incoming, skipPaused);
  } else if (count == 2) {
    if (mixer.mActiveValues.GetHead()->mpController->mPriority >= mixer.mLowestAdditivePriority) {
      MixTwo<T, Traits, true>(mixer, out, incoming, skipPaused);
    } else {
      MixTwo<T, Traits, false>(mixer, out, incoming, skipPaused);
    }
  } else {
    MixWalk<T, Traits>(mixer, out, incoming, skipPaused);
  }
}

}  // namespace ValueMixing
