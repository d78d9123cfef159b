/*
 * Connects the start node to the dialog's class registry, its runtime instance and the meta
 * system. RegisterClass fills the blank sClassInfo with the factory, the class flags and the
 * prototype, so it has to run before that record is used. CreateInstance then pairs a node with
 * its DlgNodeInstanceStart, while GetOutputIndex reads authored data on demand and stores nothing
 * in the node.
 */
#include "dialog/dlg/DlgNodeStart.h"

#include "core/Symbol.h"
#include "dialog/dlg/DlgNodeInstanceStart.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "meta/MetaMemberDescription.h"

DlgNodeClassInfo DlgNodeStart::sClassInfo;

namespace {

DlgNodeFactoryStart gStartNodeFactory;

const Symbol kStartOutputIndexKey("Output Index");

}  // namespace

DlgNodeStart::DlgNodeStart() : DlgNode(1) {}

DlgNodeStart::DlgNodeStart(const DlgNodeStart& other) : DlgNode(other), mProdReportProps(other.mProdReportProps) {}

DlgNodeStart::~DlgNodeStart() = default;

MetaClassDescription* DlgNodeStart::GetTypeDescription() { return ::GetTypeDescription<DlgNodeStart>(); }

void DlgNodeStart::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceStart>(out, context, dlg);
}

Flags& DlgNodeStart::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x42);
}

int32_t DlgNodeStart::GetOutputIndex() {
  // FindProps can give null, so the pointer is tested before the key is read; a node without
  // production properties therefore answers 10000.
  PropertySet* production = mDlgObjectProps.FindProps(DlgObjectProps::eProductionProps);
  int32_t index = kNoOutputIndex;
  // The value counts only when GetKeyValue reports success; otherwise the constant is returned
  // again, whatever index holds by then.
  if (production && production->GetKeyValue<int32_t>(kStartOutputIndexKey, &index, 1)) return index;
  return kNoOutputIndex;
}

void DlgNodeStart::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gStartNodeFactory; }

DlgNodeStart& DlgNodeStart::GetPrototype() {
  static DlgNodeStart prototype;
  return prototype;
}

void DlgNodeStart::RegisterClass() {
  sClassInfo.Register("Start", kClassID, &gStartNodeFactory, DlgNodeStart().GetClassFlags().mFlags,
                      &GetPrototype());
}

void MetaBuilder<DlgNodeStart>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeStart> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mProdReportProps", &DlgNodeStart::mProdReportProps);
}
