// The category chain contexts' shared rule (DlgNodeChainContextCatTyped.h).
#include "dialog/dlg/DlgNodeChainContextCatTyped.h"

// Judges a node's own kind and type without a null check, so callers pass a node they have found.
// For N = 1 under a context of type 2, a kind with flags 0x2 suits when the node's type is 2; with
// type 3 it fails, since 0x2 & 1 is 0.
template <uint32_t N>
bool DlgNodeChainContextCatTyped<N>::Suits(DlgNode* node) {
  const uint32_t classFlags = node->GetClassFlags().mFlags;
  if ((classFlags & kEitherFlags) != 0 && node->mChainContextTypeID == GetTypeID()) return true;
  return (classFlags & kCategoryFlags) != 0;
}

template <uint32_t N>
bool DlgNodeChainContextCatTyped<N>::IsChainValid(const Handle<Dlg>& dlg, const DlgObjID& nodeID) {
  Ptr<DlgNode> head;
  // Success here also means the dialog is loaded, which is why the pointer fetched next is used
  // unchecked.
  if (!FindChainHead(dlg, nodeID, head)) return false;
  Dlg* dialog = dlg.Get();
  int32_t steps = 0;
  for (DlgNode* node = head.get(); node; node = dialog->FindNode(node->mNext.GetID())) {
    // In a dialog of 3 nodes a chain of all 3 passes, and a fourth step can only be a revisit.
    if (++steps > dialog->GetNumNodes()) return false;  // the links loop
    if (!Suits(node)) return false;
  }
  return true;
}

template <uint32_t N>
void DlgNodeChainContextCatTyped<N>::FillCriteria(DlgNodeCriteria* criteria, const Handle<Dlg>&, const DlgObjID&) {
  // Gives 0xb for N = 1 and 0xe for N = 4.
  FillClassCriteria(criteria, kCategoryFlags | kEitherFlags);
}

template <uint32_t N>
void DlgNodeChainContextCatTyped<N>::FillCriteriaAt(const Handle<Dlg>&, const DlgObjID&, DlgNodeCriteria* criteria) {
  // Passing an empty handle and the null id loses nothing, because FillCriteria reads neither.
  FillCriteria(criteria, Handle<Dlg>(), DlgObjID::Null);
}

template <uint32_t N>
void DlgNodeChainContextCatTyped<N>::FillCriteriaAtChild(const Handle<Dlg>&, const DlgObjID&,
                                                          DlgNodeCriteria* criteria) {
  FillCriteria(criteria, Handle<Dlg>(), DlgObjID::Null);
}

template <uint32_t N>
bool DlgNodeChainContextCatTyped<N>::IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& nodeID) {
  Dlg* dialog = dlg.Get();
  DlgNode* node = dialog ? dialog->FindNode(nodeID) : nullptr;
  if (!node) return false;
  const uint32_t classFlags = node->GetClassFlags().mFlags;
  if ((classFlags & kEitherFlags) != 0 && node->mChainContextTypeID == GetTypeID()) return true;
  // A node of type 1 passes whatever flags its kind has.
  if (node->mChainContextTypeID == 1) return true;
  return (classFlags & kCategoryFlags) != 0;
}

template <uint32_t N>
bool DlgNodeChainContextCatTyped<N>::IsNodeAllowedAt(const Handle<Dlg>& dlg, const DlgObjID& nodeID,
                                                      const DlgObjID&) {
  return IsNodeAllowed(dlg, nodeID);
}

template <uint32_t N>
bool DlgNodeChainContextCatTyped<N>::IsNodeAllowedAtChild(const Handle<Dlg>& dlg, const DlgObjID& nodeID,
                                                           const DlgObjID&) {
  return IsNodeAllowed(dlg, nodeID);
}

// The member bodies live in this .cpp and the header declares these instantiations extern, so a
// context with another N needs a line in both places or it fails to link.
template class DlgNodeChainContextCatTyped<1>;
template class DlgNodeChainContextCatTyped<4>;
