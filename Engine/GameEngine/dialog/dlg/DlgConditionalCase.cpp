// The case of a Conditional node (DlgConditionalCase.h).
#include "dialog/dlg/DlgConditionalCase.h"

#include "dialog/dlg/DlgConditionalCaseInstance.h"
#include "meta/MetaMemberDescription.h"

DlgChildClassInfo DlgConditionalCase::sClassInfo;
const String DlgConditionalCase::kTextKeyword("Case:");

DlgConditionalCase::~DlgConditionalCase() = default;

MetaClassDescription* DlgConditionalCase::GetTypeDescription() { return ::GetTypeDescription<DlgConditionalCase>(); }

void DlgConditionalCase::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                                        WeakPtr<DlgNode> node, DlgObjID childID) {
  CreateInstanceOf<DlgConditionalCaseInstance>(out, parent, dlg, node, childID);
}

DlgConditionalCase& DlgConditionalCase::GetPrototype() {
  static DlgConditionalCase sPrototype;
  return sPrototype;
}

void DlgConditionalCase::RegisterClass() { sClassInfo.Register("Case", kClassID, kParentClassID, &GetPrototype()); }

void MetaBuilder<DlgConditionalCase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgConditionalCase>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
}
