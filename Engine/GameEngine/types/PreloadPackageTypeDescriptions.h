// The descriptions of the preload package records: the scene and dialog
// packages (resources "preloadpackagerts" and "preloadpackagertd"), their
// element records and the resource key. None has type or member flags; each
// is stored member by member in the order its builder adds the members.
//
// resources/PreloadPackage.h includes this header at its end, so every file
// that sees a record also sees its description, and the arrays of records
// (DCArray<PreloadPackage::ResourceKey>, ...) find their element's
// description wherever they are used.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "containers/DCArray.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "resources/PreloadPackage.h"

template <> struct MetaTypeName<PreloadPackage::ResourceKey> {
  static constexpr MetaName kName{"PreloadPackage::ResourceKey"};
};
template <> struct MetaTypeName<PreloadPackage::ResourceSeenTimes> {
  static constexpr MetaName kName{"PreloadPackage::ResourceSeenTimes"};
};
template <> struct MetaTypeName<PreloadPackage::StartNodeOffset> {
  static constexpr MetaName kName{"PreloadPackage::StartNodeOffset"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataScene> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataScene"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog::DialogResourceInfo> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog::DialogResourceInfo"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset"};
};

// Members mResourceName (Symbol), mMetaClassDescriptionCrc (uint64); no
// operations of its own, so keys are stored, compared and checksummed member
// by member.
template <> struct MetaBuilder<PreloadPackage::ResourceKey> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mfEarliest, mfLatest (float).
template <> struct MetaBuilder<PreloadPackage::ResourceSeenTimes> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mStartNodeChain (DlgObjID), fStartTimeSeconds (float).
template <> struct MetaBuilder<PreloadPackage::StartNodeOffset> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mResourceKey, mResourceSeenTimes.
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog::DialogResourceInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mID (DlgObjID), mVector (DCArray of DialogResourceInfo).
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mID (DlgObjID), mOffset (StartNodeOffset).
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "preloadpackagerts"; member mResources; id 22 keeps the name
// (the name is no member: neither stored nor compared).
template <> struct MetaBuilder<PreloadPackage::RuntimeDataScene> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "preloadpackagertd"; members mDialogResourceVectors,
// mStartNodeOffsets; id 22 answers 1 and keeps no name.
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
