// ActingPaletteGroup (ActingPaletteGroup.h): the descriptions.
#include "chore/ActingPaletteGroup.h"

#include <cmath>
#include <new>

#include "chore/ActingKeys.h"
#include "handles/PropertySet.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

MetaClassDescription* ActingPaletteGroup::GetTypeDescription() const {
  return ::GetTypeDescription<ActingPaletteGroup>();
}

float ActingPaletteGroup::GetIdleTransitionTime(bool* pUsedDefault) const {
  const float override = mIdleTransitionTimeOverride;
  // Zero is a real override, meaning no transition time, and only negative values defer to the
  // project. An override of 0.25 returns 0.25 with the flag false; -1 returns the project's time
  // with the flag true.
  const bool useDefault = override < 0.0f || std::fabs(override + 1.0f) <= 1e-6f;
  // Written on both paths, and null is accepted. GetGroupTransitionTime uses the flag to prefer
  // the left group's time over a mere default.
  if (pUsedDefault) *pUsedDefault = useDefault;
  if (!useDefault) return override;
  float time = 0.5f;
  if (PropertySet* preferences = GetActingPreferences()) {
    preferences->GetKeyValue<float>(ActingKeys::kStyleIdleTransitionTime, &time, 1);
  }
  return time;
}

namespace {

using Group = ActingPaletteGroup;
using Transition = ActingPaletteGroup::ActingPaletteTransition;

// Gives null instead of throwing when memory runs out, so the result needs a check.
void* NewGroup() { return new (std::nothrow) Group(); }
// Builds in storage the caller supplies, which must be large enough and aligned for a group.
void ConstructGroup(void* p) {
  if (p) ::new (p) Group();
}
// A null source gives a default group, so the storage always ends up constructed unless it is null
// itself.
void CopyConstructGroup(void* p, const void* source) {
  if (!p) return;
  if (source) {
    ::new (p) Group(*static_cast<const Group*>(source));
  } else {
    ::new (p) Group();
  }
}
// The pointer must address a Group on entry. The type is read through it before it is overwritten,
// and the description output is optional.
void CastGroupToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  Group* group = static_cast<Group*>(*ppObj);
  MetaClassDescription* type = group->GetTypeDescription();
  *ppObj = group->GetMetaObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

const MetaObjectOperations MetaBuilder<ActingPaletteGroup>::kOperations = {
    &NewGroup, &ObjectOpDeleteVirtual<Group>, &ConstructGroup, &CopyConstructGroup, &ObjectOpDestroyVirtual<Group>,
    &CastGroupToConcrete};

void MetaBuilder<ActingPaletteGroup>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  // One base and twelve members fill the 13 entries exactly; a new member needs a larger array.
  static MetaMemberDescription sMembers[13];
  MetaMemberList<Group> members(d, sMembers);
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.Add("mName", &Group::mName);
  members.Add("mIdle", &Group::mIdle);
  members.Add("mTalkingIdle", &Group::mTalkingIdle);
  members.Add("mMumbleMouth", &Group::mMumbleMouth);
  members.Add("mWeight", &Group::mWeight);
  members.Add("mTransitionIn", &Group::mTransitionIn);
  members.Add("mTransitionOut", &Group::mTransitionOut);
  members.Add("mTransitions", &Group::mTransitions);
  members.Add("mIdleTransitionTimeOverride", &Group::mIdleTransitionTimeOverride);
  members.Add("mIdleTransitionKind", &Group::mIdleTransitionKind);
  members.Add("mRandomAutoMin", &Group::mRandomAutoMin);
  members.Add("mRandomAutoMax", &Group::mRandomAutoMax);
}

// The numbers must match the enum in the class. Status::Start picks the smooth curve for 2 and the
// linear one for any other value.
void MetaBuilder<ActingPaletteGroup::EnumIdleTransition>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<ActingPaletteGroup::EnumIdleTransition>(d, {
      {"transitionLinear", 1},
      {"transitionEaseInOut", 2},
      {"transitionUnused", 3},
  });
}

void MetaBuilder<ActingPaletteGroup::ActingPaletteTransition>::BuildTypeDescription(MetaClassDescription& d) {
  // Six entries for six members. They are added with mTransition first, unlike the declaration
  // order in the struct.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Transition> members(d, sMembers);
  members.Add("mTransition", &Transition::mTransition);
  members.Add("mTransitionIn", &Transition::mTransitionIn);
  members.Add("mCenterOffset", &Transition::mCenterOffset);
  members.Add("mPreDelay", &Transition::mPreDelay);
  members.Add("mPostDelay", &Transition::mPostDelay);
  members.Add("mFadeTime", &Transition::mFadeTime);
}
