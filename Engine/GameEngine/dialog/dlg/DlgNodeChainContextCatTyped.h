// DlgNodeChainContextCatTyped<N>: the rule shared by the chain contexts of
// one category of node kinds, those whose class flags hold the value N (1
// action, 4 data). A node suits the category when its kind holds N, when its
// own chain-context type is unspecified (1), or when its kind may stand in
// either (class flags 2 or 8) and its type is the context's. The criteria of
// the category accept class flags N, 2 and 8.
//
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeChainContext.h"

template <uint32_t N>
class DlgNodeChainContextCatTyped : public DlgNodeChainContext {
 public:
  static constexpr uint32_t kCategoryFlags = N;
  static constexpr uint32_t kEitherFlags = 0x2 | 0x8;

  // From the chain head along the mNext targets while they exist: false as
  // soon as a node does not suit the category (or the links loop).
  bool IsChainValid(const Handle<Dlg>& dlg, const DlgObjID& nodeID) override;
  // The class criteria cleared, class flags N | 2 | 8, test type 1, both
  // thresholds 1, default result 2; the dialog and id are not used.
  void FillCriteria(DlgNodeCriteria* criteria, const Handle<Dlg>& dlg, const DlgObjID& id) override;
  void FillCriteriaAt(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria* criteria) override;
  void FillCriteriaAtChild(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria* criteria) override;
  bool IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& nodeID) override;
  bool IsNodeAllowedAt(const Handle<Dlg>& dlg, const DlgObjID& nodeID, const DlgObjID& at) override;
  bool IsNodeAllowedAtChild(const Handle<Dlg>& dlg, const DlgObjID& nodeID, const DlgObjID& at) override;

 private:
  bool Suits(DlgNode* node);                       // the node's kind and type suit the category
};

extern template class DlgNodeChainContextCatTyped<1>;
extern template class DlgNodeChainContextCatTyped<4>;
