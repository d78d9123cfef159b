// The transition map resource and its descriptions (TransitionMap.h).
#include "animation/playback/TransitionMap.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

// Chooses the curve that reshapes one bone's contribution and describes the map's types to the
// meta system. RemapBoneContribution scans the entries once, remembers the best match so far and
// evaluates the winning curve alone. The descriptions nest from the map through its entries to the
// curve's keys, where TransitionRemapper::Serialize steps in on a read.
float TransitionMap::RemapBoneContribution(const Map<String, float>& boneMembership, float input) {
  int32_t best = -1;
  TransitionMapInfo* chosen = nullptr;
  for (auto& [group, info] : mTransitionRemappers) {
    if (info.mPriority <= best) continue;
    const auto weight = boneMembership.find(group);
    // The negated >= also rejects a NaN weight. Since best is raised after this test, an entry of
    // high priority that lists the bone at 0.4, or not at all, cannot shut out a lower one that
    // lists it at 0.5.
    if (weight == boneMembership.end() || !(weight->second >= kMembershipThreshold)) continue;
    best = info.mPriority;
    chosen = &info;
  }
  return chosen ? chosen->mRemapper.Remap(input) : input;
}

int32_t TransitionRemapper::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  auto* stream = static_cast<MetaStream*>(pStream);
  if (pObj && stream && stream->GetMode() == MetaStream::eMode_Read) {
    // Must come before SerializeMembers, or the stream's keys would join the two that the
    // constructor made.
    static_cast<TransitionRemapper*>(pObj)->mRemapKeys.mSamples.ClearElements();
  }
  return Meta::SerializeMembers(pObj, d, m, pStream);
}

void MetaBuilder<TransitionRemapper>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &TransitionRemapper::Serialize);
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
