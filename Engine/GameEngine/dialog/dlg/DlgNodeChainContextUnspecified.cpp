// The unspecified chain context (DlgNodeChainContextUnspecified.h).
#include "dialog/dlg/DlgNodeChainContextUnspecified.h"

namespace {

// The context of the chain holding the id, or null where the unspecified
// context answers itself.
Ptr<DlgNodeChainContext> ContextOfChain(const Handle<Dlg>& dlg, const DlgObjID& id) {
  // Null also comes back when the registry has no entry for the type, so the callers below then
  // fall back to their own answers.
  return DlgNodeChainContextUnspecified::GetContextOfType(DlgNodeChainContextUnspecified::GetChainType(dlg, id));
}

}  // namespace

DlgNodeChainContextUnspecified& DlgNodeChainContextUnspecified::Get() {
  static DlgNodeChainContextUnspecified sContext;
  return sContext;
}

// Reads the type from the chain's first node, not from the node asked about, so the nodes of one
// chain share one answer.
int32_t DlgNodeChainContextUnspecified::GetChainType(const Handle<Dlg>& dlg, const DlgObjID& id) {
  Dlg* dialog = dlg.Get();
  if (!dialog) return kTypeID;
  DlgNode* first = dialog->FindChainFirstNode(id);
  if (!first) return kTypeID;
  return dialog->GetChainContextType(first->GetID());
}

Ptr<DlgNodeChainContext> DlgNodeChainContextUnspecified::GetContextOfType(int32_t typeID) {
  // This null is what ends the delegation: the registry holds this very context under type 1, so
  // returning it would make IsChainValid and the others call themselves without end.
  if (typeID == kTypeID) return nullptr;
  return GetRegisteredContext(typeID);
}

bool DlgNodeChainContextUnspecified::IsChainValid(const Handle<Dlg>& dlg, const DlgObjID& nodeID) {
  Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, nodeID);
  return context ? context->IsChainValid(dlg, nodeID) : true;
}

void DlgNodeChainContextUnspecified::FillCriteria(DlgNodeCriteria* criteria, const Handle<Dlg>& dlg,
                                                  const DlgObjID& id) {
  if (Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, id)) {
    // The chain was needed only to pick the context; the category contexts fill the same criteria
    // for any dialog and id.
    context->FillCriteria(criteria, Handle<Dlg>(), DlgObjID::Null);
    return;
  }
  // 0xf is 1 | 2 | 4 | 8, so it takes in the flags of both categories (0xb and 0xe).
  FillClassCriteria(criteria, 0xf);
}

void DlgNodeChainContextUnspecified::FillCriteriaAt(const Handle<Dlg>& dlg, const DlgObjID& id,
                                                    DlgNodeCriteria* criteria) {
  if (Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, id)) {
    context->FillCriteriaAt(dlg, id, criteria);
    return;
  }
  // With an empty handle GetChainType answers 1, so this call finds no context and goes straight
  // to the 0xf criteria.
  FillCriteria(criteria, Handle<Dlg>(), DlgObjID::Null);
}

void DlgNodeChainContextUnspecified::FillCriteriaAtChild(const Handle<Dlg>& dlg, const DlgObjID& id,
                                                         DlgNodeCriteria* criteria) {
  if (Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, id)) {
    context->FillCriteriaAtChild(dlg, id, criteria);
    return;
  }
  FillCriteria(criteria, Handle<Dlg>(), DlgObjID::Null);
}

bool DlgNodeChainContextUnspecified::IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& nodeID) {
  // The chain the node stands in now picks the rule, so a node in a chain of type 3 is judged by
  // the data context.
  if (Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, nodeID)) return context->IsNodeAllowed(dlg, nodeID);
  Dlg* dialog = dlg.Get();
  // Without a context the node must still exist; an unloaded dialog gives false here, though
  // IsChainValid answers true for it.
  return dialog && dialog->FindNode(nodeID);
}

bool DlgNodeChainContextUnspecified::IsNodeAllowedAt(const Handle<Dlg>& dlg, const DlgObjID& nodeID,
                                                     const DlgObjID& at) {
  // The context comes from the chain of nodeID; the place is only handed on. With no context the
  // answer is true without looking the node up.
  Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, nodeID);
  return context ? context->IsNodeAllowedAt(dlg, nodeID, at) : true;
}

bool DlgNodeChainContextUnspecified::IsNodeAllowedAtChild(const Handle<Dlg>& dlg, const DlgObjID& nodeID,
                                                          const DlgObjID& at) {
  Ptr<DlgNodeChainContext> context = ContextOfChain(dlg, nodeID);
  return context ? context->IsNodeAllowedAtChild(dlg, nodeID, at) : true;
}
