// ResourceGroupInfo: its description and the group-priority lookup.
#include "animation/playback/ResourceGroupInfo.h"

#include "animation/playback/AnimationNames.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "resources/ResourceAddress.h"

// The static array holds one slot per Add call, so a further member needs a larger array as well.
void MetaBuilder<ResourceGroupInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<ResourceGroupInfo> members(d, sMembers);
  members.Add("mColor", &ResourceGroupInfo::mColor);
  members.Add("mPriority", &ResourceGroupInfo::mPriority);
  d.AddFlags(eMetaClassFlag_Mark4);
}

bool AnimationGroups::LookUpPriority(const Symbol& group, int32_t* priority) {
  Handle<PropertySet> groups{ResourceAddress(Symbol(AnimationNames::kGroupFileName))};
  PropertySet* set = groups.GetHandleObjectPointer();
  if (!set) return false;
  const ResourceGroupInfo* info = set->GetKeyValuePtr<ResourceGroupInfo>(group, true);
  // The caller may pass null to learn only whether the group exists. A missing key writes 0, the
  // same number a stored priority of 0 gives, so only the result tells the two apart.
  if (priority) *priority = info ? info->mPriority : 0;
  return info != nullptr;
}
