// The transition map resource and its descriptions (TransitionMap.h).
#include "animation/playback/TransitionMap.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

float TransitionMap::RemapBoneContribution(const Map<String, float>& boneMembership, float input) {
  int32_t best = -1;
  TransitionMapInfo* chosen = nullptr;
  for (auto& [group, info] : mTransitionRemappers) {
    if (info.mPriority <= best) continue;
    const auto weight = boneMembership.find(group);
    if (weight == boneMembership.end() || !(weight->second >= kMembershipThreshold)) continue;
    best = info.mPriority;
    chosen = &info;
  }
  return chosen ? chosen->mRemapper.Remap(input) : input;
}

void MetaBuilder<TransitionRemapper>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<TransitionRemapper> members(d, sMembers);
  members.Add("mRemapKeys", &TransitionRemapper::mRemapKeys);
}

void MetaBuilder<TransitionMap::TransitionMapInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<TransitionMap::TransitionMapInfo> members(d, sMembers);
  members.Add("mRemapper", &TransitionMap::TransitionMapInfo::mRemapper);
}

void MetaBuilder<TransitionMap>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "tmap";
  static MetaMemberDescription sMembers[1];
  MetaMemberList<TransitionMap> members(d, sMembers);
  members.Add("mTransitionRemappers", &TransitionMap::mTransitionRemappers);
}
