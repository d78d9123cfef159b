#include "dialog/dlg/DlgNodeNotes.h"

#include "dialog/dlg/DlgNodeInstanceNotes.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

DlgNodeClassInfo DlgNodeNotes::sClassInfo;

namespace {

DlgNodeFactoryNotes gNotesNodeFactory;

}  // namespace

DlgNodeNotes::DlgNodeNotes() : DlgNode(1) {}

DlgNodeNotes::DlgNodeNotes(const DlgNodeNotes& other) : DlgNode(other), mNoteText(other.mNoteText) {}

DlgNodeNotes::~DlgNodeNotes() = default;

MetaClassDescription* DlgNodeNotes::GetTypeDescription() { return ::GetTypeDescription<DlgNodeNotes>(); }

void DlgNodeNotes::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceNotes>(out, context, dlg);
}

Flags& DlgNodeNotes::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x48);
}

void DlgNodeNotes::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gNotesNodeFactory; }

DlgNodeNotes& DlgNodeNotes::GetPrototype() {
  static DlgNodeNotes prototype;
  return prototype;
}

void DlgNodeNotes::RegisterClass() {
  sClassInfo.Register("Notes", kClassID, &gNotesNodeFactory, DlgNodeNotes().GetClassFlags().mFlags,
                      &GetPrototype());
}

void MetaBuilder<DlgNodeNotes>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeNotes> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mNoteText", &DlgNodeNotes::mNoteText, eMetaMemberFlag_Mark20);
  MetaOperationList(d, sOperations).Add(4, &Meta::Handled);
}
