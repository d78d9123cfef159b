// AnimationMixerBase: entries, their sorting by priority, their removal and
// the dirty marks that the controllers' changes set.
#include "animation/playback/AnimationMixerBase.h"

#include <cmath>

#include "animation/playback/AnimationNames.h"
#include "animation/playback/ResourceGroupInfo.h"
#include "animation/playback/TransitionMap.h"
#include "core/MemoryPool.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "resources/ResourceAddress.h"

static_assert(sizeof(AnimationMixerValueInfo) <= kPoolBlockSize_AnimationMixerValueInfo,
              "a mixer entry must fit its pool block");

namespace {

// The weight of adders that bring none of their own. A constant of its own
// rather than the start-up table of ones, so that mixers made before the
// engine fills that table weigh correctly.
const float kFullWeight = 1.0f;

// Whether a contribution counts as active; a NaN does not.
bool IsActiveContribution(float contribution) { return contribution >= kMixerActiveContribution; }

// Whether an additive mix takes the entry into additive mixing; a NaN does not.
bool IsPartialAdditiveMix(float additiveMix) { return additiveMix < 1.0f; }

// Unlinks and destroys an entry that is already out of its mixer's list.
void DestroyEntry(AnimationMixerValueInfo* entry) {
  if (PlaybackController* controller = entry->mpController.get()) controller->RemoveMixerEntry(entry);
  delete entry;
}

}  // namespace

// --- AnimationMixerValueInfo ---------------------------------------------------------------------

AnimationMixerValueInfo::~AnimationMixerValueInfo() {
  if (AnimationValueInterfaceBase* value = mpValue.get()) {
    if (AnimationMixerBase* child = value->GetMixer()) {
      if (child->mpParentMixer == mpMixer) child->mpParentMixer = nullptr;
    }
  }
  mpValue = nullptr;
  if (HandleObjectInfo* info = mhResource.GetHandleObjectInfo()) info->ModifyLockCount(-1);
  mhResource.Clear();
  // Last: releasing the controller may end it, and its end listeners may
  // come back to the mixer.
  mpController = nullptr;
}

void AnimationMixerValueInfo::ContributionChanged(float oldValue, float newValue) {
  if (IsActiveContribution(oldValue) != IsActiveContribution(newValue) && mpMixer) mpMixer->SetDirty();
}

void AnimationMixerValueInfo::PriorityChanged(int32_t, int32_t) {
  if (mpMixer) mpMixer->SetDirty();
}

void AnimationMixerValueInfo::AdditiveMixChanged(float oldValue, float newValue) {
  if (IsPartialAdditiveMix(oldValue) != IsPartialAdditiveMix(newValue) && mpMixer) mpMixer->SetDirty();
}

void* AnimationMixerValueInfo::operator new(size_t size) noexcept {
  return PoolAlloc(&gPoolAnimationMixerValueInfo, size, "AnimationMixerValueInfo");
}

void AnimationMixerValueInfo::operator delete(void* block) noexcept {
  if (block) PoolFree(&gPoolAnimationMixerValueInfo, block);
}

// --- Life ----------------------------------------------------------------------------------------

AnimationMixerBase::AnimationMixerBase(const AnimationMixerBase& other)
    : AnimationValueInterfaceBase(other),
      mpParentMixer(other.mpParentMixer),
      mLowestAdditivePriority(other.mLowestAdditivePriority) {}

AnimationMixerBase::~AnimationMixerBase() {
  // Each entry leaves its list before it is destroyed: releasing its
  // controller may run end listeners that remove values from this mixer.
  for (EntryList* list : {&mActiveValues, &mInactiveValues}) {
    while (AnimationMixerValueInfo* entry = list->GetHead()) {
      list->Remove(entry);
      DestroyEntry(entry);
    }
  }
  mpParentMixer = nullptr;
}

void* AnimationMixerBase::PoolNew(size_t size) noexcept {
  if (size > kPoolBlockSize_AnimationMixerBase) return nullptr;
  return PoolAlloc(&gPoolAnimationMixerBase, size, "AnimationMixer");
}

void AnimationMixerBase::PoolDelete(void* block) noexcept {
  if (block) PoolFree(&gPoolAnimationMixerBase, block);
}

// --- Entries -------------------------------------------------------------------------------------

void AnimationMixerBase::AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                  const HandleBase& resource, const float* contributionScale) {
  AddValueInfo(controller, value, resource, contributionScale);
}

void AnimationMixerBase::AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
  AddValueInfo(controller, value, HandleBase::kNullHandle, &kFullWeight);
}

void AnimationMixerBase::AddValueInfo(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                      const HandleBase& resource, const float* contributionScale) {
  // An entry needs both: the mixing reads the controller of every entry.
  if (!controller || !value || value == this) return;
  auto* entry = new AnimationMixerValueInfo;
  if (!entry) return;
  entry->mpMixer = this;
  entry->mpController = controller;
  entry->mpValue = value;
  entry->mpContributionScale = contributionScale ? contributionScale : &kFullWeight;
  entry->mhResource = resource;
  if (HandleObjectInfo* info = entry->mhResource.GetHandleObjectInfo()) info->ModifyLockCount(1);
  ApplyGroupPriorities(entry->mhResource);
  mInactiveValues.InsertBefore(mInactiveValues.GetHead(), entry);
  SetDirty();
  controller->AddMixerEntry(entry);
  if (AnimationMixerBase* child = value->GetMixer()) child->mpParentMixer = this;
}

bool AnimationMixerBase::RemoveValuesOf(PlaybackController* controller) {
  // Gather first, destroy after: destroying an entry may release the last
  // count of the controller, whose end listeners may call back here.
  EntryList removed;
  bool removedActive = false;
  for (EntryList* list : {&mActiveValues, &mInactiveValues}) {
    AnimationMixerValueInfo* entry = list->GetHead();
    while (entry) {
      AnimationMixerValueInfo* next = EntryList::Next(entry);
      if (entry->mpController.get() == controller) {
        list->Remove(entry);
        removed.InsertBefore(nullptr, entry);
        if (list == &mActiveValues) removedActive = true;
      }
      entry = next;
    }
  }
  if (removedActive) SetDirty();
  const bool any = removed.GetCount() > 0;
  while (AnimationMixerValueInfo* entry = removed.GetHead()) {
    removed.Remove(entry);
    DestroyEntry(entry);
  }
  return any;
}

AnimationMixerValueInfo* AnimationMixerBase::FindValueInfo(PlaybackController* controller, bool additive) {
  Sort();
  for (EntryList* list : {&mActiveValues, &mInactiveValues}) {
    for (AnimationMixerValueInfo* e = list->GetHead(); e; e = EntryList::Next(e)) {
      if (e->mpController.get() == controller && e->mpValue->IsAdditive() == additive) return e;
    }
  }
  return nullptr;
}

// --- Sorting -------------------------------------------------------------------------------------

void AnimationMixerBase::SortValues() {
  mFlags &= ~uint32_t(eAnimValue_MixerDirty);
  // One chain: the active entries in their order, then the inactive ones.
  EntryList chain;
  for (EntryList* list : {&mActiveValues, &mInactiveValues}) {
    while (AnimationMixerValueInfo* entry = list->GetHead()) {
      list->Remove(entry);
      chain.InsertBefore(nullptr, entry);
    }
  }
  int32_t lowest = kNoAdditivePriority;
  bool anyAdditive = false;
  while (AnimationMixerValueInfo* entry = chain.GetHead()) {
    chain.Remove(entry);
    AnimationValueInterfaceBase* value = entry->mpValue.get();
    PlaybackController* controller = entry->mpController.get();
    const bool additive = value->IsAdditive();  // sorts a dirty child mixer first
    if ((value->mFlags & eAnimValue_Disabled) || !IsActiveContribution(controller->mActiveContribution)) {
      mInactiveValues.InsertBefore(mInactiveValues.GetHead(), entry);
      continue;
    }
    InsertActiveByPriority(entry);
    if (additive || IsPartialAdditiveMix(controller->mAdditiveMix)) {
      if (controller->mPriority < lowest) lowest = controller->mPriority;
      anyAdditive = true;
    }
  }
  mLowestAdditivePriority = lowest;
  if (anyAdditive) {
    mFlags |= eAnimValue_Additive;
  } else {
    mFlags &= ~uint32_t(eAnimValue_Additive);
  }
  if (mActiveValues.GetCount() == 0) {
    mFlags |= eAnimValue_Disabled;
  } else {
    mFlags &= ~uint32_t(eAnimValue_Disabled);
  }
}

void AnimationMixerBase::InsertActiveByPriority(AnimationMixerValueInfo* entry) {
  const int32_t priority = entry->mpController->mPriority;
  AnimationMixerValueInfo* at = mActiveValues.GetHead();
  while (at && at->mpController->mPriority >= priority) at = EntryList::Next(at);
  mActiveValues.InsertBefore(at, entry);
}

void AnimationMixerBase::SetDirty() {
  // The chain is a tree built by the adders; the bound only guards against
  // a cycle made by mistake.
  int32_t depth = 0;
  for (AnimationMixerBase* m = this; m && depth < 256; m = m->mpParentMixer, ++depth) {
    m->mFlags |= eAnimValue_MixerDirty;
  }
}

void AnimationMixerBase::MarkParentsDirty() {
  if (mpParentMixer) mpParentMixer->SetDirty();
}

void AnimationMixerBase::SetAdditive(bool additive) {
  Sort();
  if (((mFlags & eAnimValue_Additive) != 0) == additive) return;
  mFlags ^= eAnimValue_Additive;
  MarkParentsDirty();
}

void AnimationMixerBase::SetEnabled(bool enabled) {
  Sort();
  if (((mFlags & eAnimValue_Disabled) == 0) == enabled) return;
  mFlags ^= eAnimValue_Disabled;
  MarkParentsDirty();
}

void AnimationMixerBase::ApplyGroupPriorities(const HandleBase& resource) {
  // Only a transition map carries group priorities; any other resource, or a
  // map that cannot be loaded now, is left alone.
  HandleObjectInfo* info = resource.GetHandleObjectInfo();
  if (!info || info->mpObjectDescription != ::GetTypeDescription<TransitionMap>()) return;
  auto* map = static_cast<TransitionMap*>(resource.GetHandleObjectPointer());
  if (!map) return;
  // The priorities are filled afresh each time a mixer takes the map; without
  // the group file they keep what they held.
  Handle<PropertySet> groups{ResourceAddress(Symbol(AnimationNames::kGroupFileName))};
  if (!groups.GetHandleObjectPointer()) return;
  for (auto& [name, groupInfo] : map->mTransitionRemappers) {
    int32_t priority = 0;
    AnimationGroups::LookUpPriority(Symbol(name.c_str()), &priority);
    groupInfo.mPriority = priority;
  }
}
