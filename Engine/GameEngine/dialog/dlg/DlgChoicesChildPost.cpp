// The post-choice child of a Choices node (DlgChoicesChildPost.h).
#include "dialog/dlg/DlgChoicesChildPost.h"

#include "meta/MetaMemberDescription.h"

// GetClassName hands out the address of this record at any time, so a caller sees it blank until
// RegisterClass has run.
DlgChildClassInfo DlgChoicesChildPost::sClassInfo;
const String DlgChoicesChildPost::kTextKeyword("Post Choice:");

DlgChoicesChildPost::~DlgChoicesChildPost() = default;

MetaClassDescription* DlgChoicesChildPost::GetTypeDescription() { return ::GetTypeDescription<DlgChoicesChildPost>(); }

// The child passes no pointer to itself, so its instance has only childID to find it by. A
// subclass of DlgChildInstance would be named in the template argument.
void DlgChoicesChildPost::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                                         WeakPtr<DlgNode> node, DlgObjID childID) {
  CreateInstanceOf<DlgChildInstance>(out, parent, dlg, node, childID);
}

DlgChoicesChildPost& DlgChoicesChildPost::GetPrototype() {
  static DlgChoicesChildPost sPrototype;
  return sPrototype;
}

// GetPrototype builds the prototype here if nothing has asked for it yet; being a function static,
// it stays valid until program exit.
void DlgChoicesChildPost::RegisterClass() { sClassInfo.Register("Post-Choice", kClassID, kParentClassID, &GetPrototype()); }

void MetaBuilder<DlgChoicesChildPost>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgChoicesChildPost>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
}
