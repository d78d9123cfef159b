// The pre-choice child of a Choices node (DlgChoicesChildPre.h).
#include "dialog/dlg/DlgChoicesChildPre.h"

#include "meta/MetaMemberDescription.h"

DlgChildClassInfo DlgChoicesChildPre::sClassInfo;
const String DlgChoicesChildPre::kTextKeyword("Pre Choice:");

DlgChoicesChildPre::~DlgChoicesChildPre() = default;

MetaClassDescription* DlgChoicesChildPre::GetTypeDescription() { return ::GetTypeDescription<DlgChoicesChildPre>(); }

// The plain DlgChildInstance is enough here: no pre-choice data is handed over, only the context,
// dialog, node and child id.
void DlgChoicesChildPre::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                                        WeakPtr<DlgNode> node, DlgObjID childID) {
  CreateInstanceOf<DlgChildInstance>(out, parent, dlg, node, childID);
}

// Every call returns the same object, so a change made through the reference would show in the
// prototype that RegisterClass passes on.
DlgChoicesChildPre& DlgChoicesChildPre::GetPrototype() {
  static DlgChoicesChildPre sPrototype;
  return sPrototype;
}

void DlgChoicesChildPre::RegisterClass() { sClassInfo.Register("Pre-Choice", kClassID, kParentClassID, &GetPrototype()); }

// The child base is the only entry, which matches the single slot of sMembers.
void MetaBuilder<DlgChoicesChildPre>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgChoicesChildPre>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
}
