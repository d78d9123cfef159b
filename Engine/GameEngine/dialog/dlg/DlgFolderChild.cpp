// The folder child (DlgFolderChild.h).
#include "dialog/dlg/DlgFolderChild.h"

#include "meta/MetaMemberDescription.h"

DlgChildClassInfo DlgFolderChild::sClassInfo;
const String DlgFolderChild::kTextKeyword("Chain:");

DlgFolderChild::~DlgFolderChild() = default;

MetaClassDescription* DlgFolderChild::GetTypeDescription() { return ::GetTypeDescription<DlgFolderChild>(); }

void DlgFolderChild::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext>, Handle<Dlg>, WeakPtr<DlgNode>,
                                    DlgObjID) {
  out = nullptr;
}

void MetaBuilder<DlgFolderChild>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgFolderChild>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
}
