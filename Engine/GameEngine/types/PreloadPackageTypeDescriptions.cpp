// The descriptions of the preload package records (PreloadPackageTypeDescriptions.h).
#include "types/PreloadPackageTypeDescriptions.h"

#include "containers/ContainerDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

using namespace PreloadPackage;

// Describes the key as a pair: the resource's name and the CRC of its type's description. Both
// parts are registered, so two resources of the same name but different types still have different
// keys.
void MetaBuilder<ResourceKey>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<ResourceKey> members(d, sMembers);
  members.Add("mResourceName", &ResourceKey::mResourceName);
  members.Add("mMetaClassDescriptionCrc", &ResourceKey::mMetaClassDescriptionCrc);
}

void MetaBuilder<ResourceSeenTimes>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<ResourceSeenTimes> members(d, sMembers);
  members.Add("mfEarliest", &ResourceSeenTimes::mfEarliest);
  members.Add("mfLatest", &ResourceSeenTimes::mfLatest);
}

// The second string has no "m" in front because the field itself has none; the strings here follow
// the fields, not a naming rule.
void MetaBuilder<StartNodeOffset>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<StartNodeOffset> members(d, sMembers);
  members.Add("mStartNodeChain", &StartNodeOffset::mStartNodeChain);
  members.Add("fStartTimeSeconds", &StartNodeOffset::fStartTimeSeconds);
}

// Joins a resource key with the times it was seen. Both are registered as single members, so the
// fields inside them are listed by their own builders above and not repeated here.
void MetaBuilder<RuntimeDataDialog::DialogResourceInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using Info = RuntimeDataDialog::DialogResourceInfo;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Info> members(d, sMembers);
  members.Add("mResourceKey", &Info::mResourceKey);
  members.Add("mResourceSeenTimes", &Info::mResourceSeenTimes);
}

// Pairs an id with its resources. The next builder has the same shape with an offset as its second
// part, and both records keep the id under the string "mID".
void MetaBuilder<RuntimeDataDialog::DlgObjIdAndResourceVector>::BuildTypeDescription(MetaClassDescription& d) {
  using Entry = RuntimeDataDialog::DlgObjIdAndResourceVector;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Entry> members(d, sMembers);
  members.Add("mID", &Entry::mID);
  members.Add("mVector", &Entry::mVector);
}

void MetaBuilder<RuntimeDataDialog::DlgObjIdAndStartNodeOffset>::BuildTypeDescription(MetaClassDescription& d) {
  using Entry = RuntimeDataDialog::DlgObjIdAndStartNodeOffset;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Entry> members(d, sMembers);
  members.Add("mID", &Entry::mID);
  members.Add("mOffset", &Entry::mOffset);
}

// The scene package has one member, so the operation and member lists are both temporaries used
// for a single Add. The static tables they fill remain after the statement ends.
void MetaBuilder<RuntimeDataScene>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "preloadpackagerts";
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_SetObjectName, &RuntimeDataScene::OnSetObjectName);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<RuntimeDataScene>(d, sMembers).Add("mResources", &RuntimeDataScene::mResources);
}

// Differs from the scene package's extension only in the last letter, "d" for "s". Each string
// must stay distinct, as it is what tells the two kinds of package apart by file name.
void MetaBuilder<RuntimeDataDialog>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "preloadpackagertd";
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_SetObjectName, &RuntimeDataDialog::OnSetObjectName);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<RuntimeDataDialog> members(d, sMembers);
  members.Add("mDialogResourceVectors", &RuntimeDataDialog::mDialogResourceVectors);
  members.Add("mStartNodeOffsets", &RuntimeDataDialog::mStartNodeOffsets);
}

void MetaBuilder<DialogResourceMap>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DialogResourceMap> members(d, sMembers);
  members.Add("mDialogMap", &DialogResourceMap::mDialogMap);
  members.Add("mAgentMap", &DialogResourceMap::mAgentMap);
}

// The recorded package, with the plain extension and five members. It keeps the default member
// flags throughout.
void MetaBuilder<Definition>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "preloadpackage";
  static MetaOperationDescription sOps[1];
  // SetObjectName goes to the shared Meta::Handled, where the two runtime packages above use
  // methods of their own. None of the five members below is an object name.
  MetaOperationList(d, sOps).Add(eMetaOp_SetObjectName, &Meta::Handled);
  static MetaMemberDescription sMembers[5];
  MetaMemberList<Definition> members(d, sMembers);
  members.Add("mDialogResourceMaps", &Definition::mDialogResourceMaps);
  members.Add("mAgentResourceMaps", &Definition::mAgentResourceMaps);
  members.Add("mStartNodeOffsets", &Definition::mStartNodeOffsets);
  members.Add("mDefaultVisibleAgents", &Definition::mDefaultVisibleAgents);
  members.Add("mAgentDependencies", &Definition::mAgentDependencies);
}
