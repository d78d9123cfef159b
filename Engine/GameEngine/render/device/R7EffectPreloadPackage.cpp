/*
 * Describes the effect preload package to the reflection system, so that it can be handled as a
 * resource through its member tables. Two builders list the plain fields of one effect entry and
 * one variance entry; the third gives the package its file extension, its set-name operation and
 * the two arrays made of those entries.
 */
#include "render/device/R7EffectPreloadPackage.h"

#include "containers/ContainerDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

int32_t R7EffectPreloadPackage::OnSetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<R7EffectPreloadPackage::EffectEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using Entry = R7EffectPreloadPackage::EffectEntry;
  // Each Add fills one slot, so this size has to grow with the list below. Static storage keeps
  // the slots alive after the builder returns.
  static MetaMemberDescription sMembers[3];
  MetaMemberList<Entry> members(d, sMembers);
  members.Add("mEffectType", &Entry::mEffectType);
  members.Add("mFeatures", &Entry::mFeatures);
  members.Add("mTimeNeeded", &Entry::mTimeNeeded);
}

void MetaBuilder<R7EffectPreloadPackage::VarianceEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using Entry = R7EffectPreloadPackage::VarianceEntry;
  static MetaMemberDescription sMembers[5];
  MetaMemberList<Entry> members(d, sMembers);
  members.Add("mEffectType", &Entry::mEffectType);
  members.Add("mFeatures", &Entry::mFeatures);
  members.Add("mVariance", &Entry::mVariance);
  members.Add("mBlendMode", &Entry::mBlendMode);
  members.Add("mTimeNeeded", &Entry::mTimeNeeded);
}

void MetaBuilder<R7EffectPreloadPackage>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "r7fxbpreloadpack";
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_SetObjectName, &R7EffectPreloadPackage::OnSetObjectName);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<R7EffectPreloadPackage> members(d, sMembers);
  members.Add("mEffectEntries", &R7EffectPreloadPackage::mEffectEntries);
  members.Add("mVarianceEntries", &R7EffectPreloadPackage::mVarianceEntries);
}
