// The descriptions of the phoneme table resource and of its entry
// (chore/PhonemeTable.h).
#include "chore/PhonemeTable.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// Ties the table to the "ptable" extension, written without a dot, and routes four operations to
// the class's own handlers.
void MetaBuilder<PhonemeTable>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "ptable";
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &PhonemeTable::Serialize);
  ops.Add(eMetaOp_SetObjectName, &PhonemeTable::SetObjectName);
  ops.Add(eMetaOp_LoadDependantResources, &PhonemeTable::LoadDependantResources);
  ops.Add(eMetaOp_TouchHandles, &PhonemeTable::TouchHandles);
  static MetaMemberDescription sMembers[3];
  MetaMemberList<PhonemeTable> members(d, sMembers);
  // Only the name carries eMetaMemberFlag_Mark20; the other two members take the default flags.
  members.Add("mName", &PhonemeTable::mName, eMetaMemberFlag_Mark20);
  members.Add("mContributionScaler", &PhonemeTable::mContributionScaler);
  members.Add("mAnimations", &PhonemeTable::mAnimations);
}

// The entry registers no operations, only three members. Mind the spelling: the entry has
// mContributionScalar, the table above mContributionScaler, and each string follows its own field.
void MetaBuilder<PhonemeTable::PhonemeEntry>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<PhonemeTable::PhonemeEntry> members(d, sMembers);
  members.Add("mAnimation", &PhonemeTable::PhonemeEntry::mAnimation);
  members.Add("mContributionScalar", &PhonemeTable::PhonemeEntry::mContributionScalar);
  members.Add("mTimeScalar", &PhonemeTable::PhonemeEntry::mTimeScalar);
}
