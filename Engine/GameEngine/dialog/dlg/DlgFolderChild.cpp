// The folder child (DlgFolderChild.h).
#include "dialog/dlg/DlgFolderChild.h"

#include "meta/MetaMemberDescription.h"

DlgChildClassInfo DlgFolderChild::sClassInfo;
const String DlgFolderChild::kTextKeyword("Chain:");

DlgFolderChild::~DlgFolderChild() = default;

// Made on first use like the other kinds' prototypes; nothing asks for it
// before the program runs.
DlgFolderChild& DlgFolderChild::GetPrototype() {
  static DlgFolderChild sPrototype;
  return sPrototype;
}

void DlgFolderChild::RegisterClass() { sClassInfo.Register("Folder Child", 105, 20, &GetPrototype()); }

MetaClassDescription* DlgFolderChild::GetTypeDescription() { return ::GetTypeDescription<DlgFolderChild>(); }

void DlgFolderChild::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext>, Handle<Dlg>, WeakPtr<DlgNode>,
                                    DlgObjID) {
  out = nullptr;
}

void MetaBuilder<DlgFolderChild>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgFolderChild>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
}
