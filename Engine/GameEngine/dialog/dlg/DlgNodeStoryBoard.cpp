/*
 * Makes a node holding an image name available to the registry, the dialog runtime and the meta
 * system. RegisterClass is the entry point: it builds the prototype on first use and records it
 * with the factory and flags. From then on the record in sClassInfo describes the kind, and
 * CreateInstance supplies the matching DlgNodeInstanceStoryBoard.
 */
#include "dialog/dlg/DlgNodeStoryBoard.h"

#include "dialog/dlg/DlgNodeInstanceStoryBoard.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

DlgNodeClassInfo DlgNodeStoryBoard::sClassInfo;

namespace {

DlgNodeFactoryStoryBoard gStoryBoardNodeFactory;

}  // namespace

DlgNodeStoryBoard::DlgNodeStoryBoard() : DlgNode(1) {}

DlgNodeStoryBoard::DlgNodeStoryBoard(const DlgNodeStoryBoard& other)
    : DlgNode(other), mStoryBoardImage(other.mStoryBoardImage) {}

DlgNodeStoryBoard::~DlgNodeStoryBoard() = default;

MetaClassDescription* DlgNodeStoryBoard::GetTypeDescription() { return ::GetTypeDescription<DlgNodeStoryBoard>(); }

void DlgNodeStoryBoard::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceStoryBoard>(out, context, dlg);
}

Flags& DlgNodeStoryBoard::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x8);
}

void DlgNodeStoryBoard::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gStoryBoardNodeFactory; }

DlgNodeStoryBoard& DlgNodeStoryBoard::GetPrototype() {
  static DlgNodeStoryBoard prototype;
  return prototype;
}

void DlgNodeStoryBoard::RegisterClass() {
  // GetClassFlags is a virtual member, so a temporary node is built just to read the flag word,
  // which is 0x8 here.
  sClassInfo.Register("StoryBoard", kClassID, &gStoryBoardNodeFactory, DlgNodeStoryBoard().GetClassFlags().mFlags,
                      &GetPrototype());
}

void MetaBuilder<DlgNodeStoryBoard>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the entries outlive this call; the array has room for exactly the base and the
  // image name, and another member needs a larger one.
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeStoryBoard> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mStoryBoardImage", &DlgNodeStoryBoard::mStoryBoardImage);
  MetaOperationList(d, sOperations).Add(4, &Meta::Handled);
}
